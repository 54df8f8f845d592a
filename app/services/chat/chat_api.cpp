/*
 * Wraps the chat and call endpoints of the server in coroutines. A request builds its path, reads
 * the session token, awaits ZrApi and turns the JSON answer into typed values, or hands it on
 * unchanged. Three process-wide counters (unread messages, friend requests, missed calls) are
 * refreshed as a side effect of certain requests, so fetching a list can also change a number
 * shown elsewhere. Errors pass to the caller except in friendsOnline, markCallsSeen and
 * callsUnread, which swallow them and fall back to an empty set or the old counter.
 */
#include "services/chat/chat_api.h"

#include "services/net/api.h"
#include "services/account/auth_store.h"

#include <QJsonArray>


namespace zr {

FriendRequest FriendRequest::fromJson(const QJsonObject& json) {
  FriendRequest r;
  r.id = _asInt(json.value(QStringLiteral("id")));
  const QJsonValue name = json.value(QStringLiteral("username"));
  // A missing or null name leaves the member at its default instead of turning the null into text.
  if (!name.isNull() && !name.isUndefined()) r.username = jsonValueText(name);
  return r;
}

FriendRequests FriendRequests::fromJson(const QJsonValue& json) {
  FriendRequests out;
  const QJsonObject obj = json.toObject();
  // Qt's toObject and toArray give empty containers for a wrong type, so a missing or malformed
  // list reads as no requests rather than an error. An entry that is not an object still adds a
  // request, read from an empty object.
  auto readList = [&obj](const QString& key) {
    QList<FriendRequest> list;
    for (const QJsonValue& item : obj.value(key).toArray())
      list << FriendRequest::fromJson(item.toObject());
    return list;
  };
  out.incoming = readList(QStringLiteral("incoming"));
  out.outgoing = readList(QStringLiteral("outgoing"));
  return out;
}

IntNotifier& ChatApi::unreadCount() {
  // Created on first use and never deleted, so the reference stays valid for the life of the
  // process. The other two counters work the same way.
  static IntNotifier* n = new IntNotifier;
  return *n;
}

IntNotifier& ChatApi::friendRequestCount() {
  static IntNotifier* n = new IntNotifier;
  return *n;
}

IntNotifier& ChatApi::missedCalls() {
  static IntNotifier* n = new IntNotifier;
  return *n;
}

QString ChatApi::_token() { return AuthStore::instance().token().value_or(QString()); }

QCoro::Task<FriendRequests> ChatApi::friendRequests() {
  const QString path = QStringLiteral("/api/chat/friends/requests");
  const QString token = _token();
  const QJsonObject answer = co_await ZrApi::get(path, token);
  const FriendRequests requests = FriendRequests::fromJson(answer);
  // Counts only the requests waiting for this user: 3 incoming and 2 outgoing set 3. When the
  // request throws, this line is not reached and the counter keeps its value.
  friendRequestCount().setValue(static_cast<int>(requests.incoming.size()));
  co_return requests;
}

QString ChatApi::_conversationPath(qint64 conversationId) {
  return QStringLiteral("/api/chat/conversations/") + QString::number(conversationId);
}

// Replaces the counter with the sum over the given list, so it needs the full conversation list; a
// partial one would lower the total. Unread counts of 2, 0 and 5 set 7. Muted conversations are
// not left out.
void ChatApi::_syncUnread(const QList<Conversation>& list) {
  qint64 sum = 0;
  for (const Conversation& c : list) sum += c.unreadCount;
  unreadCount().setValue(static_cast<int>(sum));
}

namespace {

QList<Conversation> readConversations(const QJsonArray& items) {
  QList<Conversation> out;
  out.reserve(items.size());
  // Gives one conversation per item, in the order of the answer; an item that is not an object is
  // read as an empty one.
  for (const QJsonValue& item : items) out << Conversation::fromJson(item.toObject());
  return out;
}

}  // namespace

QCoro::Task<QList<Conversation>> ChatApi::conversations() {
  const QString path = QStringLiteral("/api/chat/conversations");
  const QString token = _token();
  const QJsonArray answer = co_await ZrApi::getList(path, token);
  const QList<Conversation> list = readConversations(answer);
  _syncUnread(list);
  co_return list;
}

QCoro::Task<QList<Conversation>> ChatApi::messageRequests() {
  const QString path = QStringLiteral("/api/chat/conversations/requests");
  const QString token = _token();
  const QJsonArray answer = co_await ZrApi::getList(path, token);
  // Leaves the unread counter alone: passing this list to _syncUnread would overwrite the total of
  // the normal conversations.
  co_return readConversations(answer);
}

QCoro::Task<QList<ChatMessage>> ChatApi::messages(qint64 conversationId,
                                                  std::optional<qint64> beforeId) {
  QString path = _conversationPath(conversationId) + QStringLiteral("/messages?limit=") +
                 QString::number(kPageSize);
  // Asks for the page before a known message. Conversation 7 with beforeId 120 ends in
  // "&before_id=120"; without beforeId the parameter is left out.
  if (beforeId) path += QStringLiteral("&before_id=") + QString::number(*beforeId);
  const QString token = _token();
  // The page size goes both into the query and to getKept, so the two limits must stay equal.
  const int keep = kPageSize;
  const KeptList answer = co_await ZrApi::getKept(path, keep, token);
  QList<ChatMessage> out;
  out.reserve(answer.items.size());
  for (const QJsonValue& item : answer.items) out << ChatMessage::fromJson(item.toObject());
  co_return out;
}

// Does not lower unreadCount itself; the counter follows when conversations() is next fetched.
QCoro::Task<QJsonObject> ChatApi::markRead(qint64 conversationId, qint64 messageId) {
  const QString path = _conversationPath(conversationId) + QStringLiteral("/read");
  OrderedJson body;
  body.add(QStringLiteral("message_id"), messageId);
  const QString token = _token();
  const QJsonObject answer = co_await ZrApi::post(path, body, token);
  co_return answer;
}

QCoro::Task<std::optional<qint64>> ChatApi::peerReadState(qint64 conversationId) {
  const QString path = _conversationPath(conversationId) + QStringLiteral("/read-state");
  const QString token = _token();
  const QJsonObject answer = co_await ZrApi::get(path, token);
  const QJsonValue mark = answer.value(QStringLiteral("peer_last_read_message_id"));
  // No mark is reported as none, so the caller can tell it from a real message id.
  if (mark.isNull() || mark.isUndefined()) co_return std::nullopt;
  co_return _asInt(mark);
}

QCoro::Task<QJsonObject> ChatApi::deleteConversation(qint64 conversationId) {
  const QString path = _conversationPath(conversationId);
  const QString token = _token();
  const QJsonObject answer = co_await ZrApi::del(path, token);
  co_return answer;
}

QCoro::Task<QJsonObject> ChatApi::toggleMute(qint64 conversationId) {
  const QString path = _conversationPath(conversationId) + QStringLiteral("/mute");
  // The body is empty and names no wanted state, so the caller learns the outcome only from the
  // answer or a new fetch. togglePin works the same way.
  const OrderedJson body;
  const QString token = _token();
  const QJsonObject answer = co_await ZrApi::post(path, body, token);
  co_return answer;
}

QCoro::Task<QJsonObject> ChatApi::togglePin(qint64 conversationId) {
  const QString path = _conversationPath(conversationId) + QStringLiteral("/pin");
  const OrderedJson body;
  const QString token = _token();
  const QJsonObject answer = co_await ZrApi::post(path, body, token);
  co_return answer;
}

QCoro::Task<QList<GroupMember>> ChatApi::members(qint64 conversationId) {
  const QString path = _conversationPath(conversationId) + QStringLiteral("/members");
  const QString token = _token();
  const QJsonArray answer = co_await ZrApi::getList(path, token);
  QList<GroupMember> out;
  for (const QJsonValue& item : answer) out << GroupMember::fromJson(item.toObject());
  co_return out;
}

QCoro::Task<QJsonArray> ChatApi::joinRequests(qint64 conversationId) {
  const QString path = _conversationPath(conversationId) + QStringLiteral("/join-requests");
  const QString token = _token();
  const QJsonArray answer = co_await ZrApi::getList(path, token);
  // Returned as raw JSON, so checking the fields of each entry is up to the caller.
  co_return answer;
}

QCoro::Task<QList<ChatUser>> ChatApi::friends() {
  // Drops the total; a caller that has to know how many friends the answer reported uses
  // friendsKept.
  KeptItems<ChatUser> kept = co_await friendsKept();
  co_return kept.items;
}

QCoro::Task<KeptItems<ChatUser>> ChatApi::friendsKept() {
  const QString path = QStringLiteral("/api/chat/friends");
  const QString token = _token();
  const int keep = kMaxListRows;
  const KeptList answer = co_await ZrApi::getKept(path, keep, token);
  KeptItems<ChatUser> out;
  // Copied from the answer, not counted from the items, so do not assume that it equals the length
  // of the list.
  out.total = answer.total;
  for (const QJsonValue& item : answer.items) out.items << ChatUser::fromJson(item.toObject());
  co_return out;
}

QCoro::Task<QSet<qint64>> ChatApi::friendsOnline() {
  QSet<qint64> out;
  try {
    const QString path = QStringLiteral("/api/chat/friends/online");
    const QString token = _token();
    const QJsonObject answer = co_await ZrApi::get(path, token);
    for (const QJsonValue& id : answer.value(QStringLiteral("online_ids")).toArray())
      out.insert(_asInt(id));
  } catch (...) {
    // Drops ids inserted before a failure, so the result is the whole answer or nothing. The
    // caller cannot tell a failed request from nobody being online.
    out.clear();
  }
  co_return out;
}

QCoro::Task<QList<BlockedUser>> ChatApi::blockedUsers() {
  const QString path = QStringLiteral("/api/chat/blocks");
  const QString token = _token();
  const QJsonArray answer = co_await ZrApi::getList(path, token);
  QList<BlockedUser> out;
  // Passes the bare JSON value, not an object as the other lists do, so BlockedUser::fromJson
  // decides what to do with other types.
  for (const QJsonValue& item : answer) out << BlockedUser::fromJson(item);
  co_return out;
}

QCoro::Task<QJsonObject> ChatApi::unblockUser(qint64 userId) {
  const QString path = QStringLiteral("/api/chat/blocks/") + QString::number(userId);
  const QString token = _token();
  const QJsonObject answer = co_await ZrApi::del(path, token);
  co_return answer;
}

QCoro::Task<KeptItems<CallRecord>> CallApi::calls() {
  const QString path = QStringLiteral("/api/chat/calls?limit=%1").arg(kLimit);
  const QString token = ChatApi::_token();
  const int keep = kLimit;
  const KeptList answer = co_await ZrApi::getKept(path, keep, token);
  KeptItems<CallRecord> out;
  out.total = answer.total;
  for (const QJsonValue& item : answer.items) {
    // Stricter than the chat lists: one entry of the wrong type fails the whole call, where
    // toObject would quietly yield an empty record.
    if (!item.isObject()) throw DecodeException(QStringLiteral("call record is not an object"));
    out.items << CallRecord::fromJson(item.toObject());
  }
  co_return out;
}

QCoro::Task<void> CallApi::markCallsSeen() {
  try {
    const QString path = QStringLiteral("/api/chat/calls/seen");
    const OrderedJson body;
    const QString token = ChatApi::_token();
    const QJsonObject answer = co_await ZrApi::post(path, body, token);
    // Reached only after the server accepted the request; a failed one must leave the missed calls
    // showing.
    ChatApi::missedCalls().setValue(0);
  } catch (...) {
    // The counter keeps its value.
  }
}

QCoro::Task<int> CallApi::callsUnread() {
  try {
    const QString path = QStringLiteral("/api/chat/calls/unread");
    const QString token = ChatApi::_token();
    const QJsonObject answer = co_await ZrApi::get(path, token);
    const QJsonValue count = answer.value(QStringLiteral("count"));
    const int value = static_cast<int>(_asInt(count));
    ChatApi::missedCalls().setValue(value);
    co_return value;
  } catch (...) {
    // The counter keeps its value.
  }
  // After a failure the caller gets the last known count, with no sign that it may be outdated.
  co_return ChatApi::missedCalls().value();
}

}  // namespace zr
