// Test access to `DepositPage`: the class names `Testing` as a
// friend and only tests define it, here, to reach what the app keeps private.
#pragma once

#include "pages/finance/deposit_page.h"

#include <utility>

namespace zr {

struct DepositPage::Testing {
  static decltype(auto) load(DepositPage& o, auto&&... a) { return o._load(std::forward<decltype(a)>(a)...); }
  static decltype(auto) switchNetwork(DepositPage& o, auto&&... a) {
    return o._switchNetwork(std::forward<decltype(a)>(a)...);
  }
  static decltype(auto) doClaim(DepositPage& o, auto&&... a) {
    return o._doClaim(std::forward<decltype(a)>(a)...);
  }
};

}  // namespace zr
