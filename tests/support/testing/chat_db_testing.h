// Test access to `ChatDb`: the class names `Testing` as a
// friend and only tests define it, here, to reach what the app keeps private.
#pragma once

#include "services/chat/chat_db.h"

#include <utility>

namespace zr {

struct ChatDb::Testing {
  static decltype(auto) closeForRestart(auto&&... a) {
    return ChatDb::_closeForRestart(std::forward<decltype(a)>(a)...);
  }
  static decltype(auto) key(auto&&... a) { return ChatDb::_key(std::forward<decltype(a)>(a)...); }
  static decltype(auto) ready(auto&&... a) { return ChatDb::_ready(std::forward<decltype(a)>(a)...); }
};

}  // namespace zr
