// The chat screen against the fake messenger and its event socket: the open
// sequence, live moves and counts, reloads for unknown conversations, removal
// from a group, the single automatic retry, the event rules, and the pin,
// mute and delete or leave actions through the sheet and the dialog.
#include "core/tr.h"
#include "fake_messenger.h"
#include "frame/screens_registry.h"
#include "pages/chat/chat_conversation_page.h"
#include "pages/chat/chat_home_ui.h"
#include "pages/chat/chat_page.h"
#include "pages/chat/chat_ui.h"
#include "screen_host.h"
#include "services/chat/chat_api.h"
#include "services/chat/chat_db.h"
#include "services/chat/chat_ws.h"
#include "testing/chat_page_testing.h"
#include "ui/bottom_sheet.h"
#include "ui/navigator.h"

#include <QJsonDocument>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

using namespace zr;
using namespace zr::test;

namespace {

constexpr qint64 kMe = 7;
const QString kToken = QStringLiteral("tok-chat-me");

// The order is kept, so comparing the result with a list checks both which conversations are there
// and how they are sorted.
QList<qint64> ids(const QList<Conversation>& list) {
  QList<qint64> out;
  for (const Conversation& c : list) out << c.id;
  return out;
}

// Accepts connections and drops them at once, answering nothing.
class DroppingServer : public QTcpServer {
 public:
  // No port is given to listen(), so the system picks a free one and baseUrl() reads it back from
  // serverPort().
  DroppingServer() {
    listen(QHostAddress::LocalHost);
    QObject::connect(this, &QTcpServer::newConnection, this, [this] {
      // One newConnection signal can stand for several waiting connections, so the loop takes them
      // until none is left.
      while (QTcpSocket* s = nextPendingConnection()) {
        // abort() closes the socket at once without sending anything, so the client sees a broken
        // connection instead of an HTTP status.
        s->abort();
        s->deleteLater();
      }
    });
  }
  QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(serverPort()); }
};

// Returns a pointer to the list's element, not a copy, and null when the conversation isn't
// listed. Look it up again after anything that may change the list, as the tests do after each
// event.
const Conversation* find(const ChatPage* page, qint64 id) {
  for (const Conversation& c : page->conversations())
    if (c.id == id) return &c;
  return nullptr;
}

}  // namespace

// The server, the login and the database last for the whole run, while each test gets a freshly
// seeded messenger. A test drives the page in three ways: through HTTP answers, through events
// pushed over the socket, and through ChatPage::Testing, which calls the page's own steps
// directly. Work that goes through the event loop is awaited with waitUntil() before it is
// checked.
class TestChatPage : public QObject {
  Q_OBJECT

  FakeBackend server;
  FakeSecureStore secure;
  std::unique_ptr<TempDataDir> data;
  std::unique_ptr<FakeMessenger> messenger;
  // Conversations in the server's order: newest activity first.
  qint64 withAnn = 0, withBo = 0, withCy = 0, desk = 0;

  // The counts used by the tests come from here: one message from someone else in the desk, cy's
  // and bo's chats gives a total of 3 unread, and the desk has 4 members (8 as creator, plus 7, 9
  // and 10).
  void seed() {
    messenger = std::make_unique<FakeMessenger>();
    messenger->addUser(kMe, "me", "Me", kToken);
    messenger->addUser(8, "ann", "Ann");
    messenger->addUser(9, "bo", "");
    messenger->addUser(10, "cy", "Cy");
    messenger->makeFriends(kMe, 8);
    messenger->makeFriends(kMe, 9);
    messenger->setOnline(8, true);
    // This request and the missed call below are what make both header badges read 1 in opening().
    messenger->addFriendRequest(10, kMe);
    messenger->addCall(kMe, 8, "in", "missed", 0, QDateTime::currentDateTimeUtc());
    // An hour back, so even the latest seeded message (t0 + 180 s) is older than whatever a test
    // posts live.
    const QDateTime t0 = QDateTime::currentDateTimeUtc().addSecs(-3600);
    desk = messenger->createGroup("Desk", 8, {kMe, 9, 10});
    withCy = messenger->createDirect(kMe, 10);
    withBo = messenger->createDirect(kMe, 9);
    withAnn = messenger->createDirect(kMe, 8);
    messenger->seedMessage(desk, 8, "gm", t0);
    messenger->seedMessage(withCy, 10, "hey", t0.addSecs(60));
    messenger->seedMessage(withBo, 9, "yo", t0.addSecs(120));
    // The user's own message comes last here and has no read mark, so this chat adds nothing to
    // the unread total and starts with read == false, which eventRules() depends on.
    messenger->seedMessage(withAnn, kMe, "hi ann", t0.addSecs(180));
    messenger->attach(server);
  }

  ChatPage* open(ScreenHost& host) {
    auto* page = host.push(new ChatPage);
    // Waits for the list only. The counters, the online friends and the socket may still be on
    // their way, so tests that need them wait for them separately.
    waitUntil([&] { return !page->loading(); });
    return page;
  }
  // Call this before pushing an event through the messenger: a push only reaches the page once the
  // user's socket is open.
  bool socketOpen() {
    return waitUntil([&] { return messenger->openSockets(kMe) > 0; });
  }

 private slots:
  void initTestCase() {
    // The data directory and the secure store must be in place before the login and ChatDb::init()
    // below.
    data = std::make_unique<TempDataDir>();
    secure.install();
    QVERIFY(server.start());
    // The address is known only after start(). It is set through the environment, which lets
    // failingFirstLoad() point the client elsewhere in the middle of the run.
    qputenv("ZR_BACKEND_URL", server.baseUrl().toUtf8());
    QVERIFY(logIn(server, kToken, kMe, "me"));
    await(ChatDb::init());
    registerScreens();
  }

  void init() {
    // Reset comes before seed(), because seed() ends by attaching the new messenger to the server.
    server.reset();
    seed();
    // The three counters are shared by the whole process, so values left by the previous test
    // would otherwise show up in this one.
    ChatApi::unreadCount().setValue(0);
    ChatApi::friendRequestCount().setValue(0);
    ChatApi::missedCalls().setValue(0);
    // failingFirstLoad() shortens this shared delay, so it is put back for the tests that follow.
    ChatPage::Testing::retryDelayMs() = ChatPage::kRetryDelayMs;
  }
  void cleanup() {
    // The socket is closed while the messenger it talks to still exists.
    ChatWs::instance().disconnect();
    messenger.reset();
  }

  // Opening loads the list, the requests and who is online, starts the
  // 30-second refresh of the online friends only, and reads both badges.
  void opening() {
    ScreenHost host;
    ChatPage* page = open(host);
    QCOMPARE(ids(page->conversations()), (QList<qint64>{withAnn, withBo, withCy, desk}));
    QVERIFY(!page->error());
    // The badge counts arrive apart from the list, so each one is polled here.
    QVERIFY(waitUntil([&] { return ChatApi::missedCalls().value() == 1; }));
    QVERIFY(waitUntil([&] { return ChatApi::friendRequestCount().value() == 1; }));
    // Bo is a friend too but offline, so only ann's id is expected.
    QVERIFY(waitUntil([&] { return page->onlineFriends() == QSet<qint64>{8}; }));
    QCOMPARE(page->refreshTimer().interval(), 30000);
    QVERIFY(page->refreshTimer().isActive());
    QCOMPARE(ChatApi::unreadCount().value(), 3);  // one each from cy, bo and the desk
    QVERIFY(socketOpen());
    // The header badges follow the counters.
    auto* friends = page->findChild<HeaderAction*>("friendsButton");
    auto* calls = page->findChild<HeaderAction*>("callsButton");
    QCOMPARE(friends->badgeText(), QString("1"));
    QCOMPARE(calls->badgeText(), QString("1"));
    host.screenshot("chat_page_list");
  }

  // A live message from someone else moves its conversation to the front and
  // counts it; the user's own one from another device moves it uncounted and
  // unread; one for an unlisted conversation reloads the list.
  void liveMessages() {
    ScreenHost host;
    ChatPage* page = open(host);
    QVERIFY(socketOpen());
    messenger->postMessage(withCy, 10, "news!");
    QVERIFY(waitUntil([&] { return page->conversations().first().id == withCy; }));
    QCOMPARE(ids(page->conversations()), (QList<qint64>{withCy, withAnn, withBo, desk}));
    // Cy's chat started with 1 unread, so this message makes 2, and the total goes from 3 to 4.
    QCOMPARE(page->conversations().first().unreadCount, 2);
    QCOMPARE(page->conversations().first().lastMessage->content, QString("news!"));
    // The read flag is absent, not false, on a message from someone else; it has a value only on
    // the user's own.
    QVERIFY(!page->conversations().first().lastMessage->read.has_value());
    QCOMPARE(ChatApi::unreadCount().value(), 4);

    messenger->postMessage(desk, kMe, "from my phone");
    QVERIFY(waitUntil([&] { return page->conversations().first().id == desk; }));
    const Conversation& d = page->conversations().first();
    // The desk keeps the 1 unread it was seeded with: sending from another device neither adds to
    // the count nor clears it.
    QCOMPARE(d.unreadCount, 1);
    QVERIFY(d.lastMessage->isMine);
    QVERIFY(d.lastMessage->read == std::optional<bool>(false));
    QCOMPARE(ChatApi::unreadCount().value(), 4);

    const int loads = page->loadCount();
    const qint64 fresh = messenger->createDirect(kMe, 9);
    messenger->postMessage(fresh, 9, "new chat");
    // Waits for the row as well as the load count, so the check of the order below looks at the
    // reloaded list.
    QVERIFY(waitUntil([&] { return page->loadCount() == loads + 1 && find(page, fresh); }));
    QCOMPARE(page->conversations().first().id, fresh);  // the server's order after a reload
  }

  // Being removed drops the row, shows a notice, wipes the group's cached messages and takes its
  // unread count off the total.
  void removedFromGroup() {
    ScreenHost host;
    ChatPage* page = open(host);
    QVERIFY(socketOpen());
    const QJsonObject cached{{"id", 900}, {"content", "old"}};
    // Something must be in the cache first, or the check that it is empty afterwards would prove
    // nothing.
    ChatDb::saveMessage(desk, cached, ChatDb::epoch());
    QCOMPARE(ChatDb::messagesFor(desk).size(), 1);
    messenger->removeMember(desk, kMe);
    QVERIFY(waitUntil([&] { return !find(page, desk); }));
    QCOMPARE(host.notice(), zr::tr("chat_removed_from_group"));
    QVERIFY(ChatDb::messagesFor(desk).isEmpty());
    // The total was 3 and the desk held 1 of them.
    QCOMPARE(ChatApi::unreadCount().value(), 2);
  }

  // One automatic retry per opening, whatever the failure looks like.
  void failingFirstLoad_data() {
    QTest::addColumn<int>("kind");
    QTest::newRow("JSON error body") << 0;
    QTest::newRow("empty error body") << 1;
    QTest::newRow("dropped connection") << 2;
  }
  void failingFirstLoad() {
    QFETCH(int, kind);
    // Checks the real delay here, since the next line replaces it for this test.
    QCOMPARE(ChatPage::kRetryDelayMs, 5000);
    ChatPage::Testing::retryDelayMs() = 150;  // the same single retry, sooner
    Answer failure = Answer::json(QJsonObject{{"detail", "down"}}, 500);
    if (kind == 1) failure = Answer::empty(502);
    server.on("GET", "/api/chat/conversations", failure);
    // Declared before the host, so it outlives the page that may be connecting to it.
    DroppingServer dropping;
    if (kind == 2) qputenv("ZR_BACKEND_URL", dropping.baseUrl().toUtf8());
    ScreenHost host;
    auto* page = host.push(new ChatPage);
    QVERIFY(waitUntil([&] { return page->error(); }));
    QVERIFY(page->findChild<QWidget*>("failure"));
    QVERIFY(page->retryScheduled());
    QVERIFY(waitUntil([&] { return page->loadCount() == 2; }));
    QTest::qWait(600);  // well past another retry delay
    // 600 ms is four times the shortened delay of 150 ms, so a second automatic retry would have
    // shown as a third load.
    QCOMPARE(page->loadCount(), 2);
    QVERIFY(page->error());
    host.screenshot(QStringLiteral("chat_page_failed_%1").arg(kind));
    // The reload button runs the load again; now the server answers.
    qputenv("ZR_BACKEND_URL", server.baseUrl().toUtf8());
    // Reset drops the failing answer along with the messenger's own, so the messenger has to be
    // attached again before the button is pressed.
    server.reset();
    messenger->attach(server);
    auto* retry = page->findChild<QPushButton*>("retryButton");
    QVERIFY(retry);
    retry->click();
    QVERIFY(waitUntil([&] { return !page->error(); }));
    QCOMPARE(page->conversations().size(), 4);
  }

  // The rules of "read", "group_updated" and "member_*" on the listed
  // conversations (user 7; ann's direct chat ends with the user's message).
  void eventRules_data() {
    QTest::addColumn<QString>("event");  // "$D" desk id, "$A" ann's chat id, "$L" its last message id
    QTest::addColumn<QString>("field");  // "read", "members", "name", "reload"
    QTest::addColumn<QString>("expected");
    QTest::newRow("read equal marks read")
        << R"({"type":"read","conversation_id":$A,"message_id":$L})" << "read" << "true";
    QTest::newRow("read newer marks read")
        << R"({"type":"read","conversation_id":$A,"message_id":99999})" << "read" << "true";
    QTest::newRow("read without id marks read") << R"({"type":"read","conversation_id":$A})" << "read"
                                                << "true";
    // An id below the last message leaves it unread, while a missing id, as in the row above,
    // counts as having read everything.
    QTest::newRow("read older stays unread")
        << R"({"type":"read","conversation_id":$A,"message_id":1})" << "read" << "false";
    // The quotes turn the id into a JSON string, which matches no conversation, so nothing
    // changes.
    QTest::newRow("read with text conversation id")
        << R"({"type":"read","conversation_id":"$A"})" << "read" << "false";
    // A given count replaces the old one and loses its fraction: 9.8 becomes 9.
    QTest::newRow("member added with count")
        << R"({"type":"member_added","conversation_id":$D,"member_count":9.8})" << "members" << "9";
    // With no count the page adds one itself: 4 + 1 = 5.
    QTest::newRow("member added without count")
        << R"({"type":"member_added","conversation_id":$D})" << "members" << "5";
    // A count that is present but not a number is neither used nor replaced by adding one, so the
    // 4 stays.
    QTest::newRow("member added with text count")
        << R"({"type":"member_added","conversation_id":$D,"member_count":"9"})" << "members" << "4";
    QTest::newRow("someone else removed")
        << R"({"type":"member_removed","conversation_id":$D,"user_id":9})" << "members" << "3";
    QTest::newRow("removed without user id")
        << R"({"type":"member_removed","conversation_id":$D})" << "members" << "4";
    QTest::newRow("renamed") << R"({"type":"group_updated","conversation_id":$D,"name":"Night"})"
                             << "name" << "Night";
    QTest::newRow("empty name ignored") << R"({"type":"group_updated","conversation_id":$D,"name":""})"
                                        << "name" << "Desk";
    // Being added to an unlisted group means the list is out of date, so it reloads; a removal
    // from an unlisted one, as in the next row, has nothing to change.
    QTest::newRow("member added elsewhere reloads")
        << R"({"type":"member_added","conversation_id":4242})" << "reload" << "1";
    QTest::newRow("removed elsewhere is ignored")
        << R"({"type":"member_removed","conversation_id":4242,"user_id":7})" << "reload" << "0";
    QTest::newRow("message without conversation id is ignored")
        << R"({"type":"message","message":{"id":5}})" << "reload" << "0";
  }
  void eventRules() {
    QFETCH(QString, event);
    QFETCH(QString, field);
    QFETCH(QString, expected);
    ScreenHost host;
    ChatPage* page = open(host);
    const Conversation* ann = find(page, withAnn);
    QVERIFY(ann->lastMessage->read == std::optional<bool>(false));
    event.replace("$D", QString::number(desk)).replace("$A", QString::number(withAnn));
    event.replace("$L", QString::number(ann->lastMessage->id));
    const int loads = page->loadCount();
    // The event goes straight to the handler, not through the socket, so its effect on the list
    // can be checked on the next line.
    ChatPage::Testing::onWsEvent(*page, QJsonDocument::fromJson(event.toUtf8()).object());
    if (field == "read") {
      QCOMPARE(find(page, withAnn)->lastMessage->read.value_or(false) ? "true" : "false", expected);
    } else if (field == "members") {
      QCOMPARE(QString::number(find(page, desk)->memberCount), expected);
    } else if (field == "name") {
      QCOMPARE(find(page, desk)->displayName(), expected);
    } else {
      // Gives an unwanted reload time to start, so the rows that expect 0 mean something.
      QTest::qWait(50);
      QCOMPARE(QString::number(page->loadCount() - loads), expected);
    }
  }

  // "read" never touches a group; a member count never goes below 0; a
  // "friend_request" refreshes who is online and leaves the count to the shell.
  void eventEdges() {
    ScreenHost host;
    ChatPage* page = open(host);
    QVERIFY(socketOpen());
    // The last message must be the user's own: only then does it carry a read flag that the event
    // could wrongly set.
    messenger->postMessage(desk, kMe, "mine in the group");
    QVERIFY(waitUntil([&] { return page->conversations().first().id == desk; }));
    ChatPage::Testing::onWsEvent(*page, QJsonObject{{"type", "read"}, {"conversation_id", desk}});
    QVERIFY(find(page, desk)->lastMessage->read == std::optional<bool>(false));
    // Six removals against 4 members: the count goes 3, 2, 1, 0 and then stays at 0. The same user
    // id is used each time, as the page counts events and doesn't track who left.
    for (int i = 0; i < 6; ++i)
      ChatPage::Testing::onWsEvent(*page, QJsonObject{{"type", "member_removed"}, {"conversation_id", desk}, {"user_id", 9}});
    QCOMPARE(find(page, desk)->memberCount, 0);
    const int before = ChatApi::friendRequestCount().value();
    const int onlineReads = int(server.requests("GET", "/api/chat/friends/online").size());
    messenger->pushTo(kMe, QJsonObject{{"type", "friend_request"}, {"from_user_id", 9}});
    QVERIFY(waitUntil([&] {
      return server.requests("GET", "/api/chat/friends/online").size() == onlineReads + 1;
    }));
    QCOMPARE(ChatApi::friendRequestCount().value(), before);
  }

  // Pin and mute through the sheet take the server's new state and keep the
  // order; delete removes the chat and its cache; leaving a group the server
  // refuses shows the failure and keeps it.
  void actions() {
    ScreenHost host;
    ChatPage* page = open(host);
    // Opens the sheet for one conversation and presses the row with the given name. It takes the
    // last sheet shown, so an earlier one should have finished closing first; the waits of
    // kAnimationMs + 50 between calls see to that.
    auto choose = [&](qint64 id, const char* row) {
      Conversation c = *find(page, id);
      auto acting = ChatPage::Testing::conversationActions(*page, c);
      BottomSheet* sheet = nullptr;
      QVERIFY(waitUntil([&] {
        const auto shown = BottomSheet::shownIn(page);
        sheet = shown.isEmpty() ? nullptr : shown.last();
        return sheet != nullptr;
      }));
      auto* button = sheet->findChild<QPushButton*>(QString("action_") + row);
      QVERIFY(button);
      button->click();
    };
    choose(withCy, "pin");
    QVERIFY(waitUntil([&] { return find(page, withCy)->pinned; }));
    QVERIFY(messenger->pinned(withCy, kMe));
    // Cy's chat is pinned but still third: the page doesn't move it to the front by itself.
    QCOMPARE(ids(page->conversations()), (QList<qint64>{withAnn, withBo, withCy, desk}));
    // The sheet names what the row will do now.
    {
      auto acting = ChatPage::Testing::conversationActions(*page, *find(page, withCy));
      QVERIFY(waitUntil([&] { return !BottomSheet::shownIn(page).isEmpty(); }));
      BottomSheet* sheet = BottomSheet::shownIn(page).last();
      // The row keeps its object name and only its label switches, because the chat is pinned by
      // now.
      QCOMPARE(sheet->findChild<QPushButton*>("action_pin")->accessibleName(), zr::tr("chat_unpin"));
      QCOMPARE(sheet->findChild<QPushButton*>("action_delete")->accessibleName(),
               zr::tr("chat_delete_conversation"));
      QVERIFY(sheet->findChild<ChatGlyph*>("glyph_pin"));
      QTest::qWait(BottomSheet::kAnimationMs + 50);
      host.screenshot("chat_page_actions");
      sheet->finish();
      QTest::qWait(BottomSheet::kAnimationMs + 50);
    }
    choose(withBo, "mute");
    QVERIFY(waitUntil([&] { return find(page, withBo)->muted; }));

    // Delete with confirmation.
    ChatDb::saveMessage(withBo, QJsonObject{{"id", 1}}, ChatDb::epoch());
    QTest::qWait(BottomSheet::kAnimationMs + 50);
    choose(withBo, "delete");
    QDialog* dialog = nullptr;
    QVERIFY(waitUntil([&] { return (dialog = page->findChild<QDialog*>("confirmDelete")) != nullptr; }));
    dialog->findChild<QAbstractButton*>("confirmButton")->click();
    QVERIFY(waitUntil([&] { return !find(page, withBo); }));
    QVERIFY(ChatDb::messagesFor(withBo).isEmpty());

    // Leaving a group the user owns is refused by the server.
    QTest::qWait(BottomSheet::kAnimationMs + 50);
    const qint64 mine = messenger->createGroup("Mine", kMe, {8});
    messenger->seedMessage(mine, 8, "x", QDateTime::currentDateTimeUtc());
    // The new group isn't in the page's list until this load, and choose() needs to find it there.
    await(ChatPage::Testing::load(*page));
    choose(mine, "delete");
    QVERIFY(waitUntil([&] { return (dialog = page->findChild<QDialog*>("confirmDelete")) != nullptr; }));
    dialog->findChild<QAbstractButton*>("confirmButton")->click();
    QVERIFY(waitUntil([&] { return host.notice() == zr::tr("chat_leave_failed"); }));
    QVERIFY(find(page, mine));
  }

  // Opening a conversation clears its count first; closing it reloads.
  void openingAConversation() {
    ScreenHost host;
    ChatPage* page = open(host);
    const int loads = page->loadCount();
    auto opening = ChatPage::Testing::openConversation(*page, *find(page, withCy));
    // Checked right after the call with no wait, so the count must be cleared before the opening
    // first pauses. The total drops from 3 to 2 along with it.
    QCOMPARE(find(page, withCy)->unreadCount, 0);
    QCOMPARE(ChatApi::unreadCount().value(), 2);
    ChatConversationPage* conv = nullptr;
    QVERIFY(waitUntil([&] { return (conv = host.app->findChild<ChatConversationPage*>()) != nullptr; }));
    QCOMPARE(conv->conversation().id, withCy);
    QVERIFY(waitUntil([&] { return !conv->loading(); }));
    Navigator::instance()->pop(conv);
    // Exactly one load more than before the opening, started by the closing of the conversation.
    QVERIFY(waitUntil([&] { return page->loadCount() == loads + 1; }));
  }
};

QTEST_MAIN(TestChatPage)
#include "test_chat_page.moc"
