// Test access to `TickerWs`: the class names `Testing` as a
// friend and only tests define it, here, to reach what the app keeps private.
#pragma once

#include "services/market/ticker_ws.h"

#include <utility>

namespace zr {

struct TickerWs::Testing {
  static decltype(auto) onMessage(TickerWs& o, auto&&... a) {
    return o._onMessage(std::forward<decltype(a)>(a)...);
  }
};

}  // namespace zr
