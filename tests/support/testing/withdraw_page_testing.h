// Test access to `WithdrawPage`: the class names `Testing` as a
// friend and only tests define it, here, to reach what the app keeps private.
#pragma once

#include "pages/finance/withdraw_page.h"

#include <utility>

namespace zr {

struct WithdrawPage::Testing {
  static decltype(auto) networkLabel(WithdrawPage& o, auto&&... a) {
    return o._networkLabel(std::forward<decltype(a)>(a)...);
  }
};

}  // namespace zr
