// Test access to `CallHistoryPage`: the class names `Testing` as a
// friend and only tests define it, here, to reach what the app keeps private.
#pragma once

#include "pages/call/call_history_page.h"

#include <utility>

namespace zr {

struct CallHistoryPage::Testing {
  static decltype(auto) callback(CallHistoryPage& o, auto&&... a) {
    return o._callback(std::forward<decltype(a)>(a)...);
  }
  static decltype(auto) duration(auto&&... a) {
    return CallHistoryPage::_duration(std::forward<decltype(a)>(a)...);
  }
  static decltype(auto) iconName(auto&&... a) {
    return CallHistoryPage::_iconName(std::forward<decltype(a)>(a)...);
  }
  static decltype(auto) statusText(auto&&... a) {
    return CallHistoryPage::_statusText(std::forward<decltype(a)>(a)...);
  }
  static decltype(auto) timeText(auto&&... a) {
    return CallHistoryPage::_timeText(std::forward<decltype(a)>(a)...);
  }
};

}  // namespace zr
