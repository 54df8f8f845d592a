// The two-factor screen against the fake back-end, in English and simplified
// Chinese: the set-up (QR code, key card, failures), binding and unbinding
// with the 6-character check, and copying the key.
#include "ui/secret_clipboard.h"
#include "core/l10n.h"
#include "core/tr.h"
#include "pages/account/totp_page.h"
#include "qr_decode.h"
#include "screen_host.h"
#include "ui/qr_image.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QLineEdit>
#include <QMimeData>
#include <QtTest>

using namespace zr;
using namespace zr::test;

// One fake server and one secure store serve all the tests. Each test sets the language, logs in
// afresh with the two-factor flag it needs, gives the server its answers and only then opens the
// page, which starts its set-up request when it opens unbound. Widgets are found by object name,
// and waits cover what appears only after the event loop has run.
class TestTotpPage : public QObject {
  Q_OBJECT

  FakeBackend server;
  FakeSecureStore secure;
  std::unique_ptr<TempDataDir> data;

  // The session lives in a singleton and outlasts a test row, so the old one is ended, and seen to
  // have ended, before the new login. The last check makes sure the store took the flag over,
  // since the page chooses between binding and unbinding by it.
  void loginWith2fa(bool bound) {
    AuthStore::instance().logout();
    QVERIFY(waitUntil([] { return !AuthStore::instance().isLoggedIn(); }));
    QVERIFY(logInWith(server, {{"has_2fa", bound}}));
    QCOMPARE(AuthStore::instance().has2fa(), bound);
  }
  // Visibility is judged relative to the page, so a label counts as visible when neither it nor a
  // parent below the page is hidden, even if the page itself is not on screen. Gives the first
  // match, or null.
  static QLabel* visibleLabel(QWidget* page, const char* name) {
    for (QLabel* l : page->findChildren<QLabel*>(QLatin1String(name)))
      if (l->isVisibleTo(page)) return l;
    return nullptr;
  }
  // The same search for a widget of any class. Null is a normal result, which the tests use to
  // check that something is absent.
  static QWidget* visible(QWidget* page, const char* name) {
    for (QWidget* w : page->findChildren<QWidget*>(QLatin1String(name)))
      if (w->isVisibleTo(page)) return w;
    return nullptr;
  }

 private slots:
  void initTestCase() {
    // The data directory, the server address and the secure store are all put in place before the
    // first login, so the stores work on test data from the start. The server is started before
    // its base URL is read.
    data = std::make_unique<TempDataDir>();
    QVERIFY(server.start());
    qputenv("ZR_BACKEND_URL", server.baseUrl().toUtf8());
    secure.install();
    server.onPrefix("POST", "/api/push", [](const RecordedRequest&) { return Answer::json(QJsonObject{}); });
    server.onPrefix("DELETE", "/api/push", [](const RecordedRequest&) { return Answer::json(QJsonObject{}); });
    // Each call of loginWith2fa logs out first, so this answer has to be there for all the tests.
    server.on("POST", "/api/auth/logout", Answer::json(QJsonObject{}));
  }

  // The notice column is empty for no notice, starts with "@" for a translation key, and otherwise
  // holds the literal text, such as a message passed on from the server.
  void setup_data() {
    QTest::addColumn<QString>("lang");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("keyCard");
    QTest::addColumn<QString>("secret");
    QTest::addColumn<bool>("qr");
    QTest::addColumn<QString>("notice");
    QTest::newRow("secret and url, zh")
        << "zh-CN" << 200
        << QByteArray("{\"secret\":\"JBFHX9CSUMMI2IFV\",\"otpauth_url\":\"otpauth://totp/Tidewell:alice?secret=JBFHX9CSUMMI2IFV&issuer=Tidewell\"}")
        << true << "JBFHX9CSUMMI2IFV" << true << "";
    QTest::newRow("no url, en") << "en" << 200 << QByteArray(R"({"secret":"ABC"})") << true << "ABC" << false << "";
    QTest::newRow("empty url") << "en" << 200 << QByteArray(R"({"secret":"ABC","otpauth_url":""})")
                               << true << "ABC" << false << "";
    // The answer has a link but no secret. This still counts as a successful read: the key card
    // appears with an empty key, and the QR code is drawn from the link.
    QTest::newRow("no secret") << "zh-CN" << 200 << QByteArray("{\"otpauth_url\":\"otpauth://totp/x\"}")
                               << true << "" << true << "";
    QTest::newRow("refused") << "zh-CN" << 400 << QByteArray(R"({"detail":"已绑定"})") << false << ""
                             << false << "已绑定";
    // The status is 200, so the failure is found only when the body is parsed, and the page has to
    // supply its own message.
    QTest::newRow("not JSON") << "en" << 200 << QByteArray("oops") << false << "" << false
                              << "@update_failed";
  }
  void setup() {
    QFETCH(QString, lang);
    QFETCH(int, status);
    QFETCH(QByteArray, answer);
    QFETCH(bool, keyCard);
    QFETCH(QString, secret);
    QFETCH(bool, qr);
    QFETCH(QString, notice);
    L10n::instance().setCode(lang);
    // Only an unbound account makes the page ask for a secret.
    loginWith2fa(false);
    server.on("POST", "/api/auth/2fa/setup", Answer::raw(status, answer, "application/json"));
    ScreenHost host;
    auto* page = host.push(new TotpPage);
    QVERIFY(page->settingUp());
    // Looked for straight after the push, before the wait below lets the answer in.
    QVERIFY(visible(page, "setupSpinner"));
    QVERIFY(waitUntil([&] { return !page->settingUp(); }));
    const auto posts = server.requests("POST", "/api/auth/2fa/setup");
    QCOMPARE(posts.size(), 1);
    // The request carries an empty JSON object, not an empty body.
    QCOMPARE(posts.first().body, QByteArray("{}"));
    QCOMPARE(posts.first().header("Authorization"), QByteArray("Bearer tok-1"));
    QVERIFY(!visible(page, "setupSpinner"));
    // The new contents show once the event loop has laid them out.
    QVERIFY(waitUntil([&] { return (visible(page, "keyCard") != nullptr) == keyCard; }, 3000));
    if (keyCard) QCOMPARE(visibleLabel(page, "secretText")->text(), secret);
    QVERIFY(waitUntil([&] { return (visible(page, "qrCode") != nullptr) == qr; }, 3000));
    if (qr) QCOMPARE(visible(page, "qrCode")->size(), QSize(176, 176));
    // The key is translated after the language was set, so "@update_failed" becomes the text the
    // page itself would show in this row's language.
    const QString expected = notice.startsWith('@') ? zr::tr(notice.mid(1)) : notice;
    QCOMPARE(host.notice(), expected);
    // The code field and the bind button are always there, and take a code
    // only while a key is shown: after a failed read there is nothing to
    // confirm, and a code typed or tapped in sends nothing.
    QVERIFY(waitUntil([&] { return page->codeField()->isVisible(); }, 3000));
    QVERIFY(waitUntil([&] { return visible(page, "submitButton") != nullptr; }, 3000));
    QCOMPARE(visible(page, "submitButton")->accessibleName(), zr::tr("totp_bind"));
    QCOMPARE(page->codeField()->isEnabled(), keyCard);
    QCOMPARE(visible(page, "submitButton")->isEnabled(), keyCard);
    if (!keyCard) {
      // setText() works on a disabled field too, so a code of valid length is in place and only
      // the missing key can hold back the request.
      page->codeField()->setText("123456");
      tap(visible(page, "submitButton"));
      // A disabled button does not pass the tap on, so the page's submit routine is also called
      // directly. It has to refuse by itself.
      auto submitting = page->_submit();
      // Gives a wrongly sent request time to reach the server before its absence is checked.
      QTest::qWait(50);
      QVERIFY(!page->submitting());
      QVERIFY(server.requests("POST", "/api/auth/2fa/enable").isEmpty());
      page->codeField()->clear();
    }
    // A failed read says so on the screen and offers another read; a
    // successful one shows no error.
    QVERIFY(waitUntil([&] { return (visible(page, "loadError") != nullptr) == !expected.isEmpty(); }, 3000));
    if (expected.isEmpty()) return;
    QCOMPARE(visibleLabel(page, "loadErrorText")->text(), expected);
    host.screenshot("totp_failed_" + lang);
    // Replaces the failing answer before the retry, so the same page can recover.
    server.on("POST", "/api/auth/2fa/setup", Answer::raw(200, R"({"secret":"ABC"})", "application/json"));
    tap(visible(page, "retryButton"));
    QVERIFY(waitUntil([&] { return !page->settingUp() && page->secret() == QString("ABC"); }));
    // One read from opening the page and one from the retry button.
    QCOMPARE(server.requests("POST", "/api/auth/2fa/setup").size(), 2);
    QVERIFY(waitUntil([&] { return visible(page, "keyCard") && !visible(page, "loadError"); }, 3000));
    QVERIFY(page->codeField()->isEnabled());
    QVERIFY(visible(page, "submitButton")->isEnabled());
  }

  // The server accepted the bind or unbind but the profile reload fails: the
  // flag follows the accepted change, so reopening the screen neither asks
  // for a new secret nor offers to link again.
  void acceptedChangeHoldsWhenReloadFails_data() {
    QTest::addColumn<bool>("bound");
    QTest::addColumn<Answer>("profile");
    QTest::newRow("bind, reload 500") << false << Answer::raw(500, R"({"detail":"x"})", "application/json");
    // The status says success but the body is no profile, so the reload has to count as failed.
    QTest::newRow("bind, reload garbage") << false << Answer::raw(200, "<html>", "text/html");
    QTest::newRow("unbind, reload 500") << true << Answer::raw(500, R"({"detail":"x"})", "application/json");
  }
  void acceptedChangeHoldsWhenReloadFails() {
    QFETCH(bool, bound);
    QFETCH(Answer, profile);
    L10n::instance().setCode("en");
    loginWith2fa(bound);
    server.on("POST", "/api/auth/2fa/setup", Answer::json(QJsonObject{{"secret", "S"}}));
    server.on("POST", bound ? "/api/auth/2fa/disable" : "/api/auth/2fa/enable",
              Answer::json(QJsonObject{{"ok", true}}));
    server.on("GET", "/api/auth/me", profile);
    {
      // The block ends the first host before a second one opens, so the page below is a true
      // reopening.
      ScreenHost host;
      // The page closes itself after an accepted change, so a guarded pointer is needed to see it
      // go.
      QPointer<TotpPage> page = host.push(new TotpPage);
      QVERIFY(waitUntil([&] { return !page->settingUp(); }));
      page->codeField()->setText("123456");
      QVERIFY(waitUntil([&] { return visible(page, "submitButton") != nullptr; }, 3000));
      tap(visible(page, "submitButton"));
      QVERIFY(waitUntil([&] { return page.isNull(); }));
      // The failed reload was tried once and did not keep the page from closing.
      QCOMPARE(server.requests("GET", "/api/auth/me").size(), 1);
    }
    // The reload brought no usable profile, so the new value can only come from the accepted
    // request itself.
    QCOMPARE(AuthStore::instance().has2fa(), !bound);
    // Drops the requests of the first page, so that the count below belongs to the reopened one.
    server.clearRequests();
    ScreenHost host;
    auto* again = host.push(new TotpPage);
    QTest::qWait(50);
    // When bound was true the account is now unbound, so reopening asks for one new secret. When
    // it was false the account is now bound, and there must be no request.
    QCOMPARE(server.requests("POST", "/api/auth/2fa/setup").size(), bound ? 1 : 0);
    QVERIFY(waitUntil([&] { return visible(again, "submitButton") != nullptr; }, 3000));
    QCOMPARE(visible(again, "submitButton")->accessibleName(),
             zr::tr(bound ? "totp_bind" : "totp_unbind"));
  }

  void boundScreenMakesNoRequest() {
    L10n::instance().setCode("en");
    loginWith2fa(true);
    ScreenHost host;
    auto* page = host.push(new TotpPage);
    // There is no signal for a request that is not made, so the test gives one time to show up.
    QTest::qWait(50);
    QVERIFY(server.requests("POST", "/api/auth/2fa/setup").isEmpty());
    QVERIFY(!visible(page, "keyCard"));
    QVERIFY(waitUntil([&] { return visible(page, "submitButton") != nullptr; }, 3000));
    // Compared with the literal English text and not through the translation, so a missing entry
    // in the table would be noticed here.
    QCOMPARE(visible(page, "submitButton")->accessibleName(), QString("Unlink"));
  }

  void qrCodeImageEncodes_data() {
    QTest::addColumn<QString>("text");
    // The level is kept as an integer and cast to QrErrorCorrection in the test; the row names
    // show the pairs 0 for L, 1 for M and 3 for H.
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("margin");
    QTest::addColumn<int>("size");
    QTest::newRow("two-factor link, M, 2") << "otpauth://totp/A?secret=AAAA" << 1 << 2 << 176;
    QTest::newRow("address, H, 0") << "TQn9Y2khEsLJW1ChVWFMSMeRDow5KcbLSE" << 3 << 0 << 200;
    QTest::newRow("unicode, L, 4") << QString::fromUtf8("邀请码 ABC123 ✓") << 0 << 4 << 240;
  }
  void qrCodeImageEncodes() {
    QFETCH(QString, text);
    QFETCH(int, level);
    QFETCH(int, margin);
    QFETCH(int, size);
    const QImage image = qrCodeImage(text, size, QrErrorCorrection(level), margin);
    QCOMPARE(image.size(), QSize(size, size));
    // Reading the text back from the pixels proves the whole image usable, whatever module pattern
    // the encoder chose. The last row checks that characters outside ASCII survive.
    QCOMPARE(test::decodeQr(image), std::optional<QString>(text));
    // The quiet zone is white; without one the finder pattern's dark corner
    // touches the image's edge.
    QCOMPARE(QColor(image.pixel(1, 1)) == QColor(Qt::white), margin > 0);
  }
  void qrCodeImageRefusesBadArguments() {
    // A size of zero or a negative margin gives a null image, which callers can test for.
    QVERIFY(qrCodeImage("x", 0, QrErrorCorrection::medium, 2).isNull());
    QVERIFY(qrCodeImage("x", 100, QrErrorCorrection::medium, -1).isNull());
  }

  void submit_data() {
    QTest::addColumn<QString>("lang");
    QTest::addColumn<bool>("bound");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("sent");   // empty: no request
    QTest::addColumn<QString>("notice");    // "@key" or literal
    QTest::addColumn<bool>("closes");
    // Eight characters are typed, but the six left after trimming are what counts and what is
    // sent.
    QTest::newRow("bind, trimmed, zh") << "zh-CN" << false << " 123456 " << 200
                                       << QByteArray(R"({"code":"123456"})") << "@totp_bound" << true;
    QTest::newRow("unbind, en") << "en" << true << "654321" << 200 << QByteArray(R"({"code":"654321"})")
                                << "@totp_unbound" << true;
    QTest::newRow("six letters are sent") << "en" << false << "abcdef" << 200
                                          << QByteArray(R"({"code":"abcdef"})") << "@totp_bound" << true;
    // Five and seven characters lie on either side of the required length. Both are refused on the
    // page, so the 200 in these rows is never served.
    QTest::newRow("five refused") << "zh-CN" << false << "12345" << 200 << QByteArray() << "@totp_code" << false;
    QTest::newRow("seven refused") << "en" << true << "1234567" << 200 << QByteArray() << "@totp_code" << false;
    QTest::newRow("back-end refuses") << "zh-CN" << false << "111111" << 400
                                      << QByteArray(R"({"code":"111111"})") << "验证码错误" << false;
  }
  void submit() {
    QFETCH(QString, lang);
    QFETCH(bool, bound);
    QFETCH(QString, typed);
    QFETCH(int, status);
    QFETCH(QByteArray, sent);
    QFETCH(QString, notice);
    QFETCH(bool, closes);
    L10n::instance().setCode(lang);
    loginWith2fa(bound);
    const QString path = bound ? "/api/auth/2fa/disable" : "/api/auth/2fa/enable";
    server.on("POST", "/api/auth/2fa/setup", Answer::json(QJsonObject{{"secret", "S"}}));
    server.on("POST", path, status == 200 ? Answer::json(QJsonObject{{"ok", true}})
                                          : Answer::raw(status, R"({"detail":"验证码错误"})", "application/json"));
    // The profile reports the flag already flipped, as a server would after accepting the change,
    // so the reload agrees with it.
    server.on("GET", "/api/auth/me",
              Answer::json(QJsonObject{{"id", 7}, {"username", "alice"}, {"has_2fa", !bound}}));
    ScreenHost host;
    auto* page = host.push(new TotpPage);
    QVERIFY(waitUntil([&] { return !page->settingUp(); }));
    QPointer<TotpPage> guard = page;
    // Real key presses go through the field's own input handling, unlike setText(). The
    // seven-character row needs the field to take all seven, so that the check on submitting is
    // what refuses them.
    QTest::keyClicks(page->codeField(), typed);
    QVERIFY(waitUntil([&] { return visible(page, "submitButton") != nullptr; }, 3000));
    tap(visible(page, "submitButton"));
    const QString expected = notice.startsWith('@') ? zr::tr(notice.mid(1)) : notice;
    // The notice appears at the end of each path, refused, failed or accepted, so waiting for it
    // makes the request count below final.
    QVERIFY(waitUntil([&] { return host.notice() == expected; }));
    const auto posts = server.requests("POST", path);
    if (sent.isEmpty()) {
      QVERIFY(posts.isEmpty());
      QCOMPARE(host.noticeColor(), withOpacity(ZrColors::down, 0.9));
    } else {
      QCOMPARE(posts.size(), 1);
      QCOMPARE(posts.first().body, sent);
    }
    if (closes) {
      QVERIFY(waitUntil([&] { return guard.isNull(); }));
      // An accepted change is followed by a single reload of the profile.
      QCOMPARE(server.requests("GET", "/api/auth/me").size(), 1);
      QCOMPARE(AuthStore::instance().has2fa(), !bound);
      QCOMPARE(host.noticeColor(), argb(ZrColors::surfaceHigh));
    } else {
      // After a refusal the page stays open, is no longer busy and keeps the typed code, so the
      // user can correct it and try again.
      QVERIFY(guard);
      QVERIFY(!page->submitting());
      QCOMPARE(page->codeField()->text(), typed);
      QCOMPARE(AuthStore::instance().has2fa(), bound);
    }
  }

  void copyPutsTheKeyOnTheClipboard() {
    L10n::instance().setCode("en");
    loginWith2fa(false);
    server.on("POST", "/api/auth/2fa/setup", Answer::json(QJsonObject{{"secret", "KEY123"}}));
    // Known earlier contents make sure the key found afterwards was put there by this tap.
    QGuiApplication::clipboard()->setText("before");
    ScreenHost host;
    auto* page = host.push(new TotpPage);
    QVERIFY(waitUntil([&] { return !page->settingUp(); }));
    QVERIFY(waitUntil([&] { return visible(page, "copyButton") != nullptr; }, 3000));
    tap(visible(page, "copyButton"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("KEY123"));
    // The extra format is present only if the copy went through more than a plain setText(), which
    // would still pass the text check above.
    QVERIFY(QGuiApplication::clipboard()->mimeData()->hasFormat(SecretClipboard::kHintFormat));
    QCOMPARE(host.notice(), zr::tr("totp_copied"));
  }

  void screenshots_data() {
    QTest::addColumn<QString>("lang");
    QTest::addColumn<bool>("bound");
    QTest::newRow("zh-CN") << "zh-CN" << false;
    QTest::newRow("en") << "en" << false;
    QTest::newRow("zh-CN bound") << "zh-CN" << true;
    QTest::newRow("en bound") << "en" << true;
  }
  // Nothing is compared here; the test only has to reach a loaded page and save its picture. The
  // set-up answer is given for the bound rows too, although a bound page does not ask for it.
  void screenshots() {
    QFETCH(QString, lang);
    QFETCH(bool, bound);
    L10n::instance().setCode(lang);
    loginWith2fa(bound);
    server.on("POST", "/api/auth/2fa/setup",
              Answer::json(QJsonObject{{"secret", "JBFHX9CSUMMI2IFV"},
                                       {"otpauth_url", "otpauth://totp/Tidewell:alice?secret=JBFHX9CSUMMI2IFV&issuer=Tidewell"}}));
    ScreenHost host;
    auto* page = host.push(new TotpPage);
    QVERIFY(waitUntil([&] { return !page->settingUp(); }));
    // The name joins language and state, for example totp_en_bound, so the four rows do not
    // overwrite each other.
    host.screenshot(QString("totp_%1%2").arg(lang, bound ? "_bound" : ""));
  }
};

QTEST_MAIN(TestTotpPage)
#include "test_totp_page.moc"
