// The real root view at 1280 x 800, logged out and logged in against the fake
// back-end, rendered off-screen to PNG for a person to look at:
// <build>/screenshots/desktop_logged_out.png, desktop_logged_out_gate.png,
// desktop_logged_in.png and mobile_logged_out.png (the mobile shell at 420 px).
#include "frame/screens_registry.h"
#include "core/l10n.h"
#include "ui/login_gate.h"
#include "frame/adaptive_shell.h"
#include "frame/desktop_shell.h"
#include "frame/gated_view.h"
#include "frame/shell_wiring.h"
#include "demo/demo_data.h"
#include "demo/market.h"
#include "fake_backend.h"
#include "fake_quote_feed.h"
#include "fake_secure_store.h"
#include "frame/mobile_shell.h"
#include "frame/routes.h"
#include "pages/market/home_overview_page.h"
#include "services/account/auth_store.h"
#include "session_fixture.h"
#include "test_util.h"
#include "clipped_labels.h"
#include "frame/zerano_app.h"
#include "read_ledger.h"

#include <QDir>
#include <QLabel>
#include <QtTest>

using namespace zr;
using namespace zr::test;

namespace {

QString shotPath(const QString& name) {
  const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../../screenshots");
  QDir().mkpath(dir);
  return QDir(dir).filePath(name);
}

// The screen has settled: every read it sent was answered and taken in, and
// the number of its visible labels stayed the same from one turn of the
// event loop to the next with nothing left open (skeletons replaced by
// figures, lists filled).
bool settled(QWidget* page, const ReadLedger& reads, int timeoutMs = 60000) {
  auto visibleLabels = [&] {
    int labels = 0;
    for (QLabel* l : page->findChildren<QLabel*>()) labels += l->isVisibleTo(page->window()) ? 1 : 0;
    return labels;
  };
  int last = -1;
  const bool done = waitUntil([&] {
    if (!reads.open().isEmpty()) {
      last = -1;
      return false;
    }
    const int now = visibleLabels();
    const bool same = now > 0 && now == last;
    last = now;
    return same;
  }, timeoutMs);
  if (!done) qWarning() << "still open:" << reads.open();
  return done;
}

// How many distinct colours a region holds (a blank region holds one).
int colours(const QImage& image, const QRect& region) {
  QSet<QRgb> seen;
  for (int y = region.top(); y <= region.bottom(); y += 2)
    for (int x = region.left(); x <= region.right(); x += 2) seen.insert(image.pixel(x, y));
  return seen.size();
}

}  // namespace

class TestDesktopShellScreens : public QObject {
  Q_OBJECT

  FakeBackend server;
  FakeQuoteFeed feed;
  FakeSecureStore secure;
  TempDataDir data;
  ReadLedger reads{server};

  QImage render(QWidget* w) {
    QTest::qWait(50);  // let deferred deletions and layouts settle
    return w->grab().toImage();
  }

 private slots:
  void initTestCase() {
    QVERIFY(server.start());
    qputenv("ZR_BACKEND_URL", server.baseUrl().toUtf8());
    // The screens read the demo data (market, news, community, chat, finance,
    // team) and a local quote feed.
    installDemoData(server);
    QVERIFY(feed.start());
    qputenv("ZR_QUOTE_FEED_URL", feed.url().toUtf8());
    secure.install();
    // The demo account's session reads its own profile; the others read Alice.
    server.on("GET", "/api/auth/me", [](const RecordedRequest& r) {
      if (r.header("Authorization") == "Bearer demo-session-token")
        return Answer::json(QJsonObject{{"id", 1001}, {"username", "demo"}, {"nickname", "Demo Trader"}});
      return Answer::json(QJsonObject{{"id", 7}, {"username", "alice"}, {"nickname", "Alice"}});
    });
    Routes::setLoggedInCheck([] { return AuthStore::instance().token().has_value(); });
    L10n::instance().setCode("zh-CN");
    registerScreens();
  }

  void shots_data() {
    QTest::addColumn<bool>("loggedIn");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("file");
    QTest::newRow("logged out") << false << "overview" << "desktop_logged_out.png";
    QTest::newRow("logged out, gated entry") << false << "assets" << "desktop_logged_out_gate.png";
    QTest::newRow("logged in") << true << "assets" << "desktop_logged_in.png";
    QTest::newRow("logged in, profile") << true << "profile" << "desktop_profile.png";
  }
  void shots() {
    QFETCH(bool, loggedIn);
    QFETCH(QString, entry);
    QFETCH(QString, file);
    if (loggedIn) QVERIFY(logIn(server, "tok-1", 7, "alice"));
    std::unique_ptr<ZeranoApp> app(createZeranoApp());
    app->resize(1280, 800);
    app->show();
    QVERIFY(QTest::qWaitForWindowExposed(app.get()));
    auto* shell = qobject_cast<DesktopShell*>(qobject_cast<AdaptiveShell*>(app->shell())->current());
    QVERIFY(shell);
    shell->select(entry);
    QCOMPARE(shell->page()->findChild<LoginGate*>() != nullptr, !loggedIn && entry == "assets");
    // The overview is shown with its demo figures in.
    auto* overview = qobject_cast<HomeOverviewPage*>(shell->page());
    if (!overview) overview = shell->page()->findChild<HomeOverviewPage*>();
    if (overview) {
      QVERIFY(waitUntil([overview] {
        return overview->loaded() && overview->state().capText && !overview->state().whales.isEmpty();
      }));
      // The figures come in after the first frame: the view has taken in the
      // last of them too.
      QVERIFY(settled(shell->page(), reads));
    }

    const QImage image = render(app.get());
    QCOMPARE(image.size() / image.devicePixelRatio(), QSize(1280, 800));
    // The sidebar (brand, titles, entries), the header and the page are all
    // drawn: none of them is a blank area.
    QVERIFY(colours(image, QRect(0, 0, 220, 70)) > 20);
    QVERIFY(colours(image, QRect(0, 80, 220, 600)) > 20);
    QVERIFY(colours(image, QRect(240, 0, 1000, 56)) > 5);
    QVERIFY(colours(image, QRect(240, 100, 1000, 650)) > 5);
    QVERIFY(image.save(shotPath(file)));
    if (loggedIn) logOut(server);
  }

  // Under the shell's header, which names the entry, a screen shows no
  // title bar text of its own repeating it, and no back arrow (it was not
  // pushed; the sidebar is the way out).
  void headerTitleNotRepeated_data() {
    QTest::addColumn<QString>("entry");
    for (const _NavGroup& g : desktopNavGroups())
      for (const _NavItem& item : g.items) QTest::newRow(qPrintable(item.id)) << item.id;
  }
  void headerTitleNotRepeated() {
    QFETCH(QString, entry);
    L10n::instance().setCode("en");
    QVERIFY(logIn(server, "tok-1", 7, "alice"));
    std::unique_ptr<ZeranoApp> app(createZeranoApp());
    app->resize(1280, 800);
    app->show();
    QVERIFY(QTest::qWaitForWindowExposed(app.get()));
    auto* shell = qobject_cast<DesktopShell*>(qobject_cast<AdaptiveShell*>(app->shell())->current());
    QVERIFY(shell);
    shell->select(entry);
    QTest::qWait(200);
    // A bar of the screen's own: its title label, or any label in its top
    // 64 px reading the header's title.
    const QString title = shell->headerTitle();
    QStringList repeated;
    for (QLabel* l : shell->page()->findChildren<QLabel*>()) {
      if (!l->isVisibleTo(app.get())) continue;
      const bool inBar = l->mapTo(shell->page(), QPoint(0, 0)).y() < 64;
      if (l->objectName() == "appBarTitle" || (inBar && l->text().compare(title, Qt::CaseInsensitive) == 0))
        repeated << l->objectName() + " \"" + l->text() + "\"";
    }
    QVERIFY2(repeated.isEmpty(), qPrintable(title + " repeated by " + repeated.join(',')));
    for (QWidget* w : shell->page()->findChildren<QWidget*>("backButton"))
      QVERIFY2(!w->isVisibleTo(app.get()), qPrintable(entry + ": a back arrow"));
    L10n::instance().setCode("zh-CN");
    logOut(server);
  }

  // Every screen of the sidebar at 1280 x 800 in every language, logged in as
  // the demo account with its data, and the login gates of the gated entries
  // logged out (the other screens look the same logged out): no label in the
  // window is cut without an ellipsis.
  void noLabelCut_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("lang");
    QTest::addColumn<bool>("loggedIn");
    for (bool loggedIn : {false, true})
      for (const _NavGroup& g : desktopNavGroups())
        for (const _NavItem& item : g.items)
          if (loggedIn || !item.gate.isEmpty())
            for (const char* lang : {"zh-CN", "zh-TW", "en", "ja", "ko", "es", "pt", "hi"})
              QTest::newRow(qPrintable(QStringLiteral("%1 %2 %3").arg(item.id, lang, loggedIn ? "in" : "out")))
                  << item.id << QString(lang) << loggedIn;
  }
  void noLabelCut() {
    QFETCH(QString, entry);
    QFETCH(QString, lang);
    QFETCH(bool, loggedIn);
    L10n::instance().setCode(lang);
    if (loggedIn) QVERIFY(logIn(server, "demo-session-token", 1001, "demo"));
    std::unique_ptr<ZeranoApp> app(createZeranoApp());
    app->resize(1280, 800);
    app->show();
    QVERIFY(QTest::qWaitForWindowExposed(app.get()));
    auto* shell = qobject_cast<DesktopShell*>(qobject_cast<AdaptiveShell*>(app->shell())->current());
    QVERIFY(shell);
    shell->select(entry);
    // Loaded: the demo figures are in (no skeleton left).
    QVERIFY(settled(shell->page(), reads));
    const QStringList cut = clippedLabels(app.get());
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join('\n')));
    if (lang == "ja" || lang == "hi" || lang == "es")
      QVERIFY(app->grab().save(
          shotPath(QStringLiteral("dense_%1_%2_%3.png").arg(entry, lang, loggedIn ? "in" : "out"))));
    L10n::instance().setCode("zh-CN");
    if (loggedIn) logOut(server);
  }

  void mobileShot() {
    std::unique_ptr<ZeranoApp> app(new ZeranoApp(
        [](const QString& key) { return new AdaptiveShell(false, [key] { return new ZrShell(key); }, key); },
        &currentShellKey));
    app->resize(420, 800);
    app->show();
    QVERIFY(QTest::qWaitForWindowExposed(app.get()));
    auto* shell = qobject_cast<ZrShell*>(qobject_cast<AdaptiveShell*>(app->shell())->current());
    QVERIFY(shell);
    const QImage image = render(app.get());
    QVERIFY(colours(image, QRect(0, 0, 420, 56)) > 20);
    QVERIFY(colours(image, QRect(0, 744, 420, 56)) > 10);
    QVERIFY(image.save(shotPath("mobile_logged_out.png")));
  }
};

QTEST_MAIN(TestDesktopShellScreens)
#include "test_desktop_shell_screens.moc"
