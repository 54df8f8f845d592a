// The liquidation dashboard's data: its formats, the lenient venue and order
// readers, the statistics rows, and the dashboard read against the local
// back-end (run under TZ=Asia/Tokyo, so clocks are not UTC).
#include "core/json_reader.h"
#include "core/l10n.h"
#include "fake_backend.h"
#include "services/intel/liquidation_board.h"
#include "test_util.h"
#include "testing/liquidation_board_testing.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

using namespace zr;
using namespace zr::test;

namespace {

// Feeds JSON to the liquidation readers and to LiquidationBoard, then compares the texts, sums,
// rows and feed that come out. Some cases call the parsing functions directly, some hand parsed
// rows to the board through its Testing hooks, and some let it read from the fake back-end. A
// board keeps statistics per range but shows a table for the selected range alone, and several
// cases depend on that. Fixtures that don't parse end the run at once, since no later check would
// mean anything.
JsonNode node(const QByteArray& text) {
  const std::optional<JsonNode> n = JsonNode::parse(text);
  if (!n) qFatal("bad fixture: %s", text.constData());
  return *n;
}

// Price and quantity have defaults for cases that don't look at them. The amount is passed
// separately and need not equal their product.
QJsonObject order(const QString& ex, const QString& sym, const QString& side, double usd, double ts,
                  double price = 100, double qty = 2) {
  return QJsonObject{{"exchange", ex}, {"symbol", sym},   {"side", side}, {"notional_usd", usd},
                     {"price", price}, {"qty", qty},       {"ts", ts}};
}

// Uses the long key names, while other rows here say "name" and "vol_usd"; the same reader has to
// accept both.
QJsonObject venue(const QString& name, double total, double lg, double sh) {
  return QJsonObject{{"exchangeName", name}, {"liquidationUsd", total},
                     {"longLiquidationUsd", lg}, {"shortLiquidationUsd", sh}};
}

QStringList names(const QList<ExStat>& rows) {
  QStringList out;
  for (const ExStat& r : rows) out << r.name;
  return out;
}

}  // namespace

class TestLiquidationBoard : public QObject {
  Q_OBJECT

  FakeBackend server;
  const QString dashboard = "/api/market-overview/liquidations/dashboard";

 private slots:
  void initTestCase() {
    QVERIFY(server.start());
    qputenv("ZR_BACKEND_URL", server.baseUrl().toUtf8());
    // Set before a board is built, so that translated texts don't depend on the machine's
    // language.
    L10n::instance().setCode("en");
  }
  void init() {
    server.reset();
    // The interval is shared by the process and the last case shortens it, so each case starts
    // again from ten seconds.
    LiquidationBoard::Testing::pollIntervalMs() = 10000;
  }

  void formats_data() {
    QTest::addColumn<QString>("fn");
    QTest::addColumn<double>("x");
    QTest::addColumn<QString>("text");
    QTest::newRow("usd small") << "usd" << 9999.99 << "$9999.99";
    // 万 is 10,000 and the unit starts exactly there; 9999.99 in the row above still has none.
    QTest::newRow("usd 1万") << "usd" << 10000.0 << "$1.00万";
    QTest::newRow("usd 23.46万") << "usd" << 234567.0 << "$23.46万";
    // Decimals shrink as the figure grows: 23.46 has two, 150.0 one, and 1234.57 is rounded to
    // 1235 with none.
    QTest::newRow("usd 150.0万") << "usd" << 1.5e6 << "$150.0万";
    QTest::newRow("usd 1235万") << "usd" << 12345678.0 << "$1235万";
    // 亿 is 100,000,000, so 250,000,000 reads as 2.50.
    QTest::newRow("usd 2.50亿") << "usd" << 2.5e8 << "$2.50亿";
    QTest::newRow("usd 50.00亿") << "usd" << 5e9 << "$50.00亿";
    QTest::newRow("qty 万") << "qty" << 12345.0 << "1.2万";
    QTest::newRow("qty hundreds") << "qty" << 150.4 << "150";
    // 3.25 is exact in binary, so this pins a half being rounded up, to 3.3.
    QTest::newRow("qty units") << "qty" << 3.25 << "3.3";
    QTest::newRow("qty small") << "qty" << 0.01234 << "0.012";
    QTest::newRow("price grouped") << "price" << 64250.5 << "64,250.5";
    QTest::newRow("price units") << "price" << 1.23456 << "1.23";
    // Small prices keep two significant digits instead of two decimals, which would show 0.00.
    QTest::newRow("price small") << "price" << 0.000123456 << "0.00012";
  }
  void formats() {
    QFETCH(QString, fn);
    QFETCH(double, x);
    QFETCH(QString, text);
    // A name other than "usd" or "qty" falls through to the price format.
    const QString got = fn == "usd" ? liq::fmtUsdZh(x) : fn == "qty" ? liq::formatQty(x) : liq::formatPrice(x);
    QCOMPARE(got, text);
  }

  void clockReadsSecondsAndMilliseconds() {
    const qint64 s = 1700000000;
    const QString expected = QDateTime::fromSecsSinceEpoch(s).toLocalTime().toString("HH:mm:ss");
    QCOMPARE(liq::fmtClock(s), expected);
    // The same moment in seconds and in milliseconds must give one text, so the reader has to tell
    // the units apart by itself.
    QCOMPARE(liq::fmtClock(s * 1000), expected);
    // Guards the check itself: 22:13:20 in UTC is 07:13:20 in Tokyo. In a UTC zone both would be
    // equal, and a missing conversion to local time would go unnoticed.
    QVERIFY(expected != QDateTime::fromSecsSinceEpoch(s, QTimeZone::utc()).toString("HH:mm:ss"));
  }

  void venueLists_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<double>>("totals");
    // Amounts sent as text are read as numbers, here "12.5".
    QTest::newRow("bare array") << QByteArray(R"([{"exchange":"OKX","vol_usd":"12.5"}])")
                                << QStringList{"OKX"} << QList<double>{12.5};
    // "z" comes first but holds text, so "rows" is taken. A reader that sorts keys would pick "a"
    // and find the wrong venue.
    QTest::newRow("object: first array member in received order")
        << QByteArray(R"({"z":"x","rows":[{"name":"Bybit","volUsd":3}],"a":[{"name":"No","volUsd":9}]})")
        << QStringList{"Bybit"} << QList<double>{3};
    // Without a total of its own the row gets 3000 + 2000 = 5000.
    QTest::newRow("total from long and short")
        << QByteArray(R"([{"name":"Gate","longVolUsd":3000,"shortVolUsd":2000}])")
        << QStringList{"Gate"} << QList<double>{5000};
    // For "A" the first total key is present but unreadable, and the search doesn't go on to the
    // 50. Both rows are dropped, and a list with no usable row gives an empty optional, not an
    // empty list.
    QTest::newRow("unreadable total ends its search; no amounts drops the row")
        << QByteArray(R"([{"name":"A","liquidationUsd":"x","volUsd":50},{"name":"B"}])")
        << QStringList{} << QList<double>{};
    // An empty exchangeName lets the search go on to "name", where the number 7 becomes "7". The
    // second row has no usable name and is dropped.
    QTest::newRow("numeric name, empty name skipped")
        << QByteArray(R"([{"exchangeName":"","name":7,"vol_usd":1},{"name":"","vol_usd":2}])")
        << QStringList{"7"} << QList<double>{1};
    QTest::newRow("text gives nothing") << QByteArray(R"("rows")") << QStringList{} << QList<double>{};
  }
  void venueLists() {
    QFETCH(QByteArray, json);
    QFETCH(QStringList, names);
    QFETCH(QList<double>, totals);
    const auto parsed = liq::parseExchangeList(node(json));
    // An empty list of expected names means that no result is expected at all.
    QCOMPARE(parsed.has_value(), !names.isEmpty());
    if (!parsed) return;
    QStringList got;
    QList<double> gotTotals;
    for (const RawEx& r : *parsed) {
      got << r.name;
      gotTotals << r.total;
    }
    QCOMPARE(got, names);
    QCOMPARE(gotTotals, totals);
  }

  void statisticsRows() {
    LiquidationBoard board;
    const auto rows = liq::parseExchangeList(node(R"([
      {"name":"Kraken","vol_usd":100,"long_vol_usd":100,"short_vol_usd":0},
      {"name":"ALL","vol_usd":99999},
      {"name":"Gate.io","vol_usd":200,"long_vol_usd":50,"short_vol_usd":150},
      {"name":"bybit","vol_usd":300,"long_vol_usd":300,"short_vol_usd":0},
      {"name":"Bybit","vol_usd":999},
      {"name":"okx","vol_usd":400}])"));
    QVERIFY(rows);
    // A new board has "24h" selected, so these rows fill the table as well as the sums.
    LiquidationBoard::Testing::applyParsed(board, *rows, "24h");
    QVERIFY(board.stats());
    const QList<ExStat>& stats = *board.stats();
    // Names are brought to one spelling and rows sorted by falling total: 400, 300, 200, 100. The
    // first row is made by the board from the sums and is not the aggregate that was received.
    QCOMPARE(names(stats), QStringList({"All", "OKX", "Bybit", "Gate", "Kraken"}));
    // The aggregate row counts nowhere; the duplicate Bybit is not summed either
    // into its row (first one wins) but is part of the range's sums.
    QCOMPARE(board.rangeSums().value("24h").total, 1999.0);
    QCOMPARE(stats[0].shareText, QString("100.00%"));
    QVERIFY(stats[0].boldName);
    QCOMPARE(stats[1].shareText, QString("20.01%"));  // 400 of 1999
    // The share of longs in the row's own total: 300 of 300 here, and 50 of 200 in the next row.
    QCOMPARE(stats[2].longFrac, 1.0);
    QCOMPARE(stats[3].longFrac, 0.25);
    QCOMPARE(stats[4].avatarLabel, QString("K"));
    QCOMPARE(stats[4].avatarColor, QRgb(0xFF688DFF));
    QCOMPARE(stats[1].avatarLabel, QString("OK"));
    // Each row but the last has a divider below it.
    for (int i = 0; i < stats.size(); ++i) QCOMPARE(stats[i].divider, i + 1 < stats.size());
    QCOMPARE(board.rangeTexts().value("24h").total, QString("$1999.00"));

    // Rows of another range than the selected one never replace the table.
    LiquidationBoard::Testing::applyParsed(board, *liq::parseExchangeList(node(R"([{"name":"Bitget","vol_usd":5}])")), "4h");
    QCOMPARE(names(*board.stats()), QStringList({"All", "OKX", "Bybit", "Gate", "Kraken"}));
    QCOMPARE(board.rangeSums().value("4h").total, 5.0);
    QCOMPARE(board.rangeTexts().value("4h").total, QString("--"));  // written by the dashboard read
  }

  void feedItems_data() {
    QTest::addColumn<QByteArray>("json");
    // An empty venue marks a row that must give no item.
    QTest::addColumn<QString>("venue");
    QTest::addColumn<QString>("base");
    QTest::addColumn<bool>("isLong");
    QTest::newRow("okx upper-cased by the table")
        << QByteArray(R"({"exchange":"okx","symbol":"BTC-USDT-SWAP","side":"long","notional_usd":5})")
        << "OKX" << "BTC" << true;
    // The base is the symbol without its quote currency: "ETHUSDT" gives ETH, and "BTC-USDT-SWAP"
    // above gives its first part. The amount may again be text.
    QTest::newRow("BINANCE")
        << QByteArray(R"({"exchange":"BINANCE","symbol":"ETHUSDT","side":"short","notional_usd":"5"})")
        << "Binance" << "ETH" << false;
    // A name the table doesn't list gets a capital first letter and small ones after it. A missing
    // side reads as short.
    QTest::newRow("gateio only case-folded")
        << QByteArray(R"({"exchange":"gateio","symbol":"SOL-USDT","notional_usd":5})") << "Gateio"
        << "SOL" << false;
    QTest::newRow("no exchange") << QByteArray(R"({"symbol":"XRPUSDC","notional_usd":5})")
                                 << "Unknown" << "XRP" << false;
    QTest::newRow("no symbol: unusable") << QByteArray(R"({"exchange":"okx","notional_usd":5})") << ""
                                         << "" << false;
    // An unreadable amount makes the item unusable, where a missing exchange is merely shown as
    // "Unknown".
    QTest::newRow("no notional: unusable") << QByteArray(R"({"symbol":"BTC","notional_usd":"x"})")
                                           << "" << "" << false;
  }
  void feedItems() {
    QFETCH(QByteArray, json);
    QFETCH(QString, venue);
    QFETCH(QString, base);
    QFETCH(bool, isLong);
    const auto item = liq::toFeedItem(node(json));
    QCOMPARE(item.has_value(), !venue.isEmpty());
    if (!item) return;
    QCOMPARE(item->venue, venue);
    QCOMPARE(item->base, base);
    QCOMPARE(item->isLong, isLong);
    QCOMPARE(item->sideColor, QRgb(isLong ? 0xFF10B981 : 0xFFEF4444));
    QVERIFY(item->clockText.isEmpty());  // no "ts"
  }

  // One dashboard answer: sums and texts per range, count, largest, and a
  // de-duplicated feed of at most 60, newest first.
  void dashboardRead() {
    QJsonArray recent, orders;
    // Seventy orders one second apart, ten more than the feed holds, so the limit has to drop the
    // oldest.
    for (int i = 0; i < 70; ++i) recent.append(order("okx", "BTC-USDT-SWAP", "long", 1000 + i, 1700000000 + i));
    // Exchange and symbol are spelled differently but match once normalized. Side and amount
    // differ from the newest order, which shows that neither is part of the key.
    orders.append(order("OKX", "BTCUSDT", "short", 77, 1700000069));  // same key as the newest
    // These are far older than the seventy above, so the limit cuts them although they come later
    // in the answer.
    for (int i = 0; i < 10; ++i) orders.append(order("binance", "ETHUSDT", "short", 50, 1600000000 + i));
    // An undefined value converts to 0, so this order carries ts 0 and must not appear among the
    // newest sixty.
    orders.append(order("bybit", "SOLUSDT", "long", 10, QJsonValue().toDouble()));
    // The aggregate row is treated in two ways: its count is added, 1200 + 34 = 1234, but its
    // amount stays out of the total, which remains 20000. Since the counts add up to more than
    // zero, count_24h is not used.
    const QJsonObject answer{
        {"exchange",
         QJsonObject{{"24h", QJsonObject{{"data", QJsonArray{QJsonObject{{"name", "OKX"}, {"vol_usd", 20000}, {"count", 1200}},
                                                             QJsonObject{{"name", "All"}, {"vol_usd", 1}, {"count", 34}}}}}},
                     {"4h", QJsonObject{{"data", QJsonArray{venue("Binance", 150000, 100000, 50000)}}}},
                     {"1h", QJsonObject{{"data", "nothing"}}}}},
        {"count_24h", 99},
        {"largest", QJsonObject{{"symbol", "BTC-USDT-SWAP"}, {"notional_usd", 1234567}}},
        {"recent", QJsonObject{{"data", recent}}},
        {"orders", QJsonObject{{"orders", orders}}}};
    server.on("GET", dashboard, Answer::json(answer));
    LiquidationBoard board;
    QSignalSpy changed(&board, &LiquidationBoard::changed);
    await(LiquidationBoard::Testing::loadDashboard(board));
    // The whole answer is announced once, after several parts of the board have changed.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(board.countText(), QString("1,234"));
    QCOMPARE(board.largestSymbol(), QString("BTC-USDT-SWAP"));
    // The largest order uses another format than the range totals: 1234567 is shown in millions,
    // not in 万.
    QCOMPARE(board.largestText(), QString("$1.2M"));
    QCOMPARE(board.rangeTexts().value("24h").total, QString("$2.00万"));
    QCOMPARE(board.rangeTexts().value("4h").total, QString("$15.00万"));
    QCOMPARE(board.rangeTexts().value("4h").longText, QString("$10.00万"));
    // Text in place of a list leaves the range at its placeholder.
    QCOMPARE(board.rangeTexts().value("1h").total, QString("--"));
    QCOMPARE(board.feed().size(), LiquidationBoard::kFeedMax);
    QCOMPARE(board.feed().first().time, qint64(1700000069));
    QCOMPARE(board.feed().first().notional, 77.0);  // the later duplicate's content, in place
    QVERIFY(!board.feed().first().isLong);
    // Seconds 69 down to 10 make sixty items, so the ten oldest of the first list are gone.
    QCOMPARE(board.feed().last().time, qint64(1700000010));
    QVERIFY(board.stats());
    QCOMPARE(names(*board.stats()), QStringList({"All", "OKX"}));  // only the selected 24h range

    // Wrong shapes and no orders keep the state shown.
    server.on("GET", dashboard,
              Answer::json(QJsonObject{{"exchange", QJsonArray{1}}, {"largest", "x"}, {"recent", 5},
                                       {"orders", QJsonObject{{"orders", QJsonArray{}}}}}));
    await(LiquidationBoard::Testing::loadDashboard(board));
    QCOMPARE(board.feed().size(), LiquidationBoard::kFeedMax);
    QCOMPARE(board.countText(), QString("1,234"));
    QCOMPARE(board.largestText(), QString("$1.2M"));

    // A failing read changes nothing and emits nothing.
    server.on("GET", dashboard, Answer::json(QJsonObject{{"detail", "down"}}, 502));
    // Taken here because the read before may have emitted too; what counts is that the failing one
    // adds nothing. Its failure doesn't reach the caller either.
    const int before = changed.count();
    await(LiquidationBoard::Testing::loadDashboard(board));
    QCOMPARE(changed.count(), before);
  }

  void countFallsBackToCount24h() {
    // The venue counts add up to 0, so count_24h is used instead, cut to a whole number and not
    // rounded: 1234.9 gives 1,234.
    server.on("GET", dashboard,
              Answer::json(QJsonObject{{"exchange", QJsonObject{{"24h", QJsonObject{{"data", QJsonArray{QJsonObject{{"name", "OKX"}, {"vol_usd", 5}, {"count", 0}}}}}}}},
                                       {"count_24h", 1234.9}}));
    LiquidationBoard board;
    await(LiquidationBoard::Testing::loadDashboard(board));
    QCOMPARE(board.countText(), QString("1,234"));
  }

  void rangeReadAppliesOnlyItsRange() {
    server.on("GET", "/api/market-overview/liquidations/exchange-list",
              Answer::json(QJsonObject{{"data", QJsonArray{venue("Bitget", 300, 100, 200)}}}));
    LiquidationBoard board;
    // The range is selected before the read; otherwise the rows would go into the sums without
    // showing in the table.
    board.setStatsRange("12h");
    await(board.loadRangeStats("12h"));
    // The lookup goes by the path without its query, while the recorded path includes it, which
    // lets the range be checked.
    QCOMPARE(server.requests("GET", "/api/market-overview/liquidations/exchange-list").first().path,
             QByteArray("/api/market-overview/liquidations/exchange-list?range=12h"));
    QVERIFY(board.stats());
    QCOMPARE(names(*board.stats()), QStringList({"All", "Bitget"}));
    QCOMPARE(board.rangeSums().value("12h").total, 300.0);
  }

  void filterByAssetAndMinimum() {
    LiquidationBoard board;
    // Items go straight into the feed and skip the readers, so just the two fields that the filter
    // needs are set.
    for (const auto& [sym, usd] : QList<QPair<QString, double>>{{"ETH", 2e6}, {"WETH", 3e6}, {"ETH", 10}, {"BTC", 5e6}}) {
      FeedItem f;
      f.base = sym;
      f.notional = usd;
      LiquidationBoard::Testing::feed(board) << f;
    }
    board.setAsset("ETH");
    board.setMinUsd(1000000);
    // ETH also matches WETH, so 2e6 and 3e6 pass; the item of 10 fails the minimum and BTC the
    // asset.
    QCOMPARE(board.visibleFeed().size(), 2);
    board.setAsset("全部");
    // "全部" lifts the asset filter but not the minimum: 2e6, 3e6 and 5e6 remain.
    QCOMPARE(board.visibleFeed().size(), 3);
    board.setAsset("XRP");
    QVERIFY(board.visibleFeed().isEmpty());
    // Filtering builds a view; the four items stay in the feed.
    QCOMPARE(board.feed().size(), 4);
  }

  // The start reads twice at once, then polls; a board closed while a read
  // is under way applies nothing.
  void startPollsAndClosingIsSafe() {
    // Shortened before start(), so that polling is seen within a short wait.
    LiquidationBoard::Testing::pollIntervalMs() = 100;
    Answer slow = Answer::json(QJsonObject{{"count_24h", 5}});
    server.on("GET", dashboard, slow);
    {
      LiquidationBoard board;
      board.start();
      QVERIFY(waitUntil([&] { return board.loaded(); }));
      // Two requests come from the start, so reaching four needs at least two polls.
      QVERIFY(waitUntil([&] { return server.requests("GET", dashboard).size() >= 4; }));
      // The answer has no venue counts, so the 5 comes from count_24h.
      QCOMPARE(board.countText(), QString("5"));
    }
    // With a delay of 300 ms both first reads are still open when the board is deleted after about
    // 50 ms.
    slow.delayMs = 300;
    server.on("GET", dashboard, slow);
    server.clearRequests();
    // Created with new so that it can be deleted at a chosen moment, in the middle of its reads.
    auto* board = new LiquidationBoard;
    board->start();
    QTest::qWait(50);
    delete board;
    QTest::qWait(400);  // the answers arrive for a board that is gone
    // Just the two reads of the start: the first poll would have been due after 100 ms, when the
    // board was already gone.
    QCOMPARE(server.requests("GET", dashboard).size(), 2);
  }
};

QTEST_GUILESS_MAIN(TestLiquidationBoard)
#include "test_liquidation_board.moc"
