// One news article with its interactions: the article, the like and
// favourite state, and its comment section (pages, replies, the reply
// target). The article screen is rebuilt from it on `changed`; login, sheets,
// dialogs and messages stay with the screen.
#pragma once

#include "core/clock.h"
#include "services/market/market_models.h"
#include "services/news/zr_interaction.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QSet>

#include <functional>
#include <optional>

namespace zr {

class NewsArticle : public QObject {
  Q_OBJECT

 public:
  explicit NewsArticle(qint64 id, QObject* parent = nullptr);

  // The clock the time texts read: the system clock unless a test sets another.
  void setClock(Clock clock) { _clock = std::move(clock); }
  QDateTime now() const { return _clock.now(); }

  qint64 id() const { return _id; }
  const std::optional<NewsItem>& article() const { return _article; }
  bool loading() const { return _loading; }
  bool error() const { return _error; }
  const InteractionState& state() const { return _state; }
  bool stateLoaded() const { return _stateLoaded; }

  // The bar's figures: from the state once loaded, else from the article.
  qint64 likeCount() const;
  qint64 commentCount() const;
  bool liked() const;
  bool favorited() const;

  const QList<ZrComment>& comments() const { return _comments; }
  qint64 total() const { return _total; }
  int page() const { return _page; }  // the last comment page received
  bool loadingComments() const { return _loadingComments; }
  bool commentsError() const { return _commentsError; }
  bool isExpanded(qint64 id) const { return _expanded.contains(id); }
  bool loadingReplies(qint64 id) const { return _loadingReplies.contains(id); }
  std::optional<QList<ZrComment>> replies(qint64 id) const;
  const std::optional<ZrComment>& replyTarget() const { return _replyTarget; }
  bool sending() const { return _sending; }
  // The comment header's count.
  qint64 headerCount() const { return _stateLoaded ? _state.commentCount : _total; }
  // Whether the session's user wrote the comment.
  static bool isOwn(const ZrComment& comment);

  // Loads the article, then (not awaited) the state and the first comments.
  QCoro::Task<void> load();
  QCoro::Task<void> refreshState();
  // One load at a time; a reset asks for page 1, else the page after the
  // last one received (so a failed page is asked for again).
  QCoro::Task<void> loadComments(bool reset = false);
  QCoro::Task<void> toggleReplies(ZrComment comment);
  void setReplyTarget(std::optional<ZrComment> target);

  // The user's actions; each gives whether it succeeded (the screen shows
  // the message). The optimistic change is undone on failure.
  QCoro::Task<bool> toggleLike();
  QCoro::Task<std::optional<bool>> toggleFavorite();  // the new state, none on failure
  // Sends the (already trimmed) text to the reply target, if any; gives the
  // outcome as soon as the post has answered. On success clears the target
  // and reloads comments and state (not awaited).
  QCoro::Task<bool> send(QString text);
  QCoro::Task<bool> report(qint64 commentId, QString reason);
  QCoro::Task<bool> remove(qint64 commentId);

  // The text to share: the title, and the summary after a blank line.
  QString shareText() const;
  // Body paragraphs: the content (else the summary) split at line breaks,
  // trimmed, empty pieces dropped.
  QStringList paragraphs() const;
  // Category label of the meta row.
  static QString categoryLabel(const QString& category);
  // "Just now", "{n}m ago", "{n}h ago", else "yyyy-MM-dd HH:mm" (local).
  static QString fmtTime(const QDateTime& at, const QDateTime& now);
  // Whether the source link may be opened: an absolute http(s) address
  // with a host.
  static bool isOpenableLink(const QUrl& url);

 signals:
  void changed();

 private:
  qint64 _id;
  std::optional<NewsItem> _article;
  bool _loading = true;
  bool _error = false;
  InteractionState _state;
  bool _stateLoaded = false;

  QList<ZrComment> _comments;
  qint64 _total = 0;
  int _page = 1;
  bool _loadingComments = false;
  bool _commentsError = false;
  QSet<qint64> _expanded;
  QHash<qint64, QList<ZrComment>> _replies;
  QSet<qint64> _loadingReplies;
  std::optional<ZrComment> _replyTarget;
  bool _sending = false;
  QCoro::Task<void> _reloadAfterPost();
  Clock _clock;
};

}  // namespace zr
