// Test access to `BlockedUsersPage`: the class names `Testing` as a
// friend and only tests define it, here, to reach what the app keeps private.
#pragma once

#include "pages/chat/blocked_users_page.h"

#include <utility>

namespace zr {

struct BlockedUsersPage::Testing {
  static decltype(auto) unblock(BlockedUsersPage& o, auto&&... a) {
    return o._unblock(std::forward<decltype(a)>(a)...);
  }
};

}  // namespace zr
