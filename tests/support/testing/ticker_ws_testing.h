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
  // Short keep-alive and reconnect waits for the app's feed in screen tests.
  static void setTiming(TickerWs& o, TickerWs::Timing timing) {
    if (!timing.jitter) timing.jitter = o._timing.jitter;
    o._timing = std::move(timing);
  }
};

}  // namespace zr
