// Test access to `GroupInfoPage`: the class names `Testing` as a
// friend and only tests define it, here, to reach what the app keeps private.
#pragma once

#include "pages/chat/group_info_page.h"

#include <utility>

namespace zr {

// Lets tests call private `GroupInfoPage` members on a page they supply; it holds no state. Each
// wrapper passes its remaining arguments on with their value category intact, and `decltype(auto)`
// returns just what the member returns, references included.
struct GroupInfoPage::Testing {
  static decltype(auto) addMember(GroupInfoPage& o, auto&&... a) {
    // Arguments are checked against the member's signature only when a test calls the wrapper, so
    // a changed parameter list breaks the calling test, not this header.
    return o._addMember(std::forward<decltype(a)>(a)...);
  }
  static decltype(auto) barMenu(GroupInfoPage& o, auto&&... a) {
    return o._barMenu(std::forward<decltype(a)>(a)...);
  }
  static decltype(auto) dissolve(GroupInfoPage& o, auto&&... a) {
    return o._dissolve(std::forward<decltype(a)>(a)...);
  }
  static decltype(auto) editName(GroupInfoPage& o, auto&&... a) {
    return o._editName(std::forward<decltype(a)>(a)...);
  }
  static decltype(auto) groupSettings(GroupInfoPage& o, auto&&... a) {
    return o._groupSettings(std::forward<decltype(a)>(a)...);
  }
  // The page is taken by non-const reference, so a const page or a temporary won't bind, even for
  // a query.
  static decltype(auto) isAdmin(GroupInfoPage& o, auto&&... a) {
    return o._isAdmin(std::forward<decltype(a)>(a)...);
  }
  static decltype(auto) isOwner(GroupInfoPage& o, auto&&... a) {
    return o._isOwner(std::forward<decltype(a)>(a)...);
  }
  static decltype(auto) load(GroupInfoPage& o, auto&&... a) {
    return o._load(std::forward<decltype(a)>(a)...);
  }
  // `auto&&` can't deduce a braced list, so callers must name the type of such an argument.
  static decltype(auto) memberAction(GroupInfoPage& o, auto&&... a) {
    return o._memberAction(std::forward<decltype(a)>(a)...);
  }
  static decltype(auto) memberMenu(GroupInfoPage& o, auto&&... a) {
    return o._memberMenu(std::forward<decltype(a)>(a)...);
  }
  static decltype(auto) showInviteLink(GroupInfoPage& o, auto&&... a) {
    return o._showInviteLink(std::forward<decltype(a)>(a)...);
  }
  static decltype(auto) transferOwner(GroupInfoPage& o, auto&&... a) {
    return o._transferOwner(std::forward<decltype(a)>(a)...);
  }
};

}  // namespace zr
