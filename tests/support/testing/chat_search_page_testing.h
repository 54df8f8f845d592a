// Test access to `ChatSearchPage`: the class names `Testing` as a
// friend and only tests define it, here, to reach what the app keeps private.
#pragma once

#include "pages/chat/chat_search_page.h"

#include <utility>

namespace zr {

struct ChatSearchPage::Testing {
  static decltype(auto) search(ChatSearchPage& o, auto&&... a) {
    return o._search(std::forward<decltype(a)>(a)...);
  }
};

}  // namespace zr
