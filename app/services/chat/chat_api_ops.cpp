// The chat client's writes: messages and uploads, reactions, recalls,
// searches, message requests, reports, blocks, friends and groups.
#include "services/chat/chat_api.h"

#include "core/file_name.h"
#include "core/url_encode.h"
#include "services/net/api.h"
#include "services/net/http.h"

#include <QCoroNetworkReply>
#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QNetworkReply>

#include <cmath>
#include <QHttpPart>
#include <QNetworkRequest>

namespace zr {

namespace {

// Operations here build a path and, where one is needed, a JSON body, send a single request with
// the session token read at that moment, and turn the answer into a model or pass it on as
// received. Posts and deletes run through the small helpers below, while puts and list reads call
// ZrApi directly. uploadFile stands apart: it builds its own network request and judges the status
// and body itself. No exception is caught, so a failure in any step ends the coroutine and reaches
// whoever awaits it. No state is kept between calls.
const QString kPrefix = QStringLiteral("/api/chat");

// For message 42 this gives "/api/chat/messages/42"; callers append the action, such as "/recall".
QString messagePath(qint64 messageId) {
  return kPrefix + QStringLiteral("/messages/") + QString::number(messageId);
}

// For actions whose path says everything: the body is an OrderedJson to which nothing was added.
// The path is taken by value because the coroutine's frame must own it; a reference could dangle
// once the call suspends.
QCoro::Task<QJsonObject> postEmpty(QString path) {
  const OrderedJson body;
  // Read anew for each request, so a login or logout applies from the next call on, while a
  // request already under way keeps the token it started with.
  const QString token = ChatApi::_token();
  const QJsonObject answer = co_await ZrApi::post(path, body, token);
  co_return answer;
}

// Path and body are both owned by the coroutine's frame, so callers may pass locals or temporaries
// and need not keep them alive during the wait.
QCoro::Task<QJsonObject> postBody(QString path, OrderedJson body) {
  const QString token = ChatApi::_token();
  const QJsonObject answer = co_await ZrApi::post(path, body, token);
  co_return answer;
}

QCoro::Task<QJsonObject> deletePath(QString path) {
  const QString token = ChatApi::_token();
  const QJsonObject answer = co_await ZrApi::del(path, token);
  co_return answer;
}

}  // namespace

// Optional values that are not given are left out of the body rather than sent as null. A plain
// text to conversation 7 without a reply posts just "content" to
// "/api/chat/conversations/7/messages". The message returned is built from the server's answer,
// not from the arguments.
QCoro::Task<ChatMessage> ChatApi::sendMessage(qint64 conversationId, QString content,
                                              std::optional<qint64> replyToId,
                                              std::optional<QString> msgType,
                                              std::optional<QString> fileUrl,
                                              std::optional<qint64> duration) {
  OrderedJson body;
  body.add(QStringLiteral("content"), content);
  // This and the next tests ask whether a value is present, not what it is: a given 0 or empty
  // string is still sent.
  if (replyToId) body.add(QStringLiteral("reply_to_id"), *replyToId);
  if (msgType) body.add(QStringLiteral("msg_type"), *msgType);
  if (fileUrl) body.add(QStringLiteral("file_url"), *fileUrl);
  if (duration) body.add(QStringLiteral("duration"), *duration);
  const QString path = _conversationPath(conversationId) + QStringLiteral("/messages");
  const QJsonObject answer = co_await postBody(path, body);
  co_return ChatMessage::fromJson(answer);
}

// Sends the bytes, then sorts the outcome in a fixed order: error status, unreadable JSON, missing
// path, and last the stored path. A caller can tell a refusal (ApiException with the status) from
// a successful answer that can't be parsed (DecodeException).
QCoro::Task<QString> ChatApi::uploadFile(QByteArray bytes, QString fileName) {
  QNetworkRequest request(ZrApi::url(kPrefix + QStringLiteral("/files")));
  const QString token = _token();
  // While logged out the header is left off altogether instead of being sent with an empty token.
  if (!token.isEmpty()) request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
  // Keeps this request off HTTP/2.
  request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);

  // On the heap because the post runs on after this statement: Qt reads the parts while sending,
  // so the object must live as long as the reply.
  auto* multiPart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
  QHttpPart file;
  // The name is written as raw UTF-8 inside the quotes.
  const QByteArray disposition = QByteArrayLiteral("form-data; name=\"file\"; filename=\"") +
                                 safeFileName(fileName, FileNameRule::uploaded()).toUtf8() + QByteArrayLiteral("\"");
  file.setRawHeader("Content-Disposition", disposition);
  // The same type for every upload, whatever the file's extension.
  file.setRawHeader("Content-Type", QByteArrayLiteral("application/octet-stream"));
  file.setBody(bytes);
  multiPart->append(file);

  QNetworkReply* reply = http().post(request, multiPart);
  // post() does not take ownership. With the reply as parent, the parts are freed together with it
  // and not before.
  multiPart->setParent(reply);
  // The limit covers sending and the answer's head; the body may take longer.
  const ZrApi::Duration limit(kUploadTimeoutMs);
  const ZrApi::Deadline covers = ZrApi::Deadline::untilHead;
  const RawAnswer answer = co_await ZrApi::answerOf(reply, limit, covers);
  const int status = answer.status;
  const QByteArray& body = answer.body;

  QJsonParseError error{};
  // Parsed before the status is looked at, since both the error and the success branch read the
  // document; a parse error is only recorded here and judged later.
  const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
  // Comes before the JSON check so that an error page that is not JSON still reports its status:
  // an HTML answer with 502 gives ApiException 502 with the default text, not a DecodeException.
  if (status >= 400) {
    QString message = QStringLiteral("上传失败 (") + QString::number(status) + QStringLiteral(")");
    if (error.error == QJsonParseError::NoError && doc.isObject()) {
      const QJsonValue detail = doc.object().value(QStringLiteral("detail"));
      // The server's own words replace the default text only when they are a string; a "detail"
      // that is a list or an object leaves the text with the status number.
      if (detail.isString()) message = detail.toString();
    }
    throw ApiException(status, message);
  }
  if (error.error != QJsonParseError::NoError)
    throw DecodeException(QStringLiteral("the upload answer is not JSON"));
  // Harmless when the document is an array: object() then gives an empty object and the value is
  // undefined, which the next test rejects.
  const QJsonValue url = doc.object().value(QStringLiteral("file_url"));
  // This exception carries a status below 400, such as 200, so a handler can't take every
  // ApiException for an HTTP error.
  if (!doc.isObject() || !url.isString() || url.toString().isEmpty())
    throw ApiException(status, QStringLiteral("上传响应缺少 file_url"));
  co_return url.toString();
}

// The result is the list the server reports after the toggle; nothing is worked out locally from
// the emoji.
QCoro::Task<QList<Reaction>> ChatApi::toggleReaction(qint64 messageId, QString emoji) {
  OrderedJson body;
  body.add(QStringLiteral("emoji"), emoji);
  const QString path = messagePath(messageId) + QStringLiteral("/reactions");
  const QJsonObject answer = co_await postBody(path, body);
  co_return Reaction::parseList(answer.value(QStringLiteral("reactions")));
}

QCoro::Task<QJsonObject> ChatApi::recallMessage(qint64 messageId) {
  const QString path = messagePath(messageId) + QStringLiteral("/recall");
  const QJsonObject answer = co_await postEmpty(path);
  co_return answer;
}

// The query is encoded before it joins the path, because a raw "&" or "#" in the text would cut
// the "q" value short. The hits are returned as raw JSON, not as ChatMessage objects.
QCoro::Task<QJsonArray> ChatApi::searchMessages(QString query) {
  const QString path = kPrefix + QStringLiteral("/messages/search?q=") + encQueryPlus(query);
  const QString token = _token();
  const QJsonArray answer = co_await ZrApi::getList(path, token);
  co_return answer;
}

QCoro::Task<QJsonObject> ChatApi::acceptRequest(qint64 conversationId) {
  const QString path = _conversationPath(conversationId) + QStringLiteral("/request/accept");
  const QJsonObject answer = co_await postEmpty(path);
  co_return answer;
}

QCoro::Task<QJsonObject> ChatApi::rejectRequest(qint64 conversationId) {
  const QString path = _conversationPath(conversationId) + QStringLiteral("/request/reject");
  const QJsonObject answer = co_await postEmpty(path);
  co_return answer;
}

// Reports a user within a conversation; "message_id" is present only when the report is about one
// particular message.
QCoro::Task<QJsonObject> ChatApi::report(qint64 conversationId, QString reason, qint64 targetUserId,
                                         std::optional<qint64> messageId) {
  OrderedJson body;
  body.add(QStringLiteral("target_user_id"), targetUserId);
  if (messageId) body.add(QStringLiteral("message_id"), *messageId);
  body.add(QStringLiteral("conversation_id"), conversationId);
  body.add(QStringLiteral("reason"), reason);
  body.add(QStringLiteral("detail"), QString());
  const QString path = kPrefix + QStringLiteral("/reports");
  const QJsonObject answer = co_await postBody(path, body);
  co_return answer;
}

QCoro::Task<QJsonObject> ChatApi::blockUser(qint64 userId) {
  OrderedJson body;
  body.add(QStringLiteral("user_id"), userId);
  const QString path = kPrefix + QStringLiteral("/blocks");
  const QJsonObject answer = co_await postBody(path, body);
  co_return answer;
}

QCoro::Task<QJsonObject> ChatApi::sendFriendRequest(qint64 userId) {
  OrderedJson body;
  body.add(QStringLiteral("to_user_id"), userId);
  const QString path = kPrefix + QStringLiteral("/friends/request");
  const QJsonObject answer = co_await postBody(path, body);
  co_return answer;
}

// The request is identified by the user who sent it, so the body holds that user's id and no
// separate request id. rejectFriend works the same way.
QCoro::Task<QJsonObject> ChatApi::acceptFriend(qint64 fromUserId) {
  OrderedJson body;
  body.add(QStringLiteral("from_user_id"), fromUserId);
  const QString path = kPrefix + QStringLiteral("/friends/accept");
  const QJsonObject answer = co_await postBody(path, body);
  co_return answer;
}

QCoro::Task<QJsonObject> ChatApi::rejectFriend(qint64 fromUserId) {
  OrderedJson body;
  body.add(QStringLiteral("from_user_id"), fromUserId);
  const QString path = kPrefix + QStringLiteral("/friends/reject");
  const QJsonObject answer = co_await postBody(path, body);
  co_return answer;
}

QCoro::Task<QJsonObject> ChatApi::deleteFriend(qint64 userId) {
  const QString path = kPrefix + QStringLiteral("/friends/") + QString::number(userId);
  const QJsonObject answer = co_await deletePath(path);
  co_return answer;
}

QCoro::Task<QList<ChatUser>> ChatApi::searchUsers(QString query) {
  const QString path = kPrefix + QStringLiteral("/users/search?q=") + encQueryPlus(query);
  const QString token = _token();
  const QJsonArray answer = co_await ZrApi::getList(path, token);
  QList<ChatUser> out;
  out.reserve(answer.size());
  // An item that is not an object becomes an empty one, so it yields a default user instead of
  // failing the search, and the result has one entry per item in the answer's order.
  for (const QJsonValue& item : answer) out << ChatUser::fromJson(item.toObject());
  co_return out;
}

QCoro::Task<Conversation> ChatApi::openDirect(qint64 otherUserId) {
  OrderedJson body;
  body.add(QStringLiteral("other_user_id"), otherUserId);
  const QString path = kPrefix + QStringLiteral("/conversations/direct");
  const QJsonObject answer = co_await postBody(path, body);
  co_return Conversation::fromJson(answer);
}

QCoro::Task<Conversation> ChatApi::createGroup(QString name, QList<qint64> memberIds) {
  QJsonArray ids;
  // Ids go out in the caller's order with repeats kept: 3, 5, 3 is sent as [3, 5, 3]. With no
  // members the key is still sent, holding an empty array.
  for (qint64 id : memberIds) ids << id;
  OrderedJson body;
  body.add(QStringLiteral("name"), name);
  body.add(QStringLiteral("member_ids"), ids);
  const QString path = kPrefix + QStringLiteral("/conversations/group");
  const QJsonObject answer = co_await postBody(path, body);
  co_return Conversation::fromJson(answer);
}

// A PUT on the conversation's own path, unlike updateGroup, which writes to "/group" below it.
QCoro::Task<Conversation> ChatApi::renameConversation(qint64 conversationId, QString name) {
  OrderedJson body;
  body.add(QStringLiteral("name"), name);
  const QString path = _conversationPath(conversationId);
  const QString token = _token();
  const QJsonObject answer = co_await ZrApi::put(path, body, token);
  co_return Conversation::fromJson(answer);
}

// Sends exactly the fields the caller added, so a setting left out of `fields` is not mentioned to
// the server.
QCoro::Task<QJsonObject> ChatApi::updateGroup(qint64 conversationId, OrderedJson fields) {
  const QString path = _conversationPath(conversationId) + QStringLiteral("/group");
  const QString token = _token();
  const QJsonObject answer = co_await ZrApi::put(path, fields, token);
  co_return answer;
}

// Uses the same path as updateGroup; only the HTTP method separates changing a group from
// dissolving it.
QCoro::Task<QJsonObject> ChatApi::dissolveGroup(qint64 conversationId) {
  const QString path = _conversationPath(conversationId) + QStringLiteral("/group");
  const QJsonObject answer = co_await deletePath(path);
  co_return answer;
}

QCoro::Task<QJsonObject> ChatApi::transferGroup(qint64 conversationId, qint64 userId) {
  OrderedJson body;
  body.add(QStringLiteral("user_id"), userId);
  const QString path = _conversationPath(conversationId) + QStringLiteral("/transfer");
  const QJsonObject answer = co_await postBody(path, body);
  co_return answer;
}

QCoro::Task<QJsonObject> ChatApi::createInviteLink(qint64 conversationId) {
  const QString path = _conversationPath(conversationId) + QStringLiteral("/invite-link");
  const QJsonObject answer = co_await postEmpty(path);
  co_return answer;
}

QCoro::Task<int> ChatApi::addGroupMember(qint64 conversationId, qint64 userId) {
  OrderedJson body;
  body.add(QStringLiteral("user_id"), userId);
  const QString path = _conversationPath(conversationId) + QStringLiteral("/members");
  const QJsonObject answer = co_await postBody(path, body);
  const QJsonValue count = answer.value(QStringLiteral("member_count"));
  // Must precede the type test: neither an absent value nor null is a double, so both would
  // otherwise throw instead of giving 0.
  if (count.isUndefined() || count.isNull()) co_return 0;
  // Infinity and NaN have no int value, so they are refused before the cast below.
  if (!count.isDouble() || !std::isfinite(count.toDouble()))
    throw DecodeException(QStringLiteral("member_count is not a number"));
  // A fraction is dropped towards zero: 12.9 gives 12.
  co_return static_cast<int>(std::trunc(count.toDouble()));
}

// Removing user 42 from conversation 7 sends a DELETE to "/api/chat/conversations/7/members/42".
QCoro::Task<QJsonObject> ChatApi::removeMember(qint64 conversationId, qint64 userId) {
  const QString path =
      _conversationPath(conversationId) + QStringLiteral("/members/") + QString::number(userId);
  const QJsonObject answer = co_await deletePath(path);
  co_return answer;
}

QCoro::Task<QJsonObject> ChatApi::setMemberRole(qint64 conversationId, qint64 userId, QString role) {
  OrderedJson body;
  body.add(QStringLiteral("role"), role);
  const QString path = _conversationPath(conversationId) + QStringLiteral("/members/") +
                       QString::number(userId) + QStringLiteral("/role");
  const QJsonObject answer = co_await postBody(path, body);
  co_return answer;
}

// The minutes are not clamped or converted here: 0 reaches the server as 0.
QCoro::Task<QJsonObject> ChatApi::muteMember(qint64 conversationId, qint64 userId, int minutes) {
  OrderedJson body;
  body.add(QStringLiteral("minutes"), minutes);
  const QString path = _conversationPath(conversationId) + QStringLiteral("/members/") +
                       QString::number(userId) + QStringLiteral("/mute");
  const QJsonObject answer = co_await postBody(path, body);
  co_return answer;
}

// One path serves every decision: the request's id is in the path and the choice travels as
// "action", passed on as given.
QCoro::Task<QJsonObject> ChatApi::decideJoinRequest(qint64 conversationId, qint64 requestId,
                                                    QString action) {
  OrderedJson body;
  body.add(QStringLiteral("action"), action);
  const QString path = _conversationPath(conversationId) + QStringLiteral("/join-requests/") +
                       QString::number(requestId);
  const QJsonObject answer = co_await postBody(path, body);
  co_return answer;
}

}  // namespace zr
