// Test access to `LiquidationBoard`: the class names `Testing` as a
// friend and only tests define it, here, to reach what the app keeps private.
#pragma once

#include "services/intel/liquidation_board.h"

#include <utility>

namespace zr {

struct LiquidationBoard::Testing {
  static int& pollIntervalMs() { return LiquidationBoard::_pollIntervalMs; }
  static auto& feed(LiquidationBoard& o) { return o._feed; }
  static decltype(auto) applyParsed(LiquidationBoard& o, auto&&... a) {
    return o._applyParsed(std::forward<decltype(a)>(a)...);
  }
  static decltype(auto) loadDashboard(LiquidationBoard& o, auto&&... a) {
    return o._loadDashboard(std::forward<decltype(a)>(a)...);
  }
};

}  // namespace zr
