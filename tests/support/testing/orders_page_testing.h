// Test access to `OrdersPage`: the class names `Testing` as a
// friend and only tests define it, here, to reach what the app keeps private.
#pragma once

#include "pages/finance/orders_page.h"

#include <utility>

namespace zr {

struct OrdersPage::Testing {
  static decltype(auto) load(OrdersPage& o, auto&&... a) { return o._load(std::forward<decltype(a)>(a)...); }
};

}  // namespace zr
