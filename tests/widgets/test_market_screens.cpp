// The market overview, market list and terminal screens against the fake
// back-end and the fake quote feed, in English and simplified Chinese: rows
// and their formats, live pushes, sorting and categories, the sector fill
// with its spot fallback, loads that fail showing "--" and empty bars, the
// overview cache, late answers after a screen closed, and screenshots of the
// three screens in the desktop shell with demo data and after every load
// failed (<build>/screenshots/market_*.png).
#include "core/first_frame.h"
#include "core/l10n.h"
#include "core/prefs.h"
#include "core/tr.h"
#include "frame/adaptive_shell.h"
#include "frame/desktop_shell.h"
#include "frame/routes.h"
#include "frame/screens_registry.h"
#include "pages/market/home_market_page.h"
#include "pages/market/home_overview_page.h"
#include "pages/market/home_terminal_page.h"
#include "pages/market/market_widgets.h"
#include "testing/home_market_page_testing.h"
#include "testing/ticker_ws_testing.h"
#include "ui/zr_label.h"
#include "ui/zr_section_header.h"
#include "testing/zr_data_testing.h"
#include "ui/theme.h"
#include "ui/zr_delta_badge.h"
#include "ui/zr_pill.h"
#include "ui/zr_progress_bar.h"
#include "services/market/zr_data.h"
#include "demo/market.h"
#include "fake_quote_feed.h"
#include "screen_host.h"

#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScopeGuard>
#include <QtTest>

using namespace zr;
using namespace zr::test;

namespace {

// Builds one ticker in the back-end's shape, with its figures as strings. The low is set to the
// opening price, so a test that needs a separate low must build its own object. Precision 12 keeps
// 64213.5 exact.
QJsonObject tickerJson(const QString& id, double last, double open, double high, double vol) {
  return QJsonObject{{"instId", id},
                     {"last", QString::number(last, 'g', 12)},
                     {"open24h", QString::number(open, 'g', 12)},
                     {"high24h", QString::number(high, 'g', 12)},
                     {"low24h", QString::number(open, 'g', 12)},
                     {"volCcy24h", QString::number(vol, 'g', 12)}};
}

// Wraps a payload in the envelope of the exchange routes, with code "0" beside the data. The
// market-overview routes are scripted without it.
QJsonObject dataOf(const QJsonValue& data) { return QJsonObject{{"code", "0"}, {"data", data}}; }

// Every visible label's text under a widget.
QStringList visibleTexts(QWidget* root) {
  // Duplicates are kept, because several tests count how often "--" appears. isVisibleTo(root)
  // leaves out labels under a hidden ancestor, yet does not need the root itself to be on screen.
  QStringList out;
  for (QLabel* l : root->findChildren<QLabel*>())
    if (l->isVisibleTo(root)) out << l->text();
  return out;
}

// The split bars under a widget.
QList<SplitBar*> bars(QWidget* root) {
  QList<SplitBar*> out;
  // The dynamic_cast goes by C++ type and so works whether or not SplitBar has a meta-object of
  // its own, which findChildren<SplitBar*>() would need. Hidden bars are included too.
  for (QWidget* w : root->findChildren<QWidget*>())
    if (auto* b = dynamic_cast<SplitBar*>(w)) out << b;
  return out;
}

}  // namespace

// All tests share one fake back-end, one quote feed and one data folder. Each test scripts its
// routes first, then builds a screen and waits on its state with waitUntil, since answers and
// pushes arrive through the event loop. A route left unscripted is how a test makes a load fail.
class TestMarketScreens : public QObject {
  Q_OBJECT

  FakeBackend server;
  // Unlike the back-end, the feed is not reset between tests, so connections and subscriptions of
  // an earlier test may still be listed on it.
  FakeQuoteFeed feed;
  // Created in initTestCase() and kept until the test object goes. Preferences written by one test
  // therefore reach the next unless init() removes them.
  std::unique_ptr<TempDataDir> data;

  // The shared ticker list. Turnover is volume times last price: BTC 100000 x 64213.5 = 6.42e9,
  // ETH 3.0e9, SOL 1.42e9, SUI 5.23e7 and DOGE 1. SOL opens at 0 to cover a missing change, and
  // PEPE has the largest turnover of all so that a screen which let it in would show it at the
  // top.
  void scriptMajors() {
    server.on("GET", "/api/market/tickers",
              Answer::json(dataOf(QJsonArray{
                  tickerJson("ETH-USDT-SWAP", 3000, 3100, 3200, 1e6),
                  tickerJson("BTC-USDT-SWAP", 64213.5, 60000, 65000, 1e5),
                  tickerJson("BTC-USD-SWAP", 64200, 60000, 65000, 10),
                  tickerJson("SOL-USDT-SWAP", 142.1, 0, 150, 1e7),
                  tickerJson("SUI-USDT-SWAP", 0.523, 0.5, 0.6, 1e8),
                  tickerJson("DOGE-USDT-SWAP", 0.1, 0.1, 0.2, 10),
                  tickerJson("PEPE-USDT-SWAP", 1, 1, 1, 1e12)})));
  }
  // Scripts the overview cards that the overview and the terminal both read. With liquidationList
  // the liquidations come as a plain array with a stray number in it and no long and short parts;
  // without it they come as an object of lists with both parts.
  void scriptOverviewCards(bool liquidationList = false) {
    server.on("GET", "/api/market-overview/sentiment",
              Answer::raw(200, R"({"fear_greed": {"score": 1, "value": 55.5}, "history": [40, 50, 60, 70, 80, 90, 20, 23]})"));
    // The two shares leave 100 - 54.31 - 17.08 = 28.61 for the other coins, which the terminal
    // test expects as 28.6%.
    server.on("GET", "/api/market-overview/global-stats",
              Answer::json(QJsonObject{{"total_market_cap_usd", 2.43e12}, {"total_volume_usd", 8.7e10},
                                       {"market_cap_change_pct_24h", -1.5}, {"btc_dominance", 54.31},
                                       {"eth_dominance", 17.08}}));
    server.on("GET", "/api/market-overview/long-short-ratio",
              Answer::json(QJsonObject{{"long_pct", 62.5}, {"short_pct", 37.5}}));
    // Two lists in one object: the first received ("rows") is the one read.
    if (liquidationList)
      server.on("GET", "/api/market-overview/liquidations/exchange-list",
                Answer::raw(200, R"({"data": [{"exchange": "OKX", "liquidation_usd": 400000000, "count": 12}, 3]})"));
    else server.on("GET", "/api/market-overview/liquidations/exchange-list",
              Answer::raw(200, R"({"data": {"rows": [{"exchange": "All", "liquidationUsd": 1e12},
                                   {"exchange": "OKX", "longLiquidationUsd": 300000000, "shortLiquidationUsd": 100000000,
                                    "liquidation_usd": 400000000, "count": 12}],
                                   "archive": [{"exchange": "X", "liquidationUsd": 5}]}})"));
    // The first rate is a fraction: 0.0001 x 100 gives the +0.0100% expected on both screens.
    server.on("GET", "/api/market-overview/funding/exchange-rates",
              Answer::raw(200, R"({"data": [{"fundingRate": 0.0001}, {"rate": 0.01}]})"));
    server.on("GET", "/api/market-overview/indicators",
              Answer::raw(200, R"({"indicators": [{"key": "altcoin_season", "value": 74.6, "change_1d": -2}]})"));
    server.on("GET", "/api/market-overview/whale-alerts",
              Answer::raw(200, R"({"alerts": [{"symbol": "ETH", "user": "0x1234567890abcdef", "position_value_usd": 123456789,
                                   "position_action": 2}]})"));
  }

 private slots:
  // QtTest runs this once before the first test. Server and feed must be started first, because
  // their URLs are only then known, and the environment must be set before any screen or service
  // is built that reads it.
  void initTestCase() {
    data = std::make_unique<TempDataDir>();
    QVERIFY(server.start());
    QVERIFY(feed.start());
    qputenv("ZR_BACKEND_URL", server.baseUrl().toUtf8());
    qputenv("ZR_QUOTE_FEED_URL", feed.url().toUtf8());
    registerScreens();
  }
  // QtTest runs this before each test function and each data row. Scripted routes, the recorded
  // requests, ZrData's caches and the stored overview rows would otherwise carry over and break
  // the request counts and the "cache is empty" checks.
  void init() {
    server.reset();
    ZrData::Testing::resetCaches();
    Prefs::remove(QString::fromLatin1(HomeOverviewPage::kCacheKey));
  }

  // ---- overview ------------------------------------------------------------------

  void overviewRowsCardsAndPush_data() {
    // Each row runs the test once more with its language. The expected figures are the same
    // literals in both, while the texts go through zr::tr, so numbers must not change with the
    // language.
    QTest::addColumn<QString>("lang");
    QTest::newRow("en") << "en";
    QTest::newRow("zh-CN") << "zh-CN";
  }
  void overviewRowsCardsAndPush() {
    QFETCH(QString, lang);
    L10n::instance().setCode(lang);
    scriptMajors();
    scriptOverviewCards();
    // Two candles, newest first, with the close in the fifth field: 2, then 1. Turned into time
    // order and scaled between lowest and highest they become the sparkline {0, 1} expected below.
    // A reversed order would give {1, 0}.
    server.onPrefix("GET", "/api/market/candles/BTC-USDT-SWAP",
                    [](const RecordedRequest&) { return Answer::json(dataOf(QJsonArray{QJsonArray{1, 1, 1, 1, "2", 1}, QJsonArray{1, 1, 1, 1, "1", 1}})); });
    ScreenHost host;
    auto* page = host.push(new HomeOverviewPage);
    // loaded() alone is not enough here: the cards fill in from requests of their own, so the wait
    // also names their figures.
    QVERIFY(waitUntil([&] { return page->loaded() && page->state().whales.size() == 1 && page->state().capText &&
                                   page->state().altValue && page->state().fundingText && page->state().liqTotal &&
                                   page->state().longIndexText; }));
    const HomeOverviewPage::State& s = page->state();
    QCOMPARE(s.assets.size(), 4);
    QCOMPARE(s.assets[0].symbol, QStringLiteral("BTC"));
    // 64213.5 / 60000 - 1 = 0.0702, hence +7.02%; for ETH 3000 / 3100 - 1 = -0.0323, hence -3.23%.
    // The rows stand in the fixed order BTC, ETH, SOL, SUI, not in the order of the answer, where
    // ETH comes first.
    QCOMPARE(s.assets[0].price, QStringLiteral("$64,213.50"));
    QCOMPARE(s.assets[0].delta, QStringLiteral("+7.02%"));
    QCOMPARE(s.assets[1].delta, QStringLiteral("-3.23%"));
    QCOMPARE(s.assets[2].delta, QStringLiteral("--"));  // open 0: no change to show
    QVERIFY(!s.assets[2].hasChange);
    // The overview writes prices below one dollar with four decimals, so 0.523 gets a trailing
    // zero.
    QCOMPARE(s.assets[3].price, QStringLiteral("$0.5230"));
    // 55.5 rounds up to 56. The neighbouring "score" of 1 must not be taken for the reading.
    QCOMPARE(*s.sentiScore, QStringLiteral("56"));
    QCOMPARE(*s.sentiLabel, zr::tr("senti_neutral"));
    QCOMPARE(*s.capText, QStringLiteral("$2.43T"));
    QCOMPARE(*s.capChange, QStringLiteral("-1.50%"));
    QVERIFY(!s.capUp);
    // The text is rounded, 62.5 to 63, while the bar keeps the exact share of 0.625.
    QCOMPARE(*s.longIndexText, QStringLiteral("63%"));
    QCOMPARE(*s.longIndexRatio, 0.625);
    // 400000000 is 4.00 in units of 亿, a hundred million, in English as well. The "All" row with
    // 1e12 must not enter the total either. The long share is 300 of 400 million, or 0.75.
    QCOMPARE(*s.liqTotal, QStringLiteral("$4.00亿"));  // the "archive" list is not read
    QCOMPARE(*s.liqLongRatio, 0.75);
    QCOMPARE(*s.fundingText, QStringLiteral("+0.0100%"));
    QCOMPARE(*s.altValue, 74.6);
    // position_action 2 is the code that yields the "reduce" pill.
    QCOMPARE(s.whales[0].tag, zr::tr("whale_pill_reduce"));
    QVERIFY(waitUntil([&] { return page->state().assets[0].spark == QList<double>({0, 1}); }));
    QVERIFY(waitUntil([&] { return visibleTexts(page).contains(QStringLiteral("$2.43T")); }));
    const QStringList texts = visibleTexts(page);
    // 74.6 is shown as 75, and the gap text then reads 0, not a fraction.
    QVERIFY(texts.contains(QStringLiteral("75")));
    QVERIFY(texts.contains(zr::tr("ov_alt_gap").replace("{n}", "0")));
    QVERIFY(texts.contains(zr::tr("ov_long_pays") + " · " + zr::tr("ov_settle_8h")));

    // The cache holds the four rows in display order, without sparklines.
    const std::optional<QList<overview::AssetRow>> cached =
        overview::decodeCache(Prefs::getString(QString::fromLatin1(HomeOverviewPage::kCacheKey)).toUtf8());
    // decodeCache returns an optional, so this check must come before the rows are read.
    QVERIFY(cached);
    QCOMPARE(cached->size(), 4);
    QCOMPARE(cached->at(3).symbol, QStringLiteral("SUI"));

    // A row takes the pushes of its own instrument only: BTC-USDT spot and
    // BTC-USD-SWAP (subscribed by other screens) are other prices of the coin.
    QVERIFY(waitUntil([&] { return feed.openConnections() > 0; }));
    // The two foreign prices go out before the right one. If either were accepted, the wait below
    // could end on $71,000.00 or $72,000.00 and the comparison after it would fail.
    feed.pushTicker("BTC-USDT", 71000, 60000, 72000, 69000, 5);
    feed.pushTicker("BTC-USD-SWAP", 72000, 60000, 73000, 69000, 5);
    feed.pushTicker("BTC-USDT-SWAP", 70000, 70000, 71000, 69000, 5);
    QVERIFY(waitUntil([&] { return page->state().assets[0].price != QStringLiteral("$64,213.50"); }));
    QCOMPARE(page->state().assets[0].price, QStringLiteral("$70,000.00"));
    // The same foreign prices again, now after the right one, to show that they do not overwrite
    // it later. Nothing visible happens when a push is ignored, so a push that does count follows
    // them and is waited for.
    feed.pushTicker("BTC-USDT", 71000, 60000, 72000, 69000, 5);
    feed.pushTicker("BTC-USD-SWAP", 72000, 60000, 73000, 69000, 5);
    feed.pushTicker("SUI-USDT", 9, 9, 9, 9, 5);
    feed.pushTicker("SUI-USDT-SWAP", 0.5, 0.5, 1, 0, 5);  // marks the end of the three
    QVERIFY(waitUntil([&] { return page->state().assets[3].price == QStringLiteral("$0.5000"); }));
    QCOMPARE(page->state().assets[0].price, QStringLiteral("$70,000.00"));
    // Last and open are both 70000: a true change of zero is written "+0.00%", unlike the "--" for
    // a change that cannot be worked out.
    QCOMPARE(page->state().assets[0].delta, QStringLiteral("+0.00%"));
    QVERIFY(waitUntil([&] { return visibleTexts(page).contains(QStringLiteral("$70,000.00")); }));
    // The price still follows the push; only the change is dropped, since it would mean dividing
    // by zero.
    feed.pushTicker("SUI-USDT-SWAP", 0.4, 0, 1, 0, 5);  // open 0 on a push
    QVERIFY(waitUntil([&] { return page->state().assets[3].price == QStringLiteral("$0.4000"); }));
    QCOMPARE(page->state().assets[3].delta, QStringLiteral("--"));
    host.screenshot(QStringLiteral("market_overview_page_") + lang);
  }

  void overviewCacheSeenOnlyAfterAFailedMajorsLoad_data() {
    QTest::addColumn<int>("tickers");  // 0 fails, 1 without any major, 2 with the majors
    QTest::addColumn<bool>("cacheShown");
    QTest::newRow("failed load") << 0 << true;
    QTest::newRow("no major in the list") << 1 << true;
    QTest::newRow("good load") << 2 << false;
  }
  void overviewCacheSeenOnlyAfterAFailedMajorsLoad() {
    QFETCH(int, tickers);
    QFETCH(bool, cacheShown);
    L10n::instance().setCode("en");
    // One stored row with a price that no scripted ticker has, so that "$9.99" on screen can only
    // come from the cache. It must be written before the page is built.
    QList<overview::AssetRow> rows(1);
    rows[0].symbol = "ETH";
    rows[0].price = "$9.99";
    rows[0].delta = "+1.00%";
    Prefs::setString(QString::fromLatin1(HomeOverviewPage::kCacheKey), QString::fromUtf8(overview::encodeCache(rows)));
    // For 0 nothing is scripted, and the tickers request fails. For 1 the answer is good but holds
    // only XRP, which has to count as a failed load of the majors.
    if (tickers == 1)
      server.on("GET", "/api/market/tickers", Answer::json(dataOf(QJsonArray{tickerJson("XRP-USDT-SWAP", 1, 1, 1, 1)})));
    if (tickers == 2) scriptMajors();
    ScreenHost host;
    auto* page = host.push(new HomeOverviewPage);
    QVERIFY(waitUntil([&] { return page->loaded(); }));
    // Leaves time for the labels to be redrawn, and for a stale row to turn up in the case where
    // none may.
    QTest::qWait(50);
    if (cacheShown) {
      QCOMPARE(page->state().assets.size(), 1);
      QCOMPARE(page->state().assets[0].price, QStringLiteral("$9.99"));
      QVERIFY(visibleTexts(page).contains(QStringLiteral("$9.99")));
      // Pushes then update the cached rows; the cache is not written.
      QVERIFY(waitUntil([&] { return feed.openConnections() > 0; }));
      // A change from 1000 to 2000 on the cached ETH row shows that it is subscribed like a loaded
      // one.
      feed.pushTicker("ETH-USDT-SWAP", 2000, 1000, 2000, 1000, 1);
      QVERIFY(waitUntil([&] { return page->state().assets[0].price == QStringLiteral("$2,000.00"); }));
      // The stored price stays $9.99: live prices reach the screen but not the preference.
      QVERIFY(Prefs::getString(QString::fromLatin1(HomeOverviewPage::kCacheKey)).contains("$9.99"));
    } else {
      QCOMPARE(page->state().assets.size(), 4);
      QVERIFY(!visibleTexts(page).contains(QStringLiteral("$9.99")));
    }
  }

  // No route is scripted, so each load of the page fails. None of the cards may then show a
  // made-up figure, and nothing may be stored.
  void overviewFailedLoadsShowDashes() {
    L10n::instance().setCode("zh-CN");
    ScreenHost host;
    auto* page = host.push(new HomeOverviewPage);
    QVERIFY(waitUntil([&] { return page->loaded(); }));
    // The cards may still be waiting for their answers when loaded() turns true, so they get a
    // moment to settle.
    QTest::qWait(100);
    const QStringList texts = visibleTexts(page);
    QVERIFY(texts.contains(zr::tr("ov_no_assets")));
    QVERIFY(texts.contains(zr::tr("ov_no_whale")));
    // The seven are a lower bound: further "--" texts elsewhere on the page do not fail the test.
    QVERIFY(texts.count(QStringLiteral("--")) >= 7);  // banner 3, sentiment, liquidation, funding, alt
    QVERIFY(!texts.contains(QStringLiteral("74")));
    // A bar without data has to report no ratio at all, since any drawn split would look like a
    // real reading.
    for (SplitBar* b : bars(page)) QVERIFY(!b->ratio());
    // A progress bar may be hidden instead of emptied; only a visible one must stand at 0.
    for (ZrProgressBar* b : page->findChildren<ZrProgressBar*>())
      QVERIFY(!b->isVisibleTo(page) || b->fraction() == 0);
    QVERIFY(Prefs::getString(QString::fromLatin1(HomeOverviewPage::kCacheKey)).isEmpty());
  }

  // Built while the app's first frame is still to come, the overview asks
  // for nothing until that frame is drawn (a request sent after it has been
  // answered, and none of the overview's came first), then fills in.
  void overviewAsksOnceTheFirstFrameIsDrawn() {
    L10n::instance().setCode("en");
    scriptMajors();
    scriptOverviewCards();
    firstFrame::hold();
    // QVERIFY and QCOMPARE leave the function when they fail, so the guard lets go of the first
    // frame on those paths too. Otherwise the hold would last into the tests that follow.
    auto released = qScopeGuard([] { firstFrame::release(); });
    ScreenHost host;
    auto* page = host.push(new HomeOverviewPage);
    QNetworkAccessManager net;
    // The reply is declared after its manager so that it is destroyed first. A manager deletes the
    // replies it still owns, and the other order would free this one twice. No answer is scripted
    // for /marker: isFinished() turns true on an error as well.
    std::unique_ptr<QNetworkReply> marker(net.get(QNetworkRequest(QUrl(server.baseUrl() + "/marker"))));
    QVERIFY(waitUntil([&] { return marker->isFinished(); }));
    QVERIFY(server.requests("GET", "/api/market/tickers").isEmpty());
    QVERIFY(server.requests("GET", "/api/market-overview/sentiment").isEmpty());
    QVERIFY(!page->loaded());

    // The guard is switched off before the release by hand, so that hold() is matched by exactly
    // one release().
    released.dismiss();
    firstFrame::release();
    QVERIFY(waitUntil([&] { return page->loaded() && page->state().capText && page->state().whales.size() == 1; }));
    QCOMPARE(page->state().assets.size(), 4);
    // Exactly one request: the wait for the first frame must not lead to a second load once it
    // ends.
    QCOMPARE(server.requests("GET", "/api/market/tickers").size(), 1);
  }

  void lateAnswersAfterCloseChangeNothing() {
    L10n::instance().setCode("en");
    // The answer takes 300 ms. The screens are deleted after about 50 ms, with their requests on
    // the way, and the later wait of 600 ms lets the answer arrive with nobody left to take it. A
    // use of a deleted page would show up there.
    server.on("GET", "/api/market/tickers", [](const RecordedRequest&) {
      Answer a = Answer::json(dataOf(QJsonArray{tickerJson("BTC-USDT-SWAP", 1, 1, 1, 1)}));
      a.delayMs = 300;
      return a;
    });
    ScreenHost host;
    QPointer<QWidget> overview = new HomeOverviewPage;
    QPointer<QWidget> market = new HomeMarketPage;
    QPointer<QWidget> terminal = new HomeTerminalPage;
    QTest::qWait(50);
    delete overview;
    delete market;
    delete terminal;
    QTest::qWait(600);
    // Proves that a request did go out before the screens closed. The number is left open, since
    // three screens ask for the same list.
    QVERIFY(server.requests("GET", "/api/market/tickers").size() >= 1);
    // The late answer holds a good BTC ticker, which a living overview could have stored.
    QVERIFY(Prefs::getString(QString::fromLatin1(HomeOverviewPage::kCacheKey)).isEmpty());
    // No ticker of a closed list is asked for: the sector fill never started.
    QVERIFY(server.requests("GET", "/api/market/ticker/UNI-USDT-SWAP").isEmpty());
  }

  // ---- market list ------------------------------------------------------------

  void marketListRowsFillSortAndPush_data() {
    QTest::addColumn<QString>("lang");
    QTest::newRow("en") << "en";
    QTest::newRow("zh-CN") << "zh-CN";
  }
  void marketListRowsFillSortAndPush() {
    QFETCH(QString, lang);
    L10n::instance().setCode(lang);
    scriptMajors();
    // UNI: swap refused, spot answers; AAVE: swap answers an empty list, spot
    // answers; MKR: both fail; FET: the swap answers.
    server.onPrefix("GET", "/api/market/ticker/", [](const RecordedRequest& r) {
      const QString id = QString::fromUtf8(r.pathOnly()).section('/', -1);
      if (id == "UNI-USDT") return Answer::json(dataOf(QJsonArray{tickerJson(id, 10, 9, 11, 1000)}));
      if (id == "AAVE-USDT-SWAP") return Answer::json(dataOf(QJsonArray{}));
      if (id == "AAVE-USDT") return Answer::json(dataOf(QJsonArray{tickerJson(id, 100, 110, 120, 10)}));
      if (id == "FET-USDT-SWAP") return Answer::json(dataOf(QJsonArray{tickerJson(id, 1.2, 1, 1.3, 1e6)}));
      if (id == "UNI-USDT-SWAP") return Answer::json(QJsonObject{{"detail", "down"}}, 500);
      return Answer::json(QJsonObject{{"detail", "Not Found"}}, 404);
    });
    // The ids come in one comma-separated parameter, whose commas may be percent-encoded, hence
    // the full decoding. Each id gets 2, 4, 3, which scales to 0, 1, 0.5 between the lowest and
    // the highest value.
    server.on("GET", "/api/market/sparklines", [](const RecordedRequest& r) {
      const QString ids = QUrlQuery(QUrl(QString::fromUtf8(r.path)).query()).queryItemValue("inst_ids", QUrl::FullyDecoded);
      QJsonObject byId;
      for (const QString& id : ids.split(',')) byId.insert(id, QJsonArray{2, 4, 3});
      return Answer::json(dataOf(byId));
    });
    server.on("GET", "/api/market-overview/global-stats",
              Answer::json(QJsonObject{{"total_market_cap_usd", 3e12}, {"market_cap_change_pct_24h", 1.25}}));
    ScreenHost host;
    auto* page = host.push(new HomeMarketPage);
    // Checked before any wait, while no answer can have been handled yet.
    QCOMPARE(page->bodyState(), QStringLiteral("skeleton"));
    QVERIFY(waitUntil([&] { return page->rows().size() == 8; }));  // 5 majors + UNI, AAVE, FET
    QStringList ids;
    for (const board::RowData& r : page->rows()) ids << r.instId;
    // By turnover; BTC-USD-SWAP loses to the USDT swap; PEPE is no major.
    QCOMPARE(ids.mid(0, 5), QStringList({"BTC-USDT-SWAP", "ETH-USDT-SWAP", "SOL-USDT-SWAP", "SUI-USDT-SWAP",
                                         "DOGE-USDT-SWAP"}));
    // A row keeps the id that answered, here the spot pair. Live pushes are matched by that id
    // later on.
    QVERIFY(ids.contains("UNI-USDT"));
    QVERIFY(ids.contains("AAVE-USDT"));
    QVERIFY(ids.contains("FET-USDT-SWAP"));
    QVERIFY(!ids.join(',').contains("MKR"));
    // Each pair of a coin is asked once, with no retry, and the spot pair only after the swap has
    // failed: FET's swap answered, so FET-USDT is never requested.
    QCOMPARE(server.requests("GET", "/api/market/ticker/MKR-USDT-SWAP").size(), 1);
    QCOMPARE(server.requests("GET", "/api/market/ticker/MKR-USDT").size(), 1);
    QCOMPARE(server.requests("GET", "/api/market/ticker/FET-USDT").size(), 0);
    // One sparkline request for the majors, one for the filled rows.
    QVERIFY(waitUntil([&] { return server.requests("GET", "/api/market/sparklines").size() == 2; }));
    QVERIFY(waitUntil([&] { return page->rows().last().spark == QList<double>({0, 1, 0.5}); }));
    // A copy, so that it still holds the loaded price when the pushes below are checked against
    // it.
    const board::RowData btc = page->rows()[0];
    QCOMPARE(btc.price, QStringLiteral("$64,213.50"));
    // 100000 coins x 64213.5 = 6.42e9 dollars: the volume of the ticker counts coins and is turned
    // into USD.
    QCOMPARE(btc.vol, QStringLiteral("24H $6.4B"));
    QCOMPARE(btc.delta, QStringLiteral("+7.02%"));
    QCOMPARE(page->bodyState(), QStringLiteral("list"));
    QVERIFY(waitUntil([&] { return page->vitals().capText == QStringLiteral("$3.00T"); }));
    // The long-short route is not scripted in this test, so its figure stays empty while the
    // market cap beside it is filled.
    QVERIFY(!page->vitals().longText);

    // Sorts and categories.
    page->setSortMode(1);
    // Mode 1 puts the largest rise first: FET 1.2 / 1 = +20%, ahead of UNI 10 / 9 = +11.11%. Mode
    // 2 puts the largest fall first: AAVE 100 / 110 = -9.09%, ahead of ETH with -3.23%. SOL has no
    // change and must not lead either list.
    QCOMPARE(page->shownRows().first().symbol, QStringLiteral("FET"));  // +20 %
    page->setSortMode(2);
    QCOMPARE(page->shownRows().first().symbol, QStringLiteral("AAVE"));  // -9.09 %
    // No scripted coin belongs to this sector. An empty category has a body of its own, apart from
    // the failed and loading ones.
    page->setCategory("RWA");
    QVERIFY(waitUntil([&] { return visibleTexts(page).contains(zr::tr("mkt_sector_empty")); }));
    QCOMPARE(page->bodyState(), QStringLiteral("empty"));
    page->setCategory("DeFi");
    QCOMPARE(page->shownRows().size(), 2);
    // The key of the "all" category is this Chinese word in both languages; it is not a translated
    // text.
    page->setCategory(QStringLiteral("全部"));
    page->setSortMode(0);
    // AI Agent (FET), Meme (DOGE), Solana (SOL), DeFi (UNI, AAVE); no RWA row.
    QCOMPARE(page->tiles().size(), 4);
    // The DeFi tile is the plain mean of its rows: (11.11 - 9.09) / 2 = 1.01. Weighted by
    // turnover, $10,000 of UNI against $1,000 of AAVE, it would read about +9.27%.
    QCOMPARE(page->tiles()[3].change, QStringLiteral("+1.01%"));
    QTest::qWait(50);
    host.screenshot(QStringLiteral("market_list_page_") + lang);

    // A push of the exact id updates its row; the spot pair of a swap row
    // does not.
    QVERIFY(waitUntil([&] { return feed.openConnections() > 0; }));
    // The ignored push goes first and the DOGE push marks its end: once DOGE has changed, a wrong
    // BTC price would have been applied too.
    feed.pushTicker("BTC-USDT", 1, 1, 1, 1, 1);
    feed.pushTicker("DOGE-USDT-SWAP", 0.2, 0.1, 0.3, 0.1, 5);
    // Index 4 is DOGE as long as the order of the majors holds. The list trims the price to
    // "$0.2", where the overview would pad it.
    QVERIFY(waitUntil([&] { return page->rows()[4].price == QStringLiteral("$0.2"); }));
    QCOMPARE(page->rows()[4].delta, QStringLiteral("+100.00%"));
    QCOMPARE(page->rows()[0].price, btc.price);
    // The rows of the sector fill are subscribed on the feed too, so a feed
    // that streams only what was asked for updates them.
    const auto subscribed = [&](const QString& id) {
      for (int c = 0; c < feed.connectionCount(); ++c)
        if (feed.subscriptions(c).contains(qMakePair(QStringLiteral("tickers"), id))) return true;
      return false;
    };
    for (const char* id : {"UNI-USDT", "AAVE-USDT", "FET-USDT-SWAP", "DOGE-USDT-SWAP"})
      QVERIFY2(waitUntil([&] { return subscribed(QLatin1String(id)); }), id);
    feed.pushTicker("FET-USDT-SWAP", 2.5, 2, 2.6, 1.9, 5);
    QVERIFY(waitUntil([&] {
      for (const board::RowData& r : page->rows())
        if (r.instId == "FET-USDT-SWAP") return r.price == QStringLiteral("$2.5");
      return false;
    }));

    // A push repaints only the parts of its row that changed: what the
    // window shows afterwards is the row as painted whole. Each step moves
    // one part (price, high, change and its direction, turnover).
    QWidget* sol = page->findChild<QWidget*>("row_SOL-USDT-SWAP");
    QVERIFY(sol && sol->isVisible());
    // Reads back what the window really shows in the row's area. sol->grab() draws the row anew
    // and completely, so any difference between the two is a part that a partial repaint left out.
    const auto onScreen = [&] {
      const QPoint at = sol->mapTo(sol->window(), QPoint(0, 0));
      return sol->window()->windowHandle()->screen()->grabWindow(sol->window()->winId(), at.x(), at.y(),
                                                                 sol->width(), sol->height()).toImage();
    };
    // The columns are last, open, high and volume. Step one raises the price, step two only the
    // high from 150 to 151, step three drops the price below the open of 142.1 so that the change
    // turns negative, and step four lifts only the volume from 1e7 to 9e7.
    const QList<std::array<double, 4>> steps{
        {143.5, 142.1, 150, 1e7}, {143.5, 142.1, 151, 1e7}, {140.2, 142.1, 151, 1e7}, {140.2, 142.1, 151, 9e7}};
    for (const auto& [last, open, high, vol] : steps) {
      const QString price = board::formatPrice(last);
      const QString highText = board::formatPrice(high);
      // The row views take the push on the page's next redraw.
      bool drawn = false;
      // Connected before the push is sent, so that the redraw cannot be missed. The flag is set
      // anew at each redraw and so describes the latest one.
      const auto watch = connect(page, &HomeMarketPage::redrawn, this, [&] {
        for (const board::RowData& r : page->rows())
          if (r.instId == "SOL-USDT-SWAP") drawn = r.price == price && r.note.endsWith(highText);
      });
      feed.pushTicker("SOL-USDT-SWAP", last, open, high, open, vol);
      QVERIFY(waitUntil([&] { return drawn; }));
      // The slot holds references to locals of this loop pass and must be gone before they are.
      disconnect(watch);
      // Waits instead of comparing once, because the painted window may reach the screen a little
      // later.
      QVERIFY(waitUntil([&] { return onScreen() == sol->grab().toImage(); }));
    }
  }

  // Starts with no routes at all, then scripts the tickers and pulls, to show that the failed
  // state can be left again.
  void marketListFailedLoads() {
    L10n::instance().setCode("en");
    ScreenHost host;
    auto* page = host.push(new HomeMarketPage);
    QVERIFY(waitUntil([&] { return page->bodyState() == QStringLiteral("failed"); }));
    QTest::qWait(100);
    const QStringList texts = visibleTexts(page);
    QVERIFY(texts.contains(zr::tr("mkt_load_failed")));
    QCOMPARE(texts.count(QStringLiteral("--")), 4);  // cap, change, volume, long share
    // None of these figures was ever sent, so finding one would mean a sample value had stood in
    // for a failed load.
    for (const char* invented : {"$3.24T", "+2.84%", "$142.8B", "64%"}) QVERIFY(!texts.contains(invented));
    for (SplitBar* b : bars(page)) QVERIFY(!b->ratio());
    QVERIFY(texts.contains(zr::tr("mkt_sector_loading")));
    host.screenshot(QStringLiteral("market_list_failed"));
    // A pull that succeeds replaces the hint with the rows.
    scriptMajors();
    // Clears what ZrData remembers of the failed round, so that the pull has to fetch the tickers
    // again.
    ZrData::Testing::resetCaches();
    auto pulled = HomeMarketPage::Testing::load(*page);
    QVERIFY(waitUntil([&] { return page->bodyState() == QStringLiteral("list"); }));
  }

  // ---- terminal ------------------------------------------------------------------

  // While the quote feed is down the screens mark their figures as not
  // live (and keep them, never "$0"); the mark goes once a new connection
  // answers.
  void liveMarkerWhileTheFeedIsDown() {
    // TickerWs is one shared instance, so timings set here last beyond this test until the final
    // line passes an empty set.
    TickerWs::Testing::setTiming(TickerWs::instance(), {std::chrono::milliseconds(5000), std::chrono::milliseconds(20), {}});
    scriptMajors();
    scriptOverviewCards();
    ScreenHost host;
    auto* list = host.push(new HomeMarketPage);
    QVERIFY(waitUntil([&] { return list->rows().size() >= 5; }));
    auto* overview = host.push(new HomeOverviewPage);
    QVERIFY(waitUntil([&] { return overview->loaded() && overview->state().assets.size() == 4; }));
    // The connection must be up and live before the feed is stopped. Otherwise the stale text
    // could come from a feed that had never started, and the test would prove nothing about losing
    // it.
    QVERIFY(waitUntil([&] { return feed.openConnections() > 0 && !TickerWs::instance().isStale(); }));
    auto* marker = list->findChild<ZrLabel*>("liveMarker");
    auto* header = overview->findChild<ZrSectionHeader*>("assetsHeader");
    QVERIFY(marker && header);
    QCOMPARE(marker->text(), zr::tr("mkt_heartbeat_right"));
    QCOMPARE(header->options().trailing, QStringLiteral("24H"));
    const QString btcPrice = list->rows()[0].price;

    // The port is noted before the stop and used again afterwards, because the feed's URL was put
    // in the environment once, at the start of the run.
    const quint16 port = feed.port();
    feed.stop();
    QVERIFY(waitUntil([&] { return marker->text() == zr::tr("mkt_feed_stale"); }));
    QCOMPARE(header->options().trailing, zr::tr("mkt_feed_stale"));
    QCOMPARE(list->rows()[0].price, btcPrice);

    QVERIFY(feed.start(port));
    // A longer limit than the default, since the client has to notice the loss, reconnect and get
    // an answer before the mark goes.
    QVERIFY(waitUntil([&] { return marker->text() == zr::tr("mkt_heartbeat_right"); }, 30000));
    QCOMPARE(header->options().trailing, QStringLiteral("24H"));
    TickerWs::Testing::setTiming(TickerWs::instance(), {});
  }

  void terminalFilled() {
    L10n::instance().setCode("en");
    scriptMajors();
    // Uses the array form of the liquidations, so both forms are covered between this test and the
    // overview's. The stray 3 in it must be skipped without losing the row before it.
    scriptOverviewCards(true);
    server.on("GET", "/api/market-overview/source", Answer::json(QJsonObject{{"source", "coinglass"}}));
    server.on("GET", "/api/market-overview/open-interest", Answer::json(QJsonObject{{"oi_usd", 3.42e10}}));
    server.on("GET", "/api/market-overview/liquidity",
              Answer::json(QJsonObject{{"stable_total_usd", 1.612e11}, {"stable_change_1d_pct", 0.12}}));
    ScreenHost host;
    auto* page = host.push(new HomeTerminalPage);
    // Each card loads separately, so the wait names one figure for each. The optionals read below
    // must hold a value by then.
    QVERIFY(waitUntil([&] { const auto& s = page->state(); return s.assets && s.fgValue && s.fundingText && s.altText &&
                                   s.otherText && s.oiText && s.liqTotal && s.stableText && s.lsText &&
                                   s.oiPillKey == "term_pill_all_perp"; }));
    const HomeTerminalPage::State& s = page->state();
    QCOMPARE(*s.fgValue, 56);  // 55.5 is the first "value" in received order
    // The same reading of 56 is "greed" here but "neutral" on the overview: the two screens label
    // it by different ranges.
    QCOMPARE(s.fgLabel, zr::tr("senti_greed"));
    QCOMPARE(s.history->size(), 8);
    QCOMPARE(*s.fundingText, QStringLiteral("+0.0100%"));  // 0.0001 is a fraction: 0.01 %, as on the overview
    QCOMPARE(*s.altText, QStringLiteral("75"));
    // A negative change brings its own minus sign, so the {sign} place stays empty.
    QCOMPARE(s.altFooter, zr::tr("term_alt_change").replace("{sign}", "").replace("{n}", "-2"));
    QCOMPARE(*s.btcText, QStringLiteral("54.3%"));
    QCOMPARE(*s.otherText, QStringLiteral("28.6%"));
    // 3.42e10 is 34.2 billion. The terminal uses the B and M forms, so the 400000000 of
    // liquidations read $400.0M here and not 4.00亿.
    QCOMPARE(*s.oiText, QStringLiteral("$34.2B"));
    QCOMPARE(*s.liqTotal, QStringLiteral("$400.0M"));
    QCOMPARE(s.liqCount, zr::tr("term_liq_count").replace("{n}", "12"));
    QCOMPARE(s.stableChange, QStringLiteral("24H +0.12%"));
    // 62.5 / 37.5 = 1.67, the ratio of longs to shorts and not the long share.
    QCOMPARE(*s.lsText, QStringLiteral("1.67"));
    QCOMPARE(s.assets->size(), 4);
    // The terminal rounds more than the overview: whole dollars for BTC, 64213.5 to 64,214, and
    // two decimals for SUI, 0.523 to 0.52. The rate under each coin has three decimals.
    QCOMPARE(s.assets->at(0).priceText, QStringLiteral("$64,214"));
    QCOMPARE(s.assets->at(3).priceText, QStringLiteral("$0.52"));
    QCOMPARE(s.assets->at(0).rateText, zr::tr("term_rate_prefix").replace("{v}", "+0.010%"));
    const QStringList texts = visibleTexts(page);
    QStringList pills;
    for (ZrPill* p : page->findChildren<ZrPill*>()) pills << p->text();
    // Compared with 20, the last but one entry of the history: 56 - 20 = 36. Taking the last
    // entry, 23, would give +33.
    QVERIFY(pills.contains(zr::tr("term_vs_yesterday").replace("{diff}", "+36")));
    QVERIFY(pills.contains(zr::tr("term_pill_all_perp")));
    // Last week's value is 40, the first of the eight entries and so seven before the last.
    QVERIFY(texts.contains(zr::tr("term_lastweek_line").replace("{v}", "40").replace("{label}", zr::tr("senti_fear"))));
    for (SplitBar* b : bars(page)) QVERIFY(b->ratio());
    host.screenshot(QStringLiteral("market_terminal_page_en"));
  }

  // The terminal's volume and funding figures are the market list's and the
  // overview's for the same answers: turnover in USD in the list's compact
  // form, funding fractions scaled to percent by one rule.
  void terminalMatchesListAndOverview_data() {
    QTest::addColumn<QString>("lang");
    QTest::newRow("en") << "en";
    QTest::newRow("zh-CN") << "zh-CN";
  }
  void terminalMatchesListAndOverview() {
    QFETCH(QString, lang);
    L10n::instance().setCode(lang);
    scriptMajors();
    scriptOverviewCards(true);
    ScreenHost host;
    auto* list = host.push(new HomeMarketPage);
    QVERIFY(waitUntil([&] { return list->rows().size() >= 4; }));
    // The leading "24H " is cut off, as the terminal puts the figure into a phrase of its own.
    // Symbols serve as keys because the terminal's rows are looked up by coin.
    QHash<QString, QString> listVol;
    for (const board::RowData& r : list->rows()) listVol.insert(r.symbol, r.vol.mid(QStringLiteral("24H ").size()));
    auto* overviewPage = host.push(new HomeOverviewPage);
    QVERIFY(waitUntil([&] { return overviewPage->state().fundingText.has_value(); }));
    const QString overviewFunding = *overviewPage->state().fundingText;
    auto* terminal = host.push(new HomeTerminalPage);
    QVERIFY(waitUntil([&] { return terminal->state().assets && terminal->state().fundingText; }));
    QCOMPARE(*terminal->state().fundingText, overviewFunding);
    QCOMPARE(overviewFunding, QStringLiteral("+0.0100%"));
    // BTC: 100000 coins at 64213.5 are $6.4B; ETH 1e6 x 3000 = $3.0B;
    // SOL 1e7 x 142.1 = $1.4B; SUI 1e8 x 0.523 = $52M.
    const QHash<QString, QString> expected{{"BTC", "$6.4B"}, {"ETH", "$3.0B"}, {"SOL", "$1.4B"}, {"SUI", "$52M"}};
    // Checks the list against fixed figures first and the terminal against the list second, so two
    // screens that are wrong in the same way do not pass.
    for (const HomeTerminalPage::AssetRow& row : *terminal->state().assets) {
      QCOMPARE(listVol.value(row.symbol), expected.value(row.symbol));
      QCOMPARE(row.volText, zr::tr("term_vol_prefix").replace("{v}", listVol.value(row.symbol)));
      QCOMPARE(row.rateText, zr::tr("term_rate_prefix").replace("{v}", "+0.010%"));
    }
    QTest::qWait(50);
    host.screenshot(QStringLiteral("market_terminal_figures_") + lang);
  }

  // A ticker figure that is not a finite number shows "--" on the market list
  // and the overview, never "$0"; without both prices the change badge reads
  // "--" in the neutral colour, never "+0.00%" in green.
  void nonFiniteTickers_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("openToo");  // the opening price is not finite either
    QTest::newRow("NaN") << "NaN" << true;
    QTest::newRow("Infinity") << "Infinity" << true;
    QTest::newRow("-Infinity") << "-Infinity" << false;
    // A well-formed number too large for a double, so it is no finite figure although its text
    // looks like one. The open stays at 60000 here, which covers a change with only one usable
    // price.
    QTest::newRow("overflow") << "1e999" << false;
    QTest::newRow("nan") << "nan" << true;
  }
  void nonFiniteTickers() {
    QFETCH(QString, value);
    QFETCH(bool, openToo);
    L10n::instance().setCode("en");
    // The volume is a good 1000, but turnover also needs the price, so it has to read "--" as
    // well.
    const QJsonObject bad{{"instId", "BTC-USDT-SWAP"}, {"last", value},
                          {"open24h", openToo ? value : QStringLiteral("60000")},
                          {"high24h", value}, {"low24h", value}, {"volCcy24h", "1000"}};
    server.on("GET", "/api/market/tickers",
              Answer::json(dataOf(QJsonArray{bad, tickerJson("ETH-USDT-SWAP", 3000, 3100, 3200, 1e6),
                                             tickerJson("SOL-USDT-SWAP", 142.1, 140, 150, 1e7),
                                             tickerJson("SUI-USDT-SWAP", 0.523, 0.5, 0.6, 1e8)})));
    ScreenHost host;
    auto* list = host.push(new HomeMarketPage);
    QVERIFY(waitUntil([&] { return list->rows().size() >= 4; }));
    // Found by symbol and not by position, since a row without a usable turnover has no obvious
    // place in the order. The row must still be there: a bad figure does not remove the coin.
    std::optional<board::RowData> btc;
    for (const board::RowData& r : list->rows())
      if (r.symbol == "BTC") btc = r;
    QVERIFY(btc);
    QCOMPARE(btc->price, QStringLiteral("--"));
    QCOMPARE(btc->note, zr::tr("mkt_high") + " --");
    QCOMPARE(btc->vol, QStringLiteral("24H --"));
    QCOMPARE(btc->delta, QStringLiteral("--"));
    QVERIFY(!btc->hasChange);
    auto* overviewPage = host.push(new HomeOverviewPage);
    QVERIFY(waitUntil([&] { return overviewPage->state().assets.size() == 4; }));
    QCOMPARE(overviewPage->state().assets[0].symbol, QStringLiteral("BTC"));
    QCOMPARE(overviewPage->state().assets[0].price, QStringLiteral("--"));
    QCOMPARE(overviewPage->state().assets[0].delta, QStringLiteral("--"));
    // The good ticker beside the bad one keeps its figures.
    QCOMPARE(overviewPage->state().assets[1].price, QStringLiteral("$3,000.00"));
    // The badges as drawn: BTC's has no direction and the neutral colour,
    // ETH's keeps its red.
    QVERIFY(waitUntil([&] {
      for (ZrDeltaBadge* b : overviewPage->findChildren<ZrDeltaBadge*>())
        if (b->text() == "--") return true;
      return false;
    }));
    for (ZrDeltaBadge* b : overviewPage->findChildren<ZrDeltaBadge*>()) {
      if (b->text() == "--") {
        // An empty optional means no direction, which is not the same as false, the value for a
        // fall.
        QCOMPARE(b->direction(), std::optional<bool>());
        QCOMPARE(b->look().style.color, argb(ZrColors::textSecondary));
      } else if (b->text() == "-3.23%") {
        QCOMPARE(b->direction(), std::optional<bool>(false));
        QCOMPARE(b->look().style.color, argb(ZrColors::down));
      }
    }
  }

  void terminalFailedLoads_data() {
    QTest::addColumn<QString>("lang");
    QTest::newRow("en") << "en";
    QTest::newRow("zh-CN") << "zh-CN";
  }
  void terminalFailedLoads() {
    QFETCH(QString, lang);
    L10n::instance().setCode(lang);
    // The tickers lack SUI: the asset list keeps its loading text.
    server.on("GET", "/api/market/tickers",
              Answer::json(dataOf(QJsonArray{tickerJson("BTC-USDT-SWAP", 1, 1, 1, 1), tickerJson("ETH-USDT-SWAP", 1, 1, 1, 1),
                                             tickerJson("SOL-USDT-SWAP", 1, 1, 1, 1)})));
    ScreenHost host;
    auto* page = host.push(new HomeTerminalPage);
    // The request shows that the terminal has begun loading its cards; the wait after it gives the
    // failing answers time to come in.
    QVERIFY(waitUntil([&] { return server.requests("GET", "/api/market-overview/liquidity").size() == 1; }));
    QTest::qWait(300);
    const HomeTerminalPage::State& s = page->state();
    QVERIFY(!s.assets && !s.fgValue && !s.fundingText && !s.altText && !s.btcText && !s.otherText);
    const QStringList texts = visibleTexts(page);
    QVERIFY(texts.contains(zr::tr("mkt_loading")));
    QVERIFY(!texts.contains(zr::tr("term_alt_gap_mock")));
    // These figures were never sent by the server, so the screen must not show them after a
    // failure.
    QVERIFY(!texts.contains(QStringLiteral("74")));
    QVERIFY(!texts.contains(QStringLiteral("+0.0125%")));
    QVERIFY(!texts.contains(QStringLiteral("56.4%")));
    QVERIFY(texts.count(QStringLiteral("--")) >= 10);
    for (SplitBar* b : bars(page)) QVERIFY(!b->ratio());
    host.screenshot(QStringLiteral("market_terminal_failed_") + lang);
  }

  // ---- opening the detail screen ---------------------------------------------------

  void rowsOpenTheDetailScreen() {
    L10n::instance().setCode("en");
    scriptMajors();
    QList<QVariant> opened;
    // Puts a recorder in place of the detail screen, so the argument each click passes can be read
    // back. The empty widget gives the route something to show.
    Routes::registerScreen("MarketDetailPage", [&opened](const QVariant& arg) -> QWidget* {
      opened << arg;
      return new QWidget;
    });
    ScreenHost host;
    auto* overview = host.push(new HomeOverviewPage);
    QWidget* sol = nullptr;
    // The lambda also assigns the pointer, so the row is looked up again on each try until it
    // exists and can be clicked.
    QVERIFY(waitUntil([&] { return (sol = overview->findChild<QWidget*>("asset_SOL")) && sol->isVisible(); }));
    QTest::mouseClick(sol, Qt::LeftButton);
    QVERIFY(waitUntil([&] { return opened.size() == 1; }));
    QCOMPARE(opened[0].toMap().value("instId").toString(), QStringLiteral("SOL-USDT-SWAP"));
    QCOMPARE(opened[0].toMap().value("symbol").toString(), QStringLiteral("SOL"));

    auto* list = host.push(new HomeMarketPage);
    QWidget* eth = nullptr;
    QVERIFY(waitUntil([&] { return (eth = list->findChild<QWidget*>("row_ETH-USDT-SWAP")) && eth->isVisible(); }));
    QTest::mouseClick(eth, Qt::LeftButton);
    QVERIFY(waitUntil([&] { return opened.size() == 2; }));
    // The second entry comes from the list: both screens pass the full instrument id, not just the
    // coin.
    QCOMPARE(opened[1].toMap().value("instId").toString(), QStringLiteral("ETH-USDT-SWAP"));
    // A row without an instrument id opens the symbol's swap.
    board::RowData bare;
    // Only the symbol is set, so the id has to be built from it: WIF becomes WIF-USDT-SWAP.
    bare.symbol = "WIF";
    HomeMarketPage::openDetail(bare);
    QVERIFY(waitUntil([&] { return opened.size() == 3; }));
    QCOMPARE(opened[2].toMap().value("instId").toString(), QStringLiteral("WIF-USDT-SWAP"));
    // The recorder refers to the local list "opened", which ends with this function. A placeholder
    // replaces it so that later tests cannot call into it.
    Routes::registerScreen("MarketDetailPage", [](const QVariant&) -> QWidget* { return makePlaceholderPage("MarketDetailPage"); });
  }

  // ---- the desktop shell with demo data -------------------------------------------

  void shellShots_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("screen");
    QTest::newRow("overview") << "overview" << "HomeOverviewPage";
    QTest::newRow("market") << "market" << "HomeMarketPage";
    QTest::newRow("terminal") << "terminal" << "HomeTerminalPage";
  }
  void shellShots() {
    QFETCH(QString, entry);
    QFETCH(QString, screen);
    L10n::instance().setCode("zh-CN");
    // The demo routes must be in place before the app is created, as its first screen may start
    // loading at once.
    installDemoMarket(server);
    std::unique_ptr<ZeranoApp> app(createZeranoApp());
    app->resize(1280, 800);
    app->show();
    QVERIFY(QTest::qWaitForWindowExposed(app.get()));
    // Relies on the 1280 x 800 window being wide enough for the desktop layout. With another shell
    // the cast gives null and the check below stops the test.
    auto* shell = qobject_cast<DesktopShell*>(qobject_cast<AdaptiveShell*>(app->shell())->current());
    QVERIFY(shell);
    shell->select(entry);
    QVERIFY(waitUntil([&] {
      // The selected page may be the screen itself or a wrapper around it, so both are accepted.
      return shell->page()->objectName() == screen || shell->page()->findChild<QWidget*>(screen) != nullptr;
    }));
    // The picture is not compared with anything. The fixed wait is there to let loads and drawing
    // finish before it is taken.
    QTest::qWait(1500);
    const QImage image = app->grab().toImage();
    // Two levels above the folder of the test program. mkpath also succeeds when the folder
    // exists, and saving overwrites the picture of an earlier run.
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../../screenshots");
    QDir().mkpath(dir);
    QVERIFY(image.save(QDir(dir).filePath(QStringLiteral("market_shell_") + entry + QStringLiteral(".png"))));
  }
};

// Supplies main() with the application object the widgets need and runs the private slots in the
// order they are declared. The .moc include below is required because the Q_OBJECT class is
// defined in this source file and not in a header.
QTEST_MAIN(TestMarketScreens)
#include "test_market_screens.moc"
