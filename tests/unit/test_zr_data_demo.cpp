// The demo market that local runs serve: every ZrData read works on it and
// gives data a chart or a list can show (consistent candles, sorted books,
// the coins the screens ask for).
#include "demo/market.h"
#include "fake_backend.h"
#include "services/market/zr_data.h"
#include "test_util.h"
#include "testing/zr_data_testing.h"

#include <QtTest>

#include <cmath>

using namespace zr;
using namespace zr::test;

// Drives the ZrData reads against one FakeBackend that all the tests share. Each test awaits a
// read and checks how the values relate to each other. Where demoPrice gives the expected number,
// the ticker, candle and sparkline reads are held to the same price, so a list and a chart of one
// coin agree.
class TestZrDataDemo : public QObject {
  Q_OBJECT

  FakeBackend server;

 private slots:
  // Qt Test runs this once, before the first test. The server has to be started first, because its
  // base URL goes into the environment variable, and both must be ready before a test makes its
  // first read.
  void initTestCase() {
    QVERIFY(server.start());
    qputenv("ZR_BACKEND_URL", server.baseUrl().toUtf8());
    installDemoMarket(server);
  }
  // Runs before every test function and again before every data row, so an answer cached by one
  // row cannot satisfy the next.
  void init() { ZrData::Testing::resetCaches(); }

  void tickers_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("swaps") << "SWAP" << "-USDT-SWAP";
    QTest::newRow("spot") << "SPOT" << "-USDT";
  }
  void tickers() {
    QFETCH(QString, type);
    QFETCH(QString, suffix);
    const QList<OkxTicker> list = await(ZrData::tickers(type));
    // One ticker per demo coin is expected for both types, so a coin present as a swap but absent
    // as spot fails here.
    QCOMPARE(list.size(), demoCoins().size());
    QStringList ids;
    for (const OkxTicker& t : list) {
      ids << t.instId;
      QVERIFY2(t.last > 0 && t.low24h <= t.last && t.last <= t.high24h, qPrintable(t.instId));
      QVERIFY(t.low24h <= t.open24h && t.open24h <= t.high24h);
      QVERIFY(t.volCcy24h > 0);
      // Works only while demoPrice gives the same figure for an id now as when the server built
      // its answer.
      QCOMPARE(t.last, demoPrice(t.instId));
    }
    // The majors of the market list and the coins of its sector table.
    for (const char* symbol : {"BTC", "ETH", "SOL", "XRP", "DOGE", "ADA", "AVAX", "LINK", "NEAR", "SUI",
                               "UNI", "AAVE", "MKR", "CRV", "LDO", "FET", "RNDR", "WLD", "TAO", "GRT",
                               "SHIB", "PEPE", "WIF", "BONK", "FLOKI", "JUP", "RAY", "PYTH", "ONDO",
                               "POLYX", "TRU", "CFG"})
      QVERIFY2(ids.contains(QLatin1String(symbol) + suffix), symbol);
  }

  void candles_data() {
    QTest::addColumn<QString>("bar");
    QTest::addColumn<qint64>("stepMs");
    // The cast matters: Qt Test checks at run time that a cell has exactly the type of its column,
    // and a plain int would abort the run.
    QTest::newRow("15m") << "15m" << qint64(15 * 60000);
    QTest::newRow("1H") << "1H" << qint64(3600000);
    QTest::newRow("4H") << "4H" << qint64(4 * 3600000);
    QTest::newRow("1D") << "1D" << qint64(24 * 3600000);
  }
  void candles() {
    QFETCH(QString, bar);
    QFETCH(qint64, stepMs);
    const QList<Candle> c = await(ZrData::candles(QStringLiteral("ETH-USDT-SWAP"), bar));
    // No count is passed to the read, so 200 is what a caller gets by default.
    QCOMPARE(c.size(), 200);
    for (int i = 0; i < c.size(); ++i) {
      const Candle& k = c[i];
      QVERIFY(k.value("h") >= std::max(k.value("o"), k.value("c")));
      QVERIFY(k.value("l") <= std::min(k.value("o"), k.value("c")));
      QVERIFY(k.value("l") > 0 && k.value("v") > 0);
      if (i) {
        // Both times become integers before the subtraction, giving the same type as stepMs. For
        // the 4H row the gap must be exactly 14400000 ms, so a missing or doubled candle fails.
        QCOMPARE(qint64(k.value("ts")) - qint64(c[i - 1].value("ts")), stepMs);
        QCOMPARE(k.value("o"), c[i - 1].value("c"));  // each opens at the previous close
      }
    }
    // The newest candle may still be forming, but it must not start in the future.
    QVERIFY(c.last().value("ts") <= QDateTime::currentMSecsSinceEpoch());
    QCOMPARE(c.last().value("c"), demoPrice(QStringLiteral("ETH-USDT-SWAP")));
  }

  void sparklines() {
    const QList<double> one = await(ZrData::sparkline(QStringLiteral("SOL-USDT-SWAP")));
    QCOMPARE(one.size(), 24);
    // The single read is scaled to the range 0 to 1. QCOMPARE's tolerance for doubles is relative,
    // so against 0.0 only a true zero passes.
    QCOMPARE(*std::min_element(one.begin(), one.end()), 0.0);
    QCOMPARE(*std::max_element(one.begin(), one.end()), 1.0);
    const QStringList ids{QStringLiteral("BTC-USDT-SWAP"), QStringLiteral("PEPE-USDT-SWAP"),
                          QStringLiteral("NOPE-USDT-SWAP")};
    const auto many = await(ZrData::sparklines(ids));
    // The unknown id must be left out altogether, not returned with an empty list.
    QCOMPARE(many.keys(), (QStringList{ids[0], ids[1]}));
    QCOMPARE(many.value(ids[1]).size(), 24);
    // Unlike the single read, this one keeps real prices: the last point is the coin's current
    // price.
    QCOMPARE(many.value(ids[1]).last(), demoPrice(ids[1]));
  }

  void tradesAndBook() {
    const QString id = QStringLiteral("BTC-USDT-SWAP");
    const QList<TradePush> trades = await(ZrData::recentTrades(id));
    QCOMPARE(trades.size(), 60);
    for (int i = 0; i < trades.size(); ++i) {
      QVERIFY(trades[i].price > 0 && trades[i].size > 0);
      QVERIFY(trades[i].side == QLatin1String("buy") || trades[i].side == QLatin1String("sell"));
      if (i) QVERIFY(trades[i].ts <= trades[i - 1].ts);  // newest first
    }
    const auto [bids, asks] = await(ZrData::orderBook(id));
    QCOMPARE(bids.size(), 20);
    QCOMPARE(asks.size(), 20);
    // The best price comes first on both sides, so this says that the spread is positive.
    QVERIFY(bids.first().price < asks.first().price);
    // The size checks above return on failure, which keeps these indexes in range. The strict
    // comparisons also rule out two levels at one price.
    for (int i = 1; i < 20; ++i) {
      QVERIFY(bids[i].price < bids[i - 1].price);
      QVERIFY(asks[i].price > asks[i - 1].price);
    }
    const FundingRate f = await(ZrData::fundingRate(id));
    // The rate is a fraction, so the limit of 0.001 means 0.1 percent either way. It is tested for
    // presence before it is dereferenced.
    QVERIFY(f.rate && std::fabs(*f.rate) < 0.001);
    QVERIFY(f.nextFundingTime);
    const qint64 left = QDateTime::currentDateTime().msecsTo(*f.nextFundingTime);
    // The next funding must lie ahead, by at most eight hours, or 28800000 ms.
    QVERIFY(left > 0 && left <= 8 * 3600000);
  }

  void overviewFigures() {
    const GlobalStats g = await(ZrData::globalStats());
    QVERIFY(g.totalMarketCapUsd && g.totalVolumeUsd && g.marketCapChangePct24h && g.btcDominance);
    const LongShortRatio r = await(ZrData::longShortRatio());
    QVERIFY(r.longPct && r.shortPct);
    // The shares are percentages, not fractions: 52.5 and 47.5 would pass, 0.525 and 0.475 would
    // not.
    QCOMPARE(*r.longPct + *r.shortPct, 100.0);
    const LiquidityOverview l = await(ZrData::liquidityOverview());
    QVERIFY(!l.isEmpty());
    QVERIFY(l.topStables.size() >= 3);
    QCOMPARE(await(ZrData::marketSource()), QStringLiteral("free"));
  }

  // A name may carry its own query string, which is handed to the read as part of the name.
  void overviewNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("key");  // what the screen reads first
    QTest::newRow("sentiment") << "sentiment" << "fear_greed";
    QTest::newRow("indicators") << "indicators" << "indicators";
    QTest::newRow("open interest") << "open-interest" << "oi_usd";
    QTest::newRow("open interest of a coin") << "open-interest?symbol=ETH" << "data";
    QTest::newRow("funding rates") << "funding/exchange-rates?symbol=BTC" << "data";
    QTest::newRow("funding history") << "funding/history?symbol=BTC" << "history";
    QTest::newRow("liquidation dashboard") << "liquidations/dashboard" << "exchange";
    QTest::newRow("liquidations 4h") << "liquidations/exchange-list?range=4h" << "data";
    QTest::newRow("whales") << "whale-alerts" << "alerts";
    QTest::newRow("imbalance") << "orderbook?symbol=BTCUSDT&exchange=Binance&interval=1h&limit=1" << "items";
  }
  void overviewNames() {
    QFETCH(QString, name);
    QFETCH(QString, key);
    const QJsonObject answer = await(ZrData::overview(name));
    const QJsonValue v = answer.value(key);
    // Undefined means the key is missing, null that it is there without a value; both fail. Only
    // arrays are also checked for being empty.
    QVERIFY2(!v.isUndefined() && !v.isNull(), qPrintable(name));
    if (v.isArray()) QVERIFY(!v.toArray().isEmpty());
  }

  void newsAndCalendar() {
    const QList<NewsItem> page = await(ZrData::news(1, 5));
    QCOMPARE(page.size(), 5);
    QVERIFY(page.first().publishAt <= QDateTime::currentDateTime());
    const NewsItem detail = await(ZrData::newsDetail(page.first().id));
    QCOMPARE(detail.title, page.first().title);
    QVERIFY(!detail.content.isEmpty());
    const QList<NewsItem> macro = await(ZrData::news(1, 20, QStringLiteral("macro")));
    // Without this check an empty answer would pass, since the loop below would compare nothing.
    QVERIFY(!macro.isEmpty());
    for (const NewsItem& n : macro) QCOMPARE(n.category, QStringLiteral("macro"));

    const QList<MacroEventItem> day = await(ZrData::macroCalendar(QStringLiteral("2025-03-04"))).items;
    QVERIFY(day.size() >= 3);
    // Times of the day as the back-end sends them: hours:minutes.
    QVERIFY(QTime::fromString(day.first().eventAt, QStringLiteral("HH:mm")).isValid());
    const MacroEventDetail d = await(ZrData::macroEventDetail(day.first().id));
    QCOMPARE(d.name, day.first().name);
    QVERIFY(d.history.size() >= 2);
    // At least two points are needed for this strict comparison, as with a single one first and
    // last would be the same.
    QVERIFY(d.history.first().date < d.history.last().date);  // oldest first once read
    // The figure arrives as text, so the newest one must also parse as a number.
    QVERIFY(MacroHistoryPoint::parseNum(d.history.last().actual));
  }
};

// The guiless main creates a QCoreApplication, which provides an event loop for the awaited reads
// without needing a display.
QTEST_GUILESS_MAIN(TestZrDataDemo)
#include "test_zr_data_demo.moc"
