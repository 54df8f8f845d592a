// Test access to `CommunitySearchPage`: the class names `Testing` as a
// friend and only tests define it, here, to reach what the app keeps private.
#pragma once

#include "pages/community/community_search_page.h"

#include <utility>

namespace zr {

struct CommunitySearchPage::Testing {
  static decltype(auto) search(CommunitySearchPage& o, auto&&... a) {
    return o._search(std::forward<decltype(a)>(a)...);
  }
};

}  // namespace zr
