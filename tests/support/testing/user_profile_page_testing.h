// Test access to `UserProfilePage`: the class names `Testing` as a
// friend and only tests define it, here, to reach what the app keeps private.
#pragma once

#include "pages/community/user_profile_page.h"

#include <utility>

namespace zr {

struct UserProfilePage::Testing {
  static decltype(auto) load(UserProfilePage& o, auto&&... a) {
    return o._load(std::forward<decltype(a)>(a)...);
  }
  static decltype(auto) toggleFollow(UserProfilePage& o, auto&&... a) {
    return o._toggleFollow(std::forward<decltype(a)>(a)...);
  }
};

}  // namespace zr
