// The legal documents screen against the fake back-end, in English and
// simplified Chinese: its title without book-title marks, the direct request
// (no token), which answers show the body and how it is decoded, and that
// the document neither fetches a resource nor follows a link.
#include "account_harness.h"
#include "core/tr.h"
#include "testing/legal_page_testing.h"
#include "ui/zr_label.h"
#include "pages/account/legal_page.h"
#include "pages/account/auth_form.h"

#include <QTextDocumentFragment>
#include <QtTest>

using namespace zr;
using namespace zr::test;

// Opens a LegalPage by document name against canned answers. A test registers the route first,
// opens the page through openDoc(), waits for its state to leave Loading, and then looks at the
// title bar, the browser and the requests the server recorded. Only the tests that check the
// session log in. Each function runs once per language, with the harness reset before it and
// finished after it.
class TestLegalPage : public QObject {
  Q_OBJECT

  AccountHarness h;

  // Does not wait for the answer, so a test can still see the loading state. The page is read back
  // from the top of the harness, so the pointer needs a check.
  LegalPage* openDoc(const QString& name) {
    (void)h.open(new LegalPage(name));
    return h.top<LegalPage>();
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

  void title_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("key");
    QTest::newRow("privacy") << "privacy" << "login_privacy";
    QTest::newRow("terms") << "terms" << "login_terms";
    // A name that is neither of the two known ones gets the title of the terms.
    QTest::newRow("other name") << "cookies" << "login_terms";
  }
  void title() {
    QFETCH(QString, name);
    QFETCH(QString, key);
    // One prefix route serves all three names. A 404 is enough, because the title does not depend
    // on the document having loaded.
    h.server.onPrefix("GET", "/api/legal/", [](const RecordedRequest&) { return Answer::empty(404); });
    LegalPage* p = openDoc(name);
    QVERIFY(p);
    // The page's title keeps the book-title marks as the translation has them; they are taken out
    // only for the title bar, which is compared next.
    QCOMPARE(LegalPage::Testing::title(*p), zr::tr(key));
    QString expected = zr::tr(key);
    expected.remove(QStringLiteral("《")).remove(QStringLiteral("》"));
    QCOMPARE(p->titleBar()->titleLabel()->text(), expected);
    QVERIFY(!expected.contains(QStringLiteral("《")));
    // Runs only where the translation carries the marks, where 《隐私政策》 must become 隐私政策. In a
    // language without them the removal changes nothing.
    if (QTest::currentDataTag() == QByteArray("privacy") && zr::tr(key).contains(QStringLiteral("《")))
      QCOMPARE(expected, QStringLiteral("隐私政策"));
  }

  // Only 200 shows the body, decoded with the named charset, else Latin-1.
  void answers_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QString>("shown");  // the HTML text, or "FAILED"
    const QString zh = QStringLiteral("<h1>用户协议</h1><p>条款</p>");
    QTest::newRow("utf-8 named") << 200 << zh.toUtf8() << QByteArray("text/html; charset=utf-8") << zh;
    QTest::newRow("quoted charset") << 200 << zh.toUtf8() << QByteArray("text/html; charset=\"UTF-8\"") << zh;
    // The byte E9 is é in Latin-1 but is not valid UTF-8 here, so a UTF-8 default would fail this
    // row.
    QTest::newRow("none named: Latin-1") << 200 << QByteArray("<p>caf\xe9</p>") << QByteArray("text/html")
                                         << QStringLiteral("<p>caf\u00e9</p>");
    // C3 A9 would be é in UTF-8. With no charset named it must come out as two characters, Ã and
    // ©, which shows that the page does not guess from the body.
    QTest::newRow("utf-8 bytes, none named") << 200 << QByteArray("<p>\xc3\xa9</p>") << QByteArray("text/html")
                                             << QString::fromLatin1("<p>\xc3\xa9</p>");
    // An empty body with status 200 still counts as loaded; the expected text is just empty.
    QTest::newRow("empty 200") << 200 << QByteArray() << QByteArray("text/html") << QString();
    QTest::newRow("404 with a body") << 404 << QByteArray("<p>not here</p>") << QByteArray("text/html") << "FAILED";
    QTest::newRow("500") << 500 << QByteArray(R"({"detail":"x"})") << QByteArray("application/json") << "FAILED";
    // Latin-1 is only for answers that name no charset. One that names an unknown set fails
    // instead of falling back.
    QTest::newRow("unknown charset") << 200 << QByteArray("<p>x</p>") << QByteArray("text/html; charset=no-such-set")
                                     << "FAILED";
    // The bytes FF, FE and FD never occur in UTF-8. The page must fail rather than show
    // replacement characters.
    QTest::newRow("invalid utf-8") << 200 << QByteArray("<p>\xff\xfe\xfd</p>") << QByteArray("text/html; charset=utf-8")
                                   << "FAILED";
  }
  void answers() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, contentType);
    QFETCH(QString, shown);
    h.server.on("GET", "/api/legal/terms", Answer::raw(status, body, contentType));
    // A token is held, yet the request goes without it.
    QVERIFY(logIn(h.server, QStringLiteral("tok-L"), 3));
    h.server.clearRequests();
    LegalPage* p = openDoc(QStringLiteral("terms"));
    QVERIFY(p);
    // Checked before the wait below, which gives the event loop time to deliver the answer.
    QCOMPARE(p->state(), LegalPage::State::Loading);
    QVERIFY(p->loadingRing()->isVisible());
    QVERIFY(waitUntil([&] { return p->state() != LegalPage::State::Loading; }));
    const auto sent = h.server.requests("GET", "/api/legal/terms");
    QCOMPARE(sent.size(), 1);
    QVERIFY(!sent[0].hasHeader("Authorization"));
    if (shown == QStringLiteral("FAILED")) {
      QCOMPARE(p->state(), LegalPage::State::Failed);
      QVERIFY(p->failedLabel()->isVisible());
      QCOMPARE(p->failedLabel()->text(), zr::tr(QStringLiteral("login_err_network")));
      QVERIFY(!p->browser()->isVisible());
      // The checks below dereference html(), so the failed rows have to leave here.
      return;
    }
    QCOMPARE(p->state(), LegalPage::State::Loaded);
    QCOMPARE(*p->html(), shown);
    QVERIFY(p->browser()->isVisible());
    // The browser holds a parsed document, not the source. The expected HTML goes through the same
    // kind of conversion, so that plain text is compared with plain text.
    QCOMPARE(p->browser()->toPlainText(), QTextDocumentFragment::fromHtml(shown).toPlainText());
    // A refused session check is not this screen's business: still logged in.
    QVERIFY(AuthStore::instance().token().has_value());
  }

  // A 401 is only a failed document: no logout.
  void unauthorisedKeepsSession() {
    h.server.on("GET", "/api/legal/privacy", Answer::raw(401, R"({"detail":"expired"})", "application/json"));
    QVERIFY(logIn(h.server, QStringLiteral("tok-K"), 4));
    LegalPage* p = openDoc(QStringLiteral("privacy"));
    QVERIFY(p);
    QVERIFY(waitUntil([&] { return p->state() == LegalPage::State::Failed; }));
    // A logout set off by the 401 might come after the state change, so the token is checked only
    // after a pause.
    QTest::qWait(50);
    QCOMPARE(AuthStore::instance().token(), std::optional<QString>("tok-K"));
  }

  // Outside HTML can neither fetch anything nor open a link.
  void inert() {
    // The image, the link and the style sheet all point at the harness's own server, so fetching
    // one of them would show up in its recorded requests.
    const QString img = h.server.baseUrl() + QStringLiteral("/track.png");
    const QByteArray html = QStringLiteral("<h1>Terms</h1><h2>1. Use</h2><p>Read <a href=\"%1/x\">this</a> "
                                           "<em>now</em>.</p><img src=\"%1\"><link rel=\"stylesheet\" href=\"%1/s.css\">"
                                           "<h3>1.1</h3><p>End.</p>")
                                .arg(img)
                                .toUtf8();
    h.server.on("GET", "/api/legal/terms", Answer::raw(200, html, "text/html; charset=utf-8"));
    LegalPage* p = openDoc(QStringLiteral("terms"));
    QVERIFY(p);
    QVERIFY(waitUntil([&] { return p->state() == LegalPage::State::Loaded; }));
    QTest::qWait(100);
    // Only the document itself was asked for.
    QCOMPARE(h.server.requests().size(), 1);
    // The document did ask for the image, so the single request counted above means that the page
    // held the fetch back, not that it was never tried.
    QVERIFY(p->browser()->requestedResources().contains(QUrl(img)));
    // The first switch would let the browser load a clicked link itself, the second would hand it
    // to the desktop; both must be off.
    QVERIFY(!p->browser()->openLinks());
    QVERIFY(!p->browser()->openExternalLinks());
    const QUrl before = p->browser()->source();
    // Click the link's spot: nothing navigates and nothing is requested.
    QTextCursor c = p->browser()->document()->find(QStringLiteral("this"));
    QVERIFY(!c.isNull());
    // find() leaves the cursor at the end of the match, so this is the thin caret rectangle just
    // after "this", not the box of the word.
    const QRect r = p->browser()->cursorRect(c);
    QSignalSpy clicked(p->browser(), &QTextBrowser::anchorClicked);
    // Half the caret's width plus 8 pixels to the left of its centre lands on the last letters of
    // the link.
    QTest::mouseClick(p->browser()->viewport(), Qt::LeftButton, {}, r.center() - QPoint(r.width() / 2 + 8, 0));
    QTest::qWait(100);
    QCOMPARE(p->browser()->source(), before);
    QCOMPARE(h.server.requests().size(), 1);
    QVERIFY(p->browser()->toPlainText().startsWith(QStringLiteral("Terms")));
    h.screenshot(QStringLiteral("legal"));
  }

  void styles() {
    // The rules are first checked as text; the link colour is then read from a loaded document
    // too, since a rule can be present and still not take effect.
    const QString css = LegalPage::documentStyleSheet();
    for (const char* rule : {"color: #E1E2EB", "font-size: 14px", "line-height: 170%", "text-align: center",
                             "margin-top: 20px", "margin-bottom: 6px", "a { color: #B8C3FF", "em { color: #9EA0B2"})
      QVERIFY2(css.contains(QLatin1String(rule)), rule);
    h.server.on("GET", "/api/legal/privacy", Answer::raw(200, "<h2>A</h2><p><a href=\"#\">l</a></p>", "text/html"));
    LegalPage* p = openDoc(QStringLiteral("privacy"));
    QVERIFY(waitUntil([&] { return p->state() == LegalPage::State::Loaded; }));
    // The letter occurs only inside the link. charFormat() describes the character before the
    // cursor, and find() leaves the cursor right after the match, so the format read is the
    // link's.
    QTextCursor c = p->browser()->document()->find(QStringLiteral("l"));
    QCOMPARE(c.charFormat().foreground().color(), QColor(0xB8, 0xC3, 0xFF));
  }
};

QTEST_MAIN(TestLegalPage)
#include "test_legal_page.moc"
