// The funding-rate dashboard screen against the local back-end: the
// placeholders until the first load ends, the index card, picks, gauge and
// matrix for scripted answers in en and zh-CN, the filters, the expand
// control, a load finishing after the screen closed, and screenshots inside
// the desktop shell.
#include "core/l10n.h"
#include "core/tr.h"
#include "demo/market.h"
#include "fake_backend.h"
#include "frame/adaptive_shell.h"
#include "frame/desktop_shell.h"
#include "frame/screens_registry.h"
#include "frame/zerano_app.h"
#include "pages/intel/home_funding_page.h"
#include "services/intel/funding_board.h"
#include "services/market/zr_data.h"
#include "test_util.h"
#include "testing/funding_board_testing.h"
#include "testing/zr_data_testing.h"
#include "ui/pull_refresh_list.h"
#include "ui/theme.h"

#include <QAbstractButton>
#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QRegularExpression>
#include <QScrollBar>
#include <QUrlQuery>
#include <QtTest>

using namespace zr;
using namespace zr::test;

namespace {

// Used both to script the answers and to count the requests made, so the two cannot drift apart.
const QString kRates = "/api/market-overview/funding/exchange-rates";
const QString kHistory = "/api/market-overview/funding/history";
const QString kTickers = "/api/market/tickers";

// Pictures go to a folder two levels above the test program, created on demand; mkpath() also
// succeeds when it already exists.
QString shotPath(const QString& name) {
  const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../../screenshots");
  QDir().mkpath(dir);
  return QDir(dir).filePath(name);
}

// The rate table every test serves: venue rates per coin (fractions are
// scaled by the reader); coins not listed fail.
const QHash<QString, QList<double>>& rates() {
  // The values come in two scales. Small ones such as 0.0001 are read as fractions and become 0.01
  // %, while 0.002 and above already count as percent, so DOGE stays at 0.002 %. A coin's rate is
  // the mean of its venues: SOL gives (0.04 + 0.02 + 0.03) / 3 = 0.03.
  static const QHash<QString, QList<double>> table{
      {"BTC", {0.0001, 0.0001}},     // 0.01
      {"ETH", {-0.0002}},            // -0.02
      {"SOL", {0.04, 0.02, 0.03}},   // 0.03
      {"DOGE", {0.002}},
      {"BNB", {0.0003}},             // 0.03
      {"ADA", {-0.04}}};
  return table;
}

// Scripts the three reads the dashboard needs. The delay applies to the rates alone. Calling it
// again replaces the earlier answers, which expandAndCollapse() uses to slow down the second load.
void serve(FakeBackend& server, int delayMs = 0) {
  // The delay is captured by value, because the handler runs long after serve() has returned.
  server.on("GET", kRates, [delayMs](const RecordedRequest& r) {
    const QString sym = QUrlQuery(QUrl(QString::fromUtf8(r.path)).query()).queryItemValue("symbol");
    // The page asks for more coins than the table holds. Those fail here and get no row, which is
    // why six first requests lead to four rows.
    if (!rates().contains(sym)) return Answer::empty(500);
    QJsonArray venues;
    for (double v : rates().value(sym)) venues.append(QJsonObject{{"fundingRate", v}});
    Answer a = Answer::json(QJsonObject{
        {"data", QJsonArray{QJsonObject{{"symbol", sym}, {"stablecoin_margin_list", venues}}}}});
    a.delayMs = delayMs;
    return a;
  });
  server.on("GET", kHistory,
            Answer::json(QJsonObject{{"history", QJsonArray{QJsonObject{{"rate", -0.01}}, QJsonObject{{"rate", 0.02}}}}}));
  // Only two coins have a price, and the others must show "--". Prices are sent as text, not as
  // numbers.
  server.on("GET", kTickers,
            Answer::json(QJsonObject{{"data", QJsonArray{QJsonObject{{"instId", "BTC-USDT-SWAP"}, {"last", "64250.5"}},
                                                         QJsonObject{{"instId", "DOGE-USDT-SWAP"}, {"last", "0.15872"}}}}}));
}

QString textOf(QWidget* root, const QString& name) {
  auto* l = root->findChild<QLabel*>(name);
  return l ? l->text() : QStringLiteral("<none>");
}

QStringList rowSymbols(QWidget* page) {
  QStringList out;
  // Rows in layout order: sort by their vertical position.
  QList<QWidget*> rows;
  // isVisible() is true only on a page that has been shown, so this relies on open().
  for (QWidget* w : page->findChildren<QWidget*>())
    if (w->objectName().startsWith("row:") && w->isVisible()) rows << w;
  // Heights are compared in window coordinates, since two rows need not share a parent and their
  // own y values could then not be compared.
  std::sort(rows.begin(), rows.end(), [](QWidget* a, QWidget* b) {
    return a->mapTo(a->window(), QPoint()).y() < b->mapTo(b->window(), QPoint()).y();
  });
  // Cuts off the four characters of "row:", so "row:BTC" becomes "BTC".
  for (QWidget* w : rows) out << w->objectName().mid(4);
  return out;
}

}  // namespace

// Each test scripts the server first and then opens a page, which starts loading by itself. It
// waits for board()->loaded() and then a few milliseconds more, because the widgets are rebuilt
// after the board's state changes. Checks go through object names such as "row:BTC" or "pick:SOL",
// so these names are part of what the page must keep.
class TestFundingPage : public QObject {
  Q_OBJECT

  FakeBackend server;

  // The caller owns the page, and closedWhileLoading() uses that to destroy it in mid-load. The
  // page has to be shown, or rowSymbols() would find no visible row.
  std::unique_ptr<HomeFundingPage> open() {
    auto page = std::make_unique<HomeFundingPage>();
    page->resize(1000, 2600);
    page->show();
    return page;
  }

 private slots:
  void initTestCase() {
    applyZrTheme(*qApp, buildZrTheme());
    QVERIFY(server.start());
    qputenv("ZR_BACKEND_URL", server.baseUrl().toUtf8());
    registerScreens();
  }
  // The market data caches are shared by the whole process. Without the reset, answers from one
  // test could reach the next, which scripts others or counts its requests.
  void init() {
    server.reset();
    ZrData::Testing::resetCaches();
    L10n::instance().setCode("en");
  }

  void showsTheBoard_data() {
    QTest::addColumn<QString>("lang");
    QTest::newRow("en") << "en";
    QTest::newRow("zh-CN") << "zh-CN";
  }
  void showsTheBoard() {
    QFETCH(QString, lang);
    L10n::instance().setCode(lang);
    // The 100 ms delay keeps the page in its loading state long enough for the placeholders to be
    // checked after 20 ms.
    serve(server, 100);
    auto page = open();
    QTest::qWait(20);
    QCOMPARE(page->findChildren<QWidget*>("FundingSkeleton").size(), 4);
    // The countdown belongs to the loaded page, so it must not exist beside the placeholders.
    QVERIFY(!page->findChild<QLabel*>("Countdown"));
    QVERIFY(waitUntil([&] { return page->board()->loaded(); }));
    QTest::qWait(20);
    QVERIFY(page->findChildren<QWidget*>("FundingSkeleton").isEmpty());
    QCOMPARE(textOf(page.get(), "BtcRate"), QString("0.0100% / 8h"));
    // Three payments a day for a year: 0.01 x 3 x 365 = 10.95, shown with one decimal as 11.0.
    QCOMPARE(textOf(page.get(), "BtcApy"), QString("+11.0%"));
    QCOMPARE(textOf(page.get(), "BtcHealth"), zr::tr("fund_health_long_healthy"));
    // 0.5 is the middle of the gauge, as everyReadFailed() shows, so a positive BTC rate lies
    // beyond it. The tolerance allows for rounding in the double.
    QVERIFY(qAbs(page->findChild<QWidget*>("FundingGauge")->property("position").toDouble() - 0.6) < 1e-9);
    // The real clock runs here, so the expected text is taken from the board; countdownTicks()
    // checks fixed values.
    QCOMPARE(textOf(page.get(), "Countdown"), page->board()->countdown());
    // Picks: SOL (0.03) then BTC (0.01); DOGE 0.002 is third.
    QVERIFY(page->findChild<QWidget*>("pick:SOL"));
    QVERIFY(page->findChild<QWidget*>("pick:BTC"));
    // The picks show two decimals where the card and the matrix show one: 0.03 x 3 x 365 = 32.85.
    QCOMPARE(textOf(page->findChild<QWidget*>("pick:SOL"), "PickApy"), QString("+32.85%"));
    QCOMPARE(textOf(page->findChild<QWidget*>("pick:BTC"), "PickPeriod"), QString("8H: 0.0100%"));
    // The matrix under "pos": display order, prices where known.
    QCOMPARE(rowSymbols(page.get()), QStringList({"DOGE", "SOL", "BTC"}));
    QWidget* btc = page->findChild<QWidget*>("row:BTC");
    // Large prices get two decimals and a thousands separator, while small ones keep four
    // decimals: further down, 0.15872 becomes $0.1587.
    QCOMPARE(textOf(btc, "price"), QString("$64,250.50"));
    QCOMPARE(textOf(btc, "rate"), QString("+0.0100%"));
    QCOMPARE(textOf(btc, "apy"), QString("+11.0%"));
    QCOMPARE(textOf(btc, "status"), zr::tr("fund_status_mild_long"));
    // The row has three slots although BTC has two venues here; the third is filled with a rate as
    // well rather than left blank.
    QCOMPARE(btc->findChild<QLabel*>("venues")->accessibleName(), QString("0.010 / 0.010 / 0.010"));
    QCOMPARE(textOf(page->findChild<QWidget*>("row:DOGE"), "price"), QString("$0.1587"));
    // SOL has a rate but no ticker, so the row stays and only its price is replaced by dashes.
    QCOMPARE(textOf(page->findChild<QWidget*>("row:SOL"), "price"), QString("--"));
    QCOMPARE(page->findChild<QAbstractButton*>("ExpandControl")->text(), zr::tr("fund_expand"));
  }

  // Each exchange's rate shows its own sign in its own colour: a -0.04 %
  // venue beside positive ones reads red "-0.040", never a green "0.040".
  void signedVenueRates_data() {
    QTest::addColumn<QString>("lang");
    QTest::newRow("en") << "en";
    QTest::newRow("zh-CN") << "zh-CN";
  }
  void signedVenueRates() {
    QFETCH(QString, lang);
    L10n::instance().setCode(lang);
    // Sets all three answers first; the handler below then replaces the one for the rates and
    // leaves history and prices in place.
    serve(server);
    // BTC's venues: +0.01 %, -0.04 %, +0.09 % (fractions), mean +0.02 %.
    server.on("GET", kRates, [](const RecordedRequest& r) {
      const QString sym = QUrlQuery(QUrl(QString::fromUtf8(r.path)).query()).queryItemValue("symbol");
      QJsonArray venues;
      // value() gives an empty list for a coin that is not in the table, and the next line turns
      // that into a failed read, just as serve() does.
      const QList<double> list = sym == "BTC" ? QList<double>{0.0001, -0.0004, 0.0009} : rates().value(sym);
      if (list.isEmpty()) return Answer::empty(500);
      for (double v : list) venues.append(QJsonObject{{"fundingRate", v}});
      return Answer::json(QJsonObject{
          {"data", QJsonArray{QJsonObject{{"symbol", sym}, {"stablecoin_margin_list", venues}}}}});
    });
    auto page = open();
    QVERIFY(waitUntil([&] { return page->board()->loaded(); }));
    // The page starts on "pos", which would leave out the negative ETH row checked below.
    page->board()->chooseFilter("all");
    QTest::qWait(20);
    QWidget* btc = page->findChild<QWidget*>("row:BTC");
    QVERIFY(btc);
    auto* venues = btc->findChild<QLabel*>("venues");
    QCOMPARE(venues->accessibleName(), QString("0.010 / -0.040 / 0.090"));
    // name() gives the "#rrggbb" form that the label's rich text contains, so the test follows the
    // constants if the colours change.
    const QString green = QColor::fromRgba(fund::kGreen).name(), red = QColor::fromRgba(fund::kRed).name();
    // Matching from the colour through to the closing bracket ties the colour to this very number.
    // Looking for the two separately would also pass if the colours were swapped between venues.
    QVERIFY2(venues->text().contains(QString("color:%1\">-0.040<").arg(red)), qPrintable(venues->text()));
    QVERIFY2(venues->text().contains(QString("color:%1\">0.090<").arg(green)), qPrintable(venues->text()));
    QCOMPARE(textOf(btc, "rate"), QString("+0.0200%"));
    // ETH's single venue is negative: its slots read red with their sign.
    QWidget* eth = page->findChild<QWidget*>("row:ETH");
    QVERIFY(eth);
    QCOMPARE(eth->findChild<QLabel*>("venues")->accessibleName(), QString("-0.020 / -0.020 / -0.020"));
    // A single venue fills all three slots, so no green may appear anywhere in the label.
    QVERIFY(!eth->findChild<QLabel*>("venues")->text().contains(green));
    // The language is part of the file name, so the second data row does not overwrite the first
    // picture.
    QVERIFY(page->grab().toImage().save(shotPath("funding_negative_" + lang + ".png")));
  }

  // The countdown box follows the board's clock without rebuilding the screen.
  void countdownTicks() {
    serve(server);
    auto page = open();
    // The clock stands still at 07:59:58 UTC, two seconds before the payment at 08:00, hence
    // "00:00:02" however long the load takes.
    page->board()->setClock(
        Clock::ofMs([] { return QDateTime::fromString("2026-03-05T07:59:58Z", Qt::ISODate).toMSecsSinceEpoch(); }));
    QVERIFY(waitUntil([&] { return page->board()->loaded(); }));
    QTest::qWait(20);
    QCOMPARE(textOf(page.get(), "Countdown"), QString("00:00:02"));
    // Fetched before the clock is moved, so that the last line can compare addresses: the same
    // label must still be in use.
    QLabel* box = page->findChild<QLabel*>("Countdown");
    page->board()->setClock(
        Clock::ofMs([] { return QDateTime::fromString("2026-03-05T08:00:00Z", Qt::ISODate).toMSecsSinceEpoch(); }));
    // At exactly 08:00:00 the countdown starts over with the full eight hours to 16:00 and does
    // not show zero. The board needs a tick of its own to notice, so the wait allows three
    // seconds.
    QVERIFY(waitUntil([&] { return box->text() == "08:00:00"; }, 3000));
    QCOMPARE(page->findChild<QLabel*>("Countdown"), box);
  }

  void filters() {
    serve(server);
    auto page = open();
    QVERIFY(waitUntil([&] { return page->board()->loaded(); }));
    // Looks the button up anew for each click, so it works even if the page has replaced its
    // buttons in the meantime.
    auto click = [&](const QString& key) {
      page->findChild<QAbstractButton*>("filter:" + key)->click();
      QTest::qWait(10);
    };
    QVERIFY(page->findChild<QAbstractButton*>("filter:pos")->isChecked());
    click("neg");
    QCOMPARE(rowSymbols(page.get()), QStringList({"ETH"}));
    QVERIFY(page->findChild<QAbstractButton*>("filter:neg")->isChecked());
    QVERIFY(!page->findChild<QAbstractButton*>("filter:pos")->isChecked());
    // SOL at 0.03 is hot; BTC at 0.01 and ETH at -0.02 are not.
    click("hot");
    QCOMPARE(rowSymbols(page.get()), QStringList({"SOL"}));
    click("hot");  // again: all rows
    // This is a fixed display order and not a sorting by rate: the four rates are 0.002, 0.03,
    // 0.01 and -0.02.
    QCOMPARE(rowSymbols(page.get()), QStringList({"DOGE", "SOL", "BTC", "ETH"}));
    for (const char* key : {"pos", "neg", "hot"})
      QVERIFY(!page->findChild<QAbstractButton*>(QStringLiteral("filter:") + key)->isChecked());
  }

  // Expand: "Loading" and ignored taps while the extra coins load, then the
  // extra rows and "Hide"; a tap removes them at once.
  void expandAndCollapse() {
    serve(server);
    auto page = open();
    QVERIFY(waitUntil([&] { return page->board()->loaded(); }));
    // Slows the server down only after the first load, so that the "Loading" state of the extra
    // coins lasts long enough to be seen.
    serve(server, 200);
    // "pos" is already active, so this click switches it off. Otherwise the negative ETH and ADA
    // rows would not be listed.
    page->findChild<QAbstractButton*>("filter:pos")->click();  // all rows
    QTest::qWait(10);
    page->findChild<QAbstractButton*>("ExpandControl")->click();
    QTest::qWait(20);
    auto* control = page->findChild<QAbstractButton*>("ExpandControl");
    QCOMPARE(control->text(), zr::tr("fund_loading"));
    QVERIFY(!control->isEnabled());
    // The control is disabled, so this click must have no effect; the request count below would
    // show a second load.
    control->click();
    QVERIFY(waitUntil([&] { return page->board()->expanded(); }));
    QTest::qWait(20);
    // Six coins are read at first and eight more on expanding. Of those eight only BNB and ADA
    // have rates, so just two rows are added.
    QCOMPARE(server.requests("GET", kRates).size(), 6 + 8);
    // Fetched again rather than reusing the old pointer, since the control may have been rebuilt
    // along with the rows.
    control = page->findChild<QAbstractButton*>("ExpandControl");
    QCOMPARE(control->text(), zr::tr("fund_collapse"));
    QCOMPARE(control->property("chevron").toString(), QString("up"));
    QCOMPARE(rowSymbols(page.get()), QStringList({"DOGE", "SOL", "BTC", "ETH", "BNB", "ADA"}));
    control->click();
    QTest::qWait(20);
    QCOMPARE(rowSymbols(page.get()), QStringList({"DOGE", "SOL", "BTC", "ETH"}));
    control = page->findChild<QAbstractButton*>("ExpandControl");
    QCOMPARE(control->text(), zr::tr("fund_expand"));
    QCOMPARE(control->property("chevron").toString(), QString("down"));
    // Collapsing drops rows without asking the server for anything.
    QCOMPARE(server.requests("GET", kRates).size(), 6 + 8);
  }

  // Every read failing: dashes, the balanced class, the middle of the gauge,
  // no picks, the sample curve and an empty category.
  void everyReadFailed() {
    // Covers all paths below /api/, so rates, history and prices fail alike. The board must still
    // report loaded(), or the placeholders would stay for good.
    server.onPrefix("GET", "/api/", [](const RecordedRequest&) { return Answer::empty(500); });
    auto page = open();
    QVERIFY(waitUntil([&] { return page->board()->loaded(); }));
    QTest::qWait(20);
    QCOMPARE(textOf(page.get(), "BtcRate"), QString("--"));
    QCOMPARE(textOf(page.get(), "BtcApy"), QString("--"));
    QCOMPARE(textOf(page.get(), "BtcHealth"), zr::tr("fund_health_balanced"));
    QCOMPARE(page->findChild<QWidget*>("FundingGauge")->property("position").toDouble(), 0.5);
    QCOMPARE(textOf(page.get(), "ArbNone"), zr::tr("fund_arb_none"));
    QCOMPARE(textOf(page.get(), "MatrixEmpty"), zr::tr("fund_empty_category"));
    // The chart holds no values of its own in this state; the sample curve must not be passed off
    // as data.
    QVERIFY(page->findChild<FundingTrendChart*>()->values().isEmpty());
    // The countdown depends on the clock and not on the server, so it works here too. The time is
    // the real one, so only its format can be checked.
    QVERIFY(textOf(page.get(), "Countdown").contains(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d$")));
  }

  // A single positive rate: one pick on the left half.
  void singlePick() {
    // The same BTC entry is returned whichever coin is asked for. It uses token_margin_list with
    // "rate" where serve() uses stablecoin_margin_list with "fundingRate", so the reader has to
    // accept both forms.
    server.on("GET", kRates, Answer::json(QJsonObject{{"data", QJsonArray{QJsonObject{
                                                                   {"symbol", "BTC"},
                                                                   {"token_margin_list", QJsonArray{QJsonObject{{"rate", 0.02}}}}}}}}));
    auto page = open();
    QVERIFY(waitUntil([&] { return page->board()->loaded(); }));
    QTest::qWait(20);
    QWidget* pick = page->findChild<QWidget*>("pick:BTC");
    QVERIFY(pick);
    QWidget* section = page->findChild<QWidget*>("Arbitrage");
    // The pick must not stretch over the free half: it stays narrower than half the section and
    // starts within 5 pixels of its left edge.
    QVERIFY(pick->width() < section->width() / 2);
    QVERIFY(pick->mapTo(section, QPoint()).x() < 5);
  }

  // Reads finishing after the screen closed change nothing and crash nothing.
  void closedWhileLoading() {
    serve(server, 200);
    auto page = open();
    QTest::qWait(50);
    // Destroys the page 50 ms in, while the answers are due after 200 ms. The following wait is
    // long enough for all of them to arrive with the page gone.
    page.reset();
    QTest::qWait(400);
    // The six first reads were sent, and nothing was requested after the page closed.
    QCOMPARE(server.requests("GET", kRates).size(), 6);
  }

  // The dashboard inside the desktop shell at 1280 x 800, with the demo
  // back-end's data and with every read failing.
  void screenshots_data() {
    QTest::addColumn<bool>("demo");
    QTest::addColumn<QString>("file");
    QTest::newRow("demo") << true << "funding_demo.png";
    QTest::newRow("failed") << false << "funding_failed.png";
  }
  void screenshots() {
    QFETCH(bool, demo);
    QFETCH(QString, file);
    L10n::instance().setCode("zh-CN");
    if (demo)
      installDemoMarket(server);
    else
      server.onPrefix("GET", "/api/", [](const RecordedRequest&) { return Answer::empty(500); });
    // The server has been scripted before the app is created, so even its first reads get the
    // intended answers.
    std::unique_ptr<ZeranoApp> app(createZeranoApp());
    app->resize(1280, 800);
    app->show();
    QVERIFY(QTest::qWaitForWindowExposed(app.get()));
    // At a width of 1280 the adaptive shell is expected to have chosen the desktop layout; the
    // check after the cast stops the test if it has not.
    auto* shell = qobject_cast<DesktopShell*>(qobject_cast<AdaptiveShell*>(app->shell())->current());
    QVERIFY(shell);
    shell->select("funding");
    auto* page = shell->page()->findChild<HomeFundingPage*>();
    // findChild() looks at descendants only, so the case where the shell's page is the funding
    // page itself needs this second look.
    if (!page) page = qobject_cast<HomeFundingPage*>(shell->page());
    QVERIFY(page);
    QVERIFY(waitUntil([&] { return page->board()->loaded(); }));
    if (demo) {
      // Every row shown carries a price; then the extra coins too.
      QVERIFY(waitUntil([&] { return FundingBoard::Testing::rows(*page->board()).size() == 6; }));
      page->board()->chooseFilter("pos");
      QTest::qWait(20);
      for (const FundingRow& row : FundingBoard::Testing::rows(*page->board())) QVERIFY2(row.priceText != "--", qPrintable(row.symbol));
      // Calls the board directly and awaits it, so the extra coins are loaded when the rows are
      // counted.
      await(page->board()->toggleExpand());
      // The demo data answers for all coins, so the six first and eight extra ones all become
      // rows: 14.
      QCOMPARE(FundingBoard::Testing::rows(*page->board()).size(), 14);
      for (const FundingRow& row : FundingBoard::Testing::rows(*page->board())) QVERIFY2(row.priceText != "--", qPrintable(row.symbol));
    }
    QTest::qWait(300);
    QVERIFY(app->grab().toImage().save(shotPath(file)));
    // The dashboard is taller than the window, so a second picture is taken with the list scrolled
    // to its end.
    page->list()->verticalScrollBar()->setValue(page->list()->verticalScrollBar()->maximum());
    QTest::qWait(50);
    // Drops the four characters of ".png" before adding the suffix: "funding_demo.png" becomes
    // "funding_demo_end.png".
    QVERIFY(app->grab().toImage().save(shotPath(file.chopped(4) + "_end.png")));
  }
};

QTEST_MAIN(TestFundingPage)
#include "test_funding_page.moc"
