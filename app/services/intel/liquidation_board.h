// The liquidation dashboard's data: two reads of the market-overview family
// ("liquidations/dashboard" every 10 seconds, "liquidations/exchange-list"
// for a picked range), read leniently, turned into the sums per range, the
// exchange statistics rows, the 24-hour order count, the largest single
// liquidation and a feed of at most 60 recent orders, newest first. Amounts
// are dollar texts with the units "万" and "亿" in every language.
#pragma once

#include "core/json_reader.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QRgb>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <optional>

namespace zr {

// One venue's row as read.
struct RawEx {
  QString name;
  double total = 0;
  double longUsd = 0;
  double shortUsd = 0;
};

// An entry of the fixed venue table.
struct ExMeta {
  QString name;
  QRgb avatarBg;
  QString avatarLabel;
  QRgb avatarColor;
};

// A row of the exchange statistics table.
struct ExStat {
  QRgb avatarBg = 0;
  QString avatarLabel;
  QRgb avatarColor = 0;
  QString name;
  QString amountText;
  QString shareText;
  double longFrac = 0.5;
  QString longText;
  QString shortText;
  bool boldName = false;
  bool divider = false;
};

// One liquidation order of the feed.
struct FeedItem {
  QString venue;
  QString base;
  QString priceText;
  bool isLong = false;
  QString amountText;
  QRgb sideColor = 0;
  QString qtyText;
  QString clockText;
  double notional = 0;
  QString exchangeKey;
  qint64 time = 0;
};

struct RangeSums {
  double total = 0;
  double longUsd = 0;
  double shortUsd = 0;
};

struct RangeTexts {
  QString total = QStringLiteral("--");
  QString longText = QStringLiteral("--");
  QString shortText = QStringLiteral("--");
};

// Reading and formatting rules of the dashboard, pure functions.
namespace liq {
const QList<ExMeta>& venues();
const QStringList& rangeKeys();  // "1h", "4h", "12h", "24h"
QString str(const JsonNode& map, const QStringList& keys);
QString normName(const QString& name);
double frac(double longUsd, double shortUsd);
QString fmtUsdZh(double x);
QString formatQty(double x);
QString formatPrice(double x);
QString comma(const QString& decimal);
QString fmtClock(qint64 t);
std::optional<QList<RawEx>> parseExchangeList(const JsonNode& value);
std::optional<FeedItem> toFeedItem(const JsonNode& row);
QString baseSymbol(const QString& symbol);
}  // namespace liq

class LiquidationBoard : public QObject {
  Q_OBJECT

 public:
  struct Testing;  // the access tests have, defined under tests/support/testing
  friend struct Testing;
  static constexpr int kFeedMax = 60;

  explicit LiquidationBoard(QObject* parent = nullptr);

  // The page's start step: the poll (which reads at once), then load.
  void start();
  QCoro::Task<void> load();

  // The state the screen draws.
  bool loaded() const { return _loaded; }
  const QHash<QString, RangeSums>& rangeSums() const { return _rangeSums; }
  const QHash<QString, RangeTexts>& rangeTexts() const { return _rangeTexts; }
  const QString& countText() const { return _countText; }
  const QString& countUnit() const { return _countUnit; }
  const QString& largestSymbol() const { return _largestSymbol; }
  const QString& largestText() const { return _largestText; }
  const QString& monitorRange() const { return _monitorRange; }
  const QString& asset() const { return _asset; }
  double minUsd() const { return _minUsd; }
  const QString& statsRange() const { return _statsRange; }
  const QList<FeedItem>& feed() const { return _feed; }
  const std::optional<QList<ExStat>>& stats() const { return _stats; }

  // The screen's choices: the feed's asset chip and minimum amount, the
  // monitor's range and the exchange table's range (read by loadRangeStats).
  void setAsset(const QString& asset) { _asset = asset; }
  void setMinUsd(double minUsd) { _minUsd = minUsd; }
  void setMonitorRange(const QString& range) { _monitorRange = range; }
  void setStatsRange(const QString& range) { _statsRange = range; }
  // Reads the exchange table of a range; applied while it is still the one selected.
  QCoro::Task<void> loadRangeStats(QString range);

  // The feed items that pass the asset chip and the minimum amount.
  QList<FeedItem> visibleFeed() const;

 signals:
  // A redraw.
  void changed();

 private:
  // The poll's period; tests shorten it.
  static int _pollIntervalMs;
  void _startFeedPoll();
  QCoro::Task<void> _loadDashboard();
  void _applyParsed(const QList<RawEx>& rows, const QString& range);

  bool _loaded = false;
  QHash<QString, RangeSums> _rangeSums;
  QHash<QString, RangeTexts> _rangeTexts;
  QString _countText = QStringLiteral("--");
  QString _countUnit;
  QString _largestSymbol = QStringLiteral("--");
  QString _largestText = QStringLiteral("--");
  QString _monitorRange = QStringLiteral("24h");
  QString _asset = QStringLiteral("全部");
  double _minUsd = 0;
  QString _statsRange = QStringLiteral("24h");
  QList<FeedItem> _feed;
  std::optional<QList<ExStat>> _stats;
  QTimer _pollTimer;
};

}  // namespace zr
