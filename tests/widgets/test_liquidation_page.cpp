// The liquidation dashboard screen against the local back-end: what each
// section shows for a scripted answer in en and zh-CN, the chips and the
// minimum filter, the range menu's read, the poll, a screen closed while a
// read is under way, and screenshots inside the desktop shell.
#include "core/l10n.h"
#include "core/tr.h"
#include "demo/market.h"
#include "fake_backend.h"
#include "frame/adaptive_shell.h"
#include "frame/desktop_shell.h"
#include "frame/routes.h"
#include "frame/screens_registry.h"
#include "frame/zerano_app.h"
#include "pages/intel/home_liquidation_page.h"
#include "services/intel/liquidation_board.h"
#include "test_util.h"
#include "ui/pull_refresh_list.h"
#include "ui/theme.h"
#include "testing/liquidation_board_testing.h"

#include <QDir>
#include <QJsonArray>
#include <QAbstractButton>
#include <QLabel>
#include <QScrollBar>
#include <QPointer>
#include <QtTest>

using namespace zr;
using namespace zr::test;

namespace {

// The scripted answers and the request counts both use this path, so the two cannot drift apart.
const QString kDashboard = "/api/market-overview/liquidations/dashboard";

// The folder sits two levels above the directory of the test program. mkpath() succeeds when the
// folder already exists, so repeated runs write over the same files.
QString shotPath(const QString& name) {
  const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../../screenshots");
  QDir().mkpath(dir);
  return QDir(dir).filePath(name);
}

// The expected strings are worked out from these figures. The venues add up to 300000 + 100000 =
// 400000, which gives shares of 75% and 25%. Longs are 200000 + 0 and shorts 100000 + 100000,
// which gives 50 to 50. Change a number here and the texts in the tests have to follow.
QJsonObject answer() {
  auto venue = [](const QString& n, double t, double l, double s) {
    return QJsonObject{{"exchange", n}, {"vol_usd", t}, {"long_vol_usd", l}, {"short_vol_usd", s}};
  };
  // Price and quantity are the same for each order; only symbol, side, amount and time differ
  // between the rows.
  auto order = [](const QString& sym, const QString& side, double usd, qint64 ts) {
    return QJsonObject{{"exchange", "binance"}, {"symbol", sym}, {"side", side}, {"notional_usd", usd},
                       {"price", 64250.5}, {"qty", 0.5}, {"ts", ts}};
  };
  // The orders run from newest to oldest and lie on both sides of the 1,000,000 minimum used
  // later: 2,000,000 and 3,000,000 pass, 50,000 does not. Two of the three belong to ETH under
  // different symbol spellings.
  return QJsonObject{
      {"exchange", QJsonObject{{"24h", QJsonObject{{"data", QJsonArray{venue("binance", 300000, 200000, 100000),
                                                                        venue("Kraken", 100000, 0, 100000)}}}}}},
      {"count_24h", 4321},
      {"largest", QJsonObject{{"symbol", "ETH-USDT-SWAP"}, {"notional_usd", 2500000}}},
      {"recent", QJsonObject{{"data", QJsonArray{order("BTC-USDT-SWAP", "long", 2000000, 1700000300),
                                                 order("ETH-USDT-SWAP", "short", 50000, 1700000200),
                                                 order("WETHUSDT", "long", 3000000, 1700000100)}}}}};
}

// Gives one string for each widget whose object name starts with the prefix, its label texts
// joined by '|'. The tests index into the result, so they rely on the rows being found in display
// order. Visibility is not looked at: a hidden row would be counted too.
QStringList labelsUnder(QWidget* root, const QString& prefix) {
  QStringList out;
  for (QWidget* row : root->findChildren<QWidget*>()) {
    if (!row->objectName().startsWith(prefix)) continue;
    QStringList texts;
    for (QLabel* l : row->findChildren<QLabel*>()) texts << l->text();
    out << texts.join('|');
  }
  return out;
}

}  // namespace

// One back-end serves the whole run and loses its scripted answers before each test, so a test
// scripts first and opens the page afterwards. The language is process-wide and init() leaves it
// alone, which is why each test sets its own.
class TestLiquidationPage : public QObject {
  Q_OBJECT

  FakeBackend server;

  // The caller owns the page, so it goes away at the end of the test, or earlier through reset().
  // The page may not have its data yet on return; callers wait for board()->loaded().
  std::unique_ptr<HomeLiquidationPage> open() {
    auto page = std::make_unique<HomeLiquidationPage>();
    page->resize(1000, 2400);
    page->show();
    return page;
  }

 private slots:
  void initTestCase() {
    applyZrTheme(*qApp, buildZrTheme());
    QVERIFY(server.start());
    // The address comes from the started server, so start() has to run first, and the variable has
    // to be set before the first page is made.
    qputenv("ZR_BACKEND_URL", server.baseUrl().toUtf8());
    registerScreens();
  }
  void init() {
    server.reset();
    // Tests write through this reference to shorten the interval. Putting 10 seconds back keeps a
    // short interval from leaking into the next test, where a stray poll could change the request
    // counts or the figures.
    LiquidationBoard::Testing::pollIntervalMs() = 10000;
  }

  void showsTheAnswer_data() {
    QTest::addColumn<QString>("lang");
    QTest::newRow("en") << "en";
    QTest::newRow("zh-CN") << "zh-CN";
  }
  void showsTheAnswer() {
    QFETCH(QString, lang);
    L10n::instance().setCode(lang);
    server.on("GET", kDashboard, Answer::json(answer()));
    auto page = open();
    QVERIFY(waitUntil([&] { return page->board()->loaded(); }));
    // loaded() speaks for the board, not for the labels; the short wait gives queued widget
    // updates a turn of the event loop before the texts are read.
    QTest::qWait(20);
    const QStringList stats = labelsUnder(page.get(), "stat:");
    // Two venues and the row that sums them up.
    QCOMPARE(stats.size(), 3);
    QVERIFY(stats[0].startsWith(zr::tr("liq_all_short").isEmpty() ? "" : zr::tr("liq_all") + "|"));
    QVERIFY(stats[0].contains("$40.00万|100.00%"));
    // The share is the venue's volume over the total, 300000 / 400000 = 75.00%, and 万 counts ten
    // thousands, so 300000 reads 30.00万. The answer spells the venue in lower case; the row shows
    // it capitalised.
    QVERIFY(stats[1].startsWith("Binance|$30.00万|75.00%"));
    QVERIFY(stats[2].startsWith("Kraken|$10.00万|25.00%"));
    const QStringList feed = labelsUnder(page.get(), "feed:");
    QCOMPARE(feed.size(), 3);
    // Amounts from 100万 up carry one decimal, so 2,000,000 reads $200.0万, while 400000 above reads
    // $40.00万.
    QVERIFY(feed[0].contains("Binance|BTC|$64,250.5|" + zr::tr("liq_long_forced") + "|$200.0万|≈0.500 BTC"));
    auto* total = page->findChild<QLabel*>("MonitorTotal");
    QVERIFY(total);
    QCOMPARE(total->text(), QString("$40.00万"));
    auto* pct = page->findChild<QLabel*>("MonitorPct");
    QCOMPARE(pct->text(), zr::tr("liq_long_short_pct").replace("{long}", "50").replace("{short}", "50"));
    // The count and the largest liquidation in the summary sentences.
    bool count = false, largest = false;
    // The sentences are searched among all labels of the page. The angle brackets in ">4,321<"
    // require the count to stand alone inside its own markup element, so a longer number that
    // merely contains it does not match.
    for (QLabel* l : page->findChildren<QLabel*>()) {
      count = count || l->text().contains(">4,321<");
      largest = largest || (l->text().contains("ETH-USDT-SWAP") && l->text().contains("$2.5M"));
    }
    QVERIFY(count && largest);
  }

  void chipsAndMinimumFilterTheFeed() {
    L10n::instance().setCode("en");
    server.on("GET", kDashboard, Answer::json(answer()));
    auto page = open();
    QVERIFY(waitUntil([&] { return page->board()->loaded(); }));
    auto* eth = page->findChild<QAbstractButton*>("chip:ETH");
    QVERIFY(eth);
    eth->click();
    QTest::qWait(10);
    QCOMPARE(labelsUnder(page.get(), "feed:").size(), 2);  // ETH and WETH
    // The ETH chip stays on, so both filters hold at once. BTC with 2,000,000 would pass the
    // minimum but is not ETH, and the ETH order of 50,000 is too small, which leaves WETH with
    // 3,000,000.
    page->pickMinimum(1000000);
    QTest::qWait(10);
    const QStringList feed = labelsUnder(page.get(), "feed:");
    QCOMPARE(feed.size(), 1);
    QVERIFY(feed[0].contains("WETH"));
    QVERIFY(page->findChild<QAbstractButton*>("MinMenu")->text().startsWith("≥ 100.0万"));
    page->pickAsset("XRP");
    QTest::qWait(10);
    QVERIFY(labelsUnder(page.get(), "feed:").isEmpty());
    QCOMPARE(page->findChild<QLabel*>("FeedEmpty")->text(), zr::tr("liq_no_match"));
    // The filters act on what is shown only: the board still holds the three orders, so loosening
    // a filter needs no new read.
    QCOMPARE(page->board()->feed().size(), 3);
  }

  void rangeMenuReadsTheRange() {
    L10n::instance().setCode("en");
    server.on("GET", kDashboard, Answer::json(answer()));
    // This endpoint names the venue under "name", where the dashboard answer uses "exchange".
    server.on("GET", "/api/market-overview/liquidations/exchange-list",
              Answer::json(QJsonObject{{"data", QJsonArray{QJsonObject{{"name", "OKX"}, {"vol_usd", 5000}}}}}));
    auto page = open();
    QVERIFY(waitUntil([&] { return page->board()->loaded(); }));
    page->pickStatsRange("4h");
    // Checked without waiting, so the menu has to take the new range at once and not when the
    // answer arrives.
    QCOMPARE(page->findChild<QAbstractButton*>("RangeMenu")->accessibleName(), zr::tr("liq_range_4h"));
    // The dashboard answer gave three rows. Two, the sum and OKX, can only come from the range's
    // own answer.
    QVERIFY(waitUntil([&] { return labelsUnder(page.get(), "stat:").size() == 2; }));
    QVERIFY(labelsUnder(page.get(), "stat:")[1].startsWith("OKX|$5000.00|100.00%"));
    QCOMPARE(server.requests("GET", "/api/market-overview/liquidations/exchange-list").first().path,
             QByteArray("/api/market-overview/liquidations/exchange-list?range=4h"));
  }

  // A poll, a pull or the refresh button with the view scrolled and a chip
  // held down (it takes the focus): the figures change in place, and the
  // scroll value, the focus and the press stay; no widget is made or
  // deleted.
  void reloadKeepsItsPlace_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("poll") << "poll";
    QTest::newRow("pull") << "pull";
    QTest::newRow("refresh button") << "button";
  }
  void reloadKeepsItsPlace() {
    QFETCH(QString, how);
    L10n::instance().setCode("en");
    // Set before the page is made. The other two cases keep the 10 seconds from init(), so there
    // it is the pull or the button that brings the new figures.
    if (how == "poll") LiquidationBoard::Testing::pollIntervalMs() = 200;
    server.on("GET", kDashboard, Answer::json(answer()));
    HomeLiquidationPage page;
    page.resize(1000, 700);
    page.show();
    QVERIFY(waitUntil([&] { return page.board()->loaded(); }));
    // QPointer turns null when its widget is deleted, so the checks after the reload can tell a
    // replaced scroll bar or chip from a kept one.
    QPointer<QScrollBar> bar = page.list()->verticalScrollBar();
    // The range has to reach past 500, or setValue(500) would be clamped and the later comparison
    // would fail for the wrong reason.
    QVERIFY(waitUntil([&] { return bar->maximum() > 600; }));
    bar->setValue(500);
    QPointer<QAbstractButton> chip = page.findChild<QAbstractButton*>("chip:ETH");
    QTest::mousePress(chip, Qt::LeftButton, {}, chip->rect().center());
    QVERIFY(chip->isDown());
    QVERIFY(waitUntil([&] { return chip->hasFocus(); }));
    // The next read answers other figures.
    QJsonObject next = answer();
    next["count_24h"] = 9876;
    // The same two venues with new volumes: 900000 + 100000 = 1,000,000 reads $100.0万 and
    // Binance's share becomes 90%. The number of rows does not change, so no row has to be made or
    // removed.
    next["exchange"] = QJsonObject{
        {"24h", QJsonObject{{"data", QJsonArray{QJsonObject{{"exchange", "binance"}, {"vol_usd", 900000},
                                                            {"long_vol_usd", 300000}, {"short_vol_usd", 600000}},
                                                QJsonObject{{"exchange", "Kraken"}, {"vol_usd", 100000},
                                                            {"long_vol_usd", 0}, {"short_vol_usd", 100000}}}}}}};
    server.on("GET", kDashboard, Answer::json(next));
    const QString before = page.findChild<QLabel*>("MonitorTotal")->text();
    QCOMPARE(before, QString("$40.00万"));
    // Starts counting only now, so the widgets built for the first answer are left out.
    TreeWatch tree(&page);
    // The poll case has no branch: its timer brings the new answer by itself.
    if (how == "pull") {
      auto pulled = page.list()->refresh();
    } else if (how == "button") {
      page.findChild<QAbstractButton*>("RefreshButton")->click();
    }
    QVERIFY(waitUntil([&] { return page.findChild<QLabel*>("MonitorTotal")->text() == "$100.0万"; }));
    QTest::qWait(50);
    QCOMPARE(labelsUnder(&page, "stat:").size(), 3);
    QVERIFY(labelsUnder(&page, "stat:")[1].startsWith("Binance|$90.00万|90.00%"));
    QVERIFY(bar);
    QCOMPARE(bar->value(), 500);
    QVERIFY(chip && chip->isDown());
    QVERIFY(chip->hasFocus());
    QCOMPARE(tree.deleted(), 0);
    QCOMPARE(tree.made(), 0);
    if (how == "pull") QVERIFY(page.grab().save(shotPath("liquidation_reloaded.png")));
    // The press ends on the chip it began on: the feed keeps ETH and WETH.
    QTest::mouseRelease(chip, Qt::LeftButton, {}, chip->rect().center());
    QCOMPARE(page.board()->asset(), QString("ETH"));
    QCOMPARE(labelsUnder(&page, "feed:").size(), 2);
  }

  void pollsAndCloses() {
    L10n::instance().setCode("en");
    LiquidationBoard::Testing::pollIntervalMs() = 80;
    Answer slow = Answer::json(answer());
    slow.delayMs = 150;
    // Each answer takes 150 ms, longer than the 80 ms poll interval. When the fourth request has
    // been seen its answer is still outstanding, so the page is destroyed with a read open.
    server.on("GET", kDashboard, slow);
    auto page = open();
    QVERIFY(waitUntil([&] { return server.requests("GET", kDashboard).size() >= 4; }));
    page.reset();  // reads under way now answer a closed screen
    const int sent = int(server.requests("GET", kDashboard).size());
    // 400 ms covers five poll intervals and the delayed answer, so a timer that outlived the page
    // would show up as further requests, and a late answer has time to arrive.
    QTest::qWait(400);
    QCOMPARE(int(server.requests("GET", kDashboard).size()), sent);
  }

  void failedReadsShowPlaceholders() {
    L10n::instance().setCode("en");
    server.on("GET", kDashboard, Answer::json(QJsonObject{{"detail", "down"}}, 503));
    auto page = open();
    // loaded() also turns true after a failed read: it means the read has ended, not that it
    // brought data.
    QVERIFY(waitUntil([&] { return page->board()->loaded(); }));
    QTest::qWait(20);
    QCOMPARE(page->findChild<QLabel*>("MonitorTotal")->text(), QString("--"));
    QCOMPARE(page->findChild<QLabel*>("StatsEmpty")->text(), zr::tr("no_data"));
    QCOMPARE(page->findChild<QLabel*>("FeedEmpty")->text(), zr::tr("liq_no_match"));
  }

  // The dashboard inside the desktop shell at 1280 x 800, with the demo
  // back-end's data and with every read failing.
  void screenshots_data() {
    QTest::addColumn<bool>("demo");
    QTest::addColumn<QString>("file");
    QTest::newRow("demo") << true << "liquidation_demo.png";
    QTest::newRow("failed") << false << "liquidation_failed.png";
  }
  void screenshots() {
    QFETCH(bool, demo);
    QFETCH(QString, file);
    L10n::instance().setCode("zh-CN");
    if (demo)
      installDemoMarket(server);
    else
      server.onPrefix("GET", "/api/", [](const RecordedRequest&) { return Answer::empty(500); });
    std::unique_ptr<ZeranoApp> app(createZeranoApp());
    app->resize(1280, 800);
    app->show();
    QVERIFY(QTest::qWaitForWindowExposed(app.get()));
    auto* shell = qobject_cast<DesktopShell*>(qobject_cast<AdaptiveShell*>(app->shell())->current());
    QVERIFY(shell);
    shell->select("liquidation");
    auto* page = shell->page()->findChild<HomeLiquidationPage*>();
    // findChild() searches descendants only, so this covers the case where the shell's page is the
    // liquidation page itself.
    if (!page) page = qobject_cast<HomeLiquidationPage*>(shell->page());
    QVERIFY(page);
    QVERIFY(waitUntil([&] { return page->board()->loaded(); }));
    QTest::qWait(300);
    // The flag doubles as the expected value: figures are there with the demo data and absent when
    // each read failed.
    QCOMPARE(page->board()->stats().has_value(), demo);
    QVERIFY(app->grab().toImage().save(shotPath(file)));
    // The lower sections, scrolled into view.
    page->list()->verticalScrollBar()->setValue(page->list()->verticalScrollBar()->maximum());
    QTest::qWait(50);
    // chopped(4) takes off ".png", so liquidation_demo.png gives liquidation_demo_end.png.
    QVERIFY(app->grab().toImage().save(shotPath(file.chopped(4) + "_end.png")));
  }
};

QTEST_MAIN(TestLiquidationPage)
#include "test_liquidation_page.moc"
