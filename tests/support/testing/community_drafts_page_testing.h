// Test access to `CommunityDraftsPage`: the class names `Testing` as a
// friend and only tests define it, here, to reach what the app keeps private.
#pragma once

#include "pages/community/community_drafts_page.h"

#include <utility>

namespace zr {

struct CommunityDraftsPage::Testing {
  static decltype(auto) deleteDraft(CommunityDraftsPage& o, auto&&... a) {
    return o._delete(std::forward<decltype(a)>(a)...);
  }
};

}  // namespace zr
