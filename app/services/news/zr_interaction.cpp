/*
 * Each operation builds a path, and for posts a JSON body, takes the token from AuthStore, awaits
 * one ZrApi call and decodes the answer into a value type. Decoding is tolerant of absence but not
 * of wrong kinds: a missing or null flag reads as false, while a flag that is not a boolean
 * throws. Nothing here catches exceptions, so a failed request or decode surfaces where the
 * returned task is awaited. No state is kept between calls, so the operations need no set order.
 */
#include "services/news/zr_interaction.h"

#include "core/iso_time.h"
#include "core/json_writer.h"
#include "services/account/auth_store.h"
#include "services/market/market_json.h"
#include "services/net/api.h"

#include <QJsonArray>

#include <limits>

namespace zr {

using namespace market_json;

namespace {

constexpr auto fieldKey(const char* s) { return QLatin1StringView(s); }

// No session becomes an empty QString, so signed-in and signed-out calls run through the same
// code.
QString userToken() { return AuthStore::instance().token().value_or(QString()); }

// A missing key and an explicit JSON null count as the same thing wherever this is used.
bool isAbsent(const QJsonValue& v) { return v.isUndefined() || v.isNull(); }

bool boolean(const QJsonObject& o, QLatin1StringView key) {
  const QJsonValue v = o.value(key);
  if (isAbsent(v)) return false;
  // QJsonValue::toBool() alone would quietly turn 1 or "true" into false; here both throw instead.
  if (!v.isBool())
    throw DecodeException(QStringLiteral("\"%1\" is not a boolean").arg(QString(key)));
  return v.toBool();
}

// The comments under "items", at most `keep` of them.
QList<ZrComment> commentList(const QJsonObject& answer, qsizetype keep = std::numeric_limits<qsizetype>::max()) {
  QList<ZrComment> out;
  for (const QJsonValue& item : listUnder(answer, fieldKey("items"))) {
    // The check comes before decoding, so entries past the limit are never looked at: with keep
    // 20, a malformed 21st item cannot fail the page.
    if (out.size() >= keep) break;
    out.append(ZrComment::fromJson(requireObject(item, "a comment")));
  }
  return out;
}

// The whole body of both toggles, and the start of the body addComment sends.
OrderedJson target(qint64 newsId) {
  return OrderedJson{{QStringLiteral("target_type"), QString::fromLatin1(ZrInteraction::kTargetType)},
                     {QStringLiteral("target_id"), newsId}};
}

}  // namespace

InteractionState InteractionState::fromJson(const QJsonObject& j) {
  InteractionState s;
  s.likeCount = integer(j, fieldKey("like_count"), 0);
  s.commentCount = integer(j, fieldKey("comment_count"), 0);
  s.likedByMe = boolean(j, fieldKey("liked_by_me"));
  s.favoritedByMe = boolean(j, fieldKey("favorited_by_me"));
  return s;
}

// An argument left as nullopt keeps the old value. With likeCount 10, copyWith(11, true) gives 11
// and liked, and leaves the favourite flag and comment count alone.
InteractionState InteractionState::copyWith(std::optional<qint64> like, std::optional<bool> liked,
                                            std::optional<bool> favorited) const {
  InteractionState s = *this;
  if (like) s.likeCount = *like;
  if (liked) s.likedByMe = *liked;
  if (favorited) s.favoritedByMe = *favorited;
  return s;
}

ZrComment ZrComment::fromJson(const QJsonObject& j) {
  ZrComment c;
  c.id = requiredInteger(j, fieldKey("id"));
  const QJsonValue user = j.value(fieldKey("user"));
  if (!isAbsent(user)) c.username = text(requireObject(user, "\"user\""), fieldKey("username"));
  c.content = text(j, fieldKey("content"));
  c.replyCount = integer(j, fieldKey("reply_count"), 0);
  const QDateTime at = parseLocalIso(text(j, fieldKey("created_at")));
  // A date that does not parse is treated like a missing one, so createdAt is valid in either
  // case.
  c.createdAt = at.isValid() ? at : QDateTime::currentDateTime();
  return c;
}

QCoro::Task<CommentPage> ZrInteraction::comments(qint64 newsId, int page) {
  const QString path = QStringLiteral("/api/interaction/comments?target_type=%1&target_id=%2"
                                      "&page=%3&page_size=%4")
                           .arg(QLatin1String(kTargetType))
                           .arg(newsId)
                           .arg(page)
                           .arg(kPageSize);
  const QString tok = userToken();
  // A page keeps what was asked for: an answer holding more is cut to the
  // page size as it is read (the rest is the later pages').
  const std::function<CommentPage(const QJsonObject&)> read = [](const QJsonObject& answer) {
    CommentPage out;
    out.items = commentList(answer, kPageSize);
    // Without a usable total the page counts its own kept items: 12 comments and no "total" give
    // 12.
    out.total = answer.contains(fieldKey("total")) && !isAbsent(answer.value(fieldKey("total")))
                    ? integer(answer, fieldKey("total"), 0)
                    : out.items.size();
    return out;
  };
  CommentPage out = co_await ZrApi::getRead(path, read, tok);
  co_return out;
}

QCoro::Task<InteractionState> ZrInteraction::state(qint64 newsId) {
  const QString path = QStringLiteral("/api/interaction/state?target_type=%1&target_id=%2")
                           .arg(QLatin1String(kTargetType))
                           .arg(newsId);
  const QString tok = userToken();
  const QJsonObject answer = co_await ZrApi::get(path, tok);
  co_return InteractionState::fromJson(answer);
}

QCoro::Task<ZrComment> ZrInteraction::addComment(qint64 newsId, QString content,
                                                 std::optional<qint64> replyToId) {
  OrderedJson body = target(newsId);
  body.add(QStringLiteral("content"), content);
  // A top-level comment leaves the key out altogether instead of sending null.
  if (replyToId) body.add(QStringLiteral("reply_to_id"), *replyToId);
  const QString path = QStringLiteral("/api/interaction/comments");
  const QString tok = userToken();
  const QJsonObject answer = co_await ZrApi::post(path, body, tok);
  co_return ZrComment::fromJson(answer);
}

// The request does not say which state is wanted, so the new state is known only from the answer.
QCoro::Task<bool> ZrInteraction::toggleFavorite(qint64 newsId) {
  const OrderedJson body = target(newsId);
  const QString path = QStringLiteral("/api/interaction/favorite");
  const QString tok = userToken();
  const QJsonObject answer = co_await ZrApi::post(path, body, tok);
  co_return boolean(answer, fieldKey("favorited"));
}

QCoro::Task<LikeResult> ZrInteraction::toggleLike(qint64 newsId) {
  const OrderedJson body = target(newsId);
  const QString path = QStringLiteral("/api/interaction/like");
  const QString tok = userToken();
  const QJsonObject answer = co_await ZrApi::post(path, body, tok);
  LikeResult r;
  // Both fields come from the answer, so no caller has to work out the new count from the old one.
  r.liked = boolean(answer, fieldKey("liked"));
  r.likeCount = integer(answer, fieldKey("like_count"), 0);
  co_return r;
}

// Unlike comments(), this asks for no page and cuts nothing: each reply in the answer is decoded.
QCoro::Task<QList<ZrComment>> ZrInteraction::replies(qint64 commentId) {
  const QString path = QStringLiteral("/api/interaction/comments/%1/replies").arg(commentId);
  const QString tok = userToken();
  const QJsonObject answer = co_await ZrApi::get(path, tok);
  co_return commentList(answer);
}

QCoro::Task<void> ZrInteraction::reportComment(qint64 commentId, QString reason) {
  const OrderedJson body{{QStringLiteral("reason"), reason}, {QStringLiteral("detail"), QString()}};
  const QString path = QStringLiteral("/api/interaction/comments/%1/report").arg(commentId);
  const QString tok = userToken();
  // The answer is not read; the task simply completes if the call does not throw.
  const QJsonObject answer = co_await ZrApi::post(path, body, tok);
  Q_UNUSED(answer);
}

QCoro::Task<void> ZrInteraction::deleteComment(qint64 commentId) {
  const QString path = QStringLiteral("/api/interaction/comments/%1").arg(commentId);
  const QString tok = userToken();
  const QJsonObject answer = co_await ZrApi::del(path, tok);
  Q_UNUSED(answer);
}

}  // namespace zr
