// Test access to `HomeMarketPage`: the class names `Testing` as a
// friend and only tests define it, here, to reach what the app keeps private.
#pragma once

#include "pages/market/home_market_page.h"

#include <utility>

namespace zr {

struct HomeMarketPage::Testing {
  static decltype(auto) load(HomeMarketPage& o, auto&&... a) {
    return o._load(std::forward<decltype(a)>(a)...);
  }
};

}  // namespace zr
