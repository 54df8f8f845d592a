// Test access to `CommissionPage`: the class names `Testing` as a
// friend and only tests define it, here, to reach what the app keeps private.
#pragma once

#include "pages/finance/commission_page.h"

#include <utility>

namespace zr {

struct CommissionPage::Testing {
  static decltype(auto) fmtTime(auto&&... a) {
    return CommissionPage::_fmtTime(std::forward<decltype(a)>(a)...);
  }
};

}  // namespace zr
