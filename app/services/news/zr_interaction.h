// The back-end's interaction interface for news articles: like and favourite
// state, paged comments, replies, and the user's own actions. Stateless:
// every operation is one request; the session token goes along when a
// session exists.
#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace zr {

// Counters and the user's own flags of one article. A value: operations
// return new states and never change one in place.
struct InteractionState {
  qint64 likeCount = 0;      // "like_count"
  qint64 commentCount = 0;   // "comment_count"
  bool likedByMe = false;    // "liked_by_me"
  bool favoritedByMe = false;  // "favorited_by_me"

  // Missing keys give the neutral values; a value of another kind fails.
  static InteractionState fromJson(const QJsonObject& json);
  InteractionState copyWith(std::optional<qint64> likeCount = std::nullopt,
                            std::optional<bool> likedByMe = std::nullopt,
                            std::optional<bool> favoritedByMe = std::nullopt) const;
};

// One comment or reply.
struct ZrComment {
  qint64 id = 0;          // "id", required
  QString username;       // "user"."username"
  QString content;        // "content"
  qint64 replyCount = 0;  // "reply_count"
  QDateTime createdAt;    // "created_at", local time without a zone; parse time if absent

  static ZrComment fromJson(const QJsonObject& json);
};

// A page of comments and the total on the back-end.
struct CommentPage {
  QList<ZrComment> items;
  qint64 total = 0;
};

// The state after a like toggle.
struct LikeResult {
  bool liked = false;
  qint64 likeCount = 0;
};

class ZrInteraction {
 public:
  static constexpr int kPageSize = 20;
  static constexpr const char* kTargetType = "news";

  static QCoro::Task<CommentPage> comments(qint64 newsId, int page);
  static QCoro::Task<InteractionState> state(qint64 newsId);
  static QCoro::Task<ZrComment> addComment(qint64 newsId, QString content,
                                           std::optional<qint64> replyToId);
  static QCoro::Task<bool> toggleFavorite(qint64 newsId);
  static QCoro::Task<LikeResult> toggleLike(qint64 newsId);
  static QCoro::Task<QList<ZrComment>> replies(qint64 commentId);
  static QCoro::Task<void> reportComment(qint64 commentId, QString reason);
  static QCoro::Task<void> deleteComment(qint64 commentId);
};

}  // namespace zr
