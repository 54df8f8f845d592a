// The market-overview reads the overview and terminal screens share, over a
// real local back-end, with answers on which the two screens' readings
// differ (each screen keeps its own): which fear-and-greed value, which
// funding rates count, which liquidation list, which day's change of the
// altcoin season; and failed reads giving nothing.
#include "core/l10n.h"
#include "core/prefs.h"
#include "fake_backend.h"
#include "services/market/market_overview_reads.h"
#include "test_util.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace zr;
using namespace zr::test;

class TestMarketOverviewReads : public QObject {
  Q_OBJECT

  FakeBackend server;
  QTemporaryDir dataDir;

  void answer(const QString& name, const QByteArray& json) {
    server.on("GET", "/api/market-overview/" + name, Answer::raw(200, json, "application/json"));
  }

 private slots:
  void initTestCase() {
    QVERIFY(server.start());
    QVERIFY(dataDir.isValid());
    qputenv("ZR_BACKEND_URL", server.baseUrl().toUtf8());
    qputenv("ZR_DATA_DIR", dataDir.path().toUtf8());
    Prefs::reload();
  }
  void init() { server.reset(); }

  // The overview reads "fear_greed" (a number, a numeric text, or an
  // object's value); the terminal takes the first fear-and-greed number
  // anywhere, in received order.
  void sentiment_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<double>("overview");  // -1: none
    QTest::addColumn<int>("terminal");     // -1: none
    QTest::addColumn<QList<int>>("history");
    QTest::newRow("both read the object") << QByteArray(R"({"fear_greed": {"score": 1, "value": 55.5}, "history": [40, "50"]})")
                                           << 55.5 << 56 << QList<int>{40, 50};
    QTest::newRow("an index before the object")
        << QByteArray(R"({"fgi": 20, "fear_greed": {"value": "70"}})") << 70.0 << 20 << QList<int>{};
    QTest::newRow("a score beside an index") << QByteArray(R"({"fear_greed": {"score": "80", "fgi": 12}, "history": [1]})")
                                             << 80.0 << 12 << QList<int>{};
    QTest::newRow("out of range elsewhere") << QByteArray(R"({"greed_index": 140, "value": 33})") << -1.0 << 33
                                            << QList<int>{};
  }
  void sentiment() {
    QFETCH(QByteArray, json);
    QFETCH(double, overview);
    QFETCH(int, terminal);
    QFETCH(QList<int>, history);
    answer("sentiment", json);
    const std::optional<overview_reads::Sentiment> s = await(overview_reads::sentiment());
    QVERIFY(s);
    QCOMPARE(s->fearGreed.value_or(-1), overview);
    QCOMPARE(s->fearGreedAnywhere.value_or(-1), terminal);
    QCOMPARE(s->history.value_or(QList<int>{}), history);
  }

  // The overview averages the rows of the first list (a row without a rate
  // counts as 0); the terminal every rate anywhere in the answer. Fractions
  // below 0.001 count as fractions (0.0001 is 0.01 %).
  void funding_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<double>("overview");
    QTest::addColumn<double>("terminal");
    QTest::newRow("the same list") << QByteArray(R"({"data": [{"fundingRate": 0.0001}, {"rate": 0.03}]})") << 0.02
                                   << 0.02;
    QTest::newRow("a row without a rate")
        << QByteArray(R"({"data": [{"fundingRate": 0.0002}, {"exchange": "X"}]})") << 0.01 << 0.02;
    QTest::newRow("a rate outside the list")
        << QByteArray(R"({"data": [{"fundingRate": 0.0001}], "summary": {"rate": 0.03}})") << 0.01 << 0.02;
  }
  void funding() {
    QFETCH(QByteArray, json);
    QFETCH(double, overview);
    QFETCH(double, terminal);
    answer("funding/exchange-rates", json);
    const QString btc = QStringLiteral("BTC");
    const std::optional<overview_reads::Funding> f = await(overview_reads::funding(btc));
    QVERIFY(f && f->listMean && f->anywhereMean);
    QVERIFY2(qFuzzyCompare(*f->listMean, overview), qPrintable(QString::number(*f->listMean)));
    QVERIFY2(qFuzzyCompare(*f->anywhereMean, terminal), qPrintable(QString::number(*f->anywhereMean)));
    QCOMPARE(server.requests("GET", "/api/market-overview/funding/exchange-rates").first().path,
             QByteArray("/api/market-overview/funding/exchange-rates?symbol=BTC"));
  }

  // The overview sums the long, short and total of the first list found
  // under "data"; the terminal the "liquidation_usd" and "count" of "data"
  // only when "data" is itself a list.
  void liquidations_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<double>("total");  // -1: no sums
    QTest::addColumn<double>("listedUsd");
    QTest::addColumn<qint64>("listedCount");
    QTest::newRow("rows in an object")
        << QByteArray(R"({"data": {"rows": [{"exchange": "OKX", "longLiquidationUsd": 3e8, "shortLiquidationUsd": 1e8,
                        "liquidation_usd": 4e8, "count": 12}]}})")
        << 4e8 << 0.0 << qint64(0);
    QTest::newRow("a list") << QByteArray(R"({"data": [{"exchange": "OKX", "liquidation_usd": 4e8, "count": 12.7},
                                           {"exchange": "Bybit", "liquidation_usd": 1e8, "count": 3}, 7]})")
                            << 5e8 << 5e8 << qint64(15);
  }
  void liquidations() {
    QFETCH(QByteArray, json);
    QFETCH(double, total);
    QFETCH(double, listedUsd);
    QFETCH(qint64, listedCount);
    answer("liquidations/exchange-list", json);
    const std::optional<overview_reads::Liquidations> l = await(overview_reads::liquidations24h());
    QVERIFY(l);
    QCOMPARE(l->sums ? l->sums->total : -1.0, total);
    QCOMPARE(l->listedUsd, listedUsd);
    QCOMPARE(l->listedCount, listedCount);
  }

  // The last altcoin-season item with a number is the value (both screens);
  // the day's change is that of the last such item that has one (the
  // terminal's footer).
  void altSeason() {
    answer("indicators", R"({"indicators": [{"key": "altcoin_season", "value": 40, "change_1d": -2},
                             {"key": "btc_season", "value": 10}, {"key": "altcoin_season", "value": "x"},
                             {"key": "altcoin_season", "value": 74.6}]})");
    const std::optional<overview_reads::AltSeason> a = await(overview_reads::altSeason());
    QVERIFY(a);
    QCOMPARE(a->value, 74.6);
    QCOMPARE(a->change1d, std::optional<double>(-2));
    answer("indicators", R"({"indicators": [{"key": "btc_season", "value": 10}]})");
    QVERIFY(!await(overview_reads::altSeason()));
  }

  void openInterest() {
    answer("open-interest", R"({"oi_usd": 1.5e10})");
    QCOMPARE(await(overview_reads::openInterestUsd()), std::optional<double>(1.5e10));
    answer("open-interest", R"({"oi_usd": "1.5e10"})");
    QVERIFY(!await(overview_reads::openInterestUsd()));
  }

  // Every read gives nothing when the back-end fails; none throws.
  void failedReadsGiveNothing() {
    for (const char* name : {"sentiment", "funding/exchange-rates", "indicators", "liquidations/exchange-list",
                             "open-interest", "whale-alerts"})
      server.on("GET", QStringLiteral("/api/market-overview/") + QLatin1String(name),
                Answer::json(QJsonObject{{"detail", "down"}}, 500));
    const QString eth = QStringLiteral("ETH");
    QVERIFY(!await(overview_reads::sentiment()));
    QVERIFY(!await(overview_reads::funding(eth)));
    QVERIFY(!await(overview_reads::altSeason()));
    QVERIFY(!await(overview_reads::liquidations24h()));
    QVERIFY(!await(overview_reads::openInterestUsd()));
    QVERIFY(!await(overview_reads::whaleAlerts(Qt::green, Qt::red, 0)));
    QCOMPARE(server.requests().size(), 6);
  }
};

QTEST_GUILESS_MAIN(TestMarketOverviewReads)
#include "test_market_overview_reads.moc"
