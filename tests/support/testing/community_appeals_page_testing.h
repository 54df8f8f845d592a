// Test access to `CommunityAppealsPage`: the class names `Testing` as a
// friend and only tests define it, here, to reach what the app keeps private.
#pragma once

#include "pages/community/community_appeals_page.h"

#include <utility>

namespace zr {

struct CommunityAppealsPage::Testing {
  static decltype(auto) load(CommunityAppealsPage& o, auto&&... a) {
    return o._load(std::forward<decltype(a)>(a)...);
  }
};

}  // namespace zr
