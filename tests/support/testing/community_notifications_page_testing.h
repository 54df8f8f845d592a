// Test access to `CommunityNotificationsPage`: the class names `Testing` as a
// friend and only tests define it, here, to reach what the app keeps private.
#pragma once

#include "pages/community/community_notifications_page.h"

#include <utility>

namespace zr {

struct CommunityNotificationsPage::Testing {
  static decltype(auto) icon(auto&&... a) {
    return CommunityNotificationsPage::_icon(std::forward<decltype(a)>(a)...);
  }
  static decltype(auto) markOne(CommunityNotificationsPage& o, auto&&... a) {
    return o._markOne(std::forward<decltype(a)>(a)...);
  }
  static decltype(auto) markAll(CommunityNotificationsPage& o, auto&&... a) {
    return o._markAll(std::forward<decltype(a)>(a)...);
  }
};

}  // namespace zr
