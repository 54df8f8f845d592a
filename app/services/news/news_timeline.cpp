/*
 * Keeps the loaded pages of one news query, either a category or the keyword filter, and beside
 * them a breaking item taken from an unfiltered request. A timer started by start() reads both
 * again. A full reload or a change of query advances `_query`; a timeline request remembers the
 * number it began with, and its rows are stored only if that number still holds. Requests may
 * overlap, and `changed` tells the view when to redraw.
 */
#include "services/news/news_timeline.h"

#include "core/tr.h"
#include "services/market/zr_data.h"

#include <QTimer>

namespace zr {

const QString NewsTimeline::kPolicyKeywords = QStringLiteral("监管,政策,SEC,法案,央行,合规");
int NewsTimeline::_refreshMs = NewsTimeline::kRefreshMs;

const QStringList& NewsTimeline::categories() {
  static const QStringList values{QStringLiteral("news"), QStringLiteral("flash"),
                                  QStringLiteral("notice")};
  return values;
}

NewsTimeline::NewsTimeline(QObject* parent) : QObject(parent), _timer(new QTimer(this)) {
  connect(_timer, &QTimer::timeout, this, &NewsTimeline::refresh);
}

NewsTimeline::~NewsTimeline() = default;

void NewsTimeline::start() {
  (void)load();
  _timer->start(_refreshMs);
}

void NewsTimeline::stop() { _timer->stop(); }

bool NewsTimeline::checkLanguage(const QString& code) {
  if (code == _languageSeen) return false;
  // Stored before the reload is queued, so the redraws that follow find the same code and do not
  // queue another one.
  _languageSeen = code;
  QPointer<NewsTimeline> self(this);
  // load() emits `changed` at once. Waiting for the next pass of the event loop keeps that signal
  // out of the redraw that made this call.
  QTimer::singleShot(0, this, [self] {
    if (self) (void)self->load();
  });
  return true;
}

void NewsTimeline::refresh() {
  (void)loadBreaking();
  (void)loadTimeline(true, true);
}

QCoro::Task<void> NewsTimeline::load() {
  _loading = true;
  _error = false;
  // Makes timeline answers still on their way outdated, so they cannot overwrite this reload.
  ++_query;
  emit changed();
  (void)loadBreaking();
  co_await loadTimeline(true);
}

QCoro::Task<void> NewsTimeline::loadTimeline(bool reset, bool timerRefresh) {
  Q_UNUSED(timerRefresh);
  if (reset) {
    _page = 1;
    _noMore = false;
  }
  const quint64 query = _query;
  const int wanted = reset ? 1 : _page + 1;
  // The query is copied before the await, since the user may change it meanwhile. With a keyword
  // set, no category is sent.
  const std::optional<QString> keyword = _keyword;
  const std::optional<QString> category =
      keyword ? std::nullopt : std::optional<QString>(_category);
  QPointer<NewsTimeline> self(this);
  QList<NewsItem> answer;
  bool ok = true;
  try {
    const int size = kPageSize;
    answer = co_await ZrData::news(wanted, size, category, keyword);
  } catch (...) {
    ok = false;
  }
  if (!self) co_return;
  const bool current = query == _query;
  if (ok && current) {
    if (reset) {
      _items = answer;
    } else {
      _items.append(answer);
    }
    _page = wanted;
    // A page of fewer than 20 rows counts as the last one. Exactly 20 rows allow one more request,
    // whose empty answer then ends the paging.
    _noMore = answer.size() < kPageSize;
    _error = false;
  } else if (!ok && current) {
    // If a refresh or a further page fails, the rows already held stay and no error is raised.
    _error = _items.isEmpty();
  }
  // A dropped answer still ends its loading flags.
  if (current) _loading = false;
  // While this flag is set, loadMore, selectCategory and applyPolicyFilter return at once, so even
  // an outdated answer has to clear it.
  if (!reset) _loadingMore = false;
  emit changed();
}

QCoro::Task<void> NewsTimeline::loadBreaking() {
  QPointer<NewsTimeline> self(this);
  try {
    const int page = 1;
    const int size = 1;
    const QList<NewsItem> answer = co_await ZrData::news(page, size, std::nullopt, std::nullopt);
    if (!self || answer.isEmpty()) co_return;
    _breaking = answer.first();
    emit changed();
  } catch (...) {
    // silent: the previous breaking item stays
  }
}

QCoro::Task<void> NewsTimeline::loadMore() {
  if (_loadingMore || _noMore) co_return;
  _loadingMore = true;
  emit changed();
  co_await loadTimeline(false);
}

void NewsTimeline::selectCategory(const QString& value) {
  // `_category` keeps its value under the keyword filter, so choosing the same category again
  // passes this test and switches the filter off.
  if ((value == _category && !_keyword) || _loadingMore) return;
  _category = value;
  _keyword.reset();
  _loading = true;
  _error = false;
  _items.clear();
  ++_query;
  emit changed();
  (void)loadTimeline(true);
}

void NewsTimeline::applyPolicyFilter() {
  if (_keyword || _loadingMore) return;
  _keyword = kPolicyKeywords;
  _loading = true;
  _error = false;
  // With the old rows gone, a failed request for the new query can raise `_error`.
  _items.clear();
  ++_query;
  emit changed();
  emit scrollToTop();
  (void)loadTimeline(true);
}

qint64 NewsTimeline::viewCount(const NewsItem& item) {
  // Unsigned: the product wraps as two's complement would, without
  // undefined behaviour; only the low 31 bits are kept.
  const quint64 mixed = quint64(item.id) * 1103515245ULL + 12345ULL;
  const quint64 low = mixed & 0x7FFFFFFFULL;
  // The base comes from the id alone, so it is the same on each call, and lies between 300 and
  // 2999. Id 1 gives 1103527590, remainder 2490 and base 2790, before likes and comments are
  // added.
  return qint64(low % 2700) + 300 + item.likeCount + item.commentCount;
}

QString NewsTimeline::fmtCount(qint64 count) {
  // 12345 becomes "1.2W" and 1500 becomes "1.5K". Rounding comes after the choice of unit, so 9999
  // reads "10.0K".
  if (count >= 10000) return QString::number(count / 10000.0, 'f', 1) + QStringLiteral("W");
  if (count >= 1000) return QString::number(count / 1000.0, 'f', 1) + QStringLiteral("K");
  return QString::number(count);
}

QString NewsTimeline::dayLabel(const QDateTime& publishAt, const QDateTime& current) {
  const QDate day = publishAt.toLocalTime().date();
  // Counts local calendar days, not spans of 24 hours: an item of 23:50 seen at 00:10 is from
  // yesterday. A future date reads as today.
  const qint64 diff = day.daysTo(current.toLocalTime().date());
  if (diff < 1) return zr::tr("news_today");
  if (diff == 1) return zr::tr("news_yesterday");
  return QStringLiteral("%1-%2").arg(day.month()).arg(day.day());
}

QString NewsTimeline::relativeTime(const QDateTime& publishAt, const QDateTime& current) {
  // Each step drops the remainder: 90000 seconds are 1500 minutes, 25 hours and so 1 day.
  const qint64 secs = publishAt.secsTo(current);
  if (secs < 60) return zr::tr("time_just_now");
  const qint64 minutes = secs / 60;
  if (minutes < 60) return zr::tr("time_minutes_ago").replace("{n}", QString::number(minutes));
  const qint64 hours = minutes / 60;
  if (hours < 24) return zr::tr("time_hours_ago").replace("{n}", QString::number(hours));
  return zr::tr("time_days_ago").replace("{n}", QString::number(hours / 24));
}

QString NewsTimeline::categoryLabel(const QString& category) {
  if (category == QLatin1String("flash")) return zr::tr("flash");
  if (category == QLatin1String("notice")) return zr::tr("notice");
  return zr::tr("news");
}

QString NewsTimeline::clockText(const QDateTime& publishAt) {
  return publishAt.toLocalTime().toString(QStringLiteral("HH:mm"));
}

bool NewsTimeline::isFresh(const QDateTime& publishAt, const QDateTime& current) {
  // Whole hours are compared: 86399 seconds give 23 and pass, 86400 give 24 and do not. A future
  // time is negative and passes.
  return publishAt.secsTo(current) / 3600 < 24;
}

}  // namespace zr
