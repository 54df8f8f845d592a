/*
 * Holds one article and applies the answers of its asynchronous requests, emitting `changed` when
 * there is something new to draw. A successful load starts the requests for the interaction state
 * and the first comment page side by side. Likes and favourites change the shown state first and
 * settle it with the server's answer, while a posted comment leads to a reload of comments and
 * state. Coroutines that touch members after an await test a QPointer first, since the object can
 * be destroyed while they wait.
 */
#include "services/news/news_article.h"

#include "core/tr.h"
#include "services/account/auth_store.h"
#include "services/market/zr_data.h"

#include <QPointer>
#include <QUrl>

namespace zr {


NewsArticle::NewsArticle(qint64 id, QObject* parent) : QObject(parent), _id(id) {}

qint64 NewsArticle::likeCount() const {
  if (_stateLoaded) return _state.likeCount;
  return _article ? _article->likeCount : 0;
}
qint64 NewsArticle::commentCount() const {
  if (_stateLoaded) return _state.commentCount;
  return _article ? _article->commentCount : 0;
}
bool NewsArticle::liked() const { return _stateLoaded && _state.likedByMe; }
bool NewsArticle::favorited() const { return _stateLoaded && _state.favoritedByMe; }

std::optional<QList<ZrComment>> NewsArticle::replies(qint64 id) const {
  const auto it = _replies.constFind(id);
  // No value means that no reply request for this comment has ended yet. An empty list means that
  // one has, either with no replies or with a failure.
  if (it == _replies.constEnd()) return std::nullopt;
  return *it;
}

bool NewsArticle::isOwn(const ZrComment& comment) {
  const AuthStore& auth = AuthStore::instance();
  // Without a token the answer is false, even if a user name is still stored.
  return auth.token().has_value() && auth.username().has_value() &&
         *auth.username() == comment.username;
}

QCoro::Task<void> NewsArticle::load() {
  _loading = true;
  _error = false;
  emit changed();
  QPointer<NewsArticle> self(this);
  std::optional<NewsItem> answer;
  try {
    const qint64 id = _id;
    answer = co_await ZrData::newsDetail(id);
  } catch (...) {
  }
  if (!self) co_return;
  _loading = false;
  // An article from an earlier load stays in `_article`, and the two follow-up requests are not
  // started.
  if (!answer) {
    _error = true;
    emit changed();
    co_return;
  }
  _article = answer;
  emit changed();
  (void)refreshState();
  (void)loadComments(true);
}

QCoro::Task<void> NewsArticle::refreshState() {
  QPointer<NewsArticle> self(this);
  try {
    const qint64 id = _id;
    const InteractionState s = co_await ZrInteraction::state(id);
    if (!self) co_return;
    _state = s;
    _stateLoaded = true;
    emit changed();
  } catch (...) {
    // silent: the bar keeps what it shows
  }
}

QCoro::Task<void> NewsArticle::loadComments(bool reset) {
  if (_loadingComments) co_return;
  // An empty list asks for page 1 because `_page` starts at 1, so adding one would skip the first
  // page. `_page` moves only on success: if page 3 fails it stays 2, and the next call asks for 3
  // again.
  const int wanted = reset || _comments.isEmpty() ? 1 : _page + 1;
  _loadingComments = true;
  _commentsError = false;
  emit changed();
  QPointer<NewsArticle> self(this);
  std::optional<CommentPage> answer;
  try {
    const qint64 id = _id;
    answer = co_await ZrInteraction::comments(id, wanted);
  } catch (...) {
  }
  if (!self) co_return;
  _loadingComments = false;
  if (!answer) {
    _commentsError = true;
  } else {
    // Page 1 replaces the list, so a reload does not double the comments already held.
    if (wanted == 1)
      _comments = answer->items;
    else
      _comments.append(answer->items);
    _total = answer->total;
    _page = wanted;
  }
  emit changed();
}

QCoro::Task<void> NewsArticle::toggleReplies(ZrComment comment) {
  const qint64 id = comment.id;
  // Collapsing keeps the stored replies. Expanding again still asks the server, and the old list
  // stays readable until that answer arrives.
  if (_expanded.contains(id)) {
    _expanded.remove(id);
    emit changed();
    co_return;
  }
  _expanded.insert(id);
  _loadingReplies.insert(id);
  emit changed();
  QPointer<NewsArticle> self(this);
  QList<ZrComment> list;
  try {
    list = co_await ZrInteraction::replies(id);
  } catch (...) {
    // A failure is stored like a comment without replies, which also ends the loading mark.
    // Collapsing and expanding the comment asks again.
    list.clear();
  }
  if (!self) co_return;
  _replies.insert(id, list);
  _loadingReplies.remove(id);
  emit changed();
}

void NewsArticle::setReplyTarget(std::optional<ZrComment> target) {
  _replyTarget = std::move(target);
  emit changed();
}

QCoro::Task<bool> NewsArticle::toggleLike() {
  // Without a loaded state the change starts from the article's counts, with both flags off.
  const InteractionState before = _stateLoaded ? _state : InteractionState{likeCount(), commentCount(), false, false};
  const bool wasLiked = before.likedByMe;
  // With 5 likes and no like of the user's own, this shows 6 at once; if the server then answers
  // 9, 9 is shown. The lower bound keeps a removed like from turning an outdated count of 0 into
  // -1.
  _state = before.copyWith(wasLiked ? std::max<qint64>(0, before.likeCount - 1) : before.likeCount + 1,
                           !wasLiked);
  const bool wasLoaded = _stateLoaded;
  // The getters read `_state` only when this is set, so without it the early change would not
  // show.
  _stateLoaded = true;
  emit changed();
  QPointer<NewsArticle> self(this);
  try {
    const qint64 id = _id;
    const LikeResult r = co_await ZrInteraction::toggleLike(id);
    // The server has answered the like, so the caller hears of success even though the object is
    // gone.
    if (!self) co_return true;
    // Builds on the current `_state` rather than `before`, because other requests may have changed
    // it during the wait.
    _state = _state.copyWith(r.likeCount, r.liked);
    emit changed();
    co_return true;
  } catch (...) {
  }
  if (!self) co_return false;
  _state = before;
  _stateLoaded = wasLoaded || _stateLoaded;
  emit changed();
  co_return false;
}

// An empty result means that the request failed or the object is gone. It must be told apart from
// false, which means that the article is no longer a favourite.
QCoro::Task<std::optional<bool>> NewsArticle::toggleFavorite() {
  const InteractionState before = _stateLoaded ? _state : InteractionState{likeCount(), commentCount(), false, false};
  _state = before.copyWith(std::nullopt, std::nullopt, !before.favoritedByMe);
  _stateLoaded = true;
  emit changed();
  QPointer<NewsArticle> self(this);
  try {
    const qint64 id = _id;
    const bool favorited = co_await ZrInteraction::toggleFavorite(id);
    if (!self) co_return std::nullopt;
    _state = _state.copyWith(std::nullopt, std::nullopt, favorited);
    emit changed();
    co_return favorited;
  } catch (...) {
  }
  if (!self) co_return std::nullopt;
  _state = before;
  emit changed();
  co_return std::nullopt;
}

QCoro::Task<bool> NewsArticle::send(QString text) {
  // While one post is waiting, a second call gives false without sending, so a repeated tap does
  // not post twice.
  if (text.isEmpty() || _sending) co_return false;
  _sending = true;
  emit changed();
  QPointer<NewsArticle> self(this);
  // The target's id is copied before the await, so choosing another comment meanwhile does not
  // redirect this post.
  const std::optional<qint64> target =
      _replyTarget ? std::optional<qint64>(_replyTarget->id) : std::nullopt;
  bool ok = true;
  try {
    const qint64 id = _id;
    const ZrComment added = co_await ZrInteraction::addComment(id, text, target);
    Q_UNUSED(added);
  } catch (...) {
    ok = false;
  }
  if (!self) co_return false;
  _sending = false;
  // After a failure the target stays, so a retry answers the same comment.
  if (ok) _replyTarget.reset();
  emit changed();
  // The caller learns the outcome as soon as the post has answered; the
  // comments and the state reload behind it.
  if (ok) auto reloading = _reloadAfterPost();  // started, not awaited
  co_return ok;
}

QCoro::Task<void> NewsArticle::_reloadAfterPost() {
  QPointer<NewsArticle> self(this);
  co_await loadComments(true);
  // loadComments returns normally even when the object was destroyed during its wait, so this
  // check is needed before calling another method.
  if (!self) co_return;
  co_await refreshState();
}

QCoro::Task<bool> NewsArticle::report(qint64 commentId, QString reason) {
  try {
    co_await ZrInteraction::reportComment(commentId, reason);
  } catch (...) {
    co_return false;
  }
  co_return true;
}

QCoro::Task<bool> NewsArticle::remove(qint64 commentId) {
  QPointer<NewsArticle> self(this);
  try {
    co_await ZrInteraction::deleteComment(commentId);
  } catch (...) {
    co_return false;
  }
  co_return true;
}

QString NewsArticle::shareText() const {
  if (!_article) return {};
  if (_article->summary.isEmpty()) return _article->title;
  return _article->title + QStringLiteral("\n\n") + _article->summary;
}

QStringList NewsArticle::paragraphs() const {
  if (!_article) return {};
  const QString body = _article->content.isEmpty() ? _article->summary : _article->content;
  QStringList out;
  for (const QString& piece : body.split(QLatin1Char('\n'))) {
    // Trimming also removes the carriage return that text with CRLF line ends leaves on each
    // piece.
    const QString t = piece.trimmed();
    if (!t.isEmpty()) out << t;
  }
  return out;
}

QString NewsArticle::categoryLabel(const QString& category) {
  if (category == QLatin1String("flash")) return zr::tr("flash");
  if (category == QLatin1String("notice")) return zr::tr("notice");
  if (category == QLatin1String("research")) return zr::tr("news_research");
  return zr::tr("news");
}

QString NewsArticle::fmtTime(const QDateTime& at, const QDateTime& current) {
  const QDateTime local = at.toLocalTime();
  // A time after `current` gives a negative difference and reads as just now. The divisions below
  // drop the remainder: 7199 seconds become 119 minutes and then 1 hour.
  const qint64 secs = local.secsTo(current);
  if (secs < 60) return zr::tr("time_just_now");
  const qint64 minutes = secs / 60;
  if (minutes < 60) return zr::tr("time_minutes_ago").replace("{n}", QString::number(minutes));
  const qint64 hours = minutes / 60;
  if (hours < 24) return zr::tr("time_hours_ago").replace("{n}", QString::number(hours));
  return local.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

bool NewsArticle::isOpenableLink(const QUrl& url) {
  if (!url.isValid() || url.isRelative() || url.host().isEmpty()) return false;
  const QString scheme = url.scheme().toLower();
  return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

}  // namespace zr
