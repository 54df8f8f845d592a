// The instrument screen's steps: its live subscriptions and REST fills,
// the candles and the chart window, the swap extras, the instrument switch
// and the header's actions. Its layout and drawing are in
// market_detail_page.cpp.
#include "pages/market/market_detail_page.h"

#include "core/color_pref.h"
#include "frame/routes.h"
#include "pages/market/market_detail_views.h"
#include "pages/market/price_alerts_page.h"
#include "pages/market/symbol_switcher_sheet.h"
#include "services/ai/ai_hooks.h"
#include "services/market/market_detail_reads.h"
#include "services/market/zr_data.h"
#include "ui/bottom_sheet.h"
#include "ui/navigator.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace zr {

// ---- live --------------------------------------------------------------------------------

void MarketDetailPage::_applyTicker(double last, double open, double high, double low, double vol) {
  // Both the live push and the REST fill end here, so whichever arrives last sets the figures.
  _lastPrice = last;
  _open24h = open;
  _high24h = high;
  _low24h = low;
  _vol24h = vol;
  _markDirty(Header | Chart | Book);
}

// Runs once per instrument. The connection handles below are overwritten, so on a switch
// _disconnectLive must come first; otherwise the old connections would live on and each trade push
// would be prepended twice.
void MarketDetailPage::_subscribeLive() {
  // The lease holds only this instrument: switching gives back the last one.
  _lease.set({_instId}, _instId);
  _lease.setInstruments(isSwap() ? QStringLiteral("SWAP") : QString());
  TickerWs& ws = _lease.feed();
  _tickerSub = connect(&ws, &TickerWs::stream, this, [this](const TickerPush& p) {
    // The id is compared when the push is delivered, so one for another instrument never touches
    // the state.
    if (p.instId != _instId) return;
    _applyTicker(p.last, p.open24h, p.high24h, p.low24h, p.volCcy24h);
  });
  _bookSub = connect(&ws, &TickerWs::bookStream, this, [this](const BookPush& p) {
    if (p.instId != _instId) return;
    // Only a push sets this time; _refillCheck measures the book's silence from it.
    _lastBookAt = _clock.nowMs();
    _bids = p.bids;
    _asks = p.asks;
    _markDirty(Book);
  });
  _feedSub = connect(&ws, &TickerWs::staleChanged, this, [this] { _markDirty(Header); });
  _refusedSub = connect(&ws, &TickerWs::refused, this, [this](const QString&, const QString& id) {
    if (id == _instId) _markDirty(Header);
  });
  // The amounts in the book and the trades depend on the contract value (coinsPerSize), so they
  // are redrawn when it changes.
  _contractsSub = connect(&ws, &TickerWs::contractsChanged, this, [this] { _markDirty(Header | Book | Trades); });
  _tradeSub = connect(&ws, &TickerWs::tradeStream, this, [this](const TradePush& p) {
    if (p.instId != _instId) return;
    // The newest trade comes first, so the cut drops the oldest: with 50 held, a push makes 51 and
    // the last one goes.
    _trades.prepend(p);
    if (_trades.size() > kTradesAfterPush) _trades.resize(kTradesAfterPush);
    _markDirty(Trades);
  });
}

void MarketDetailPage::_disconnectLive() {
  disconnect(_tickerSub);
  disconnect(_bookSub);
  disconnect(_tradeSub);
  disconnect(_feedSub);
  disconnect(_refusedSub);
  disconnect(_contractsSub);
}

QCoro::Task<void> MarketDetailPage::_fillOnce() {
  const quint64 gen = _gen;
  // The three reads run at once; each applies its own answer.
  QCoro::Task<void> ticker = _loadInitial(gen);
  QCoro::Task<void> book = _loadBook(gen);
  QCoro::Task<void> trades = _loadTrades(gen);
  // The tasks above have already started, so awaiting them in turn lasts only as long as the
  // slowest. No member is used after this point, as the page may be gone by then.
  co_await std::move(ticker);
  co_await std::move(book);
  co_await std::move(trades);
}

QCoro::Task<void> MarketDetailPage::_loadInitial(quint64 gen) {
  QPointer<MarketDetailPage> self = this;
  const QString id = _instId;
  try {
    const OkxTicker t = co_await ZrData::ticker(id);
    // self is tested first: if the page was destroyed during the read, _gen itself can no longer
    // be read. A failed read leaves the shown figures as they are.
    if (!self || gen != _gen) co_return;
    _applyTicker(t.last, t.open24h, t.high24h, t.low24h, t.volCcy24h);
  } catch (...) {
  }
}

QCoro::Task<void> MarketDetailPage::_loadBook(quint64 gen) {
  QPointer<MarketDetailPage> self = this;
  const QString id = _instId;
  try {
    const auto sides = co_await ZrData::orderBook(id);
    if (!self || gen != _gen) co_return;
    // A REST fill leaves the time of the last book push alone.
    _bids = sides.first;
    _asks = sides.second;
    _markDirty(Book);
  } catch (...) {
  }
}

QCoro::Task<void> MarketDetailPage::_loadTrades(quint64 gen) {
  QPointer<MarketDetailPage> self = this;
  const QString id = _instId;
  try {
    const QList<TradePush> list = co_await ZrData::recentTrades(id);
    // An empty answer keeps the trades already shown, whereas the book takes over whatever its
    // read returns.
    if (!self || gen != _gen || list.isEmpty()) co_return;
    _trades = list;
    _markDirty(Trades);
  } catch (...) {
  }
}

void MarketDetailPage::_refillCheck() {
  // Without any push yet the book counts as silent. After a push at 10000 ms, a check at 16000
  // still returns and one at 16001 fills. As a fill does not set the time, checks go on filling
  // until a push arrives.
  if (_lastBookAt && _clock.nowMs() - *_lastBookAt <= kBookSilenceMs) return;
  (void)_fillOnce();
}

// ---- candles --------------------------------------------------------------------------------

QCoro::Task<void> MarketDetailPage::_loadCandles() {
  QPointer<MarketDetailPage> self = this;
  // The candle generation moves on a switch as well as on an interval change, so this one number
  // covers both.
  const quint64 gen = _candleGen;
  _candlesLoading = true;
  _markDirty(Chart | Header);
  const QString id = _instId;
  const QString bar = _bar;
  QList<Candle> list;
  bool ok = true;
  try {
    list = co_await ZrData::candles(id, bar);
  } catch (...) {
    ok = false;
  }
  // Only the answer for the instrument and interval still shown.
  if (!self || gen != _candleGen) co_return;
  // A superseded load has returned above without clearing the flag, which now belongs to the load
  // that replaced it.
  _candlesLoading = false;
  if (ok) {
    _candles = list;
    const int n = int(_candles.size());
    _viewCount = 60;
    // Shows the newest 60: with 300 candles the window starts at 240. With 40 it starts at 0 and
    // _viewCount exceeds the list, which _onChartScale allows for.
    _viewStart = std::clamp(n - 60, 0, n);
  } else {
    // A failure empties the chart rather than leave the candles of the previous interval under the
    // new one.
    _candles = QList<Candle>{};
    _viewCount = 0;
  }
  _markDirty(Chart | Header);
}

void MarketDetailPage::_selectBar(const QString& bar) {
  if (bar == _bar) {
    _markDirty(Chart);
    return;
  }
  _bar = bar;
  // Must move before _loadCandles, which captures it on starting. _gen stays, so ticker, book and
  // trade reads in flight remain valid.
  ++_candleGen;
  _markDirty(Chart);
  (void)_loadCandles();
}

void MarketDetailPage::_onChartScale(double s, double dx, double w) {
  const int n = int(_candles.size());
  if (n < 2 || w <= 0) return;
  if (_viewCount < 1) {
    _viewCount = n;
    _viewStart = 0;
  }
  if (s != 1 && s > 0) {
    // The lower bound is min(10, n) because std::clamp needs it to be no greater than n, as with a
    // list of 6 candles.
    const int c = std::clamp(int(std::lround(_viewCount / s)), std::min(10, n), n);
    if (c != _viewCount) {
      // A window at the newest candle keeps its right edge: of 300 candles, 240 with 60 shown
      // becomes 270 with 30. Elsewhere the middle stays: start 100 becomes 115, both centred on
      // 130.
      if (_viewStart >= n - _viewCount - 0.5) _viewStart = n - c;
      else _viewStart = _viewStart + _viewCount / 2.0 - c / 2.0;
      _viewCount = c;
    }
  }
  // Pixels become candles: 600 px for 60 candles is 10 px each, so a drag of 25 px to the right
  // moves the start back 2.5, towards older ones.
  if (dx != 0) _viewStart = _viewStart - dx / (w / _viewCount);
  _viewStart = std::clamp(_viewStart, 0.0, double(std::max(0, n - _viewCount)));
  _markDirty(Chart);
}

// ---- extras (swaps) -----------------------------------------------------------------------

void MarketDetailPage::_startExtras() {
  (void)_loadFunding();
  (void)_loadOpenInterest();
  (void)_loadBookImbalance();
  // Replaces a timer left from an earlier start, so two never poll side by side; deleting null
  // does nothing.
  delete _imbalanceTimer;
  _imbalanceTimer = new QTimer(this);
  _imbalanceTimer->setInterval(kImbalancePeriodMs);
  connect(_imbalanceTimer, &QTimer::timeout, this, [this] { (void)_loadBookImbalance(); });
  _imbalanceTimer->start();
}

QCoro::Task<void> MarketDetailPage::_loadFunding() {
  QPointer<MarketDetailPage> self = this;
  const quint64 gen = _gen;
  const QString id = _instId;
  try {
    const FundingRate f = co_await ZrData::fundingRate(id);
    if (!self || gen != _gen) co_return;
    _fundingRate = f.rate;
    _nextFundingTime = f.nextFundingTime;
    _markDirty(Extras);
  } catch (...) {
  }
}

QCoro::Task<void> MarketDetailPage::_loadOpenInterest() {
  QPointer<MarketDetailPage> self = this;
  const quint64 gen = _gen;
  const QString symbol = _symbol;
  try {
    const JsonNode answer = co_await MarketDetailReads::openInterest(symbol);
    if (!self || gen != _gen) co_return;
    const std::optional<double> n = MarketDetailReads::findNumber(answer);
    // Zero or a missing number counts as no answer, and the value held stays.
    if (n && *n > 0) {
      _openInterest = *n;
      _markDirty(Extras);
    }
  } catch (...) {
  }
}

QCoro::Task<void> MarketDetailPage::_loadBookImbalance() {
  QPointer<MarketDetailPage> self = this;
  const quint64 gen = _gen;
  const QString symbol = _symbol;
  try {
    const std::optional<BookImbalance> v = co_await MarketDetailReads::bookImbalance(symbol);
    // An empty answer keeps the last ratio, so one missed minute does not blank it.
    if (!self || gen != _gen || !v) co_return;
    _bidRatio = v->bidRatio;
    _bidsUsd = v->bidsUsd;
    _asksUsd = v->asksUsd;
    _markDirty(Extras);
  } catch (...) {
  }
}

// ---- switch and header actions -----------------------------------------------------------

QCoro::Task<void> MarketDetailPage::_openSwitcher() {
  QPointer<MarketDetailPage> self = this;
  QPointer<QWidget> sheetContent;
  auto* content = new SymbolSwitcherSheet(_instId, [self](const QString& id) {
    if (!self) return;
    // The sheet closes first, also for the instrument already shown.
    for (BottomSheet* s : BottomSheet::shownIn(self))
      if (qobject_cast<SymbolSwitcherSheet*>(s->content())) s->finish(id);
  });
  BottomSheetOptions options;
  options.heightFactor = 0.85;
  options.maxFactor = 1.0;
  const QVariant chosen = co_await BottomSheet::showSheet(this, content, options);
  // An invalid value means the sheet closed without a choice.
  if (!self || !chosen.isValid()) co_return;
  _switchSymbol(chosen.toString());
}

void MarketDetailPage::_switchSymbol(const QString& id) {
  if (id == _instId) return;
  // The generations move before any new read starts: reads in flight become outdated, and those
  // started below carry the new numbers.
  ++_gen;
  ++_candleGen;
  _instId = id;
  // The longer suffix goes first: BTC-USDT-SWAP gives BTC, while removing -USDT first would leave
  // BTC-SWAP. BTC-USDT gives BTC too.
  _symbol = QString(id).remove(QStringLiteral("-USDT-SWAP")).remove(QStringLiteral("-USDT"));
  _lastPrice = _open24h = _high24h = _low24h = _vol24h = 0;
  _bids.clear();
  _asks.clear();
  _trades.clear();
  _lastBookAt.reset();
  _candles = QList<Candle>{};
  _candlesLoading = true;
  _fundingRate.reset();
  _nextFundingTime.reset();
  _openInterest.reset();
  _bidRatio.reset();
  _bidsUsd = _asksUsd = 0;
  // Covers every Dirty flag, which together make 31.
  _markDirty(0xFF);
  _disconnectLive();
  // A spot pair starts no extras, so without this the swap's timer would go on polling for it.
  if (_imbalanceTimer) {
    _imbalanceTimer->stop();
    delete _imbalanceTimer;
    _imbalanceTimer = nullptr;
  }
  _subscribeLive();
  (void)_fillOnce();
  (void)_loadCandles();
  if (isSwap()) _startExtras();
}

QCoro::Task<void> MarketDetailPage::_toggleWatch() {
  Navigator* nav = Navigator::instance();
  if (!nav) co_return;
  QWidget* alerts = new PriceAlertsPage(_symbol);
  co_await nav->push(alerts);
}

QCoro::Task<void> MarketDetailPage::_shareCard() {
  // The request takes its values before the wait, so a switch meanwhile does not alter the card.
  ShareCardRequest request;
  request.symbol = _symbol;
  request.bar = _bar;
  request.candles = _candles;
  request.lastPrice = _lastPrice;
  request.changePercent = changePercent();
  request.upColor = ColorPref::instance().upColor();
  request.downColor = ColorPref::instance().downColor();
  if (!ShareCard::installed()) {
    pushScreenNamed(QStringLiteral("ShareCard"));
    co_return;
  }
  QWidget* context = this;
  try {
    co_await ShareCard::share(context, request);
  } catch (...) {
    // The poster reports nothing to the user.
  }
}

void MarketDetailPage::_openAiReport() {
  if (!showAiKlineReport(this, _instId, _bar))
    pushScreenNamed(QStringLiteral("AiKlineReportSheet"),
                    QVariantMap{{QStringLiteral("instId"), _instId}, {QStringLiteral("bar"), _bar}});
}

void registerMarketDetailPage() {
  const ScreenFactory factory = [](const QVariant& argument) -> QWidget* {
    const QVariantMap map = argument.toMap();
    const QString instId = map.value(QStringLiteral("instId")).toString();
    QString symbol = map.value(QStringLiteral("symbol")).toString();
    // The part before the first dash stands in: BTC-USDT-SWAP gives BTC.
    if (symbol.isEmpty()) symbol = instId.section(QLatin1Char('-'), 0, 0);
    return new MarketDetailPage(instId, symbol);
  };
  Routes::registerScreen(QStringLiteral("MarketDetailPage"), factory);
  Routes::registerScreen(QStringLiteral("InstrumentDetailPage"), factory);
}

}  // namespace zr
