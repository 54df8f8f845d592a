// The password change screen against the fake back-end, in English and
// simplified Chinese: the length check before the match check (UTF-16
// units), the passwords sent exactly as typed, and each outcome's notice.
#include "account_harness.h"
#include "ui/toast.h"
#include "core/tr.h"
#include "ui/zr_label.h"
#include "pages/account/change_password_page.h"
#include "pages/account/auth_form.h"

#include <QtTest>

using namespace zr;
using namespace zr::test;

// Drives the password change screen through simulated typing and clicks, then compares the notice,
// the recorded request and the stored session with what each data row expects. The language rows
// are global, so every test runs once per language, and init() resets the harness and logs in
// again with the token tok-C before each run. The tests open the page over a plain widget with
// openPage(), and those that submit type with fill() first. Where a reply matters, it is
// registered on the fake server before the click, and waitUntil() then waits for its effect.
class TestChangePasswordPage : public QObject {
  Q_OBJECT

  AccountHarness h;
  // The screen under the page, which change() expects on top again after a success. The QPointer
  // turns null if the widget is deleted, so no stale address is compared.
  QPointer<QWidget> beneath;

  ChangePasswordPage* openPage() {
    beneath = new QWidget;
    (void)h.open(beneath.data());
    (void)h.open(new ChangePasswordPage);
    return h.top<ChangePasswordPage>();
  }

  // Types ASCII key by key; other text (emoji) goes in as typed input would.
  static void type(QLineEdit* field, const QString& text) {
    // Empty text counts as ASCII and types nothing. keyClicks() sends each character as a Latin-1
    // key, which would lose the surrogate halves of an emoji, so one non-ASCII character sends the
    // whole string through insert().
    bool ascii = true;
    for (QChar ch : text) ascii = ascii && ch.unicode() < 128;
    if (ascii)
      QTest::keyClicks(field, text);
    else
      field->insert(text);
  }
  static void fill(ChangePasswordPage* p, const QString& o, const QString& n, const QString& c) {
    type(p->oldField(), o);
    type(p->newField(), n);
    type(p->confirmField(), c);
  }

 private slots:
  void initTestCase_data() {
    QTest::addColumn<QString>("lang");
    QTest::newRow("en") << "en";
    QTest::newRow("zh-CN") << "zh-CN";
  }
  void initTestCase() { QVERIFY(h.start()); }
  void init() {
    QFETCH_GLOBAL(QString, lang);
    h.reset(lang);
    QVERIFY(logIn(h.server, QStringLiteral("tok-C"), 6));
  }
  void cleanup() { h.finish(); }

  void checks_data() {
    QTest::addColumn<QString>("newPw");
    QTest::addColumn<QString>("confirm");
    // Holds the translation key, not the text, because data functions run before init() sets the
    // language.
    QTest::addColumn<QString>("key");
    QTest::newRow("7, confirmation differs") << "1234567" << "zzz" << "cp_err_short";
    QTest::newRow("empty") << "" << "" << "cp_err_short";
    // Three emoji are six UTF-16 units: too short.
    QTest::newRow("3 emoji = 6 units") << QString::fromUtf8("\xF0\x9F\x94\x91\xF0\x9F\x94\x91\xF0\x9F\x94\x91")
                                       << QString::fromUtf8("\xF0\x9F\x94\x91\xF0\x9F\x94\x91\xF0\x9F\x94\x91")
                                       << "cp_err_short";
    // Eight units pass the length check and the confirmation is just as long, so only its last
    // character, a space in place of the 8, causes the mismatch.
    QTest::newRow("8, differs") << "12345678" << "1234567 " << "cp_err_mismatch";
  }
  void checks() {
    QFETCH(QString, newPw);
    QFETCH(QString, confirm);
    QFETCH(QString, key);
    ChangePasswordPage* p = openPage();
    QVERIFY(p);
    fill(p, QStringLiteral("old"), newPw, confirm);
    QTest::mouseClick(p->submitButton(), Qt::LeftButton);
    QCOMPARE(h.notice(), zr::tr(key));
    QCOMPARE(ZrToast::shownIn(h.app.get()).last()->background(), withOpacity(ZrColors::down, 0.9));
    QVERIFY(!p->isBusy());
    // Runs the event loop briefly, so that a request sent by mistake could arrive before the count
    // of zero is taken.
    QTest::qWait(20);
    QCOMPARE(h.server.requests("POST", "/api/auth/change-password").size(), 0);
    QCOMPARE(p->newField()->text(), newPw);
  }

  // Exactly as typed (spaces kept, an empty current password sent too); the
  // session stays and the screen beneath comes back.
  void change_data() {
    QTest::addColumn<QString>("oldPw");
    QTest::addColumn<QString>("newPw");
    // Compared byte for byte, so key order counts: old_password comes first, the reverse of the
    // sorted order a QJsonObject would write.
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("empty current, 8 exactly") << "" << "12345678"
                                              << QByteArray(R"({"old_password":"","new_password":"12345678"})");
    QTest::newRow("spaces kept") << " old pw " << " new pw 1 "
                                 << QByteArray(R"({"old_password":" old pw ","new_password":" new pw 1 "})");
    // Four emoji are eight units but four code points, so counting code points would reject this
    // row. The three in checks_data() are 12 UTF-8 bytes, so counting bytes would accept those.
    QTest::newRow("4 emoji = 8 units")
        << "o" << QString::fromUtf8("\xF0\x9F\x94\x91\xF0\x9F\x94\x91\xF0\x9F\x94\x91\xF0\x9F\x94\x91")
        << QByteArray("{\"old_password\":\"o\",\"new_password\":\"\xF0\x9F\x94\x91\xF0\x9F\x94\x91\xF0\x9F\x94\x91\xF0\x9F\x94\x91\"}");
  }
  void change() {
    QFETCH(QString, oldPw);
    QFETCH(QString, newPw);
    QFETCH(QByteArray, body);
    h.server.on("POST", "/api/auth/change-password", Answer::json(QJsonObject{{"ok", true}}));
    ChangePasswordPage* p = openPage();
    QVERIFY(p);
    for (AuthField* f : {p->oldField(), p->newField(), p->confirmField()})
      QCOMPARE(f->echoMode(), QLineEdit::Password);
    fill(p, oldPw, newPw, newPw);
    QTest::mouseClick(p->submitButton(), Qt::LeftButton);
    // Checked straight after the click, before any waiting, so the page has to turn busy within
    // the click itself.
    QVERIFY(p->isBusy());
    QVERIFY(waitUntil([&] { return h.app->topScreen() == beneath; }));
    const auto sent = h.server.requests("POST", "/api/auth/change-password");
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].body, body);
    QCOMPARE(sent[0].header("Authorization"), QByteArray("Bearer tok-C"));
    QCOMPARE(h.notice(), t("cp_done"));
    QCOMPARE(AuthStore::instance().token(), std::optional<QString>("tok-C"));
    QCOMPARE(h.secure.value("zr_token"), std::optional<QString>("tok-C"));
  }

  void failure_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("reply");
    // Empty stands for the translated update_failed notice; otherwise the server's own detail text
    // is expected unchanged in both languages.
    QTest::addColumn<QString>("expected");
    QTest::newRow("wrong current") << 400 << QByteArray(R"({"detail":"原密码错误"})") << "原密码错误";
    // A success status with a cut-off JSON body still has to end as a failure.
    QTest::newRow("unreadable") << 200 << QByteArray("{") << "";
  }
  void failure() {
    QFETCH(int, status);
    QFETCH(QByteArray, reply);
    QFETCH(QString, expected);
    h.server.on("POST", "/api/auth/change-password", Answer::raw(status, reply, "application/json"));
    ChangePasswordPage* p = openPage();
    fill(p, QStringLiteral("bad"), QStringLiteral("12345678"), QStringLiteral("12345678"));
    QTest::mouseClick(p->submitButton(), Qt::LeftButton);
    // Relies on the click having already made the page busy, as change() checks; otherwise this
    // wait could end before the reply.
    QVERIFY(waitUntil([&] { return !p->isBusy(); }));
    QCOMPARE(h.notice(), expected.isEmpty() ? t("update_failed") : expected);
    QCOMPARE(ZrToast::shownIn(h.app.get()).last()->background(), withOpacity(ZrColors::down, 0.9));
    QCOMPARE(h.app->topScreen(), p);
    QCOMPARE(p->oldField()->text(), QStringLiteral("bad"));
    QCOMPARE(AuthStore::instance().token(), std::optional<QString>("tok-C"));
  }

  void looks() {
    ChangePasswordPage* p = openPage();
    QCOMPARE(p->titleBar()->titleLabel()->text(), t("cp_title"));
    QCOMPARE(p->oldField()->placeholderText(), t("cp_old"));
    QCOMPARE(p->newField()->icon(), LineIcon::LockReset);
    QCOMPARE(p->submitButton()->text(), t("cp_submit"));
    h.screenshot(QStringLiteral("change_password"));
  }
};

// The .moc include below is needed because the Q_OBJECT class is defined in a source file; without
// it the class's meta-object code would be missing at link time.
QTEST_MAIN(TestChangePasswordPage)
#include "test_change_password_page.moc"
