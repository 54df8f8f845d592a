// ZrData against a real local back-end: the ticker cache and the joining of
// requests, the reading rules of each answer, the paths and their encoding.
#include "core/l10n.h"
#include "core/prefs.h"
#include "fake_backend.h"
#include "services/net/api.h"
#include "services/market/zr_data.h"
#include "test_util.h"
#include "testing/zr_data_testing.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

using namespace zr;
using namespace zr::test;

namespace {

// Runs ZrData's static calls against a server in the same process and checks the request paths it
// builds and the values it reads from each answer. Time comes from a member variable that stands
// in for the clock, so cache ages are tested by adding milliseconds instead of waiting. The caches
// live in static state, so they are emptied before each data row, together with the server's
// routes and its request record. The interface language is shared as well, and the news paths
// depend on it.
QJsonObject withData(const QJsonValue& data) { return QJsonObject{{QStringLiteral("data"), data}}; }

// Returns a list as a list and everything else as an object. Text that doesn't parse gives an
// empty object, so a typing error in test data shows up as missing fields, not as a parse failure.
QJsonValue parse(const QByteArray& json) {
  const QJsonDocument doc = QJsonDocument::fromJson(json);
  if (doc.isArray()) return doc.array();
  return doc.object();
}

// A complete ticker with numbers as texts, the form the reader accepts. Everything but the id and
// last price is fixed, and the volume 1234.5 is checked again in singleTicker().
QJsonObject ticker(const QString& id, const QString& last) {
  return {{QStringLiteral("instId"), id},
          {QStringLiteral("last"), last},
          {QStringLiteral("open24h"), QStringLiteral("100")},
          {QStringLiteral("high24h"), QStringLiteral("110")},
          {QStringLiteral("low24h"), QStringLiteral("90")},
          {QStringLiteral("volCcy24h"), QStringLiteral("1234.5")}};
}

// A fixed start in milliseconds since the epoch, so cache ages don't depend on the real time.
constexpr qint64 kStart = 1700000000000LL;

}  // namespace

class TestZrData : public QObject {
  Q_OBJECT

  FakeBackend server;
  // Keeps the preferences of this run away from those of the user. It is removed together with the
  // test object.
  QTemporaryDir dataDir;
  qint64 now = kStart;

  // Counts by path without the query, so requests for different instrument types at the same path
  // add up.
  int gets(const QString& path) const { return int(server.requests("GET", path).size()); }

 private slots:
  void initTestCase() {
    QVERIFY(server.start());
    QVERIFY(dataDir.isValid());
    qputenv("ZR_BACKEND_URL", server.baseUrl().toUtf8());
    qputenv("ZR_DATA_DIR", dataDir.path().toUtf8());
    // Has to follow the two environment settings, so the preferences are read from the temporary
    // directory.
    Prefs::reload();
  }
  void init() {
    server.reset();
    now = kStart;
    // The clock reads the member each time it is asked, so a test moves time forward just by
    // adding to now.
    ZrData::Testing::setClock(Clock::ofMs([this] { return now; }));
    // Without this, a list cached by the row before would answer the next one, and no request
    // would be counted.
    ZrData::Testing::resetCaches();
  }

  // ---- the ticker cache -------------------------------------------------------

  void concurrentTickersShareOneRequest() {
    Answer answer = Answer::json(withData(QJsonArray{ticker("BTC-USDT-SWAP", "65000.5"),
                                                     ticker("ETH-USDT-SWAP", "3500")}));
    // The delay keeps the first request open long enough for the second call to find it under way.
    answer.delayMs = 80;
    server.on("GET", "/api/market/tickers", answer);

    // Both calls are started before either is awaited: a QCoro task begins to run when it is
    // called. Awaiting the first one here would test the cache instead of the joining.
    auto first = ZrData::tickers(QStringLiteral("SWAP"));
    auto second = ZrData::tickers(QStringLiteral("SWAP"));
    const QList<OkxTicker> a = await(std::move(first));
    const QList<OkxTicker> b = await(std::move(second));

    QCOMPARE(gets("/api/market/tickers"), 1);
    QCOMPARE(server.requests().first().path, QByteArray("/api/market/tickers?inst_type=SWAP"));
    // Market data is asked for without a token.
    QVERIFY(!server.requests().first().hasHeader("Authorization"));
    QCOMPARE(a.size(), 2);
    QCOMPARE(a.at(0).instId, QStringLiteral("BTC-USDT-SWAP"));
    QCOMPARE(a.at(0).last, 65000.5);
    QCOMPARE(a.constData(), b.constData());  // one list for both callers
  }

  void tickerCacheAge_data() {
    QTest::addColumn<qint64>("afterMs");
    QTest::addColumn<int>("requests");
    QTest::newRow("at once") << qint64(0) << 1;
    QTest::newRow("4.9 s") << qint64(4900) << 1;
    QTest::newRow("4.999 s") << qint64(4999) << 1;
    // The limit itself is already too old: a list is reused up to an age of 4999 ms and asked for
    // again from 5000 ms.
    QTest::newRow("5.0 s") << qint64(5000) << 2;
    QTest::newRow("a minute") << qint64(60000) << 2;
  }
  void tickerCacheAge() {
    QFETCH(qint64, afterMs);
    QFETCH(int, requests);
    server.on("GET", "/api/market/tickers", Answer::json(withData(QJsonArray{ticker("BTC-USDT-SWAP", "1")})));
    const QList<OkxTicker> first = await(ZrData::tickers(QStringLiteral("SWAP")));
    now += afterMs;
    const QList<OkxTicker> again = await(ZrData::tickers(QStringLiteral("SWAP")));
    QCOMPARE(gets("/api/market/tickers"), requests);
    // QList shares its buffer between copies, so equal pointers mean the cached list was handed
    // out again. A new answer with the same content has another buffer, as first still holds the
    // old one.
    QCOMPARE(again.constData() == first.constData(), requests == 1);
    QCOMPARE(again.size(), 1);
  }

  void failedTickersFailEveryJoinedCaller() {
    Answer failure = Answer::json(QJsonObject{{QStringLiteral("detail"), QStringLiteral("upstream down")}}, 500);
    failure.delayMs = 80;
    server.on("GET", "/api/market/tickers", failure);
    auto first = ZrData::tickers(QStringLiteral("SWAP"));
    auto second = ZrData::tickers(QStringLiteral("SWAP"));
    const auto e1 = awaitFailure<ApiException>(std::move(first));
    // The joined caller gets the exception as well, although just one request was sent.
    const auto e2 = awaitFailure<ApiException>(std::move(second));
    QVERIFY(e1 && e2);
    QCOMPARE(e1->statusCode, 500);
    QCOMPARE(e2->message, QStringLiteral("upstream down"));
    QCOMPARE(gets("/api/market/tickers"), 1);

    // Nothing is left under way or cached: the next call asks again.
    server.on("GET", "/api/market/tickers", Answer::json(withData(QJsonArray{ticker("BTC-USDT-SWAP", "2")})));
    const QList<OkxTicker> list = await(ZrData::tickers(QStringLiteral("SWAP")));
    QCOMPARE(gets("/api/market/tickers"), 2);
    QCOMPARE(list.at(0).last, 2.0);
  }

  void expiredListIsNotServedAfterAFailure() {
    server.on("GET", "/api/market/tickers", Answer::json(withData(QJsonArray{ticker("BTC-USDT-SWAP", "1")})));
    await(ZrData::tickers(QStringLiteral("SWAP")));
    // One second past the age limit, so the cached list can't answer the next call.
    now += 6000;
    server.on("GET", "/api/market/tickers", Answer::empty(503));
    QVERIFY(awaitFailure<ApiException>(ZrData::tickers(QStringLiteral("SWAP"))));
    QCOMPARE(gets("/api/market/tickers"), 2);
  }

  void spotAndSwapAreCachedApart() {
    // One route serves both types; the end of the query decides which id comes back, so mixed-up
    // cache entries would show in the ids below.
    server.on("GET", "/api/market/tickers", [](const RecordedRequest& r) {
      const bool spot = r.path.endsWith("=SPOT");
      return Answer::json(withData(QJsonArray{ticker(spot ? "BTC-USDT" : "BTC-USDT-SWAP", "1")}));
    });
    const auto swap = await(ZrData::tickers(QStringLiteral("SWAP")));
    const auto spot = await(ZrData::tickers(QStringLiteral("SPOT")));
    await(ZrData::tickers(QStringLiteral("SWAP")));
    await(ZrData::tickers(QStringLiteral("SPOT")));
    // Four calls, two requests: the SPOT answer must not push the SWAP list out of the cache, or
    // the third call would ask again.
    QCOMPARE(gets("/api/market/tickers"), 2);
    QCOMPARE(swap.at(0).instId, QStringLiteral("BTC-USDT-SWAP"));
    QCOMPARE(spot.at(0).instId, QStringLiteral("BTC-USDT"));
  }

  // ---- ticker fields: numeric texts only ------------------------------------

  void tickerFields_data() {
    QTest::addColumn<QByteArray>("item");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<double>("last");
    QTest::addColumn<double>("open24h");
    QTest::newRow("texts") << QByteArray(R"({"instId":"X","last":"65000.5","open24h":"64000"})") << false << 65000.5 << 64000.0;
    // Blanks around a number are ignored and exponents are read: " 12.5 " gives 12.5 and "1e3"
    // gives 1000.
    QTest::newRow("white space") << QByteArray(R"({"instId":"X","last":" 12.5 ","open24h":"1e3"})") << false << 12.5 << 1000.0;
    QTest::newRow("last missing") << QByteArray(R"({"instId":"X","open24h":"5"})") << false << 0.0 << 5.0;
    QTest::newRow("last null") << QByteArray(R"({"instId":"X","last":null})") << false << 0.0 << 0.0;
    QTest::newRow("last abc") << QByteArray(R"({"instId":"X","last":"abc"})") << false << 0.0 << 0.0;
    // Words that many number parsers accept, such as nan and inf, read as 0, so no such value can
    // spread into later sums.
    QTest::newRow("last nan") << QByteArray(R"({"instId":"X","last":"nan","open24h":"inf"})") << false << 0.0 << 0.0;
    QTest::newRow("signs and bare points") << QByteArray(R"({"instId":"X","last":"+5","open24h":"-.5"})") << false << 5.0 << -0.5;
    // A point with no digits after it is accepted, but two signs in a row make the text unreadable
    // and give 0.
    QTest::newRow("trailing point") << QByteArray(R"({"instId":"X","last":"5.","open24h":"+-5"})") << false << 5.0 << 0.0;
    QTest::newRow("hex and grouping") << QByteArray(R"({"instId":"X","last":"0x10","open24h":"1,5"})") << false << 0.0 << 0.0;
    // 1e999 looks like a number but is too large for a double, and it reads as 0 instead of
    // infinity.
    QTest::newRow("infinity") << QByteArray(R"({"instId":"X","last":"1e999","open24h":"-infinity"})") << false << 0.0 << 0.0;
    // The kind of the JSON value is strict where its content is not: an unreadable text gives 0,
    // while a real JSON number fails the read.
    QTest::newRow("last a number") << QByteArray(R"({"instId":"X","last":65000})") << true << 0.0 << 0.0;
    // This field isn't compared by the test, yet a wrong kind in it still fails the whole list.
    QTest::newRow("volume a number") << QByteArray(R"({"instId":"X","last":"1","volCcy24h":12})") << true << 0.0 << 0.0;
    QTest::newRow("instId a number") << QByteArray(R"({"instId":7,"last":"1"})") << true << 0.0 << 0.0;
  }
  void tickerFields() {
    QFETCH(QByteArray, item);
    QFETCH(bool, fails);
    QFETCH(double, last);
    QFETCH(double, open24h);
    // A good ticker first: one bad item fails the whole list.
    server.on("GET", "/api/market/tickers",
              Answer::json(withData(QJsonArray{ticker("BTC-USDT-SWAP", "1"), parse(item)})));
    if (fails) {
      QVERIFY(awaitFailure<DecodeException>(ZrData::tickers(QStringLiteral("SWAP"))));
      return;
    }
    const QList<OkxTicker> list = await(ZrData::tickers(QStringLiteral("SWAP")));
    QCOMPARE(list.size(), 2);
    QCOMPARE(list.at(1).last, last);
    QCOMPARE(list.at(1).open24h, open24h);
  }

  void tickerListShapes_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("count");  // -1: the read fails
    QTest::newRow("no data") << QByteArray(R"({"code":"0"})") << 0;
    QTest::newRow("null data") << QByteArray(R"({"data":null})") << 0;
    // Missing or null data means an empty list; data of another kind, or an item that isn't an
    // object, is an error.
    QTest::newRow("data a map") << QByteArray(R"({"data":{"a":1}})") << -1;
    QTest::newRow("item not a map") << QByteArray(R"({"data":["BTC"]})") << -1;
  }
  void tickerListShapes() {
    QFETCH(QByteArray, answer);
    QFETCH(int, count);
    server.on("GET", "/api/market/tickers", Answer::raw(200, answer, "application/json"));
    if (count < 0) {
      QVERIFY(awaitFailure<DecodeException>(ZrData::tickers(QStringLiteral("SWAP"))));
      return;
    }
    QCOMPARE(await(ZrData::tickers(QStringLiteral("SWAP"))).size(), count);
  }

  void singleTicker() {
    server.on("GET", "/api/market/ticker/ETH-USDT", Answer::json(withData(QJsonArray{ticker("ETH-USDT", "3500.25")})));
    const OkxTicker t = await(ZrData::ticker(QStringLiteral("ETH-USDT")));
    QCOMPARE(t.instId, QStringLiteral("ETH-USDT"));
    QCOMPARE(t.last, 3500.25);
    QCOMPARE(t.volCcy24h, 1234.5);

    // An empty answer can't be turned into a ticker, so the call fails with a message that names
    // the id asked for.
    server.on("GET", "/api/market/ticker/NONE-USDT", Answer::json(withData(QJsonArray())));
    const auto e = awaitFailure<StateException>(ZrData::ticker(QStringLiteral("NONE-USDT")));
    QVERIFY(e);
    QCOMPARE(e->message, QStringLiteral("no ticker for NONE-USDT"));
  }

  // ---- candles and sparklines -----------------------------------------------

  void candlesRunOldestFirst() {
    // The rows come newest first and are uneven on purpose: one with more cells than are read, one
    // with a number in place of a text, and one that stops after three cells.
    server.onPrefix("GET", "/api/market/candles/", [](const RecordedRequest&) {
      return Answer::json(withData(QJsonArray{
          QJsonArray{"3000", "12", "13", "11", "12.5", "700", "8000", "8000", "0"},
          QJsonArray{2000, "10", "12.5", "9.5", "12", "abc"},
          QJsonArray{"1000", "9", "10"}}));
    });
    const QList<Candle> c = await(ZrData::candles(QStringLiteral("BTC-USDT-SWAP"), QStringLiteral("4H")));
    QCOMPARE(server.requests().first().path, QByteArray("/api/market/candles/BTC-USDT-SWAP?bar=4H&limit=200"));
    QCOMPARE(c.size(), 3);
    // The keys come out sorted by name, not in cell order. Even the short row must have all six of
    // them.
    for (const Candle& row : c) QCOMPARE(row.keys(), QStringList({"c", "h", "l", "o", "ts", "v"}));
    QCOMPARE(c[0].value("ts"), 1000.0);  // a row of three cells
    // The cells after the time are open, high, low, close and volume. The short row stops after
    // the high, so its last three values read 0.
    QCOMPARE(c[0].value("h"), 10.0);
    QCOMPARE(c[0].value("l"), 0.0);
    QCOMPARE(c[0].value("c"), 0.0);
    QCOMPARE(c[0].value("v"), 0.0);
    QCOMPARE(c[1].value("ts"), 2000.0);  // a number cell and an unparsable one
    QCOMPARE(c[1].value("v"), 0.0);
    QCOMPARE(c[2].value("ts"), 3000.0);
    QCOMPARE(c[2].value("c"), 12.5);
    QCOMPARE(c[2].value("v"), 700.0);
  }

  // A cell that is missing or unreadable becomes 0, but a row of the wrong kind is an error for
  // the whole answer.
  void candleRowMustBeAList() {
    server.onPrefix("GET", "/api/market/candles/", [](const RecordedRequest&) {
      return Answer::json(withData(QJsonArray{QJsonObject{{"ts", "1"}}}));
    });
    QVERIFY(awaitFailure<DecodeException>(
        ZrData::candles(QStringLiteral("BTC-USDT-SWAP"), QStringLiteral("1H"))));
  }

  void sparkline_data() {
    QTest::addColumn<QByteArray>("rows");  // newest first, as the back-end sends them
    QTest::addColumn<QList<double>>("expected");
    QTest::addColumn<bool>("fails");
    // The closes are put oldest first and scaled so that the lowest becomes 0 and the highest 1:
    // 1, 2, 3 gives 0, 0.5, 1.
    QTest::newRow("rising") << QByteArray(R"([[3,0,0,0,"3"],[2,0,0,0,"2"],[1,0,0,0,"1"]])")
                            << QList<double>{0, 0.5, 1} << false;
    // With equal closes the range is zero, and dividing by it would fail, so every point sits in
    // the middle at 0.5.
    QTest::newRow("flat") << QByteArray(R"([[3,0,0,0,"5"],[2,0,0,0,"5"],[1,0,0,0,"5"]])")
                          << QList<double>{0.5, 0.5, 0.5} << false;
    // A single point makes no line, so the result is empty rather than one value.
    QTest::newRow("one candle") << QByteArray(R"([[1,0,0,0,"7"]])") << QList<double>{} << false;
    // Oldest first the closes are 50, 20, 10, 30. With the lowest at 10 and a range of 40 they
    // become 40/40, 10/40, 0/40 and 20/40.
    QTest::newRow("uneven") << QByteArray(R"([["4","0","0","0","30"],["3","0","0","0","10"],["2","0","0","0","20"],["1","0","0","0","50"]])")
                            << QList<double>{1, 0.25, 0, 0.5} << false;
    // The unreadable close counts as 0 and so becomes the lowest point; the older close of 4 is
    // then the highest.
    QTest::newRow("bad close reads 0") << QByteArray(R"([[2,0,0,0,"x"],[1,0,0,0,"4"]])")
                                       << QList<double>{1, 0} << false;
    // Stricter than candles(): a row without a close cell fails the read instead of counting as 0.
    QTest::newRow("short row") << QByteArray(R"([[2,0,0,0,"1"],[1,0,0,0]])") << QList<double>{} << true;
  }
  void sparkline() {
    QFETCH(QByteArray, rows);
    QFETCH(QList<double>, expected);
    QFETCH(bool, fails);
    // The rows are copied into the handler because the server keeps it after this function has
    // returned.
    server.onPrefix("GET", "/api/market/candles/",
                    [rows](const RecordedRequest&) { return Answer::json(withData(parse(rows))); });
    if (fails) {
      QVERIFY(awaitFailure<DecodeException>(ZrData::sparkline(QStringLiteral("SOL-USDT-SWAP"))));
      return;
    }
    const QList<double> values = await(ZrData::sparkline(QStringLiteral("SOL-USDT-SWAP")));
    QCOMPARE(server.requests().first().path, QByteArray("/api/market/candles/SOL-USDT-SWAP?bar=1H&limit=24"));
    QCOMPARE(values, expected);
  }

  void sparklinesEncodeEachIdApart() {
    server.on("GET", "/api/market/sparklines", Answer::json(withData(QJsonObject{
                                                   {"BTC-USDT-SWAP", QJsonArray{"1", 2, "x"}},
                                                   {"ETH-USDT-SWAP", QJsonArray{"5"}},
                                                   {"SOL-USDT-SWAP", "nope"}})));
    // The second id holds a blank, a slash and a comma. Its comma must go out as %2C, while the
    // commas between ids stay plain, or the server would see four ids.
    const auto map = await(ZrData::sparklines({QStringLiteral("BTC-USDT-SWAP"), QStringLiteral("A B/C,D"),
                                               QStringLiteral("ETH-USDT-SWAP")}));
    QCOMPARE(server.requests().first().path,
             QByteArray("/api/market/sparklines?inst_ids=BTC-USDT-SWAP,A%20B%2FC%2CD,ETH-USDT-SWAP&bar=1H&limit=24"));
    QCOMPARE(map.keys(), QStringList{QStringLiteral("BTC-USDT-SWAP")});  // one value or not a list: left out
    // The values stay as sent, not scaled as in sparkline(), and the unreadable "x" becomes 0.
    QCOMPARE(map.value("BTC-USDT-SWAP"), (QList<double>{1, 2, 0}));
  }

  // An empty list of ids is answered without a request.
  void sparklinesOfNothingAsksNothing() {
    const auto map = await(ZrData::sparklines({}));
    QVERIFY(map.isEmpty());
    QCOMPARE(server.requests().size(), 0);
  }

  // ---- trades, books, funding -----------------------------------------------

  void recentTrades() {
    // Four entries give three trades, since the plain text is skipped. The others mix texts and
    // numbers and lack fields, and both kinds of number are accepted.
    server.onPrefix("GET", "/api/market/trades/", [](const RecordedRequest&) {
      return Answer::json(withData(parse(R"([
        {"instId":"OTHER","px":"100.5","sz":"2","side":"buy","ts":"1700000000123"},
        "not a trade",
        {"px":"abc","sz":3,"side":"sell"},
        {"px":101,"ts":"x"}])")));
    });
    const QList<TradePush> t = await(ZrData::recentTrades(QStringLiteral("BTC-USDT-SWAP")));
    QCOMPARE(server.requests().first().path, QByteArray("/api/market/trades/BTC-USDT-SWAP?limit=60"));
    QCOMPARE(t.size(), 3);
    // The id comes from the call and not from the answer, so the "OTHER" in the first entry is
    // replaced.
    for (const TradePush& p : t) QCOMPARE(p.instId, QStringLiteral("BTC-USDT-SWAP"));
    QCOMPARE(t[0].price, 100.5);
    QCOMPARE(t[0].size, 2.0);
    QCOMPARE(t[0].side, QStringLiteral("buy"));
    QCOMPARE(t[0].ts, Q_INT64_C(1700000000123));
    QCOMPARE(t[1].price, 0.0);  // kept, unlike a live trade
    QCOMPARE(t[1].size, 3.0);
    QCOMPARE(t[1].ts, Q_INT64_C(0));
    QCOMPARE(t[2].side, QString());
    QCOMPARE(t[2].ts, Q_INT64_C(0));
  }

  void orderBook_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QList<double>>("bidPrices");
    QTest::addColumn<QList<double>>("bidSizes");
    QTest::addColumn<QList<double>>("askPrices");
    // Of five bids three remain: the row with one cell and the plain text are dropped, while an
    // unreadable price or size is kept as 0. Cells after the second are ignored.
    QTest::newRow("levels") << QByteArray(R"([{"bids":[["100","2","0","3"],["abc","4"],["99"],"x",[98.5,"y"]],"asks":[["101","1"]]}])")
                            << QList<double>{100, 0, 98.5} << QList<double>{2, 4, 0} << QList<double>{101};
    // No book at all and a book with null or missing sides both give empty lists, not an error.
    QTest::newRow("empty data") << QByteArray("[]") << QList<double>{} << QList<double>{} << QList<double>{};
    QTest::newRow("sides missing") << QByteArray(R"([{"asks":null}])") << QList<double>{} << QList<double>{} << QList<double>{};
  }
  void orderBook() {
    QFETCH(QByteArray, data);
    QFETCH(QList<double>, bidPrices);
    QFETCH(QList<double>, bidSizes);
    QFETCH(QList<double>, askPrices);
    server.onPrefix("GET", "/api/market/books/",
                    [data](const RecordedRequest&) { return Answer::json(withData(parse(data))); });
    const auto [bids, asks] = await(ZrData::orderBook(QStringLiteral("BTC-USDT-SWAP")));
    QCOMPARE(server.requests().first().path, QByteArray("/api/market/books/BTC-USDT-SWAP?sz=20"));
    QList<double> gotPrices, gotSizes, gotAsks;
    for (const BookLevel& l : bids) gotPrices << l.price, gotSizes << l.size;
    for (const BookLevel& l : asks) gotAsks << l.price;
    QCOMPARE(gotPrices, bidPrices);
    QCOMPARE(gotSizes, bidSizes);
    QCOMPARE(gotAsks, askPrices);
  }

  void fundingRate_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("hasRate");
    QTest::addColumn<double>("rate");
    QTest::addColumn<qint64>("nextMs");  // 0: no time
    QTest::newRow("texts") << QByteArray(R"([{"fundingRate":"0.0001","nextFundingTime":"1700000000000"}])") << true << 0.0001 << Q_INT64_C(1700000000000);
    // Both fields may come as texts or as JSON numbers, and a negative rate is kept.
    QTest::newRow("numbers") << QByteArray(R"([{"fundingRate":-0.00025,"nextFundingTime":1700003600000}])") << true << -0.00025 << Q_INT64_C(1700003600000);
    // A time of 0 means no time, so the caller gets an empty optional and not a date in 1970. An
    // unreadable rate is left out too, rather than read as 0, which would be a valid rate.
    QTest::newRow("time 0") << QByteArray(R"([{"fundingRate":"x","nextFundingTime":"0"}])") << false << 0.0 << Q_INT64_C(0);
    QTest::newRow("time missing") << QByteArray(R"([{"fundingRate":null}])") << false << 0.0 << Q_INT64_C(0);
    QTest::newRow("time not a number") << QByteArray(R"([{"nextFundingTime":"soon"}])") << false << 0.0 << Q_INT64_C(0);
    QTest::newRow("empty list") << QByteArray("[]") << false << 0.0 << Q_INT64_C(0);
  }
  void fundingRate() {
    QFETCH(QByteArray, data);
    QFETCH(bool, hasRate);
    QFETCH(double, rate);
    QFETCH(qint64, nextMs);
    server.onPrefix("GET", "/api/market/funding-rate/",
                    [data](const RecordedRequest&) { return Answer::json(withData(parse(data))); });
    const FundingRate f = await(ZrData::fundingRate(QStringLiteral("ETH-USDT-SWAP")));
    QCOMPARE(server.requests().first().path, QByteArray("/api/market/funding-rate/ETH-USDT-SWAP"));
    QCOMPARE(f.rate.has_value(), hasRate);
    if (hasRate) QCOMPARE(*f.rate, rate);
    QCOMPARE(f.nextFundingTime.has_value(), nextMs != 0);
    if (nextMs) {
      QCOMPARE(f.nextFundingTime->toMSecsSinceEpoch(), nextMs);
      // The instant is unchanged, but it is held as local time.
      QCOMPARE(f.nextFundingTime->timeSpec(), Qt::LocalTime);
    }
  }

  // ---- paths: every data value encoded on its own ---------------------------

  void overviewPaths_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("path");
    QTest::newRow("plain") << "global-stats" << QByteArray("/api/market-overview/global-stats");
    QTest::newRow("nested") << "liquidations/exchange-list?range=24h"
                            << QByteArray("/api/market-overview/liquidations/exchange-list?range=24h");
    QTest::newRow("several values") << "orderbook?symbol=BTCUSDT&exchange=Binance&interval=1h&limit=1"
                                    << QByteArray("/api/market-overview/orderbook?symbol=BTCUSDT&exchange=Binance&interval=1h&limit=1");
    QTest::newRow("symbol with a blank") << "open-interest?symbol=BT C"
                                         << QByteArray("/api/market-overview/open-interest?symbol=BT%20C");
    // The slash in the name separates path parts and stays, while the one in the value becomes
    // %2F. An unencoded # would start a fragment and cut the symbol short.
    QTest::newRow("symbol with a slash and hash") << "funding/exchange-rates?symbol=a/b#c"
                                                  << QByteArray("/api/market-overview/funding/exchange-rates?symbol=a%2Fb%23c");
    // The character is encoded as its three UTF-8 bytes, E5 B8 81.
    QTest::newRow("non-ASCII symbol") << QString::fromUtf8("open-interest?symbol=币")
                                      << QByteArray("/api/market-overview/open-interest?symbol=%E5%B8%81");
  }
  void overviewPaths() {
    QFETCH(QString, name);
    QFETCH(QByteArray, path);
    server.onPrefix("GET", "/api/market-overview/", [](const RecordedRequest&) {
      return Answer::json(QJsonObject{{"ok", true}, {"n", "1"}});
    });
    const QJsonObject answer = await(ZrData::overview(name));
    QCOMPARE(server.requests().first().path, path);
    QCOMPARE(answer.value("ok").toBool(), true);  // the answer as it is
  }

  // An id is data, so marks with a meaning in a URL are encoded: a plain ? would start a query and
  // a plain & would begin another parameter.
  void instrumentIdsAreEncoded() {
    server.onPrefix("GET", "/api/market/", [](const RecordedRequest&) {
      return Answer::json(withData(QJsonArray{ticker("X", "1")}));
    });
    await(ZrData::ticker(QStringLiteral("BTC/USDT?x=1")));
    await(ZrData::tickers(QStringLiteral("SW&AP")));
    QCOMPARE(server.requests().at(0).path, QByteArray("/api/market/ticker/BTC%2FUSDT%3Fx%3D1"));
    QCOMPARE(server.requests().at(1).path, QByteArray("/api/market/tickers?inst_type=SW%26AP"));
  }

  // ---- overview figures -----------------------------------------------------

  void globalStatsAcceptNumbersOrTexts() {
    // One field of each kind: a number, a numeric text, an unreadable text, a null and a boolean.
    // The first two give values and the rest stay empty.
    server.on("GET", "/api/market-overview/global-stats",
              Answer::json(parse(R"({"total_market_cap_usd":2.4e12,"total_volume_usd":"8.7e10",
                "market_cap_change_pct_24h":"abc","btc_dominance":null,"eth_dominance":true})")));
    const GlobalStats g = await(ZrData::globalStats());
    // The -1 stands for a missing value and differs from every figure expected here, so an empty
    // optional fails the comparison.
    QCOMPARE(g.totalMarketCapUsd.value_or(-1), 2.4e12);
    QCOMPARE(g.totalVolumeUsd.value_or(-1), 8.7e10);
    QVERIFY(!g.marketCapChangePct24h);
    QVERIFY(!g.btcDominance);
    QVERIFY(!g.ethDominance);

    server.on("GET", "/api/market-overview/long-short-ratio", Answer::json(parse(R"({"long_pct":"62.5"})")));
    const LongShortRatio r = await(ZrData::longShortRatio());
    QCOMPARE(r.longPct.value_or(-1), 62.5);
    QVERIFY(!r.shortPct);
  }

  void liquidityOverview_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<bool>("empty");
    QTest::addColumn<QStringList>("stables");
    // The 7 is not an object and is skipped, but an entry without a name is kept with an empty
    // one, so three entries give two coins.
    QTest::newRow("full") << QByteArray(R"({"stable_total_usd":"1.6e11","tvl_total_usd":9.5e10,
        "top_stables":[{"name":"USDT","circulating_usd":"1.1e11"},7,{"change_1d_pct":0.1}]})")
                          << false << false << QStringList{"USDT", ""};
    // Empty means that no total could be read and no coin is listed. The next row shows that one
    // coin is enough to make it non-empty.
    QTest::newRow("nothing") << QByteArray(R"({"stable_total_usd":"n/a","top_stables":null})") << false << true << QStringList{};
    QTest::newRow("only stables") << QByteArray(R"({"top_stables":[{"name":"DAI"}]})") << false << false << QStringList{"DAI"};
    // Null counts as no list, but a text in its place is an error, and so is a name that isn't a
    // text.
    QTest::newRow("stables not a list") << QByteArray(R"({"top_stables":"USDT"})") << true << false << QStringList{};
    QTest::newRow("name not a text") << QByteArray(R"({"top_stables":[{"name":5}]})") << true << false << QStringList{};
  }
  void liquidityOverview() {
    QFETCH(QByteArray, answer);
    QFETCH(bool, fails);
    QFETCH(bool, empty);
    QFETCH(QStringList, stables);
    server.on("GET", "/api/market-overview/liquidity", Answer::raw(200, answer, "application/json"));
    if (fails) {
      QVERIFY(awaitFailure<DecodeException>(ZrData::liquidityOverview()));
      return;
    }
    const LiquidityOverview o = await(ZrData::liquidityOverview());
    QCOMPARE(o.isEmpty(), empty);
    QStringList names;
    for (const StableCoin& s : o.topStables) names << s.name;
    QCOMPARE(names, stables);
  }

  void marketSource_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("source");
    QTest::newRow("coinglass") << 200 << QByteArray(R"({"source":"coinglass"})") << "coinglass";
    QTest::newRow("not a text") << 200 << QByteArray(R"({"source":3})") << "free";
    QTest::newRow("missing") << 200 << QByteArray("{}") << "free";
    // Here a failed request isn't passed on: the caller gets "free", just as for an answer with no
    // usable source.
    QTest::newRow("server error") << 500 << QByteArray(R"({"detail":"boom"})") << "free";
    QTest::newRow("not JSON") << 200 << QByteArray("<html>") << "free";
  }
  void marketSource() {
    QFETCH(int, status);
    QFETCH(QByteArray, answer);
    QFETCH(QString, source);
    server.on("GET", "/api/market-overview/source", Answer::raw(status, answer, "application/json"));
    QCOMPARE(await(ZrData::marketSource()), source);
    now += 9 * 60000 + 59999;  // still within ten whole minutes
    // The fallback is cached like a real answer, so the failing rows also send just one request in
    // this time.
    QCOMPARE(await(ZrData::marketSource()), source);
    QCOMPARE(gets("/api/market-overview/source"), 1);
    server.on("GET", "/api/market-overview/source", Answer::json(QJsonObject{{"source", "later"}}));
    // Brings the age to exactly 600000 ms, ten minutes, where the cached value is no longer used.
    now += 1;
    QCOMPARE(await(ZrData::marketSource()), QStringLiteral("later"));
    QCOMPARE(gets("/api/market-overview/source"), 2);
  }

  void marketSourceWithoutBackend() {
    QTcpServer gone;  // a port nobody listens on once it is closed
    QVERIFY(gone.listen(QHostAddress::LocalHost));
    const QByteArray url = "http://127.0.0.1:" + QByteArray::number(gone.serverPort());
    gone.close();
    qputenv("ZR_BACKEND_URL", url);
    const QString first = await(ZrData::marketSource());
    // Restored before the checks, so that a failing one can't leave later tests with a dead
    // address.
    qputenv("ZR_BACKEND_URL", server.baseUrl().toUtf8());
    server.on("GET", "/api/market-overview/source", Answer::json(QJsonObject{{"source", "coinglass"}}));
    now += 5 * 60000;
    QCOMPARE(first, QStringLiteral("free"));
    // The server is reachable again and would answer "coinglass", but the fallback is only five
    // minutes old and still holds. The count of zero below shows that nothing was asked.
    QCOMPARE(await(ZrData::marketSource()), QStringLiteral("free"));  // not retried yet
    QCOMPARE(server.requests().size(), 0);
  }

  // ---- news and the macro calendar ------------------------------------------

  void newsQuery_data() {
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("category");  // "-": none
    QTest::addColumn<QString>("keyword");   // "-": none
    QTest::addColumn<QByteArray>("path");
    QTest::newRow("simplified Chinese") << "zh-CN" << "-" << "-" << QByteArray("/api/news?page=1&page_size=20&lang=zh");
    // Both Chinese variants ask for zh; the other languages in this table ask for en.
    QTest::newRow("traditional Chinese") << "zh-TW" << "flash" << "-" << QByteArray("/api/news?page=1&page_size=20&lang=zh&category=flash");
    QTest::newRow("Japanese") << "ja" << "-" << "BTC" << QByteArray("/api/news?page=1&page_size=20&lang=en&keyword=BTC");
    // An empty keyword is left out of the query, just like no keyword.
    QTest::newRow("empty keyword") << "en" << "-" << "" << QByteArray("/api/news?page=1&page_size=20&lang=en");
    // The \x27 is an apostrophe. It stays plain, as do the brackets and the star, while blanks, &
    // and % are encoded, the last one as %25.
    QTest::newRow("keyword encoded as a component") << "en" << "-" << "BTC & ETH\x27s (new)* 50%"
        << QByteArray("/api/news?page=1&page_size=20&lang=en&keyword=BTC%20%26%20ETH\x27s%20(new)*%2050%25");
    QTest::newRow("category encoded") << "ko" << "a&b" << "比特币"
        << QByteArray("/api/news?page=1&page_size=20&lang=en&category=a%26b&keyword=%E6%AF%94%E7%89%B9%E5%B8%81");
  }
  void newsQuery() {
    QFETCH(QString, lang);
    QFETCH(QString, category);
    QFETCH(QString, keyword);
    QFETCH(QByteArray, path);
    L10n::instance().setCode(lang);
    server.on("GET", "/api/news", Answer::json(QJsonObject{{"items", QJsonArray{QJsonObject{{"id", 1}}}}}));
    // The "-" in the table becomes an empty optional, which keeps "no keyword" apart from an empty
    // text.
    std::optional<QString> cat, key;
    if (category != QLatin1String("-")) cat = category;
    if (keyword != QLatin1String("-")) key = keyword;
    const QList<NewsItem> items = await(ZrData::news(1, 20, cat, key));
    // The language is shared by the whole process and isn't reset in init(). Putting it back
    // before the checks keeps a failing row from changing the paths that later tests expect.
    L10n::instance().setCode(QStringLiteral("zh-CN"));
    QCOMPARE(server.requests().first().path, path);
    QCOMPARE(items.size(), 1);
  }

  void newsItemReading() {
    // Three items with fewer and fewer fields: missing and null ones get defaults, such as "news"
    // for the category and 0 for a count. Their times are zoned, without a zone, and unreadable.
    server.on("GET", "/api/news", Answer::json(parse(R"({"items":[
      {"id":7,"title":"T","cover_url":null,"source_url":"https:\/\/s","category":null,
       "publish_at":"2025-03-04T05:06:07Z","like_count":3},
      {"id":8,"publish_at":"2025-03-04 14:06:07.123456"},
      {"id":9,"publish_at":"yesterday"}]})")));
    const QDateTime before = QDateTime::currentDateTime();
    const QList<NewsItem> items = await(ZrData::news(1, 3));
    const QDateTime after = QDateTime::currentDateTime();
    QCOMPARE(items.size(), 3);
    QCOMPARE(items[0].title, QStringLiteral("T"));
    QCOMPARE(items[0].summary, QString());
    QVERIFY(!items[0].coverUrl);
    QCOMPARE(items[0].sourceUrl.value_or(""), QStringLiteral("https://s"));
    QCOMPARE(items[0].category, QStringLiteral("news"));
    QCOMPARE(items[0].likeCount, Q_INT64_C(3));
    QCOMPARE(items[0].commentCount, Q_INT64_C(0));
    // A zoned time is that instant; one without a zone is local time (Tokyo here).
    QCOMPARE(items[0].publishAt.toUTC(), QDateTime(QDate(2025, 3, 4), QTime(5, 6, 7), Qt::UTC));
    // The fraction .123456 is cut to 123 ms, the finest step QDateTime can hold.
    QCOMPARE(items[1].publishAt, QDateTime(QDate(2025, 3, 4), QTime(14, 6, 7, 123), Qt::LocalTime));
    // Holds where local time is nine hours ahead of UTC: 14:06:07 there is 05:06:07Z, so the two
    // items differ by the 123 ms alone.
    QCOMPARE(items[0].publishAt.toMSecsSinceEpoch(), items[1].publishAt.toMSecsSinceEpoch() - 123);
    // An unreadable time becomes the current one. It must fall between the readings taken before
    // and after the call, with 1 ms to spare on both sides.
    QVERIFY(items[2].publishAt >= before.addMSecs(-1) && items[2].publishAt <= after.addMSecs(1));
  }

  void newsItemWrongKinds_data() {
    QTest::addColumn<QByteArray>("item");
    // The id is the one required field here. The other rows hold values of the wrong kind, which
    // fail instead of falling back to a default.
    QTest::newRow("id missing") << QByteArray(R"({"title":"x"})");
    QTest::newRow("id a text") << QByteArray(R"({"id":"7"})");
    QTest::newRow("title a number") << QByteArray(R"({"id":7,"title":5})");
    // A count has to be a whole number; 1.5 is refused and not rounded.
    QTest::newRow("count not whole") << QByteArray(R"({"id":7,"like_count":1.5})");
    QTest::newRow("cover a map") << QByteArray(R"({"id":7,"cover_url":{}})");
  }
  void newsItemWrongKinds() {
    QFETCH(QByteArray, item);
    server.onPrefix("GET", "/api/news/", [item](const RecordedRequest&) { return Answer::json(parse(item)); });
    QVERIFY(awaitFailure<DecodeException>(ZrData::newsDetail(7)));
    // The lang=zh comes from the current language, which newsQuery() sets back to zh-CN.
    QCOMPARE(server.requests().first().path, QByteArray("/api/news/7?lang=zh"));
  }

  void macroCalendar() {
    server.on("GET", "/api/news/macro-calendar", Answer::json(parse(R"({"items":[
      {"id":5,"event_at":"2025-03-04T12:30:00Z","name":"NFP","importance":3,"previous":"175K","actual":null},
      {"name":"CPI"}]})")));
    const QList<MacroEventItem> day = await(ZrData::macroCalendar(QStringLiteral("2025-03-04"))).items;
    // An empty date drops the whole query instead of sending an empty date parameter.
    const QList<MacroEventItem> today = await(ZrData::macroCalendar(QString())).items;
    QCOMPARE(server.requests().at(0).path, QByteArray("/api/news/macro-calendar?date=2025-03-04"));
    QCOMPARE(server.requests().at(1).path, QByteArray("/api/news/macro-calendar"));
    QCOMPARE(day.size(), 2);
    QCOMPARE(day[0].id, Q_INT64_C(5));
    QCOMPARE(day[0].importance, Q_INT64_C(3));
    QCOMPARE(day[0].previous.value_or(""), QStringLiteral("175K"));
    QVERIFY(!day[0].actual);
    // An event that holds nothing but a name still counts: its id becomes 0 and its importance 2.
    QCOMPARE(day[1].id, Q_INT64_C(0));
    QCOMPARE(day[1].importance, Q_INT64_C(2));
    QCOMPARE(today.size(), 2);
  }

  void macroEventDetail() {
    // The history arrives newest first and is turned round, so its last entry is the latest.
    server.on("GET", "/api/news/macro-calendar/42/detail", Answer::json(parse(R"({
      "name":"CPI","name_en":"CPI y/y","unit":"%","desc_zh":null,
      "history":[{"date":"2025-02","actual":"3.0%"},{"date":"2025-01","forecast":"2.9%"},{"date":"2024-12"}]})")));
    const MacroEventDetail d = await(ZrData::macroEventDetail(42));
    QCOMPARE(d.nameEn, QStringLiteral("CPI y/y"));
    QCOMPARE(d.importance, Q_INT64_C(2));
    QVERIFY(!d.descZh);
    QStringList dates;
    for (const MacroHistoryPoint& p : d.history) dates << p.date;
    QCOMPARE(dates, (QStringList{"2024-12", "2025-01", "2025-02"}));  // reversed
    QCOMPARE(d.history.last().actual.value_or(""), QStringLiteral("3.0%"));

    // One history entry that isn't an object fails the whole detail, unlike the trade list, which
    // skips such entries.
    server.on("GET", "/api/news/macro-calendar/43/detail", Answer::json(parse(R"({"history":[{"date":"x"},"y"]})")));
    QVERIFY(awaitFailure<DecodeException>(ZrData::macroEventDetail(43)));
  }

  void macroParseNum_data() {
    QTest::addColumn<QVariant>("text");  // invalid: no text
    QTest::addColumn<QVariant>("value");  // invalid: none
    QTest::newRow("none") << QVariant() << QVariant();
    QTest::newRow("empty") << QVariant(QString()) << QVariant();
    // The commas are removed first and then the suffix multiplies: 1234.5 times 1000 is 1234500.
    QTest::newRow("grouped thousands") << QVariant("1,234.5K") << QVariant(1234500.0);
    // The percent sign is dropped without scaling, so 3.2% is 3.2 and not 0.032.
    QTest::newRow("percent") << QVariant("3.2%") << QVariant(3.2);
    QTest::newRow("negative percent") << QVariant("-0.3%") << QVariant(-0.3);
    QTest::newRow("millions") << QVariant("2.5M") << QVariant(2500000.0);
    QTest::newRow("billions") << QVariant(" 1.5B ") << QVariant(1.5e9);
    QTest::newRow("trillions") << QVariant("0.2T") << QVariant(0.2e12);
    // Suffixes count in upper case alone, and no more than one is taken; otherwise there is no
    // value at all, not 0.
    QTest::newRow("lower-case suffix") << QVariant("2.5m") << QVariant();
    QTest::newRow("two suffixes") << QVariant("1KM") << QVariant();
    QTest::newRow("word") << QVariant("abc") << QVariant();
    QTest::newRow("only a suffix") << QVariant("K") << QVariant();
  }
  void macroParseNum() {
    QFETCH(QVariant, text);
    QFETCH(QVariant, value);
    std::optional<QString> in;
    if (text.isValid()) in = text.toString();
    const std::optional<double> out = MacroHistoryPoint::parseNum(in);
    QCOMPARE(out.has_value(), value.isValid());
    // The allowed error grows with the value, since multiplying by a suffix can round: 1.5e9 may
    // be off by 1.5. For values up to 1 it stays at 1e-9.
    if (out) QVERIFY(std::fabs(*out - value.toDouble()) < 1e-9 * std::max(1.0, std::fabs(*out)));
  }
};

// A core application is enough: the server and the requests need an event loop, but nothing here
// draws a window.
QTEST_GUILESS_MAIN(TestZrData)
#include "test_zr_data.moc"
