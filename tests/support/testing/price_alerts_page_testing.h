// Test access to `PriceAlertsPage`: the class names `Testing` as a
// friend and only tests define it, here, to reach what the app keeps private.
#pragma once

#include "pages/market/price_alerts_page.h"

#include <utility>

namespace zr {

struct PriceAlertsPage::Testing {
  static decltype(auto) add(PriceAlertsPage& o, auto&&... a) {
    return o._add(std::forward<decltype(a)>(a)...);
  }
};

}  // namespace zr
