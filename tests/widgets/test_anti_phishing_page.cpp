// The anti-phishing code screen and the phishing notice against the fake
// back-end, in English and simplified Chinese: the field's start value and
// 32-character stop, the trimmed code sent, the profile reload, the notices
// of each outcome, and the notice following AuthStore.
#include "account_harness.h"
#include "ui/toast.h"
#include "core/tr.h"
#include "ui/zr_label.h"
#include "pages/account/anti_phishing_page.h"
#include "pages/account/auth_form.h"
#include "pages/account/phishing_notice.h"

#include <QtTest>

using namespace zr;
using namespace zr::test;

// Drives the code screen and the notice with simulated key and mouse events while a fake server
// plays the back-end. Each test runs once per language row: init() resets the harness to that
// language and cleanup() finishes it. Tests that save log in first with loggedIn(), then register
// the server's answers, then open the page, because the page shows the stored code as soon as it
// opens. Outcomes are read from several sides: the requests the server recorded, the toast on
// screen, the state of the page and the text of a PhishingNotice.
class TestAntiPhishingPage : public QObject {
  Q_OBJECT

  AccountHarness h;

  AntiPhishingPage* openPage() {
    (void)h.open(new AntiPhishingPage);
    return h.top<AntiPhishingPage>();
  }

  // Logs in as a user whose login answer carries the given code, so AuthStore holds it before the
  // page opens. An empty code leaves the field out of the answer altogether. The recorded requests
  // are cleared last, so tests count only what the page itself sends.
  void loggedIn(const QString& code) {
    QJsonObject extra;
    if (!code.isEmpty()) extra.insert("anti_phishing_code", code);
    h.server.on("POST", "/api/auth/login", Answer::json(loginAnswer("tok-A", 5, "alice", extra)));
    await(AuthStore::instance().login("alice", "pw", ""));
    h.server.clearRequests();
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
  }
  void cleanup() { h.finish(); }

  // What is typed is sent trimmed (blank clears the code); the profile is
  // reloaded and the new code shown by a notice at once.
  void save_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("typed");  // null: leave the field as it opened
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("unchanged") << "Blue-7" << QString() << QByteArray(R"({"code":"Blue-7"})");
    QTest::newRow("trimmed") << "" << "  Sea 42  " << QByteArray(R"({"code":"Sea 42"})");
    QTest::newRow("spaces clear") << "Blue-7" << "   " << QByteArray(R"({"code":""})");
    // The empty literal arrives as a QString that is empty but not null, so save() clears the
    // field and types nothing. The "unchanged" row passes a null one and skips both steps.
    QTest::newRow("empty clears") << "Blue-7" << "" << QByteArray(R"({"code":""})");
  }
  void save() {
    QFETCH(QString, start);
    QFETCH(QString, typed);
    QFETCH(QByteArray, body);
    loggedIn(start);
    // The code the profile must report afterwards is taken from the expected body: {"code":"Sea
    // 42"} gives "Sea 42", while {"code":""} gives an empty string, and the profile answer below
    // then has no code field.
    const QString saved = QString::fromUtf8(QJsonDocument::fromJson(body).object().value("code").toString().toUtf8());
    h.server.on("POST", "/api/auth/anti-phishing", Answer::json(QJsonObject{{"ok", true}}));
    QJsonObject me{{"id", 5}, {"username", "alice"}};
    if (!saved.isEmpty()) me.insert("anti_phishing_code", saved);
    h.server.on("GET", "/api/auth/me", Answer::json(me));
    // Built before the save, so its text can match at the end only if it follows AuthStore during
    // its lifetime.
    PhishingNotice notice;
    AntiPhishingPage* p = openPage();
    QVERIFY(p);
    QCOMPARE(p->codeField()->text(), start);
    QCOMPARE(p->counterLabel()->text(), QStringLiteral("%1/32").arg(start.size()));
    if (!typed.isNull()) {
      p->codeField()->clear();
      QTest::keyClicks(p->codeField(), typed);
    }
    QTest::mouseClick(p->saveButton(), Qt::LeftButton);
    // Read straight after the click, before waitUntil() gives the reply a chance to arrive.
    QVERIFY(p->isBusy());
    QCOMPARE(p->saveButton()->fillColor(), argb(ZrColors::surfaceHigh));
    QVERIFY(p->saveButton()->ring()->isVisible());
    // A second press while busy sends nothing more.
    QTest::mouseClick(p->saveButton(), Qt::LeftButton);
    // A successful save closes the page and leaves no screen open, so p is not used after this
    // point.
    QVERIFY(waitUntil([&] { return h.app->topScreen() == nullptr; }));
    const auto sent = h.server.requests("POST", "/api/auth/anti-phishing");
    // Two presses, one request: the button press made while busy was ignored.
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].body, body);
    QCOMPARE(sent[0].header("Authorization"), QByteArray("Bearer tok-A"));
    QCOMPARE(h.server.requests("GET", "/api/auth/me").size(), 1);
    QCOMPARE(h.notice(), t("ap_done"));
    QCOMPARE(ZrToast::shownIn(h.app.get()).last()->background(), argb(ZrColors::surfaceHigh));
    QCOMPARE(notice.label()->text(), PhishingNotice::textFor(saved.isEmpty() ? std::nullopt
                                                                             : std::optional<QString>(saved)));
  }

  void failure_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("expected");
    QTest::newRow("refused") << 400 << QByteArray(R"({"detail":"防钓鱼码格式错误"})") << "防钓鱼码格式错误";
    // A 200 whose body is not JSON counts as a failure too. The empty expected text stands for the
    // page's own update_failed message; a server "detail" is shown word for word in either
    // language.
    QTest::newRow("unreadable") << 200 << QByteArray("oops") << "";
  }
  void failure() {
    QFETCH(int, status);
    QFETCH(QByteArray, reply);
    QFETCH(QString, expected);
    loggedIn(QString());
    h.server.on("POST", "/api/auth/anti-phishing", Answer::raw(status, reply, "application/json"));
    AntiPhishingPage* p = openPage();
    QVERIFY(p);
    QTest::keyClicks(p->codeField(), QStringLiteral("abc"));
    QTest::mouseClick(p->saveButton(), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return !p->isBusy(); }));
    // A failure keeps the page open with the typed text in place, and the accent fill at the end
    // shows the button idle again, ready for another try.
    QCOMPARE(h.app->topScreen(), p);
    QCOMPARE(p->codeField()->text(), QStringLiteral("abc"));
    QCOMPARE(h.notice(), expected.isEmpty() ? t("update_failed") : expected);
    QCOMPARE(ZrToast::shownIn(h.app.get()).last()->background(), withOpacity(ZrColors::down, 0.9));
    QCOMPARE(p->saveButton()->fillColor(), argb(ZrColors::accent));
  }

  // The 33rd character cannot be typed; the counter follows.
  void limit() {
    AntiPhishingPage* p = openPage();
    QVERIFY(p);
    QCOMPARE(p->codeField()->placeholderText(), t("ap_input"));
    QTest::keyClicks(p->codeField(), QString(40, QLatin1Char('x')));
    QCOMPARE(p->codeField()->text().size(), 32);
    QCOMPARE(p->counterLabel()->text(), QStringLiteral("32/32"));
    h.screenshot(QStringLiteral("anti_phishing_filled"));
  }

  // The limit counts what the user sees as one character: an emoji, a flag
  // or a letter with a combining accent is one, and none is ever split.
  void limitCountsCharacters_data() {
    QTest::addColumn<QString>("one");
    QTest::newRow("emoji") << QString::fromUtf8("\xF0\x9F\x98\x80");
    QTest::newRow("flag") << QString::fromUtf8("\xF0\x9F\x87\xAF\xF0\x9F\x87\xB5");
    QTest::newRow("combining accent") << QString::fromUtf8("e\xCC\x81");
    QTest::newRow("skin tone") << QString::fromUtf8("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD");
  }
  void limitCountsCharacters() {
    QFETCH(QString, one);
    AntiPhishingPage* p = openPage();
    QVERIFY(p);
    // setText() meets the same limit as typing. The character under test takes more than one
    // QChar, so 31 x's plus one of it exceed 32 by size() yet count as exactly 32 here.
    p->codeField()->setText(QString(31, QLatin1Char('x')) + one);
    QCOMPARE(p->codeField()->text(), QString(31, QLatin1Char('x')) + one);
    QCOMPARE(p->counterLabel()->text(), QStringLiteral("32/32"));
    // Now 33 characters as the user counts them: the last one must go as a whole, leaving the same
    // text as before.
    p->codeField()->setText(QString(31, QLatin1Char('x')) + one + one);
    QCOMPARE(p->codeField()->text(), QString(31, QLatin1Char('x')) + one);
    p->codeField()->setText(one.repeated(40));
    QCOMPARE(p->codeField()->text(), one.repeated(32));
    QCOMPARE(p->counterLabel()->text(), QStringLiteral("32/32"));
  }

  // Leaving while a save runs drops the outcome; the save still arrives.
  void leaveWhileSaving() {
    loggedIn(QString());
    Answer slow = Answer::json(QJsonObject{{"ok", true}});
    slow.delayMs = 150;
    h.server.on("POST", "/api/auth/anti-phishing", slow);
    AntiPhishingPage* p = openPage();
    QTest::keyClicks(p->codeField(), QStringLiteral("Late"));
    QTest::mouseClick(p->saveButton(), Qt::LeftButton);
    QTest::mouseClick(p->titleBar()->backButton(), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return h.server.requests("POST", "/api/auth/anti-phishing").size() == 1; }));
    // Twice the 150 ms the server holds its answer, so a notice raised by the late reply would be
    // on screen by now.
    QTest::qWait(300);
    QCOMPARE(h.notice(), QString());
    QCOMPARE(h.server.requests("POST", "/api/auth/anti-phishing")[0].body, QByteArray(R"({"code":"Late"})"));
  }

  // The notice reads whatever code AuthStore holds, logged in or not.
  void notice_data() {
    QTest::addColumn<QString>("code");
    QTest::newRow("none") << "";
    QTest::newRow("code") << "Blue-7";
    QTest::newRow("markup") << "<b>X</b>";
  }
  void notice() {
    QFETCH(QString, code);
    AccountHarness::setPhishingCode(code);
    PhishingNotice n;
    const QString expected = code.isEmpty()
                                 ? t("phish_notice_generic")
                                 : t("phish_notice_code").replace(QStringLiteral("{code}"), code);
    QCOMPARE(n.label()->text(), expected);
    QCOMPARE(n.label()->textFormat(), Qt::PlainText);
    // If the translated text lost its {code} mark, the replace() above would change nothing and
    // the comparison would still pass; this catches that case.
    if (!code.isEmpty()) QVERIFY(n.label()->text().contains(code));
    // Changes the code while n exists, so the label has to update by itself.
    AccountHarness::setPhishingCode(QStringLiteral("Next"));
    QVERIFY(n.label()->text().contains(QStringLiteral("Next")));
  }
};

// The Q_OBJECT class lives in this .cpp, so its moc output is included here, after the class
// definition.
QTEST_MAIN(TestAntiPhishingPage)
#include "test_anti_phishing_page.moc"
