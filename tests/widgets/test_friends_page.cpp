// The friends screen against the fake messenger: its tabs and the requests
// badge, the debounced user search with its newest-reply rule, the relation
// controls, sending, accepting and rejecting requests, deleting a friend and
// opening the direct conversation.
#include "core/l10n.h"
#include "core/tr.h"
#include "fake_messenger.h"
#include "frame/screens_registry.h"
#include "pages/chat/chat_conversation_page.h"
#include "pages/chat/friends_page.h"
#include "screen_host.h"
#include "services/chat/chat_api.h"
#include "services/chat/chat_db.h"
#include "services/chat/chat_ws.h"
#include "testing/friends_page_testing.h"
#include "ui/lazy_row_list.h"
#include "ui/navigator.h"
#include "ui/zr_pill.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

using namespace zr;
using namespace zr::test;

namespace {

// The same id, name and token go to the fake messenger in seed() and to logIn() in initTestCase().
// They must be changed together, or the page would ask as a user the messenger does not know.
constexpr qint64 kMe = 7;
const QString kToken = QStringLiteral("tok-friends-me");

// Joins name and relation into one string, such as "trader_ann:friend", so a single comparison
// checks who is listed, in which order and with which relation.
QStringList names(const QList<ChatUser>& users) {
  QStringList out;
  for (const ChatUser& u : users) out << u.username + QLatin1Char(':') + u.relation;
  return out;
}

// Returns the texts of the labels called name that are not hidden below root. Comparing the whole
// list with one expected text also proves that no second label of that name is showing, for
// instance an "emptyText" on another tab.
QStringList visibleTexts(QWidget* root, const QString& name) {
  QCoreApplication::processEvents();  // widgets added to shown layouts show on the next turn
  QStringList out;
  for (QLabel* l : root->findChildren<QLabel*>(name))
    if (l->isVisibleTo(root)) out << l->text();
  return out;
}

}  // namespace

// One server and one login serve the whole class, while init() gives each test a new messenger.
// Tests press real widgets where the gesture matters. Elsewhere they call FriendsPage::Testing,
// which starts a page step directly and returns something await() can wait for. An answer set with
// server.on() takes the place of the messenger's own for that path, which is how failures and slow
// replies are scripted.
class TestFriendsPage : public QObject {
  Q_OBJECT

  FakeBackend server;
  FakeSecureStore secure;
  std::unique_ptr<TempDataDir> data;
  std::unique_ptr<FakeMessenger> messenger;

  // Gives user 7 one person in each relation: 8 is a friend, 9 was asked, 10 is asking, 11 is a
  // stranger. Four tests search for "trader" or part of such a name, so user 12 has another prefix
  // and must stay out of those results. Users 9 and 11 have an empty display name, which makes the
  // page fall back to the username.
  void seed() {
    messenger = std::make_unique<FakeMessenger>();
    messenger->addUser(kMe, "trader_me", "Me", kToken);
    messenger->addUser(8, "trader_ann", "Ann");
    messenger->addUser(9, "trader_bo", "");
    messenger->addUser(10, "trader_cy", "Cy");
    messenger->addUser(11, "trader_dee", "");
    messenger->addUser(12, "quant_eve", "Eve");
    messenger->makeFriends(kMe, 8);
    // The first argument is the user who asks, the second the one who is asked. Swapping them
    // turns "outgoing" into "incoming".
    messenger->addFriendRequest(kMe, 9);   // sent
    messenger->addFriendRequest(10, kMe);  // received
    // The messenger can still be changed after this: tabsAndBadge() and acceptAndReject() add
    // users and requests later and expect the page to load them.
    messenger->attach(server);
  }

  // Returns once both first loads, friends and requests, have ended. A test that wants a scripted
  // first answer must therefore set it before calling this.
  FriendsPage* open(ScreenHost& host) {
    auto* page = host.push(new FriendsPage);
    waitUntil([&] { return !page->friendsLoading() && !page->requestsLoading(); });
    return page;
  }
  // Counts searches whatever their text: the path is matched without its query, so "?q=trader" is
  // included. The count starts afresh with each test.
  int searches() { return int(server.requests("GET", "/api/chat/users/search").size()); }

 private slots:
  // Runs once, before the first test. The server is started before its address is read, and the
  // address is in the environment before logIn() makes use of the server.
  void initTestCase() {
    data = std::make_unique<TempDataDir>();
    secure.install();
    QVERIFY(server.start());
    qputenv("ZR_BACKEND_URL", server.baseUrl().toUtf8());
    QVERIFY(logIn(server, kToken, kMe, "trader_me"));
    await(ChatDb::init());
    registerScreens();
  }
  // Runs before each test and each data row. The server is reset first, because seed() then
  // attaches the new messenger to it. The request counter and the language are process-wide, so a
  // count of 120 or zh-CN from an earlier test would otherwise carry over.
  void init() {
    server.reset();
    seed();
    ChatApi::friendRequestCount().setValue(0);
    L10n::instance().setCode("en");
  }
  // Runs after a failed test too. The socket object outlives the test, so it is disconnected
  // before the messenger goes away.
  void cleanup() {
    ChatWs::instance().disconnect();
    messenger.reset();
  }

  // The three tabs keep what they hold; the requests chip counts incoming
  // requests without a cap; the load sets the chat badge counter.
  void tabsAndBadge() {
    // Ids 100 to 218 make 119 askers; with the seeded request from user 10 the page must count
    // 120. They are added before open(), so the first load already holds them.
    for (qint64 id = 100; id < 219; ++id) {
      messenger->addUser(id, QStringLiteral("asker%1").arg(id));
      messenger->addFriendRequest(id, kMe);
    }
    ScreenHost host;
    FriendsPage* page = open(host);
    // Tab 0 is the friends list, 1 the requests and 2 the search; the "friendTab" button names use
    // the same numbers.
    QCOMPARE(page->tab(), 0);
    QCOMPARE(page->friends().size(), 1);
    // A count above 99 shows that the badge prints the full number and not a shortened form.
    QCOMPARE(visibleTexts(page, "requestsBadge"), QStringList{"120"});
    QCOMPARE(ChatApi::friendRequestCount().value(), 120);
    page->findChild<QPushButton*>("friendTab2")->click();
    page->searchField()->setText("trader");
    page->findChild<QPushButton*>("friendTab1")->click();
    // findChildren() also finds hidden widgets, so this counts the rows built, not the rows in
    // view. All 120 exist at once, so this list does not build its rows on demand.
    QCOMPARE(page->findChildren<QWidget*>("incomingRow").size(), 120);
    QCOMPARE(page->findChildren<QWidget*>("outgoingRow").size(), 1);
    page->findChild<QPushButton*>("friendTab2")->click();
    QCOMPARE(page->searchField()->text(), QString("trader"));
  }

  // The "both" row uses the seeded requests; the other two replace the server's answer.
  void requestsTab_data() {
    QTest::addColumn<bool>("incoming");
    QTest::addColumn<bool>("outgoing");
    QTest::newRow("both") << true << true;
    QTest::newRow("only sent") << false << true;
    QTest::newRow("none") << false << false;
  }
  void requestsTab() {
    QFETCH(bool, incoming);
    QFETCH(bool, outgoing);
    // Set before open(), because the page reads the requests in its first load. In the "both" case
    // the messenger answers with user 10 as incoming and user 9 as outgoing.
    if (!incoming) server.on("GET", "/api/chat/friends/requests",
                             Answer::json(QJsonObject{{"incoming", QJsonArray()},
                                                      {"outgoing", outgoing ? QJsonArray{QJsonObject{{"id", 9}, {"username", "trader_bo"}}}
                                                                            : QJsonArray()}}));
    ScreenHost host;
    FriendsPage* page = open(host);
    page->selectTab(1);
    // A title without rows must be absent from the widget tree, not merely hidden, since
    // findChild() would still find a hidden one.
    QCOMPARE(bool(page->findChild<QLabel*>("incomingTitle")), incoming);
    QCOMPARE(bool(page->findChild<QLabel*>("outgoingTitle")), outgoing);
    // With no incoming request there is no badge label at all, rather than one that reads "0".
    QCOMPARE(page->findChildren<QLabel*>("requestsBadge").isEmpty(), !incoming);
    if (!incoming && !outgoing) QCOMPARE(visibleTexts(page, "emptyText"), QStringList{zr::tr("frd_no_requests")});
    if (incoming) host.screenshot("friends_requests_en");
  }

  // Typing quickly sends one search, 300 ms after the last change, for the
  // text as it stood then; a letter typed and deleted sends nothing.
  void debouncedSearch() {
    ScreenHost host;
    FriendsPage* page = open(host);
    page->selectTab(2);
    QCOMPARE(visibleTexts(page, "emptyText"), QStringList{zr::tr("frd_search_prompt")});
    // The waits below are chosen against this interval, so they must be changed along with it.
    QCOMPARE(page->searchTimer().interval(), 300);
    QTest::keyClicks(page->searchField(), "tr");
    QTest::qWait(120);
    QTest::keyClicks(page->searchField(), "ader");
    QVERIFY(page->searchTimer().isActive());
    // At this point about 270 ms have passed since "tr" and 150 ms since the last letter. Both are
    // below 300, so no request may have gone out yet.
    QTest::qWait(150);
    QCOMPARE(searches(), 0);
    // The flag turns true once the reply has been taken in, so the results can be compared right
    // after it.
    QVERIFY(waitUntil([&] { return page->searched(); }));
    QCOMPARE(searches(), 1);
    QCOMPARE(server.requests("GET", "/api/chat/users/search").first().path,
             QByteArray("/api/chat/users/search?q=trader"));
    // The user's own account is listed too, with the relation "self", while quant_eve does not
    // match "trader".
    QCOMPARE(names(page->results()),
             (QStringList{"trader_me:self", "trader_ann:friend", "trader_bo:outgoing", "trader_cy:incoming",
                          "trader_dee:none"}));
    // A row's control is named "relation_" plus the relation, so this proves that all five
    // relations get a control of their own.
    for (const char* control : {"relation_self", "relation_friend", "relation_outgoing", "relation_incoming",
                                "relation_none"})
      QVERIFY2(page->findChild<QWidget*>(control), control);
    host.screenshot("friends_search_en");

    // A letter typed and taken back, and blanks only: no request, the prompt.
    page->searchField()->clear();
    // The prompt returns without waiting for the debounce interval.
    QCOMPARE(visibleTexts(page, "emptyText"), QStringList{zr::tr("frd_search_prompt")});
    QTest::keyClicks(page->searchField(), "x");
    QTest::keyClick(page->searchField(), Qt::Key_Backspace);
    QTest::keyClicks(page->searchField(), "   ");
    // 450 ms is longer than the 300 ms interval, so a search armed by the "x" or the blanks would
    // have been sent by now. The count stays at the one search for "trader".
    QTest::qWait(450);
    QCOMPARE(searches(), 1);
    QVERIFY(!page->searched());
  }

  // Only the newest search fills the results; an emptied field drops the
  // replies on their way.
  void lateReplies() {
    ScreenHost host;
    FriendsPage* page = open(host);
    page->selectTab(2);
    // The messenger has no user 99, so a row named "stale" could come from the slow reply alone.
    Answer slow = Answer::json(QJsonArray{QJsonObject{{"id", 99}, {"username", "stale"}}});
    slow.delayMs = 500;
    // The query is part of this path, so the delay applies to "slow" only and "quant" is still
    // answered by the messenger at once.
    server.on("GET", "/api/chat/users/search?q=slow", slow);
    // Calls the search directly, past the debounce timer, and does not await it: the second search
    // has to start while this one is still running.
    auto first = FriendsPage::Testing::doSearch(*page, "slow");
    await(FriendsPage::Testing::doSearch(*page, "quant"));
    QCOMPARE(names(page->results()), QStringList{"quant_eve:none"});
    // Longer than the 500 ms delay, so the old reply has arrived by the next check and must have
    // been dropped.
    QTest::qWait(650);
    QCOMPARE(names(page->results()), QStringList{"quant_eve:none"});
    QVERIFY(page->searched());
    QVERIFY(!page->searching());

    // Emptying the field while a search runs: the reply changes nothing.
    auto second = FriendsPage::Testing::doSearch(*page, "slow");
    QVERIFY(page->searching());
    // The search was started without typing, so the field is still empty, and clearing an empty
    // QLineEdit signals no change. The "x" gives clear() something to remove.
    page->searchField()->setText("x");
    page->searchField()->clear();
    // The page gives up the search as soon as the field is empty, not when the reply arrives.
    QVERIFY(!page->searching());
    QTest::qWait(650);
    QVERIFY(page->results().isEmpty());
    QVERIFY(!page->searched());
    QCOMPARE(visibleTexts(page, "emptyText"), QStringList{zr::tr("frd_search_prompt")});

    // A failed search keeps the earlier rows and sets the searched flag.
    await(FriendsPage::Testing::doSearch(*page, "quant"));
    // Set after the "quant" search, so the page has rows to keep when the "trader" search then
    // fails with status 500.
    server.on("GET", "/api/chat/users/search", Answer::json(QJsonObject{{"detail", "down"}}, 500));
    await(FriendsPage::Testing::doSearch(*page, "trader"));
    QCOMPARE(names(page->results()), QStringList{"quant_eve:none"});
    QVERIFY(page->searched());
    // A failed search is silent: no notice is shown, unlike a failed send, reject or open.
    QCOMPARE(host.notice(), QString());
  }

  // A request from a search row: the notice, then the row's "Sent" pill with
  // the same name; a refused one shows the failure.
  void sendFromSearch() {
    ScreenHost host;
    FriendsPage* page = open(host);
    page->selectTab(2);
    // "dee" matches user 11 alone, so the list has one row and the button found below belongs to
    // it.
    await(FriendsPage::Testing::doSearch(*page, "dee"));
    auto* add = page->findChild<QPushButton*>("relation_none");
    QVERIFY(add);
    add->click();
    QVERIFY(waitUntil([&] { return host.notice() == zr::tr("frd_request_sent"); }));
    // Checked straight after the notice, so the page must have changed the row by the time it
    // shows the notice.
    QCOMPARE(names(page->results()), QStringList{"trader_dee:outgoing"});
    auto* pill = page->findChild<ZrPill*>("relation_outgoing");
    // The visibility check matters because findChild() would return a hidden pill as well.
    QVERIFY(pill && pill->isVisibleTo(page));
    // User 11 has no display name, so the username is shown, and changing the relation must not
    // lose it.
    QCOMPARE(visibleTexts(page, "userName"), QStringList{"trader_dee"});
    QVERIFY(messenger->hasFriendRequest(kMe, 11));
    const RecordedRequest sent = server.requests("POST", "/api/chat/friends/request").last();
    QCOMPARE(sent.body, QByteArray(R"({"to_user_id":11})"));

    // Set after the first request succeeded; from here the server refuses further ones with 403.
    server.on("POST", "/api/chat/friends/request", Answer::json(QJsonObject{{"detail", "Blocked"}}, 403));
    // A hand-made user is enough for this call: quant_eve is not among the results on the page.
    ChatUser eve;
    eve.id = 12;
    eve.username = "quant_eve";
    await(FriendsPage::Testing::sendRequest(*page, eve));
    QCOMPARE(host.notice(), zr::tr("frd_send_failed"));
  }

  // A second tap on a user's friend action while the first is under way
  // sends nothing: one request each.
  void friendActionOnce_data() {
    // Each query finds one user, so the named button is the only one of its kind. The body shows
    // that the two actions send the id under different keys, to_user_id and from_user_id.
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("add, double tap") << "dee" << "relation_none" << "/api/chat/friends/request"
                                     << QByteArray(R"({"to_user_id":11})");
    QTest::newRow("accept, double tap") << "cy" << "relation_incoming" << "/api/chat/friends/accept"
                                        << QByteArray(R"({"from_user_id":10})");
  }
  void friendActionOnce() {
    QFETCH(QString, query);
    QFETCH(QString, button);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    ScreenHost host;
    FriendsPage* page = open(host);
    page->selectTab(2);
    await(FriendsPage::Testing::doSearch(*page, query));
    // Drops what opening and searching sent, so that the count at the end covers the taps alone.
    server.clearRequests();
    // With -1 the answer is held back until release(), which keeps the first action under way for
    // as long as the test needs.
    server.delay("POST", path, -1);
    auto* action = page->findChild<QPushButton*>(button);
    QVERIFY(action);
    action->click();
    // Waits until the first request has reached the server, so the second click surely falls while
    // it is unanswered.
    QVERIFY(waitUntil([&] { return server.heldCount("POST", path) == 1; }));
    action->click();
    QTest::qWait(100);
    server.release("POST", path);
    // The notice marks the end of the first action. The short wait after it gives a second
    // request, if one had been queued, time to show up.
    QVERIFY(waitUntil([&] { return !host.notice().isEmpty(); }));
    QTest::qWait(100);
    const auto sent = server.requests("POST", path);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].body, body);
  }

  // Accepting (from the requests tab or a search row) reloads friends and
  // requests; the search row keeps its accept button. Rejecting reloads the
  // requests only.
  void acceptAndReject() {
    ScreenHost host;
    FriendsPage* page = open(host);
    page->selectTab(2);
    await(FriendsPage::Testing::doSearch(*page, "cy"));
    server.clearRequests();
    page->findChild<QPushButton*>("relation_incoming")->click();
    // Both parts are needed: friends going from one to two proves the friends reload, and the
    // emptied incoming list proves the requests reload.
    QVERIFY(waitUntil([&] { return page->friends().size() == 2 && page->requests().incoming.isEmpty(); }));
    QCOMPARE(host.notice(), zr::tr("frd_accepted"));
    QCOMPARE(server.requests("POST", "/api/chat/friends/accept").first().body, QByteArray(R"({"from_user_id":10})"));
    QVERIFY(page->findChild<QPushButton*>("relation_incoming"));
    QVERIFY(messenger->areFriends(kMe, 10));

    // Added in the messenger only, so the page learns of this request through the explicit
    // loadRequests() below.
    messenger->addUser(13, "late_asker");
    messenger->addFriendRequest(13, kMe);
    await(FriendsPage::Testing::loadRequests(*page));
    page->selectTab(1);
    // Taken after the accept has reloaded the friends, so any increase would come from the reject.
    // The count must not include /api/chat/friends/requests, which a reject does reload.
    const int friendLoads = int(server.requests("GET", "/api/chat/friends").size());
    // User 10 has been accepted, so the one incoming row left is that of user 13.
    page->findChild<QWidget*>("incomingRow")->findChild<QPushButton*>("rejectFriend")->click();
    QVERIFY(waitUntil([&] { return page->requests().incoming.isEmpty(); }));
    QCOMPARE(host.notice(), zr::tr("frd_rejected"));
    QCOMPARE(int(server.requests("GET", "/api/chat/friends").size()), friendLoads);
    // A second answer to the same request fails.
    await(FriendsPage::Testing::reject(*page, 13));
    QCOMPARE(host.notice(), zr::tr("frd_op_failed"));
  }

  // Delete asks first; cancel keeps the friend, confirm removes the row and
  // then tells so.
  void deleteFriend() {
    ScreenHost host;
    FriendsPage* page = open(host);
    // A copy, because the page's own list is empty by the end of the test.
    ChatUser ann = page->friends().first();
    // Not awaited: the step stays open until a dialog button is pressed, and the test presses it
    // below.
    auto deleting = FriendsPage::Testing::confirmDeleteFriend(*page, ann);
    ZrDialog* dialog = waitDialog(page, "deleteFriend");
    QVERIFY(dialog);
    QVERIFY(buttonWithText(dialog, zr::tr("delete")));
    dialog->findChild<QAbstractButton*>("cancelButton")->click();
    // Leaves time for a DELETE to go out, so that its absence means something.
    QTest::qWait(50);
    QCOMPARE(page->friends().size(), 1);
    QVERIFY(server.requests("DELETE", "/api/chat/friends/8").isEmpty());

    // Asking again after a cancel must work and brings up a dialog that has to be looked up anew.
    auto again = FriendsPage::Testing::confirmDeleteFriend(*page, ann);
    dialog = waitDialog(page, "deleteFriend");
    dialog->findChild<QAbstractButton*>("confirmButton")->click();
    QVERIFY(waitUntil([&] { return page->friends().isEmpty(); }));
    QCOMPARE(host.notice(), zr::tr("frd_deleted"));
    QVERIFY(!messenger->areFriends(kMe, 8));
    QCOMPARE(visibleTexts(page, "emptyText"), QStringList{zr::tr("frd_no_friends")});
  }

  // A tap on a friend opens the direct conversation (created when missing);
  // a failure shows its notice.
  void openDirect() {
    ScreenHost host;
    FriendsPage* page = open(host);
    host.screenshot("friends_list_en");
    // The first friend is user 8, the only one seeded. The test watches for the conversation page
    // instead of awaiting this step.
    auto opening = FriendsPage::Testing::openDirect(*page, page->friends().first());
    ChatConversationPage* conv = nullptr;
    // The lambda stores what it finds, so conv is set when the wait succeeds. The search starts at
    // the app, because the conversation is a screen of its own and not a child of the friends
    // page.
    QVERIFY(waitUntil([&] { return (conv = host.app->findChild<ChatConversationPage*>()) != nullptr; }));
    QCOMPARE(conv->conversation().otherUser->id, qint64(8));
    QCOMPARE(server.requests("POST", "/api/chat/conversations/direct").first().body,
             QByteArray(R"({"other_user_id":8})"));
    // Returns to the friends page before the failing case is tried on it.
    Navigator::instance()->pop(conv);
    QTest::qWait(50);
    ChatUser ghost;
    // No user has this id, so the conversation cannot be created and the failure notice must
    // appear.
    ghost.id = 4040;
    await(FriendsPage::Testing::openDirect(*page, ghost));
    QCOMPARE(host.notice(), zr::tr("frd_open_failed"));
  }

  // The rows of the lazy friends list keep their gestures: a click opens the
  // direct conversation, a right click asks to delete the friend.
  void rowGestures() {
    ScreenHost host;
    FriendsPage* page = open(host);
    // The list builds rows on demand, and with a single friend that is row 0 alone. rowWidget(0)
    // relies on that row having been built.
    QCOMPARE(page->friendList()->builtRows(), QList<int>{0});
    QWidget* row = page->friendList()->rowWidget(0);
    QCOMPARE(row->objectName(), QString("friendRow"));
    // The row is announced by the display name "Ann", not by the username "trader_ann".
    QCOMPARE(row->accessibleName(), QString("Ann"));
    // The right click comes first, since the left click leaves this page for the conversation.
    QTest::mouseClick(row, Qt::RightButton, {}, row->rect().center());
    // A guarded pointer, because the dialog may be deleted once it closes. The wait below accepts
    // either a deleted or a hidden dialog, so the left click is made with none in the way.
    QPointer<ZrDialog> dialog = waitDialog(page, "deleteFriend");
    QVERIFY(dialog);
    dialog->findChild<QAbstractButton*>("cancelButton")->click();
    QVERIFY(waitUntil([&] { return !dialog || !dialog->isVisible(); }));
    QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    ChatConversationPage* conv = nullptr;
    QVERIFY(waitUntil([&] { return (conv = host.app->findChild<ChatConversationPage*>()) != nullptr; }));
    QCOMPARE(conv->conversation().otherUser->id, qint64(8));
    Navigator::instance()->pop(conv);
  }

  // Produces pictures and compares nothing. The language is set before the page is built; init()
  // sets it back to "en" for any test that follows.
  void screenshotsZh() {
    L10n::instance().setCode("zh-CN");
    ScreenHost host;
    FriendsPage* page = open(host);
    host.screenshot("friends_list_zh-CN");
    page->selectTab(2);
    await(FriendsPage::Testing::doSearch(*page, "trader"));
    host.screenshot("friends_search_zh-CN");
  }
};

// The class with Q_OBJECT lives in this .cpp, so the generated .moc has to be included below it or
// the program would not link.
QTEST_MAIN(TestFriendsPage)
#include "test_friends_page.moc"
