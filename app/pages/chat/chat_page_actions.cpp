// The chat home's loading, live updates and the steps its header and rows take.
#include "pages/chat/chat_page.h"

#include "core/tr.h"
#include "frame/routes.h"
#include "pages/account/account_ui.h"
#include "pages/chat/chat_conversation_page.h"
#include "pages/chat/chat_search_page.h"
#include "pages/chat/chat_ui.h"
#include "pages/chat/friends_page.h"
#include "pages/chat/group_create_page.h"
#include "services/account/auth_store.h"
#include "services/chat/chat_api.h"
#include "services/chat/chat_db.h"
#include "services/net/api.h"
#include "ui/bottom_sheet.h"
#include "ui/navigator.h"
#include "ui/text_styles.h"
#include "ui/toast.h"
#include "ui/zr_label.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace zr {

// Starts from the constant but is one changeable value shared by the ChatPage objects; _load()
// reads it when it schedules a retry.
int ChatPage::_retryDelayMs = ChatPage::kRetryDelayMs;

namespace {

// An integer id in an event: a JSON number without a fraction. Anything else
// (missing, text, real) is no id.
std::optional<qint64> eventId(const QJsonValue& v) {
  if (!v.isDouble()) return std::nullopt;
  const double d = v.toDouble();
  // An infinity equals its own trunc(), so the fraction test alone would let it reach the cast.
  if (!std::isfinite(d) || d != std::trunc(d)) return std::nullopt;
  return static_cast<qint64>(d);
}

std::optional<qint64> myId() { return AuthStore::instance().id(); }

}  // namespace

// Turns a pushed message into the conversation's last message and moves that conversation to index
// 0. It returns false and leaves the list alone when the payload is no object or the index is out
// of range. The badge and the widgets are left to the caller.
bool ChatPage::_moveToFront(QList<Conversation>& list, int index, const QJsonValue& payload,
                            std::optional<qint64> me) {
  if (!payload.isObject() || index < 0 || index >= list.size()) return false;
  const ChatMessage message = ChatMessage::fromJson(payload.toObject());
  const bool mine = me && message.senderId == *me;
  LastMessage last;
  last.id = message.id;
  last.content = message.content;
  last.senderName = message.senderName;
  last.msgType = message.msgType;
  last.createdAt = message.createdAt;
  last.isMine = mine;
  if (mine) last.read = false;
  // This is a reference into the list, so the copy below has to be complete before removeAt()
  // takes the element away. With 2 unread, another sender's message gives 3 and an own one leaves
  // 2.
  const Conversation& current = list[index];
  Conversation updated = current.copyWith(
      {.lastMessage = last, .unreadCount = mine ? current.unreadCount : current.unreadCount + 1});
  list.removeAt(index);
  list.prepend(std::move(updated));
  return true;
}

int ChatPage::indexOf(qint64 id) const {
  for (int i = 0; i < _conversations.size(); ++i)
    if (_conversations[i].id == id) return i;
  return -1;
}

void ChatPage::removeConversation(qint64 id) {
  _conversations.removeIf([id](const Conversation& c) { return c.id == id; });
}

// Fetches the conversation list and, side by side, the online friends. Success ends in
// _applyList(), which rebuilds itself; a failed fetch keeps the old list, sets _error and falls
// through to the rebuild at the end.
QCoro::Task<void> ChatPage::_load() {
  // The page may be deleted while a request is out. The QPointer then turns null, and it is
  // checked after the wait before a member is touched.
  QPointer self = this;
  ++_loadCount;
  auto online = _loadOnline();  // not awaited
  try {
    const QList<Conversation> list = co_await ChatApi::conversations();
    if (!self) co_return;
    _applyList(list);
    co_return;
  } catch (...) {
    if (!self) co_return;
    _loading = false;
    _error = true;
    if (!_retryScheduled) {
      _retryScheduled = true;
      // The page is the timer's context, so its deletion cancels the call. _error is tested when
      // the timer fires, because another load may have succeeded meanwhile.
      QTimer::singleShot(_retryDelayMs, this, [this] {
        if (_error) auto again = _load();
      });
    }
  }
  rebuild();
}

void ChatPage::_applyList(QList<Conversation> list) {
  _conversations = std::move(list);
  _loading = false;
  _error = false;
  rebuild();
}

QCoro::Task<void> ChatPage::_loadRequests() {
  QPointer self = this;
  try {
    const QList<Conversation> list = co_await ChatApi::messageRequests();
    if (!self) co_return;
    _requests = list;
    rebuild();
  } catch (...) {
    // The previous requests stay.
  }
}

// Hands the rows the same conversations they already show, with the new online set, so it can
// finish before or after the list request without replacing the list.
QCoro::Task<void> ChatPage::_loadOnline() {
  QPointer self = this;
  const QSet<qint64> online = co_await ChatApi::friendsOnline();
  if (!self) co_return;
  _online = online;
  _buildSectionHeader();
  _rows->setConversations(_rows->shown(), _online);
}

QCoro::Task<void> ChatPage::_syncFriendRequests() {
  try {
    const FriendRequests requests = co_await ChatApi::friendRequests();
    Q_UNUSED(requests);
  } catch (...) {
    // The count stays.
  }
}

// The badge is a separate value, so it is recomputed after an unread count changes or a
// conversation goes. Counts of 2, 0 and 3 give 5; an empty list gives 0.
void ChatPage::_syncUnreadBadge() {
  qint64 sum = 0;
  for (const Conversation& c : std::as_const(_conversations)) sum += c.unreadCount;
  ChatApi::unreadCount().setValue(static_cast<int>(sum));
}

// Applies one live event to the list. friend_request is handled before a conversation id is
// required, and other unknown types are dropped. For a conversation not in the list, message and
// member_added fetch everything again, while the remaining types are ignored.
void ChatPage::_onWsEvent(const QJsonObject& event) {
  const QString type = event.value(QStringLiteral("type")).toString();
  if (type == QLatin1String("friend_request")) {
    // The shell raises friendRequestCount; the list only refreshes who is online.
    auto online = _loadOnline();
    return;
  }
  static const QSet<QString> handled{QStringLiteral("read"), QStringLiteral("group_updated"),
                                     QStringLiteral("member_removed"), QStringLiteral("member_added"),
                                     QStringLiteral("message")};
  if (!handled.contains(type)) return;
  // Events without a usable conversation id change nothing.
  const std::optional<qint64> convId = eventId(event.value(QStringLiteral("conversation_id")));
  if (!convId) return;
  const int index = indexOf(*convId);

  if (type == QLatin1String("message")) {
    if (index < 0) {
      auto reload = _load();
      return;
    }
    if (!_moveToFront(_conversations, index, event.value(QStringLiteral("message")), myId())) return;
    _syncUnreadBadge();
    _buildBody();
    return;
  }
  if (type == QLatin1String("member_added")) {
    if (index < 0) {
      auto reload = _load();
      return;
    }
    const QJsonValue count = event.value(QStringLiteral("member_count"));
    Conversation& c = _conversations[index];
    // A missing count means one more member, 5 to 6. A given number replaces the count with its
    // fraction cut off, 7.9 to 7. Text or another kind changes nothing.
    if (count.isNull() || count.isUndefined()) {
      c = c.copyWith({.memberCount = c.memberCount + 1});
    } else if (count.isDouble() && std::isfinite(count.toDouble())) {
      c = c.copyWith({.memberCount = static_cast<qint64>(std::trunc(count.toDouble()))});
    } else {
      return;
    }
    rebuild();
    return;
  }
  if (index < 0) return;
  Conversation& c = _conversations[index];
  if (type == QLatin1String("read")) {
    if (c.isGroup() || !c.lastMessage || !c.lastMessage->isMine || c.lastMessage->read == true) return;
    const std::optional<qint64> upTo = eventId(event.value(QStringLiteral("message_id")));
    // Ids are compared as rising numbers: a receipt up to 40 says nothing about last message 42,
    // while 42 or more covers it. Without a usable id the event is taken to cover it.
    if (upTo && *upTo < c.lastMessage->id) return;
    c = c.copyWith({.lastMessage = c.lastMessage->copyWith()});
    rebuild();
  } else if (type == QLatin1String("group_updated")) {
    const QJsonValue v = event.value(QStringLiteral("name"));
    const QString name = (v.isUndefined() || v.isNull()) ? QString() : jsonValueText(v);
    if (name.isEmpty()) return;
    c = c.copyWith({.name = name});
    rebuild();
  } else if (type == QLatin1String("member_removed")) {
    const std::optional<qint64> who = eventId(event.value(QStringLiteral("user_id")));
    if (!who) return;
    const std::optional<qint64> me = myId();
    // When the removed member is the user, the conversation leaves the list before the badge is
    // summed, so its unread messages no longer count. For another member only the count drops,
    // down to 0 at the least.
    if (me && *who == *me) {
      removeConversation(*convId);
      _syncUnreadBadge();
      ChatDb::clearConversation(*convId);
      showToast(this, zr::tr(QStringLiteral("chat_removed_from_group")));
    } else {
      c = c.copyWith({.memberCount = std::max<qint64>(0, c.memberCount - 1)});
    }
    rebuild();
  }
}

// Shows the sheet for one conversation and carries out the picked row. The parameter is taken by
// value because the coroutine is suspended while the sheet is open, and the list entry may be gone
// by then.
QCoro::Task<void> ChatPage::_conversationActions(Conversation conversation) {
  QPointer self = this;
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("conversationActions"));
  auto* v = new QVBoxLayout(content);
  v->setContentsMargins(12, 4, 12, 16);
  v->setSpacing(2);
  auto addRow = [content, v](const QString& key, const QString& glyph, const QString& text,
                             QColor color) {
    auto* row = new QPushButton(content);
    row->setObjectName(QStringLiteral("action_") + key);
    row->setAccessibleName(text);
    row->setCursor(Qt::PointingHandCursor);
    row->setFlat(true);
    row->setFixedHeight(52);
    row->setStyleSheet(QStringLiteral("QPushButton{border:none;text-align:left;}"
                                      "QPushButton:hover{background:rgba(255,255,255,10);border-radius:10px;}"));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(12, 0, 12, 0);
    h->setSpacing(14);
    h->addWidget(new ChatGlyph(glyph, 22, color));
    auto* label = new ZrLabel(text, ZrText::sans({.color = color, .size = 15}));
    label->setObjectName(QStringLiteral("actionText"));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    h->addWidget(label, 1);
    // The key handed to close() comes back as the sheet's result, so it must match the strings
    // compared below.
    QObject::connect(row, &QPushButton::clicked, row, [row, key] { BottomSheet::close(row, key); });
    v->addWidget(row);
  };
  const QColor normal = argb(ZrColors::text);
  addRow(QStringLiteral("pin"), conversation.pinned ? QStringLiteral("pin") : QStringLiteral("pin_outline"),
         zr::tr(conversation.pinned ? QStringLiteral("chat_unpin") : QStringLiteral("chat_pin")), normal);
  addRow(QStringLiteral("mute"), conversation.muted ? QStringLiteral("bell") : QStringLiteral("bell_off"),
         zr::tr(conversation.muted ? QStringLiteral("chat_unmute") : QStringLiteral("chat_mute")), normal);
  addRow(QStringLiteral("delete"), QStringLiteral("delete"),
         zr::tr(conversation.isGroup() ? QStringLiteral("chat_leave_group")
                                       : QStringLiteral("chat_delete_conversation")),
         QColor::fromRgba(0xFFFF6363));
  BottomSheetOptions options;
  options.heightFactor = 0.3;
  const QVariant choice = co_await BottomSheet::showSheet(this, content, options);
  if (!self || !choice.isValid()) co_return;
  const QString picked = choice.toString();
  const qint64 id = conversation.id;
  if (picked == QLatin1String("delete")) {
    co_await _confirmDelete(conversation);
    co_return;
  }
  try {
    // Whatever isn't pin is handled as mute from here on, so a further row needs its own branch
    // before this.
    const bool pin = picked == QLatin1String("pin");
    QJsonObject answer;
    if (pin) {
      answer = co_await ChatApi::togglePin(id);
    } else {
      answer = co_await ChatApi::toggleMute(id);
    }
    if (!self) co_return;
    // The position is looked up again after the reply, because events or reloads may have
    // reordered the list or removed the conversation while waiting.
    const int index = indexOf(id);
    if (index < 0) co_return;
    Conversation& c = _conversations[index];
    // The new state comes from the reply, not from flipping the old one. Only a JSON true counts
    // as set; a missing field reads as false.
    if (pin)
      c = c.copyWith({.pinned = answer.value(QStringLiteral("pinned")) == QJsonValue(true)});
    else
      c = c.copyWith({.muted = answer.value(QStringLiteral("muted")) == QJsonValue(true)});
    rebuild();
  } catch (...) {
    // Pin and mute fail silently.
  }
}

// Asks first, then deletes through the API, and touches local data only after that succeeded. On a
// failure the conversation stays in the list and an error toast appears.
QCoro::Task<void> ChatPage::_confirmDelete(Conversation conversation) {
  QPointer self = this;
  const bool group = conversation.isGroup();
  auto* dialog = new ZrDialog(this, zr::tr(group ? QStringLiteral("chat_leave_group")
                                                 : QStringLiteral("chat_delete_conversation")));
  dialog->setObjectName(QStringLiteral("confirmDelete"));
  auto* hint = new ZrLabel(zr::tr(group ? QStringLiteral("chat_leave_group_hint")
                                        : QStringLiteral("chat_delete_conversation_hint")),
                           ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 14}));
  hint->setWordWrap(true);
  dialog->body()->addWidget(hint);
  QAbstractButton* cancel = dialog->addButton(zr::tr(QStringLiteral("cancel")), 0);
  cancel->setObjectName(QStringLiteral("cancelButton"));
  cancel->setStyleSheet(QStringLiteral("QPushButton{color:#9EA0B2;border:none;padding:8px 12px;}"
                                       "QPushButton:hover{background:rgba(255,255,255,12);border-radius:8px;}"));
  dialog->addButton(zr::tr(QStringLiteral("confirm")), 1, true)
      ->setObjectName(QStringLiteral("confirmButton"));
  // The numbers given to addButton() come back as the answer: 0 for cancel, 1 for confirm.
  // Anything other than 1 ends here without a deletion.
  const int answer = co_await ZrDialog::ask(dialog);
  if (!self || answer != 1) co_return;
  const qint64 id = conversation.id;
  try {
    const QJsonObject done = co_await ChatApi::deleteConversation(id);
    Q_UNUSED(done);
    if (!self) co_return;
    // Removal comes before the badge, which sums what is left, and before the rebuild.
    removeConversation(id);
    _syncUnreadBadge();
    ChatDb::clearConversation(id);
    rebuild();
  } catch (...) {
    if (!self) co_return;
    showToast(this, zr::tr(group ? QStringLiteral("chat_leave_failed") : QStringLiteral("chat_delete_failed")),
              true);
  }
}

// Clears the unread count locally so that the badge drops at once, then shows the page and reloads
// the list when it closes. The page gets the caller's copy, which still holds the count from
// before the clearing.
QCoro::Task<void> ChatPage::_openConversation(Conversation conversation) {
  QPointer self = this;
  const int index = indexOf(conversation.id);
  if (index >= 0 && _conversations[index].unreadCount > 0) {
    _conversations[index] = _conversations[index].copyWith({.unreadCount = 0});
    _syncUnreadBadge();
    rebuild();
  }
  Navigator* nav = Navigator::instance();
  if (!nav) co_return;
  auto* page = new ChatConversationPage(conversation);
  const QVariant closed = co_await nav->push(page);
  Q_UNUSED(closed);
  if (self) co_await _load();
}

QCoro::Task<void> ChatPage::_openFriends() {
  QPointer self = this;
  ChatApi::friendRequestCount().setValue(0);
  Navigator* nav = Navigator::instance();
  if (!nav) co_return;
  auto* page = new FriendsPage;
  const QVariant closed = co_await nav->push(page);
  Q_UNUSED(closed);
  if (self) co_await _load();
}

// No member is used after the wait, so this coroutine needs no guard against the page's deletion.
QCoro::Task<void> ChatPage::_openCallHistory() {
  Navigator* nav = Navigator::instance();
  if (!nav) co_return;
  QWidget* page = Routes::build(QStringLiteral("CallHistoryPage"));
  const QVariant closed = co_await nav->push(page);
  Q_UNUSED(closed);
  auto refresh = CallApi::callsUnread();  // not awaited
}

QCoro::Task<void> ChatPage::_openSearch() {
  Navigator* nav = Navigator::instance();
  if (!nav) co_return;
  auto* page = new ChatSearchPage;
  const QVariant closed = co_await nav->push(page);
  Q_UNUSED(closed);
}

QCoro::Task<void> ChatPage::_openGroupCreate() {
  QPointer self = this;
  Navigator* nav = Navigator::instance();
  if (!nav) co_return;
  auto* page = new GroupCreatePage;
  const QVariant result = co_await nav->push(page);
  if (!self || !result.canConvert<Conversation>()) co_return;
  const Conversation created = result.value<Conversation>();
  // The reload runs beside the opening, so the new group may not be in _conversations yet;
  // _openConversation() then finds index -1 and skips clearing the unread count.
  auto reload = _load();  // not awaited
  co_await _openConversation(created);
}

QCoro::Task<void> ChatPage::_acceptRequest(Conversation request) {
  QPointer self = this;
  const qint64 id = request.id;
  try {
    const QJsonObject answer = co_await ChatApi::acceptRequest(id);
    Q_UNUSED(answer);
    if (!self) co_return;
    // The requests are fetched first and the conversation list after them, one at a time. Both
    // loads handle their own failed fetches, so the catch below serves acceptRequest().
    co_await _loadRequests();
    if (!self) co_return;
    co_await _load();
  } catch (...) {
    // The card stays as it was.
  }
}

QCoro::Task<void> ChatPage::_rejectRequest(Conversation request) {
  QPointer self = this;
  const qint64 id = request.id;
  try {
    const QJsonObject answer = co_await ChatApi::rejectRequest(id);
    Q_UNUSED(answer);
    if (!self) co_return;
    _requests.removeIf([id](const Conversation& c) { return c.id == id; });
    rebuild();
  } catch (...) {
    // The card stays as it was.
  }
}

}  // namespace zr
