// The login and registration screen driven through its real widgets against
// the fake back-end, in English and simplified Chinese: the checks and their
// order, the bodies sent, the second-factor field, the e-mail code button
// and its countdown, the invite code, the legal links and the anti-phishing
// prompt after a successful login.
#include "account_harness.h"
#include "core/prefs.h"
#include "core/tr.h"
#include "testing/login_page_testing.h"
#include "ui/zr_label.h"
#include "pages/account/anti_phishing_page.h"
#include "pages/account/forgot_password_page.h"
#include "pages/account/legal_page.h"
#include "pages/account/login_page.h"
#include "services/account/invite_link_store.h"
#include "pages/account/auth_form.h"
#include "pages/account/phishing_notice.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QDateTime>
#include <QDialog>
#include <QJsonArray>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace zr;
using namespace zr::test;

namespace {

// The reply to a successful login or registration. Whether it carries an anti-phishing code
// decides what follows: with one the screen closes at once, without one the prompt comes up first
// unless it is snoozed.
QJsonObject okLogin(const QString& code = {}) {
  QJsonObject extra;
  if (!code.isEmpty()) extra.insert(QStringLiteral("anti_phishing_code"), code);
  return loginAnswer(QStringLiteral("tok-9"), 9, QStringLiteral("alice"), extra);
}

}  // namespace

// Each test starts from a fresh harness state made by init() and opens the form through
// openLogin(). The replies are scripted on h.server before the click that needs them, and the
// outcome is read from the page, the recorded requests and the screen's result.
class TestLoginPage : public QObject {
  Q_OBJECT

  AccountHarness h;

  // Opens the form by its route, as the app does. The optional result tells later whether the
  // screen has closed and with which value. Gives null when the top screen is not a login page, so
  // callers check the pointer first.
  LoginPage* openLogin(std::shared_ptr<ScreenResult>* result = nullptr) {
    auto r = h.open(QStringLiteral("/login"));
    if (result) *result = r;
    auto* page = h.top<LoginPage>();
    if (page) QTest::qWait(0);
    return page;
  }

  // Goes through key events rather than setText(), so the field reacts as it does to a user. An
  // empty text just leaves the field cleared.
  static void type(QLineEdit* field, const QString& text) {
    field->clear();
    QTest::keyClicks(field, text);
  }

  // The agreement box is clicked, not set, so this expects it unticked: with agree left at true, a
  // second call on the same page would untick it again.
  static void fill(LoginPage* p, const QString& user, const QString& pw, bool agree = true) {
    type(p->usernameField(), user);
    type(p->passwordField(), pw);
    if (agree) QTest::mouseClick(p->agreeBox(), Qt::LeftButton);
  }

  // Counts requests of any method below /api/auth/, so a check that nothing was sent covers login,
  // registration and the code request together.
  int authRequests() const {
    int n = 0;
    for (const RecordedRequest& r : h.server.requests())
      if (r.path.startsWith("/api/auth/")) ++n;
    return n;
  }

 private slots:
  // Data given to initTestCase is global in Qt Test: each test function runs once per language
  // here, multiplied by its own rows.
  void initTestCase_data() {
    QTest::addColumn<QString>("lang");
    QTest::newRow("en") << "en";
    QTest::newRow("zh-CN") << "zh-CN";
  }
  void initTestCase() { QVERIFY(h.start()); }
  void init() {
    QFETCH_GLOBAL(QString, lang);
    h.reset(lang);
    // A snooze left by an earlier test would suppress the anti-phishing prompt, and a pending
    // invite would open the form in registration mode, so both are cleared before each test.
    Prefs::remove(QString::fromLatin1(LoginPage::kSnoozeKey));
    (void)InviteLinkStore::instance().consume();
  }
  void cleanup() { h.finish(); }

  // The first failing check wins; nothing is sent.
  void checks_data() {
    // The rows fix the order of the checks: agreement first, then empty fields, then the password
    // comparison. Most rows break more than one rule or sit on a boundary, so the key shows which
    // check came first.
    QTest::addColumn<bool>("registering");
    QTest::addColumn<bool>("agree");
    QTest::addColumn<QStringList>("values");  // user, password, e-mail, code, confirm
    QTest::addColumn<QString>("key");
    // Everything is wrong here, yet the agreement is reported, which puts that check ahead of the
    // empty fields.
    QTest::newRow("nothing ticked, all empty") << false << false << QStringList{"", "", "", "", ""} << "login_err_agree";
    QTest::newRow("register, not ticked") << true << false << QStringList{"bob", "pw", "a@b", "1", "x"} << "login_err_agree";
    QTest::newRow("user of spaces") << false << true << QStringList{"   ", "pw", "", "", ""} << "login_err_empty";
    QTest::newRow("password empty") << false << true << QStringList{"bob", "", "", "", ""} << "login_err_empty";
    QTest::newRow("register, e-mail of spaces") << true << true << QStringList{"bob", "pw", "  ", "1", "pw"} << "login_err_empty_code";
    QTest::newRow("register, code empty") << true << true << QStringList{"bob", "pw", "a@b", "", "pw"} << "login_err_empty_code";
    // The code is a single space and the passwords differ too; the space counts as empty and that
    // is reported first.
    QTest::newRow("register, empty before mismatch") << true << true << QStringList{"bob", "pw", "a@b", " ", "zz"} << "login_err_empty_code";
    // "pw" against "pw " differs by the trailing space only: passwords are compared as typed,
    // without trimming.
    QTest::newRow("register, mismatch") << true << true << QStringList{"bob", "pw", "a@b", "1", "pw "} << "login_err_pwd_mismatch";
  }
  void checks() {
    QFETCH(bool, registering);
    QFETCH(bool, agree);
    QFETCH(QStringList, values);
    QFETCH(QString, key);
    LoginPage* p = openLogin();
    QVERIFY(p);
    // The extra fields belong to the registration form, so the tab has to be switched before they
    // are typed into.
    if (registering) QTest::mouseClick(p->registerTab(), Qt::LeftButton);
    fill(p, values[0], values[1], agree);
    if (registering) {
      type(p->emailField(), values[2]);
      type(p->codeField(), values[3]);
      type(p->confirmField(), values[4]);
    }
    // Enter in a field submits nothing.
    QTest::keyClick(p->passwordField(), Qt::Key_Return);
    QCOMPARE(p->errorText(), QString());
    QTest::mouseClick(p->submitButton(), Qt::LeftButton);
    QCOMPARE(p->errorText(), zr::tr(key));
    QVERIFY(p->errorBox()->isVisible());
    // The box also shows messages that come from the server, and plain text keeps any markup in
    // them from being rendered.
    QCOMPARE(p->errorBox()->label()->textFormat(), Qt::PlainText);
    QVERIFY(!p->isBusy());
    // Gives a request that was sent by mistake time to reach the server before the count is taken.
    QTest::qWait(20);
    QCOMPARE(authRequests(), 0);
    // Every field keeps what was typed.
    QCOMPARE(p->usernameField()->text(), values[0]);
    QCOMPARE(p->passwordField()->text(), values[1]);
  }

  // A refused login shows the server's message; only "need_totp": true adds
  // the authenticator field, which then travels trimmed as "totp_code".
  void secondFactor_data() {
    // The three refusals carry the same message but differ in need_totp: a JSON true, the string
    // "true", and none at all. The field may appear for the first only.
    QTest::addColumn<QByteArray>("refusal");
    QTest::addColumn<bool>("fieldShown");
    QTest::newRow("boolean true") << QByteArray(R"({"detail":{"message":"请输入验证码","need_totp":true}})") << true;
    QTest::newRow("text true") << QByteArray(R"({"detail":{"message":"请输入验证码","need_totp":"true"}})") << false;
    QTest::newRow("plain detail") << QByteArray(R"({"detail":"请输入验证码"})") << false;
  }
  void secondFactor() {
    QFETCH(QByteArray, refusal);
    QFETCH(bool, fieldShown);
    h.server.on("POST", "/api/auth/login", Answer::raw(401, refusal, "application/json"));
    LoginPage* p = openLogin();
    QVERIFY(p);
    QVERIFY(!p->totpField()->isVisible());
    fill(p, " alice ", "p w");
    QTest::mouseClick(p->submitButton(), Qt::LeftButton);
    // Checked before any waiting: the form has to lock itself on the click, so a second click
    // cannot send the login twice or ask for an e-mail code meanwhile.
    QVERIFY(p->isBusy());
    QVERIFY(!p->submitButton()->isEnabled());
    QVERIFY(!p->codeButton()->isEnabled());
    QVERIFY(waitUntil([&] { return !p->isBusy(); }));
    // The message is found both inside the detail object and when detail is a plain string.
    QCOMPARE(p->errorText(), QStringLiteral("请输入验证码"));
    QCOMPARE(p->totpField()->isVisible(), fieldShown);
    QCOMPARE(p->secondFactorShown(), fieldShown);
    const auto first = h.server.requests("POST", "/api/auth/login");
    QCOMPARE(first.size(), 1);
    // The user name is trimmed while the password keeps its inner space. There is no totp_code key
    // at all as long as the field has not been asked for. The comparison is by bytes, so the order
    // of the keys counts as well.
    QCOMPARE(first[0].body,
             QByteArray(R"({"username":"alice","password":"p w","device_name":"Windows PC","platform":"windows"})"));
    // The other two rows end here, since no second factor was requested.
    if (!fieldShown) return;

    // The field stays across mode switches.
    QTest::mouseClick(p->registerTab(), Qt::LeftButton);
    QVERIFY(!p->totpField()->isVisible());
    QTest::mouseClick(p->loginTab(), Qt::LeftButton);
    QVERIFY(p->totpField()->isVisible());
    QCOMPARE(p->passwordField()->text(), QStringLiteral("p w"));

    // The reply carries an anti-phishing code, so no prompt follows the second attempt.
    h.server.on("POST", "/api/auth/login", Answer::json(okLogin(QStringLiteral("FISH"))));
    type(p->totpField(), QStringLiteral(" 123456 "));
    QTest::mouseClick(p->submitButton(), Qt::LeftButton);
    // Waits on the server's record rather than on the page: a successful login closes the screen,
    // so p should not be used after this.
    QVERIFY(waitUntil([&] { return h.server.requests("POST", "/api/auth/login").size() == 2; }));
    QCOMPARE(h.server.requests("POST", "/api/auth/login")[1].body,
             QByteArray(R"({"username":"alice","password":"p w","totp_code":"123456","device_name":"Windows PC","platform":"windows"})"));
  }

  // Registration sends the trimmed fields; the password as typed, even of
  // one character; an empty invite code is left out.
  void registration_data() {
    // The first row's invite is two spaces, which trim to nothing, so the body has no invite_code
    // key; " AB12 " travels as "AB12".
    QTest::addColumn<QString>("invite");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("no invite") << "  " << QByteArray(R"({"username":"bob","password":" x","email":"b@x.io","code":"4321"})");
    QTest::newRow("invite") << " AB12 "
                            << QByteArray(R"({"username":"bob","password":" x","email":"b@x.io","code":"4321","invite_code":"AB12"})");
  }
  void registration() {
    QFETCH(QString, invite);
    QFETCH(QByteArray, body);
    h.server.on("POST", "/api/auth/register", Answer::json(okLogin(QStringLiteral("FISH"))));
    std::shared_ptr<ScreenResult> result;
    LoginPage* p = openLogin(&result);
    QVERIFY(p);
    QTest::mouseClick(p->registerTab(), Qt::LeftButton);
    QCOMPARE(p->mode(), LoginPage::Mode::Register);
    QCOMPARE(p->submitButton()->text(), t("login_btn_register"));

    QVERIFY(p->phishingNotice()->isVisible());
    // The password starts with a space on purpose. It has to reach the body unchanged, and the
    // confirmation below needs the same space to match.
    fill(p, " bob ", " x");
    type(p->emailField(), QStringLiteral(" b@x.io "));
    type(p->codeField(), QStringLiteral(" 4321 "));
    type(p->inviteField(), invite);
    type(p->confirmField(), QStringLiteral(" x"));
    QTest::mouseClick(p->submitButton(), Qt::LeftButton);
    // With a code already set the screen closes at once with true.
    QVERIFY(waitUntil([&] { return result->done; }));
    QCOMPARE(result->value, QVariant(true));
    const auto sent = h.server.requests("POST", "/api/auth/register");
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].body, body);
    // Registration logs the user in as well: the token from the reply is stored without a separate
    // login request.
    QCOMPARE(AuthStore::instance().token(), std::optional<QString>("tok-9"));
  }

  // Failures other than a refusal read as a network error; busy clears.
  void networkError() {
    // The status is 200 but the body is not JSON. There is no refusal message to show, so the
    // general network text is used.
    h.server.on("POST", "/api/auth/login", Answer::raw(200, "not json", "application/json"));
    LoginPage* p = openLogin();
    QVERIFY(p);
    fill(p, "alice", "pw");
    QTest::mouseClick(p->submitButton(), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return !p->isBusy(); }));
    QCOMPARE(p->errorText(), t("login_err_network"));
    QVERIFY(p->submitButton()->isEnabled());
    // A tab change clears the box; so does ticking the box again.
    QTest::mouseClick(p->registerTab(), Qt::LeftButton);
    QCOMPARE(p->errorText(), QString());
    QVERIFY(!p->errorBox()->isVisible());
  }

  // The back-end accepts the login but the keyring refuses to keep it: the
  // screen says so (not a network error), stays open, and nobody is logged in.
  void secureStoreRefusal() {
    // The code in the reply rules out the anti-phishing prompt, so only the refused keyring can
    // keep the screen open.
    h.server.on("POST", "/api/auth/login", Answer::json(okLogin("CODE")));
    std::shared_ptr<ScreenResult> result;
    LoginPage* p = openLogin(&result);
    QVERIFY(p);
    fill(p, "alice", "pw");
    // Set after the form is open and just before the click, so only the saving of the new login
    // meets the failure.
    h.secure.failWith = QStringLiteral("keyring_locked");
    QTest::mouseClick(p->submitButton(), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return !p->isBusy(); }));
    // Lifted before the checks, because a failing check returns at once and would leave the store
    // refusing into the following tests.
    h.secure.failWith.reset();
    QCOMPARE(p->errorText(), t("login_err_secure_store"));
    QVERIFY(p->errorBox()->isVisible());
    QVERIFY(!AuthStore::instance().token());
    QVERIFY(!AuthStore::instance().username());
    QCOMPARE(h.top<LoginPage>(), p);
  }

  // Assistive technology sees the agreement box as a check box with its
  // state, and ticks it with its toggle action.
  void agreementBoxThroughAccessibility() {
    LoginPage* p = openLogin();
    QVERIFY(p);
    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(p->agreeBox());
    QVERIFY(box);
    QCOMPARE(box->role(), QAccessible::CheckBox);
    QVERIFY(box->state().checkable);
    QVERIFY(!box->state().checked);
    QCOMPARE(box->text(QAccessible::Name), p->agreeBox()->accessibleName());
    QAccessibleActionInterface* actions = box->actionInterface();
    QVERIFY(actions);
    QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    // Submitting unticked puts up the agreement error, which the toggle action then has to clear.
    QTest::mouseClick(p->submitButton(), Qt::LeftButton);
    QCOMPARE(p->errorText(), t("login_err_agree"));

    actions->doAction(QAccessibleActionInterface::toggleAction());
    QVERIFY(p->agreeBox()->isTicked());
    QVERIFY(box->state().checked);
    QCOMPARE(p->errorText(), QString());  // ticking clears the error, as a tap does
    // Press flips the box just as toggle does, here from ticked back to unticked.
    actions->doAction(QAccessibleActionInterface::pressAction());
    QVERIFY(!p->agreeBox()->isTicked());
    QVERIFY(!box->state().checked);
  }

  void agreementTickClearsError() {
    LoginPage* p = openLogin();
    QVERIFY(p);
    QTest::mouseClick(p->submitButton(), Qt::LeftButton);
    QCOMPARE(p->errorText(), t("login_err_agree"));
    QTest::mouseClick(p->agreeBox(), Qt::LeftButton);
    QVERIFY(p->agreeBox()->isTicked());
    QCOMPARE(p->errorText(), QString());
    // Unticking again brings the check back.
    QTest::mouseClick(p->agreeBox(), Qt::LeftButton);
    // Two clicks have left the box unticked, so fill() is told not to click it; otherwise the
    // agreement check would pass and the login would be sent.
    fill(p, "alice", "pw", false);
    QTest::mouseClick(p->submitButton(), Qt::LeftButton);
    QCOMPARE(p->errorText(), t("login_err_agree"));
  }

  // The e-mail code request: the check, the body, the filled debug code,
  // the snack bars and the 60-second countdown.
  void sendCode_data() {
    QTest::addColumn<QString>("email");
    QTest::addColumn<QByteArray>("reply");  // empty: no request expected
    QTest::addColumn<QString>("noticeKey");
    // The address check is loose: "a" and blanks fail, while " a@ " passes once trimmed, so some
    // text with an at sign is enough.
    QTest::newRow("no at sign") << "a" << QByteArray() << "";
    QTest::newRow("spaces") << "   " << QByteArray() << "";
    QTest::newRow("letter and at") << " a@ " << QByteArray(R"({"ok":true})") << "login_code_sent";
    QTest::newRow("debug code") << "a@x.io" << QByteArray(R"({"debug_code":"777111"})") << "login_dev_code_filled";
  }
  void sendCode() {
    QFETCH(QString, email);
    QFETCH(QByteArray, reply);
    QFETCH(QString, noticeKey);
    // The first two rows script no reply, as nothing should be asked for.
    if (!reply.isEmpty()) h.server.on("POST", "/api/auth/send-email-code", Answer::raw(200, reply, "application/json"));
    LoginPage* p = openLogin();
    QVERIFY(p);
    QTest::mouseClick(p->registerTab(), Qt::LeftButton);
    type(p->emailField(), email);
    QCOMPARE(p->codeButton()->text(), t("login_send_code"));
    QTest::mouseClick(p->codeButton(), Qt::LeftButton);
    if (reply.isEmpty()) {
      QCOMPARE(p->errorText(), t("login_err_email"));
      QTest::qWait(20);
      QCOMPARE(authRequests(), 0);
      QVERIFY(p->codeButton()->isEnabled());
      return;
    }
    QVERIFY(waitUntil([&] { return !p->isBusy(); }));
    const auto sent = h.server.requests("POST", "/api/auth/send-email-code");
    QCOMPARE(sent.size(), 1);
    // The expected body is joined by hand, which works because the addresses in the table hold
    // nothing that JSON would escape.
    QCOMPARE(sent[0].body, QByteArray("{\"email\":\"") + email.trimmed().toUtf8() + "\",\"purpose\":\"register\"}");
    QCOMPARE(p->errorText(), QString());
    QCOMPARE(h.notice(), zr::tr(noticeKey));
    const QList<ZrToast*> shown = ZrToast::shownIn(h.app.get());
    QCOMPARE(shown.last()->durationMs(), 4000);
    QCOMPARE(shown.last()->background(), argb(ZrColors::surfaceHigh));
    const QJsonObject json = QJsonDocument::fromJson(reply).object();
    // One comparison covers both replies: without a debug_code key the value reads as an empty
    // string, so the code field has to have stayed empty.
    QCOMPARE(p->codeField()->text(), json.value("debug_code").toString());

    // 60s down to 1s, disabled all along; usable again after the 60th tick.
    QCOMPARE(p->countdown(), 60);
    QCOMPARE(p->codeButton()->text(), QStringLiteral("60s"));
    QVERIFY(!p->codeButton()->isEnabled());
    // The ticks are given by hand, so the test does not wait a minute: 60 less 59 leaves "1s",
    // still disabled, and one more tick brings back the text and the button.
    for (int i = 0; i < 59; ++i) LoginPage::Testing::tick(*p);
    QCOMPARE(p->codeButton()->text(), QStringLiteral("1s"));
    QVERIFY(!p->codeButton()->isEnabled());
    LoginPage::Testing::tick(*p);
    QCOMPARE(p->countdown(), 0);
    QCOMPARE(p->codeButton()->text(), t("login_send_code"));
    QVERIFY(p->codeButton()->isEnabled());
  }

  void sendCodeFailure_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected");
    QTest::newRow("refused") << 400 << QByteArray(R"({"detail":"邮箱已注册"})") << "邮箱已注册";
    // An empty expected text stands for the network error, whose wording depends on the language
    // of the run.
    QTest::newRow("unreadable") << 200 << QByteArray("<html>") << "";
  }
  void sendCodeFailure() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);
    h.server.on("POST", "/api/auth/send-email-code", Answer::raw(status, body, "application/json"));
    LoginPage* p = openLogin();
    QVERIFY(p);
    QTest::mouseClick(p->registerTab(), Qt::LeftButton);
    type(p->emailField(), QStringLiteral("a@x.io"));
    QTest::mouseClick(p->codeButton(), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return !p->isBusy(); }));
    QCOMPARE(p->errorText(), expected.isEmpty() ? t("login_err_network") : expected);
    // The countdown starts only after a success, so a failed request can be repeated at once.
    QCOMPARE(p->countdown(), 0);
    QVERIFY(p->codeButton()->isEnabled());
    QCOMPARE(h.notice(), QString());
  }

  // A pending invite opens the registration form once.
  void inviteCode() {
    // A link of its own per run: the store takes the same link only once.
    const QString code = QStringLiteral("ab12") + L10n::instance().current().left(2);
    // The link carries the code in lower case and the form shows it in upper case: "ab12en"
    // becomes "AB12EN" in the English run.
    QVERIFY(InviteLinkStore::instance().handleUri(QStringLiteral("zerano://invite?invite=") + code));
    LoginPage* p = openLogin();
    QVERIFY(p);
    QCOMPARE(p->mode(), LoginPage::Mode::Register);
    QCOMPARE(p->inviteField()->text(), code.toUpper());
    QVERIFY(p->inviteField()->isVisible());
    // The first form took the invite out of the store. With that screen closed, the second one
    // finds nothing pending and opens as a plain login.
    h.app->pop(p);
    QVERIFY(waitUntil([&] { return h.app->topScreen() == nullptr; }));
    LoginPage* again = openLogin();
    QVERIFY(again);
    QCOMPARE(again->mode(), LoginPage::Mode::Login);
    QCOMPARE(again->inviteField()->text(), QString());
  }

  // After a login without a code the prompt comes; "later" snoozes it for
  // seven days; "set now" opens the anti-phishing screen first.
  void phishingPromptLater() {
    // The reply has no anti-phishing code and init() removed any snooze; both are needed for the
    // prompt to come up.
    h.server.on("POST", "/api/auth/login", Answer::json(okLogin()));
    std::shared_ptr<ScreenResult> result;
    LoginPage* p = openLogin(&result);
    QVERIFY(p);
    fill(p, "alice", "pw");
    QTest::mouseClick(p->submitButton(), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return p->phishingPrompt() && p->phishingPrompt()->isVisible(); }));
    // The login has already succeeded, but the screen stays open and busy until the prompt is
    // answered, so whoever opened it gets the result only afterwards.
    QVERIFY(!result->done);
    QVERIFY(p->isBusy());
    h.screenshot(QStringLiteral("phishing_prompt"));
    auto* later = p->phishingPrompt()->findChild<QPushButton*>(QStringLiteral("phishLater"));
    QVERIFY(later);
    QCOMPARE(later->text(), t("phish_later"));
    // The times on both sides of the click bracket the moment the snooze is stored, so the check
    // needs no tolerance. 604800000 ms is 7 x 24 x 3600 x 1000, seven days.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    QTest::mouseClick(later, Qt::LeftButton);
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    QVERIFY(waitUntil([&] { return result->done; }));
    QCOMPARE(result->value, QVariant(true));
    const qint64 stored = Prefs::getInt(QString::fromLatin1(LoginPage::kSnoozeKey), -1);
    QVERIFY(stored >= before + 604800000LL && stored <= after + 604800000LL);

    // Within the week the next login closes at once, whoever logs in.
    await(AuthStore::instance().logout());
    // Bob's reply has no anti-phishing code either, so the stored snooze alone holds the prompt
    // back; it is kept per installation and not per user. openLogin() also replaces result, so
    // done starts out false again.
    h.server.on("POST", "/api/auth/login", Answer::json(loginAnswer("tok-2", 2, "bob")));
    LoginPage* p2 = openLogin(&result);
    QVERIFY(p2);
    fill(p2, "bob", "pw");
    QTest::mouseClick(p2->submitButton(), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return result->done; }));
    QCOMPARE(result->value, QVariant(true));
  }

  // Closing the prompt any other way stores nothing: it comes again.
  void phishingPromptDismissed() {
    h.server.on("POST", "/api/auth/login", Answer::json(okLogin()));
    // The second round is the proof: the prompt can only return if closing it with Escape left no
    // snooze behind.
    for (int round = 0; round < 2; ++round) {
      std::shared_ptr<ScreenResult> result;
      LoginPage* p = openLogin(&result);
      QVERIFY(p);
      fill(p, "alice", "pw");
      QTest::mouseClick(p->submitButton(), Qt::LeftButton);
      QVERIFY(waitUntil([&] { return p->phishingPrompt() && p->phishingPrompt()->isVisible(); }));
      QTest::keyClick(p->phishingPrompt(), Qt::Key_Escape);
      QVERIFY(waitUntil([&] { return result->done; }));
      QCOMPARE(result->value, QVariant(true));
      QVERIFY(!Prefs::contains(QString::fromLatin1(LoginPage::kSnoozeKey)));
      // The first round has logged in, so the session is ended before the form is used again.
      await(AuthStore::instance().logout());
    }
  }

  // A refused registration reports like a refused login; nothing closes.
  void registrationRefused() {
    // The reply has the shape of a refused login, message and need_totp included, so the message
    // has to be read in the same way.
    h.server.on("POST", "/api/auth/register",
                Answer::raw(400, R"({"detail":{"message":"用户名已存在","need_totp":true}})", "application/json"));
    LoginPage* p = openLogin();
    QVERIFY(p);
    QTest::mouseClick(p->registerTab(), Qt::LeftButton);
    fill(p, "bob", "x");
    type(p->emailField(), QStringLiteral("b@x.io"));
    type(p->codeField(), QStringLiteral("1"));
    type(p->confirmField(), QStringLiteral("x"));
    QTest::mouseClick(p->submitButton(), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return !p->isBusy(); }));
    QCOMPARE(p->errorText(), QStringLiteral("用户名已存在"));
    QCOMPARE(h.app->topScreen(), p);
    QVERIFY(!AuthStore::instance().token());
    QCOMPARE(p->emailField()->text(), QStringLiteral("b@x.io"));
  }

  void phishingPromptSetNow() {
    h.server.on("POST", "/api/auth/login", Answer::json(okLogin()));
    // A snooze that has run out does not hold the prompt back.
    Prefs::setInt(QString::fromLatin1(LoginPage::kSnoozeKey), QDateTime::currentMSecsSinceEpoch() - 1);
    std::shared_ptr<ScreenResult> result;
    LoginPage* p = openLogin(&result);
    QVERIFY(p);
    fill(p, "alice", "pw");
    QTest::mouseClick(p->submitButton(), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return p->phishingPrompt() && p->phishingPrompt()->isVisible(); }));
    auto* setNow = p->phishingPrompt()->findChild<QPushButton*>(QStringLiteral("phishSetNow"));
    QVERIFY(setNow);
    QCOMPARE(setNow->text(), t("phish_set_now"));
    QTest::mouseClick(setNow, Qt::LeftButton);
    QVERIFY(waitUntil([&] { return h.top<AntiPhishingPage>() != nullptr; }));
    // The anti-phishing screen lies on top of the login screen, which stays in the stack and has
    // not reported a result yet.
    QCOMPARE(h.app->screens().size(), 2);
    QCOMPARE(h.app->screens().first(), p);
    QVERIFY(!result->done);
    h.screenshot(QStringLiteral("anti_phishing"));
    // Going back without setting a code still completes the login: the result is true, as the
    // session already exists.
    QTest::mouseClick(h.top<AntiPhishingPage>()->titleBar()->backButton(), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return result->done; }));
    QCOMPARE(result->value, QVariant(true));
    QCOMPARE(Prefs::contains(QString::fromLatin1(LoginPage::kSnoozeKey)), true);
    // The old, run-out value is still there. Choosing to set the code now does not start a new
    // snooze.
    QVERIFY(Prefs::getInt(QString::fromLatin1(LoginPage::kSnoozeKey)) < QDateTime::currentMSecsSinceEpoch());
  }

  // The links of the agreement row and the forgot link open their screens.
  void links() {
    LoginPage* p = openLogin();
    QVERIFY(p);
    // The label holds rich text, so the link's words appear in their HTML-escaped form.
    QVERIFY(p->agreementLabel()->text().contains(t("login_terms").toHtmlEscaped()));
    h.server.on("GET", "/api/legal/privacy", Answer::raw(200, "<p>x</p>", "text/html"));
    h.server.on("GET", "/api/legal/terms", Answer::raw(200, "<p>x</p>", "text/html"));
    // The signal is emitted with the link's target instead of clicking on the text, so the test
    // does not depend on where the words fall in each language.
    emit p->agreementLabel()->linkActivated(QStringLiteral("privacy"));
    QVERIFY(waitUntil([&] { return h.top<LegalPage>() != nullptr; }));
    QCOMPARE(h.top<LegalPage>()->name(), QStringLiteral("privacy"));
    h.app->pop(h.top<LegalPage>());
    QVERIFY(waitUntil([&] { return h.app->topScreen() == p; }));
    emit p->agreementLabel()->linkActivated(QStringLiteral("terms"));
    QVERIFY(waitUntil([&] { return h.top<LegalPage>() != nullptr; }));
    QCOMPARE(h.top<LegalPage>()->name(), QStringLiteral("terms"));
    h.app->pop(h.top<LegalPage>());
    QVERIFY(waitUntil([&] { return h.app->topScreen() == p; }));
    // Ticking is not a side effect of the links.
    QVERIFY(!p->agreeBox()->isTicked());

    QCOMPARE(p->forgotLink()->text(), t("login_forgot"));
    QTest::mouseClick(p->forgotLink(), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return h.top<ForgotPasswordPage>() != nullptr; }));
  }

  // The way back on the desktop: the back control, Escape and Alt+Left each
  // close the form without a result and show the screen it was opened from.
  void wayBack_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("back control") << "click";
    QTest::newRow("Escape") << "escape";
    QTest::newRow("Alt+Left") << "altLeft";
  }
  void wayBack() {
    QFETCH(QString, how);
    // May be null when nothing else is open; the last comparison holds in that case too.
    QWidget* before = h.app->topScreen();
    std::shared_ptr<ScreenResult> result;
    LoginPage* p = openLogin(&result);
    QVERIFY(p);
    QVERIFY(p->backButton()->isVisible());
    QVERIFY(!p->backButton()->accessibleName().isEmpty());
    type(p->usernameField(), QStringLiteral("bob"));
    // Keys go to the active window's focus widget, here inside the form.
    h.app->activateWindow();
    // Without an active window the focus set below would not take effect, and the shortcuts would
    // not reach the form.
    QVERIFY(QTest::qWaitForWindowActive(h.app.get()));
    p->usernameField()->setFocus();
    if (how == "click")
      QTest::mouseClick(p->backButton(), Qt::LeftButton);
    else if (how == "escape")
      QTest::keyClick(p->usernameField(), Qt::Key_Escape);
    else
      QTest::keyClick(p->usernameField(), Qt::Key_Left, Qt::AltModifier);
    QVERIFY(waitUntil([&] { return result->done; }));
    // An invalid value tells leaving the form apart from a login, which gives true.
    QVERIFY(!result->value.isValid());
    QCOMPARE(h.app->topScreen(), before);
    QCOMPARE(authRequests(), 0);
  }

  // The form with its back control in the languages of the newcomer's
  // round (Hindi shows its bold button label), as PNGs to look at.
  void screenshotsInFourLanguages() {
    QFETCH_GLOBAL(QString, lang);
    // The loop sets its own languages, so running it again for zh-CN would only repeat the same
    // pictures.
    if (lang != "en") QSKIP("one round of shots is enough");
    for (const char* shot : {"en", "ja", "hi", "es"}) {
      // Ends the state that init() or the previous round set up before another language is
      // applied; cleanup() ends the last round.
      h.finish();
      h.reset(QString::fromLatin1(shot));
      LoginPage* p = openLogin();
      QVERIFY(p);
      QVERIFY(p->backButton()->isVisible());
      QTest::mouseClick(p->submitButton(), Qt::LeftButton);  // the error box too
      QVERIFY(h.screenshot(QStringLiteral("login_back")));
    }
  }

  // What each mode shows, with accessible names on every control.
  void modes() {
    LoginPage* p = openLogin();
    QVERIFY(p);
    QCOMPARE(p->mode(), LoginPage::Mode::Login);
    QVERIFY(p->loginTab()->isChecked());
    QCOMPARE(p->submitButton()->text(), t("login_btn_login"));
    QVERIFY(p->usernameField()->isVisible());
    QVERIFY(p->passwordField()->isVisible());
    QVERIFY(p->forgotLink()->isVisible());
    // The authenticator field is in this list too: it stays hidden until the server asks for it.
    for (QWidget* w : QList<QWidget*>{p->emailField(), p->codeField(), p->inviteField(), p->confirmField(),
                                       p->totpField(), p->phishingNotice()})
      QVERIFY(!w->isVisible());
    QCOMPARE(p->passwordField()->echoMode(), QLineEdit::Password);
    QCOMPARE(p->usernameField()->placeholderText(), t("username"));
    h.screenshot(QStringLiteral("login"));

    QTest::mouseClick(p->registerTab(), Qt::LeftButton);
    QVERIFY(p->registerTab()->isChecked());
    QVERIFY(!p->forgotLink()->isVisible());
    QTest::qWait(20);  // let the layout settle
    // From top to bottom: user, e-mail, code row, notice, invite, password, confirm.
    const QList<QWidget*> order{p->usernameField(), p->emailField(), p->codeField(), p->phishingNotice(),
                                p->inviteField(), p->passwordField(), p->confirmField()};
    // Starting at -1 lets the first field sit at 0. Each later one has to be strictly lower, so
    // two fields on the same line fail as well.
    int last = -1;
    for (QWidget* w : order) {
      QVERIFY(w->isVisible());
      // The fields may have different parents, so their positions are compared in the page's own
      // coordinates.
      const int y = w->mapTo(p, QPoint(0, 0)).y();
      QVERIFY2(y > last, qPrintable(w->accessibleName()));
      last = y;
    }
    // Without a known user there is no code to show, so the notice has its general text.
    QCOMPARE(p->phishingNotice()->label()->text(), PhishingNotice::textFor(std::nullopt));
    // The notice's box starts 10 below the code row (the widget holds the gap).
    QCOMPARE(p->phishingNotice()->mapTo(p, QPoint(0, PhishingNotice::kGapAbove)).y(),
             p->codeField()->mapTo(p, QPoint(0, p->codeField()->height())).y() + 10);
    // Equal tops and a larger x put the button on the code field's line, to its right.
    QCOMPARE(p->codeButton()->mapTo(p, QPoint(0, 0)).y(), p->codeField()->mapTo(p, QPoint(0, 0)).y());
    QVERIFY(p->codeButton()->mapTo(p, QPoint(0, 0)).x() > p->codeField()->mapTo(p, QPoint(0, 0)).x());
    // The page fills the wide window while the fields stay within 400, so the form does not
    // stretch with it.
    QVERIFY(p->width() >= 1280 - 1 && p->usernameField()->width() <= 400);
    QTest::mouseClick(p->submitButton(), Qt::LeftButton);  // shows the red box
    h.screenshot(QStringLiteral("register"));
    for (QWidget* w : p->findChildren<QWidget*>()) {
      // Only visible buttons, text fields and the agreement box need a name here; hidden controls
      // are passed over, as assistive technology does not offer them.
      if (!w->isVisible() || !(qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
                               qobject_cast<AgreeBox*>(w)))
        continue;
      QVERIFY2(!w->accessibleName().isEmpty(), w->metaObject()->className());
    }
  }
};

QTEST_MAIN(TestLoginPage)
#include "test_login_page.moc"
