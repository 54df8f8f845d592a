// The funding-rate dashboard's data: the venues' rates of a fixed set of
// perpetual swaps ("funding/exchange-rates?symbol=S"), the BTC rate history
// ("funding/history?symbol=BTC") and the swap tickers' last prices, turned
// into matrix rows with their texts, colours and status classes, the BTC
// index figures, the arbitrage picks, the gauge position and the countdown
// to the next settlement at 00:00, 08:00 or 16:00 UTC.
//
// Rates are percentages per 8-hour period (0.01 means 0.01 %); a venue rate
// whose magnitude is below 0.001 (and not 0) arrives as a fraction and is
// scaled by 100. The annual figure is rate x 1095.
#pragma once

#include "core/clock.h"
#include "core/json_reader.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QRgb>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <optional>
#include <utility>

namespace zr {

// One coin's row of the rate matrix; replaced whole on every change.
struct FundingRow {
  QString symbol;
  QString priceText = QStringLiteral("--");
  QString rateText;
  QRgb rateColor = 0;
  QStringList venueTexts;  // three, each with its own sign
  QList<QRgb> venueColors;  // three: green for a rate of 0 or more, else red
  QString apyText;
  QRgb apyColor = 0;
  QString statusLabel;
  QRgb statusColor = 0;
  QRgb statusBg = 0;
  bool statusBold = false;
  double rate = 0;
};

struct FundingStatus {
  QString label;
  QRgb color = 0;
  QRgb bg = 0;
  bool bold = false;
};

// One of the (at most two) arbitrage picks.
struct FundingPick {
  QString symbol;
  QString title;
  QString apyText;     // "+10.95%"
  QString periodText;  // "8H: 0.0100%"
  double rate = 0;
};

// The trend chart in the unit square: the points left to right and the
// height of the zero level, both measured from the bottom.
struct TrendGeometry {
  QList<QPointF> points;
  double zero = 0;
};

// Reading and formatting rules of the dashboard, pure functions.
namespace fund {
constexpr QRgb kGreen = 0xFF00E388;
constexpr QRgb kLightAccent = 0xFFB8C3FF;
constexpr QRgb kRed = 0xFFFF6B6B;
constexpr QRgb kGrey = 0xFF9EA0B2;

const QStringList& baseCoins();
const QStringList& extraCoins();
const QStringList& displayOrder();

// A venue entry's rate by its alias keys, scaled when it came as a fraction.
double venueRate(const JsonNode& venue);
std::optional<std::pair<FundingRow, double>> parseExchangeRates(const QString& symbol,
                                                                 const JsonNode& data,
                                                                 const QString& priceText);
// The history's numeric "rate" values, as they are.
QList<double> historyRates(const JsonNode& history);
FundingStatus statusOf(double r);
QString healthKey(double btcRate);
QString fmtRate(double r, bool withSign = true);
QString fmtApy(double r);
QString formatPrice(double p);
int ord(const QString& symbol);
QList<FundingRow> sorted(QList<FundingRow> rows);
// Whether a row of rate r passes the matrix filter.
bool passes(const QString& filter, double r);
QList<FundingPick> picks(const QList<FundingRow>& rows);
double gaugePosition(double btcRate);
// Time left to the next settlement, "HH:MM:SS", for a moment in ms since the epoch.
QString countdownAt(qint64 msSinceEpoch);
TrendGeometry trendGeometry(const QList<double>& values);
}  // namespace fund

class FundingBoard : public QObject {
  Q_OBJECT

 public:
  struct Testing;  // the access tests have, defined under tests/support/testing
  friend struct Testing;

  explicit FundingBoard(QObject* parent = nullptr);

  // The clock of the countdown; a started board shows the new clock's
  // countdown at once.
  void setClock(Clock clock);

  // The page's start step: one tick, the 1-second timer, then load.
  void start();

  QCoro::Task<void> load();
  QCoro::Task<void> toggleExpand();
  // A filter control's tap: sets its key, or clears it when it was set.
  void chooseFilter(const QString& key);

  QString healthLabel() const;
  QList<FundingRow> visibleRows() const;
  QList<FundingPick> picks() const { return fund::picks(_rows); }
  double gaugePosition() const { return fund::gaugePosition(_btcRate); }

  // The state the screen draws.
  bool loaded() const { return _loaded; }
  const QString& btcApyText() const { return _btcApyText; }
  const QString& btcRateText() const { return _btcRateText; }
  const QString& filter() const { return _filter; }
  bool expanded() const { return _expanded; }
  bool loadingExtra() const { return _loadingExtra; }
  const QString& countdown() const { return _countdown; }
  const QList<double>& trend() const { return _trend; }

  QTimer* timer() { return &_timer; }

 signals:
  // A redraw.
  void changed();
  // The countdown text changed: only its box is drawn again.
  void countdownChanged();

 private:
  QCoro::Task<void> _fetchSymbol(QString symbol);
  QCoro::Task<void> _fetchExtra(QString symbol);
  QCoro::Task<void> _loadPrices();
  QCoro::Task<void> _loadTrend();
  void _tickCountdown();
  // The "data" of one coin's exchange-rate read; nothing when it failed.
  QCoro::Task<std::optional<JsonNode>> _readRates(QString symbol);

  bool _loaded = false;
  QString _btcApyText = QStringLiteral("--");
  QString _btcRateText = QStringLiteral("--");
  QString _filter = QStringLiteral("pos");
  bool _expanded = false;
  bool _loadingExtra = false;
  QString _countdown = QStringLiteral("--:--:--");
  double _btcRate = 0;
  QList<double> _trend;
  QList<FundingRow> _rows;
  QHash<QString, double> _prices;
  Clock _clock;
  QTimer _timer;
};

}  // namespace zr
