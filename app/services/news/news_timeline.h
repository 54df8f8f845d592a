// The news timeline's state: the loaded pages of one category (or of the
// policy keyword filter), the breaking item, paging and the loading flags.
// The screen is rebuilt from it on `changed`.
#pragma once

#include "core/clock.h"
#include "services/market/market_models.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QTimer;

namespace zr {

class NewsTimeline : public QObject {
  Q_OBJECT

 public:
  struct Testing;  // the access tests have, defined under tests/support/testing
  friend struct Testing;
  static constexpr int kPageSize = 20;
  static constexpr int kRefreshMs = 60000;
  // Sent as one keyword value; the back-end matches any of the words.
  static const QString kPolicyKeywords;  // "监管,政策,SEC,法案,央行,合规"
  // The category chips' values in order: "news", "flash", "notice".
  static const QStringList& categories();

  explicit NewsTimeline(QObject* parent = nullptr);
  ~NewsTimeline() override;

  // The clock the derived texts read: the system clock unless a test sets another.
  void setClock(Clock clock) { _clock = std::move(clock); }
  QDateTime now() const { return _clock.now(); }

  const QList<NewsItem>& items() const { return _items; }
  const std::optional<NewsItem>& breaking() const { return _breaking; }
  bool loading() const { return _loading; }
  bool error() const { return _error; }
  const QString& category() const { return _category; }
  const std::optional<QString>& keyword() const { return _keyword; }
  bool policyOn() const { return _keyword.has_value(); }
  int page() const { return _page; }
  bool loadingMore() const { return _loadingMore; }
  bool noMore() const { return _noMore; }

  // The start step: a full reload and the 60-second refresh.
  void start();
  void stop();
  // Called on every redraw with the interface language: a change (and the
  // first call) schedules a full reload. Returns true when one was scheduled.
  bool checkLanguage(const QString& code);

  // Full reload: loading on, the breaking item and page 1 of the timeline.
  QCoro::Task<void> load();
  QCoro::Task<void> loadTimeline(bool reset, bool timerRefresh = false);
  QCoro::Task<void> loadBreaking();
  QCoro::Task<void> loadMore();
  void selectCategory(const QString& value);
  void applyPolicyFilter();

  // Derived texts.
  static qint64 viewCount(const NewsItem& item);
  static QString fmtCount(qint64 count);
  static QString dayLabel(const QDateTime& publishAt, const QDateTime& now);
  static QString relativeTime(const QDateTime& publishAt, const QDateTime& now);
  static QString categoryLabel(const QString& category);
  static QString clockText(const QDateTime& publishAt);  // hours:minutes, local
  // Whether the breaking ticker shows the item.
  static bool isFresh(const QDateTime& publishAt, const QDateTime& now);

 signals:
  void changed();
  // Asks the screen to scroll to the top (the policy filter).
  void scrollToTop();

 private:
  // The refresh interval (tests shorten it).
  static int _refreshMs;

  void refresh();

  QList<NewsItem> _items;
  std::optional<NewsItem> _breaking;
  bool _loading = true;
  bool _error = false;
  QString _category = QStringLiteral("news");
  std::optional<QString> _keyword;
  int _page = 1;
  bool _loadingMore = false;
  bool _noMore = false;
  QString _languageSeen;
  // Advances on a change of category or filter and on a full reload: answers
  // of an older query are dropped.
  quint64 _query = 0;
  QTimer* _timer;
  Clock _clock;
};

}  // namespace zr
