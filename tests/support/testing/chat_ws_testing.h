// Test access to `ChatWs`: the class names `Testing` as a
// friend and only tests define it, here, to reach what the app keeps private.
#pragma once

#include "services/chat/chat_ws.h"

#include <utility>

namespace zr {

struct ChatWs::Testing {
  static void setClock(ChatWs& o, std::function<qint64()> nowMs) { o._setClock(std::move(nowMs)); }
  static decltype(auto) setSecondMs(ChatWs& o, auto&&... a) {
    return o._setSecondMs(std::forward<decltype(a)>(a)...);
  }
  static decltype(auto) watchdogTick(ChatWs& o, auto&&... a) {
    return o._watchdogTick(std::forward<decltype(a)>(a)...);
  }
};

}  // namespace zr
