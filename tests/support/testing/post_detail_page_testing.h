// Test access to `PostDetailPage`: the class names `Testing` as a
// friend and only tests define it, here, to reach what the app keeps private.
#pragma once

#include "pages/community/post_detail_page.h"

#include <utility>

namespace zr {

struct PostDetailPage::Testing {
  static decltype(auto) time(auto&&... a) { return PostDetailPage::_time(std::forward<decltype(a)>(a)...); }
  static decltype(auto) toggleLike(PostDetailPage& o, auto&&... a) {
    return o._toggleLike(std::forward<decltype(a)>(a)...);
  }
};

}  // namespace zr
