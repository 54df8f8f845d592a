// Test access to `CommunityTopicsPage`: the class names `Testing` as a
// friend and only tests define it, here, to reach what the app keeps private.
#pragma once

#include "pages/community/community_topics_page.h"

#include <utility>

namespace zr {

struct CommunityTopicsPage::Testing {
  static decltype(auto) load(CommunityTopicsPage& o, auto&&... a) {
    return o._load(std::forward<decltype(a)>(a)...);
  }
  static decltype(auto) open(CommunityTopicsPage& o, auto&&... a) {
    return o._open(std::forward<decltype(a)>(a)...);
  }
};

}  // namespace zr
