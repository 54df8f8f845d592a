// What a screen reader is told while a keyboard user works the app, read
// from the accessibility events on their way to the platform's bridge: no
// character of a password, a field's name and role when it takes focus,
// errors spoken when they appear, a screen's title when it opens, Escape
// going back, Tab running as the screen reads, names in the language shown,
// and accessible actions that do what a click does.
#include "accessible_events.h"
#include "core/l10n.h"
#include "core/tr.h"
#include "demo/demo_data.h"
#include "fake_backend.h"
#include "fake_quote_feed.h"
#include "fake_secure_store.h"
#include "frame/adaptive_shell.h"
#include "frame/desktop_shell.h"
#include "frame/routes.h"
#include "frame/screens_registry.h"
#include "pages/account/auth_form.h"
#include "pages/account/forgot_password_page.h"
#include "pages/account/login_page.h"
#include "pages/account/profile_page.h"
#include "pages/finance/convert_sheet.h"
#include "pages/finance/withdraw_page.h"
#include "screen_host.h"
#include "session_fixture.h"
#include "test_util.h"
#include "ui/zr_dialog.h"
#include "ui/zr_tap_row.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTabBar>
#include <QtTest>

#include <functional>

using namespace zr;
using namespace zr::test;

using ScreenMaker = std::function<QWidget*()>;
// Brings a screen to the state a row needs (a mode, a tab, an open dialog).
using Step = std::function<void(QWidget* screen)>;
Q_DECLARE_METATYPE(ScreenMaker)
Q_DECLARE_METATYPE(Step)

namespace {

ScreenMaker route(const char* screen, QVariant argument = {}) {
  return [screen, argument] { return Routes::build(QString::fromLatin1(screen), argument); };
}

Step noStep() {
  return [](QWidget*) {};
}

// The secret fields shown in the app's window and in the dialogs over it.
QList<QLineEdit*> secretFields(QWidget* window) {
  QList<QLineEdit*> out;
  QList<QWidget*> roots{window};
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top != window && top->isVisible()) roots << top;
  for (QWidget* root : roots)
    for (QLineEdit* f : root->findChildren<QLineEdit*>())
      if (f->echoMode() != QLineEdit::Normal && f->isVisible() && !out.contains(f)) out << f;
  return out;
}

bool onlyBullets(const QString& text) {
  for (QChar c : text)
    if (c != QChar(0x2022)) return false;
  return true;
}

}  // namespace

class TestAccessibleEvents : public QObject {
  Q_OBJECT

  FakeBackend server;
  FakeQuoteFeed feed;
  FakeSecureStore secure;
  TempDataDir data;

 private slots:
  void initTestCase() {
    // The bridge switches on once it reached the accessibility bus.
    QTRY_VERIFY_WITH_TIMEOUT(QAccessible::isActive(), 20000);
    zrAccessibleGuard();  // before any widget has an interface, as at start-up
    QVERIFY(startFakeEndpoints(server, feed));
    installDemoData(server);
    secure.install();
    Routes::setLoggedInCheck([] { return AuthStore::instance().token().has_value(); });
    registerScreens();
  }
  void init() {
    L10n::instance().setCode("en");
    if (!AuthStore::instance().isLoggedIn()) QVERIFY(logIn(server, "demo-session-token", 1001, "demo"));
  }

  // Typing, deleting and replacing a password: every text event of the
  // field carries bullets only, and no event anywhere carries the password.
  void secretFieldsSendNoCharacter_data() {
    QTest::addColumn<ScreenMaker>("make");
    QTest::addColumn<Step>("step");
    QTest::addColumn<int>("fields");
    QTest::newRow("log in") << route("LoginPage") << noStep() << 1;
    QTest::newRow("sign up") << route("LoginPage") << Step([](QWidget* s) {
      static_cast<LoginPage*>(s)->registerTab()->click();
    }) << 2;
    QTest::newRow("reset") << route("ForgotPasswordPage") << noStep() << 2;
    QTest::newRow("change password") << route("ChangePasswordPage") << noStep() << 3;
    QTest::newRow("delete account") << route("ProfilePage") << Step([](QWidget* s) {
      auto* page = static_cast<ProfilePage*>(s);
      page->tabBar()->setCurrentIndex(1);
      tap(page->tabContent(1)->findChild<QWidget*>("deleteButton"));
      QVERIFY(waitDialog(page, "deleteDialog"));
    }) << 1;
  }
  void secretFieldsSendNoCharacter() {
    QFETCH(ScreenMaker, make);
    QFETCH(Step, step);
    QFETCH(int, fields);
    ScreenHost host;
    QWidget* screen = host.push(make());
    step(screen);
    const QList<QLineEdit*> secret = secretFields(host.app.get());
    QStringList names;
    for (QLineEdit* f : secret) names << f->objectName() + "/" + f->accessibleName();
    QVERIFY2(secret.size() == fields, qPrintable(names.join(", ")));
    const QString password = QStringLiteral("hunter42");
    AccessibleEventLog log;
    for (QLineEdit* field : secret) {
      field->setFocus();
      QTest::keyClicks(field, password);
      QTest::keyClick(field, Qt::Key_Backspace);
      field->selectAll();
      QTest::keyClicks(field, QStringLiteral("zq"));
      field->setText(password);  // a paste or a fill replaces the text
      QAccessibleInterface* a = QAccessible::queryAccessibleInterface(field);
      QVERIFY(!a->text(QAccessible::Value).contains('h'));
    }
    int masked = 0;
    for (const AccessibleEventRecord& e : log.events()) {
      QVERIFY2(!e.text.contains("hunt") && !e.text.contains('z') && !e.text.contains('4'), qPrintable(e.text));
      if (secret.contains(qobject_cast<QLineEdit*>(e.object.data())) && !e.text.isEmpty()) {
        QVERIFY2(onlyBullets(e.text), qPrintable(e.text));
        ++masked;
      }
    }
    // One event per typed character at least: the events still go out, masked.
    QVERIFY2(masked >= fields * (password.size() + 2), qPrintable(QString::number(masked)));
  }

  // Tab into a field: its focus event, carrying its name and role, goes
  // out before any caret event of it.
  void fieldAnnouncesItselfOnFocus_data() {
    QTest::addColumn<ScreenMaker>("make");
    QTest::addColumn<QString>("from");  // the field Tab starts from
    QTest::addColumn<QString>("nameKey");  // the name heard
    QTest::newRow("login password") << route("LoginPage") << "username" << "login_password";
    QTest::newRow("reset code") << route("ForgotPasswordPage") << "email" << "login_email_code";
    QTest::newRow("withdraw address") << route("WithdrawPage") << "amountField" << "";
  }
  void fieldAnnouncesItselfOnFocus() {
    QFETCH(ScreenMaker, make);
    QFETCH(QString, from);
    QFETCH(QString, nameKey);
    ScreenHost host;
    QWidget* screen = host.push(make());
    QLineEdit* start = nullptr;
    if (auto* login = qobject_cast<LoginPage*>(screen))
      start = login->usernameField();
    else if (auto* forgot = qobject_cast<ForgotPasswordPage*>(screen))
      start = forgot->emailField();
    else
      start = screen->findChild<QLineEdit*>(from);
    QVERIFY(start);
    QTRY_VERIFY_WITH_TIMEOUT(start->isVisible(), 8000);
    start->setFocus();
    QTRY_VERIFY(start->hasFocus());
    AccessibleEventLog log;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // (the withdraw amount field's "All" button comes first)
    if (qobject_cast<QAbstractButton*>(QApplication::focusWidget()))
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget* field = QApplication::focusWidget();
    QVERIFY(qobject_cast<QLineEdit*>(field));
    QTRY_VERIFY(log.indexOf(QAccessible::TextCaretMoved, field) >= 0 || log.indexOf(QAccessible::Focus, field) >= 0);
    QTest::qWait(0);
    QCoreApplication::processEvents();
    const qsizetype focus = log.indexOf(QAccessible::Focus, field);
    const qsizetype caret = log.indexOf(QAccessible::TextCaretMoved, field);
    QVERIFY(focus >= 0);
    QVERIFY2(caret < 0 || focus < caret, qPrintable(QStringLiteral("focus %1, caret %2").arg(focus).arg(caret)));
    const AccessibleEventRecord& heard = log.events()[focus];
    QCOMPARE(heard.role, QAccessible::EditableText);
    if (!nameKey.isEmpty()) QCOMPARE(heard.name, zr::tr(nameKey));
    QVERIFY2(accessibleNameFault(heard.name).isEmpty(), qPrintable(heard.name));
  }

  // Errors are spoken when they appear: a form's error box, and a field's
  // error also as the field's description (read again on returning to it).
  void errorsAreSpoken() {
    ScreenHost host;
    auto* login = host.push(static_cast<LoginPage*>(Routes::build("LoginPage", {})));
    {
      AccessibleEventLog log;
      login->submitButton()->click();
      QTRY_VERIFY(!log.announcements().isEmpty());
      QCOMPARE(log.announcements().last(), login->errorText());
      QVERIFY(!login->errorText().isEmpty());
    }
    auto* withdraw = host.push(static_cast<WithdrawPage*>(Routes::build("WithdrawPage", {})));
    QVERIFY(waitSettled(host.app.get(), [&] { return server.requests().size(); }));
    AccessibleEventLog log;
    QLineEdit* amount = withdraw->findChild<QLineEdit*>("amountField");
    amount->setText("100000");
    withdraw->addressField()->setText("not an address");
    withdraw->submitButton()->click();
    QTRY_VERIFY(!withdraw->amountError().isEmpty() && !withdraw->addressError().isEmpty());
    QCOMPARE(amount->accessibleDescription(), withdraw->amountError());
    QCOMPARE(withdraw->addressField()->accessibleDescription(), withdraw->addressError());
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(amount);
    QCOMPARE(a->text(QAccessible::Description), withdraw->amountError());
    // Both errors of one submit in one notice, in the order shown.
    QTRY_COMPARE(log.announcements(), QStringList{withdraw->amountError() + " " + withdraw->addressError()});
    // Corrected: the description goes, quietly.
    amount->setText("1");
    QCOMPARE(amount->accessibleDescription(), QString());

    // The conversion sheet's amount: its error is its description, spoken.
    host.push(Routes::build("ConvertSheet", 12.5));
    ConvertSheet* convert = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((convert = host.app->findChild<ConvertSheet*>()) != nullptr, 8000);
    QVERIFY(waitSettled(host.app.get(), [&] { return server.requests().size(); }));
    log.clear();
    convert->amountField()->setText("0");
    convert->actionButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(!convert->amountField()->accessibleDescription().isEmpty(), 8000);
    QTRY_COMPARE(log.announcements(), QStringList{convert->amountField()->accessibleDescription()});
  }

  // A screen says its title when it opens and again when the user comes
  // back to it; focus lands on a named control inside it; Escape closes it
  // and focus returns where it was.
  void screensAnnounceAndEscapeGoesBack_data() {
    QTest::addColumn<ScreenMaker>("make");
    QTest::addColumn<QString>("titleKey");
    QTest::newRow("forgot password") << route("ForgotPasswordPage") << "forgot_title";
    QTest::newRow("language") << route("LanguagePage") << "language_select";
    QTest::newRow("news article") << route("NewsDetailPage", 1000) << "news_detail_title";
    QTest::newRow("withdraw") << route("WithdrawPage") << "wd_title";
    QTest::newRow("change password") << route("ChangePasswordPage") << "cp_title";
    QTest::newRow("devices") << route("DevicesPage") << "dev_title";
    QTest::newRow("log in") << route("LoginPage") << "login_tab";
  }
  void screensAnnounceAndEscapeGoesBack() {
    QFETCH(ScreenMaker, make);
    QFETCH(QString, titleKey);
    ScreenHost host;
    auto* below = host.push(static_cast<QWidget*>(Routes::build("AntiPhishingPage", {})));
    QTRY_VERIFY(below->isAncestorOf(QApplication::focusWidget()));
    QWidget* opener = QApplication::focusWidget();
    AccessibleEventLog log;
    QPointer<QWidget> screen = host.push(make());
    const QString title = titleKey.isEmpty() ? screen->accessibleName() : zr::tr(titleKey);
    QVERIFY2(accessibleNameFault(title).isEmpty(), qPrintable(title));
    QTRY_COMPARE(log.announcements(), QStringList{title});
    QWidget* focus = QApplication::focusWidget();
    QVERIFY(screen->isAncestorOf(focus));
    QVERIFY2(accessibleNameFault(QAccessible::queryAccessibleInterface(focus)->text(QAccessible::Name)).isEmpty(),
             qPrintable(describeWidget(focus)));
    log.clear();
    QTest::keyClick(focus, Qt::Key_Escape);
    QTRY_VERIFY(screen.isNull() || !host.app->holds(screen));
    QCOMPARE(host.app->topScreen(), below);
    QCOMPARE(QApplication::focusWidget(), opener);
    QTRY_COMPARE(log.announcements(), QStringList{below->accessibleName()});
  }

  // Every Tab stop of a screen has a name of words and a role that is not a
  // window frame, a filler or a layered pane.
  void focusStopsAreNamed_data() {
    QTest::addColumn<ScreenMaker>("make");
    QTest::addColumn<Step>("step");
    QTest::newRow("login") << route("LoginPage") << noStep();
    QTest::newRow("sign up") << route("LoginPage") << Step([](QWidget* s) {
      static_cast<LoginPage*>(s)->registerTab()->click();
    });
    QTest::newRow("forgot password") << route("ForgotPasswordPage") << noStep();
    QTest::newRow("change password") << route("ChangePasswordPage") << noStep();
    QTest::newRow("authenticator") << route("TotpPage") << noStep();
    QTest::newRow("language") << route("LanguagePage") << noStep();
    QTest::newRow("devices") << route("DevicesPage") << noStep();
    QTest::newRow("anti-phishing") << route("AntiPhishingPage") << noStep();
    QTest::newRow("profile") << route("ProfilePage") << noStep();
    QTest::newRow("withdraw") << route("WithdrawPage") << noStep();
    QTest::newRow("deposit") << route("DepositPage") << noStep();
    QTest::newRow("assets") << route("AssetsPage") << noStep();
    QTest::newRow("products") << route("ProductsPage") << noStep();
    QTest::newRow("news") << route("NewsPage") << noStep();
    QTest::newRow("news article") << route("NewsDetailPage", 1000) << noStep();
    QTest::newRow("community") << route("CommunityHomePage") << noStep();
    QTest::newRow("ai") << route("HomeAiPage") << noStep();
    QTest::newRow("whales") << route("HomeWhalePage") << noStep();
    QTest::newRow("liquidation") << route("HomeLiquidationPage") << noStep();
    QTest::newRow("funding") << route("HomeFundingPage") << noStep();
    QTest::newRow("macro calendar") << route("MacroCalendarPage") << noStep();
    QTest::newRow("funds") << route("FundsPage") << noStep();
    QTest::newRow("orders") << route("OrdersPage") << noStep();
    QTest::newRow("invite") << route("InvitePage") << noStep();
    QTest::newRow("team") << route("TeamPage") << noStep();
    QTest::newRow("commission") << route("CommissionPage") << noStep();
    QTest::newRow("vip") << route("VipPage") << noStep();
    QTest::newRow("wallet connect") << route("WalletConnectPage") << noStep();
    QTest::newRow("wallet matrix") << route("WalletMatrixPage") << noStep();
    QTest::newRow("finance tabs") << route("FinanceTabsPage") << noStep();
    QTest::newRow("convert") << route("ConvertSheet", 12.5) << noStep();
    QTest::newRow("community topics") << route("CommunityTopicsPage") << noStep();
    QTest::newRow("community search") << route("CommunitySearchPage") << noStep();
    QTest::newRow("notifications") << route("CommunityNotificationsPage") << noStep();
    QTest::newRow("drafts") << route("CommunityDraftsPage") << noStep();
    QTest::newRow("announcements") << route("CommunityAnnouncementsPage") << noStep();
    QTest::newRow("appeals") << route("CommunityAppealsPage") << noStep();
    QTest::newRow("tickets") << route("ServiceTicketsPage") << noStep();
    QTest::newRow("user profile") << route("UserProfilePage", 21) << noStep();
    QTest::newRow("legal") << route("LegalPage") << noStep();
  }
  void focusStopsAreNamed() {
    QFETCH(ScreenMaker, make);
    QFETCH(Step, step);
    ScreenHost host;
    QWidget* screen = host.push(make());
    QVERIFY(waitSettled(host.app.get(), [&] { return server.requests().size(); }));
    step(screen);
    const QStringList faults = focusStopFaults(screen);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    QVERIFY(!tabStops(screen).isEmpty());
  }

  // The order Tab takes follows the screen: sign-up's fields as shown, the
  // withdraw screen's cards and networks before its fields and Submit, and
  // Tab leaves the news comment box instead of typing a tab.
  void tabFollowsTheLayout() {
    ScreenHost host;
    auto* login = host.push(static_cast<LoginPage*>(Routes::build("LoginPage", {})));
    login->registerTab()->click();
    QList<QWidget*> fields;
    for (QWidget* w : tabStops(login))
      if (qobject_cast<AuthField*>(w)) fields << w;
    QCOMPARE(fields, (QList<QWidget*>{login->usernameField(), login->emailField(), login->codeField(),
                                      login->inviteField(), login->passwordField(), login->confirmField()}));
    login->loginTab()->click();
    fields.clear();
    for (QWidget* w : tabStops(login))
      if (qobject_cast<AuthField*>(w)) fields << w;
    QCOMPARE(fields, (QList<QWidget*>{login->usernameField(), login->passwordField()}));

    auto* withdraw = host.push(static_cast<WithdrawPage*>(Routes::build("WithdrawPage", {})));
    QTRY_VERIFY_WITH_TIMEOUT(withdraw->findChild<QWidget*>("networkChip"), 8000);
    const QList<QWidget*> stops = tabStops(withdraw);
    const qsizetype submit = stops.indexOf(withdraw->submitButton());
    const qsizetype amount = stops.indexOf(withdraw->findChild<QWidget*>("amountField"));
    QVERIFY(submit > amount && amount > 0);
    for (QWidget* w : stops)
      if (w->objectName() == "networkChip" || w->objectName().endsWith("Card"))
        QVERIFY2(stops.indexOf(w) < amount, qPrintable(describeWidget(w)));
    // Choosing a network by keyboard keeps the keyboard on it.
    QWidget* chip = nullptr;
    for (QWidget* w : stops)
      if (w->objectName() == "networkChip" && !w->property("chosen").toBool()) chip = w;
    QVERIFY(chip);
    const QString network = chip->property("network").toString();
    chip->setFocus();
    QTest::keyClick(chip, Qt::Key_Space);
    QTRY_COMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->property("network").toString() : QString(),
                 network);
    QVERIFY(QApplication::focusWidget()->property("chosen").toBool());

    auto* news = host.push(Routes::build("NewsDetailPage", 1000));
    QPlainTextEdit* box = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((box = news->findChild<QPlainTextEdit*>("NewsComposer")) && box->isVisible(), 8000);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Tab);
    QVERIFY(!box->hasFocus());
    QCOMPARE(box->toPlainText(), QString());
    // Like and Favorite come right after the article, before the comments.
    const QList<QWidget*> newsStops = tabStops(news);
    const qsizetype like = newsStops.indexOf(news->findChild<QWidget*>("NewsLike"));
    QVERIFY(like > 0);
    QVERIFY(like < newsStops.indexOf(box));
  }

  // An accessible action does what a click does; the state it then reports
  // is the one the screen shows.
  void accessibleActionsActLikeClicks_data() {
    QTest::addColumn<ScreenMaker>("make");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QByteArray>("request");  // path of the request it sends, or "" for none
    QTest::newRow("news favorite") << route("NewsDetailPage", 1000) << "NewsFavorite" << QByteArray("/api/interaction/favorite");
    QTest::newRow("news like") << route("NewsDetailPage", 1000) << "NewsLike" << QByteArray("/api/interaction/like");
    QTest::newRow("sign-up tab") << route("LoginPage") << "registerTab" << QByteArray();
    QTest::newRow("network chip") << route("WithdrawPage") << "networkChip" << QByteArray();
    QTest::newRow("principal card") << route("WithdrawPage") << "principalCard" << QByteArray();
    QTest::newRow("language") << route("LanguagePage") << "lang_ja" << QByteArray();
  }
  void accessibleActionsActLikeClicks() {
    QFETCH(ScreenMaker, make);
    QFETCH(QString, control);
    QFETCH(QByteArray, request);
    ScreenHost host;
    QWidget* screen = host.push(make());
    auto find = [&]() -> QWidget* {
      if (control == "registerTab") return static_cast<LoginPage*>(screen)->registerTab();
      for (QWidget* w : screen->findChildren<QWidget*>(control))
        if (w->isVisible() && !w->property("chosen").toBool()) return w;
      return nullptr;
    };
    QTRY_VERIFY_WITH_TIMEOUT(find(), 8000);
    QTest::qWait(200);
    QWidget* w = find();
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    QVERIFY(a && a->actionInterface());
    const bool checkedBefore = a->state().checked || a->state().selected;
    server.clearRequests();
    QVERIFY(pressAccessibly(w));
    if (!request.isEmpty()) {
      QTRY_VERIFY_WITH_TIMEOUT(
          [&] {
            for (const RecordedRequest& r : server.requests())
              if (r.method == "POST" && r.pathOnly() == request) return true;
            return false;
          }(),
          8000);
      // The state reported is the model's once answered.
      QTRY_VERIFY_WITH_TIMEOUT(QAccessible::queryAccessibleInterface(find() ? find() : w) != nullptr, 2000);
      auto* button = qobject_cast<QAbstractButton*>(w);
      QVERIFY(button);
      QTRY_COMPARE_WITH_TIMEOUT(QAccessible::queryAccessibleInterface(button)->state().checked, !checkedBefore, 8000);
    } else if (control == "registerTab") {
      auto* login = static_cast<LoginPage*>(screen);
      QTRY_VERIFY(login->emailField()->isVisible());
      QVERIFY(QAccessible::queryAccessibleInterface(login->registerTab())->state().selected);
      QVERIFY(!QAccessible::queryAccessibleInterface(login->loginTab())->state().selected);
    } else if (control == "lang_ja") {
      QTRY_COMPARE(L10n::instance().current(), QStringLiteral("ja"));
      // The list is made anew in Japanese: its Japanese card is the chosen one.
      auto chosen = [&]() -> QAccessibleInterface* {
        QWidget* card = shownChild(screen, "lang_ja");
        return card ? QAccessible::queryAccessibleInterface(card) : nullptr;
      };
      QTRY_VERIFY(chosen() && chosen()->state().checked);
      QCOMPARE(chosen()->role(), QAccessible::RadioButton);
      QVERIFY(!QAccessible::queryAccessibleInterface(shownChild(screen, "lang_en"))->state().checked);
    } else {
      // The withdraw screen draws its choices anew: the new one of that kind
      // and key is the chosen one.
      const QVariant key = w->property("network");
      QTRY_VERIFY_WITH_TIMEOUT(
          [&] {
            for (QWidget* c : screen->findChildren<QWidget*>(control))
              if (c->isVisible() && c->property("network") == key && c->property("chosen").toBool()) {
                QAccessibleInterface* ca = QAccessible::queryAccessibleInterface(c);
                return ca->role() == QAccessible::RadioButton && ca->state().checked;
              }
            return false;
          }(),
          8000);
    }
  }

  // A plain frame reads as a group; the kit's tappable row and frame as
  // buttons that take Tab and press like a tap.
  void containersAndTapRows() {
    QWidget window;
    auto* frame = new QFrame(&window);
    int taps = 0;
    auto* row = new ZrTapRow([&] { ++taps; }, Qt::gray, &window);
    row->setAccessibleName("Open orders");
    auto* tapFrame = new ZrTapFrame([&] { taps += 10; }, &window);
    auto* label = new QLabel("Log in to comment", tapFrame);
    label->move(4, 4);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(QAccessible::queryAccessibleInterface(frame)->role(), QAccessible::Grouping);
    QAccessibleInterface* r = QAccessible::queryAccessibleInterface(row);
    QCOMPARE(r->role(), QAccessible::Button);
    QVERIFY(r->state().focusable);
    QVERIFY(pressAccessibly(row));
    QCOMPARE(taps, 1);
    row->setFocus();
    QTest::keyClick(row, Qt::Key_Space);
    QCOMPARE(taps, 2);
    QAccessibleInterface* f = QAccessible::queryAccessibleInterface(tapFrame);
    QCOMPARE(f->role(), QAccessible::Button);
    QCOMPARE(f->text(QAccessible::Name), QStringLiteral("Log in to comment"));
    QVERIFY(pressAccessibly(tapFrame));
    QCOMPARE(taps, 12);
  }

  // After a language switch the names are in the new language, on the
  // screens that stay open above the shell too.
  void namesFollowTheLanguage() {
    ScreenHost host;
    QWidget* page = host.push(Routes::build("LanguagePage", {}));
    QWidget* back = page->findChild<QWidget*>("backButton");
    QVERIFY(back);
    QCOMPARE(QAccessible::queryAccessibleInterface(back)->text(QAccessible::Name), zr::tr("a11y_back"));
    for (const char* code : {"ja", "en"}) {
      L10n::instance().setCode(code);
      QTRY_COMPARE(QAccessible::queryAccessibleInterface(back)->text(QAccessible::Name), zr::tr("a11y_back"));
      QCOMPARE(page->accessibleName(), zr::tr("language_select"));
    }
  }

  // A news card reads what it shows once, and its count with what it
  // counts ("1.6K views").
  void newsCardsReadOnce() {
    ScreenHost host;
    QWidget* page = host.push(Routes::build("NewsPage", {}));
    QVERIFY(waitSettled(host.app.get(), [&] { return server.requests().size(); }));
    QWidget* list = nullptr;
    for (QWidget* w : page->findChildren<QWidget*>())
      if (QString::fromLatin1(w->metaObject()->className()) == "zr::NewsCardList") list = w;
    QVERIFY(list);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(list);
    QVERIFY(a->childCount() > 0);
    static const QRegularExpression count(QStringLiteral("^[0-9.]+[KMB]? views$"));
    for (int i = 0; i < a->childCount(); ++i) {
      const QString name = a->child(i)->text(QAccessible::Name);
      const QStringList parts = name.split(QStringLiteral(", "));
      QVERIFY2(count.match(parts.last()).hasMatch(), qPrintable(name));
      for (const QString& part : parts)
        if (part.size() >= 12) QVERIFY2(name.count(part) == 1, qPrintable(name));
    }
  }

  // The desktop sidebar: the entry of the page shown reads selected, a
  // choice by keyboard announces the page's title.
  void sidebarSaysWhichPageIsShown() {
    std::unique_ptr<ZeranoApp> app(createZeranoApp());
    app->resize(1280, 800);
    app->show();
    QVERIFY(QTest::qWaitForWindowExposed(app.get()));
    auto* adaptive = qobject_cast<AdaptiveShell*>(app->shell());
    auto* shell = adaptive ? qobject_cast<DesktopShell*>(adaptive->current()) : nullptr;
    QVERIFY(shell);
    QWidget* news = shell->entryButton("news");
    QVERIFY(news);
    AccessibleEventLog log;
    news->setFocus();
    QTest::keyClick(news, Qt::Key_Space);
    QTRY_COMPARE(shell->headerTitle(), QAccessible::queryAccessibleInterface(news)->text(QAccessible::Name));
    QTRY_VERIFY(log.announcements().contains(shell->headerTitle()));
    for (const QString& id : shell->entryIds()) {
      QAccessibleInterface* a = QAccessible::queryAccessibleInterface(shell->entryButton(id));
      QCOMPARE(a->role(), QAccessible::PageTab);
      QCOMPARE(a->state().selected, id == QStringLiteral("news"));
    }
    // Pressing it again keeps it the selected one.
    QVERIFY(pressAccessibly(news));
    QVERIFY(QAccessible::queryAccessibleInterface(news)->state().selected);
  }
};

// Runs against the platform's own accessibility bridge (see
// runInAccessibilitySession): the toolkit only sends its events while one
// is active.
int main(int argc, char** argv) {
  if (const int relaunched = runInAccessibilitySession(argc, argv); relaunched >= 0) return relaunched;
  QApplication app(argc, argv);
  QTEST_SET_MAIN_SOURCE_PATH
  TestAccessibleEvents test;
  return QTest::qExec(&test, argc, argv);
}
#include "test_accessible_events.moc"
