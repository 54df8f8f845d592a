// The community's side screens against the stateful community of the local
// back-end: profiles and the profile editor, notifications, topics, search,
// drafts, tickets, appeals and announcements, in en and zh-CN, with
// screenshots.
#include "core/l10n.h"
#include "core/tr.h"
#include "fake_backend.h"
#include "fake_community.h"
#include "fake_secure_store.h"
#include "frame/routes.h"
#include "frame/screens_registry.h"
#include "frame/zerano_app.h"
#include "ui/zr_dialog.h"
#include "pages/community/community_announcements_page.h"
#include "pages/community/community_appeals_page.h"
#include "pages/community/community_drafts_page.h"
#include "pages/community/community_kit.h"
#include "pages/community/community_notifications_page.h"
#include "pages/community/community_search_page.h"
#include "pages/community/community_topics_page.h"
#include "pages/community/community_ui.h"
#include "pages/community/post_detail_page.h"
#include "pages/community/service_tickets_page.h"
#include "pages/community/user_profile_page.h"
#include "screen_host.h"
#include "services/account/auth_store.h"
#include "session_fixture.h"
#include "test_util.h"
#include "testing/community_appeals_page_testing.h"
#include "testing/community_drafts_page_testing.h"
#include "testing/community_notifications_page_testing.h"
#include "testing/community_search_page_testing.h"
#include "testing/community_topics_page_testing.h"
#include "testing/service_tickets_page_testing.h"
#include "testing/user_profile_page_testing.h"
#include "ui/pull_refresh_list.h"
#include "ui/zr_avatar.h"
#include "ui/zr_card.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest>

using namespace zr;
using namespace zr::test;

namespace {

QString labelText(QWidget* root, const QString& name) {
  auto* l = root->findChild<QLabel*>(name);
  return l ? l->text() : QStringLiteral("<none>");
}

// Collects the texts of the labels of that name that are not hidden within root, so a label a
// screen keeps but hides does not appear. The order is that of the object tree, which means a
// comparison with a fixed list also checks that the rows were built in the expected order.
QStringList labelTexts(QWidget* root, const QString& name) {
  QStringList out;
  for (QLabel* l : root->findChildren<QLabel*>(name))
    if (l->isVisibleTo(root)) out << l->text();
  return out;
}

QString barTitle(QWidget* screen) { return labelText(screen, "appBarTitle"); }

// Returns the raw bytes of the bodies sent, in the order the server recorded them. Comparing bytes
// instead of parsed JSON makes the tests strict about key order, about keys left out and about the
// number of requests, since the whole list is compared.
QList<QByteArray> bodies(FakeBackend& server, const QByteArray& method, const QString& path) {
  QList<QByteArray> out;
  for (const RecordedRequest& r : server.requests(method, path)) out << r.body;
  return out;
}

// Works on its own copy of the answer, so it can wrap a temporary. Tests use it to hold a request
// open long enough to look at the screen while it is under way.
Answer delayed(Answer a, int ms) {
  a.delayMs = ms;
  return a;
}

}  // namespace

// One server and one session serve the whole run, while the community is built anew by fresh().
// Tests that need the community call fresh() first; graphemeLimit and homeActionsOpenScreens do
// without it. A slot named like a test with _data at its end supplies that test's rows, and
// several of those just forward to topics_data() to run once per language.
class TestCommunityScreens : public QObject {
  Q_OBJECT

  FakeBackend server;
  // Installed in initTestCase() and kept as a member, so it lives as long as the tests that log in
  // and use the session.
  FakeSecureStore secure;
  std::unique_ptr<TempDataDir> data;
  // Replaced by each fresh(). Tests change its state() directly to prepare records, or to alter
  // them behind an open screen before a reload.
  std::unique_ptr<FakeCommunity> community;

  // Puts server and community in a known state. A test registers its own answers after this call,
  // because the reset at the start would otherwise come after them. The user is always 1 for the
  // session, and user 21, "Mika", exists as the other person.
  void fresh() {
    server.reset();
    server.on("POST", "/api/auth/logout", Answer::json(QJsonObject{}));
    server.onPrefix("POST", "/api/push", [](const RecordedRequest&) { return Answer::json(QJsonObject{}); });
    // The session outlives a single test: only a test that finds no token logs in, and later ones
    // reuse it. User 1 is therefore "me" in the profile tests.
    if (!AuthStore::instance().token()) QVERIFY(logIn(server, "tok-cm", 1));
    community = std::make_unique<FakeCommunity>(server);
    community->addUser(21, {{"alias", "Mika"}, {"bio", "Swing trader. Charts over opinions."}});
    // Comes last so the traffic of the login and the setup is forgotten. The exact request counts
    // in the tests rely on starting from zero here.
    server.clearRequests();
  }

  void setLang(const QString& lang) { L10n::instance().setCode(lang); }

  // Shows a page and returns once its first load is over, whatever the outcome of that load, so
  // failed loads can be tested the same way. T needs a loading() method. The search screen is
  // pushed directly instead, since it loads nothing until there is a query.
  template <typename T>
  T* open(ScreenHost& host, T* page) {
    host.push(page);
    waitUntil([&] { return !page->loading(); });
    // The end of loading does not mean the widgets have been laid out. These 30 ms let the event
    // loop finish that before a test reads visibility or sizes, or taps something.
    QTest::qWait(30);
    return page;
  }

  // Adds a post by Mika and returns its id. Values in extra replace the defaults key by key:
  // {{"like_count", 9}} turns the 3 into 9 and leaves author and body as they are.
  qint64 seedPost(const QJsonObject& extra = {}) {
    QJsonObject p{{"author", QJsonObject{{"id", 21}, {"alias", "Mika"}}}, {"body", "Hello"}, {"like_count", 3}};
    for (auto it = extra.begin(); it != extra.end(); ++it) p.insert(it.key(), it.value());
    return community->addPost(p);
  }

  // Adds the current language to a screenshot's name so the rows of one test do not overwrite each
  // other: "community_topics" under zh-CN becomes "community_topics_zh_CN". It reads the language
  // at the time of the call, so setLang() has to come first.
  QString shot(const QString& name) { return name + "_" + QString(L10n::instance().current()).replace('-', '_'); }

 private slots:
  // Runs once, before the first test. The temporary data directory and the secure store are set up
  // before anything logs in, so the session is kept in the test's own places.
  void initTestCase() {
    data = std::make_unique<TempDataDir>();
    secure.install();
    QVERIFY(server.start());
    // The address is read after start(), once the server is listening, and set before any test
    // opens a screen or logs in.
    qputenv("ZR_BACKEND_URL", server.baseUrl().toUtf8());
    // homeActionsOpenScreens builds screens by name through Routes, which needs the screens
    // registered first.
    registerScreens();
  }
  // QtTest calls this before each test and each data row, so a language chosen by one row does not
  // leak into the next. Tests that take a language set it again themselves.
  void init() { setLang("en"); }

  // ------------------------------------------------------------ limits

  void graphemeLimit_data() {
    // The limit counts graphemes, that is, what a reader sees as one character, and not UTF-16
    // units. The rows below are chosen so the two ways of counting give different results.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("kept");
    QTest::newRow("ascii") << "abcdef" << 4 << "abcd";
    // The thumb and its skin tone are two code points and four UTF-16 units but one grapheme. With
    // a limit of 3, "a", "b" and the whole emoji stay, six units in all; a cut after three units
    // would split the emoji.
    QTest::newRow("emoji with tone stays whole") << QString::fromUtf8("ab👍🏽cd") << 3 << QString::fromUtf8("ab👍🏽");
    // Each "e" with its accent is two code points and one grapheme, so a limit of 2 keeps four
    // code points out of six and no accent is lost.
    QTest::newRow("combining mark") << QString::fromUtf8("e\u0301e\u0301e\u0301") << 2 << QString::fromUtf8("e\u0301e\u0301");
    // Exactly at the limit: three characters with a limit of 3 pass unchanged.
    QTest::newRow("within") << QString::fromUtf8("以太坊") << 3 << QString::fromUtf8("以太坊");
  }
  // Puts the same text into a field of one line and one of three lines with the same limit. Both
  // must cut alike and show the same counter, though they are built on different editors.
  void graphemeLimit() {
    QFETCH(QString, typed);
    QFETCH(int, limit);
    QFETCH(QString, kept);
    QWidget w;
    CmField line = makeCmField(&w, "l", "hint", limit, 1);
    CmField multi = makeCmField(&w, "m", "hint", limit, 3);
    line.setText(typed);
    multi.setText(typed);
    QCOMPARE(line.text(), kept);
    QCOMPARE(multi.text(), kept);
    // The counter uses the same unit as the limit. The emoji row ends at "3/3" and the row with
    // combining marks at "2/2", although both texts hold more UTF-16 units than that.
    QCOMPARE(line.counter->text(), QString("%1/%2").arg(graphemeCount(kept)).arg(limit));
    QCOMPARE(multi.counter->text(), line.counter->text());
  }

  // ------------------------------------------------------------ profile

  void profileSave_data() {
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QJsonObject>("extras");
    // The entry the visibility box should start on: 0 is sent as "public", 1 as "followers" and 2
    // as "private".
    QTest::addColumn<int>("startIndex");
    QTest::addColumn<QByteArray>("expected");
    // Values with stray spaces and a lower-case country. The body expected below has "1990-04-01"
    // and "JP", so the editor trims both and puts the country in upper case before sending.
    const QJsonObject padded{{"birth_date", " 1990-04-01 "}, {"country_code", " jp "}, {"visibility", "followers"}};
    for (const char* lang : {"en", "zh-CN"})
      QTest::addRow("%s padded followers", lang)
          << QString(lang) << padded << 1
          << QByteArray(R"({"alias":"Neo","bio":"Line one\nline two","visibility":"followers","birth_date":"1990-04-01","country_code":"JP"})");
    // A blank date and an empty country are left out of the body altogether; they are not sent as
    // empty strings. With no visibility given, the box starts on public and sends it.
    QTest::newRow("no visibility, blanks") << "en" << QJsonObject{{"birth_date", "  "}, {"country_code", ""}} << 0
                                           << QByteArray(R"({"alias":"Neo","bio":"Line one\nline two","visibility":"public"})");
    // Here the visibility is not among the extras. The test puts "private" into the user record
    // itself, and the editor must find it there and start on entry 2.
    QTest::newRow("visibility in user") << "en" << QJsonObject{{"country_code", "de"}} << 2
                                        << QByteArray(R"({"alias":"Neo","bio":"Line one\nline two","visibility":"private","country_code":"DE"})");
    // A visibility the editor does not know falls back to the first entry, and saving then sends
    // "public" in place of the unknown word.
    QTest::newRow("unknown visibility") << "en" << QJsonObject{{"visibility", "friends"}} << 0
                                        << QByteArray(R"({"alias":"Neo","bio":"Line one\nline two","visibility":"public"})");
  }
  // Opens the user's own profile, edits it in the dialog and saves. It checks three things in
  // turn: what the editor starts with, the exact bytes sent, and that the page loads the profile
  // again and shows the new alias.
  void profileSave() {
    QFETCH(QString, lang);
    QFETCH(QJsonObject, extras);
    QFETCH(int, startIndex);
    QFETCH(QByteArray, expected);
    setLang(lang);
    fresh();
    CommunityState& s = community->state();
    // The extras are kept apart from the user record added below. Between them the rows cover both
    // places from which the editor takes its starting values.
    s.meExtras = extras;
    QJsonObject me{{"alias", "neo"}, {"bio", "old bio"}};
    if (QString(QTest::currentDataTag()) == "visibility in user") me.insert("visibility", "private");
    community->addUser(s.meId, me);
    ScreenHost host;
    auto* page = open(host, new UserProfilePage(s.meId));
    QVERIFY(page->findChild<QWidget*>("editButton")->isVisible());
    QVERIFY(page->findChild<QWidget*>("appealsButton")->isVisible());
    QVERIFY(!page->followButton()->isVisible());
    QVERIFY(!page->menuButton()->isVisible());
    tap(page->findChild<QWidget*>("editButton"));
    ZrDialog* dialog = waitDialog(page, "profileEditor");
    QVERIFY(dialog);
    auto* combo = dialog->findChild<QComboBox*>("editVisibility");
    QCOMPARE(combo->currentIndex(), startIndex);
    // Ties the numbers in startIndex to their meaning: entry 1 must be the translated "followers".
    // Reordering the entries breaks this line before it sends a wrong visibility unnoticed.
    QCOMPARE(combo->itemText(1), zr::tr("cm_vis_followers"));
    auto* alias = dialog->findChild<QLineEdit*>("editAlias");
    QCOMPARE(alias->text(), QString("neo"));
    // The spaces are typed on purpose. The body expected has "Neo", so the trimming is done when
    // saving and not while typing.
    alias->setText("  Neo  ");
    dialog->findChild<QPlainTextEdit*>("editBio")->setPlainText(" Line one\nline two ");
    // The counter shows what is in the field, before trimming: a space, 8 characters, the line
    // break, 8 characters and a space make 19. The text sent is the trimmed one with 17.
    QCOMPARE(labelText(dialog, "editBioCounter"), QString("19/200"));
    if (QString(QTest::currentDataTag()).contains("padded")) host.screenshot(shot("community_profile_editor"), dialog->window());
    tap(dialog->findChild<QWidget*>("editSave"));
    // Two loads are expected: the one when the page opened and the one after the save. Waiting for
    // loading to end as well makes sure the title read below comes from the second answer.
    QVERIFY(waitUntil([&] { return server.requests("GET", "/api/community/users/1").size() == 2 && !page->loading(); }));
    // The whole list is compared, so this also proves that one tap on save sent one request.
    QCOMPARE(bodies(server, "PUT", "/api/community/profile"), QList<QByteArray>{expected});
    QCOMPARE(barTitle(page), QString("Neo"));
  }

  // A refused save shows the server's own reason, does not load the profile again, and hands the
  // typed values back when the editor is opened the next time.
  void profileSaveFailureKeepsTyping() {
    fresh();
    community->addUser(1, {{"alias", "neo"}});
    server.on("PUT", "/api/community/profile", Answer::json(QJsonObject{{"detail", "Alias taken"}}, 409));
    ScreenHost host;
    auto* page = open(host, new UserProfilePage(1));
    tap(page->findChild<QWidget*>("editButton"));
    ZrDialog* dialog = waitDialog(page, "profileEditor");
    dialog->findChild<QLineEdit*>("editAlias")->setText("Taken");
    dialog->findChild<QComboBox*>("editVisibility")->setCurrentIndex(2);
    tap(dialog->findChild<QWidget*>("editSave"));
    QVERIFY(waitUntil([&] { return host.notice() == "Alias taken"; }));
    QCOMPARE(host.noticeColor(), QColor::fromRgba(kCmSubmissionBg));
    // The single request is the load at opening. A reload after the refused save would make it
    // two.
    QCOMPARE(server.requests("GET", "/api/community/users/1").size(), 1);
    tap(page->findChild<QWidget*>("editButton"));
    dialog = waitDialog(page, "profileEditor");
    QCOMPARE(dialog->findChild<QLineEdit*>("editAlias")->text(), QString("Taken"));
    // The choice in the box is kept like the text, though the profile on the server still has no
    // such value.
    QCOMPARE(dialog->findChild<QComboBox*>("editVisibility")->currentIndex(), 2);
    // Cancel forgets it and sends nothing.
    tap(dialog->findChild<QWidget*>("editCancel"));
    QTest::qWait(100);
    // The one request is the refused save. The wait before it gives a save wrongly sent by Cancel
    // the time to arrive.
    QCOMPARE(server.requests("PUT", "/api/community/profile").size(), 1);
  }

  // Covers the follower count at its edges. The column "after" holds the text shown once the
  // follow or unfollow has been accepted.
  void followCounts_data() {
    QTest::addColumn<QJsonValue>("followers");
    QTest::addColumn<bool>("following");
    QTest::addColumn<QString>("after");
    // The count here is a null value, which the page must treat as zero: following then gives 1,
    // and unfollowing in the next row stays at 0.
    QTest::newRow("missing, follow") << QJsonValue() << false << "1";
    QTest::newRow("missing, unfollow") << QJsonValue() << true << "0";
    // Unfollowing at zero would give -1 by plain subtraction; the count stops at 0.
    QTest::newRow("zero, unfollow stays 0") << QJsonValue(0) << true << "0";
    QTest::newRow("zero, follow") << QJsonValue(0) << false << "1";
    QTest::newRow("positive, unfollow") << QJsonValue(12) << true << "11";
  }
  // The profile answer is fixed, so loading it again would show the old count and the old state.
  // The new number can therefore come only from the page adjusting its own copy by one after the
  // server accepts.
  void followCounts() {
    QFETCH(QJsonValue, followers);
    QFETCH(bool, following);
    QFETCH(QString, after);
    fresh();
    QJsonObject reply{{"user", QJsonObject{{"id", 21}, {"alias", "Mika"}}},
                      {"is_following", following},
                      {"following", 4},
                      {"posts", QJsonArray{QJsonObject{{"id", 5}, {"body", "x"}}}}};
    if (!followers.isUndefined()) reply.insert("followers", followers);
    server.on("GET", "/api/community/users/21", Answer::json(reply));
    const QString path = "/api/community/users/21/follow";
    // The 300 ms keep the request open while the second tap and the busy checks run. With an
    // immediate answer the second tap could be taken for a new, opposite request.
    server.on(following ? "DELETE" : "POST", path, delayed(Answer::json(QJsonObject{}), 300));
    ScreenHost host;
    auto* page = open(host, new UserProfilePage(21));
    QCOMPARE(page->followButton()->text(), zr::tr(following ? "cm_following" : "cm_follow"));
    tap(page->followButton());
    tap(page->followButton());  // busy: ignored
    QVERIFY(page->busy());
    QVERIFY(!page->followButton()->isEnabled());
    QVERIFY(waitUntil([&] { return !page->busy(); }));
    QTest::qWait(30);
    // Two taps, one request: the button is disabled while the first is under way.
    QCOMPARE(server.requests(following ? "DELETE" : "POST", path).size(), 1);
    QCOMPARE(labelText(page->findChild<QWidget*>("statFollowers"), "statCount"), after);
    // The number of people this user follows is not touched by being followed, so it stays at 4.
    QCOMPARE(labelText(page->findChild<QWidget*>("statFollowing"), "statCount"), QString("4"));
    // The reply has no post count, only an array with one post, and the page shows the length of
    // that array.
    QCOMPARE(labelText(page->findChild<QWidget*>("statPosts"), "statCount"), QString("1"));
    QCOMPARE(page->followButton()->text(), zr::tr(following ? "cm_follow" : "cm_following"));
  }

  // Follows one profile through a refused follow, a block and a refused unblock. The three report
  // differently: the refused follow shows the server's reason, while the block and the failed
  // unblock show nothing beyond the state of the menu.
  void followFailureAndBlock() {
    QFETCH(QString, lang);
    setLang(lang);
    fresh();
    // A count other than zero, so that a count changed by mistake or fallen back to 0 would be
    // noticed in the two later checks.
    community->state().followers[21] = 3;
    seedPost({{"title", "Levels"}, {"like_count", 9}, {"comment_count", 2}});
    server.on("POST", "/api/community/users/21/follow", Answer::json(QJsonObject{{"detail", "Slow down"}}, 429));
    ScreenHost host;
    auto* page = open(host, new UserProfilePage(21));
    QVERIFY(!page->findChild<QWidget*>("editButton")->isVisible());
    QVERIFY(!page->findChild<QWidget*>("appealsButton")->isVisible());
    QVERIFY(page->menuButton()->isVisible());
    QCOMPARE(labelText(page, "profileBio"), QString("<none>"));  // a clamp, not a label
    QCOMPARE(page->findChild<CmClampText*>("profileBio")->text(), QString("Swing trader. Charts over opinions."));
    QCOMPARE(labelText(page, "postMeta"), QString::fromUtf8("♥ 9   💬 2"));
    tap(page->followButton());
    QVERIFY(waitUntil([&] { return host.notice() == "Slow down"; }));
    QVERIFY(waitUntil([&] { return !page->busy(); }));
    // The refused follow leaves the count at 3. Since the page has finished by now, a change that
    // is made early and then taken back passes too; only the final value matters.
    QCOMPARE(labelText(page->findChild<QWidget*>("statFollowers"), "statCount"), QString("3"));
    // Block: no confirmation, counts untouched, the entry turns to Unblock.
    QAction* entry = page->menuButton()->menu()->actions().value(0);
    QCOMPARE(entry->text(), zr::tr("cm_block"));
    host.screenshot(shot("community_profile_other"));
    entry->trigger();
    // Waits for the page's own copy of the profile to carry the flag. That copy decides the text
    // of the menu entry, while the next line checks that the server was really told.
    QVERIFY(waitUntil([&] { return page->profile()->value("blocked").toBool(); }));
    QVERIFY(community->state().blocked.contains(21));
    // The entry is looked up again instead of using the pointer from above, since the menu may
    // have been filled anew after the block.
    QCOMPARE(page->menuButton()->menu()->actions().value(0)->text(), zr::tr("cm_unblock"));
    QCOMPARE(labelText(page->findChild<QWidget*>("statFollowers"), "statCount"), QString("3"));
    // A failed unblock changes nothing and says nothing.
    host.clearNotice();
    server.on("DELETE", "/api/community/users/21/block", Answer::json(QJsonObject{{"detail", "no"}}, 500));
    page->menuButton()->menu()->actions().value(0)->trigger();
    QVERIFY(waitUntil([&] { return !server.requests("DELETE", "/api/community/users/21/block").isEmpty(); }));
    // There is nothing to wait for when the right result is silence, so a fixed pause gives a
    // wrong notice or a wrong change time to show up.
    QTest::qWait(150);
    QVERIFY(page->profile()->value("blocked").toBool());
    QCOMPARE(host.notice(), QString());
  }

  // Supplies the "lang" column the test fetches, from the five languages of topics_data().
  void followFailureAndBlock_data() { topics_data(); }

  // No user 999 was added, so the load fails and the page has no profile. The screen must still be
  // usable, with neutral values in each place: a generic title, "?" in the avatar, zero counts and
  // no menu.
  void profileFailedLoad() {
    fresh();
    ScreenHost host;
    auto* page = open(host, new UserProfilePage(999));
    QVERIFY(!page->profile());
    QCOMPARE(barTitle(page), zr::tr("cm_user"));
    QCOMPARE(page->findChild<ZrAvatar*>("cmAvatar")->shownLetter(), QString("?"));
    QCOMPARE(labelText(page, "noPosts"), zr::tr("cm_no_posts"));
    for (const char* stat : {"statFollowers", "statFollowing", "statPosts"})
      QCOMPARE(labelText(page->findChild<QWidget*>(stat), "statCount"), QString("0"));
    QVERIFY(!page->menuButton()->isVisible());
    QVERIFY(!page->findChild<QWidget*>("editButton")->isVisible());
    QCOMPARE(page->followButton()->text(), zr::tr("cm_follow"));
    server.clearRequests();
    // The follow button is still shown, but without a loaded profile a tap on it sends nothing.
    tap(page->followButton());
    QTest::qWait(100);
    QVERIFY(server.requests("POST", "/api/community/users/999/follow").isEmpty());
  }

  // Checks two ways between screens: from a post's author row to that author's profile, and from
  // the user's own profile to the list of appeals.
  void authorRowOpensProfileAndAppeals() {
    fresh();
    community->state().appeals = QJsonArray{QJsonObject{{"reason", "Muted by mistake"}, {"status", "pending"}}};
    const qint64 id = seedPost();
    ScreenHost host;
    auto* detail = open(host, new PostDetailPage(id));
    tap(detail->findChild<QWidget*>("authorRow"));
    UserProfilePage* profile = nullptr;
    // The cast is stored inside the condition, so the wait ends with a usable pointer to the new
    // screen. Until that screen is on top the cast gives null and the wait goes on.
    QVERIFY(waitUntil([&] { return (profile = qobject_cast<UserProfilePage*>(host.app->topScreen())); }));
    QCOMPARE(profile->userId(), 21);
    // The own profile reaches the appeals.
    auto* mine = open(host, new UserProfilePage(1));
    tap(mine->findChild<QWidget*>("appealsButton"));
    QVERIFY(waitUntil([&] { return qobject_cast<CommunityAppealsPage*>(host.app->topScreen()); }));
  }

  // ------------------------------------------------------------ notifications

  void notificationMarkThenOpen() {
    // The four notifications below each take another path: an unread one with a post to open, one
    // already read, one whose target opens nothing, and one without a target id. The rows appear
    // in the order they are added, and the indexes into rows and items() rely on that.
    fresh();
    const qint64 post = seedPost();
    const qint64 unread = community->addNotification({{"type", "comment"}, {"title", "Leo commented"}, {"target_type", "post"}, {"target_id", double(post)}});
    const qint64 read = community->addNotification({{"type", "follow"}, {"read", true}, {"target_type", "user"}, {"target_id", 21}});
    const qint64 review = community->addNotification({{"type", "review"}, {"title", "Post approved"}, {"target_type", "review"}, {"target_id", 3}});
    community->addNotification({{"type", "like"}, {"title", "No target"}, {"target_type", "post"}});
    // The delay makes the order visible. With 300 ms before the answer, the check after 150 ms
    // falls between the tap and the mark being accepted.
    server.on("POST", "/api/community/notifications/read", delayed(Answer::json(QJsonObject{}), 300));
    ScreenHost host;
    auto* page = open(host, new CommunityNotificationsPage);
    // The request path is recorded with its query, while the filter given to requests() matches
    // without it. The query is thus checked here and ignored in the later counts.
    QCOMPARE(QString::fromUtf8(server.requests("GET", "/api/community/notifications")[0].path),
             QString("/api/community/notifications?limit=30"));
    const QList<QWidget*> rows = page->findChildren<QWidget*>("notificationRow");
    QCOMPARE(rows.size(), 4);
    QCOMPARE(labelText(rows[1], "notificationTitle"), QString("follow"));  // no title: the type
    QVERIFY(rows[0]->findChild<QWidget*>("unreadDot"));
    QVERIFY(!rows[1]->findChild<QWidget*>("unreadDot"));
    QCOMPARE(CommunityNotificationsPage::Testing::icon("review"), QString("verified"));
    // A type without an icon of its own falls back to the bell, so a new kind of notification from
    // the server still gets an icon.
    QCOMPARE(CommunityNotificationsPage::Testing::icon("weird"), QString("bell"));

    // Unread: the mark goes first, the post opens only after its answer.
    server.clearRequests();
    tap(rows[0]);
    QTest::qWait(150);
    // The request has been open for about 150 ms of its 300, and the post must not be open yet.
    QCOMPARE(host.app->topScreen(), page);
    QVERIFY(waitUntil([&] { return qobject_cast<PostDetailPage*>(host.app->topScreen()); }));
    // The first request after clearing must be the mark and not the load of the post. It carries
    // just this row's id in the list.
    QCOMPARE(server.requests()[0].body, QStringLiteral(R"({"ids":[%1]})").arg(unread).toUtf8());
    // The page marks its own copy as read once the answer is in, so coming back to the list shows
    // the row as read.
    QVERIFY(page->items()[0].toObject().value("read").toBool());
    host.app->pop(host.app->topScreen());
    QVERIFY(waitUntil([&] { return host.app->topScreen() == page; }));

    // Read: opens at once, no request.
    server.clearRequests();
    // The rows are searched for again after coming back, since the list may have changed
    // meanwhile.
    tap(page->findChildren<QWidget*>("notificationRow")[1]);
    QVERIFY(waitUntil([&] { return qobject_cast<UserProfilePage*>(host.app->topScreen()); }));
    QVERIFY(server.requests("POST", "/api/community/notifications/read").isEmpty());
    host.app->pop(host.app->topScreen());
    QVERIFY(waitUntil([&] { return host.app->topScreen() == page; }));

    // A review target is marked and opens nothing; a failed mark still opens.
    tap(page->findChildren<QWidget*>("notificationRow")[2]);
    QVERIFY(waitUntil([&] { return page->items()[2].toObject().value("read").toBool(); }));
    QTest::qWait(100);
    // The mark has been accepted and the pause is over, yet the notifications are still on top: a
    // "review" target has no screen to open.
    QCOMPARE(host.app->topScreen(), page);
    QCOMPARE(server.requests("POST", "/api/community/notifications/read").last().body,
             QStringLiteral(R"({"ids":[%1]})").arg(review).toUtf8());
    // The row already read sends no request, so its id is not compared with anything; this keeps
    // the compiler from warning about the variable.
    Q_UNUSED(read);
  }

  // Marking is a side matter: when it fails, the target opens all the same, the row stays unread
  // in the page's copy, and the user sees no message about it.
  void notificationFailedMarkStillOpens() {
    fresh();
    community->addNotification({{"type", "follow"}, {"title", "Mika followed you"}, {"target_type", "user"}, {"target_id", 21}});
    server.on("POST", "/api/community/notifications/read", Answer::json(QJsonObject{{"detail", "x"}}, 500));
    ScreenHost host;
    auto* page = open(host, new CommunityNotificationsPage);
    tap(page->findChildren<QWidget*>("notificationRow")[0]);
    QVERIFY(waitUntil([&] { return qobject_cast<UserProfilePage*>(host.app->topScreen()); }));
    QVERIFY(!page->items()[0].toObject().value("read").toBool());
    QCOMPARE(host.notice(), QString());
  }

  // Marks everything with one request, whatever the number of rows. One of the two rows is already
  // read, and it neither blocks the button nor changes what is sent.
  void notificationsMarkAll() {
    fresh();
    community->addNotification({{"type", "like"}, {"title", "a"}});
    community->addNotification({{"type", "group"}, {"title", "b"}, {"read", true}});
    ScreenHost host;
    auto* page = open(host, new CommunityNotificationsPage);
    QVERIFY(page->markAllButton()->isEnabled());
    tap(page->markAllButton());
    QVERIFY(waitUntil([&] { return page->findChildren<QWidget*>("unreadDot").isEmpty(); }));
    // A null list of ids stands for all notifications. The body differs from that of a single
    // mark, which names its id.
    QCOMPARE(bodies(server, "POST", "/api/community/notifications/read"), QList<QByteArray>{R"({"ids":null})"});
    QCOMPARE(community->state().unread, 0);
    // Every row read: still enabled.
    QVERIFY(page->markAllButton()->isEnabled());
    // Pulled: reloads in place without the centred spinner.
    server.clearRequests();
    // Kept in a variable instead of awaited, so the next line can look at the screen while the
    // reload is still running.
    auto refresh = page->list()->refresh();
    QVERIFY(!page->findChild<QWidget*>("cmSpinner"));
    QVERIFY(waitUntil([&] { return server.requests("GET", "/api/community/notifications").size() == 1; }));
  }

  // Builds a list with long and mixed-language text, read and unread rows, and one row without a
  // title for the screenshot. The checks before it make sure the picture shows what it is meant
  // to.
  void notificationsScreenshot() {
    QFETCH(QString, lang);
    setLang(lang);
    fresh();
    community->addNotification({{"type", "like"}, {"title", "Mika liked your post"}, {"body", "Weekly plan"}});
    community->addNotification({{"type", "comment"}, {"title", "Leo commented"},
                                {"body", QString::fromUtf8("同意，63.8k 的买墙很厚。The bid wall held twice this week and funding stays flat.")}});
    community->addNotification({{"type", "follow"}, {"title", "Quant Ray followed you"}, {"read", true}});
    community->addNotification({{"type", "service"}, {"title", QString::fromUtf8("客服回复了您的工单")}, {"read", true}});
    community->addNotification({{"type", "group"}, {"read", true}});
    ScreenHost host;
    auto* page = open(host, new CommunityNotificationsPage);
    QCOMPARE(page->findChildren<QWidget*>("unreadDot").size(), 2);
    // The last notification has no title, so its type is shown in its place.
    QCOMPARE(labelTexts(page, "notificationTitle").last(), QString("group"));
    host.screenshot(shot("community_notifications"));
  }
  void notificationsScreenshot_data() { topics_data(); }

  // A failed load looks like an empty list: the same text, no list to pull and nothing to mark.
  // The 503 and its reason are not what the screen shows.
  void notificationsEmpty() {
    setLang("zh-CN");
    fresh();
    server.on("GET", "/api/community/notifications", Answer::json(QJsonObject{{"detail", "down"}}, 503));
    ScreenHost host;
    auto* page = open(host, new CommunityNotificationsPage);
    QCOMPARE(labelText(page, "emptyText"), zr::tr("cm_no_notifications"));
    QVERIFY(!page->markAllButton()->isEnabled());
    QVERIFY(!page->findChild<PullRefreshList*>());
  }

  // ------------------------------------------------------------ topics

  void topics() {
    // Goes from the list of topics into one topic and back, then into an empty one. Both views
    // live in the same page, so the title, the back button and the requests are checked at each
    // step.
    QFETCH(QString, lang);
    setLang(lang);
    fresh();
    CommunityState& s = community->state();
    // The second topic has no post count and the third has 0; both must show zero. The slash in
    // the second one's slug is there to test how its address is built.
    s.topics = QJsonArray{QJsonObject{{"name", "BTC"}, {"slug", "btc"}, {"post_count", 1280}},
                          QJsonObject{{"name", "Layer 2"}, {"slug", "l2/rollups"}},
                          QJsonObject{{"name", "Empty"}, {"slug", "empty"}, {"post_count", 0}}};
    seedPost({{"title", "Rollup fees"}, {"body", "Blobs cut fees\nagain\nand again\nand more"}, {"topics", QJsonArray{"l2/rollups"}}});
    // An empty title must not leave a visible title label, which the count of titles below checks.
    seedPost({{"title", ""}, {"body", "No title here"}, {"topics", QJsonArray{"l2/rollups"}}});
    ScreenHost host;
    auto* page = open(host, new CommunityTopicsPage);
    QCOMPARE(labelTexts(page, "topicName"), QStringList({"#BTC", "#Layer 2", "#Empty"}));
    // The count in the screen's language (English: "1280 posts").
    const auto counted = [](int n) { return zr::tr("cm_topic_post_count").replace("{n}", QString::number(n)); };
    QCOMPARE(labelTexts(page, "topicCount"), QStringList({counted(1280), counted(0), counted(0)}));
    if (lang == "en") QCOMPARE(labelTexts(page, "topicCount").first(), QString("1280 posts"));
    if (lang == "zh-CN") QCOMPARE(labelTexts(page, "topicCount").first(), QString::fromUtf8("1280 条内容"));
    QCOMPARE(barTitle(page), zr::tr("cm_topics"));
    host.screenshot(shot("community_topics"));
    server.clearRequests();
    tap(page->findChildren<ZrCard*>("topicRow")[1]);
    QVERIFY(waitUntil([&] { return page->openTopic().has_value(); }));
    QTest::qWait(30);
    // The slash inside the slug is sent as %2F and so stays part of one path segment. Sent as it
    // is, it would make "l2/rollups" two segments and name another address.
    QCOMPARE(QString::fromUtf8(server.requests()[0].path), QString("/api/community/topics/l2%2Frollups"));
    QCOMPARE(barTitle(page), QString("l2/rollups"));
    QVERIFY(page->topicBack()->isVisible());
    // An open topic swaps the back button: the page's own one leads to the list of topics, and the
    // usual one, which leaves the screen, is hidden until then.
    QVERIFY(!page->findChild<QWidget*>("backButton")->isVisible());
    QCOMPARE(page->findChildren<ZrCard*>("topicPost").size(), 2);
    // Two posts but one title: the post with the empty title shows none.
    QCOMPARE(labelTexts(page, "postTitle"), QStringList({"Rollup fees"}));
    // The first post's body has four lines, more than the card shows, so the text is cut.
    QVERIFY(page->findChildren<CmClampText*>("postBody")[0]->isCut());
    host.screenshot(shot("community_topic_open"));
    // Back: the list as loaded, no request.
    server.clearRequests();
    tap(page->topicBack());
    QTest::qWait(50);
    QVERIFY(!page->openTopic());
    QCOMPARE(barTitle(page), zr::tr("cm_topics"));
    QVERIFY(page->findChild<QWidget*>("backButton")->isVisible());
    // The list comes from what was loaded before, so going back works at once and without the
    // network.
    QVERIFY(server.requests().isEmpty());
    // An empty topic says so under its slug.
    tap(page->findChildren<ZrCard*>("topicRow")[2]);
    QVERIFY(waitUntil([&] { return page->openTopic() == QString("empty"); }));
    QTest::qWait(30);
    QCOMPARE(labelText(page, "emptyText"), zr::tr("cm_no_posts"));
  }
  // The rows for the tests that take nothing but a language; their own _data slots call this one.
  // A language added here runs through all of them and adds a set of screenshots.
  void topics_data() {
    QTest::addColumn<QString>("lang");
    for (const char* lang : {"en", "zh-CN", "ja", "hi", "es"}) QTest::newRow(lang) << lang;
  }

  // Opens two topics one right after the other, with the first answering last. The topic asked for
  // last must win, whatever the order of the answers.
  void topicLateAnswerDropped() {
    fresh();
    community->state().topics = QJsonArray{QJsonObject{{"name", "Slow"}, {"slug", "slow"}},
                                           QJsonObject{{"name", "Fast"}, {"slug", "fast"}}};
    server.on("GET", "/api/community/topics/slow",
              delayed(Answer::json(QJsonObject{{"posts", QJsonArray{QJsonObject{{"id", 1}, {"body", "slow post"}}}}}), 500));
    server.on("GET", "/api/community/topics/fast",
              Answer::json(QJsonObject{{"posts", QJsonArray{QJsonObject{{"id", 2}, {"body", "fast post"}}}}}));
    ScreenHost host;
    auto* page = open(host, new CommunityTopicsPage);
    // Neither call is awaited, so both requests are open at the same time. Awaiting the first
    // would put the answers in order and test nothing.
    auto slow = CommunityTopicsPage::Testing::open(*page, "slow");
    auto fast = CommunityTopicsPage::Testing::open(*page, "fast");
    QVERIFY(waitUntil([&] { return page->openTopic() == QString("fast"); }));
    // Longer than the 500 ms of the slow answer, so it has arrived by now and would have replaced
    // the fast topic if it were not dropped.
    QTest::qWait(700);
    QCOMPARE(page->openTopic(), std::optional<QString>("fast"));
    QCOMPARE(page->topicPosts()[0].toObject().value("body").toString(), QString("fast post"));
    // No topics at all.
    server.on("GET", "/api/community/topics", Answer::json(QJsonObject{{"detail", "x"}}, 500));
    auto* failed = open(host, new CommunityTopicsPage);
    QCOMPARE(labelText(failed, "emptyText"), zr::tr("cm_no_topics"));
  }

  // ------------------------------------------------------------ search

  void search() {
    // Drives the search as a user does: focus, a blank query, a real query, the results, the
    // search icon and a result opened. The server's answer is fixed so that names and counts can
    // be missing on purpose.
    QFETCH(QString, lang);
    setLang(lang);
    fresh();
    community->addUser(60, {{"alias", QString::fromUtf8("sol 以太 fan")}});
    community->addUser(61, {{"alias", QString::fromUtf8("👍🏽sol 以太")}});
    // The aliases test the avatar letter. "éclair" gives a capital "É", the thumb with its skin
    // tone stays whole as one character, and a user without an alias gets "?". The second post has
    // no author and no counts.
    const QJsonObject answer{
        {"users", QJsonArray{QJsonObject{{"id", 60}, {"alias", QString::fromUtf8("éclair")}},
                             QJsonObject{{"id", 61}, {"alias", QString::fromUtf8("👍🏽ok")}},
                             QJsonObject{{"id", 62}}}},
        {"posts", QJsonArray{QJsonObject{{"id", 7}, {"title", "SOL"}, {"body", QString::fromUtf8("sol 以太 spread")},
                                         {"author", QJsonObject{{"alias", "Mika"}}}, {"like_count", 12}, {"comment_count", 3}},
                             QJsonObject{{"id", 8}, {"body", "no author"}}}}};
    // The query as it must appear in the address: the outer spaces trimmed, the inner one as "+",
    // and each Chinese character as its three UTF-8 bytes in percent form.
    const QString path = "/api/community/search?q=sol+%E4%BB%A5%E5%A4%AA";
    server.on("GET", path, Answer::json(answer));
    ScreenHost host;
    auto* page = host.push(new CommunitySearchPage);
    QVERIFY(waitUntil([&] { return page->queryField()->hasFocus(); }));
    QVERIFY(page->findChild<QWidget*>("searchIdle"));
    // A query of spaces counts as none. No search begins, and the single request counted further
    // down confirms that nothing was sent for it.
    page->queryField()->setText("   ");
    QTest::keyClick(page->queryField(), Qt::Key_Return);
    QTest::qWait(50);
    QVERIFY(!page->searched());
    page->queryField()->setText(QString::fromUtf8("  sol 以太 "));
    QTest::keyClick(page->queryField(), Qt::Key_Return);
    QVERIFY(waitUntil([&] { return page->searched() && !page->loading(); }));
    QTest::qWait(30);
    QCOMPARE(server.requests("GET", "/api/community/search").size(), 1);
    QCOMPARE(QString::fromUtf8(server.requests("GET", "/api/community/search")[0].path), path);
    QCOMPARE(labelText(page, "peopleHeading"), zr::tr("cm_search_users"));
    QStringList initials;
    for (ZrAvatar* a : page->findChildren<ZrAvatar*>()) initials << a->shownLetter();
    QCOMPARE(initials, QStringList({QString::fromUtf8("É"), QString::fromUtf8("👍🏽"), "?"}));
    // The divider belongs to the people section; searchSections checks that it is absent when only
    // posts are found.
    QCOMPARE(page->findChildren<QWidget*>("cmDivider").size(), 1);
    // The second post shows an empty name and two zeros, so missing fields leave the line in its
    // usual shape.
    QCOMPARE(labelTexts(page, "postMeta"),
             QStringList({QString::fromUtf8("Mika · ♥ 12 💬 3"), QString::fromUtf8(" · ♥ 0 💬 0")}));
    QVERIFY(!page->findChild<QLabel*>("noResults"));
    host.screenshot(shot("community_search"));
    // The icon searches too; a post opens its detail.
    tap(page->searchButton());
    // Tapping the icon with an unchanged query still asks the server again, which makes this the
    // second request.
    QVERIFY(waitUntil([&] { return server.requests("GET", "/api/community/search").size() == 2 && !page->loading(); }));
    QTest::qWait(30);
    tap(page->findChildren<ZrCard*>("resultPost")[0]);
    QVERIFY(waitUntil([&] { return qobject_cast<PostDetailPage*>(host.app->topScreen()); }));
    QCOMPARE(qobject_cast<PostDetailPage*>(host.app->topScreen())->postId(), 7);
  }
  void search_data() { topics_data(); }

  // The columns after the answer say which parts of the result page should exist, for people
  // alone, posts alone and neither.
  void searchSections_data() {
    QTest::addColumn<QJsonObject>("answer");
    QTest::addColumn<bool>("heading");
    QTest::addColumn<int>("dividers");
    QTest::addColumn<int>("posts");
    QTest::addColumn<bool>("noResult");
    QTest::newRow("people only") << QJsonObject{{"users", QJsonArray{QJsonObject{{"id", 1}, {"alias", ""}}}}} << true << 1 << 0 << false;
    QTest::newRow("posts only") << QJsonObject{{"posts", QJsonArray{QJsonObject{{"id", 1}, {"body", "b"}}}}} << false << 0 << 1 << false;
    // An answer without either list is treated as two empty lists. Only then does the text for no
    // results appear.
    QTest::newRow("nothing") << QJsonObject{} << false << 0 << 0 << true;
  }
  void searchSections() {
    QFETCH(QJsonObject, answer);
    QFETCH(bool, heading);
    QFETCH(int, dividers);
    QFETCH(int, posts);
    QFETCH(bool, noResult);
    fresh();
    server.on("GET", "/api/community/search?q=x", Answer::json(answer));
    ScreenHost host;
    auto* page = host.push(new CommunitySearchPage);
    page->queryField()->setText("x");
    // Awaits the search itself instead of tapping, so the results are in when the call returns.
    await(CommunitySearchPage::Testing::search(*page));
    QTest::qWait(30);
    QCOMPARE(bool(page->findChild<QLabel*>("peopleHeading")), heading);
    QCOMPARE(page->findChildren<QWidget*>("cmDivider").size(), dividers);
    QCOMPARE(page->findChildren<ZrCard*>("resultPost").size(), posts);
    QCOMPARE(labelText(page, "noResults"), noResult ? zr::tr("cm_search_no_result") : QString("<none>"));
  }

  // Covers overlapping searches and a failed one. An older answer may neither replace newer
  // results nor end the wait for them.
  void searchLateAnswerAndFailure() {
    fresh();
    server.on("GET", "/api/community/search?q=alpha",
              delayed(Answer::json(QJsonObject{{"posts", QJsonArray{QJsonObject{{"id", 1}, {"body", "alpha post"}}}}}), 500));
    server.on("GET", "/api/community/search?q=beta",
              delayed(Answer::json(QJsonObject{{"posts", QJsonArray{QJsonObject{{"id", 2}, {"body", "beta post"}}}}}), 100));
    ScreenHost host;
    auto* page = host.push(new CommunitySearchPage);
    page->queryField()->setText("alpha");
    tap(page->searchButton());
    page->queryField()->setText("beta");
    tap(page->searchButton());
    // Loading ends with the answer to "beta" after about 100 ms, while "alpha" is still open until
    // 500 ms.
    QVERIFY(waitUntil([&] { return !page->loading(); }));
    QCOMPARE(page->posts()[0].toObject().value("body").toString(), QString("beta post"));
    // Now the answer to "alpha" has arrived too. The list must still hold the one post from
    // "beta".
    QTest::qWait(600);
    QCOMPARE(page->posts().size(), 1);
    QCOMPARE(page->posts()[0].toObject().value("body").toString(), QString("beta post"));
    // A newer search keeps its spinner when an older answer lands.
    server.on("GET", "/api/community/search?q=gamma", delayed(Answer::json(QJsonObject{}), 600));
    page->queryField()->setText("alpha");
    tap(page->searchButton());
    page->queryField()->setText("gamma");
    tap(page->searchButton());
    // Both searches started almost together: "alpha" answers after 500 ms and "gamma" after 600.
    // At 550 ms the old answer is in and the new one is not, so the page must still be loading.
    QTest::qWait(550);
    QVERIFY(page->loading());
    QVERIFY(waitUntil([&] { return !page->loading(); }));
    // Failure: both lists empty and the reason shown in place of "no results".
    server.on("GET", "/api/community/search?q=down", Answer::json(QJsonObject{{"detail", "Search is resting"}}, 503));
    page->queryField()->setText("down");
    await(CommunitySearchPage::Testing::search(*page));
    QTest::qWait(30);
    // A failed search also clears what the search before it had found, so old results do not stand
    // under a new query.
    QVERIFY(page->posts().isEmpty() && page->people().isEmpty());
    QCOMPARE(labelText(page, "searchFailure"), QString("Search is resting"));
    QVERIFY(!page->findChild<QLabel*>("noResults"));
  }

  // ------------------------------------------------------------ drafts

  void draftPublish_data() {
    // Publishing sends the draft's own fields back with "draft" set to false. The rows vary what
    // the draft has, to fix what happens to a missing kind and to each sort of title.
    QTest::addColumn<QJsonObject>("draft");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("with title") << QJsonObject{{"title", "Plan"}, {"kind", "long"}, {"body", "Text"}}
                                << QByteArray(R"({"kind":"long","body":"Text","title":"Plan","draft":false})");
    QTest::newRow("without title, no kind") << QJsonObject{{"body", "Text"}}
                                            << QByteArray(R"({"kind":"short","body":"Text","draft":false})");
    // An empty title is still a title and is sent as "". The next row differs: a null title is
    // left out, like a missing one.
    QTest::newRow("empty title") << QJsonObject{{"title", ""}, {"body", "Text"}}
                                 << QByteArray(R"({"kind":"short","body":"Text","title":"","draft":false})");
    QTest::newRow("null title") << QJsonObject{{"title", QJsonValue::Null}, {"body", "Text"}}
                                << QByteArray(R"({"kind":"short","body":"Text","draft":false})");
  }
  // Publishes the only draft and follows it to the end: the message that it awaits review, the
  // exact body sent, and the list loaded again without it.
  void draftPublish() {
    QFETCH(QJsonObject, draft);
    QFETCH(QByteArray, body);
    fresh();
    draft.insert("draft", true);
    const qint64 id = community->addPost(draft);
    ScreenHost host;
    auto* page = open(host, new CommunityDraftsPage);
    QCOMPARE(page->drafts().size(), 1);
    // Null, empty and missing titles all turn into an empty string here, and none of them gets a
    // title label.
    QCOMPARE(page->findChildren<QLabel*>("draftTitle").size(), draft.value("title").toString().isEmpty() ? 0 : 1);
    tap(page->findChild<QWidget*>("draftPublish"));
    QVERIFY(waitUntil([&] { return host.notice() == zr::tr("cm_pending_review"); }));
    QCOMPARE(bodies(server, "PUT", QString("/api/community/posts/%1").arg(id)), QList<QByteArray>{body});
    // The published post is no longer a draft on the server, so the reload after publishing comes
    // back empty.
    QVERIFY(waitUntil([&] { return page->drafts().isEmpty(); }));
    QCOMPARE(labelText(page, "emptyText"), zr::tr("cm_no_drafts"));
  }

  // Works through the failures around two drafts without leaving the page. The answers set for an
  // address stay in force until they are set again, so each step builds on the ones before it.
  void draftsDeleteAndFailures() {
    QFETCH(QString, lang);
    setLang(lang);
    fresh();
    const qint64 a = community->addPost({{"title", "Macro notes"}, {"draft", true},
                                         {"body", "CPI Tuesday.\nFOMC minutes Wednesday.\nJobless claims Thursday.\nPCE Friday.\nOptions expiry."}});
    const qint64 b = community->addPost({{"draft", true}, {"body", QString::fromUtf8("ETH 质押队列观察")}});
    ScreenHost host;
    auto* page = open(host, new CommunityDraftsPage);
    // The first draft has five lines, which is more than its card shows.
    QVERIFY(page->findChildren<CmClampText*>("draftBody")[0]->isCut());
    host.screenshot(shot("community_drafts"));
    // Publish accepted but the reload fails: the message shows, the list stays.
    server.on("GET", "/api/community/drafts", Answer::json(QJsonObject{{"detail", "x"}}, 500));
    tap(page->findChildren<QWidget*>("draftPublish")[0]);
    QVERIFY(waitUntil([&] { return host.notice() == zr::tr("cm_pending_review"); }));
    // The second request is the reload after publishing, the one that fails. Waiting for it first
    // matters, as the list would hold two drafts before it in any case.
    QVERIFY(waitUntil([&] { return server.requests("GET", "/api/community/drafts").size() == 2; }));
    QTest::qWait(50);
    QCOMPARE(page->drafts().size(), 2);
    // A refused publish says why.
    host.clearNotice();
    // Only the second draft is refused. Its button is at index 1, because the failed reload left
    // both rows in place.
    server.on("PUT", QString("/api/community/posts/%1").arg(b), Answer::json(QJsonObject{{"detail", "Too short"}}, 422));
    tap(page->findChildren<QWidget*>("draftPublish")[1]);
    QVERIFY(waitUntil([&] { return host.notice() == "Too short"; }));
    // Delete: one tap, then the reload.
    server.on("GET", "/api/community/drafts", Answer::json(QJsonArray{community->state().post(b) ? *community->state().post(b) : QJsonObject{}}));
    // The list was set to fail above, so a working answer with just the second draft is put in its
    // place before this tap on the first draft.
    tap(page->findChildren<QWidget*>("draftDelete")[0]);
    QVERIFY(waitUntil([&] { return page->drafts().size() == 1; }));
    // The post is really gone from the community. The fixed list answer alone would not prove
    // that.
    QVERIFY(!community->state().post(a));
    QCOMPARE(server.requests("DELETE", QString("/api/community/posts/%1").arg(a)).size(), 1);
    // A refused delete says why and keeps the list.
    Answer cut;
    cut.drop = true;  // no answer at all: the network text
    server.on("DELETE", QString("/api/community/posts/%1").arg(b), cut);
    host.clearNotice();
    tap(page->findChildren<QWidget*>("draftDelete")[0]);
    QVERIFY(waitUntil([&] { return !host.notice().isEmpty(); }));
    // With no answer there is no reason from the server to show, so the general text about the
    // network appears instead.
    QCOMPARE(host.notice(), zr::tr("net_error_retry"));
    QCOMPARE(page->drafts().size(), 1);
  }
  void draftsDeleteAndFailures_data() { topics_data(); }

  // ------------------------------------------------------------ tickets

  void ticketCreate() {
    // Takes the new ticket dialog through three endings: incomplete, refused and accepted. What
    // was typed is dropped after the first and offered again after the second.
    QFETCH(QString, lang);
    setLang(lang);
    fresh();
    community->addTicket("Withdrawal pending", "open", {{"user", "Stuck for 2 hours"}});
    ScreenHost host;
    auto* page = open(host, new ServiceTicketsPage);
    QCOMPARE(labelTexts(page, "ticketStatus"), QStringList({zr::tr("svc_status") + ": open"}));
    // Incomplete: nothing sent, nothing kept.
    tap(page->newButton());
    ZrDialog* dialog = waitDialog(page, "ticketDialog");
    QVERIFY(dialog);
    // One character over the limit: of 121 typed, the field keeps 120.
    dialog->findChild<QLineEdit*>("ticketSubjectField")->setText(QString(121, 's'));
    QCOMPARE(dialog->findChild<QLineEdit*>("ticketSubjectField")->text().size(), 120);
    // A subject alone is not enough. A message of spaces counts as empty, so submitting sends
    // nothing.
    dialog->findChild<QPlainTextEdit*>("ticketMessageField")->setPlainText("   ");
    tap(dialog->findChild<QWidget*>("ticketSubmit"));
    QTest::qWait(150);
    QVERIFY(server.requests("POST", "/api/community/service/tickets").isEmpty());
    tap(page->newButton());
    dialog = waitDialog(page, "ticketDialog");
    // The subject typed before is gone: an incomplete form is not kept for the next time, unlike a
    // refused one.
    QCOMPARE(dialog->findChild<QLineEdit*>("ticketSubjectField")->text(), QString());
    // Refused: the message says why and the dialog comes back filled.
    server.on("POST", "/api/community/service/tickets", Answer::json(QJsonObject{{"detail", "Too many open tickets"}}, 429));
    dialog->findChild<QLineEdit*>("ticketSubjectField")->setText(" Card declined ");
    dialog->findChild<QPlainTextEdit*>("ticketMessageField")->setPlainText(" Top-up failed twice ");
    // Counted before trimming: the 19 characters of the message and a space on either side make
    // 21.
    QCOMPARE(labelText(dialog, "ticketMessageFieldCounter"), QString("21/2000"));
    host.screenshot(shot("community_ticket_dialog"), dialog->window());
    tap(dialog->findChild<QWidget*>("ticketSubmit"));
    QVERIFY(waitUntil([&] { return host.notice() == "Too many open tickets"; }));
    // The dialog that comes back is a new one. Comparing it with the old pointer keeps the wait
    // from ending on the dialog just submitted, which may still be around for a moment.
    ZrDialog* again = nullptr;
    QVERIFY(waitUntil([&] {
      again = page->findChild<ZrDialog*>("ticketDialog");
      return again && again != dialog && again->isVisible();
    }));
    // The text comes back as typed, spaces included; it is trimmed only in the body that is sent.
    QCOMPARE(again->findChild<QLineEdit*>("ticketSubjectField")->text(), QString(" Card declined "));
    // The handler adds the ticket to the community, so the reload that follows finds two. A fixed
    // answer would accept the ticket and leave the list as it was.
    server.on("POST", "/api/community/service/tickets", [this](const RecordedRequest& r) {
      community->addTicket(r.json().toObject().value("subject").toString(), "open", {});
      return Answer::json(QJsonObject{{"id", 1}});
    });
    tap(again->findChild<QWidget*>("ticketSubmit"));
    QVERIFY(waitUntil([&] { return page->tickets().size() == 2; }));
    // The dialog asks for no category, and "other" is sent.
    QCOMPARE(bodies(server, "POST", "/api/community/service/tickets").last(),
             QByteArray(R"({"subject":"Card declined","content":"Top-up failed twice","category":"other"})"));
  }
  void ticketCreate_data() { topics_data(); }

  // A new ticket or appeal is sent once: the button does nothing while its
  // dialog or request is under way; a request left without an answer is not
  // offered again but the list is read back.
  void createOnce_data() {
    QTest::addColumn<bool>("appeal");
    QTest::addColumn<bool>("dropped");
    QTest::newRow("ticket, second tap during the request") << false << false;
    QTest::newRow("ticket, no answer: the list read back") << false << true;
    QTest::newRow("appeal, second tap during the request") << true << false;
    QTest::newRow("appeal, no answer: the list read back") << true << true;
  }
  // Runs the same steps for tickets and appeals. The page is held as a plain QWidget, with the
  // address, the dialog's name and the button kept beside it, so the checks at the end are shared.
  void createOnce() {
    QFETCH(bool, appeal);
    QFETCH(bool, dropped);
    fresh();
    ScreenHost host;
    const QString path = appeal ? "/api/community/appeals" : "/api/community/service/tickets";
    const QString dialogName = appeal ? "appealDialog" : "ticketDialog";
    QWidget* page = nullptr;
    QPushButton* newButton = nullptr;
    if (appeal) {
      auto* p = open(host, new CommunityAppealsPage);
      page = p;
      newButton = p->newButton();
    } else {
      auto* p = open(host, new ServiceTicketsPage);
      page = p;
      newButton = p->newButton();
    }
    // The two cases need opposite things from the server: one gets its connection cut without an
    // answer, the other is held open until release() lets the answer through.
    if (dropped) {
      Answer cut;
      cut.drop = true;
      server.on("POST", path, cut);
    } else {
      server.delay("POST", path, -1);
    }
    // Forgets the load at opening, so any GET counted below is the list being read back after the
    // submit.
    server.clearRequests();
    tap(newButton);
    ZrDialog* dialog = waitDialog(page, dialogName);
    QVERIFY(dialog);
    if (appeal) {
      dialog->findChild<QPlainTextEdit*>("appealField")->setPlainText("Please look again");
      tap(dialog->findChild<QWidget*>("appealSubmit"));
    } else {
      dialog->findChild<QLineEdit*>("ticketSubjectField")->setText("Card declined");
      dialog->findChild<QPlainTextEdit*>("ticketMessageField")->setPlainText("Top-up failed");
      tap(dialog->findChild<QWidget*>("ticketSubmit"));
    }
    // Counts the dialogs on screen. A closed one may remain as a hidden child for a while and adds
    // 0.
    auto visibleDialogs = [&] {
      int n = 0;
      for (ZrDialog* d : page->findChildren<ZrDialog*>(dialogName)) n += d->isVisible();
      return n;
    };
    QVERIFY(waitUntil([&] { return !server.requests("POST", path).isEmpty(); }));
    if (!dropped) {
      QVERIFY(!newButton->isEnabled());
      // click() does nothing on a disabled button, so no dialog may open. This is the second tap
      // of the row's name.
      newButton->click();
      QTest::qWait(100);
      QCOMPARE(visibleDialogs(), 0);
      server.release("POST", path);
    }
    // The button becomes usable again only together with a list that was read back. In the case
    // without an answer this shows the user whether the record was created after all.
    QVERIFY(waitUntil([&] { return server.requests("GET", path).size() >= 1 && newButton->isEnabled(); }));
    QTest::qWait(100);
    // No dialog comes back, unlike after a refusal. Offering the form again could create the same
    // record twice when the answer was lost but the request was not.
    QCOMPARE(visibleDialogs(), 0);
    const auto sent = server.requests("POST", path);
    // A dropped connection may be sent again by the network layer, same body.
    if (!dropped) QCOMPARE(sent.size(), 1);
    for (const auto& r : sent) QCOMPARE(r.body, sent[0].body);
    QCOMPARE(sent[0].body, appeal ? QByteArray(R"({"target_type":"user","target_id":0,"reason":"Please look again"})")
                                  : QByteArray(R"({"subject":"Card declined","content":"Top-up failed","category":"other"})"));
  }

  void ticketThread_data() {
    // The last column says whether a reply can be written. Only the exact word "closed" takes the
    // bar away.
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("replyBar");
    QTest::newRow("en open") << "en" << "open" << true;
    // The status is compared with its case, so "CLOSED" counts as any other status and the reply
    // bar stays.
    QTest::newRow("en CLOSED keeps the bar") << "en" << "CLOSED" << true;
    QTest::newRow("en closed") << "en" << "closed" << false;
    QTest::newRow("zh-CN open") << "zh-CN" << "open" << true;
    QTest::newRow("zh-CN closed") << "zh-CN" << "closed" << false;
  }
  // Opens a ticket from the list, checks how its thread is laid out, sends a reply where the
  // ticket allows it, and goes back to a list that must show a new status.
  void ticketThread() {
    QFETCH(QString, lang);
    QFETCH(QString, status);
    QFETCH(bool, replyBar);
    setLang(lang);
    fresh();
    const qint64 id = community->addTicket(
        "Withdrawal pending", status,
        {{"user", "My USDT withdrawal has been pending for two hours."},
         {"agent", "Thanks for waiting. The network is congested; it will go through within the hour."},
         {"user", "ok"}});
    ScreenHost host;
    auto* list = open(host, new ServiceTicketsPage);
    tap(list->findChild<ZrCard*>("ticketCard"));
    TicketDetailPage* page = nullptr;
    // The cast comes first and guards the second half of the condition: loading() is only asked
    // once the detail page is on top.
    QVERIFY(waitUntil([&] { return (page = qobject_cast<TicketDetailPage*>(host.app->topScreen())) && !page->loading(); }));
    QTest::qWait(50);
    QCOMPARE(barTitle(page), QString("Withdrawal pending"));
    QCOMPARE(page->replyBar()->isVisible(), replyBar);
    QList<QWidget*> bubbles = page->findChildren<QWidget*>("ticketBubble");
    QCOMPARE(bubbles.size(), 3);
    for (QWidget* b : bubbles) QVERIFY(b->width() <= TicketDetailPage::kBubbleMaxWidth);
    // A long message wraps inside its bubble instead of being cut.
    auto* longText = bubbles[1]->findChild<QLabel*>("bubbleText");
    // heightForWidth() gives the height the wrapped text needs at the label's present width. A
    // lower label would cut off the last lines.
    QVERIFY(longText->height() >= longText->heightForWidth(longText->width()));
    QVERIFY(bubbles[1]->height() > bubbles[2]->height());
    QVERIFY(bubbles[0]->property("mine").toBool());
    QVERIFY(!bubbles[1]->property("mine").toBool());
    // The user's own bubbles stand on the right and the agent's on the left, so the right edge of
    // the first lies further out.
    QVERIFY(bubbles[0]->geometry().right() > bubbles[1]->geometry().right());
    host.screenshot(shot(QString("community_ticket_%1").arg(status == "closed" ? "closed" : "open")));
    if (replyBar) {
      // A double tap sends one reply.
      server.on("POST", QString("/api/community/service/tickets/%1/messages").arg(id),
                delayed(Answer::json(QJsonObject{{"id", 9}}), 300));
      page->replyField()->setText("  any update?  ");
      QTest::keyClick(page->replyField(), Qt::Key_Return);  // Enter does not send
      QTest::qWait(50);
      tap(page->sendButton());
      // Falls within the 300 ms of the first request and must not send a second reply; the list of
      // bodies below holds just one.
      tap(page->sendButton());
      QVERIFY(!page->sendButton()->isEnabled());
      QVERIFY(waitUntil([&] { return !page->sending(); }));
      QCOMPARE(bodies(server, "POST", QString("/api/community/service/tickets/%1/messages").arg(id)),
               QList<QByteArray>{R"({"content":"any update?"})"});
      // The field is cleared only after a reply that was accepted; ticketReplyFailureAndFailedLoad
      // checks that a refused one stays.
      QCOMPARE(page->replyField()->text(), QString());
      // The first load and the one after the reply.
      QCOMPARE(server.requests("GET", QString("/api/community/service/tickets/%1").arg(id)).size(), 2);
    }
    // Closing the thread reloads the list.
    community->state().ticket(id)->insert("status", "resolved");
    host.app->pop(page);
    QVERIFY(waitUntil([&] { return labelTexts(list, "ticketStatus") == QStringList({zr::tr("svc_status") + ": resolved"}); }));
  }

  // A reload keeps the thread where the user is and its bubbles as they
  // are; the user's new reply is scrolled into view.
  void ticketThreadKeepsPlace() {
    // Forty messages make the thread much taller than the window, so there is room to scroll up
    // and down from the middle.
    fresh();
    QList<std::pair<QString, QString>> thread;
    for (int i = 0; i < 40; ++i)
      thread.append({i % 2 ? "agent" : "user", QString("message %1 about the pending withdrawal").arg(i)});
    const qint64 id = community->addTicket("Withdrawal pending", "open", thread);
    ScreenHost host;
    auto* page = open(host, new TicketDetailPage(id));
    QScrollArea* area = page->threadArea();
    QVERIFY(area);
    QScrollBar* bar = area->verticalScrollBar();
    // The thread's column grows over several layout passes after the load.
    QTRY_VERIFY(bar->maximum() > 600);
    // The middle is chosen because it shows both mistakes: a jump to the top as well as a jump to
    // the end.
    bar->setValue(bar->maximum() / 2);
    const int position = bar->value();
    // A QPointer becomes null when its widget is deleted. Bubbles built anew would look the same
    // on screen, but these pointers would show it.
    QList<QPointer<QWidget>> bubbles;
    for (QWidget* b : page->findChildren<QWidget*>("ticketBubble")) bubbles << b;
    QCOMPARE(bubbles.size(), 40);
    auto reload = TicketDetailPage::Testing::load(*page);
    QVERIFY(waitUntil([&] { return server.requests("GET", QString("/api/community/service/tickets/%1").arg(id)).size() == 2; }));
    QTest::qWait(100);
    // The scroll area itself must survive as well, since a new one would start at its own
    // position.
    QCOMPARE(page->threadArea(), area);
    QCOMPARE(bar->value(), position);
    for (const QPointer<QWidget>& b : bubbles) QVERIFY(b);
    page->replyField()->setText("any update?");
    tap(page->sendButton());
    // The reply is in the thread once the messages number 41, the 40 seeded and the new one.
    QVERIFY(waitUntil([&] { return !page->sending() && page->messages().size() == 41; }));
    QVERIFY(waitUntil([&] {
      const QList<QWidget*> now = page->findChildren<QWidget*>("ticketBubble");
      QWidget* last = now.isEmpty() ? nullptr : now.last();
      if (!last || last->findChild<QLabel*>("bubbleText")->text() != "any update?") return false;
      // Maps the last bubble into the coordinates of the visible part. The whole bubble has to be
      // inside, so one showing just its upper edge does not pass.
      const QRect inView(last->mapTo(area->viewport(), QPoint(0, 0)), last->size());
      return area->viewport()->rect().contains(inView);
    }));
    // Adding the reply kept the 40 older bubbles too; only the new one was built.
    for (const QPointer<QWidget>& b : bubbles) QVERIFY(b);
  }

  // A thread that could not be loaded has a general title and no bubbles, but a reply can still be
  // written. When that is refused, the text stays in the field and the button works again.
  void ticketReplyFailureAndFailedLoad() {
    fresh();
    server.on("GET", "/api/community/service/tickets/5", Answer::json(QJsonObject{{"detail", "gone"}}, 500));
    server.on("POST", "/api/community/service/tickets/5/messages", Answer::json(QJsonObject{{"detail", "Ticket locked"}}, 423));
    ScreenHost host;
    auto* page = open(host, new TicketDetailPage(5));
    QCOMPARE(barTitle(page), zr::tr("svc_title"));
    QVERIFY(page->replyBar()->isVisible());
    QVERIFY(page->findChildren<QWidget*>("ticketBubble").isEmpty());
    page->replyField()->setText("hello?");
    tap(page->sendButton());
    QVERIFY(waitUntil([&] { return host.notice() == "Ticket locked"; }));
    QVERIFY(waitUntil([&] { return !page->sending(); }));
    QCOMPARE(page->replyField()->text(), QString("hello?"));
    QVERIFY(page->sendButton()->isEnabled());
    // A second failure waits in line behind the message still shown.
    server.on("POST", "/api/community/service/tickets/5/messages", Answer::json(QJsonObject{{"detail", "Still locked"}}, 423));
    tap(page->sendButton());
    // The first message is still on screen, so the second is queued and does not replace it. The
    // lines below check that it keeps its own text and duration and appears once the first is
    // gone.
    QVERIFY(waitUntil([&] { return ZrToast::waitingIn(host.app.get()).size() == 1; }));
    QCOMPARE(host.notice(), QString("Ticket locked"));
    QCOMPARE(ZrToast::waitingIn(host.app.get())[0]->text(), QString("Still locked"));
    QCOMPARE(ZrToast::waitingIn(host.app.get())[0]->durationMs(), 4000);
    host.clearNotice();
    QVERIFY(waitUntil([&] { return host.notice() == "Still locked"; }));
  }

  // ------------------------------------------------------------ appeals

  void appeals() {
    // Checks the list of appeals first, then the dialog with a refused, an accepted and a blank
    // reason.
    QFETCH(QString, lang);
    setLang(lang);
    fresh();
    // Three shapes of record: with a decision, with an empty one, and without any status. They
    // give "resolved · restored", "pending" without a separator, and nothing after the status
    // label.
    community->state().appeals = QJsonArray{
        QJsonObject{{"reason", "My post about ETH staking was removed, but it only quoted public data.\nPlease review.\nThird line.\nFourth line."},
                    {"status", "resolved"}, {"decision", "restored"}},
        QJsonObject{{"reason", "Muted for spam by mistake"}, {"status", "pending"}, {"decision", ""}},
        QJsonObject{{"reason", "No status"}}};
    ScreenHost host;
    auto* page = open(host, new CommunityAppealsPage);
    const QString st = zr::tr("svc_status") + ": ";
    QCOMPARE(labelTexts(page, "appealStatus"),
             QStringList({st + QString::fromUtf8("resolved · restored"), st + "pending", st}));
    QVERIFY(page->findChildren<CmClampText*>("appealReason")[0]->isCut());
    host.screenshot(shot("community_appeals"));
    // Refused: the message, then the dialog again with the reason.
    server.on("POST", "/api/community/appeals", Answer::json(QJsonObject{{"detail", "Appeal limit reached"}}, 429));
    tap(page->newButton());
    ZrDialog* dialog = waitDialog(page, "appealDialog");
    QVERIFY(dialog);
    auto* field = dialog->findChild<QPlainTextEdit*>("appealField");
    // The limit is 1000, and one character more is typed to reach it from above.
    field->setPlainText(QString(1001, 'x'));
    QCOMPARE(field->toPlainText().size(), 1000);
    field->setPlainText("  Please look again  ");
    tap(dialog->findChild<QWidget*>("appealSubmit"));
    QVERIFY(waitUntil([&] { return host.notice() == "Appeal limit reached"; }));
    ZrDialog* again = nullptr;
    // As with tickets, the refused form comes back in a new dialog, so the old pointer is ruled
    // out.
    QVERIFY(waitUntil([&] {
      again = page->findChild<ZrDialog*>("appealDialog");
      return again && again != dialog && again->isVisible();
    }));
    QCOMPARE(again->findChild<QPlainTextEdit*>("appealField")->toPlainText(), QString("  Please look again  "));
    server.on("POST", "/api/community/appeals", Answer::json(QJsonObject{{"id", 3}}));
    // The list now answers with one appeal where the page shows three. The size of 1 awaited below
    // therefore means the reload has arrived.
    server.on("GET", "/api/community/appeals", Answer::json(QJsonArray{QJsonObject{{"reason", "Please look again"}, {"status", "pending"}}}));
    tap(again->findChild<QWidget*>("appealSubmit"));
    QVERIFY(waitUntil([&] { return page->appeals().size() == 1; }));
    // The dialog asks for no target; the type "user" with the id 0 is sent each time, and the
    // reason is trimmed.
    QCOMPARE(bodies(server, "POST", "/api/community/appeals").last(),
             QByteArray(R"({"target_type":"user","target_id":0,"reason":"Please look again"})"));
    // Blank: nothing at all.
    tap(page->newButton());
    dialog = waitDialog(page, "appealDialog");
    // A line break between spaces is blank as well, so not only empty text is held back.
    dialog->findChild<QPlainTextEdit*>("appealField")->setPlainText(" \n ");
    tap(dialog->findChild<QWidget*>("appealSubmit"));
    QTest::qWait(150);
    // The two requests are the refused appeal and the accepted one. The blank one added none.
    QCOMPARE(server.requests("POST", "/api/community/appeals").size(), 2);
  }
  void appeals_data() { topics_data(); }

  // ------------------------------------------------------------ announcements

  void announcements() {
    // Shows two announcements, then reloads a list that has become empty, which swaps the list for
    // the empty text.
    QFETCH(QString, lang);
    setLang(lang);
    fresh();
    QString longBody;
    // Eight lines, to show that an announcement is given in full where posts, drafts and appeals
    // are cut.
    for (int i = 1; i <= 8; ++i) longBody += QStringLiteral("Line %1 of the maintenance notice.\n").arg(i);
    community->state().announcements = QJsonArray{
        QJsonObject{{"title", "Community beta"}, {"body", longBody.trimmed()}},
        QJsonObject{{"body", QString::fromUtf8("社区守则已更新，请文明发言。")}}};
    ScreenHost host;
    auto* page = open(host, new CommunityAnnouncementsPage);
    // The second announcement has no title. Its title label is still there, with empty text.
    QCOMPARE(labelTexts(page, "announcementTitle"), QStringList({"Community beta", ""}));
    QCOMPARE(labelTexts(page, "announcementBody")[0], longBody.trimmed());
    QVERIFY(page->list());
    host.screenshot(shot("community_announcements"));
    // A refresh that brings nothing: the empty text, with no pull.
    community->state().announcements = QJsonArray();
    await(page->list()->refresh());
    QTest::qWait(50);
    QCOMPARE(labelText(page, "emptyText"), zr::tr("cm_no_announcements"));
    // The empty screen has no list to pull, and list() returns null to say so. Code that holds the
    // pointer from before the refresh must ask for it again.
    QVERIFY(!page->list());
    QVERIFY(!page->findChild<PullRefreshList*>());
  }
  void announcements_data() { topics_data(); }

  // ------------------------------------------------------------ keeping the place

  // Every community list screen keeps the user's place across a reload or
  // a change: the same scroll area at the same value, the focused control
  // still focused, and the rows of records that did not change are the
  // same widgets (only `gone` rows leave: a deleted record, a record that
  // changed and is shown anew).
  void listKeepsPlace_data() {
    // Each row names a screen, a change made to it and the number of row widgets that may go. The
    // change is done through the page's own methods, as named in the second column.
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("gone");
    QTest::newRow("notifications, pulled") << "notifications" << "pull" << 0;
    QTest::newRow("notifications, focused row marked read") << "notifications" << "mark one" << 0;
    QTest::newRow("notifications, all marked read") << "notifications" << "mark all" << 0;
    QTest::newRow("announcements, pulled") << "announcements" << "pull" << 0;
    QTest::newRow("drafts, last deleted") << "drafts" << "delete last" << 1;
    // The new appeal is put on top and the old rows move down. What is kept is the value of the
    // scroll bar, not the row at the top of the view, and no old row may be replaced.
    QTest::newRow("appeals, one more") << "appeals" << "new record" << 0;
    QTest::newRow("topics, reloaded") << "topics" << "reload" << 0;
    QTest::newRow("search, same query again") << "search" << "search again" << 0;
    QTest::newRow("profile, followed") << "profile" << "follow" << 0;
    QTest::newRow("profile, reloaded") << "profile" << "reload" << 0;
    // The ticket whose status changed is shown in a new card, so exactly one of the old widgets
    // goes and the other 29 stay.
    QTest::newRow("tickets, first ticket's status changed") << "tickets" << "status" << 1;
  }
  // Fills one screen with 30 records, scrolls to the middle and focuses a control there. It then
  // makes the change and compares the scroll position, the focus, the row widgets and the tab
  // order with what was noted before.
  void listKeepsPlace() {
    QFETCH(QString, screen);
    QFETCH(QString, change);
    QFETCH(int, gone);
    fresh();
    CommunityState& s = community->state();
    // Enough records to make the list more than 600 pixels longer than its view, which the check
    // of the scroll bar below needs.
    const int n = 30;
    for (int i = 0; i < n; ++i) {
      const QString line = QString("Record %1: funding flipped negative on the majors overnight").arg(i);
      if (screen == "notifications") community->addNotification({{"type", "comment"}, {"title", QString("Notice %1").arg(i)}, {"body", line}});
      if (screen == "announcements") s.announcements.append(QJsonObject{{"id", i + 1}, {"title", QString("Notice %1").arg(i)}, {"body", line}});
      if (screen == "drafts") community->addPost({{"draft", true}, {"title", QString("Draft %1").arg(i)}, {"body", line}});
      if (screen == "appeals") s.appeals.append(QJsonObject{{"reason", line}, {"status", "pending"}});
      if (screen == "topics") s.topics.append(QJsonObject{{"name", QString("Topic %1").arg(i)}, {"slug", QString("t%1").arg(i)}, {"post_count", i}});
      if (screen == "search" || screen == "profile") seedPost({{"title", QString("Post %1").arg(i)}, {"body", line}});
    }
    if (screen == "tickets")
      for (int i = 0; i < n; ++i) community->addTicket(QString("Ticket %1").arg(i), "open", {{"user", "hello"}});
    ScreenHost host;
    QWidget* page = nullptr;
    if (screen == "notifications") page = open(host, new CommunityNotificationsPage);
    if (screen == "announcements") page = open(host, new CommunityAnnouncementsPage);
    if (screen == "drafts") page = open(host, new CommunityDraftsPage);
    if (screen == "appeals") page = open(host, new CommunityAppealsPage);
    if (screen == "topics") page = open(host, new CommunityTopicsPage);
    if (screen == "profile") page = open(host, new UserProfilePage(21));
    if (screen == "tickets") page = open(host, new ServiceTicketsPage);
    if (screen == "search") {
      auto* search = host.push(new CommunitySearchPage);
      // The search screen puts the focus into its field by itself a little after it opens. Waiting
      // for that here keeps it from taking the focus away from the row chosen further down.
      QVERIFY(waitUntil([&] { return search->queryField()->hasFocus(); }));
      search->queryField()->setText("funding");
      await(CommunitySearchPage::Testing::search(*search));
      page = search;
    }
    QVERIFY(page);
    // A page can own more than one scroll area, so the visible one is taken. Asking again after
    // the change shows whether the page switched to another.
    const auto shownArea = [&]() -> QScrollArea* {
      for (QScrollArea* a : page->findChildren<QScrollArea*>())
        if (a->isVisible()) return a;
      return nullptr;
    };
    QPointer<QScrollArea> area = shownArea();
    QVERIFY(area);
    QWidget* content = area->widget();
    QScrollBar* bar = area->verticalScrollBar();
    // The column gets its full height over several layout passes. Half of an unfinished maximum
    // would not be the middle of the list.
    QTRY_VERIFY(bar->maximum() > 600);
    bar->setValue(bar->maximum() / 2);
    const int position = bar->value();
    // The rows, and a control of the first row wholly in view, focused.
    QList<QPointer<QWidget>> rows;
    QWidget* focusRow = nullptr;
    for (QObject* o : content->children()) {
      auto* w = qobject_cast<QWidget*>(o);
      // Only direct children that are shown count as rows; layouts and hidden helpers are left
      // out.
      if (!w || !w->isVisibleTo(content)) continue;
      rows << w;
      // The first child that begins at or below the scroll position. The minimum height passes
      // over thin separators and gaps, which have nothing to focus.
      if (!focusRow && w->y() >= position && w->height() > 20) focusRow = w;
    }
    QVERIFY(focusRow);
    QWidget* focused = focusRow;
    // If the row itself can be reached with Tab, it keeps the focus. Otherwise the first control
    // inside it that can is taken, such as a button on a draft.
    for (QWidget* w : focusRow->findChildren<QWidget*>())
      if (w->focusPolicy() & Qt::TabFocus && !(focusRow->focusPolicy() & Qt::TabFocus)) {
        focused = w;
        break;
      }
    focused->setFocus(Qt::TabFocusReason);
    QVERIFY(waitUntil([&] { return focused->hasFocus(); }));
    // Tells later whether the focused control was deleted, before anything is asked of it.
    QPointer<QWidget> focusGuard(focused);

    if (change == "pull") {
      server.clearRequests();
      // Checks the type first, since the static_cast on the next line relies on it.
      QVERIFY(qobject_cast<PullRefreshList*>(area.data()));
      await(static_cast<PullRefreshList*>(area.data())->refresh());
      QVERIFY(!server.requests("GET", screen == "notifications" ? "/api/community/notifications" : "/api/community/announcements").isEmpty());
    } else if (change == "mark one") {
      auto* notes = static_cast<CommunityNotificationsPage*>(page);
      // The row widget does not tell the id of its record, so the test goes by the title on it.
      // The titles "Notice 0" to "Notice 29" are distinct, which makes the match certain.
      const QString title = focusRow->findChild<QLabel*>("notificationTitle")->text();
      qint64 id = -1;
      for (const QJsonValue& v : notes->items())
        if (v.toObject().value("title").toString() == title) id = v.toObject().value("id").toInteger();
      QVERIFY(id > 0);
      const int dots = page->findChildren<QWidget*>("unreadDot").size();
      await(CommunityNotificationsPage::Testing::markOne(*notes, id));
      // Exactly one dot fewer, and the next check shows that it was the dot of this row. The row
      // is changed in place and not rebuilt.
      QCOMPARE(page->findChildren<QWidget*>("unreadDot").size(), dots - 1);
      QVERIFY(!focusRow->findChild<QWidget*>("unreadDot"));
    } else if (change == "mark all") {
      await(CommunityNotificationsPage::Testing::markAll(*static_cast<CommunityNotificationsPage*>(page)));
      QVERIFY(page->findChildren<QWidget*>("unreadDot").isEmpty());
    } else if (change == "delete last") {
      auto* drafts = static_cast<CommunityDraftsPage*>(page);
      await(CommunityDraftsPage::Testing::deleteDraft(*drafts, drafts->drafts().last().toObject()));
      QCOMPARE(drafts->drafts().size(), n - 1);
    } else if (change == "new record") {
      // The appeals seeded above have no id in their data, so the page must recognise their rows
      // by something else to keep them.
      s.appeals.prepend(QJsonObject{{"id", 500}, {"reason", "One more"}, {"status", "pending"}});
      await(CommunityAppealsPage::Testing::load(*static_cast<CommunityAppealsPage*>(page)));
      QCOMPARE(page->findChildren<QWidget*>("appealCard").size(), n + 1);
    } else if (change == "reload") {
      server.clearRequests();
      if (screen == "topics") await(CommunityTopicsPage::Testing::load(*static_cast<CommunityTopicsPage*>(page)));
      if (screen == "profile") await(UserProfilePage::Testing::load(*static_cast<UserProfilePage*>(page)));
      // A reload is a single request on both of these screens.
      QCOMPARE(server.requests().size(), 1);
    } else if (change == "search again") {
      // While it runs the results stay in view, without the spinner.
      auto* search = static_cast<CommunitySearchPage*>(page);
      // Sends the present results back unchanged, after 300 ms. The delay gives the checks below
      // time to look at the page while the search runs.
      server.on("GET", "/api/community/search?q=funding",
                delayed(Answer::json(QJsonObject{{"posts", search->posts()}, {"users", search->people()}}), 300));
      auto again = CommunitySearchPage::Testing::search(*search);
      QVERIFY(search->loading());
      QVERIFY(!page->findChild<QWidget*>("cmSpinner"));
      QCOMPARE(shownArea(), area.data());
      QVERIFY(waitUntil([&] { return !search->loading(); }));
      QCOMPARE(server.requests("GET", "/api/community/search").size(), 2);
    } else if (change == "follow") {
      await(UserProfilePage::Testing::toggleFollow(*static_cast<UserProfilePage*>(page)));
      // Nobody followed Mika before, so the count goes from 0 to 1 while the posts below stay as
      // they are.
      QCOMPARE(labelText(page->findChild<QWidget*>("statFollowers"), "statCount"), QString("1"));
    } else if (change == "status") {
      s.tickets.first().insert("status", "resolved");
      await(ServiceTicketsPage::Testing::load(*static_cast<ServiceTicketsPage*>(page)));
      QCOMPARE(labelTexts(page, "ticketStatus").first(), zr::tr("svc_status") + ": resolved");
    }
    // The new sizes reach the scroll bar.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // Only after the layout has run could a shorter or rebuilt list move the bar. Without this
    // step the old value would be read and the check would prove nothing.
    QCoreApplication::processEvents();
    QCOMPARE(shownArea(), area.data());
    QCOMPARE(bar->value(), position);
    QVERIFY(focusGuard);
    QVERIFY(focused->hasFocus());
    int left = 0;
    // A row counts as gone when it was deleted or taken out of the list's content. Rows that were
    // added do not matter here.
    for (const QPointer<QWidget>& w : rows)
      if (!w || w->parentWidget() != content) ++left;
    QCOMPARE(left, gone);
    // Tab goes through the rows' controls in the order they are shown.
    QList<QWidget*> stops;
    // The stops are all visible controls inside the rows that Tab can reach, including those of
    // rows added by the change.
    for (QWidget* w : content->findChildren<QWidget*>())
      if (w->focusPolicy() & Qt::TabFocus && w->isVisibleTo(content)) stops << w;
    // Shown order: by row, then left to right within a row.
    const auto place = [&](QWidget* w) {
      // Climbs from the control to the direct child of the content that holds it. The pair is
      // compared by the row's height in the list first and by the distance from the left second:
      // two buttons of one row share the first number and are ordered by the second. The control
      // must lie inside the content, or the climb would not end.
      QWidget* row = w;
      while (row->parentWidget() != content) row = row->parentWidget();
      return std::make_pair(row->y(), w->mapTo(content, QPoint()).x());
    };
    // A stable sort leaves controls with the same place, such as one nested in another, in the
    // order of the object tree.
    std::stable_sort(stops.begin(), stops.end(), [&](QWidget* a, QWidget* b) { return place(a) < place(b); });
    QList<QWidget*> tabbed;
    QWidget* next = page->nextInFocusChain();
    // The focus chain is a ring, so the walk starts after the page and ends on reaching it again.
    // The bound of 10000 steps stops it if the page should not come round.
    for (int guard = 0; next != page && guard < 10000; ++guard, next = next->nextInFocusChain())
      if (stops.contains(next)) tabbed << next;
    // Compares order as well as content. Rows that were kept and rows that are new have to be
    // linked in the order they are shown, or Tab would jump about.
    QCOMPARE(tabbed, stops);
    host.screenshot(shot("keeps_place_" + screen + "_" + QString(change).replace(' ', '_')));
    if (change == "search again") {
      // Another query is another list: the spinner while it runs, then its
      // results from the top.
      auto* search = static_cast<CommunitySearchPage*>(page);
      search->queryField()->setText("majors");
      auto other = CommunitySearchPage::Testing::search(*search);
      QVERIFY(page->findChild<QWidget*>("cmSpinner"));
      QVERIFY(waitUntil([&] { return !search->loading(); }));
      // The same area is shown again after the spinner, but its bar is back at 0: the place is
      // kept for the same query only.
      QCOMPARE(shownArea(), area.data());
      QCOMPARE(bar->value(), 0);
    }
  }

  // ------------------------------------------------------------ home actions

  void homeActionsOpenScreens_data() {
    QTest::addColumn<QString>("screen");
    for (const char* s : {"ServiceTicketsPage", "CommunitySearchPage", "CommunityAnnouncementsPage", "CommunityTopicsPage",
                          "CommunityDraftsPage", "CommunityNotificationsPage", "CommunityAppealsPage"})
      QTest::newRow(s) << QString(s);
  }
  void homeActionsOpenScreens() {
    // Builds each screen by the name in its row, without showing it. The object name must equal
    // the route's name. The pages get no parent here, so the test deletes them itself.
    QFETCH(QString, screen);
    QWidget* page = Routes::build(screen);
    QCOMPARE(page->objectName(), screen);
    delete page;
    // These two screens need an id. It is passed in the map under the key shown, and reading it
    // back proves that it reached the page.
    QWidget* profile = Routes::build("UserProfilePage", QVariantMap{{"userId", 21}});
    QCOMPARE(qobject_cast<UserProfilePage*>(profile)->userId(), 21);
    delete profile;
    QWidget* ticket = Routes::build("TicketDetailPage", QVariantMap{{"ticketId", 4}});
    QCOMPARE(qobject_cast<TicketDetailPage*>(ticket)->ticketId(), 4);
    delete ticket;
  }

  // Fills the user's own profile with counts and posts, one of them with no title and no comment
  // count, and takes the picture after checking the numbers.
  void ownProfileScreenshot() {
    QFETCH(QString, lang);
    setLang(lang);
    fresh();
    community->addUser(1, {{"alias", "demo"}, {"bio", QString::fromUtf8("Long-term BTC, short-term noise. 长期主义。")}});
    community->state().followers[1] = 128;
    community->state().following[1] = 42;
    community->addPost({{"author", QJsonObject{{"id", 1}, {"alias", "demo"}}}, {"title", "Weekly plan"},
                        {"body", "Bids at 62k, trims above 70k.\nNo leverage into CPI."}, {"like_count", 24}, {"comment_count", 5}});
    community->addPost({{"author", QJsonObject{{"id", 1}, {"alias", "demo"}}},
                        {"body", QString::fromUtf8("以太坊 Gas 费降到了年内低点。")}, {"like_count", 3}});
    ScreenHost host;
    auto* page = open(host, new UserProfilePage(1));
    QCOMPARE(labelText(page->findChild<QWidget*>("statFollowers"), "statCount"), QString("128"));
    // A missing comment count is shown as 0, in the same form as the others.
    QCOMPARE(labelTexts(page, "postMeta"), QStringList({QString::fromUtf8("♥ 24   💬 5"), QString::fromUtf8("♥ 3   💬 0")}));
    host.screenshot(shot("community_profile_own"));
  }
  void ownProfileScreenshot_data() { topics_data(); }
};

// Supplies main() with an application object for the widgets and runs the slots above. The class
// is declared in this source file, so the moc output with its meta-object is included right after.
QTEST_MAIN(TestCommunityScreens)
#include "test_community_screens.moc"
