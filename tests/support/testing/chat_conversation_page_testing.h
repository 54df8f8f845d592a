// Test access to `ChatConversationPage`: the class names `Testing` as a
// friend and only tests define it, here, to reach what the app keeps private.
#pragma once

#include "pages/chat/chat_conversation_page.h"

#include <utility>

namespace zr {

// As a nested friend, this struct can call private members on behalf of tests. Each wrapper
// forwards its arguments with their value category and returns exactly what the member returns,
// references included. Omitted trailing arguments still take the member's own defaults, but a bare
// braced list can't be passed, because its type can't be deduced.
struct ChatConversationPage::Testing {
  // Calls a static member, so no page is needed, unlike the wrappers below, which take the page
  // first.
  static decltype(auto) recordDir(auto&&... a) {
    return ChatConversationPage::_recordDir(std::forward<decltype(a)>(a)...);
  }
  static decltype(auto) setVoiceMode(ChatConversationPage& o, auto&&... a) {
    return o._setVoiceMode(std::forward<decltype(a)>(a)...);
  }
  static decltype(auto) showActions(ChatConversationPage& o, auto&&... a) {
    return o._showActions(std::forward<decltype(a)>(a)...);
  }
  static decltype(auto) blockUser(ChatConversationPage& o, auto&&... a) {
    return o._blockUser(std::forward<decltype(a)>(a)...);
  }
  static decltype(auto) pickCamera(ChatConversationPage& o, auto&&... a) {
    return o._pickCamera(std::forward<decltype(a)>(a)...);
  }
  static decltype(auto) pickImages(ChatConversationPage& o, auto&&... a) {
    return o._pickImages(std::forward<decltype(a)>(a)...);
  }
  static decltype(auto) pickVideo(ChatConversationPage& o, auto&&... a) {
    return o._pickVideo(std::forward<decltype(a)>(a)...);
  }
  static decltype(auto) recall(ChatConversationPage& o, auto&&... a) {
    return o._recall(std::forward<decltype(a)>(a)...);
  }
  static decltype(auto) sendMedia(ChatConversationPage& o, auto&&... a) {
    return o._sendMedia(std::forward<decltype(a)>(a)...);
  }
  static decltype(auto) nearBottom(ChatConversationPage& o, auto&&... a) {
    return o._nearBottom(std::forward<decltype(a)>(a)...);
  }
  // Hands an event straight to the page's handler, so a test can drive it without a socket
  // delivering one.
  static decltype(auto) onWsEvent(ChatConversationPage& o, auto&&... a) {
    return o._onWsEvent(std::forward<decltype(a)>(a)...);
  }
  static decltype(auto) mergeNewest(ChatConversationPage& o, auto&&... a) {
    return o._mergeNewest(std::forward<decltype(a)>(a)...);
  }
};

}  // namespace zr
