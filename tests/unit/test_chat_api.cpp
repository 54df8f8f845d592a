// The chat client's reads and actions against the fake back-end: paths,
// bodies, the token, what each answer becomes, and how failures reach the
// caller or are swallowed (JSON error bodies, empty error bodies, refused
// connections). Also the call records and the missed-call count.
#include "fake_backend.h"
#include "fake_secure_store.h"
#include "services/chat/chat_api.h"
#include "services/net/api.h"
#include "session_fixture.h"
#include "test_util.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

using namespace zr;
using namespace zr::test;

namespace {

// Wraps the text in brackets before parsing, because a JSON document is read here as an array or
// object, while callers may pass any value. The text {"a":1} becomes [{"a":1}] and element 0 is
// the object again; a list passed in comes back as the inner list. Malformed text gives an empty
// array, so the result is an undefined value and not an error.
QJsonValue parse(const char* json) {
  return QJsonDocument::fromJson(QByteArray("[") + json + "]").array().at(0);
}

// Gives an address on this machine where nothing listens, so that a connection is refused at once
// instead of timing out. The probe lets the system pick a free port, notes it and closes again.
QString refusingBaseUrl() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost);
  // Read before close(), since a server that no longer listens reports port 0.
  const quint16 port = probe.serverPort();
  probe.close();
  return QStringLiteral("http://127.0.0.1:%1").arg(port);
}

}  // namespace

// All cases share one fake server and one login, made in initTestCase. Answers and recorded
// requests start afresh for each case, but the counters behind ChatApi are static and keep their
// value from one case to the next. A test that checks a counter therefore sets it first, to a
// value that the outcome under test would visibly change or keep.
class TestChatApi : public QObject {
  Q_OBJECT

  FakeBackend server;
  FakeSecureStore secure;
  // Made in initTestCase and held until the test object goes, so the same data folder serves every
  // case.
  std::unique_ptr<TempDataDir> data;

  // The client follows this variable during the run: a test that changes it sends its next request
  // to the new address.
  void useServer() { qputenv("ZR_BACKEND_URL", server.baseUrl().toUtf8()); }

 private slots:
  // The data folder and the secure store are in place before the login, which comes last because
  // it needs the running server and its address. The token given here is the one the Authorization
  // checks expect. A failed check in this function makes Qt Test skip all the cases.
  void initTestCase() {
    data = std::make_unique<TempDataDir>();
    secure.install();
    QVERIFY(server.start());
    useServer();
    QVERIFY(logIn(server, "tok-k", 3));
  }
  // Qt Test runs this before each test and before each row of a data-driven one. It points the
  // client back at the fake server, which the refused-connection rows need undone, and the exact
  // request counts below rely on the reset.
  void init() {
    useServer();
    server.reset();
  }

  void conversationsSetTheUnreadSum() {
    // Starts at 0, so the sum checked below can only come from this read.
    ChatApi::unreadCount().setValue(0);
    server.on("GET", "/api/chat/conversations", Answer::json(parse(R"([
        {"id":5,"unread_count":2},{"id":"4","unread_count":"3"},7,{"id":1}])")));
    const QList<Conversation> list = await(ChatApi::conversations());
    QCOMPARE(list.size(), 4);
    QCOMPARE(list[0].id, 5);  // the server's order
    QCOMPARE(list[1].id, 4);
    QCOMPARE(list[2].id, 0);  // not an object: every field its default
    // 2 from the number, 3 from the text "3", and 0 each from the item that is no object and the
    // one without a count.
    QCOMPARE(ChatApi::unreadCount().value(), 5);
    const auto sent = server.requests("GET", "/api/chat/conversations");
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].header("Authorization"), QByteArray("Bearer tok-k"));
  }

  // A failed read reaches the caller and leaves the badge alone.
  void conversationFailures_data() {
    QTest::addColumn<int>("kind");  // 0 JSON error body, 1 empty error body, 2 refused
    // The end of the expected message, as the check uses endsWith. The refused row never reads it.
    QTest::addColumn<QString>("message");
    QTest::newRow("JSON error body") << 0 << "busy";
    // With no body to take a detail from, the message ends in the status code in parentheses.
    QTest::newRow("empty error body") << 1 << "(502)";
    QTest::newRow("refused connection") << 2 << "";
  }
  void conversationFailures() {
    QFETCH(int, kind);
    QFETCH(QString, message);
    // Neither 0 nor a sum from the server, so a failed read that cleared or recomputed the badge
    // would show.
    ChatApi::unreadCount().setValue(9);
    if (kind == 0) server.on("GET", "/api/chat/conversations", Answer::json(QJsonObject{{"detail", "busy"}}, 500));
    if (kind == 1) server.on("GET", "/api/chat/conversations", Answer::empty(502));
    if (kind == 2) qputenv("ZR_BACKEND_URL", refusingBaseUrl().toUtf8());
    std::exception_ptr other;
    // The result is set only when an ApiException was thrown; a failure of another type lands in
    // other.
    auto failure = awaitFailure<ApiException>(ChatApi::conversations(), &other);
    if (kind == 2) {
      QVERIFY(!failure);
      QVERIFY(other);
      // No HTTP answer arrived, so there is no status to report and the failure has a type of its
      // own.
      QVERIFY_THROWS_EXCEPTION(NetworkException, std::rethrow_exception(other));
    } else {
      QVERIFY(failure);
      QVERIFY2(failure->message.endsWith(message), qPrintable(failure->message));
    }
    QCOMPARE(ChatApi::unreadCount().value(), 9);
  }

  void messagePages() {
    // Registered without a query, this answer serves both reads below, whose queries differ. The
    // lookup of recorded requests ignores the query in the same way, while each record keeps the
    // full path.
    server.on("GET", "/api/chat/conversations/12/messages",
              Answer::json(parse(R"([{"id":60,"content":"b"},{"id":"59","content":"a"}])")));
    const QList<ChatMessage> newest = await(ChatApi::messages(12));
    QCOMPARE(newest.size(), 2);
    // The text id is read as a number, and the page keeps the server's order, newest first.
    QCOMPARE(newest[1].id, 59);
    (void)await(ChatApi::messages(12, 120));
    const auto sent = server.requests("GET", "/api/chat/conversations/12/messages");
    QCOMPARE(sent.size(), 2);
    // Without a second argument the query has no before_id at all, not an empty or zero one.
    QCOMPARE(sent[0].path, QByteArray("/api/chat/conversations/12/messages?limit=50"));
    QCOMPARE(sent[1].path, QByteArray("/api/chat/conversations/12/messages?limit=50&before_id=120"));
  }

  // Each action: its verb, path and body.
  void actions_data() {
    // Selects the case in the switch of actions, so the numbers in both places must stay in step.
    QTest::addColumn<int>("op");
    QTest::addColumn<QByteArray>("verb");
    QTest::addColumn<QString>("path");
    // Empty means the body is not compared.
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("markRead") << 0 << QByteArray("POST") << "/api/chat/conversations/7/read"
                              << QByteArray(R"({"message_id":31})");
    QTest::newRow("deleteConversation") << 1 << QByteArray("DELETE")
                                        << "/api/chat/conversations/7" << QByteArray();
    // The toggles post an empty JSON object, not an empty body.
    QTest::newRow("toggleMute") << 2 << QByteArray("POST") << "/api/chat/conversations/7/mute"
                                << QByteArray("{}");
    QTest::newRow("togglePin") << 3 << QByteArray("POST") << "/api/chat/conversations/7/pin"
                               << QByteArray("{}");
    QTest::newRow("unblockUser") << 4 << QByteArray("DELETE") << "/api/chat/blocks/44"
                                 << QByteArray();
  }
  void actions() {
    QFETCH(int, op);
    QFETCH(QByteArray, verb);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    server.on(verb, path, Answer::json(QJsonObject{{"pinned", true}, {"muted", false}}));
    QJsonObject answer;
    // A number without a case leaves the answer empty, and the check for "pinned" then fails
    // instead of passing unnoticed.
    switch (op) {
      case 0: answer = await(ChatApi::markRead(7, 31)); break;
      case 1: answer = await(ChatApi::deleteConversation(7)); break;
      case 2: answer = await(ChatApi::toggleMute(7)); break;
      case 3: answer = await(ChatApi::togglePin(7)); break;
      case 4: answer = await(ChatApi::unblockUser(44)); break;
    }
    QCOMPARE(answer.value("pinned"), QJsonValue(true));
    const auto sent = server.requests(verb, path);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].header("Authorization"), QByteArray("Bearer tok-k"));
    if (!body.isEmpty()) QCOMPARE(sent[0].body, body);
  }

  void peerReadMarks_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("mark");  // "-": none
    QTest::newRow("number") << R"({"peer_last_read_message_id":88})" << "88";
    QTest::newRow("text") << R"({"peer_last_read_message_id":"89"})" << "89";
    QTest::newRow("null") << R"({"peer_last_read_message_id":null})" << "-";
    QTest::newRow("absent") << R"({})" << "-";
  }
  void peerReadMarks() {
    QFETCH(QString, answer);
    QFETCH(QString, mark);
    server.on("GET", "/api/chat/conversations/3/read-state", Answer::json(parse(answer.toUtf8())));
    const auto read = await(ChatApi::peerReadState(3));
    // Turned into text so that a missing mark differs from any number, 0 included. Null and absent
    // both end up as "-".
    QCOMPARE(read ? QString::number(*read) : QStringLiteral("-"), mark);
  }

  // Members and friends come back as typed lists, join requests as the raw JSON array, so the user
  // inside a request is reached by its keys.
  void listsOfPeople() {
    server.on("GET", "/api/chat/conversations/3/members", Answer::json(parse(
        R"([{"id":1,"username":"o","role":"owner"},{"id":"2","nickname":"Ad","role":"admin"}])")));
    server.on("GET", "/api/chat/conversations/3/join-requests",
              Answer::json(parse(R"([{"id":5,"user":{"username":"zed"}}])")));
    server.on("GET", "/api/chat/friends", Answer::json(parse(R"([{"id":8,"username":"f"}])")));
    const QList<GroupMember> members = await(ChatApi::members(3));
    QCOMPARE(members.size(), 2);
    QVERIFY(members[0].isOwner());
    // This member has no username; the nickname alone is enough for the name.
    QCOMPARE(members[1].displayName(), QString("Ad"));
    const QJsonArray joins = await(ChatApi::joinRequests(3));
    QCOMPARE(joins.at(0).toObject().value("user").toObject().value("username"), QJsonValue("zed"));
    const QList<ChatUser> friends = await(ChatApi::friends());
    QCOMPARE(friends.size(), 1);
    QCOMPARE(friends[0].id, 8);
  }

  // Never fails: bad answers and errors give the empty set.
  void onlineFriends_data() {
    QTest::addColumn<int>("kind");  // 0 answer below, 1 empty error body, 2 refused
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QList<qint64>>("ids");
    // 3, "4" and 5.0 are read as whole numbers. The unreadable "xx" is not dropped but becomes 0,
    // hence the 0 in the expected list.
    QTest::newRow("mixed readings") << 0 << R"({"online_ids":[3,"4",5.0,"xx"]})"
                                    << QList<qint64>{0, 3, 4, 5};
    QTest::newRow("null list") << 0 << R"({"online_ids":null})" << QList<qint64>{};
    QTest::newRow("JSON error") << 0 << R"({"detail":"no"})" << QList<qint64>{};
    QTest::newRow("empty error body") << 1 << "" << QList<qint64>{};
    QTest::newRow("refused connection") << 2 << "" << QList<qint64>{};
  }
  void onlineFriends() {
    QFETCH(int, kind);
    QFETCH(QString, answer);
    QFETCH(QList<qint64>, ids);
    // An answer containing "detail" is sent with status 500, any other with 200.
    if (kind == 0)
      server.on("GET", "/api/chat/friends/online",
                Answer::json(parse(answer.toUtf8()), answer.contains("detail") ? 500 : 200));
    if (kind == 1) server.on("GET", "/api/chat/friends/online", Answer::empty(500));
    if (kind == 2) qputenv("ZR_BACKEND_URL", refusingBaseUrl().toUtf8());
    const QSet<qint64> online = await(ChatApi::friendsOnline());
    QList<qint64> sorted = online.values();
    // A set has no fixed order, so its values are sorted before the comparison.
    std::sort(sorted.begin(), sorted.end());
    QCOMPARE(sorted, ids);
  }

  // Unlike conversations, where a text id is accepted, this list is decoded strictly. A null or
  // absent nickname is still allowed.
  void blockList() {
    server.on("GET", "/api/chat/blocks", Answer::json(parse(
        R"([{"user_id":4,"username":"a","nickname":null},{"user_id":5,"username":"b","nickname":"B"}])")));
    const QList<BlockedUser> ok = await(ChatApi::blockedUsers());
    QCOMPARE(ok.size(), 2);
    QCOMPARE(ok[1].displayName(), QString("B"));
    // One item with a text id fails the whole list.
    server.on("GET", "/api/chat/blocks", Answer::json(parse(
        R"([{"user_id":4,"username":"a"},{"user_id":"5","username":"b"}])")));
    QVERIFY(awaitFailure<DecodeException>(ChatApi::blockedUsers()).has_value());
  }

  // Fields may be absent, as in the second call with only a status, but a field of the wrong type
  // or an item that is no object fails the whole list. Errors from the server reach the caller
  // too.
  void callList() {
    // The path includes the query here, so the answer also pins the limit the client asks for.
    server.on("GET", "/api/chat/calls?limit=50", Answer::json(parse(
        R"([{"id":1,"call_id":"c1","direction":"out","status":"answered","peer":{"id":4,"username":"x"},
            "created_at":1700000000000,"duration_sec":30},{"status":"missed"}])")));
    const QList<CallRecord> calls = await(CallApi::calls()).items;
    QCOMPARE(calls.size(), 2);
    QVERIFY(calls[0].isOutgoing());
    QCOMPARE(calls[0].durationSec, 30);
    QVERIFY(calls[1].isMissed());
    // The first item is valid; the peer given as text in the second is what fails the list.
    server.on("GET", "/api/chat/calls?limit=50",
              Answer::json(parse(R"([{"status":"missed"},{"peer":"bob"}])")));
    QVERIFY(awaitFailure<DecodeException>(CallApi::calls()).has_value());
    server.on("GET", "/api/chat/calls?limit=50", Answer::json(parse(R"([{"status":"missed"},3])")));
    QVERIFY(awaitFailure<DecodeException>(CallApi::calls()).has_value());
    server.on("GET", "/api/chat/calls?limit=50", Answer::json(QJsonObject{{"detail", "nope"}}, 403));
    QVERIFY(awaitFailure<ApiException>(CallApi::calls()).has_value());
  }

  void unreadCalls_data() {
    QTest::addColumn<int>("kind");  // 0 answer below, 1 empty error body, 2 refused
    QTest::addColumn<QString>("answer");
    // Expected both as the returned value and as the missed-call counter afterwards.
    QTest::addColumn<int>("count");
    QTest::newRow("real") << 0 << R"({"count":3.0})" << 3;
    QTest::newRow("text") << 0 << R"({"count":"3"})" << 3;
    // A successful answer without a usable count overwrites the counter with 0; only a failed read
    // keeps the 6 set beforehand.
    QTest::newRow("missing") << 0 << R"({})" << 0;
    QTest::newRow("letters") << 0 << R"({"count":"many"})" << 0;
    QTest::newRow("JSON error keeps it") << 0 << R"({"detail":"x"})" << 6;
    QTest::newRow("empty error body keeps it") << 1 << "" << 6;
    QTest::newRow("refused keeps it") << 2 << "" << 6;
  }
  void unreadCalls() {
    QFETCH(int, kind);
    QFETCH(QString, answer);
    QFETCH(int, count);
    ChatApi::missedCalls().setValue(6);
    if (kind == 0)
      server.on("GET", "/api/chat/calls/unread",
                Answer::json(parse(answer.toUtf8()), answer.contains("detail") ? 500 : 200));
    if (kind == 1) server.on("GET", "/api/chat/calls/unread", Answer::empty(500));
    if (kind == 2) qputenv("ZR_BACKEND_URL", refusingBaseUrl().toUtf8());
    QCOMPARE(await(CallApi::callsUnread()), count);
    QCOMPARE(ChatApi::missedCalls().value(), count);
  }

  // Marking calls as seen swallows a server error, since a thrown one would end the test at the
  // first await. The counter drops to 0 only once the server has accepted the request.
  void callsSeen() {
    ChatApi::missedCalls().setValue(4);
    server.on("POST", "/api/chat/calls/seen", Answer::json(QJsonObject{{"detail", "x"}}, 500));
    await(CallApi::markCallsSeen());
    QCOMPARE(ChatApi::missedCalls().value(), 4);
    server.on("POST", "/api/chat/calls/seen", Answer::json(QJsonObject{{"ok", true}}));
    await(CallApi::markCallsSeen());
    QCOMPARE(ChatApi::missedCalls().value(), 0);
    const auto sent = server.requests("POST", "/api/chat/calls/seen");
    // The failed attempt is recorded as well, and it is not repeated by the client: two calls, two
    // requests.
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent[1].body, QByteArray("{}"));
  }
};

// The generated main creates the application object before the test object, which Qt's networking
// needs. The moc file is included after the class because a Q_OBJECT class defined in a .cpp has
// no header for moc's output to include.
QTEST_MAIN(TestChatApi)
#include "test_chat_api.moc"
