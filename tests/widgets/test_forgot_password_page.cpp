// The password reset screen through its widgets against the fake back-end,
// in English and simplified Chinese: the checks in order before any request,
// the "reset" code request, the reset body, and what the login screen
// beneath keeps.
#include "account_harness.h"
#include "testing/forgot_password_page_testing.h"
#include "ui/toast.h"
#include "core/tr.h"
#include "ui/zr_label.h"
#include "pages/account/forgot_password_page.h"
#include "pages/account/login_page.h"
#include "pages/account/auth_form.h"
#include "pages/account/phishing_notice.h"

#include <QtTest>

using namespace zr;
using namespace zr::test;

class TestForgotPasswordPage : public QObject {
  Q_OBJECT

  AccountHarness h;

  // Opens the screen directly, with no login screen beneath it. Callers check the result before
  // they use it, since another screen on top gives null.
  ForgotPasswordPage* openPage() {
    (void)h.open(QStringLiteral("/forgot-password"));
    return h.top<ForgotPasswordPage>();
  }

  // Clears the field first, because key clicks insert at the cursor. The text then arrives key by
  // key, as from a user.
  static void type(QLineEdit* field, const QString& text) {
    field->clear();
    QTest::keyClicks(field, text);
  }

  // Counts whatever was recorded under /api/auth/, so a zero rules out the code request and the
  // reset request alike.
  int authRequests() const {
    int n = 0;
    for (const RecordedRequest& r : h.server.requests())
      if (r.path.startsWith("/api/auth/")) ++n;
    return n;
  }

 private slots:
  // Data of initTestCase is global to the class: each test runs once per language for every row of
  // its own, so the six rows of checks() make twelve runs.
  void initTestCase_data() {
    QTest::addColumn<QString>("lang");
    QTest::newRow("en") << "en";
    QTest::newRow("zh-CN") << "zh-CN";
  }
  void initTestCase() { QVERIFY(h.start()); }
  void init() {
    // The language is set before a test opens its screen, so the widgets are built with the texts
    // the test compares against.
    QFETCH_GLOBAL(QString, lang);
    h.reset(lang);
  }
  void cleanup() { h.finish(); }

  void checks_data() {
    QTest::addColumn<QStringList>("values");  // e-mail, code, new, confirm
    QTest::addColumn<QString>("key");
    QTest::newRow("no at sign") << QStringList{"alice.x.io", "1", "12345678", "12345678"} << "login_err_email";
    // All four values are wrong here, so the e-mail error shows that this check runs first.
    QTest::newRow("empty e-mail first") << QStringList{" ", "", "1", "2"} << "login_err_email";
    QTest::newRow("code of spaces") << QStringList{"a@x.io", "  ", "12345678", "12345678"} << "login_err_empty_code";
    // Both the length and the confirmation are wrong; the length has to be reported.
    QTest::newRow("7 characters, confirmation differs") << QStringList{"a@x.io", "1", "1234567", "zz"} << "forgot_err_pwd_short";
    QTest::newRow("7 with a space") << QStringList{"a@x.io", "1", "123 567", "123 567"} << "forgot_err_pwd_short";
    // Eight characters are just long enough, so the check moves on to the confirmation.
    QTest::newRow("8 characters, differs") << QStringList{"a@x.io", "1", "12345678", "12345679"} << "login_err_pwd_mismatch";
  }
  void checks() {
    QFETCH(QStringList, values);
    QFETCH(QString, key);
    ForgotPasswordPage* p = openPage();
    QVERIFY(p);
    type(p->emailField(), values[0]);
    type(p->codeField(), values[1]);
    type(p->passwordField(), values[2]);
    type(p->confirmField(), values[3]);
    QTest::mouseClick(p->submitButton(), Qt::LeftButton);
    QCOMPARE(p->errorText(), zr::tr(key));
    QVERIFY(p->errorBox()->isVisible());
    // Gives a request sent by mistake time to reach the fake server; counting at once could miss
    // it.
    QTest::qWait(20);
    QCOMPARE(authRequests(), 0);
    QCOMPARE(p->passwordField()->text(), values[2]);
  }

  // Eight characters pass (spaces count and are kept); the screen closes
  // with the 4-second snack bar and the login screen keeps its fields.
  void reset() {
    h.server.on("POST", "/api/auth/reset-password", Answer::json(QJsonObject{{"ok", true}}));
    (void)h.open(QStringLiteral("/login"));
    auto* login = h.top<LoginPage>();
    QVERIFY(login);
    // Filled in only to be compared at the end: the login screen has to stay alive beneath the
    // reset screen.
    type(login->usernameField(), QStringLiteral("alice"));
    type(login->passwordField(), QStringLiteral("old"));
    QTest::mouseClick(login->forgotLink(), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return h.top<ForgotPasswordPage>() != nullptr; }));
    ForgotPasswordPage* p = h.top<ForgotPasswordPage>();
    type(p->emailField(), QStringLiteral(" a@x.io "));
    type(p->codeField(), QStringLiteral(" 654321 "));
    // Eight characters with the spaces and six without, so this passes the length check only if
    // the password is not trimmed. The e-mail and the code above do lose their outer spaces in the
    // body.
    type(p->passwordField(), QStringLiteral(" n3w pw "));
    type(p->confirmField(), QStringLiteral(" n3w pw "));
    QTest::mouseClick(p->submitButton(), Qt::LeftButton);
    // Checked without waiting: the click itself has to set the busy state, before any answer is
    // handled.
    QVERIFY(p->isBusy());
    QVERIFY(!p->submitButton()->isEnabled());
    QVERIFY(p->submitButton()->ring()->isVisible());
    // The reset screen closes on success, so p must not be used from here on; login stays valid.
    QVERIFY(waitUntil([&] { return h.app->topScreen() == login; }));
    const auto sent = h.server.requests("POST", "/api/auth/reset-password");
    QCOMPARE(sent.size(), 1);
    // Compared byte for byte, so the order of the keys counts too. A QJsonObject writes its keys
    // sorted and would put "code" before "email".
    QCOMPARE(sent[0].body, QByteArray(R"({"email":"a@x.io","code":"654321","new_password":" n3w pw "})"));
    QCOMPARE(h.notice(), t("forgot_success"));
    QCOMPARE(ZrToast::shownIn(h.app.get()).last()->durationMs(), 4000);
    QCOMPARE(login->usernameField()->text(), QStringLiteral("alice"));
    QCOMPARE(login->passwordField()->text(), QStringLiteral("old"));
  }

  void resetFailure_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected");
    QTest::newRow("refused") << 400 << QByteArray(R"({"detail":"验证码错误"})") << "验证码错误";
    QTest::newRow("markup stays text") << 400 << QByteArray(R"({"detail":"<b>bad</b>"})") << "<b>bad</b>";
    // A success status with JSON that breaks off counts as a failure. The empty expected text
    // stands for the app's own network message.
    QTest::newRow("unreadable") << 200 << QByteArray("[1") << "";
  }
  void resetFailure() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);
    h.server.on("POST", "/api/auth/reset-password", Answer::raw(status, body, "application/json"));
    ForgotPasswordPage* p = openPage();
    QVERIFY(p);
    type(p->emailField(), QStringLiteral("a@x.io"));
    type(p->codeField(), QStringLiteral("1"));
    type(p->passwordField(), QStringLiteral("12345678"));
    type(p->confirmField(), QStringLiteral("12345678"));
    QTest::mouseClick(p->submitButton(), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return !p->isBusy(); }));
    QCOMPARE(p->errorText(), expected.isEmpty() ? t("login_err_network") : expected);
    QCOMPARE(p->errorBox()->label()->textFormat(), Qt::PlainText);
    // A failed reset leaves the screen open with its input, so the user can try again.
    QCOMPARE(h.app->topScreen(), p);
    QCOMPARE(p->codeField()->text(), QStringLiteral("1"));
  }

  // The code request carries "reset"; the e-mail check comes first.
  void sendCode_data() {
    QTest::addColumn<QString>("email");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("noticeKey");
    QTest::newRow("no at sign") << "alice" << QByteArray() << "";
    QTest::newRow("plain") << " a@x.io " << QByteArray("{}") << "login_code_sent";
    QTest::newRow("debug code") << "a@x.io" << QByteArray(R"({"debug_code":"246810"})") << "login_dev_code_filled";
  }
  void sendCode() {
    QFETCH(QString, email);
    QFETCH(QByteArray, reply);
    QFETCH(QString, noticeKey);
    // An empty reply marks the row whose e-mail is refused on the screen; it needs no answer
    // because no request may go out.
    if (!reply.isEmpty())
      h.server.on("POST", "/api/auth/send-email-code", Answer::raw(200, reply, "application/json"));
    ForgotPasswordPage* p = openPage();
    QVERIFY(p);
    type(p->emailField(), email);
    QTest::mouseClick(p->codeButton(), Qt::LeftButton);
    if (reply.isEmpty()) {
      QCOMPARE(p->errorText(), t("login_err_email"));
      QTest::qWait(20);
      QCOMPARE(authRequests(), 0);
      return;
    }
    QVERIFY(waitUntil([&] { return !p->isBusy(); }));
    const auto sent = h.server.requests("POST", "/api/auth/send-email-code");
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].body, QByteArray(R"({"email":"a@x.io","purpose":"reset"})"));
    QCOMPARE(h.notice(), zr::tr(noticeKey));
    // A reply of "{}" has no debug_code, which reads as an empty string, so the code field has to
    // stay empty; the debug row has to fill in 246810.
    QCOMPARE(p->codeField()->text(), QJsonDocument::fromJson(reply).object().value("debug_code").toString());
    QCOMPARE(p->codeButton()->text(), QStringLiteral("60s"));
    QVERIFY(!p->codeButton()->isEnabled());
    // Steps the countdown by hand instead of waiting a minute. After 59 ticks from "60s" one
    // second is left and the button is still disabled; the 60th tick enables it and brings its
    // text back.
    for (int i = 0; i < 59; ++i) ForgotPasswordPage::Testing::tick(*p);
    QVERIFY(!p->codeButton()->isEnabled());
    ForgotPasswordPage::Testing::tick(*p);
    QVERIFY(p->codeButton()->isEnabled());
    QCOMPARE(p->codeButton()->text(), t("login_send_code"));
  }

  // A refused code request leaves the button usable; the back arrow closes
  // the screen and a late answer is dropped.
  void sendCodeRefusedAndBack() {
    Answer slow = Answer::raw(400, R"({"detail":"too many"})", "application/json");
    h.server.on("POST", "/api/auth/send-email-code", slow);
    ForgotPasswordPage* p = openPage();
    QVERIFY(p);
    type(p->emailField(), QStringLiteral("a@x.io"));
    QTest::mouseClick(p->codeButton(), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return !p->isBusy(); }));
    QCOMPARE(p->errorText(), QStringLiteral("too many"));
    // No countdown starts after a refusal, so the second request below can be sent at once.
    QVERIFY(p->codeButton()->isEnabled());

    // The same refusal held back for 150 ms, which leaves time to press the back arrow while the
    // request is still open.
    slow.delayMs = 150;
    h.server.on("POST", "/api/auth/send-email-code", slow);
    QTest::mouseClick(p->codeButton(), Qt::LeftButton);
    QVERIFY(p->isBusy());
    // The page is destroyed on closing, so from the click on the back arrow only this guard may be
    // asked about it.
    QPointer<ForgotPasswordPage> guard = p;
    QTest::mouseClick(p->titleBar()->backButton(), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return guard.isNull(); }));
    // The refused request and the slow one: the second has to have reached the server, or there
    // would be no late answer to drop.
    QVERIFY(waitUntil([&] { return h.server.requests("POST", "/api/auth/send-email-code").size() == 2; }));
    // Outlasts the delay of 150 ms, so the answer falls due while the page is already gone.
    QTest::qWait(250);
    // Nothing lies beneath a screen opened directly, so closing it leaves no top screen, and the
    // late refusal must not bring one up.
    QCOMPARE(h.app->topScreen(), nullptr);
  }

  void looks() {
    ForgotPasswordPage* p = openPage();
    QVERIFY(p);
    // isHidden() tells that the label itself was hidden; it would not be true merely because a
    // parent is not shown.
    QVERIFY(p->titleBar()->titleLabel()->isHidden());
    QCOMPARE(p->phishingNotice()->label()->text(), PhishingNotice::textFor(std::nullopt));
    QCOMPARE(p->passwordField()->echoMode(), QLineEdit::Password);
    QCOMPARE(p->submitButton()->text(), t("forgot_btn_reset"));
    h.screenshot(QStringLiteral("forgot_password"));
  }
};

QTEST_MAIN(TestForgotPasswordPage)
#include "test_forgot_password_page.moc"
