// The whale tracker's data: the latest whale alerts (at most 10) and the
// on-chain liquidity figures, both read from the market-overview family, the
// feed's filter and threshold, and the user's whale push subscription
// ("/api/whale-push/subscription").
#pragma once

#include "core/json_reader.h"
#include "services/market/market_models.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QRgb>
#include <QString>

#include <optional>

namespace zr {

struct WhaleFeedItem {
  enum class Direction { shortMove, longMove, other };
  QString symbol;
  Direction direction = Direction::other;
  QString label;
  QRgb color = 0;
  QString chain = QStringLiteral("Hyperliquid");
  QString time;
  QString amount;
  QString value;
  QRgb valueColor = 0;
  QString from;
  QString to;
  QRgb fromTagColor = 0xFF9EA0B2;
  QRgb toTagColor = 0;
  QRgb arrowColor = 0;
  QString txHash;
  double usd = 0;
  QString category = QStringLiteral("异动");
};

namespace whale {
QString fmtUsd(double x);
QString fmtPct(std::optional<double> pct);
QString fmtCap(std::optional<double> usd);
QString str(const JsonNode& map, const QStringList& keys, const QString& fallback);
QList<WhaleFeedItem> parseAlerts(const JsonNode& alerts);
QString interpretation(const WhaleFeedItem& item);
// The threshold sheet's options and the push sheet's minimums.
const QList<double>& thresholds();
const QList<double>& pushMinimums();
}  // namespace whale

class WhaleBoard : public QObject {
  Q_OBJECT

 public:
  struct Testing;  // the access tests have, defined under tests/support/testing
  friend struct Testing;

  explicit WhaleBoard(QObject* parent = nullptr);

  // The screen's start step: the feed, the liquidity and the subscription.
  void start();
  QCoro::Task<void> load();

  QList<WhaleFeedItem> visibleFeed() const;

  bool loggedIn() const;

  // The push sheet. It shows the user's latest choice at once; a choice made
  // while a write is under way is sent when that write ends, if it differs
  // from what was sent; a failed write puts the sheet back to what the
  // back-end last confirmed.
  void openSheet();
  void closeSheet();
  void setSheetEnabled(bool enabled);
  void setSheetMinimum(double minUsd);

  QList<WhaleFeedItem> feed;
  std::optional<LiquidityOverview> liquidity;
  QString filter;
  double threshold = 0;
  bool pushEnabled = false;
  double pushMinimum = 500000;
  bool saving = false;

  bool sheetOpen = false;
  bool sheetEnabled = false;
  double sheetMinimum = 500000;
  bool sheetTouched = false;

 signals:
  void changed();
  void sheetChanged();
  // A write ended: `error` false with the saved notice, true with a failure
  // message.
  void notice(QString text, bool error);

 private:
  QCoro::Task<void> _loadFeed();
  QCoro::Task<void> _loadLiquidity();
  QCoro::Task<void> _loadSubscription();
  QCoro::Task<void> _saveSubscription(bool enabled, double minUsd);

  bool _subscriptionRead = false;
};

}  // namespace zr
