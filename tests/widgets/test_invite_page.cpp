// The invite screen against the fake referral back-end: the two links and the
// poster file name of a code (encoded where needed), the three inviter
// states, the first-load spinner and the failed load, the four copies with
// their 1-second notices, and binding (trimmed, refused, empty); screenshots
// of each inviter state in English and simplified Chinese.
#include "account_harness.h"
#include "core/tr.h"
#include "fake_referral.h"
#include "frame/routes.h"
#include "pages/finance/finance_ui.h"
#include "pages/finance/invite_page.h"
#include "pages/finance/invite_poster.h"
#include "screen_host.h"
#include "testing/invite_page_testing.h"
#include "ui/toast.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSignalSpy>
#include <QtTest>

using namespace zr;
using namespace zr::test;

namespace {

QString text(QWidget* root, const char* name) {
  auto* l = root->findChild<QLabel*>(QString::fromLatin1(name));
  return l ? l->text() : QStringLiteral("<none>");
}

}  // namespace

class TestInvitePage : public QObject {
  Q_OBJECT

  AccountHarness h;
  // Made anew in init(), so a delay, failure or inviter state set by one test cannot leak into the
  // next.
  std::unique_ptr<FakeReferral> ref;

  // Polls until an InvitePage is on top and, unless wait is false, until it is no longer busy. The
  // results of the waits are dropped, so the caller has to check the pointer.
  InvitePage* openPage(bool wait = true) {
    (void)h.open(QStringLiteral("/invite"));
    InvitePage* page = nullptr;
    // The lambda assigns page on each poll and ends the wait at the first non-null value.
    waitUntil([&] { return (page = h.top<InvitePage>()) != nullptr; });
    if (page && wait) waitUntil([&] { return !page->busy(); });
    return page;
  }

  // Takes the last toast in the app's list, or null when the list is empty, so a caller must rule
  // out null before reading it.
  ZrToast* shownNotice() const {
    const auto shown = ZrToast::shownIn(h.app.get());
    return shown.isEmpty() ? nullptr : shown.last();
  }

 private slots:
  // Qt Test treats this as the global table: each test function below, with each of its own rows,
  // runs once per language. The four rows of links() thus make eight runs.
  void initTestCase_data() {
    QTest::addColumn<QString>("lang");
    QTest::newRow("en") << "en";
    QTest::newRow("zh-CN") << "zh-CN";
  }
  void initTestCase() {
    // The origin ends in a slash, yet the expected links have just one slash before "?invite=", so
    // a link builder that simply added its own would fail.
    qputenv("ZR_INVITE_WEB_ORIGIN", "https://tidewell.example/");
    QVERIFY(h.start());
    // The routes ask the same AuthStore that the tests log in to, so the login made in init()
    // counts when "/invite" is opened.
    Routes::setLoggedInCheck([] { return AuthStore::instance().isLoggedIn(); });
  }
  void init() {
    QFETCH_GLOBAL(QString, lang);
    h.reset(lang);
    QVERIFY(logIn(h.server, "tok-i", 17));
    ref = std::make_unique<FakeReferral>(h.server, "tok-i");
    // Drops whatever was recorded while setting up, so a test counts only the requests of its own
    // page.
    h.server.clearRequests();
  }
  void cleanup() {
    h.finish();
    // Requests still on their way must not reach the fakes' routes once the
    // fakes are gone.
    h.server.reset();
    ref.reset();
  }

  void links_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("web");
    QTest::addColumn<QString>("app");
    QTest::addColumn<QString>("file");
    QTest::newRow("plain") << "Q7K2MZ" << "https://tidewell.example/?invite=Q7K2MZ"
                           << "zerano://invite?invite=Q7K2MZ" << "zerano-invite-Q7K2MZ.png";
    QTest::newRow("lower case kept") << "ab12cd" << "https://tidewell.example/?invite=ab12cd"
                                     << "zerano://invite?invite=ab12cd" << "zerano-invite-ab12cd.png";
    // Reserved characters are percent-encoded, the blank as %20 and not as a plus sign. Left as it
    // is, "&x=1" would read as a second query parameter. The file name drops these characters
    // instead: "a/b?c d&x=1" leaves "abcdx1".
    QTest::newRow("slash, query, blank") << "a/b?c d&x=1" << "https://tidewell.example/?invite=a%2Fb%3Fc%20d%26x%3D1"
                                         << "zerano://invite?invite=a%2Fb%3Fc%20d%26x%3D1"
                                         << "zerano-invite-abcdx1.png";
    // Dots may stand unencoded in a query, so only the slashes change in the links. The file name
    // loses both, which leaves "etc" and no way to name another folder.
    QTest::newRow("path climb") << "../../etc" << "https://tidewell.example/?invite=..%2F..%2Fetc"
                                << "zerano://invite?invite=..%2F..%2Fetc" << "zerano-invite-etc.png";
  }
  void links() {
    QFETCH(QString, code);
    QFETCH(QString, web);
    QFETCH(QString, app);
    QFETCH(QString, file);
    QCOMPARE(inviteWebLink(code), web);
    QCOMPARE(inviteAppLink(code), app);
    QCOMPARE(invitePosterFileName(code), file);
    // The screen shows and copies the same texts.
    ref->inviteCode = code;
    InvitePage* page = openPage();
    // info() is checked as well as the pointer because openPage() also returns a page whose load
    // has failed.
    QVERIFY(page && page->info());
    QCOMPARE(text(page, "inviteCode"), code);
    QCOMPARE(text(page, "inviteWebLink"), web);
    QCOMPARE(text(page, "inviteAppLink"), app);
  }

  // state picks both the fake's setter and the widgets to expect: 0 is bound, 1 blocked, 2 free.
  // withText decides whether the optional name or reason is sent and has no effect for 2. An empty
  // shot takes no picture.
  void inviterStates_data() {
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("withText");
    QTest::addColumn<QString>("shot");
    QTest::newRow("bound, named") << 0 << true << "invite_bound";
    QTest::newRow("bound, no name") << 0 << false << "";
    QTest::newRow("blocked, reason") << 1 << true << "invite_blocked";
    QTest::newRow("blocked, no reason") << 1 << false << "";
    QTest::newRow("free") << 2 << true << "invite_free";
  }
  void inviterStates() {
    QFETCH(int, state);
    QFETCH(bool, withText);
    QFETCH(QString, shot);
    if (state == 0) ref->setBound(42, withText ? std::optional<QString>("orca_fund") : std::nullopt);
    if (state == 1) ref->setBlocked(withText ? std::optional<QString>("账户风控审核中") : std::nullopt);
    if (state == 2) ref->setFree();
    InvitePage* page = openPage();
    QVERIFY(page && page->info());
    QCOMPARE(page->findChild<QWidget*>("inviterBound") != nullptr, state == 0);
    QCOMPARE(page->findChild<QWidget*>("inviterBlocked") != nullptr, state == 1);
    // The field is judged by visibility and dereferenced in all three states, so the page must
    // keep it even where no code can be entered. The bind button, by contrast, must not exist
    // outside the free state.
    QCOMPARE(page->findChild<QLineEdit*>("inviteCodeField")->isVisible(), state == 2);
    QCOMPARE(page->findChild<QAbstractButton*>("bindButton") != nullptr, state == 2);
    if (state == 0) {
      // Without a name the page falls back to the translated prefix followed by the user id, here
      // 42.
      QCOMPARE(text(page, "inviterName"), withText ? QString("orca_fund") : t("assets_user_prefix") + "42");
      QCOMPARE(text(page, "inviterFixedTag"), t("inv_bound_fixed"));
    }
    if (state == 1)
      QCOMPARE(text(page, "bindBlockReason"), withText ? QString("账户风控审核中") : t("inv_cannot_bind_default"));
    if (state == 2) QCOMPARE(text(page, "inviterCanBind"), t("inv_can_bind"));
    // Four cards, in order, and no error box.
    QVERIFY(!page->findChild<FinanceErrorBox*>());
    for (const char* name : {"shareCard", "codeCard", "inviterCard", "rulesCard"})
      QVERIFY2(page->findChild<QWidget*>(name), name);
    if (!shot.isEmpty()) {
      // The screenshot shows the inviter card (below the tall poster preview).
      auto* list = page->findChild<QScrollArea*>("inviteList");
      // Lets the event loop settle the layout first, because ensureWidgetVisible() scrolls to
      // where the card is at that moment. The 200 is the vertical margin kept around the card.
      QTest::qWait(20);
      list->ensureWidgetVisible(page->findChild<QWidget*>("inviterCard"), 0, 200);
      QVERIFY(h.screenshot(shot));
    }
  }

  void firstLoadThenFailure() {
    // The delay holds the answer back long enough to observe the spinner. Both settings must be in
    // place before the page opens and sends its request.
    ref->delayMs.insert("/api/invite/me", 400);
    ref->failing.insert("/api/invite/me");
    // Passing false matters here: the default would wait until the load had ended and the spinner
    // was gone.
    InvitePage* page = openPage(false);
    QVERIFY(page);
    QVERIFY(page->busy());
    QVERIFY(page->findChild<QWidget*>("inviteSpinner"));
    QVERIFY(!page->findChild<QWidget*>("inviteList"));
    QVERIFY(waitUntil([&] { return !page->busy(); }));
    // The error box alone, with the server's message; no cards, no retry.
    auto* box = page->findChild<FinanceErrorBox*>();
    QVERIFY(box);
    QCOMPARE(box->message(), QString("Service busy: /api/invite/me"));
    QVERIFY(!page->findChild<QWidget*>("shareCard"));
    QVERIFY(!page->findChild<QWidget*>("codeCard"));
    QVERIFY(!page->findChild<QWidget*>("inviteSpinner"));
    QCOMPARE(h.server.requests("GET", "/api/invite/me").size(), 1);
  }

  // No row sets a code, so ZR8K2Q is the one the fake starts with. The notice column holds a
  // translation key, not the text itself.
  void copies_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("copied");
    QTest::addColumn<QString>("notice");
    QTest::newRow("code") << "copyCodeButton" << "ZR8K2Q" << "inv_code_copied";
    QTest::newRow("web link") << "copyWebLinkButton" << "https://tidewell.example/?invite=ZR8K2Q" << "inv_link_copied";
    QTest::newRow("app link") << "copyAppLinkButton" << "zerano://invite?invite=ZR8K2Q" << "inv_app_link_copied";
    QTest::newRow("share card") << "shareCopyLinkButton" << "https://tidewell.example/?invite=ZR8K2Q" << "inv_link_copied";
  }
  void copies() {
    QFETCH(QString, button);
    QFETCH(QString, copied);
    QFETCH(QString, notice);
    InvitePage* page = openPage();
    QVERIFY(page && page->info());
    // Known text goes in first. The web link and share card rows copy the same string, so a button
    // that copied nothing could otherwise pass on what an earlier row left behind.
    QGuiApplication::clipboard()->setText("before");
    auto* b = page->findChild<QAbstractButton*>(button);
    QVERIFY(b);
    tap(b);
    QCOMPARE(QGuiApplication::clipboard()->text(), copied);
    ZrToast* toast = shownNotice();
    QVERIFY(toast);
    // The zr:: is needed: inside a QObject subclass a plain tr() finds the class's own static
    // function.
    QCOMPARE(toast->text(), zr::tr(notice));
    QCOMPARE(toast->durationMs(), 1000);
    // fromRgba() takes the alpha byte too, so the background must also be fully opaque.
    QCOMPARE(toast->background(), QColor::fromRgba(0xFF32353C));
  }

  void bindTrimmedSendsAsTyped() {
    // Registers a lower-case code that leads to user 77. The test types it with two blanks on each
    // side and expects "zx9k" to be sent: the blanks go, the case stays.
    ref->codes.insert("zx9k", {77, "reef_scout"});
    InvitePage* page = openPage();
    QVERIFY(page && page->info());
    page->codeField()->setText("  zx9k  ");
    h.server.clearRequests();
    // The spy has to exist before the tap, or an early bindSettled would be missed and the wait
    // below would run out.
    QSignalSpy settled(page, &InvitePage::bindSettled);
    tap(page->findChild<QAbstractButton*>("bindButton"));
    QVERIFY(waitUntil([&] { return settled.count() == 1; }));
    const auto sent = h.server.requests("POST", "/api/invite/bind");
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].json().toObject().value("invite_code").toString(), QString("zx9k"));
    QCOMPARE(sent[0].header("Authorization"), QByteArray("Bearer tok-i"));
    // The answer's state is shown at once, with the success notice.
    QVERIFY(page->findChild<QWidget*>("inviterBound"));
    QCOMPARE(text(page, "inviterName"), QString("reef_scout"));
    ZrToast* toast = shownNotice();
    QVERIFY(toast);
    QCOMPARE(toast->text(), t("inv_bind_success"));
    QCOMPARE(toast->durationMs(), 1000);
    QVERIFY(!page->findChild<FinanceErrorBox*>());
  }

  void bindEmptySendsNothing() {
    InvitePage* page = openPage();
    QVERIFY(page && page->info());
    // Blanks and a tab only, so the text is not empty until it has been trimmed.
    page->codeField()->setText(" \t  ");
    h.server.clearRequests();
    tap(page->findChild<QAbstractButton*>("bindButton"));
    QCOMPARE(h.notice(), t("inv_err_empty"));
    QCOMPARE(shownNotice()->durationMs(), 1000);
    // Gives a request sent by mistake time to arrive; without the pause an empty list would prove
    // little.
    QTest::qWait(50);
    QVERIFY(h.server.requests("POST", "/api/invite/bind").isEmpty());
  }

  // With bareStatus 0 the fake decides and sends its own message. Any other value makes it refuse
  // with that status and no detail, and the page shows a text with the number, such as 400. The
  // expected messages are the same Chinese ones in the English run.
  void bindRefused_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("bareStatus");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown code") << "NOPE01" << 0 << "邀请码不存在";
    // The user's own code is ZR8K2Q, so this row shows that the refusal ignores case.
    QTest::newRow("own code") << "zr8k2q" << 0 << "不能绑定自己的邀请码";
    QTest::newRow("no detail") << "TW2024" << 400 << "绑定失败 (400)";
  }
  void bindRefused() {
    QFETCH(QString, code);
    QFETCH(int, bareStatus);
    QFETCH(QString, message);
    if (bareStatus) ref->refuseBindWithoutDetail = bareStatus;
    InvitePage* page = openPage();
    QVERIFY(page && page->info());
    page->codeField()->setText(code);
    QSignalSpy settled(page, &InvitePage::bindSettled);
    tap(page->findChild<QAbstractButton*>("bindButton"));
    QVERIFY(waitUntil([&] { return settled.count() == 1; }));
    auto* box = page->findChild<FinanceErrorBox*>();
    QVERIFY(box);
    QCOMPARE(box->message(), message);
    // The field keeps its text, the cards stay, and no notice is shown.
    QCOMPARE(page->codeField()->text(), code);
    QVERIFY(page->codeField()->isVisible());
    QVERIFY(page->findChild<QWidget*>("shareCard"));
    QCOMPARE(h.notice(), QString());
    if (!bareStatus && code == "NOPE01") QVERIFY(h.screenshot("invite_bind_refused"));
  }

  void busyBindIgnoresSecondTap() {
    ref->delayMs.insert("/api/invite/bind", 300);
    InvitePage* page = openPage();
    QVERIFY(page && page->info());
    page->codeField()->setText("TW2024");
    QSignalSpy settled(page, &InvitePage::bindSettled);
    tap(page->findChild<QAbstractButton*>("bindButton"));
    QVERIFY(page->busy());
    // Looked up again rather than reused, so the test also holds if the page replaces the button
    // when it turns busy.
    auto* again = page->findChild<QAbstractButton*>("bindButton");
    QVERIFY(again && again->isVisible());
    tap(again);
    // Calls bind directly, past the button, so the page itself has to turn down a second attempt
    // while the first is running.
    auto second = InvitePage::Testing::bind(*page);
    // At least one, not exactly one: the test leaves open whether the ignored attempt settles too.
    // What counts is the single POST.
    QVERIFY(waitUntil([&] { return settled.count() >= 1; }));
    // A second request would need a moment to reach the server, so the count is taken only after
    // this pause.
    QTest::qWait(100);
    QCOMPARE(h.server.requests("POST", "/api/invite/bind").size(), 1);
  }
};

// The class with Q_OBJECT sits in a .cpp file, so its generated moc code has to be included after
// it, or the test would not link.
QTEST_MAIN(TestInvitePage)
#include "test_invite_page.moc"
