// The full screen of one instrument (a USDT perpetual swap or a spot pair):
// last price with its 24-hour change, statistics, the open interest of a
// swap, and three tabs: the candle chart (with the funding card of a swap),
// the order book and the recent trades. It keeps itself current from REST
// reads and the quote feed's pushes, and switches the instrument in place.
//
// Every read carries the instrument generation (and the candle generation)
// it was started for; an answer whose generation has moved on since, after
// a switch or an interval change, is dropped.
#pragma once

#include "core/candle.h"
#include "core/clock.h"
#include "services/market/quote_lease.h"
#include "services/market/ticker_ws.h"

#include <QColor>
#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QMetaObject>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QScrollArea;
class QStackedWidget;
class QTimer;
class QAbstractButton;
class QToolButton;

namespace zr {

class ZrCard;
class ZrLabel;
class CandleChartView;
class OrderBookView;
class TradesView;
class ImbalanceCard;
class FundingCountdownCard;
class ChangeBadge;

class MarketDetailPage : public QWidget {
  Q_OBJECT

 public:
  struct Testing;  // the access tests have, defined under tests/support/testing
  friend struct Testing;
  MarketDetailPage(QString instId, QString symbol, QWidget* parent = nullptr);
  ~MarketDetailPage() override;

  // The screen's clock (refill check, funding countdown); the system clock
  // unless a test hands in another.
  void setClock(Clock clock);
  static constexpr int kRefillPeriodMs = 5000;
  static constexpr qint64 kBookSilenceMs = 6000;
  static constexpr int kImbalancePeriodMs = 60000;
  static constexpr int kChartHeight = 240;
  static constexpr int kAxisWidth = 52;
  static constexpr int kTradesAfterPush = 50;
  static constexpr int kPriceMinWidth = 40;

  // Number formats of the screen.
  static QString formatPrice(double x);
  static QString formatNum(double x);
  static QString formatSize(double x);
  static QString formatZh(double x);
  // A 24-hour change amount.
  static QString formatChange(double d);
  static QString formatClock(qint64 ms);

  // ---- state, read by tests -------------------------------------------------
  QString instId() const { return _instId; }
  QString symbol() const { return _symbol; }
  QString bar() const { return _bar; }
  bool isSwap() const { return _instId.endsWith(QLatin1String("-SWAP")); }
  double lastPrice() const { return _lastPrice; }
  double open24h() const { return _open24h; }
  const QList<BookLevel>& bids() const { return _bids; }
  const QList<BookLevel>& asks() const { return _asks; }
  const QList<TradePush>& trades() const { return _trades; }
  const QList<Candle>& candles() const { return _candles; }
  bool candlesLoading() const { return _candlesLoading; }
  int viewCount() const { return _viewCount; }
  double viewStart() const { return _viewStart; }
  std::optional<double> bidRatio() const { return _bidRatio; }
  double bidsUsd() const { return _bidsUsd; }
  double asksUsd() const { return _asksUsd; }
  std::optional<double> fundingRate() const { return _fundingRate; }
  std::optional<QDateTime> nextFundingTime() const { return _nextFundingTime; }
  std::optional<double> openInterest() const { return _openInterest; }
  std::optional<qint64> lastBookAt() const { return _lastBookAt; }
  bool imbalanceTimerRunning() const;

  double changePercent() const;
  // The 24-hour turnover in USD (a spot pair's volume is in USDT already).
  double turnover() const;
  // Coins per unit of the book's and trades' sizes: 1 for a spot pair, the
  // contract value for a swap once the exchange named it, else none (the
  // sizes are then shown as contracts).
  std::optional<double> coinsPerSize() const;
  QColor directionColor() const;
  // The window handed to the painter.
  int chartStartIndex() const;
  int chartViewCount() const;

  // ---- views, read by tests -------------------------------------------------
  ZrLabel* priceLabel() const { return _price; }
  ZrLabel* liveNote() const { return _liveNote; }
  ZrLabel* bookAmountTitle() const { return _bookAmountTitle; }
  ZrLabel* tradesAmountTitle() const { return _tradesAmountTitle; }
  ChangeBadge* badge() const { return _badge; }
  ZrLabel* statValue(int index) const { return _statValues.value(index); }  // high, low, change, turnover
  QWidget* openInterestCard() const { return _oiCard; }
  ZrLabel* openInterestValue() const { return _oiValue; }
  QToolButton* aiButton() const { return _aiButton; }
  QToolButton* watchButton() const { return _watchButton; }
  QToolButton* shareButton() const { return _shareButton; }
  QWidget* switcherTrigger() const { return _trigger; }
  ZrLabel* switcherKind() const { return _kindLabel; }
  QStackedWidget* tabs() const { return _tabStack; }
  QList<QAbstractButton*> tabButtons() const { return _tabButtons; }
  QList<QAbstractButton*> barChips() const { return _chips; }
  CandleChartView* chart() const { return _chart; }
  QWidget* chartSpinner() const { return _chartSpinner; }
  ZrLabel* noChartLabel() const { return _noChart; }
  FundingCountdownCard* fundingCard() const { return _funding; }
  ImbalanceCard* imbalanceCard() const { return _imbalance; }
  OrderBookView* bookView() const { return _book; }
  ZrLabel* bookWaiting() const { return _bookWaiting; }
  TradesView* tradesView() const { return _tradesView; }
  ZrLabel* tradesWaiting() const { return _tradesWaiting; }
  void selectTab(int index);

 private:
  // ---- operations ------------------------------------------------------------
  void _subscribeLive();
  QCoro::Task<void> _fillOnce();
  void _refillCheck();
  QCoro::Task<void> _loadCandles();
  QCoro::Task<void> _loadFunding();
  QCoro::Task<void> _loadOpenInterest();
  QCoro::Task<void> _loadBookImbalance();
  void _selectBar(const QString& bar);
  // One scale-gesture update: `scale` relative to the gesture's start, `dx`
  // the focal point's horizontal movement since the previous update, `w` the
  // plot width.
  void _onChartScale(double scale, double dx, double w);
  QCoro::Task<void> _openSwitcher();
  void _switchSymbol(const QString& instId);
  QCoro::Task<void> _toggleWatch();
  QCoro::Task<void> _shareCard();
  void _openAiReport();
  // Applies pending redraws now (they are otherwise coalesced to one per frame).
  void _flushRedraw();
 public:
  // Redraws applied so far (benchmark).
  int redrawCount() const { return _redraws; }

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  enum Dirty { Header = 1, Book = 2, Trades = 4, Chart = 8, Extras = 16 };
  void _markDirty(int parts);
  void _buildHeader(QWidget* bar);
  QWidget* _buildKlineTab();
  QWidget* _buildBookTab();
  QWidget* _buildTradesTab();
  void _applyTicker(double last, double open, double high, double low, double vol);
  void _startExtras();
  void _disconnectLive();
  void _refreshHeader();
  void _refreshChart();
  void _refreshBook();
  void _refreshTrades();
  void _refreshExtras();
  QCoro::Task<void> _loadInitial(quint64 gen);
  QCoro::Task<void> _loadBook(quint64 gen);
  QCoro::Task<void> _loadTrades(quint64 gen);

  QString _instId;
  QString _symbol;
  double _lastPrice = 0;
  double _open24h = 0;
  double _high24h = 0;
  double _low24h = 0;
  double _vol24h = 0;
  QList<BookLevel> _bids;
  QList<BookLevel> _asks;
  QList<TradePush> _trades;
  QuoteLease _lease;
  QMetaObject::Connection _tickerSub;
  QMetaObject::Connection _bookSub;
  QMetaObject::Connection _tradeSub;
  QMetaObject::Connection _feedSub;
  QMetaObject::Connection _refusedSub;
  QMetaObject::Connection _contractsSub;
  std::optional<qint64> _lastBookAt;
  QTimer* _refillTimer;
  QList<Candle> _candles;
  int _viewCount = 0;
  double _viewStart = 0;
  QString _bar = QStringLiteral("1H");
  bool _candlesLoading = true;
  std::optional<double> _bidRatio;
  double _bidsUsd = 0;
  double _asksUsd = 0;
  QTimer* _imbalanceTimer = nullptr;
  std::optional<double> _fundingRate;
  std::optional<QDateTime> _nextFundingTime;
  std::optional<double> _openInterest;

  // Advanced by every switch; the candle one also by every interval change.
  quint64 _gen = 0;
  quint64 _candleGen = 0;

  int _dirty = 0;
  QTimer* _redrawTimer;
  qint64 _lastRedrawAt = 0;
  int _redraws = 0;

  QWidget* _trigger = nullptr;
  ZrLabel* _symbolLabel = nullptr;
  ZrLabel* _kindLabel = nullptr;
  QToolButton* _aiButton = nullptr;
  QToolButton* _watchButton = nullptr;
  QToolButton* _shareButton = nullptr;
  ZrLabel* _price = nullptr;
  ZrLabel* _liveNote = nullptr;
  ChangeBadge* _badge = nullptr;
  QList<ZrLabel*> _statValues;
  QWidget* _oiCard = nullptr;
  ZrLabel* _oiValue = nullptr;
  QList<QAbstractButton*> _tabButtons;
  QStackedWidget* _tabStack = nullptr;
  QList<QAbstractButton*> _chips;
  QStackedWidget* _chartStack = nullptr;
  QWidget* _chartSpinner = nullptr;
  ZrLabel* _noChart = nullptr;
  CandleChartView* _chart = nullptr;
  FundingCountdownCard* _funding = nullptr;
  Clock _clock;
  ImbalanceCard* _imbalance = nullptr;
  QWidget* _bookCard = nullptr;
  OrderBookView* _book = nullptr;
  ZrLabel* _bookWaiting = nullptr;
  QWidget* _bookTitles = nullptr;
  ZrLabel* _bookAmountTitle = nullptr;
  TradesView* _tradesView = nullptr;
  QScrollArea* _tradesScroll = nullptr;
  ZrLabel* _tradesWaiting = nullptr;
  ZrLabel* _tradesAmountTitle = nullptr;
};

void registerMarketDetailPage();

}  // namespace zr
