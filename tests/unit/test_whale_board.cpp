// The whale tracker's data: alert parsing, formats, the visible feed, and
// the push subscription read and writes against the local back-end.
#include "core/json_reader.h"
#include "core/l10n.h"
#include "core/tr.h"
#include "fake_backend.h"
#include "fake_secure_store.h"
#include "services/account/auth_store.h"
#include "services/intel/whale_board.h"
#include "session_fixture.h"
#include "test_util.h"
#include "testing/whale_board_testing.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

using namespace zr;
using namespace zr::test;

namespace {

JsonNode node(const QByteArray& text) {
  const auto n = JsonNode::parse(text);
  if (!n) qFatal("bad fixture");
  return *n;
}

const QString kSub = "/api/whale-push/subscription";

}  // namespace

class TestWhaleBoard : public QObject {
  Q_OBJECT

  FakeBackend server;
  FakeSecureStore secure;
  TempDataDir data;

 private slots:
  void initTestCase() {
    QVERIFY(server.start());
    qputenv("ZR_BACKEND_URL", server.baseUrl().toUtf8());
    secure.install();
    L10n::instance().setCode("en");
  }
  void init() { server.reset(); }
  void cleanup() {
    if (AuthStore::instance().token()) logOut(server);
  }

  void formats_data() {
    QTest::addColumn<double>("x");
    QTest::addColumn<QString>("text");
    QTest::newRow("250 万") << 2.5e6 << "$250.0万";
    QTest::newRow("one million") << 1e6 << "$100.0万";
    QTest::newRow("亿") << 2.5e8 << "$2.50亿";
    QTest::newRow("small") << 5000.0 << "$5000";
    QTest::newRow("ten million") << 1e7 << "$1000.0万";
  }
  void formats() {
    QFETCH(double, x);
    QFETCH(QString, text);
    QCOMPARE(whale::fmtUsd(x), text);
  }

  void percents() {
    QCOMPARE(whale::fmtPct(std::nullopt), QString("--"));
    QCOMPARE(whale::fmtPct(0.0), QString("+0.00%"));
    QCOMPARE(whale::fmtPct(-1.234), QString("-1.23%"));
    QCOMPARE(whale::fmtCap(std::nullopt), QString("--"));
  }

  void parsesAlerts_data() {
    QTest::addColumn<QByteArray>("alert");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("to");
    QTest::addColumn<double>("usd");
    QTest::addColumn<QString>("from");
    QTest::newRow("text amount 1.5e6, Sell")
        << QByteArray(R"({"symbol":"ETH","positionSize":"1.5e6","side":"Sell","user":"0x1234567890abcdef"})")
        << "ETH $150.0万" << "reduce" << 1.5e6 << "0x1234...cdef";
    QTest::newRow("only the first present amount key counts")
        << QByteArray(R"({"coin":"BTC","positionSize":"n/a","usdValue":9000000,"side":"buy"})")
        << "whale_position_change" << "add" << 0.0 << "whale_anon";
    QTest::newRow("long_short is short")
        << QByteArray(R"({"asset":"SOL","usdValue":20000,"direction":"long_short","wallet":"short"})")
        << "SOL $2.0万" << "reduce" << 20000.0 << "short";
    QTest::newRow("no side, negative amount, no symbol")
        << QByteArray(R"({"amountUsd":-5})") << "whale_position_change" << "move" << -5.0 << "whale_anon";
  }
  void parsesAlerts() {
    QFETCH(QByteArray, alert);
    QFETCH(QString, amount);
    QFETCH(QString, to);
    QFETCH(double, usd);
    QFETCH(QString, from);
    const QList<WhaleFeedItem> items = whale::parseAlerts(node("[" + alert + "]"));
    QCOMPARE(items.size(), 1);
    const WhaleFeedItem& item = items.first();
    if (amount == "whale_position_change") {
      QCOMPARE(item.amount, zr::tr("whale_position_change").replace("{symbol}", item.symbol));
      QCOMPARE(item.value, zr::tr("whale_position_update"));
    } else {
      QCOMPARE(item.amount, amount);
      QCOMPARE(item.value, "≈ " + amount.section(' ', 1) + " USD");
    }
    QCOMPARE(item.to, zr::tr("whale_verb_" + to));
    QCOMPARE(item.usd, usd);
    QCOMPARE(item.from, from == "whale_anon" ? zr::tr("whale_anon") : from);
    QCOMPARE(item.txHash, item.from);
    const QRgb colour = to == "reduce" ? 0xFFFFB4AB : to == "add" ? 0xFF00E388 : 0xFFB8C3FF;
    QCOMPARE(item.color, colour);
    QCOMPARE(item.category, QString("异动"));
    QVERIFY(whale::interpretation(item).contains(zr::tr("whale_interpret_" + to)));
  }

  void atMostTenMapsInOrder() {
    QJsonArray alerts;
    for (int i = 0; i < 25; ++i) {
      alerts.append(QJsonObject{{"symbol", QString("C%1").arg(i)}, {"usdValue", 1e6}});
      if (i % 3 == 0) alerts.append("not a map");
    }
    const QByteArray wrapped = QJsonDocument(QJsonObject{{"x", 1}, {"list", alerts}}).toJson();
    const auto items = whale::parseAlerts(node(wrapped));
    QCOMPARE(items.size(), 10);
    QCOMPARE(items.first().symbol, QString("C0"));
    QCOMPARE(items.last().symbol, QString("C9"));
    QVERIFY(whale::parseAlerts(node(R"("text")")).isEmpty());
  }

  void visibleFeedByThreshold() {
    WhaleBoard board;
    for (double usd : {10000000.0, 9999999.0, 0.0, -1.0}) {
      WhaleFeedItem item;
      item.usd = usd;
      board.feed << item;
    }
    QCOMPARE(board.visibleFeed().size(), 3);  // the negative one never shows
    board.threshold = 10000000;
    QCOMPARE(board.visibleFeed().size(), 1);
    board.filter = "异动";
    QCOMPARE(board.visibleFeed().size(), 1);
  }

  void feedAndLiquidityReads() {
    server.on("GET", "/api/market-overview/whale-alerts",
              Answer::json(QJsonObject{{"alerts", QJsonArray{QJsonObject{{"symbol", "BTC"}, {"usdValue", 3e6}}}}}));
    server.on("GET", "/api/market-overview/liquidity",
              Answer::json(QJsonObject{{"stable_total_usd", 1.6e11}}));
    WhaleBoard board;
    await(board.load());
    QCOMPARE(board.feed.size(), 1);
    QVERIFY(board.liquidity && board.liquidity->stableTotalUsd);
    // Empty and failing answers keep what is shown.
    server.on("GET", "/api/market-overview/whale-alerts", Answer::json(QJsonObject{{"alerts", QJsonArray{}}}));
    server.on("GET", "/api/market-overview/liquidity", Answer::empty(500));
    await(board.load());
    QCOMPARE(board.feed.size(), 1);
    QVERIFY(board.liquidity);
  }

  void subscriptionRead_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<double>("minimum");
    QTest::newRow("json true and number") << QByteArray(R"({"enabled":true,"min_usd":2000000})") << true << 2e6;
    QTest::newRow("texts do not count") << QByteArray(R"({"enabled":"true","min_usd":"1000000"})") << false << 5e5;
    QTest::newRow("zero keeps the default") << QByteArray(R"({"enabled":false,"min_usd":0})") << false << 5e5;
  }
  void subscriptionRead() {
    QFETCH(QByteArray, answer);
    QFETCH(bool, enabled);
    QFETCH(double, minimum);
    QVERIFY(logIn(server, "tok-w", 9, "whaler"));
    server.on("GET", kSub, Answer::raw(200, answer, "application/json"));
    WhaleBoard board;
    await(WhaleBoard::Testing::loadSubscription(board));
    QCOMPARE(board.pushEnabled, enabled);
    QCOMPARE(board.pushMinimum, minimum);
    QCOMPARE(server.requests("GET", kSub).first().header("Authorization"), QByteArray("Bearer tok-w"));
  }

  void loggedOutSendsNothing() {
    WhaleBoard board;
    await(WhaleBoard::Testing::loadSubscription(board));
    QVERIFY(!board.loggedIn());
    QVERIFY(server.requests().isEmpty());
  }

  void writesFollowTheLatestChoice() {
    QVERIFY(logIn(server, "tok-w", 9, "whaler"));
    Answer ok = Answer::json(QJsonObject{});
    ok.delayMs = 150;
    server.on("PUT", kSub, ok);
    WhaleBoard board;
    QSignalSpy notices(&board, &WhaleBoard::notice);
    board.openSheet();
    board.setSheetEnabled(true);       // sent at once
    board.setSheetMinimum(1000000);    // while the first write runs: sent after it
    board.setSheetMinimum(5000000);    // the latest choice wins
    QVERIFY(waitUntil([&] { return !board.saving && server.requests("PUT", kSub).size() == 2; }, 3000));
    const auto puts = server.requests("PUT", kSub);
    QCOMPARE(puts[0].json().toObject(), QJsonObject({{"enabled", true}, {"min_usd", 500000.0}, {"symbols", QJsonArray{}}}));
    QCOMPARE(QString::fromUtf8(puts[0].body).indexOf("enabled"), 2);  // keys in order
    QCOMPARE(puts[1].json().toObject(), QJsonObject({{"enabled", true}, {"min_usd", 5000000.0}, {"symbols", QJsonArray{}}}));
    QVERIFY(board.pushEnabled);
    QCOMPARE(board.pushMinimum, 5e6);
    QCOMPARE(notices.count(), 2);
    QCOMPARE(notices.last().at(0).toString(), zr::tr("whale_saved"));

    // A failed write shows the back-end's text and puts the sheet back.
    server.on("PUT", kSub, Answer::json(QJsonObject{{"detail", "quota reached"}}, 400));
    board.setSheetEnabled(false);
    QVERIFY(waitUntil([&] { return !board.saving && notices.count() == 3; }));
    QCOMPARE(notices.last().at(0).toString(), QString("quota reached"));
    QVERIFY(notices.last().at(1).toBool());
    QVERIFY(board.sheetEnabled);  // back to what the back-end confirmed
    QVERIFY(board.pushEnabled);
  }

  void firstReadFillsAnUntouchedSheet() {
    QVERIFY(logIn(server, "tok-w", 9, "whaler"));
    Answer slow = Answer::json(QJsonObject{{"enabled", true}, {"min_usd", 1000000}});
    slow.delayMs = 100;
    server.on("GET", kSub, slow);
    WhaleBoard board;
    auto read = WhaleBoard::Testing::loadSubscription(board);
    board.openSheet();
    QVERIFY(!board.sheetEnabled);
    await(std::move(read));
    QVERIFY(board.sheetEnabled);
    QCOMPARE(board.sheetMinimum, 1e6);
  }
};

QTEST_GUILESS_MAIN(TestWhaleBoard)
#include "test_whale_board.moc"
