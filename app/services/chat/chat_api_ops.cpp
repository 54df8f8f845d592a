// The chat client's writes used by the chat home, the message search, the
// friends screen and the group screens: one request each, nothing cached.
#include "services/chat/chat_api.h"

#include "core/url_encode.h"
#include "services/net/api.h"

#include <cmath>

namespace zr {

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

QCoro::Task<int> ChatApi::addGroupMember(qint64 conversationId, qint64 userId) {
  const QString path = _conversationPath(conversationId) + QStringLiteral("/members");
  const OrderedJson body{{QStringLiteral("user_id"), userId}};
  const QJsonObject answer = co_await chatPost(path, body);
  const QJsonValue count = answer.value(QStringLiteral("member_count"));
  if (count.isUndefined() || count.isNull()) co_return 0;
  if (!count.isDouble() || !std::isfinite(count.toDouble()))
    throw DecodeException(QStringLiteral("member_count is not a number"));
  co_return static_cast<int>(std::trunc(count.toDouble()));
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

}  // namespace zr
