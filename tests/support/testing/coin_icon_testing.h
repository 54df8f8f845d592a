// Test access to `CoinIcon`: the class names `Testing` as a
// friend and only tests define it, here, to reach what the app keeps private.
#pragma once

#include "ui/coin_icon.h"

namespace zr {

struct CoinIcon::Testing {
  static QString symbol(const QString& symbol) { return CoinIcon::_symbol(symbol); }
};

}  // namespace zr
