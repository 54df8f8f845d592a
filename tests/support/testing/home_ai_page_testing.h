// Test access to `HomeAiPage`: the class names `Testing` as a
// friend and only tests define it, here, to reach what the app keeps private.
#pragma once

#include "pages/ai/home_ai_page.h"

#include <utility>

namespace zr {

struct HomeAiPage::Testing {
  static decltype(auto) receive(HomeAiPage& o, auto&&... a) {
    return o._receive(std::forward<decltype(a)>(a)...);
  }
  static decltype(auto) send(HomeAiPage& o, auto&&... a) { return o._send(std::forward<decltype(a)>(a)...); }
  static decltype(auto) mdLiteParts(auto&&... a) {
    return HomeAiPage::_mdLiteParts(std::forward<decltype(a)>(a)...);
  }
  static decltype(auto) quicks(auto&&... a) { return HomeAiPage::_quicks(std::forward<decltype(a)>(a)...); }
};

}  // namespace zr
