// What a screen reader hears for each control: the app's screens, logged in
// as the demo account with its data, and sheets and screens they open. Every visible button, line
// field and text field answers the accessibility interface with a name made
// of words: not empty, not an identifier like "back" or "heart", not a bare
// symbol or count like "‹", "✕" or "128".
#include "accessible_events.h"
#include "core/l10n.h"
#include "core/tr.h"
#include "demo/demo_data.h"
#include "fake_backend.h"
#include "fake_quote_feed.h"
#include "fake_secure_store.h"
#include "frame/routes.h"
#include "frame/screens_registry.h"
#include "pages/ai/ai_share_sheet.h"
#include "pages/chat/video_player_page.h"
#include "screen_host.h"
#include "session_fixture.h"
#include "test_util.h"
#include "ui/bottom_sheet.h"
#include "ui/zr_card.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QGridLayout>
#include <QLabel>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTabBar>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include <functional>

using namespace zr;
using namespace zr::test;

using ScreenMaker = std::function<QWidget*()>;
// Lets Qt Test keep a ScreenMaker in a data column and hand it back through QFETCH. It has to
// stand at global scope and before the first addColumn<ScreenMaker>, or the data functions do not
// compile.
Q_DECLARE_METATYPE(ScreenMaker)

namespace {

// The window has settled: for 300 ms no request reached the back-end and the
// number of its visible widgets stayed the same.
bool settled(QWidget* window, const FakeBackend& server) {
  return waitSettled(window, [&] { return server.requests().size(); });
}

// Collects every fault instead of stopping at the first, so one failing row shows all the controls
// to be named. An empty list means the window passes.
QStringList badlyNamed(QWidget* window) {
  QStringList out;
  for (QWidget* w : window->findChildren<QWidget*>()) {
    // isVisibleTo asks whether the widget would show if the window did, so a control hidden by
    // itself or by a parent inside the window is passed over.
    if (!w->isVisibleTo(window)) continue;
    // Controls (also the painted ones: tappable cards and rows, ticks),
    // tab bars, and sheets (focused when they open).
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    // A widget without an interface gets NoRole here and can then only be picked up by its class
    // further down.
    const QAccessible::Role role = a ? a->role() : QAccessible::NoRole;
    // Roles find controls that are painted on a plain QWidget and share no button class.
    const bool control = role == QAccessible::Button || role == QAccessible::CheckBox ||
                         role == QAccessible::RadioButton || role == QAccessible::PageTabList;
    // Classes find what the roles miss: text inputs, whose role is not in the list above, and a
    // button that reports another role or has no interface at all.
    if (!control && !qobject_cast<QAbstractButton*>(w) && !qobject_cast<QLineEdit*>(w) &&
        !qobject_cast<QTextEdit*>(w) && !qobject_cast<QPlainTextEdit*>(w) && !qobject_cast<QTabBar*>(w) &&
        !qobject_cast<BottomSheet*>(w))
      continue;
    // A missing interface counts as an empty name, so the control is reported as unnamed rather
    // than skipped.
    const QString name = a ? a->text(QAccessible::Name) : QString();
    const QString fault = accessibleNameFault(name);
    // A report line reads like: QPushButton back "": no name. The four texts go into a single arg
    // call, so a % inside a control's name is not taken for a placeholder.
    if (!fault.isEmpty())
      out << QStringLiteral("%1 %2 \"%3\": %4")
                 .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), name, fault);
  }
  return out;
}

// Puts off building the screen until the row runs, because data functions list all their rows
// before any of them is tested. Only the pointer to the screen's name is captured, so pass a
// string literal, which lives as long as the program.
ScreenMaker route(const char* screen, QVariant argument = {}) {
  return [screen, argument] { return Routes::build(QString::fromLatin1(screen), argument); };
}

}  // namespace

// All rows share one back-end and one login, made once in initTestCase. What a row changes on the
// server, such as a like, can still be there for later rows, so a test should read the state it
// starts from instead of assuming it.
class TestAccessibleNames : public QObject {
  Q_OBJECT

  FakeBackend server;
  FakeQuoteFeed feed;
  FakeSecureStore secure;
  TempDataDir data;

 private slots:
  // The fake endpoints and the demo data come first because the login talks to that server. A
  // QVERIFY that fails here makes Qt Test skip the whole class.
  void initTestCase() {
    QVERIFY(startFakeEndpoints(server, feed));
    installDemoData(server);
    secure.install();
    // The token is looked up each time the check is called, so it can be set before the login
    // below.
    Routes::setLoggedInCheck([] { return AuthStore::instance().token().has_value(); });
    registerScreens();
    L10n::instance().setCode("en");
    QVERIFY(logIn(server, "demo-session-token", 1001, "demo"));
  }

  // The rule a name is held to, case by case.
  void nameFaults_data() {
    // The second column is the exact text accessibleNameFault must return; an empty one means the
    // name is accepted.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("fault");
    QTest::newRow("empty") << "" << "no name";
    QTest::newRow("blank") << "  " << "no name";
    QTest::newRow("identifier") << "back_btn" << "an identifier";
    // A space alone does not turn an identifier into words.
    QTest::newRow("spaced identifier") << "send btn" << "an identifier";
    QTest::newRow("cross") << QString::fromUtf8("×") << "no word";
    QTest::newRow("chevron") << QString::fromUtf8("›") << "no word";
    QTest::newRow("menu mark") << QString::fromUtf8("☰") << "no word";
    // A bare count says nothing about the control, which is why the like buttons below must read
    // as a word followed by the count.
    QTest::newRow("figure") << "12" << "no word";
    QTest::newRow("words") << "Back" << "";
    QTest::newRow("chinese") << QString::fromUtf8("返回") << "";
    // Punctuation and symbols are accepted as long as there is a word among them.
    QTest::newRow("pair") << "BTC, /USDT" << "";
    // An emoji passes, unlike the marks ×, › and ☰ above. The next row repeats this with a heart
    // followed by a variation selector, an extra code point that must not spoil the result.
    QTest::newRow("emoji") << QString::fromUtf8("👍") << "";
    QTest::newRow("emoji with selector") << QString::fromUtf8("❤️") << "";
  }
  void nameFaults() {
    QFETCH(QString, name);
    QFETCH(QString, fault);
    QCOMPARE(accessibleNameFault(name), fault);
  }

  void namedControls_data() {
    QTest::addColumn<ScreenMaker>("make");
    QTest::addColumn<QString>("tap");  // a widget tapped once loaded, opening a screen or a sheet
    QTest::newRow("login") << route("LoginPage") << "";
    QTest::newRow("community home") << route("CommunityHomePage") << "";
    // Reached the way a user gets there: the row starts on the home page and taps a post. The
    // ticket, product and order rows work the same way.
    QTest::newRow("post detail") << route("CommunityHomePage") << "postCard";
    QTest::newRow("topics") << route("CommunityTopicsPage") << "";
    QTest::newRow("user profile") << route("UserProfilePage", 21) << "";
    QTest::newRow("ticket thread") << route("ServiceTicketsPage") << "ticketCard";
    QTest::newRow("withdraw") << route("WithdrawPage") << "";
    QTest::newRow("deposit") << route("DepositPage") << "";
    QTest::newRow("funds") << route("FundsPage") << "";
    QTest::newRow("commission") << route("CommissionPage") << "";
    QTest::newRow("product sheet") << route("ProductsPage") << "productCard";
    QTest::newRow("order sheet") << route("OrdersPage") << "orderCard";
    QTest::newRow("convert") << route("ConvertSheet", 12.5) << "";
    QTest::newRow("liquidation") << route("HomeLiquidationPage") << "";
    QTest::newRow("news article") << route("NewsDetailPage", 1000) << "";
    QTest::newRow("profile") << route("ProfilePage") << "";
    QTest::newRow("authenticator") << route("TotpPage") << "";
    QTest::newRow("macro calendar") << route("MacroCalendarPage") << "";
    QTest::newRow("change password") << route("ChangePasswordPage") << "";
    // The share sheet is opened by a function rather than a route, so this row gives it an empty
    // page to open over and an answer made by hand.
    QTest::newRow("ai share sheet") << ScreenMaker([] {
      auto* page = new QWidget;
      const QVariantMap answer =
          QJsonObject{{"ok", true},
                      {"inst_id", "BTC-USDT-SWAP"},
                      {"bar", "4H"},
                      {"report", QJsonObject{{"signal", QJsonObject{{"action", "buy"}, {"summary", "Higher lows."}}}}},
                      {"price", 67250.4}}
              .toVariantMap();
      // Runs from the event loop, after this function has returned the page and the test has
      // pushed it. Opened directly, the sheet would meet a page that is not yet in any window.
      // With the page as context, the call is dropped if the page is deleted first.
      QTimer::singleShot(0, page, [page, answer] { openAiShareSheet(page, answer); });
      return page;
    }) << "";
    // The other screens, as they open.
    QTest::newRow("anti-phishing") << route("AntiPhishingPage") << "";
    QTest::newRow("assets") << route("AssetsPage") << "";
    QTest::newRow("blocked users") << route("BlockedUsersPage") << "";
    QTest::newRow("call history") << route("CallHistoryPage") << "";
    QTest::newRow("chats") << route("ChatPage") << "";
    QTest::newRow("announcements") << route("CommunityAnnouncementsPage") << "";
    QTest::newRow("appeals") << route("CommunityAppealsPage") << "";
    QTest::newRow("drafts") << route("CommunityDraftsPage") << "";
    QTest::newRow("notifications") << route("CommunityNotificationsPage") << "";
    QTest::newRow("community search") << route("CommunitySearchPage") << "";
    QTest::newRow("devices") << route("DevicesPage") << "";
    QTest::newRow("finance tabs") << route("FinanceTabsPage") << "";
    QTest::newRow("forgot password") << route("ForgotPasswordPage") << "";
    QTest::newRow("ai") << route("HomeAiPage") << "";
    QTest::newRow("funding") << route("HomeFundingPage") << "";
    QTest::newRow("market") << route("HomeMarketPage") << "";
    QTest::newRow("overview") << route("HomeOverviewPage") << "";
    QTest::newRow("terminal") << route("HomeTerminalPage") << "";
    QTest::newRow("whales") << route("HomeWhalePage") << "";
    QTest::newRow("invite") << route("InvitePage") << "";
    QTest::newRow("language") << route("LanguagePage") << "";
    QTest::newRow("legal") << route("LegalPage") << "";
    QTest::newRow("news") << route("NewsPage") << "";
    QTest::newRow("price alerts") << route("PriceAlertsPage") << "";
    QTest::newRow("team") << route("TeamPage") << "";
    QTest::newRow("vip") << route("VipPage") << "";
    QTest::newRow("wallet connect") << route("WalletConnectPage") << "";
    QTest::newRow("wallet matrix") << route("WalletMatrixPage") << "";
    // The server's address is read when the row builds the page. Capturing this is fine, since the
    // test object outlives its rows.
    QTest::newRow("video player")
        << ScreenMaker([this] { return new VideoPlayerPage(server.baseUrl() + "/media/clip.mp4"); }) << "";
  }
  // Build, wait, tap if the row asks for it, wait again, then check the whole window. The host is
  // local, so each row starts with a new window.
  void namedControls() {
    QFETCH(ScreenMaker, make);
    QFETCH(QString, tap);
    ScreenHost host;
    host.push(make());
    QVERIFY(settled(host.app.get(), server));
    if (!tap.isEmpty()) {
      QWidget* target = nullptr;
      // Several widgets can share the object name, such as the cards of a list; the first visible
      // one is kept.
      for (QWidget* w : host.app->findChildren<QWidget*>(tap))
        if (!target && w->isVisibleTo(host.app.get())) target = w;
      QVERIFY2(target, qPrintable(tap));
      // The point is near the top left corner. Without it the click would go to the centre, where
      // a child of the card could take it.
      QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(6, 6));
      // What the tap opened loads its own data; checking sooner could miss controls that are not
      // there yet.
      QVERIFY(settled(host.app.get(), server));
    }
    const QStringList bad = badlyNamed(host.app.get());
    QVERIFY2(bad.isEmpty(), qPrintable(bad.join('\n')));
  }

  // A tappable card without a name of its own reads as what it shows, line
  // by line and left to right; a hidden label is not read; its own name wins.
  void cardReadsItsTexts_data() {
    QTest::addColumn<QString>("ownName");
    QTest::addColumn<bool>("hideAmount");
    QTest::addColumn<QString>("heard");
    // Row 0 gives the title and the time, row 1 the text and the amount, joined by a comma and a
    // space.
    QTest::newRow("shown texts") << "" << false << "BTC Night Desk, 09:38, Funding is neutral, 5";
    QTest::newRow("hidden label") << "" << true << "BTC Night Desk, 09:38, Funding is neutral";
    QTest::newRow("own name") << "Open the desk" << false << "Open the desk";
  }
  void cardReadsItsTexts() {
    QFETCH(QString, ownName);
    QFETCH(bool, hideAmount);
    QFETCH(QString, heard);
    auto* body = new QWidget;
    auto* grid = new QGridLayout(body);
    // Added out of reading order; the first line's labels differ in height.
    auto* amount = new QLabel("5");
    // In the order they are added, these labels would read "5, Funding is neutral, 09:38, BTC
    // Night Desk", so the expected text only comes out if the card goes by position.
    grid->addWidget(amount, 1, 1);
    grid->addWidget(new QLabel("Funding is neutral"), 1, 0);
    auto* time = new QLabel("09:38");
    grid->addWidget(time, 0, 1);
    auto* title = new QLabel("BTC Night Desk");
    title->setStyleSheet("font-size: 20px;");
    grid->addWidget(title, 0, 0);
    // Even an empty onTap makes the card tappable, and the Button role checked below depends on
    // that.
    ZrCard card(body, ZrCardOptions{.onTap = [] {}});
    if (!ownName.isEmpty()) card.setAccessibleName(ownName);
    card.resize(360, 120);
    card.show();
    // The labels have their places only once the layout has run, so the name is asked for after
    // the card is on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    // Hidden after the card was built and shown, so the name has to follow the present state: the
    // final ", 5" must be gone.
    amount->setVisible(!hideAmount);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&card);
    QVERIFY(a);
    QCOMPARE(a->role(), QAccessible::Button);
    QCOMPARE(a->text(QAccessible::Name), heard);
  }

  // A like button says whether it is liked, with the count: a tap turns
  // "Like, n" into "Liked, n + 1" and back.
  void likeNameFollowsState_data() {
    QTest::addColumn<ScreenMaker>("make");
    QTest::addColumn<QString>("tap");
    QTest::addColumn<QString>("like");
    // The not-liked word differs between screens, while the liked one is a11y_liked in all the
    // rows.
    QTest::addColumn<QString>("likeKey");  // the word of the not-liked state
    QTest::newRow("feed card") << route("CommunityHomePage") << "" << "cardLike" << "a11y_like";
    QTest::newRow("post detail") << route("CommunityHomePage") << "postCard" << "detailLike" << "a11y_like";
    QTest::newRow("comment") << route("CommunityHomePage") << "postCard" << "commentLike" << "a11y_like";
    QTest::newRow("news article") << route("NewsDetailPage", 1001) << "" << "NewsLike" << "news_like";
  }
  void likeNameFollowsState() {
    QFETCH(ScreenMaker, make);
    QFETCH(QString, tap);
    QFETCH(QString, like);
    QFETCH(QString, likeKey);
    ScreenHost host;
    host.push(make());
    QVERIFY(settled(host.app.get(), server));
    auto firstShown = [&](const QString& name) -> QWidget* {
      for (QWidget* w : host.app->findChildren<QWidget*>(name))
        if (w->isVisibleTo(host.app.get())) return w;
      return nullptr;
    };
    if (!tap.isEmpty()) {
      QWidget* target = firstShown(tap);
      QVERIFY2(target, qPrintable(tap));
      QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(6, 6));
      QVERIFY(settled(host.app.get(), server));
    }
    // The cast gives null both for a missing widget and for one that is no button, so the next
    // line covers both.
    auto* button = qobject_cast<QAbstractButton*>(firstShown(like));
    QVERIFY(button);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(button);
    QVERIFY(a);
    // "<word>, <count>"
    auto read = [&](QString* word) {
      const QString name = a->text(QAccessible::Name);
      // The last separator is used, so a comma within the word would stay with the word. "Like,
      // 128" gives the word "Like" and the count 128.
      const qsizetype comma = name.lastIndexOf(QStringLiteral(", "));
      *word = name.left(comma);
      // Without a separator the whole name becomes the word and the count is -1, which the check
      // below refuses.
      return comma < 0 ? -1 : name.mid(comma + 2).toInt();
    };
    const QString likeWord = zr::tr(likeKey), likedWord = zr::tr("a11y_liked");
    QString word;
    const int count = read(&word);
    // Either state is a valid start, because the rows share the server's data.
    QVERIFY2(count >= 0 && (word == likeWord || word == likedWord), qPrintable(a->text(QAccessible::Name)));
    const bool wasLiked = word == likedWord;
    // From "Like, 5" the tap must lead to "Liked, 6", and from "Liked, 6" to "Like, 5".
    const QString want = QStringLiteral("%1, %2").arg(wasLiked ? likeWord : likedWord).arg(count + (wasLiked ? -1 : 1));
    QTest::mouseClick(button, Qt::LeftButton);
    // The name may change only after the server has answered, so it is read again until it fits or
    // 8 seconds pass. The same interface is used throughout, so the button has to live through the
    // tap.
    QTRY_COMPARE_WITH_TIMEOUT(a->text(QAccessible::Name), want, 8000);
  }
};

QTEST_MAIN(TestAccessibleNames)
#include "test_accessible_names.moc"
