// Test access to `WalletService`: the class names `Testing` as a
// friend and only tests define it, here, to reach what the app keeps private.
#pragma once

#include "services/finance/wallet_service.h"

#include <utility>

namespace zr {

struct WalletService::Testing {
  static int& connectTimeoutMs() { return WalletService::_connectTimeoutMs; }
  static decltype(auto) namespacesFor(auto&&... a) {
    return WalletService::_namespacesFor(std::forward<decltype(a)>(a)...);
  }
  static decltype(auto) resetForTests(auto&&... a) {
    return WalletService::_resetForTests(std::forward<decltype(a)>(a)...);
  }
};

}  // namespace zr
