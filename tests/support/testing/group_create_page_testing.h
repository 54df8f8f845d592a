// Test access to `GroupCreatePage`: the class names `Testing` as a
// friend and only tests define it, here, to reach what the app keeps private.
#pragma once

#include "pages/chat/group_create_page.h"

#include <utility>

namespace zr {

struct GroupCreatePage::Testing {
  static decltype(auto) create(GroupCreatePage& o, auto&&... a) {
    return o._create(std::forward<decltype(a)>(a)...);
  }
};

}  // namespace zr
