// The whale tracker screen against the local back-end: the feed and the
// liquidity card, the threshold and detail sheets, the push sheet's write
// and its failure, the logged-out bell, and screenshots in the desktop shell.
#include "core/l10n.h"
#include "core/tr.h"
#include "demo/market.h"
#include "fake_backend.h"
#include "fake_secure_store.h"
#include "frame/adaptive_shell.h"
#include "frame/desktop_shell.h"
#include "frame/screens_registry.h"
#include "frame/zerano_app.h"
#include "pages/intel/home_whale_page.h"
#include "services/account/auth_store.h"
#include "services/intel/whale_board.h"
#include "session_fixture.h"
#include "test_util.h"
#include "testing/home_whale_page_testing.h"
#include "ui/bottom_sheet.h"
#include "ui/pull_refresh_list.h"
#include "ui/theme.h"
#include "ui/toast.h"
#include "ui/zr_icon.h"
#include "pixels.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QScrollBar>
#include <QtTest>

using namespace zr;
using namespace zr::test;

namespace {
// Pixels of a widget close to the active bell's green.
int greenPixels(QWidget* w) {
  // The grab is given an opaque dark colour, and the count below runs over the pixels of the
  // resulting image, not over the widget's logical size.
  const QImage img = shot(w, QColor(0xFF0B0E14));
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) n += near(img.pixelColor(x, y), QColor::fromRgba(0xFF00E388), 8);
  return n;
}
}  // namespace

namespace {

// The page reads and writes its push settings at this one address, GET to load and PUT to save, so
// the tests tell the two apart by method.
const QString kSub = "/api/whale-push/subscription";

// The path hangs on the folder of the executable, not on the working directory, so the pictures
// land in the same place however the test is started. mkpath() creates missing parents and is
// content with a folder that exists.
QString shotPath(const QString& name) {
  const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../../screenshots");
  QDir().mkpath(dir);
  return QDir(dir).filePath(name);
}

// The search goes through the whole tree below root. The tests compare complete lists, so a
// surplus label or a changed order fails them as well as a wrong text.
QStringList texts(QWidget* root, const QString& name) {
  QStringList out;
  for (QLabel* l : root->findChildren<QLabel*>(name)) out << l->text();
  return out;
}

// Gives the newest message on the window of w, or an empty string while none is shown, so it can
// be polled inside waitUntil().
QString notice(QWidget* w) {
  const auto shown = ZrToast::shownIn(w->window());
  return shown.isEmpty() ? QString() : shown.last()->text();
}

}  // namespace

class TestWhalePage : public QObject {
  Q_OBJECT

  FakeBackend server;
  FakeSecureStore secure;
  TempDataDir data;

  // init() resets the server before each test, so a test that needs these answers calls this
  // again, before it builds its page. The three alerts differ on purpose: a middling sell, a large
  // long, and one with neither value nor side.
  void script() {
    server.on("GET", "/api/market-overview/whale-alerts",
              Answer::json(QJsonObject{{"alerts", QJsonArray{
                  QJsonObject{{"symbol", "ETH"}, {"usdValue", 2.5e6}, {"side", "sell"}, {"user", "0xabcdef0123456789"}},
                  QJsonObject{{"symbol", "BTC"}, {"usdValue", 2e7}, {"side", "long"}},
                  QJsonObject{{"symbol", "SOL"}}}}}));
    server.on("GET", "/api/market-overview/liquidity",
              Answer::json(QJsonObject{{"stable_total_usd", 1.6e11}, {"tvl_total_usd", 9e10}, {"tvl_change_1d_pct", -1.5},
                                       {"top_stables", QJsonArray{QJsonObject{{"name", "USDT"}, {"circulating_usd", 1.2e11}, {"change_1d_pct", 0.12}}}}}));
  }

 private slots:
  void initTestCase() {
    // These steps run once for the whole class. The address is read from the server after start()
    // and put in the environment before the first page exists, since pages load their data by
    // themselves.
    applyZrTheme(*qApp, buildZrTheme());
    QVERIFY(server.start());
    qputenv("ZR_BACKEND_URL", server.baseUrl().toUtf8());
    secure.install();
    registerScreens();
  }
  void init() { server.reset(); }
  // Runs after a failed test too, so a session opened by one test can't turn the next one's
  // logged-out page into a logged-in one.
  void cleanup() {
    if (AuthStore::instance().token()) logOut(server);
  }

  void showsFeedAndLiquidity_data() {
    QTest::addColumn<QString>("lang");
    QTest::newRow("en") << "en";
    QTest::newRow("zh-CN") << "zh-CN";
  }
  void showsFeedAndLiquidity() {
    QFETCH(QString, lang);
    L10n::instance().setCode(lang);
    script();
    HomeWhalePage page;
    page.resize(900, 1600);
    page.show();
    // Feed and card come from two separate requests that may finish in either order, so both are
    // awaited. The short pause after it lets the event loop run before the labels are read.
    QVERIFY(waitUntil([&] { return page.board()->feed.size() == 3 && page.board()->liquidity; }));
    QTest::qWait(20);
    // Amounts are counted in units of ten thousand: 2,500,000 gives 250.0 and 20,000,000 gives
    // 2000.0, in both languages. SOL came without a value and gets the translated position text
    // instead of an amount.
    QCOMPARE(texts(&page, "WhaleAmount"),
             QStringList({"ETH $250.0万", "BTC $2000.0万", zr::tr("whale_position_change").replace("{symbol}", "SOL")}));
    QCOMPARE(texts(&page, "MetricValue"), QStringList({"$160.0B", "$90.0B"}));
    // The stablecoin total was sent without a daily change, which shows as "--"; the other carries
    // -1.5 and is written with two decimals.
    QCOMPARE(texts(&page, "MetricChange"), QStringList({"--", "-1.50%"}));
    // The threshold hides the small ones; the button says so.
    page.board()->threshold = 10000000;
    // The threshold was set straight on the board, past the sheet, so the page has to be told to
    // build its list again. ETH with 2.5 million and SOL without a value fall below 10 million;
    // BTC with 20 million stays.
    page.rebuild();
    QCOMPARE(texts(&page, "WhaleAmount"), QStringList({"BTC $2000.0万"}));
    QCOMPARE(page.findChild<QAbstractButton*>("ThresholdButton")->accessibleName(),
             zr::tr("whale_threshold_set").replace("{v}", "$1000.0万"));
  }

  void thresholdAndDetailSheets() {
    L10n::instance().setCode("en");
    script();
    HomeWhalePage page;
    page.resize(900, 1600);
    page.show();
    QVERIFY(waitUntil([&] { return page.board()->feed.size() == 3; }));
    HomeWhalePage::Testing::pickThreshold(page);
    QTest::qWait(250);
    // The sheet is looked up from the window, as it need not be a child of the page. Option 1
    // stands for a threshold of 1,000,000, which ETH and BTC pass and SOL doesn't, hence two
    // amounts below.
    auto* option = page.window()->findChild<QAbstractButton*>("threshold:1");
    QVERIFY(option);
    option->click();
    QCOMPARE(page.board()->threshold, 1000000.0);
    QVERIFY(waitUntil([&] { return BottomSheet::shownIn(&page).isEmpty(); }));
    QCOMPARE(texts(&page, "WhaleAmount").size(), 2);

    // The first alert is the ETH sell, which is why the reading expected is the one for a reduced
    // position.
    HomeWhalePage::Testing::openDetail(page, page.board()->feed.first());
    QTest::qWait(250);
    auto* reading = page.window()->findChild<QLabel*>("Interpretation");
    QVERIFY(reading);
    QCOMPARE(reading->text(), zr::tr("whale_interpret_prefix").replace("{text}", zr::tr("whale_interpret_reduce")));
    BottomSheet::shownIn(&page).first()->finish();
  }

  void loggedOutBellSendsNothing() {
    L10n::instance().setCode("en");
    script();
    HomeWhalePage page;
    page.show();
    QVERIFY(waitUntil([&] { return page.board()->feed.size() == 3; }));
    page.findChild<QAbstractButton*>("Bell")->click();
    // The notice is compared with its literal English wording, so the language must be set to "en"
    // above.
    QCOMPARE(notice(&page), QString("Log in to use Whale Alerts"));
    QVERIFY(BottomSheet::shownIn(&page).isEmpty());
    // No GET either: without a session the page asks for no subscription, neither while loading
    // nor on the tap.
    QVERIFY(server.requests("GET", kSub).isEmpty());
    QVERIFY(server.requests("PUT", kSub).isEmpty());
  }

  void pushSheetWritesAndRecovers() {
    L10n::instance().setCode("en");
    // The login comes before the page is built, so that the page reads the stored subscription on
    // loading.
    QVERIFY(logIn(server, "tok-p", 5, "pat"));
    script();
    server.on("GET", kSub, Answer::json(QJsonObject{{"enabled", false}, {"min_usd", 500000}}));
    server.on("PUT", kSub, Answer::json(QJsonObject{}));
    HomeWhalePage page;
    page.resize(900, 900);
    page.show();
    QVERIFY(waitUntil([&] { return !server.requests("GET", kSub).isEmpty(); }));
    // The wait above ends when the server has the request; this pause gives its answer time to
    // reach the bell.
    QTest::qWait(50);
    auto* off = qobject_cast<ZrIconButton*>(page.findChild<QAbstractButton*>("Bell"));
    QVERIFY(off);
    QCOMPARE(off->iconName(), QString("bell"));
    QCOMPARE(off->color(), QColor::fromRgba(0xFF9EA0B2));
    QVERIFY(!off->isChecked());
    QCOMPARE(greenPixels(off), 0);
    page.findChild<QAbstractButton*>("Bell")->click();
    QTest::qWait(250);
    auto* toggle = page.window()->findChild<QCheckBox*>("PushSwitch");
    QVERIFY(toggle);
    toggle->click();
    QVERIFY(waitUntil([&] { return notice(&page) == zr::tr("whale_saved"); }));
    // The switch changes just the enabled flag: the minimum of 500000 is the one read by the GET,
    // and the body is compared whole.
    QCOMPARE(server.requests("PUT", kSub).first().json().toObject(),
             QJsonObject({{"enabled", true}, {"min_usd", 500000.0}, {"symbols", QJsonArray{}}}));
    QVERIFY(page.board()->pushEnabled);
    QVERIFY(page.findChild<QAbstractButton*>("Bell")->property("active").toBool());
    // The bell is painted: green and filled while push is on (a colour emoji
    // would stay yellow whatever the state), outlined grey before.
    auto* bell = qobject_cast<ZrIconButton*>(page.findChild<QAbstractButton*>("Bell"));
    QVERIFY(bell);
    QCOMPARE(bell->iconName(), QString("bell_filled"));
    QCOMPARE(bell->color(), QColor::fromRgba(0xFF00E388));
    QVERIFY(bell->isChecked());
    QVERIFY(greenPixels(bell) > 30);

    // This replaces the successful PUT answer. The sheet is still open, so another minimum can be
    // tapped; when the write fails, both the board and the marked option must be back at 500000.
    server.on("PUT", kSub, Answer::json(QJsonObject{{"detail", "try later"}}, 503));
    page.window()->findChild<QAbstractButton*>("min:5000000")->click();
    QVERIFY(waitUntil([&] { return notice(&page) == "try later"; }));
    QCOMPARE(page.board()->pushMinimum, 500000.0);
    QVERIFY(page.window()->findChild<QAbstractButton*>("min:500000")->property("selected").toBool());
    BottomSheet::shownIn(&page).first()->finish();
  }

  void screenshots() {
    L10n::instance().setCode("zh-CN");
    installDemoMarket(server);
    std::unique_ptr<ZeranoApp> app(createZeranoApp());
    app->resize(1280, 800);
    app->show();
    QVERIFY(QTest::qWaitForWindowExposed(app.get()));
    // The casts yield null if the window of 1280 by 800 didn't get the desktop layout, which the
    // check below reports.
    auto* shell = qobject_cast<DesktopShell*>(qobject_cast<AdaptiveShell*>(app->shell())->current());
    QVERIFY(shell);
    shell->select("whale");
    auto* page = qobject_cast<HomeWhalePage*>(shell->page());
    QVERIFY(page);
    QVERIFY(waitUntil([&] { return !page->board()->feed.isEmpty() && page->board()->liquidity; }));
    QTest::qWait(300);
    QVERIFY(app->grab().toImage().save(shotPath("whale_demo.png")));
    // The second picture shows the end of the list, so the view is scrolled to its maximum first.
    page->list()->verticalScrollBar()->setValue(page->list()->verticalScrollBar()->maximum());
    QTest::qWait(50);
    QVERIFY(app->grab().toImage().save(shotPath("whale_demo_end.png")));
  }
};

QTEST_MAIN(TestWhalePage)
#include "test_whale_page.moc"
