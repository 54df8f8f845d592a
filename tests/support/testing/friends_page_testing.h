// Test access to `FriendsPage`: the class names `Testing` as a
// friend and only tests define it, here, to reach what the app keeps private.
#pragma once

#include "pages/chat/friends_page.h"

#include <utility>

namespace zr {

struct FriendsPage::Testing {
  static decltype(auto) loadFriends(FriendsPage& o, auto&&... a) {
    return o._loadFriends(std::forward<decltype(a)>(a)...);
  }
  static decltype(auto) confirmDeleteFriend(FriendsPage& o, auto&&... a) {
    return o._confirmDeleteFriend(std::forward<decltype(a)>(a)...);
  }
  static decltype(auto) doSearch(FriendsPage& o, auto&&... a) {
    return o._doSearch(std::forward<decltype(a)>(a)...);
  }
  static decltype(auto) loadRequests(FriendsPage& o, auto&&... a) {
    return o._loadRequests(std::forward<decltype(a)>(a)...);
  }
  static decltype(auto) openDirect(FriendsPage& o, auto&&... a) {
    return o._openDirect(std::forward<decltype(a)>(a)...);
  }
  static decltype(auto) reject(FriendsPage& o, auto&&... a) {
    return o._reject(std::forward<decltype(a)>(a)...);
  }
  static decltype(auto) sendRequest(FriendsPage& o, auto&&... a) {
    return o._sendRequest(std::forward<decltype(a)>(a)...);
  }
};

}  // namespace zr
