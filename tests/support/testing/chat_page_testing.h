// Test access to `ChatPage`: the class names `Testing` as a
// friend and only tests define it, here, to reach what the app keeps private.
#pragma once

#include "pages/chat/chat_page.h"

#include <utility>

namespace zr {

struct ChatPage::Testing {
  static auto& retryDelayMs() { return ChatPage::_retryDelayMs; }
  static decltype(auto) filtered(ChatPage& o, auto&&... a) {
    return o._filtered(std::forward<decltype(a)>(a)...);
  }
  static decltype(auto) load(ChatPage& o, auto&&... a) { return o._load(std::forward<decltype(a)>(a)...); }
  static decltype(auto) onWsEvent(ChatPage& o, auto&&... a) {
    return o._onWsEvent(std::forward<decltype(a)>(a)...);
  }
  static decltype(auto) conversationActions(ChatPage& o, auto&&... a) {
    return o._conversationActions(std::forward<decltype(a)>(a)...);
  }
  static decltype(auto) openConversation(ChatPage& o, auto&&... a) {
    return o._openConversation(std::forward<decltype(a)>(a)...);
  }
  static decltype(auto) applyList(ChatPage& o, auto&&... a) {
    return o._applyList(std::forward<decltype(a)>(a)...);
  }
  static decltype(auto) moveToFront(auto&&... a) {
    return ChatPage::_moveToFront(std::forward<decltype(a)>(a)...);
  }
};

}  // namespace zr
