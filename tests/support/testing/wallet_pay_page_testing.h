// Test access to `WalletConnectPage`: the class names `Testing` as a
// friend and only tests define it, here, to reach what the app keeps private.
#pragma once

#include "pages/finance/wallet_pay_page.h"

#include <utility>

namespace zr {

struct WalletConnectPage::Testing {
  static int& approvalLimitMs() { return WalletConnectPage::_approvalLimitMs; }
  static decltype(auto) networkLabel(auto&&... a) {
    return WalletConnectPage::_networkLabel(std::forward<decltype(a)>(a)...);
  }
  static decltype(auto) connect(WalletConnectPage& o, auto&&... a) {
    return o._connect(std::forward<decltype(a)>(a)...);
  }
  static decltype(auto) copyLink(WalletConnectPage& o, auto&&... a) {
    return o._copyLink(std::forward<decltype(a)>(a)...);
  }
};

}  // namespace zr
