#include "services/chat/chat_api.h"

#include "services/net/api.h"
#include "services/account/auth_store.h"
#include "core/url_encode.h"

#include <QJsonArray>

#include <cmath>


namespace zr {

FriendRequest FriendRequest::fromJson(const QJsonObject& json) {
  FriendRequest r;
  r.id = _asInt(json.value(QStringLiteral("id")));
  const QJsonValue name = json.value(QStringLiteral("username"));
  if (!name.isNull() && !name.isUndefined()) r.username = jsonValueText(name);
  return r;
}

FriendRequests FriendRequests::fromJson(const QJsonValue& json) {
  FriendRequests out;
  const QJsonObject obj = json.toObject();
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
  friendRequestCount().setValue(static_cast<int>(requests.incoming.size()));
  co_return requests;
}

QString ChatApi::_conversationPath(qint64 conversationId) {
  return QStringLiteral("/api/chat/conversations/") + QString::number(conversationId);
}

void ChatApi::_syncUnread(const QList<Conversation>& list) {
  qint64 sum = 0;
  for (const Conversation& c : list) sum += c.unreadCount;
  unreadCount().setValue(static_cast<int>(sum));
}

namespace {

QList<Conversation> readConversations(const QJsonArray& items) {
  QList<Conversation> out;
  out.reserve(items.size());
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
  co_return readConversations(answer);
}

QCoro::Task<QList<ChatMessage>> ChatApi::messages(qint64 conversationId,
                                                  std::optional<qint64> beforeId) {
  QString path = _conversationPath(conversationId) + QStringLiteral("/messages?limit=") +
                 QString::number(kPageSize);
  if (beforeId) path += QStringLiteral("&before_id=") + QString::number(*beforeId);
  const QString token = _token();
  const QJsonArray answer = co_await ZrApi::getList(path, token);
  QList<ChatMessage> out;
  out.reserve(answer.size());
  for (const QJsonValue& item : answer) out << ChatMessage::fromJson(item.toObject());
  co_return out;
}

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
  co_return answer;
}

QCoro::Task<QList<ChatUser>> ChatApi::friends() {
  const QString path = QStringLiteral("/api/chat/friends");
  const QString token = _token();
  const QJsonArray answer = co_await ZrApi::getList(path, token);
  QList<ChatUser> out;
  for (const QJsonValue& item : answer) out << ChatUser::fromJson(item.toObject());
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
    out.clear();
  }
  co_return out;
}

QCoro::Task<QList<BlockedUser>> ChatApi::blockedUsers() {
  const QString path = QStringLiteral("/api/chat/blocks");
  const QString token = _token();
  const QJsonArray answer = co_await ZrApi::getList(path, token);
  QList<BlockedUser> out;
  for (const QJsonValue& item : answer) out << BlockedUser::fromJson(item);
  co_return out;
}

QCoro::Task<QJsonObject> ChatApi::unblockUser(qint64 userId) {
  const QString path = QStringLiteral("/api/chat/blocks/") + QString::number(userId);
  const QString token = _token();
  const QJsonObject answer = co_await ZrApi::del(path, token);
  co_return answer;
}

// Social and group operations -------------------------------------------------

namespace {

QCoro::Task<QJsonObject> chatPost(QString path, OrderedJson body) {
  const QString token = ChatApi::_token();
  const QJsonObject answer = co_await ZrApi::post(path, body, token);
  co_return answer;
}

QCoro::Task<QJsonObject> chatDelete(QString path) {
  const QString token = ChatApi::_token();
  const QJsonObject answer = co_await ZrApi::del(path, token);
  co_return answer;
}

}  // namespace

QCoro::Task<QJsonArray> ChatApi::searchMessages(QString query) {
  const QString path = QStringLiteral("/api/chat/messages/search?q=") + encQueryPlus(query);
  const QString token = _token();
  const QJsonArray answer = co_await ZrApi::getList(path, token);
  co_return answer;
}

QCoro::Task<QJsonObject> ChatApi::acceptRequest(qint64 conversationId) {
  const QString path = _conversationPath(conversationId) + QStringLiteral("/request/accept");
  const OrderedJson body;
  const QJsonObject answer = co_await chatPost(path, body);
  co_return answer;
}

QCoro::Task<QJsonObject> ChatApi::rejectRequest(qint64 conversationId) {
  const QString path = _conversationPath(conversationId) + QStringLiteral("/request/reject");
  const OrderedJson body;
  const QJsonObject answer = co_await chatPost(path, body);
  co_return answer;
}

QCoro::Task<QJsonObject> ChatApi::sendFriendRequest(qint64 userId) {
  const QString path = QStringLiteral("/api/chat/friends/request");
  const OrderedJson body{{QStringLiteral("to_user_id"), userId}};
  const QJsonObject answer = co_await chatPost(path, body);
  co_return answer;
}

QCoro::Task<QJsonObject> ChatApi::acceptFriend(qint64 fromUserId) {
  const QString path = QStringLiteral("/api/chat/friends/accept");
  const OrderedJson body{{QStringLiteral("from_user_id"), fromUserId}};
  const QJsonObject answer = co_await chatPost(path, body);
  co_return answer;
}

QCoro::Task<QJsonObject> ChatApi::rejectFriend(qint64 fromUserId) {
  const QString path = QStringLiteral("/api/chat/friends/reject");
  const OrderedJson body{{QStringLiteral("from_user_id"), fromUserId}};
  const QJsonObject answer = co_await chatPost(path, body);
  co_return answer;
}

QCoro::Task<QJsonObject> ChatApi::deleteFriend(qint64 userId) {
  const QString path = QStringLiteral("/api/chat/friends/") + QString::number(userId);
  const QJsonObject answer = co_await chatDelete(path);
  co_return answer;
}

QCoro::Task<QList<ChatUser>> ChatApi::searchUsers(QString query) {
  const QString path = QStringLiteral("/api/chat/users/search?q=") + encQueryPlus(query);
  const QString token = _token();
  const QJsonArray answer = co_await ZrApi::getList(path, token);
  QList<ChatUser> out;
  out.reserve(answer.size());
  for (const QJsonValue& item : answer) out << ChatUser::fromJson(item.toObject());
  co_return out;
}

QCoro::Task<Conversation> ChatApi::openDirect(qint64 otherUserId) {
  const QString path = QStringLiteral("/api/chat/conversations/direct");
  const OrderedJson body{{QStringLiteral("other_user_id"), otherUserId}};
  const QJsonObject answer = co_await chatPost(path, body);
  co_return Conversation::fromJson(answer);
}

QCoro::Task<Conversation> ChatApi::createGroup(QString name, QList<qint64> memberIds) {
  const QString path = QStringLiteral("/api/chat/conversations/group");
  QJsonArray ids;
  for (qint64 id : memberIds) ids << id;
  const OrderedJson body{{QStringLiteral("name"), name}, {QStringLiteral("member_ids"), ids}};
  const QJsonObject answer = co_await chatPost(path, body);
  co_return Conversation::fromJson(answer);
}

QCoro::Task<Conversation> ChatApi::renameConversation(qint64 conversationId, QString name) {
  const QString path = _conversationPath(conversationId);
  const OrderedJson body{{QStringLiteral("name"), name}};
  const QString token = _token();
  const QJsonObject answer = co_await ZrApi::put(path, body, token);
  co_return Conversation::fromJson(answer);
}

QCoro::Task<QJsonObject> ChatApi::updateGroup(qint64 conversationId, OrderedJson fields) {
  const QString path = _conversationPath(conversationId) + QStringLiteral("/group");
  const QString token = _token();
  const QJsonObject answer = co_await ZrApi::put(path, fields, token);
  co_return answer;
}

QCoro::Task<QJsonObject> ChatApi::dissolveGroup(qint64 conversationId) {
  const QString path = _conversationPath(conversationId) + QStringLiteral("/group");
  const QJsonObject answer = co_await chatDelete(path);
  co_return answer;
}

QCoro::Task<QJsonObject> ChatApi::transferGroup(qint64 conversationId, qint64 userId) {
  const QString path = _conversationPath(conversationId) + QStringLiteral("/transfer");
  const OrderedJson body{{QStringLiteral("user_id"), userId}};
  const QJsonObject answer = co_await chatPost(path, body);
  co_return answer;
}

QCoro::Task<QJsonObject> ChatApi::createInviteLink(qint64 conversationId) {
  const QString path = _conversationPath(conversationId) + QStringLiteral("/invite-link");
  const OrderedJson body;
  const QJsonObject answer = co_await chatPost(path, body);
  co_return answer;
}

QCoro::Task<qint64> ChatApi::addGroupMember(qint64 conversationId, qint64 userId) {
  const QString path = _conversationPath(conversationId) + QStringLiteral("/members");
  const OrderedJson body{{QStringLiteral("user_id"), userId}};
  const QJsonObject answer = co_await chatPost(path, body);
  const QJsonValue count = answer.value(QStringLiteral("member_count"));
  if (count.isUndefined() || count.isNull()) co_return 0;
  if (!count.isDouble() || !std::isfinite(count.toDouble()))
    throw DecodeException(QStringLiteral("member_count is not a number"));
  co_return static_cast<qint64>(std::trunc(count.toDouble()));
}

QCoro::Task<QJsonObject> ChatApi::removeMember(qint64 conversationId, qint64 userId) {
  const QString path =
      _conversationPath(conversationId) + QStringLiteral("/members/") + QString::number(userId);
  const QJsonObject answer = co_await chatDelete(path);
  co_return answer;
}

QCoro::Task<QJsonObject> ChatApi::setMemberRole(qint64 conversationId, qint64 userId, QString role) {
  const QString path = _conversationPath(conversationId) + QStringLiteral("/members/") +
                       QString::number(userId) + QStringLiteral("/role");
  const OrderedJson body{{QStringLiteral("role"), role}};
  const QJsonObject answer = co_await chatPost(path, body);
  co_return answer;
}

QCoro::Task<QJsonObject> ChatApi::muteMember(qint64 conversationId, qint64 userId, int minutes) {
  const QString path = _conversationPath(conversationId) + QStringLiteral("/members/") +
                       QString::number(userId) + QStringLiteral("/mute");
  const OrderedJson body{{QStringLiteral("minutes"), minutes}};
  const QJsonObject answer = co_await chatPost(path, body);
  co_return answer;
}

QCoro::Task<QJsonObject> ChatApi::decideJoinRequest(qint64 conversationId, qint64 requestId,
                                                    QString action) {
  const QString path = _conversationPath(conversationId) + QStringLiteral("/join-requests/") +
                       QString::number(requestId);
  const OrderedJson body{{QStringLiteral("action"), action}};
  const QJsonObject answer = co_await chatPost(path, body);
  co_return answer;
}

QCoro::Task<QList<CallRecord>> CallApi::calls() {
  const QString path = QStringLiteral("/api/chat/calls?limit=50");
  const QString token = ChatApi::_token();
  const QJsonArray answer = co_await ZrApi::getList(path, token);
  QList<CallRecord> out;
  for (const QJsonValue& item : answer) {
    if (!item.isObject()) throw DecodeException(QStringLiteral("call record is not an object"));
    out << CallRecord::fromJson(item.toObject());
  }
  co_return out;
}

QCoro::Task<void> CallApi::markCallsSeen() {
  try {
    const QString path = QStringLiteral("/api/chat/calls/seen");
    const OrderedJson body;
    const QString token = ChatApi::_token();
    const QJsonObject answer = co_await ZrApi::post(path, body, token);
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
  co_return ChatApi::missedCalls().value();
}

}  // namespace zr
