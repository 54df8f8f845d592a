// Test access to `FundingCountdownCard`: the class names `Testing` as a
// friend and only tests define it, here, to reach what the app keeps private.
#pragma once

#include "pages/market/market_detail_views.h"

#include <utility>

namespace zr {

struct FundingCountdownCard::Testing {
  static decltype(auto) countdown(const FundingCountdownCard& o, auto&&... a) {
    return o._countdown(std::forward<decltype(a)>(a)...);
  }
};

}  // namespace zr
