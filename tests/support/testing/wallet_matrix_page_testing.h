// Test access to `WalletMatrixPage`: the class names `Testing` as a
// friend and only tests define it, here, to reach what the app keeps private.
#pragma once

#include "pages/finance/wallet_matrix_page.h"

#include <utility>

namespace zr {

struct WalletMatrixPage::Testing {
  static decltype(auto) load(WalletMatrixPage& o, auto&&... a) {
    return o._load(std::forward<decltype(a)>(a)...);
  }
};

}  // namespace zr
