// Test access to `FundsPage`: the class names `Testing` as a
// friend and only tests define it, here, to reach what the app keeps private.
#pragma once

#include "pages/finance/funds_page.h"

#include <utility>

namespace zr {

struct FundsPage::Testing {
  static decltype(auto) load(FundsPage& o, auto&&... a) { return o._load(std::forward<decltype(a)>(a)...); }
  static decltype(auto) apply(FundsPage& o, auto&&... a) { return o._apply(std::forward<decltype(a)>(a)...); }
  static decltype(auto) logRow(auto&&... a) { return FundsPage::_logRow(std::forward<decltype(a)>(a)...); }
  static decltype(auto) settlementRow(auto&&... a) {
    return FundsPage::_settlementRow(std::forward<decltype(a)>(a)...);
  }
  static decltype(auto) commissionRow(auto&&... a) {
    return FundsPage::_commissionRow(std::forward<decltype(a)>(a)...);
  }
  static decltype(auto) withdrawalRow(auto&&... a) {
    return FundsPage::_withdrawalRow(std::forward<decltype(a)>(a)...);
  }
  static decltype(auto) levelLogRow(auto&&... a) {
    return FundsPage::_levelLogRow(std::forward<decltype(a)>(a)...);
  }
};

}  // namespace zr
