// Test access to `ProductsPage`, `PurchaseSheet`: the classes name `Testing` as a
// friend and only tests define it, here, to reach what the app keeps private.
#pragma once

#include "pages/finance/products_page.h"

#include <utility>

namespace zr {

struct ProductsPage::Testing {
  static decltype(auto) load(ProductsPage& o, auto&&... a) {
    return o._load(std::forward<decltype(a)>(a)...);
  }
  static decltype(auto) tick(ProductsPage& o, auto&&... a) {
    return o._tick(std::forward<decltype(a)>(a)...);
  }
};

struct PurchaseSheet::Testing {
  static decltype(auto) limitReached(PurchaseSheet& o, auto&&... a) {
    return o._limitReached(std::forward<decltype(a)>(a)...);
  }
};

}  // namespace zr
