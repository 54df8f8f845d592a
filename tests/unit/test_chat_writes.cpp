// The chat client's writes against the fake back-end: the method, path and
// exact body (or none) of every operation, what the answers become, the
// query encoding of the searches, and the multipart upload with its own
// failure texts, its safe part header, no log-out on 401 and no token
// without a session.
#include "fake_backend.h"
#include "fake_secure_store.h"
#include "services/account/auth_store.h"
#include "services/chat/chat_api.h"
#include "services/net/api.h"
#include "session_fixture.h"
#include "test_util.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include <functional>

using namespace zr;
using namespace zr::test;

namespace {

using Op = std::function<void()>;

// Runs an operation to its end, ignoring what it gives or throws.
template <typename T>
void run(QCoro::Task<T>&& task) {
  // The answer to an operation may not fit the type it returns, and requests() looks only at what
  // was sent, so a failure here must not end the row. The wait is still needed: without it the
  // record could be read before the request arrives.
  try {
    (void)await(std::move(task));
  } catch (...) {
  }
}

}  // namespace

// Lets an Op travel through QVariant, which addColumn and QFETCH need for a type of one's own.
Q_DECLARE_METATYPE(Op)

class TestChatWrites : public QObject {
  Q_OBJECT

  FakeBackend server;
  // Like the server, shared by all slots, so what one slot stores is there for the next.
  FakeSecureStore secure;
  // Made in initTestCase and held until the test object goes; as the last member it is destroyed
  // first, before the secure store and the server.
  std::unique_ptr<TempDataDir> data;

 private slots:
  // The order matters: the data directory and the secure store are in place before a session
  // exists, the server runs before its address is read, and the log-in comes last because it needs
  // them all. Its token "tok-w" is the one the Authorization checks expect.
  void initTestCase() {
    data = std::make_unique<TempDataDir>();
    secure.install();
    QVERIFY(server.start());
    qputenv("ZR_BACKEND_URL", server.baseUrl().toUtf8());
    QVERIFY(logIn(server, "tok-w", 3));
  }
  // Runs before every row, not just every slot. requests() counts exactly one request, so one left
  // over from the row before would break it.
  void init() { server.reset(); }

  // Each operation sends exactly one request: its method, its path and its
  // body byte for byte (keys in order, optional keys left out).
  void requests_data() {
    // Each row carries the call itself as a function; nothing is sent until requests() runs it.
    QTest::addColumn<Op>("op");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("body");  // "-": none
    const QByteArray none("-");
    auto add = [](const char* name, Op op, const char* method, const char* path, QByteArray body) {
      QTest::newRow(name) << op << QByteArray(method) << QByteArray(path) << body;
    };
    // An unset reply leaves reply_to_id out altogether; it is not sent as null.
    add("text message", [] { run(ChatApi::sendMessage(9, "gm all", std::nullopt)); }, "POST",
        "/api/chat/conversations/9/messages", R"({"content":"gm all"})");
    // The content is sent even when empty, so a media message has "content":"" before its file.
    add("image reply", [] { run(ChatApi::sendMessage(9, "", 41, QString("image"), QString("/f/1.jpg"))); },
        "POST", "/api/chat/conversations/9/messages",
        R"({"content":"","reply_to_id":41,"msg_type":"image","file_url":"/f/1.jpg"})");
    // The last argument becomes the duration, which the image row above does not have.
    add("voice", [] { run(ChatApi::sendMessage(9, "", std::nullopt, QString("audio"), QString("/v.m4a"), 3)); },
        "POST", "/api/chat/conversations/9/messages",
        R"({"content":"","msg_type":"audio","file_url":"/v.m4a","duration":3})");
    add("toggleReaction", [] { run(ChatApi::toggleReaction(77, "🔥")); }, "POST",
        "/api/chat/messages/77/reactions", R"({"emoji":"🔥"})");
    // An operation with nothing to say still posts an empty object, which is not the same as
    // sending no body ("-").
    add("recallMessage", [] { run(ChatApi::recallMessage(77)); }, "POST", "/api/chat/messages/77/recall", "{}");
    // A space becomes "+" and "&" becomes "%26"; a bare "&" would end q after "eth " and start
    // another parameter.
    add("searchMessages", [] { run(ChatApi::searchMessages("eth & btc")); }, "GET",
        "/api/chat/messages/search?q=eth+%26+btc", none);
    add("acceptRequest", [] { run(ChatApi::acceptRequest(9)); }, "POST",
        "/api/chat/conversations/9/request/accept", "{}");
    add("rejectRequest", [] { run(ChatApi::rejectRequest(9)); }, "POST",
        "/api/chat/conversations/9/request/reject", "{}");
    // The arguments are conversation, reason, user and message, while the body starts with the
    // user. Both ids are plain numbers, so a swap would compile; the distinct values 9, 12 and 77
    // bring it to light. The empty detail is always sent.
    add("report message", [] { run(ChatApi::report(9, "spam", 12, 77)); }, "POST", "/api/chat/reports",
        R"({"target_user_id":12,"message_id":77,"conversation_id":9,"reason":"spam","detail":""})");
    add("report user", [] { run(ChatApi::report(9, "fraud", 12)); }, "POST", "/api/chat/reports",
        R"({"target_user_id":12,"conversation_id":9,"reason":"fraud","detail":""})");
    add("blockUser", [] { run(ChatApi::blockUser(12)); }, "POST", "/api/chat/blocks", R"({"user_id":12})");
    // The key tells the direction: the asking side names to_user_id, and accepting or rejecting
    // names from_user_id, all with the same argument 12.
    add("sendFriendRequest", [] { run(ChatApi::sendFriendRequest(12)); }, "POST",
        "/api/chat/friends/request", R"({"to_user_id":12})");
    add("acceptFriend", [] { run(ChatApi::acceptFriend(12)); }, "POST", "/api/chat/friends/accept",
        R"({"from_user_id":12})");
    add("rejectFriend", [] { run(ChatApi::rejectFriend(12)); }, "POST", "/api/chat/friends/reject",
        R"({"from_user_id":12})");
    // The id travels in the path, and like the other DELETE rows this one has no body.
    add("deleteFriend", [] { run(ChatApi::deleteFriend(12)); }, "DELETE", "/api/chat/friends/12", none);
    add("searchUsers", [] { run(ChatApi::searchUsers("luna chen")); }, "GET",
        "/api/chat/users/search?q=luna+chen", none);
    add("openDirect", [] { run(ChatApi::openDirect(12)); }, "POST", "/api/chat/conversations/direct",
        R"({"other_user_id":12})");
    // QJsonObject would sort its keys and put member_ids before name; the expected bytes keep name
    // first.
    add("createGroup", [] { run(ChatApi::createGroup("Desk", {4, 5})); }, "POST",
        "/api/chat/conversations/group", R"({"name":"Desk","member_ids":[4,5]})");
    add("renameConversation", [] { run(ChatApi::renameConversation(9, "New")); }, "PUT",
        "/api/chat/conversations/9", R"({"name":"New"})");
    add("updateGroup",
        [] {
          // The caller chooses which settings change; the fields added here are the whole body, in
          // the order they were added, and true goes out as a JSON boolean.
          OrderedJson fields;
          fields.add("join_mode", "approval").add("mute_all", true);
          run(ChatApi::updateGroup(9, fields));
        },
        "PUT", "/api/chat/conversations/9/group", R"({"join_mode":"approval","mute_all":true})");
    add("dissolveGroup", [] { run(ChatApi::dissolveGroup(9)); }, "DELETE", "/api/chat/conversations/9/group",
        none);
    add("transferGroup", [] { run(ChatApi::transferGroup(9, 12)); }, "POST",
        "/api/chat/conversations/9/transfer", R"({"user_id":12})");
    add("createInviteLink", [] { run(ChatApi::createInviteLink(9)); }, "POST",
        "/api/chat/conversations/9/invite-link", "{}");
    add("addGroupMember", [] { run(ChatApi::addGroupMember(9, 12)); }, "POST",
        "/api/chat/conversations/9/members", R"({"user_id":12})");
    add("removeMember", [] { run(ChatApi::removeMember(9, 12)); }, "DELETE",
        "/api/chat/conversations/9/members/12", none);
    add("setMemberRole", [] { run(ChatApi::setMemberRole(9, 12, "admin")); }, "POST",
        "/api/chat/conversations/9/members/12/role", R"({"role":"admin"})");
    add("muteMember", [] { run(ChatApi::muteMember(9, 12, 60)); }, "POST",
        "/api/chat/conversations/9/members/12/mute", R"({"minutes":60})");
    // The 3 is the join request's id in the path, and the decision travels as "action".
    add("decideJoinRequest", [] { run(ChatApi::decideJoinRequest(9, 3, "approve")); }, "POST",
        "/api/chat/conversations/9/join-requests/3", R"({"action":"approve"})");
  }
  void requests() {
    QFETCH(Op, op);
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, body);
    op();
    QList<RecordedRequest> sent = server.requests();
    // Drops what is no chat call, such as the requests of the log-in, and the WebSocket
    // connection, which is recorded under the method "WS". Without this the count of one would
    // depend on other parts of the app.
    sent.removeIf([](const RecordedRequest& r) { return !r.path.startsWith("/api/chat/") || r.method == "WS"; });
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].method, method);
    QCOMPARE(sent[0].path, path);
    QCOMPARE(sent[0].header("Authorization"), QByteArray("Bearer tok-w"));
    // No body also means no Content-Type; for "{}" the other branch wants both.
    if (body == "-") {
      QVERIFY(sent[0].body.isEmpty());
      QVERIFY(!sent[0].hasHeader("Content-Type"));
    } else {
      QCOMPARE(sent[0].body, body);
      // Only the start is compared, so a charset after the type is allowed.
      QVERIFY(sent[0].header("Content-Type").startsWith("application/json"));
    }
  }

  // What the answers become.
  void results() {
    // Answers are set for a method and path before the call; each answer below has its own path,
    // so none gets in another's way.
    server.on("POST", "/api/chat/conversations/9/messages",
              Answer::json(QJsonObject{{"id", 501}, {"content", "gm all"},
                                       {"sender", QJsonObject{{"id", 3}, {"username", "me"}}}}));
    const ChatMessage sent = await(ChatApi::sendMessage(9, "gm all", std::nullopt));
    QCOMPARE(sent.id, 501);
    QCOMPARE(sent.senderId, 3);
    server.on("POST", "/api/chat/messages/5/reactions",
              Answer::json(QJsonObject{{"reactions", QJsonArray{QJsonObject{{"emoji", "👍"}, {"count", 2},
                                                                            {"mine", true}}}}}));
    const QList<Reaction> reactions = await(ChatApi::toggleReaction(5, "👍"));
    QCOMPARE(reactions.size(), 1);
    QVERIFY(reactions[0].mine);
    // Reactions that are no list give an empty result, not a failure.
    server.on("POST", "/api/chat/messages/6/reactions", Answer::json(QJsonObject{{"reactions", "x"}}));
    QVERIFY(await(ChatApi::toggleReaction(6, "👍")).isEmpty());
    server.on("GET", "/api/chat/users/search",
              Answer::json(QJsonArray{QJsonObject{{"id", 4}, {"username", "b"}, {"relation", "friend"}},
                                      QJsonObject{{"id", 2}, {"username", "a"}}}));
    // The server's order is kept: id 4 stays before id 2.
    const QList<ChatUser> users = await(ChatApi::searchUsers("x"));
    QCOMPARE(users.size(), 2);
    QCOMPARE(users[0].relation, QStringLiteral("friend"));
    QCOMPARE(users[1].id, 2);
    server.on("GET", "/api/chat/messages/search", Answer::raw(200, "{}", "application/json"));
    QVERIFY(await(ChatApi::searchMessages("x")).isEmpty());  // not a list
    server.on("POST", "/api/chat/conversations/direct",
              Answer::json(QJsonObject{{"id", 33}, {"other_user", QJsonObject{{"id", 12}, {"username", "z"}}}}));
    const Conversation direct = await(ChatApi::openDirect(12));
    QCOMPARE(direct.id, 33);
    // The answer has neither a name nor a nickname, so the other user's user name is shown.
    QCOMPARE(direct.displayName(), QStringLiteral("z"));
  }

  void addGroupMemberCount_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("count");  // -1: fails
    QTest::newRow("absent") << QByteArray("{}") << 0;
    QTest::newRow("null") << QByteArray(R"({"member_count":null})") << 0;
    // 12.0 is a whole number and gives 12. The text "12" below fails, although an absent or null
    // count is simply 0.
    QTest::newRow("real") << QByteArray(R"({"member_count":12.0})") << 12;
    QTest::newRow("text") << QByteArray(R"({"member_count":"12"})") << -1;
  }
  void addGroupMemberCount() {
    QFETCH(QByteArray, answer);
    QFETCH(int, count);
    server.on("POST", "/api/chat/conversations/9/members", Answer::raw(200, answer, "application/json"));
    // The -1 is never compared; it only picks the branch in which the call must throw.
    if (count < 0) QVERIFY(awaitFailure<DecodeException>(ChatApi::addGroupMember(9, 1)));
    else QCOMPARE(await(ChatApi::addGroupMember(9, 1)), count);
  }

  // The upload: one "file" part of the given bytes, only the bearer header
  // of the app's own, and the answer's "file_url".
  void uploadSendsOnePart() {
    server.on("POST", "/api/chat/files", Answer::json(QJsonObject{{"file_url", "/media/7/a.jpg"}}));
    // The literal has 32 characters, so a length of 33 takes its closing zero byte along. With
    // bytes that are no UTF-8, a line break and leading dashes, it shows that the content is sent
    // unchanged and not cut at a zero.
    const QByteArray bytes("\xff\xd8 jpeg bytes \r\n--not-a-boundary", 33);
    QCOMPARE(await(ChatApi::uploadFile(bytes, "a.jpg")), QStringLiteral("/media/7/a.jpg"));
    const RecordedRequest r = server.requests("POST", "/api/chat/files").first();
    QCOMPARE(r.header("Authorization"), QByteArray("Bearer tok-w"));
    // The boundary itself may differ from run to run, so only the text before it is fixed.
    QVERIFY(r.header("Content-Type").startsWith("multipart/form-data; boundary="));
    QVERIFY(r.body.contains("Content-Disposition: form-data; name=\"file\"; filename=\"a.jpg\"\r\n"));
    // The blank line before the bytes and the line break with dashes after them prove that the
    // part holds exactly these bytes.
    QVERIFY(r.body.contains("Content-Type: application/octet-stream\r\n\r\n" + bytes + "\r\n--"));
  }

  // A name cannot break out of the part header; its extension stays.
  void uploadNameIsSafe() {
    server.on("POST", "/api/chat/files", Answer::json(QJsonObject{{"file_url", "/x"}}));
    (void)await(ChatApi::uploadFile("b", "evil\"\r\nX-Injected: 1\\\".jpg"));
    const RecordedRequest r = server.requests("POST", "/api/chat/files").first();
    QVERIFY(!r.body.contains("\r\nX-Injected"));
    // Each of the quote, CR and LF becomes "_", which gives the three after "evil"; the backslash
    // and second quote give the two before ".jpg". Spaces and the colon stay.
    QVERIFY(r.body.contains("filename=\"evil___X-Injected: 1__.jpg\"\r\n"));
  }

  void uploadFailures_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QString>("message");
    // A detail that is text becomes the message as it stands; a page of HTML or a detail object
    // gives the general text with the status in brackets.
    QTest::newRow("text detail") << 413 << QByteArray(R"({"detail":"File too large"})")
                                 << QByteArray("application/json") << "File too large";
    QTest::newRow("HTML body") << 502 << QByteArray("<html><body>Bad Gateway</body></html>")
                               << QByteArray("text/html") << "上传失败 (502)";
    QTest::newRow("detail object") << 413 << QByteArray(R"({"detail":{"message":"x"}})")
                                   << QByteArray("application/json") << "上传失败 (413)";
    QTest::newRow("401 without log-out") << 401 << QByteArray(R"({"detail":"Not authenticated"})")
                                         << QByteArray("application/json") << "Not authenticated";
    // A 200 is no success without a usable file_url: the call throws an ApiException that carries
    // the status 200.
    QTest::newRow("no file_url") << 200 << QByteArray("{}") << QByteArray("application/json")
                                 << "上传响应缺少 file_url";
    QTest::newRow("empty file_url") << 200 << QByteArray(R"({"file_url":""})")
                                    << QByteArray("application/json") << "上传响应缺少 file_url";
  }
  void uploadFailures() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, type);
    QFETCH(QString, message);
    server.on("POST", "/api/chat/files", Answer::raw(status, body, type));
    const auto failure = awaitFailure<ApiException>(ChatApi::uploadFile("bytes", "a.jpg"));
    QVERIFY(failure);
    QCOMPARE(failure->statusCode, status);
    QCOMPARE(failure->message, message);
    // The detail stays unset even where the answer had one; its text is found only in the message.
    QVERIFY(!failure->detail);
    // Also holds for the 401 row: the session stays and no log-out request is sent, so a refused
    // upload does not end it.
    QVERIFY(AuthStore::instance().isLoggedIn());
    QVERIFY(server.requests("POST", "/api/auth/logout").isEmpty());
  }

  void uploadUndecodableSuccess() {
    // A 200 that is no JSON is a DecodeException, while the HTML page with status 502 gives an
    // ApiException.
    server.on("POST", "/api/chat/files", Answer::raw(200, "not json", "text/plain"));
    QVERIFY(awaitFailure<DecodeException>(ChatApi::uploadFile("bytes", "a.jpg")));
  }

  // Logged out: no Authorization header anywhere, and a 401 logs nobody out.
  void withoutSession() {
    // Copied while the session exists, because the log-out ends it and the last line needs the
    // same token again.
    const QString token = *AuthStore::instance().token();
    await(AuthStore::instance().logout());
    // Comes after the log-out, so that requests sent while the session was still there are not in
    // the record checked below.
    server.reset();
    server.on("POST", "/api/chat/blocks", Answer::json(QJsonObject{{"detail", "Not authenticated"}}, 401));
    server.on("POST", "/api/chat/files", Answer::json(QJsonObject{{"file_url", "/x"}}));
    QVERIFY(awaitFailure<ApiException>(ChatApi::blockUser(1)));
    (void)await(ChatApi::uploadFile("b", "a.bin"));
    // Goes through the whole record, so a request made as a reaction to the 401 would be checked
    // too.
    for (const RecordedRequest& r : server.requests()) QVERIFY(!r.hasHeader("Authorization"));
    // Restores the shared session with the token and user id of initTestCase, so a slot added
    // after this one still finds it.
    QVERIFY(logIn(server, token, 3));
  }
};

QTEST_MAIN(TestChatWrites)
#include "test_chat_writes.moc"
