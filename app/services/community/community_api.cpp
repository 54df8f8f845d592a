/*
 * Wraps the community REST endpoints as coroutines that return the reply's JSON. Methods build a
 * path and, where needed, an ordered JSON body, then hand both to getObj, getArr, postObj, putObj
 * or delObj, which add the session token and call ZrApi. Errors travel as exceptions through the
 * returned task and surface where it is awaited. Image bytes take a separate route to an absolute
 * upload address, and submitPost chains the steps of that route before it creates the post. The cm
 * helpers read fields out of replies without throwing on a wrong type.
 */
#include "services/community/community_api.h"

#include "core/tr.h"
#include "core/url_encode.h"
#include "services/account/auth_store.h"
#include "services/net/api.h"

#include <QNetworkRequest>
#include <QUrl>

#include <chrono>
#include <cmath>

namespace zr {

namespace cm {

// 12.7 gives 12 and -3.9 gives -3, while the string "12" gives 0. The bound lies just below 2^53,
// so accepted whole numbers are exact as doubles and the cast stays within qint64.
qint64 id(const QJsonValue& value) {
  if (!value.isDouble()) return 0;
  const double d = value.toDouble();
  if (!std::isfinite(d) || std::fabs(d) > 9e15) return 0;
  return qint64(std::trunc(d));
}

bool flag(const QJsonValue& value) { return value.isBool() && value.toBool(); }

// Follows the rules of id(), so a negative number is passed on as it is.
qint64 count(const QJsonValue& value) { return id(value); }

QString text(const QJsonValue& value) { return jsonValueText(value, JsonTextRule::field()); }

// A missing key or a value that is not an array gives an empty array, so callers can loop without
// a test.
QJsonArray items(const QJsonObject& reply, const QString& key) { return reply.value(key).toArray(); }

// Judges by the ending alone, ignoring case: "A.PNG" gives image/png. Any other name, even one
// without an ending, is labelled as JPEG.
QString mimeForName(const QString& fileName) {
  const QString lower = fileName.toLower();
  if (lower.endsWith(QLatin1String(".png"))) return QStringLiteral("image/png");
  if (lower.endsWith(QLatin1String(".webp"))) return QStringLiteral("image/webp");
  return QStringLiteral("image/jpeg");
}

// Rethrowing is the way to learn the type held by an exception_ptr. A null pointer gives false.
// The type alone decides, so the status 0 that uploadMedia throws for an unusable address also
// gives true.
bool refusedByServer(std::exception_ptr error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const ApiException&) {
    return true;
  } catch (...) {
  }
  return false;
}

}  // namespace cm

namespace {

const QString kBase = QStringLiteral("/api/community");

// Without a session this is an empty string, and the helpers still make their call with it.
QString token() { return AuthStore::instance().token().value_or(QString()); }

QString p(const QString& tail) { return kBase + tail; }

OrderedJson emptyBody() { return OrderedJson(); }

// The path is taken by value so that the coroutine frame owns it. Callers such as postDetail
// return this task and end while the request is still running, so a reference to their temporary
// text would dangle. The same holds for the bodies of postObj and putObj.
QCoro::Task<QJsonObject> getObj(QString path) {
  // Read once at the start: a login or logout during the request does not change the token it was
  // made with.
  const QString t = token();
  co_return co_await ZrApi::get(path, t);
}

QCoro::Task<QJsonArray> getArr(QString path) {
  const QString t = token();
  co_return co_await ZrApi::getList(path, t);
}

QCoro::Task<QJsonObject> postObj(QString path, OrderedJson body) {
  const QString t = token();
  co_return co_await ZrApi::post(path, body, t);
}

QCoro::Task<QJsonObject> putObj(QString path, OrderedJson body) {
  const QString t = token();
  co_return co_await ZrApi::put(path, body, t);
}

QCoro::Task<QJsonObject> delObj(QString path) {
  const QString t = token();
  co_return co_await ZrApi::del(path, t);
}

QString num(qint64 n) { return QString::number(n); }

}  // namespace

QCoro::Task<QJsonObject> CommunityApi::feed(QString tab) {
  return getObj(p(QStringLiteral("/feed?tab=%1&limit=%2").arg(enc(tab)).arg(kFeedLimit)));
}

QCoro::Task<QJsonObject> CommunityApi::postDetail(qint64 postId) {
  return getObj(p(QStringLiteral("/posts/") + num(postId)));
}

QCoro::Task<QJsonObject> CommunityApi::createPost(QString body, bool draft, QList<OrderedJson> media) {
  OrderedJson json;
  json.add(QStringLiteral("kind"), QStringLiteral("short"));
  json.add(QStringLiteral("body"), body);
  // A post without images has no media key at all, not an empty list.
  if (!media.isEmpty()) json.add(QStringLiteral("media"), media);
  json.add(QStringLiteral("draft"), draft);
  return postObj(p(QStringLiteral("/posts")), json);
}

QCoro::Task<QJsonObject> CommunityApi::updatePost(qint64 postId, QString body, QString kind,
                                                  std::optional<QString> title) {
  OrderedJson json;
  json.add(QStringLiteral("kind"), kind);
  json.add(QStringLiteral("body"), body);
  // An unset title leaves the key out, whereas an empty one is sent as an empty text.
  if (title) json.add(QStringLiteral("title"), *title);
  // There is no parameter for this, so each update tells the server that the post is not a draft.
  json.add(QStringLiteral("draft"), false);
  return putObj(p(QStringLiteral("/posts/") + num(postId)), json);
}

QCoro::Task<QJsonObject> CommunityApi::deletePost(qint64 postId) {
  return delObj(p(QStringLiteral("/posts/") + num(postId)));
}

QCoro::Task<QJsonObject> CommunityApi::likePost(qint64 postId) {
  return postObj(p(QStringLiteral("/posts/%1/like").arg(postId)), emptyBody());
}

QCoro::Task<QJsonObject> CommunityApi::bookmarkPost(qint64 postId) {
  return postObj(p(QStringLiteral("/posts/%1/bookmark").arg(postId)), emptyBody());
}

QCoro::Task<QJsonObject> CommunityApi::comments(qint64 postId) {
  return getObj(p(QStringLiteral("/posts/%1/comments").arg(postId)));
}

QCoro::Task<QJsonObject> CommunityApi::addComment(qint64 postId, QString content) {
  OrderedJson json;
  json.add(QStringLiteral("content"), content);
  return postObj(p(QStringLiteral("/posts/%1/comments").arg(postId)), json);
}

QCoro::Task<QJsonObject> CommunityApi::likeComment(qint64 commentId) {
  return postObj(p(QStringLiteral("/comments/%1/like").arg(commentId)), emptyBody());
}

QCoro::Task<QJsonObject> CommunityApi::presignMedia(QString mime, qint64 size) {
  OrderedJson json;
  json.add(QStringLiteral("kind"), QStringLiteral("image"));
  json.add(QStringLiteral("mime"), mime);
  json.add(QStringLiteral("size"), double(size));
  return postObj(p(QStringLiteral("/media/presign")), json);
}

// Builds its own request because uploadUrl is absolute, not a path below kBase, and passes no
// session token along. The mime type should be the one given to presignMedia, as submitPost does.
QCoro::Task<void> CommunityApi::uploadMedia(QString uploadUrl, QByteArray bytes, QString mime) {
  const QString failText = QStringLiteral("图片上传失败");
  const QUrl url(uploadUrl, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  // A relative address or another scheme is turned away before any bytes are sent. Status 0 marks
  // that no HTTP answer was involved.
  if (!url.isValid() || url.isRelative() || url.host().isEmpty() ||
      (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
    throw ApiException(0, failText);
  QNetworkRequest request(url);
  request.setHeader(QNetworkRequest::ContentTypeHeader, mime);
  // The request, verb, bytes and timeout live in the coroutine frame, so they outlast the wait for
  // the answer.
  const QByteArray verb("PUT");
  const std::chrono::milliseconds timeout(kUploadTimeoutMs);
  const RawAnswer answer = co_await ZrApi::send(request, verb, bytes, timeout);
  // Statuses below 400 count as success, and the body of the answer is not looked at.
  if (answer.status >= 400) throw ApiException(answer.status, failText);
}

QCoro::Task<QJsonObject> CommunityApi::completeMedia(qint64 assetId) {
  return postObj(p(QStringLiteral("/media/%1/complete").arg(assetId)), emptyBody());
}

QCoro::Task<QJsonObject> CommunityApi::notifications(int limit) {
  return getObj(p(QStringLiteral("/notifications?limit=%1").arg(limit)));
}

QCoro::Task<QJsonObject> CommunityApi::markNotificationsRead(std::optional<QList<qint64>> ids) {
  OrderedJson json;
  // No list and an empty list are different requests: the first sends null, the second []. Keep
  // them apart when changing callers.
  if (ids) {
    QJsonArray list;
    for (const qint64 i : *ids) list.append(double(i));
    json.add(QStringLiteral("ids"), list);
  } else {
    json.add(QStringLiteral("ids"), QJsonValue(QJsonValue::Null));
  }
  return postObj(p(QStringLiteral("/notifications/read")), json);
}

QCoro::Task<QJsonArray> CommunityApi::announcements() { return getArr(p(QStringLiteral("/announcements"))); }
QCoro::Task<QJsonArray> CommunityApi::appeals() { return getArr(p(QStringLiteral("/appeals"))); }
QCoro::Task<QJsonArray> CommunityApi::drafts() { return getArr(p(QStringLiteral("/drafts"))); }
QCoro::Task<QJsonArray> CommunityApi::topics() { return getArr(p(QStringLiteral("/topics?hot=true"))); }
QCoro::Task<QJsonArray> CommunityApi::serviceTickets() {
  return getArr(p(QStringLiteral("/service/tickets")));
}

QCoro::Task<QJsonObject> CommunityApi::topicDetail(QString slug) {
  return getObj(p(QStringLiteral("/topics/") + enc(slug)));
}

QCoro::Task<QJsonObject> CommunityApi::search(QString query) {
  const QString q = query.trimmed();
  // A blank query gives an empty object without a request. This early answer is why the method is
  // itself a coroutine and does not just return the task of getObj.
  if (q.isEmpty()) co_return QJsonObject();
  const QString path = p(QStringLiteral("/search?q=") + encQueryPlus(q));
  co_return co_await getObj(path);
}

QCoro::Task<QJsonObject> CommunityApi::report(QString reason, qint64 postId) {
  OrderedJson json;
  json.add(QStringLiteral("target_type"), QStringLiteral("post"));
  json.add(QStringLiteral("target_id"), double(postId));
  json.add(QStringLiteral("reason"), reason);
  json.add(QStringLiteral("detail"), QString());
  return postObj(p(QStringLiteral("/reports")), json);
}

QCoro::Task<QJsonObject> CommunityApi::createAppeal(QString reason) {
  OrderedJson json;
  json.add(QStringLiteral("target_type"), QStringLiteral("user"));
  // The target is fixed; the caller supplies the reason and nothing else.
  json.add(QStringLiteral("target_id"), 0);
  json.add(QStringLiteral("reason"), reason);
  return postObj(p(QStringLiteral("/appeals")), json);
}

QCoro::Task<QJsonObject> CommunityApi::ticketDetail(qint64 ticketId) {
  return getObj(p(QStringLiteral("/service/tickets/") + num(ticketId)));
}

QCoro::Task<QJsonObject> CommunityApi::createTicket(QString content, QString subject) {
  OrderedJson json;
  json.add(QStringLiteral("subject"), subject);
  json.add(QStringLiteral("content"), content);
  json.add(QStringLiteral("category"), QStringLiteral("other"));
  return postObj(p(QStringLiteral("/service/tickets")), json);
}

QCoro::Task<QJsonObject> CommunityApi::replyTicket(qint64 ticketId, QString content) {
  OrderedJson json;
  json.add(QStringLiteral("content"), content);
  return postObj(p(QStringLiteral("/service/tickets/%1/messages").arg(ticketId)), json);
}

QCoro::Task<QJsonObject> CommunityApi::userProfile(qint64 userId) {
  return getObj(p(QStringLiteral("/users/") + num(userId)));
}
QCoro::Task<QJsonObject> CommunityApi::follow(qint64 userId) {
  return postObj(p(QStringLiteral("/users/%1/follow").arg(userId)), emptyBody());
}
// Undoes follow on the same path, with DELETE in place of POST; blockUser and unblockUser form the
// same kind of pair.
QCoro::Task<QJsonObject> CommunityApi::unfollow(qint64 userId) {
  return delObj(p(QStringLiteral("/users/%1/follow").arg(userId)));
}
QCoro::Task<QJsonObject> CommunityApi::blockUser(qint64 userId) {
  return postObj(p(QStringLiteral("/users/%1/block").arg(userId)), emptyBody());
}
QCoro::Task<QJsonObject> CommunityApi::unblockUser(qint64 userId) {
  return delObj(p(QStringLiteral("/users/%1/block").arg(userId)));
}
// The fields go out as given, so the caller decides which keys the request contains.
QCoro::Task<QJsonObject> CommunityApi::updateProfile(OrderedJson fields) {
  return putObj(p(QStringLiteral("/profile")), fields);
}

// False means there was nothing to post and no request was made; a failed step throws instead.
// Blank text with an image is accepted and sent with an empty body.
QCoro::Task<bool> CommunityApi::submitPost(QString text, bool draft, QByteArray image, QString mime) {
  const QString body = text.trimmed();
  if (body.isEmpty() && image.isEmpty()) co_return false;
  QList<OrderedJson> media;
  if (!image.isEmpty()) {
    const qint64 size = image.size();
    // This one reply supplies the upload address, the asset id and the public address used in the
    // steps below.
    const QJsonObject signedUp = co_await presignMedia(mime, size);
    const QString uploadUrl = cm::text(signedUp.value(QStringLiteral("upload_url")));
    // The order matters: the bytes must be uploaded before the asset is reported complete, and
    // both come before the post that refers to it. If a step throws, the later ones do not run, so
    // no post is created with a half-finished image.
    co_await uploadMedia(uploadUrl, image, mime);
    const qint64 assetId = cm::id(signedUp.value(QStringLiteral("asset_id")));
    co_await completeMedia(assetId);
    OrderedJson item;
    item.add(QStringLiteral("type"), QStringLiteral("image"));
    item.add(QStringLiteral("asset_id"), double(assetId));
    item.add(QStringLiteral("url"), cm::text(signedUp.value(QStringLiteral("public_url"))));
    media.append(item);
  }
  // For a text-only post the list is still empty here, and createPost then leaves the media key
  // out.
  co_await createPost(body, draft, media);
  co_return true;
}

}  // namespace zr
