// The mobile shell: bottom navigation badge and bottom space, tabs and their
// gates, the header's avatar, the home page's sub-tabs created on first
// visit, and the friend-request notice's action.
#include "core/l10n.h"
#include "ui/login_gate.h"
#include "ui/toast.h"
#include "core/tr.h"
#include "frame/adaptive_shell.h"
#include "frame/gated_view.h"
#include "frame/shell_wiring.h"
#include "testing/shell_wiring_testing.h"
#include "services/call/call_bridge.h"
#include "ui/zr_icon.h"
#include "fake_backend.h"
#include "fake_secure_store.h"
#include "frame/mobile_shell.h"
#include "pages/home/home_page.h"
#include "frame/routes.h"
#include "services/account/auth_store.h"
#include "services/chat/chat_api.h"
#include "session_fixture.h"
#include "test_util.h"
#include "frame/zerano_app.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QJsonArray>
#include <QPushButton>
#include <QtTest>

using namespace zr;
using namespace zr::test;

// The fake back-end runs for the whole class, while the data directory, the language and any app
// are renewed around each test row. Tests that need the full app call makeApp() first; the others
// build one widget on the stack and stay away from shell(), which dereferences app.
class TestMobileShell : public QObject {
  Q_OBJECT

  FakeBackend server;
  FakeSecureStore secure;
  std::unique_ptr<TempDataDir> data;
  std::unique_ptr<ZeranoApp> app;

  // Valid only after makeApp(): the app's shell is the AdaptiveShell made there, and its current()
  // is the ZrShell from the inner factory. The outer cast gives null if another kind of shell is
  // showing, which makeApp() checks for.
  ZrShell* shell() const {
    return qobject_cast<ZrShell*>(qobject_cast<AdaptiveShell*>(app->shell())->current());
  }

  void makeApp() {
    app.reset(new ZeranoApp(
        [](const QString& key) {
          // The inner factory captures the key by value, so it does not depend on the outer
          // lambda's reference parameter still being alive when it is called.
          return new AdaptiveShell(false, [key] { return new ZrShell(key); }, key);
        },
        &currentShellKey));
    app->resize(420, 800);
    app->show();
    QVERIFY(QTest::qWaitForWindowExposed(app.get()));
    QVERIFY(shell());
  }

 private slots:
  void initTestCase() {
    QVERIFY(server.start());
    qputenv("ZR_BACKEND_URL", server.baseUrl().toUtf8());
    // The check reads the token on each call, so logIn() and logOut() take effect in the routes
    // without registering it again.
    Routes::setLoggedInCheck([] { return AuthStore::instance().token().has_value(); });
    server.on("GET", "/api/auth/me", Answer::json(QJsonObject{{"id", 7}, {"username", "alice"}}));
    server.on("GET", "/api/chat/friends/requests",
              Answer::json(QJsonObject{{"incoming", QJsonArray{}}, {"outgoing", QJsonArray{}}}));
  }
  void init() {
    data = std::make_unique<TempDataDir>();
    secure.install();
    L10n::instance().setCode("en");
  }
  void cleanup() {
    // The app goes first, so the logout finds no widgets left to update, and the data directory
    // goes last, after everything that could use it.
    app.reset();
    logOut(server);
    data.reset();
  }

  // The badge shows the sum of both counts: nothing at zero or below (-3 + 1 = -2), the plain
  // number up to 99, and "99+" from 100 on.
  void badge_data() {
    QTest::addColumn<int>("unread");
    QTest::addColumn<int>("requests");
    QTest::addColumn<QString>("badge");
    QTest::newRow("none") << 0 << 0 << "";
    QTest::newRow("one request") << 0 << 1 << "1";
    QTest::newRow("98 + 1") << 98 << 1 << "99";
    QTest::newRow("99 + 1") << 99 << 1 << "99+";
    QTest::newRow("negative sum") << -3 << 1 << "";
  }
  void badge() {
    QFETCH(int, unread);
    QFETCH(int, requests);
    QFETCH(QString, badge);
    // The bar is built before the counts are set, so its text has to reflect later changes and not
    // just the values at construction.
    ZrBottomNav nav(0, {});
    ChatApi::unreadCount().setValue(unread);
    ChatApi::friendRequestCount().setValue(requests);
    QCOMPARE(nav.badgeText(), badge);
    // The two counts are reached through static functions and outlive this bar, so they are put
    // back to zero for the tests that follow.
    ChatApi::unreadCount().setValue(0);
    ChatApi::friendRequestCount().setValue(0);
  }

  // An inset of 20 or 40 gives a fixed pad of 10, while 48 is kept in full. The rows do not pin
  // where between 40 and 48 the rule changes.
  void bottomPad_data() {
    QTest::addColumn<int>("inset");
    QTest::addColumn<int>("pad");
    QTest::newRow("none") << 0 << 0;
    QTest::newRow("20") << 20 << 10;
    QTest::newRow("40") << 40 << 10;
    QTest::newRow("48") << 48 << 48;
  }
  void bottomPad() {
    QFETCH(int, inset);
    QFETCH(int, pad);
    QCOMPARE(_bottomPad(inset), pad);
  }

  // A tap on an item reports its index; the labels follow the language.
  void bottomNavTaps() {
    QList<int> taps;
    ZrBottomNav nav(0, [&](int i) { taps << i; });
    nav.resize(400, ZrBottomNav::kHeight);
    for (int i = 0; i < 5; ++i) QTest::mouseClick(&nav, Qt::LeftButton, {}, nav.itemRect(i).center());
    QCOMPARE(taps, QList<int>({0, 1, 2, 3, 4}));
    QCOMPARE(nav.label(2), QString("Finance"));
    // Items do not simply share the width: 400 pixels over five entries would be 80 each, yet an
    // item is 60 wide.
    QCOMPARE(nav.itemRect(0).width(), 60);
  }

  // Logged out: tabs 0 and 1 as they are, 2 to 4 gated with the looked-up
  // label; a login swaps in the screens.
  // The painted bottom bar reaches assistive technology as a tab list: one
  // tab per entry with its label and selection, pressed through its action.
  void bottomNavThroughAccessibility() {
    L10n::instance().setCode("en");
    QList<int> taps;
    // Starting at index 1 makes the selection check below meaningful, since a bar that reported
    // its first tab as selected by default would fail it.
    ZrBottomNav nav(1, [&](int i) { taps << i; });
    nav.resize(400, ZrBottomNav::kHeight);
    nav.show();
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&nav);
    QVERIFY(list);
    QCOMPARE(list->role(), QAccessible::PageTabList);
    QCOMPARE(list->childCount(), ZrShell::kTabCount);
    for (int i = 0; i < ZrShell::kTabCount; ++i) {
      QAccessibleInterface* tab = list->child(i);
      QVERIFY(tab);
      QCOMPARE(tab->role(), QAccessible::PageTab);
      QCOMPARE(tab->text(QAccessible::Name), nav.label(i));
      QCOMPARE(tab->state().selected, i == 1);
      // Child and parent links must agree in both directions, as assistive technology walks the
      // tree both ways.
      QCOMPARE(list->indexOfChild(tab), i);
      QCOMPARE(tab->parent(), list);
    }
    QAccessibleInterface* chat = list->child(ZrBottomNav::kChatIndex);
    QVERIFY(chat->actionInterface());
    // The press action has to end in the same callback as a mouse tap, so the chat index is the
    // only entry in taps.
    chat->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(taps, QList<int>{ZrBottomNav::kChatIndex});
  }

  // An empty gate marks a tab that is open without a login; otherwise it holds the feature name
  // expected on the login gate.
  void tabs_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("gate");
    QTest::addColumn<QString>("screen");
    QTest::newRow("home") << 0 << "" << "HomePage";
    QTest::newRow("news") << 1 << "" << "NewsPage";
    QTest::newRow("finance") << 2 << "Finance" << "FinanceTabsPage";
    QTest::newRow("chat") << 3 << "Chat" << "ChatPage";
    QTest::newRow("me") << 4 << "Me" << "AssetsPage";
  }
  void tabs() {
    QFETCH(int, index);
    QFETCH(QString, gate);
    QFETCH(QString, screen);
    makeApp();
    ZrBottomNav* nav = shell()->bottomNav();
    QTest::mouseClick(nav, Qt::LeftButton, {}, nav->itemRect(index).center());
    QCOMPARE(shell()->currentTab(), index);
    QWidget* tab = shell()->tab(index);
    if (gate.isEmpty()) {
      QCOMPARE(tab->objectName(), screen);
      return;
    }
    auto* view = qobject_cast<GatedView*>(tab);
    QVERIFY(view && view->gated());
    QCOMPARE(qobject_cast<LoginGate*>(view->content())->featureName(), gate);
    // The GatedView itself stays in place through the login and only its content changes, which is
    // why the same view pointer is used again below.
    QVERIFY(logIn(server, "tok-1", 7));
    QVERIFY(!view->gated());
    QCOMPARE(view->content()->objectName(), screen);
  }

  // The avatar: the login screen while logged out, the user's letter after
  // the login, the profile screen then.
  void avatar() {
    makeApp();
    ZrAppHeader* header = shell()->header();
    QVERIFY(!header->showsUser());
    QTest::mouseClick(header->avatarButton(), Qt::LeftButton);
    QCOMPARE(app->topScreen()->objectName(), QString("LoginPage"));
    QVERIFY(logIn(server, "tok-1", 7, "bob"));
    // logIn() changes the session without going through the login screen, so that screen is still
    // on top and has to be closed here before the header can be clicked again.
    app->pop(app->topScreen(), true);
    QVERIFY(header->showsUser());
    QTest::mouseClick(header->avatarButton(), Qt::LeftButton);
    QCOMPARE(app->topScreen()->objectName(), QString("ProfilePage"));
    app->popToRoot();
    QTest::mouseClick(header->communityButton(), Qt::LeftButton);
    QCOMPARE(app->topScreen()->objectName(), QString("CommunityHomePage"));
    QCOMPARE(header->communityButton()->toolTip(), zr::tr("cm_title"));
  }

  // Only the overview exists at first; a screen is created on its first
  // visit and kept.
  void homeSubTabs() {
    HomePage home;
    home.resize(420, 700);
    home.show();
    QVERIFY(home.screen(0) && home.screen(0)->objectName() == "HomeOverviewPage");
    for (int i = 1; i < HomePage::kTabCount; ++i) QVERIFY(!home.screen(i));
    QTest::mouseClick(home.tabBar(), Qt::LeftButton, {}, home.tabBar()->labelRect(3).center());
    // A QPointer turns null when its widget is deleted, so the later comparison proves that the
    // first screen survived the switch to tab 1 and back.
    QPointer<QWidget> liquidation = home.screen(3);
    QVERIFY(liquidation && liquidation->objectName() == "HomeLiquidationPage");
    home.select(1);
    home.select(3);
    QCOMPARE(home.screen(3), liquidation.data());
    QVERIFY(!home.screen(4));  // the whale screen only on its own visit
    QCOMPARE(home.visited(), QSet<int>({0, 1, 3}));
    QCOMPARE(home.selected(), 3);
    QVERIFY(liquidation->isVisible());
  }

  // The compact layout ends exactly at 430: a width of 429 still has it, 430 no longer does.
  void compactTabBar_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("compact");
    QTest::newRow("429") << 429 << true;
    QTest::newRow("430") << 430 << false;
  }
  void compactTabBar() {
    QFETCH(int, width);
    QFETCH(bool, compact);
    HomeTabBar bar;
    bar.resize(width, 44);
    QCOMPARE(bar.compact(), compact);
    const QRect first = bar.labelRect(0), second = bar.labelRect(1);
    // QRect::right() is left + width - 1, hence the extra -1. A first label at 10 with width 40
    // ends at 49, so a second label at 64 leaves a gap of 14.
    QCOMPARE(second.left() - first.right() - 1, compact ? 14 : 24);
    if (compact) QCOMPARE(first.left(), 10);
    else QVERIFY(first.left() >= 14);
  }

  // The friend-request notice's action switches to the chat tab.
  void friendNoticeOpensChatTab() {
    makeApp();
    // The event is handed straight to the wiring, so the test needs no live chat connection.
    ShellWiring::Testing::onChatEvent(*shell()->wiring(),
        QJsonObject{{"type", "friend_request"}, {"from_user", QJsonObject{{"username", "bob"}}}});
    const auto shown = ZrToast::shownIn(app->window());
    QCOMPARE(shown.size(), 1);
    QTest::mouseClick(qobject_cast<QPushButton*>(shown.first()->actionButton()), Qt::LeftButton);
    QCOMPARE(shell()->currentTab(), 3);
    // The shell's tab and the bar's highlighted entry are read separately, because a switch made
    // by code rather than by a tap must move both.
    QCOMPARE(shell()->bottomNav()->currentIndex(), 3);
  }
};

QTEST_MAIN(TestMobileShell)
#include "test_mobile_shell.moc"
