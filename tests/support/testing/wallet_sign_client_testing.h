// Test access to `WalletSignClient`: the class names `Testing` as a
// friend and only tests define it, here, to reach what the app keeps private.
#pragma once

#include "services/finance/wallet_sign_client.h"

namespace zr {

struct WalletSignClient::Testing {
  static int& ackTimeoutMs() { return WalletSignClient::_ackTimeoutMs; }
};

}  // namespace zr
