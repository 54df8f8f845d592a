// The instrument detail screen against the fake back-end and the local quote
// feed, in English and simplified Chinese: header formats, the reads on
// opening a swap and a spot pair, the REST refill with and without book
// pushes, late answers after a switch or an interval change, the chart
// window under pinches and drags, the funding countdown, the imbalance card,
// depth bars, the trades cap, the switcher sheet, and screenshots.
#include "services/ai/ai_hooks.h"
#include "account_harness.h"
#include "read_ledger.h"
#include "screen_host.h"
#include "demo/market.h"
#include "fake_quote_feed.h"

#include "core/color_pref.h"
#include "ui/zr_screen_frame.h"
#include "core/tr.h"
#include "pages/market/market_detail_page.h"
#include "pages/market/market_detail_views.h"
#include "pages/market/price_alerts_page.h"
#include "pages/market/symbol_switcher_sheet.h"
#include "services/market/market_detail_reads.h"
#include "services/market/zr_data.h"
#include "testing/market_detail_page_testing.h"
#include "testing/market_detail_views_testing.h"
#include "testing/ticker_ws_testing.h"
#include "testing/symbol_switcher_sheet_testing.h"
#include "testing/zr_data_testing.h"
#include "ui/bottom_sheet.h"
#include "ui/zr_label.h"

#include <QAbstractButton>
#include <QGestureEvent>
#include <QLineEdit>
#include <QNativeGestureEvent>
#include <QPinchGesture>
#include <QPointingDevice>
#include <QStackedWidget>
#include <QToolButton>
#include <QtTest>

#include <limits>

using namespace zr;
using namespace zr::test;

namespace {

// The wrapper of the market answers: a text code "0" around the data. The market-overview answers
// in the tests below are sent without it.
QJsonObject envelope(const QJsonValue& data) { return QJsonObject{{"code", "0"}, {"data", data}}; }

// One ticker in a list, with its figures as text. The defaults of "0" leave high, low and volume
// at nothing for tests that look only at the price.
QJsonObject tickerAnswer(const QString& id, const QString& last, const QString& open,
                         const QString& high = "0", const QString& low = "0", const QString& vol = "0") {
  return envelope(QJsonArray{QJsonObject{{"instId", id}, {"last", last}, {"open24h", open},
                                         {"high24h", high}, {"low24h", low}, {"volCcy24h", vol}}});
}

// n hourly candles (newest first as the back-end sends them) around `price`.
QJsonObject candlesAnswer(int n, double price) {
  QJsonArray rows;
  const qint64 start = 1700000000000LL;
  // Counts down so that the latest time comes first, while the price pattern still depends on a
  // candle's place in time.
  for (int i = n - 1; i >= 0; --i) {
    // Closes wander from price - 3 to price + 3 in a cycle of seven, so the chart has a range to
    // draw. Open, high and low are set around the close as c - 1, c + 2 and c - 2.
    const double c = price + (i % 7) - 3;
    rows.append(QJsonArray{QString::number(start + i * 3600000LL), QString::number(c - 1),
                           QString::number(c + 2), QString::number(c - 2), QString::number(c), "10"});
  }
  return envelope(rows);
}

// Trade i is i seconds older than the first and priced at 100 + i, so a price tells its place in
// the list: of 60 trades the newest is 100 and the oldest 159. Even places are buys, odd ones
// sells.
QJsonObject tradesAnswer(const QString& id, int n, qint64 ts0 = 1700000000000LL) {
  QJsonArray rows;
  for (int i = 0; i < n; ++i)
    rows.append(QJsonObject{{"instId", id}, {"px", QString::number(100 + i)}, {"sz", "1"},
                            {"side", i % 2 ? "sell" : "buy"}, {"ts", QString::number(ts0 - i * 1000)}});
  return envelope(rows);
}

// Levels keep the order given, so callers pass the best price of each side first. Price and size
// are sent as text, followed by two fields that are the same for each level.
QJsonObject booksAnswer(const QList<QPair<double, double>>& bids, const QList<QPair<double, double>>& asks) {
  const auto side = [](const QList<QPair<double, double>>& levels) {
    QJsonArray out;
    for (const auto& [p, s] : levels) out.append(QJsonArray{QString::number(p), QString::number(s), "0", "1"});
    return out;
  };
  return envelope(QJsonArray{QJsonObject{{"bids", side(bids)}, {"asks", side(asks)}}});
}

}  // namespace

// Tests script the back-end, open a page through open(), and let settle() bring its reads and
// redraw to an end before they compare. Live data comes from the local feed, and pushes are sent
// only after subscribedBook() has seen the page's subscription. Time is the member `clock`, which
// tests move by hand.
class TestMarketDetailPage : public QObject {
  Q_OBJECT

  AccountHarness h;
  // Built from h.server, so it has to stay declared after h: members are initialised in the order
  // of their declaration.
  ReadLedger reads{h.server};
  std::unique_ptr<FakeQuoteFeed> feed;
  // In milliseconds. init() puts it back, so a test that moves it does not shift the next one.
  qint64 clock = 1700000000000LL;

  // Scripts a quiet instrument: a ticker, an empty book and no trades, a
  // few candles, and for swaps empty extras.
  void script(const QString& id, const QString& last = "100", const QString& open = "100", int candles = 80) {
    // Answers are registered without a query and serve requests that carry one, such as "?sz=20".
    // A test that needs another answer registers it after this call and before opening the page.
    h.server.on("GET", "/api/market/ticker/" + id, Answer::json(tickerAnswer(id, last, open)));
    h.server.on("GET", "/api/market/books/" + id, Answer::json(booksAnswer({}, {})));
    h.server.on("GET", "/api/market/trades/" + id, Answer::json(envelope(QJsonArray())));
    // The candles are priced around `last`, so chart and header agree.
    h.server.on("GET", "/api/market/candles/" + id, Answer::json(candlesAnswer(candles, last.toDouble())));
    h.server.on("GET", "/api/market/funding-rate/" + id, Answer::json(envelope(QJsonArray())));
  }

  // The screens' clock: the test's `clock`.
  Clock testClock() {
    // Reads the member on each call instead of copying it, so moving `clock` is seen by pages and
    // cards that are already open.
    return Clock::ofMs([this] { return clock; });
  }

  // The symbol is the part before the first dash: "BTC" for "BTC-USDT-SWAP". Returns what the
  // harness has on top afterwards, null if that is no detail page.
  MarketDetailPage* open(const QString& id) {
    const QString symbol = id.section('-', 0, 0);
    auto* page = new MarketDetailPage(id, symbol);
    // Set before the page is opened, so nothing it does on screen is stamped with the real time.
    page->setClock(testClock());
    (void)h.open(page);
    auto* p = h.top<MarketDetailPage>();
    return p;
  }

  // Waits until the page's pending reads have answered and its redraw ran.
  void settle(MarketDetailPage* p, int ms = 150) {
    // Reads start from the event loop. Without this pause the ledger could be empty for lack of
    // any request yet, and the wait below would end at once.
    QTest::qWait(ms);
    // A failure here leaves only this helper; the calling test is marked as failed but runs on.
    QVERIFY2(waitUntil([&] { return reads.allAnswered(); }, 30000), qPrintable(reads.open().join(", ")));
    // Redraws are gathered and run later; forcing the pending one makes the labels match the data
    // before they are compared.
    MarketDetailPage::Testing::flushRedraw(*p);
  }

  // Paths with their queries, in the order received since the requests were last cleared.
  QStringList paths(const QString& prefix = "/api/") const {
    QStringList out;
    for (const RecordedRequest& r : h.server.requests())
      if (r.path.startsWith(prefix.toUtf8())) out.append(QString::fromUtf8(r.path));
    return out;
  }

  // The switcher of the sheet open now, or null.
  SymbolSwitcherSheet* openSheet() const {
    // A sheet on its way out can still be listed, so one that is closing is passed over. This
    // matters when a test opens the switcher a second time.
    for (BottomSheet* b : BottomSheet::shownIn(h.app.get()))
      if (!b->closing())
        if (auto* s = qobject_cast<SymbolSwitcherSheet*>(b->content())) return s;
    return nullptr;
  }

  // Looks at all connections, since a reconnected feed may carry its subscriptions on a later one.
  bool subscribedBook(const QString& id) const {
    for (int c = 0; c < feed->connectionCount(); ++c)
      if (feed->subscriptions(c).contains({"books5", id})) return true;
    return false;
  }

  // One level a side, size 2 for the bid and 3 for the ask. The page must be subscribed before
  // this is called, or the push may come too early to be seen.
  void pushBook(const QString& id, double bid, double ask) {
    feed->pushFrame("books5", id,
                    QJsonArray{QJsonObject{{"bids", QJsonArray{QJsonArray{QString::number(bid), "2", "0", "1"}}},
                                           {"asks", QJsonArray{QJsonArray{QString::number(ask), "3", "0", "1"}}},
                                           {"ts", "1"}}});
  }
  // `side` may be empty, which tradesCap() uses to see how a trade without a side is coloured.
  void pushTrade(const QString& id, double px, const QString& side = "buy") {
    feed->pushFrame("trades", id,
                    QJsonArray{QJsonObject{{"instId", id}, {"px", QString::number(px)}, {"sz", "0.5"},
                                           {"side", side}, {"ts", "1700000000000"}}});
  }

 private slots:
  // Rows of initTestCase_data are global: every test below runs once in English and once in
  // Chinese, together with its own rows.
  void initTestCase_data() {
    QTest::addColumn<QString>("lang");
    QTest::newRow("en") << "en";
    QTest::newRow("zh-CN") << "zh-CN";
  }
  void initTestCase() {
    QVERIFY(h.start());
    feed = std::make_unique<FakeQuoteFeed>();
    QVERIFY(feed->start());
    // The feed's address is known only after start(), and it has to be set before a page first
    // connects.
    qputenv("ZR_QUOTE_FEED_URL", feed->url().toUtf8());
  }
  void init() {
    QFETCH_GLOBAL(QString, lang);
    h.reset(lang);
    // Answers cached by an earlier test would otherwise be used in place of a request, and the
    // tests that count requests would come out short.
    ZrData::Testing::resetCaches();
    // The colour convention outlives a test; headerFollowsColourConvention() changes it, and other
    // tests rely on green for rising.
    await(ColorPref::instance().setRedUp(false));
    clock = 1700000000000LL;
  }
  void cleanup() { h.finish(); }

  // ---- formats ------------------------------------------------------------------

  void formats_data() {
    QTest::addColumn<QString>("fn");
    QTest::addColumn<double>("x");
    QTest::addColumn<QString>("text");
    QTest::newRow("price grouped") << "price" << 65000.0 << "$65,000.00";
    // Small prices lose trailing zeros, while 65,000 keeps both decimals and gets its separators.
    QTest::newRow("price small, trimmed") << "price" << 2.5 << "$2.5";
    QTest::newRow("num grouped") << "num" << 65000.0 << "65,000.00";
    QTest::newRow("size grouped") << "sz" << 1234.5 << "1,234.50";
    // 123,456,789 is above 100 million and is divided by it: 1.23 with the sign 亿. From ten
    // thousand up the unit is 万, so 56,000 reads 5.6; 950 stays below both.
    QTest::newRow("zh yi") << "zh" << 123456789.0 << "$1.23亿";
    QTest::newRow("zh wan") << "zh" << 56000.0 << "$5.6万";
    QTest::newRow("zh plain") << "zh" << 950.0 << "$950.00";
    // The unit is chosen by size regardless of sign. This format keeps the minus after the "$",
    // while the header's change figure puts it in front.
    QTest::newRow("zh negative wan") << "zh" << -56000.0 << "$-5.6万";
    // Time 0 means no time and gives dashes, not the local time of the epoch.
    QTest::newRow("clock zero") << "clock" << 0.0 << "--:--:--";
  }
  void formats() {
    QFETCH(QString, fn);
    QFETCH(double, x);
    QFETCH(QString, text);
    QString got;
    // The row's name picks the function; a name not listed ends at the clock, which takes the
    // value as milliseconds.
    if (fn == "price") got = MarketDetailPage::formatPrice(x);
    else if (fn == "num") got = MarketDetailPage::formatNum(x);
    else if (fn == "sz") got = MarketDetailPage::formatSize(x);
    else if (fn == "zh") got = MarketDetailPage::formatZh(x);
    else got = MarketDetailPage::formatClock(qint64(x));
    QCOMPARE(got, text);
  }

  void clockIsLocal() {
    // 2023-11-14 22:13:20 UTC is 07:13:20 the next day in Tokyo.
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(1700000000000LL);
    // The expected text is worked out in the zone of the machine running the test, so the check
    // holds in any zone.
    QCOMPARE(MarketDetailPage::formatClock(1700000000000LL), at.toLocalTime().toString("HH:mm:ss"));
  }

  // ---- header ----------------------------------------------------------------------

  void header_data() {
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("open");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("badge");
    QTest::addColumn<bool>("up");
    QTest::addColumn<QStringList>("stats");  // high, low, change, turnover
    // The sign before the "$" (it read "$-49.5" beside "+$1,000.00").
    QTest::newRow("falling") << "2450.5" << "2500" << "$2,450.50" << "-1.98%" << false
                             << QStringList{"$2,600.00", "$2,400.00", "-$49.50", "$245.1万"};
    QTest::newRow("rising by a thousand") << "3500" << "2500" << "$3,500.00" << "+40.00%" << true
                                          << QStringList{"$2,600.00", "$2,400.00", "+$1,000.00", "$350.0万"};
    // The change is measured against the opening price: -1000 / 3500 = -28.57 %, not the 40 % of
    // the opposite move above.
    QTest::newRow("falling by a thousand") << "2500" << "3500" << "$2,500.00" << "-28.57%" << false
                                           << QStringList{"$2,600.00", "$2,400.00", "-$1,000.00", "$250.0万"};
    // An opening price of 0 cannot be divided by: the change reads "--", the badge falls back to
    // +0.00% in the rising colour, and the other figures stay.
    QTest::newRow("open 0") << "2450.5" << "0" << "$2,450.50" << "+0.00%" << true
                            << QStringList{"$2,600.00", "$2,400.00", "--", "$245.1万"};
    QTest::newRow("no ticker") << "" << "" << "--" << "+0.00%" << true
                               << QStringList{"--", "--", "--", "--"};
  }
  void header() {
    QFETCH(QString, last);
    QFETCH(QString, open);
    QFETCH(QString, price);
    QFETCH(QString, badge);
    QFETCH(bool, up);
    QFETCH(QStringList, stats);
    const QString id = "ETH-USDT-SWAP";
    script(id);
    // The row without a ticker gets a successful answer with an empty list, not a failed request.
    if (last.isEmpty())
      h.server.on("GET", "/api/market/ticker/" + id, Answer::json(envelope(QJsonArray())));
    else
      h.server.on("GET", "/api/market/ticker/" + id,
                  Answer::json(tickerAnswer(id, last, open, "2600", "2400", "1000")));
    // The column variable `open` hides the helper of the same name, so the helper is called
    // through this.
    MarketDetailPage* p = this->open(id);
    QVERIFY(p);
    settle(p);
    QCOMPARE(p->priceLabel()->text(), price);
    QCOMPARE(p->badge()->text(), badge);
    const QColor dir = up ? ColorPref::instance().upColor() : ColorPref::instance().downColor();
    QCOMPARE(p->badge()->colour(), dir);
    for (int i = 0; i < 4; ++i) QCOMPARE(p->statValue(i)->text(), stats[i]);
    QCOMPARE(p->switcherKind()->text(), "/USDT " + t("mktd_perp"));
    // Sharing needs a price, so the button is off when no ticker came.
    QCOMPARE(p->shareButton()->isEnabled(), !last.isEmpty());
  }

  // The convention swaps the direction colours of the header.
  void headerFollowsColourConvention() {
    const QString id = "ETH-USDT-SWAP";
    script(id, "2450.5", "2500");
    // Changed and awaited before the page opens, so its first drawing already uses the swapped
    // colours.
    await(ColorPref::instance().setRedUp(true));
    MarketDetailPage* p = open(id);
    settle(p);
    QCOMPARE(p->badge()->colour(), QColor::fromRgba(0xFF00E388));  // falling, drawn green
    // Changed again with the page open: it has to recolour by itself, without a new read of the
    // ticker being scripted.
    await(ColorPref::instance().setRedUp(false));
    settle(p, 30);
    QCOMPARE(p->badge()->colour(), QColor::fromRgba(0xFFFF6363));
  }

  // ---- reads on opening -----------------------------------------------------------

  void readsOnOpen_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("swap") << "BTC-USDT-SWAP"
                          << QStringList{"/api/market/ticker/BTC-USDT-SWAP", "/api/market/books/BTC-USDT-SWAP?sz=20",
                                         "/api/market/trades/BTC-USDT-SWAP?limit=60",
                                         "/api/market/candles/BTC-USDT-SWAP?bar=1H&limit=200",
                                         "/api/market/funding-rate/BTC-USDT-SWAP",
                                         "/api/market-overview/open-interest?symbol=BTC",
                                         "/api/market-overview/orderbook?symbol=BTCUSDT&exchange=Binance&interval=1h&limit=1"};
    // A spot pair has no funding, open interest or imbalance, so it sends four reads where the
    // swap sends seven.
    QTest::newRow("spot") << "BTC-USDT"
                          << QStringList{"/api/market/ticker/BTC-USDT", "/api/market/books/BTC-USDT?sz=20",
                                         "/api/market/trades/BTC-USDT?limit=60",
                                         "/api/market/candles/BTC-USDT?bar=1H&limit=200"};
  }
  void readsOnOpen() {
    QFETCH(QString, id);
    QFETCH(QStringList, expected);
    installDemoMarket(h.server);
    MarketDetailPage* p = open(id);
    // Waits for at least the expected number. settle() then leaves time for surplus reads, which
    // the exact comparison of the lists would show.
    QVERIFY(waitUntil([&] { return paths().size() >= expected.size() && !p->candlesLoading(); }));
    settle(p);
    QStringList got = paths();
    // Reads run side by side and arrive in no fixed order, so both lists are sorted before they
    // are compared.
    got.sort();
    expected.sort();
    QCOMPARE(got, expected);
    QVERIFY(waitUntil([&] { return subscribedBook(id); }));
    const bool swap = id.endsWith("-SWAP");
    QCOMPARE(p->imbalanceTimerRunning(), swap);
    // The whole row holding the funding card is checked, not the card alone, so a spot pair leaves
    // no empty strip.
    QCOMPARE(p->fundingCard()->parentWidget()->isVisibleTo(p), swap);
    QCOMPARE(p->openInterestCard()->isVisibleTo(p), swap);  // demo open interest is positive
    QCOMPARE(p->bidRatio().has_value(), swap);
    QCOMPARE(p->switcherKind()->text(), "/USDT " + t(swap ? "mktd_perp" : "mktd_spot"));
    // The chart starts on the newest 60 candles.
    QCOMPARE(p->viewCount(), 60);
    // The window ends at the newest candle, so it starts 60 before the end of the list.
    QCOMPARE(p->chartStartIndex(), int(p->candles().size()) - 60);
  }

  // ---- refill -----------------------------------------------------------------------

  void refill() {
    const QString id = "SOL-USDT-SWAP";
    script(id);
    MarketDetailPage* p = open(id);
    settle(p);
    // Counts the reads of the book alone, of which opening the page sends one.
    const auto fills = [&] { return h.server.requests("GET", "/api/market/books/" + id).size(); };
    QCOMPARE(fills(), 1);
    // No book push yet: every check refills ticker, book and trades.
    h.server.clearRequests();
    // Runs the periodic check directly, so the test does not have to wait for a timer.
    MarketDetailPage::Testing::refillCheck(*p);
    QVERIFY(waitUntil([&] { return paths().size() == 3; }));
    // Time for a fourth read to show up, so the check on candles below is not made too early.
    settle(p, 50);
    QCOMPARE(paths().filter("/candles/").size(), 0);
    QVERIFY(!p->lastBookAt());  // a REST fill is not a push
    // A push arrives: checks within 6 s refill nothing.
    QVERIFY(waitUntil([&] { return subscribedBook(id); }));
    // Sent only once the subscription is seen; an earlier push could be lost and lastBookAt()
    // would stay empty.
    pushBook(id, 99.5, 100.5);
    QVERIFY(waitUntil([&] { return p->lastBookAt().has_value(); }));
    // Stamped with the test's clock, which is what lets the next steps place the check exactly on
    // either side of the limit.
    QCOMPARE(*p->lastBookAt(), clock);
    h.server.clearRequests();
    // Exactly 6000 ms after the push still counts as fresh; the limit itself is included.
    clock += 6000;
    MarketDetailPage::Testing::refillCheck(*p);
    // Nothing is expected, so there is nothing to wait for; the pause gives an unwanted read time
    // to arrive.
    QTest::qWait(100);
    QCOMPARE(paths().size(), 0);
    // Silent for more than 6 s: back to REST.
    clock += 1;
    MarketDetailPage::Testing::refillCheck(*p);
    // At 6001 ms the pushes count as silent, and the same three reads as before go out again.
    QVERIFY(waitUntil([&] { return paths().size() == 3; }));
    settle(p, 50);
    QCOMPARE(p->asks().size(), 0);  // the REST book (empty) replaced the pushed one
  }

  // ---- late answers -------------------------------------------------------------------

  void switchDropsLateAnswers() {
    const QString oldId = "BTC-USDT-SWAP", newId = "ETH-USDT";
    script(oldId, "65000", "64000");
    // 45 candles here and 200 for the old instrument, so the count alone tells whose answer the
    // page kept.
    script(newId, "3000", "3100", 45);
    // The old instrument answers late, after the switch.
    Answer slowTicker = Answer::json(tickerAnswer(oldId, "65000", "64000", "66000", "63000", "10"));
    // 300 ms is longer than the 50 ms before the switch, so the answer arrives while the new
    // instrument is shown. The other slow answers use the same delay.
    slowTicker.delayMs = 300;
    h.server.on("GET", "/api/market/ticker/" + oldId, slowTicker);
    Answer slowTrades = Answer::json(tradesAnswer(oldId, 5));
    slowTrades.delayMs = 300;
    h.server.on("GET", "/api/market/trades/" + oldId, slowTrades);
    Answer slowCandles = Answer::json(candlesAnswer(200, 65000));
    slowCandles.delayMs = 300;
    h.server.on("GET", "/api/market/candles/" + oldId, slowCandles);
    // Carries a real rate and time, so a late answer let through would show in fundingRate(); the
    // new spot pair asks for none itself.
    Answer slowFunding = Answer::json(envelope(QJsonArray{QJsonObject{{"fundingRate", "0.0001"}, {"nextFundingTime", "1700003600000"}}}));
    slowFunding.delayMs = 300;
    h.server.on("GET", "/api/market/funding-rate/" + oldId, slowFunding);
    Answer slowOi = Answer::json(QJsonObject{{"openInterest", 5e9}});
    slowOi.delayMs = 300;
    h.server.on("GET", "/api/market-overview/open-interest", slowOi);
    MarketDetailPage* p = open(oldId);
    // Lets the old reads leave first. Switching at once might leave no late answers to drop.
    QTest::qWait(50);
    MarketDetailPage::Testing::switchSymbol(*p, newId);
    QCOMPARE(p->symbol(), "ETH");
    // Makes sure the old ticker really was asked for, so the checks below do not pass only because
    // it was never sent.
    QVERIFY(waitUntil([&] { return h.server.requests("GET", "/api/market/ticker/" + oldId).size() == 1 &&
                                   h.server.requests("GET", "/api/market/ticker/" + newId).size() == 1; }));
    // Every late answer of the old instrument is in.
    QVERIFY2(waitUntil([&] { return reads.allAnswered(); }, 30000), qPrintable(reads.open().join(", ")));
    MarketDetailPage::Testing::flushRedraw(*p);
    // 65000 here would mean that the late ticker overwrote the new one.
    QCOMPARE(p->lastPrice(), 3000.0);
    QCOMPARE(p->candles().size(), 45);
    QVERIFY(p->trades().isEmpty());
    QVERIFY(!p->fundingRate());
    QVERIFY(!p->openInterest());
    // The imbalance is read again and again for swaps only, so switching to a spot pair has to
    // stop its timer.
    QVERIFY(!p->imbalanceTimerRunning());
    QVERIFY(!p->openInterestCard()->isVisibleTo(p));
    QVERIFY(!p->fundingCard()->parentWidget()->isVisibleTo(p));
    QCOMPARE(p->priceLabel()->text(), "$3,000.00");
    // Pushes of the old instrument are ignored; each new trade adds one row.
    QVERIFY(waitUntil([&] { return subscribedBook(newId); }));
    // The old instrument's trade goes first, so by the time the new one is in, an accepted stray
    // would have made the list two long.
    pushTrade(oldId, 1);
    pushTrade(newId, 3001);
    QVERIFY(waitUntil([&] { return p->trades().size() == 1; }));
    // Leaves time for a second row to be added before the count is checked again.
    QTest::qWait(50);
    QCOMPARE(p->trades().size(), 1);
    QCOMPARE(p->trades().first().instId, newId);
    // Switching the instrument keeps the interval.
    QCOMPARE(p->bar(), "1H");
  }

  void intervalChangeDropsLateCandles() {
    const QString id = "DOGE-USDT-SWAP";
    script(id, "0.1", "0.1");
    Answer slow = Answer::json(candlesAnswer(200, 1));
    slow.delayMs = 300;
    // Registered with its full query, so only the 1H read is slow and the 4H read answers at once.
    // The counts of 200 and 45 tell the two apart.
    h.server.on("GET", "/api/market/candles/" + id + "?bar=1H&limit=200", slow);
    h.server.on("GET", "/api/market/candles/" + id + "?bar=4H&limit=200", Answer::json(candlesAnswer(45, 1)));
    MarketDetailPage* p = open(id);
    // The 1H read must be under way before the interval changes, otherwise there is no late
    // answer.
    QTest::qWait(30);
    MarketDetailPage::Testing::selectBar(*p, "4H");
    QVERIFY(waitUntil([&] { return !p->candlesLoading(); }));
    // The late 1H candles are in too.
    QVERIFY2(waitUntil([&] { return reads.allAnswered(); }, 30000), qPrintable(reads.open().join(", ")));
    MarketDetailPage::Testing::flushRedraw(*p);
    QCOMPARE(p->candles().size(), 45);
    QCOMPARE(p->bar(), "4H");
    // The window of 60 shrinks to the 45 candles there are.
    QCOMPARE(p->chartViewCount(), 45);
    QVERIFY(p->barChips()[2]->isChecked());
  }

  // ---- chart window ------------------------------------------------------------------

  void chartWindow_data() {
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("input");  // kind of gesture
    QTest::addColumn<double>("amount");  // scale, or dx in candle widths
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("count");
    // 60 candles ending at the newest of 200 start at index 140.
    QTest::newRow("200 first window") << 200 << "none" << 0.0 << 140 << 60;
    QTest::newRow("45 shows all") << 45 << "none" << 0.0 << 0 << 45;
    // Each update applies the scale since the gesture began to the current
    // count: 60 / 1.25 = 48, then 48 / (1.25 x 1.6) = 24.
    QTest::newRow("trackpad zoom-in at newest stays anchored") << 200 << "native" << 2.0 << 176 << 24;
    // 60 / 0.5 = 120 candles, still ending at the newest, so the start is 200 - 120 = 80.
    QTest::newRow("touch pinch out") << 200 << "pinch" << 0.5 << 80 << 120;
    // 60 / 100 would be less than one candle; the count stops at 10 and the start at 190.
    QTest::newRow("pinch stops at 10") << 200 << "pinch" << 100.0 << 190 << 10;
    // With fewer candles than the smallest window all of them stay in view.
    QTest::newRow("8 candles: pinch changes nothing") << 8 << "pinch" << 3.0 << 0 << 8;
    // Dragging right pulls older candles in, so the start falls from 140 to 139.
    QTest::newRow("drag right one candle") << 200 << "mouse" << 1.0 << 139 << 60;
    // Nothing is newer than the last candle, so the start stays at 140, its largest value.
    QTest::newRow("drag left at newest") << 200 << "mouse" << -3.0 << 140 << 60;
    // 500 candles is far beyond the 140 to the left, so the start stops at 0.
    QTest::newRow("touch drag to oldest edge") << 200 << "touch" << 500.0 << 0 << 60;
  }
  void chartWindow() {
    QFETCH(int, n);
    QFETCH(QString, input);
    QFETCH(double, amount);
    QFETCH(int, start);
    QFETCH(int, count);
    const QString id = "XRP-USDT-SWAP";
    script(id, "0.6", "0.6", n);
    MarketDetailPage* p = open(id);
    QVERIFY(waitUntil([&] { return !p->candlesLoading(); }));
    settle(p, 30);
    CandleChartView* chart = p->chart();
    QVERIFY(chart->isVisible());
    const double w = chart->plotWidth();
    // Pixels per candle at present, which turns the row's amount in candles into a drag distance.
    const double slot = w / p->chartViewCount();
    const QPointF centre(w / 2, 120);
    if (input == "native") {
      // The begin event opens a new gesture, so the increments that follow are gathered from a
      // scale of 1.
      QNativeGestureEvent b(Qt::BeginNativeGesture, QPointingDevice::primaryPointingDevice(), 0, centre,
                            centre, chart->mapToGlobal(centre), 0, QPointF());
      QApplication::sendEvent(chart, &b);
      // Two increments, 1.25 x 1.6 = 2 in all.
      for (double step : {0.25, 0.6}) {
        QNativeGestureEvent z(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 0, centre,
                              centre, chart->mapToGlobal(centre), step, QPointF());
        QApplication::sendEvent(chart, &z);
      }
    } else if (input == "pinch") {
      QPinchGesture pinch;
      pinch.setCenterPoint(chart->mapToGlobal(centre));
      pinch.setLastCenterPoint(chart->mapToGlobal(centre));
      // A pinch reports the scale since it began, not an increment, so one event carries the whole
      // amount. The centre does not move, which keeps panning out of the result.
      pinch.setTotalScaleFactor(amount);
      QGestureEvent ge(QList<QGesture*>{&pinch});
      // sendEvent delivers before it returns, so the gesture may live on the stack.
      QApplication::sendEvent(chart, &ge);
    } else if (input == "mouse") {
      const QPoint from = centre.toPoint();
      // Rounded to whole pixels, which stays close enough to a whole candle for the start index to
      // come out exact.
      const QPoint to = from + QPoint(int(std::lround(amount * slot)), 0);
      QTest::mousePress(chart, Qt::LeftButton, {}, from);
      // Built by hand so that it reports the left button as held down; a move without a button is
      // no drag.
      QMouseEvent move(QEvent::MouseMove, to, chart->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
      QApplication::sendEvent(chart, &move);
      QTest::mouseRelease(chart, Qt::LeftButton, {}, to);
    } else if (input == "touch") {
      // Static, so the touch device is created once and shared by later rows and by the second
      // language.
      static QPointingDevice* touch = QTest::createTouchDevice();
      const QPoint from = centre.toPoint();
      QTest::touchEvent(chart, touch).press(0, from);
      QTest::touchEvent(chart, touch).move(0, from + QPoint(int(amount * slot), 0));
      QTest::touchEvent(chart, touch).release(0, from + QPoint(int(amount * slot), 0));
    }
    MarketDetailPage::Testing::flushRedraw(*p);
    QCOMPARE(p->chartStartIndex(), start);
    QCOMPARE(p->chartViewCount(), count);
    // The window the page keeps must also be the one handed to the painter; otherwise the figures
    // would be right and the drawing old.
    QCOMPARE(chart->painter()->startIndex, start);
    QCOMPARE(chart->painter()->viewCount, count);
  }

  // Zooming away from the newest candle keeps the window's centre; one candle
  // changes nothing at all.
  void chartZoomKeepsCentre() {
    const QString id = "ADA-USDT-SWAP";
    script(id, "0.4", "0.4", 200);
    MarketDetailPage* p = open(id);
    QVERIFY(waitUntil([&] { return !p->candlesLoading(); }));
    // The arguments are the scale, the movement in pixels and the plot width. 600 pixels for 60
    // candles make 10 each, so 400 pixels move the start from 140 to 100, clear of the newest
    // candle.
    MarketDetailPage::Testing::onChartScale(*p, 1, 40 * 10.0, 600);  // 40 candles towards older data (slot 10)
    QCOMPARE(p->viewStart(), 100.0);
    // The window 100..160 has its centre at 130; with 30 candles it starts at 130 - 15 = 115.
    MarketDetailPage::Testing::onChartScale(*p, 2, 0, 600);  // 60 -> 30 around the centre 130
    QCOMPARE(p->viewCount(), 30);
    QCOMPARE(p->viewStart(), 115.0);
    // Scripted anew before the interval changes, so the 4H read brings a single candle.
    script(id, "0.4", "0.4", 1);
    MarketDetailPage::Testing::selectBar(*p, "4H");
    QVERIFY(waitUntil([&] { return !p->candlesLoading(); }));
    // Zooms and drags at once; with one candle neither has room to change the window.
    MarketDetailPage::Testing::onChartScale(*p, 3, 50, 600);
    QCOMPARE(p->chartViewCount(), 1);
    QCOMPARE(p->chartStartIndex(), 0);
  }

  // ---- funding ----------------------------------------------------------------------------

  void funding_data() {
    // An invalid QVariant stands for no rate, which differs from a rate of 0.
    QTest::addColumn<QVariant>("rate");
    QTest::addColumn<qint64>("ahead");  // ms, or -1 for none
    QTest::addColumn<QString>("rateText");
    QTest::addColumn<bool>("up");
    QTest::addColumn<QString>("countdown");
    // The rate is a fraction: 0.0001 is 0.01 %, shown with four decimals. The time ahead is 2 h, 5
    // min and 9 s.
    QTest::newRow("positive") << QVariant(0.0001) << qint64((2 * 3600 + 5 * 60 + 9) * 1000) << "+0.0100%" << true << "02:05:09";
    // Hours go on past 24 instead of turning into days.
    QTest::newRow("negative") << QVariant(-0.00025) << qint64(30 * 3600 * 1000LL) << "-0.0250%" << false << "30:00:00";
    // A time already past stops at zero and does not count below it. A missing rate takes the
    // rising colour.
    QTest::newRow("none, past") << QVariant() << qint64(-5000) << "--" << true << "00:00:00";
    // -1 means no time at all and gives dashes, while a rate of 0 is shown with a plus.
    QTest::newRow("no time") << QVariant(0.0) << qint64(-1) << "+0.0000%" << true << "--:--:--";
  }
  void funding() {
    QFETCH(QVariant, rate);
    QFETCH(qint64, ahead);
    QFETCH(QString, rateText);
    QFETCH(bool, up);
    QFETCH(QString, countdown);
    FundingCountdownCard card;
    card.setClock(testClock());
    std::optional<QDateTime> next;
    if (ahead != -1) next = QDateTime::fromMSecsSinceEpoch(clock + ahead);
    const QColor upC = ColorPref::instance().upColor(), downC = ColorPref::instance().downColor();
    card.setValues(rate.isValid() ? std::optional<double>(rate.toDouble()) : std::nullopt, next, upC, downC);
    QCOMPARE(card.rateText(), rateText);
    QCOMPARE(card.rateColour(), up ? upC : downC);
    QCOMPARE(FundingCountdownCard::Testing::countdown(card), countdown);
    // The timer runs only while the card is shown: showing starts it and hiding stops it, so a
    // card out of sight causes no work.
    card.show();
    QVERIFY(card.ticking());
    if (ahead > 1000) {
      clock += 1000;
      const QString later = FundingCountdownCard::Testing::countdown(card);
      // Comparing as text works because the fields have two digits each: "02:05:08" sorts before
      // "02:05:09" and "29:59:59" before "30:00:00".
      QVERIFY(later < countdown);
    }
    card.hide();
    QVERIFY(!card.ticking());
  }

  // ---- book, imbalance, trades -------------------------------------------------------------

  void imbalance_data() {
    QTest::addColumn<double>("ratio");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("green");
    QTest::addColumn<int>("greenPart");
    // Exactly one half still belongs to the bids' side and is green.
    QTest::newRow("half") << 0.5 << "50.0%" << true << 500;
    // The colour follows the exact ratio and not the rounded text: 0.4996 reads 50.0% yet is red.
    // Its part of the bar rounds from 499.6 to 500.
    QTest::newRow("just under") << 0.4996 << "50.0%" << false << 500;
    QTest::newRow("all bids") << 1.0 << "100.0%" << true << 1000;
    QTest::newRow("all asks") << 0.0 << "0.0%" << false << 0;
  }
  void imbalance() {
    QFETCH(double, ratio);
    QFETCH(QString, text);
    QFETCH(bool, green);
    QFETCH(int, greenPart);
    ImbalanceCard card;
    card.setValues(ratio, 123456789, 56000);
    QCOMPARE(card.ratioText(), text);
    QCOMPARE(card.ratioColour(), QColor::fromRgba(green ? 0xFF00E388 : 0xFFFF6363));
    // The bar is split in thousandths; the second part is what the first leaves, so the two fill
    // it without a gap.
    QCOMPARE(card.barParts().first, greenPart);
    QCOMPARE(card.barParts().second, 1000 - greenPart);
    QCOMPARE(card.bidsText(), t("mktd_bids") + " $1.23亿");
    QCOMPARE(card.asksText(), t("mktd_asks") + " $5.6万");
  }

  // The imbalance read takes the last entry of "items"; the book tab draws
  // depth bars against the largest size of both sides.
  // The turnover of a spot pair is its volume as the exchange gives it (in
  // USDT); a swap's volume is in coins and is multiplied by the price.
  void turnoverBySort_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("vol");
    QTest::addColumn<QString>("turnover");
    // 46,000,000 is already the turnover; divided by 10,000 it reads 4600.0. Multiplying by the
    // price would give about six times as much.
    QTest::newRow("spot") << "UNI-USDT" << "46000000" << "$4600.0万";
    // 7,500,000 coins x 6.1 = 45,750,000, which reads 4575.0 in units of ten thousand.
    QTest::newRow("swap") << "UNI-USDT-SWAP" << "7500000" << "$4575.0万";
  }
  void turnoverBySort() {
    QFETCH(QString, id);
    QFETCH(QString, vol);
    QFETCH(QString, turnover);
    script(id);
    h.server.on("GET", "/api/market/ticker/" + id, Answer::json(tickerAnswer(id, "6.1", "6", "6.5", "5.9", vol)));
    MarketDetailPage* p = open(id);
    settle(p);
    QCOMPARE(p->statValue(3)->text(), turnover);
  }

  // Book and trade sizes of a swap count contracts: shown in coins by the
  // contract value of the exchange's instrument list, or named as contracts
  // while it is not known, never contracts under the coin's name. The book
  // is the exchange's documented books5 snapshot.
  void amountsInCoinsOrContracts_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("ctVal");  // empty: the list does not name it
    QTest::addColumn<QString>("bestAsk");
    QTest::addColumn<QString>("trade");
    QTest::addColumn<QString>("title");
    // 55154 contracts of 0.1 coin are 5,515.4 coins, and the trade of 12 contracts is 1.2 coins.
    QTest::newRow("contract value known") << "BCH-USDT-SWAP" << "0.1" << "5,515.40" << "1.20" << "amount BCH";
    QTest::newRow("one coin a contract") << "LTC-USDT-SWAP" << "1" << "55,154.00" << "12.00" << "amount LTC";
    // No instrument list sent in these tests names ORDI, so an earlier row cannot have supplied
    // its contract value.
    QTest::newRow("not known: contracts") << "ORDI-USDT-SWAP" << "" << "55,154.00" << "12.00" << "contracts";
    // Spot sizes are coins already, so a missing contract value changes neither the figures nor
    // the title.
    QTest::newRow("spot: coins") << "BCH-USDT" << "" << "55,154.00" << "12.00" << "amount BCH";
  }
  void amountsInCoinsOrContracts() {
    QFETCH(QString, id);
    QFETCH(QString, ctVal);
    QFETCH(QString, bestAsk);
    QFETCH(QString, trade);
    QFETCH(QString, title);
    const QString coin = id.section('-', 0, 0);
    script(id, "111.05", "110");
    MarketDetailPage* p = open(id);
    settle(p);
    const bool swap = id.endsWith("-SWAP");
    // Like subscribedBook(), but for any channel: the instrument list is subscribed by type,
    // "SWAP", and not by instrument.
    const auto subscribed = [&](const QString& channel, const QString& arg) {
      for (int c = 0; c < feed->connectionCount(); ++c)
        if (feed->subscriptions(c).contains({channel, arg})) return true;
      return false;
    };
    QVERIFY(waitUntil([&] { return subscribedBook(id); }));
    QCOMPARE(subscribed("instruments", "SWAP"), swap);
    // Left out when the row has no contract value, which keeps the page in its state of not
    // knowing it.
    if (!ctVal.isEmpty())
      feed->sendText(QString::fromUtf8(QJsonDocument(QJsonObject{
          {"arg", QJsonObject{{"channel", "instruments"}, {"instType", "SWAP"}}},
          {"data", QJsonArray{QJsonObject{{"instType", "SWAP"}, {"instId", id}, {"ctVal", ctVal}, {"ctValCcy", coin},
                                          {"ctType", "linear"}, {"ctMult", "1"}, {"state", "live"}}}}}).toJson(QJsonDocument::Compact)));
    QString book = QString::fromLatin1(R"({"arg":{"channel":"books5","instId":"BCH-USDT-SWAP"},"data":[{"asks":[["111.06","55154","0","2"],["111.07","53276","0","2"],["111.08","72435","0","2"],["111.09","70312","0","2"],["111.1","67272","0","2"]],"bids":[["111.05","57745","0","2"],["111.04","57109","0","2"],["111.03","69563","0","2"],["111.02","71248","0","2"],["111.01","65090","0","2"]],"instId":"BCH-USDT-SWAP","ts":"1670324386802","seqId":363996337}]})");
    // Replaces the id in both places, the argument and the data; with only one changed the frame
    // would contradict itself.
    feed->sendText(book.replace("BCH-USDT-SWAP", id));
    feed->pushFrame("trades", id, QJsonArray{QJsonObject{{"instId", id}, {"tradeId", "130639474"}, {"px", "111.05"},
                                                         {"sz", "12"}, {"side", "buy"}, {"ts", "1630048897897"}}});
    QVERIFY(waitUntil([&] { return p->asks().size() == 5 && !p->trades().isEmpty(); }));
    // The contract value arrives in a frame of its own, so it is waited for apart from the book.
    // Rows without one have nothing to wait for.
    QVERIFY(waitUntil([&] { return ctVal.isEmpty() || p->coinsPerSize().has_value(); }));
    MarketDetailPage::Testing::flushRedraw(*p);
    // The best ask is the last of the asks drawn top to bottom.
    QCOMPARE(p->bookView()->askRows().last().right, bestAsk);
    QCOMPARE(p->tradesView()->rows().first().right, trade);
    const QString want = title == "contracts" ? t("mktd_amount_cont") : t("mktd_amount").replace("{symbol}", coin);
    QCOMPARE(p->bookAmountTitle()->text(), want);
    QCOMPARE(p->tradesAmountTitle()->text(), want);
    // Conversion happens on drawing only. The book holds the sizes as sent, so a contract value
    // that arrives later can still be applied to them.
    QCOMPARE(p->bids().first().size, 57745.0);  // kept as received
  }

  // Leaving the screen gives its subscriptions back: the feed unsubscribes
  // the instrument (and the instrument list) no other screen shows, in one
  // frame.
  void unsubscribesWhenLeft() {
    const QString id = "KAS-USDT-SWAP";
    script(id);
    MarketDetailPage* p = open(id);
    settle(p);
    // There must be a subscription before giving it back can be seen.
    QVERIFY(waitUntil([&] { return subscribedBook(id); }));
    // Compared as exact text, so the order of the channels and their being in a single frame are
    // part of the check. arg() fills every %1 with the same id.
    const QString gone = QStringLiteral(R"({"op":"unsubscribe","args":[{"channel":"tickers","instId":"%1"},{"channel":"books5","instId":"%1"},{"channel":"trades","instId":"%1"},{"channel":"instruments","instType":"SWAP"}]})").arg(id);
    // Leaves the screen early; cleanup() calls it once more after the test.
    h.finish();
    QVERIFY2(waitUntil([&] { return feed->texts().contains(gone); }), qPrintable(feed->texts().join("\n")));
    QVERIFY(!subscribedBook(id));
  }

  // An instrument the exchange refused says it has no live data.
  void refusedInstrumentHasNoLiveData() {
    const QString id = "NOPE-USDT-SWAP";
    script(id);
    MarketDetailPage* p = open(id);
    settle(p);
    QVERIFY(p->liveNote()->isHidden());
    // The refusal answers a subscription, so it is sent only after the page has made one.
    QVERIFY(waitUntil([&] { return subscribedBook(id); }));
    // Announced before the frame is sent, since the warning is logged as it arrives. The test also
    // fails if the warning never comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("quote feed: error 60018"));
    // The instrument is named only within the message text, and the apostrophe is sent as a JSON
    // escape, so the text has to be decoded before it is searched.
    feed->sendText(R"({"event":"error","code":"60018","msg":"Wrong URL or channel:tickers,instId:NOPE-USDT-SWAP doesn)"
                   R"(\u0027t exist","connId":"a4d3ae55"})");
    QVERIFY(waitUntil([&] { return !p->liveNote()->isHidden(); }));
    QCOMPARE(p->liveNote()->text(), t("mktd_no_live"));
    QCOMPARE(p->priceLabel()->text(), "$100");  // the last figures stay
  }

  // While the feed is down the figures stay, marked as not live.
  void staleNoteWhileTheFeedIsDown() {
    // TickerWs is one instance shared by all tests, so the changed timing is put back in the last
    // line of this test.
    TickerWs::Testing::setTiming(TickerWs::instance(), {std::chrono::milliseconds(5000), std::chrono::milliseconds(20), {}});
    const QString id = "DOT-USDT-SWAP";
    script(id, "4.2", "4");
    MarketDetailPage* p = open(id);
    settle(p);
    // Starts from a feed that is subscribed and live, so the note seen later comes from the stop
    // and not from a connection still being made.
    QVERIFY(waitUntil([&] { return subscribedBook(id) && !TickerWs::instance().isStale(); }));
    MarketDetailPage::Testing::flushRedraw(*p);
    QVERIFY(p->liveNote()->isHidden());
    // Kept before stopping, because the feed has to come back on the same port: the client goes on
    // using the address set in initTestCase().
    const quint16 port = feed->port();
    feed->stop();
    QVERIFY(waitUntil([&] { return !p->liveNote()->isHidden(); }));
    QCOMPARE(p->liveNote()->text(), t("mkt_feed_stale"));
    QCOMPARE(p->priceLabel()->text(), "$4.2");
    QVERIFY(feed->start(port));
    // The client reconnects by itself, so the note goes away without any action on the page.
    QVERIFY(waitUntil([&] { return p->liveNote()->isHidden(); }, 30000));
    TickerWs::Testing::setTiming(TickerWs::instance(), {});
  }

  void bookTab() {
    const QString id = "BNB-USDT-SWAP";
    script(id, "600", "590");
    // The largest size on either side is 8, so bars are size / 8: the bids give 2 / 8 = 0.25 and 4
    // / 8 = 0.5, the asks 1 and, for size 0, nothing.
    h.server.on("GET", "/api/market/books/" + id,
                Answer::json(booksAnswer({{100.4, 2}, {100.3, 4}}, {{100.5, 8}, {100.6, 0}})));
    // Two entries, of which only the last may count: 0.61 and not 0.2. One amount is a number and
    // the other text, and both have to be read.
    h.server.on("GET", "/api/market-overview/orderbook",
                Answer::json(QJsonObject{{"items", QJsonArray{QJsonObject{{"bid_ratio", 0.2}},
                                                              QJsonObject{{"bid_ratio", 0.61}, {"bids_usd", 56000},
                                                                          {"asks_usd", "950"}}}}}));
    MarketDetailPage* p = open(id);
    QVERIFY(waitUntil([&] { return p->bidRatio().has_value() && p->asks().size() == 2; }));
    MarketDetailPage::Testing::flushRedraw(*p);
    QCOMPARE(*p->bidRatio(), 0.61);
    QCOMPARE(p->imbalanceCard()->bidsText(), t("mktd_bids") + " $5.6万");
    QCOMPARE(p->imbalanceCard()->asksText(), t("mktd_asks") + " $950.00");
    OrderBookView* book = p->bookView();
    QCOMPARE(book->askRows().size(), 2);
    // Asks are given best first and drawn the other way round, so index 0 holds 100.6 and index 1
    // the best ask.
    QCOMPARE(book->askRows()[0].left, "100.6");  // highest ask on top
    QCOMPARE(book->askRows()[0].bar, 0.0);
    QCOMPARE(book->askRows()[1].bar, 1.0);
    QCOMPARE(book->bidRows()[0].left, "100.4");
    QCOMPARE(book->bidRows()[0].bar, 0.25);
    QCOMPARE(book->bidRows()[1].bar, 0.5);
    QCOMPARE(book->askRows()[1].colour, ColorPref::instance().downColor());
    QCOMPARE(book->bidRows()[0].colour, ColorPref::instance().upColor());
    // The middle row shows the ticker's last price, 600 here, and not a price worked out from the
    // book around 100.
    QCOMPARE(book->middle().left, "600");
    // The spread is best ask less best bid, 100.5 - 100.4 = 0.1. Only the start is compared, so
    // what follows the figure is left open.
    QVERIFY(book->middle().right.startsWith(t("mktd_spread") + " 0.1"));
    QVERIFY(p->bookWaiting()->isHidden());
  }

  void tradesCap() {
    const QString id = "LINK-USDT-SWAP";
    script(id, "15", "15");
    h.server.on("GET", "/api/market/trades/" + id, Answer::json(tradesAnswer(id, 60)));
    MarketDetailPage* p = open(id);
    // A REST answer is kept whole, all 60; the cap of 50 takes effect when a live trade is added.
    QVERIFY(waitUntil([&] { return p->trades().size() == 60; }));
    MarketDetailPage::Testing::flushRedraw(*p);
    QCOMPARE(p->tradesView()->rows().size(), 60);
    QCOMPARE(p->tradesView()->rows()[1].colour, ColorPref::instance().downColor());  // "sell"
    QVERIFY(waitUntil([&] { return subscribedBook(id); }));
    // Another instrument's trade is sent first; it must neither be added nor set off the cap.
    pushTrade("OTHER-USDT-SWAP", 1);
    pushTrade(id, 16.5, "");
    QVERIFY(waitUntil([&] { return p->trades().size() == 50; }));
    MarketDetailPage::Testing::flushRedraw(*p);
    QCOMPARE(p->trades().first().price, 16.5);
    // The new trade takes the first place and 49 old ones remain, priced 100 to 148.
    QCOMPARE(p->trades().last().price, 100.0 + 48);  // the oldest ones dropped
    // Only "buy" gets the rising colour; a trade without a side is drawn like a sell.
    QCOMPARE(p->tradesView()->rows().first().colour, ColorPref::instance().downColor());  // empty side
    // An empty REST answer keeps the list.
    h.server.on("GET", "/api/market/trades/" + id, Answer::json(envelope(QJsonArray())));
    // Awaited, so the empty answer has been handled by the time the list is counted.
    await(MarketDetailPage::Testing::fillOnce(*p));
    QCOMPARE(p->trades().size(), 50);
  }

  // ---- open interest -----------------------------------------------------------------------

  void findNumber_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QVariant>("number");
    QTest::newRow("data list, text") << QByteArray(R"({"data":[{"openInterest":"123.5"}]})") << QVariant(123.5);
    // A key that is present but null does not end the search; it moves on to "value".
    QTest::newRow("data map, null then value") << QByteArray(R"({"data":{"oi":null,"value":7}})") << QVariant(7.0);
    // With no known key the members are tried in the order received: "b" is no number, so "z"
    // gives 3 before "a" is reached. Sorting the keys would give 9.
    QTest::newRow("received order") << QByteArray(R"({"b":"x","z":3,"a":9})") << QVariant(3.0);
    QTest::newRow("empty list") << QByteArray("[]") << QVariant();
    QTest::newRow("text") << QByteArray(R"("12e3")") << QVariant(12000.0);
    // Among known keys the function's own order of preference decides, not the order in the
    // answer: open_interest wins although it comes last.
    QTest::newRow("key order wins") << QByteArray(R"({"value":1,"oiUsd":2,"open_interest":"3"})") << QVariant(3.0);
    // Neither a word nor true counts as a number, so the result is empty and not 0 or 1.
    QTest::newRow("nothing") << QByteArray(R"({"a":"x","b":true})") << QVariant();
    QTest::newRow("inf is no number") << QByteArray(R"({"openInterest":"inf"})") << QVariant();
  }
  void findNumber() {
    QFETCH(QByteArray, json);
    QFETCH(QVariant, number);
    // JsonNode is used rather than QJsonObject, which sorts its keys and would lose the received
    // order.
    const auto node = JsonNode::parse(json);
    QVERIFY(node);
    const std::optional<double> got = MarketDetailReads::findNumber(*node);
    QCOMPARE(got.has_value(), number.isValid());
    if (got) QCOMPARE(*got, number.toDouble());
  }

  void openInterestCard_data() {
    QTest::addColumn<QJsonObject>("answer");
    QTest::addColumn<QString>("shown");  // empty: hidden
    QTest::newRow("wan") << QJsonObject{{"open_interest_usd", "56000"}} << "$5.6万";
    // Zero hides the card just as a missing number does, so no "$0" is shown.
    QTest::newRow("zero") << QJsonObject{{"openInterest", 0}} << "";
    QTest::newRow("no number") << QJsonObject{{"note", "n/a"}} << "";
  }
  void openInterestCard() {
    QFETCH(QJsonObject, answer);
    QFETCH(QString, shown);
    // A lower-case symbol makes it visible which of the two reads changes the case.
    const QString id = "btc-USDT-SWAP";
    script(id);
    h.server.on("GET", "/api/market-overview/open-interest", Answer::json(answer));
    MarketDetailPage* p = new MarketDetailPage(id, "btc");
    p->setClock(testClock());
    (void)h.open(p);
    QVERIFY(waitUntil([&] { return !h.server.requests("GET", "/api/market-overview/open-interest").isEmpty(); }));
    settle(p);
    // Asked with the symbol as held; the imbalance read upper-cases it.
    QCOMPARE(h.server.requests("GET", "/api/market-overview/open-interest").first().path,
             QByteArray("/api/market-overview/open-interest?symbol=btc"));
    QCOMPARE(h.server.requests("GET", "/api/market-overview/orderbook").first().path,
             QByteArray("/api/market-overview/orderbook?symbol=BTCUSDT&exchange=Binance&interval=1h&limit=1"));
    // The card's visibility is asked relative to the page, so it does not depend on whether the
    // page's window is on screen.
    QCOMPARE(p->openInterestCard()->isVisibleTo(p), !shown.isEmpty());
    if (!shown.isEmpty()) QCOMPARE(p->openInterestValue()->text(), shown);
  }

  // ---- switcher -------------------------------------------------------------------------------

  void switcherPrices_data() {
    QTest::addColumn<double>("last");
    QTest::addColumn<double>("open");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("change");
    // Below one the price has four decimals. An opening price of 0 gives a change of 0 instead of
    // a division by it.
    QTest::newRow("small") << 0.5 << 0.0 << "$0.5000" << "+0.00%";
    QTest::newRow("tens") << 25.0 << 20.0 << "$25.00" << "+25.00%";
    QTest::newRow("grouped") << 65000.0 << 66000.0 << "$65,000.00" << "-1.52%";
    // A last price of 0 counts as no price, but the change is still worked out from it: (0 - 1) /
    // 1 = -100 %.
    QTest::newRow("none") << 0.0 << 1.0 << "--" << "-100.00%";
    // Coins far below a cent keep four significant digits, never "$0.0000".
    QTest::newRow("PEPE") << 0.000012341 << 0.000011289 << "$0.00001234" << "+9.32%";
    // The fifth digit is cut with rounding: 24125 becomes 2413.
    QTest::newRow("SHIB") << 0.000024125 << 0.0000235 << "$0.00002413" << "+2.66%";
    QTest::newRow("tiny tie away from zero") << 0.000001234500000000001 << 0.0 << "$0.000001235" << "+0.00%";
    // NaN spreads through the arithmetic, so both texts have to catch it and fall back to dashes.
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 1.0 << "--" << "--";
  }
  void switcherPrices() {
    QFETCH(double, last);
    QFETCH(double, open);
    QFETCH(QString, price);
    QFETCH(QString, change);
    QCOMPARE(SymbolSwitcherSheet::Testing::priceText(last), price);
    QCOMPARE(SymbolSwitcherSheet::Testing::changeText(last, open), change);
  }

  void switcherSheet() {
    installDemoMarket(h.server);
    // Spot tickers include a pair quoted in another coin, which is left out.
    QJsonObject spot = demoTickersAnswer("SPOT");
    QJsonArray data = spot.value("data").toArray();
    // Its volume is large enough to put it at the top of the list if pairs in other coins were let
    // through.
    data.append(QJsonObject{{"instId", "ETH-BTC"}, {"last", "0.05"}, {"open24h", "0.05"},
                            {"high24h", "0"}, {"low24h", "0"}, {"volCcy24h", "999999999"}});
    // toArray() gave a copy, so the longer list has to be put back into the answer.
    spot.insert("data", data);
    Answer slowSpot = Answer::json(spot);
    // Slow enough for the test to go back to swaps before the spot answer is in.
    slowSpot.delayMs = 250;
    h.server.on("GET", "/api/market/tickers?inst_type=SPOT", slowSpot);
    MarketDetailPage* p = open("BTC-USDT-SWAP");
    settle(p);
    (void)MarketDetailPage::Testing::openSwitcher(*p);
    SymbolSwitcherSheet* sheet = nullptr;
    // `sheet` is assigned within the condition and is used only after the wait has succeeded.
    QVERIFY(waitUntil([&] { return (sheet = openSheet()) && sheet->tickers().has_value(); }));
    QCOMPARE(sheet->type(), "SWAP");
    QStringList ids = sheet->shownIds();
    QVERIFY(ids.size() > 10);
    QCOMPARE(ids.first(), "BTC-USDT-SWAP");  // largest turnover first
    QVERIFY(h.screenshot("market_detail_switcher"));
    // A late spot answer does not land under the swap button.
    SymbolSwitcherSheet::Testing::selectType(*sheet, "SPOT");
    // The choice clears the old list at once, so swap rows are not shown under the spot button
    // while the answer is awaited.
    QVERIFY(sheet->spinnerShown());
    SymbolSwitcherSheet::Testing::selectType(*sheet, "SWAP");
    QVERIFY(waitUntil([&] { return sheet->tickers().has_value(); }));
    // 400 ms outlasts the 250 ms delay, so the late spot answer has come in before the list is
    // looked at.
    QTest::qWait(400);
    QCOMPARE(sheet->type(), "SWAP");
    for (const OkxTicker& tk : *sheet->tickers()) QVERIFY(tk.instId.endsWith("-SWAP"));
    SymbolSwitcherSheet::Testing::selectType(*sheet, "SPOT");
    QVERIFY(waitUntil([&] { return sheet->tickers().has_value(); }, 3000));
    for (const QString& id : sheet->shownIds()) QVERIFY2(id.endsWith("-USDT"), qPrintable(id));
    // The spaces and the small letters are deliberate: the search trims its text and ignores case.
    sheet->searchField()->setText("  eth ");
    ids = sheet->shownIds();
    QVERIFY(ids.contains("ETH-USDT"));
    // The search looks at the coin only, the part before the first dash, not at the quote
    // currency.
    for (const QString& id : ids) QVERIFY(id.section('-', 0, 0).contains("ETH"));
    sheet->searchField()->setText("QQQZZZ");
    QVERIFY(sheet->shownIds().isEmpty());
    QVERIFY(sheet->noMatchLabel()->isVisible());
    // Picking the instrument shown only closes the sheet.
    SymbolSwitcherSheet::Testing::selectType(*sheet, "SWAP");
    QVERIFY(waitUntil([&] { return sheet->tickers().has_value(); }));
    // The search text stays when the type changes, so it is cleared to bring the row tapped below
    // back into the list.
    sheet->searchField()->clear();
    h.server.clearRequests();
    tap(sheet->rowOf("BTC-USDT-SWAP"));
    QVERIFY(waitUntil([&] { return BottomSheet::shownIn(h.app.get()).isEmpty(); }));
    QCOMPARE(p->instId(), "BTC-USDT-SWAP");
    QTest::qWait(50);
    // The requests were cleared before the tap, so any candle read here would mean the page
    // reloaded the instrument it already showed.
    QVERIFY(paths("/api/market/candles/").isEmpty());
    // Picking another switches in place, keeping the interval.
    MarketDetailPage::Testing::selectBar(*p, "4H");
    (void)MarketDetailPage::Testing::openSwitcher(*p);
    // Waits for rows and not only for the sheet, because rowOf() needs the row to exist.
    // openSheet() passes over a sheet still closing.
    QVERIFY(waitUntil([&] { return (sheet = openSheet()) && !sheet->shownIds().isEmpty(); }));
    tap(sheet->rowOf("SOL-USDT-SWAP"));
    // The page stays the same object and changes its instrument, so `p` remains valid.
    QVERIFY(waitUntil([&] { return p->instId() == "SOL-USDT-SWAP" && !p->candlesLoading(); }));
    QCOMPARE(p->symbol(), "SOL");
    QCOMPARE(p->bar(), "4H");
    QVERIFY(!paths("/api/market/candles/SOL-USDT-SWAP?bar=4H").isEmpty());
  }

  // ---- header actions ---------------------------------------------------------------------------

  void headerActions() {
    script("ETH-USDT-SWAP");
    MarketDetailPage* p = open("ETH-USDT-SWAP");
    settle(p);
    // No AI hook installed: its placeholder page opens.
    installAiKlineReport({});
    tap(p->aiButton());
    // With no hook installed, any screen other than the detail page will do; the next line checks
    // that it shows some text.
    QVERIFY(waitUntil([&] { return h.app->topScreen() != p; }));
    QVERIFY(h.app->topScreen()->findChildren<QLabel*>().size() > 0);
    // Back on the detail page before the second button is tried; a tap on a covered page would
    // prove nothing.
    popScreen(h.app->topScreen());
    QVERIFY(waitUntil([&] { return h.app->topScreen() == p; }));
    // The watch button opens the coin's alerts.
    h.server.on("GET", "/api/price-alerts", Answer::json(QJsonArray()));
    tap(p->watchButton());
    PriceAlertsPage* alerts = nullptr;
    QVERIFY(waitUntil([&] { return (alerts = h.top<PriceAlertsPage>()) != nullptr; }));
    // The coin is filled in from the page, without its quote currency.
    QCOMPARE(alerts->symbolField()->text(), "ETH");
  }

  // ---- screenshots --------------------------------------------------------------------------------

  // A coin priced far below a cent: the axis labels carry the digits the
  // price needs and stay inside the chart.
  void lowPricedChartScreenshot() {
    // Set before the page opens, which takes its clock's time from this member; the demo data runs
    // on real time.
    clock = QDateTime::currentMSecsSinceEpoch();
    installDemoMarket(h.server);
    MarketDetailPage* p = open("PEPE-USDT-SWAP");
    QVERIFY(waitUntil([&] { return !p->candlesLoading(); }));
    settle(p, 300);
    QVERIFY(h.screenshot("market_detail_chart_pepe"));
  }

  void screenshots() {
    clock = QDateTime::currentMSecsSinceEpoch();  // the demo funding time is real
    installDemoMarket(h.server);
    // Live demo pushes begin before the page opens, so the book can be drawn from a push and not
    // only from REST.
    feed->startDemo(200);
    MarketDetailPage* p = open("BTC-USDT-SWAP");
    // Waits for the slower extras as well, so the picture shows the imbalance and funding cards
    // filled.
    QVERIFY(waitUntil([&] { return !p->candlesLoading() && p->bidRatio() && p->fundingRate(); }));
    QVERIFY(waitUntil([&] { return p->lastBookAt().has_value(); }));
    settle(p, 300);
    QVERIFY(h.screenshot("market_detail_chart"));
    p->selectTab(1);
    // A short settle is enough after a tab change, since the data is there and only the redraw is
    // awaited.
    settle(p, 50);
    QVERIFY(h.screenshot("market_detail_book"));
    p->selectTab(2);
    settle(p, 50);
    QVERIFY(h.screenshot("market_detail_trades"));
    // The feed is shared by all tests and both languages, so the demo pushes must end here or they
    // would reach later pages.
    feed->stopDemo();
  }
};

QTEST_MAIN(TestMarketDetailPage)
#include "test_market_detail_page.moc"
