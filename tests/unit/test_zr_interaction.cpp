// The news interaction client against the local back-end: paths, query order,
// bodies as received, the bearer token only with a session, and the readers'
// defaults and kind checks.
#include "fake_backend.h"
#include "fake_secure_store.h"
#include "services/account/auth_store.h"
#include "services/net/api.h"
#include "services/news/zr_interaction.h"
#include "session_fixture.h"
#include "test_util.h"

#include <QJsonArray>
#include <QtTest>

using namespace zr;
using namespace zr::test;

namespace {

// Builds one comment as the back-end sends it. Callers vary the id, name, text, reply count and
// time; the other values are fixed. The default time has no zone on purpose: commentFields()
// relies on that to check how such a time is read.
QJsonObject comment(qint64 id, const QString& user, const QString& content, qint64 replies = 0,
                    const QString& at = "2026-03-07T09:05:00") {
  return QJsonObject{{"id", id},
                     {"user", QJsonObject{{"id", 7}, {"username", user}}},
                     {"content", content},
                     {"reply_count", replies},
                     {"like_count", 3},
                     {"liked_by_me", false},
                     {"created_at", at}};
}

}  // namespace

// Most tests register a canned answer on the shared server, run one client call to its end with
// await, then check either the request the server recorded or the value decoded from the answer.
// Qt Test pairs each test with the _data function of the same name and runs init() before every
// row, so rows do not depend on each other.
class TestZrInteraction : public QObject {
  Q_OBJECT

  FakeBackend server;
  FakeSecureStore secure;
  // Held by pointer so that the directory is made in initTestCase() and then stays until the test
  // object goes.
  std::unique_ptr<TempDataDir> data;

 private slots:
  void initTestCase() {
    data = std::make_unique<TempDataDir>();
    secure.install();
    QVERIFY(server.start());
    // Has to be in place before the first client call, so that the calls go to the local server.
    qputenv("ZR_BACKEND_URL", server.baseUrl().toUtf8());
  }
  void init() {
    // requests() ends each row logged in. Without this log-out the next row's first pass, which
    // expects no Authorization header, would start with a session.
    logOut(server);
    server.reset();
  }

  // Every operation: method, path with its query as sent, body bytes.
  void requests_data() {
    // The op number picks the call in the switch of requests(), so a row and its case must be
    // changed together.
    QTest::addColumn<int>("op");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("body");
    // The call is comments(42, 3): target_type and page_size=20 come from the client. The path is
    // compared as bytes, so the order of the query parameters counts too.
    QTest::newRow("comments") << 0 << QByteArray("GET")
                              << QByteArray("/api/interaction/comments?target_type=news&target_id=42"
                                            "&page=3&page_size=20")
                              << QByteArray();
    QTest::newRow("state") << 1 << QByteArray("GET")
                           << QByteArray("/api/interaction/state?target_type=news&target_id=42")
                           << QByteArray();
    // The body is compared byte for byte, which fixes the key order and the escaping of the
    // quotes. Without a parent comment, reply_to_id is left out altogether; the next row passes 9
    // and expects it as the last key.
    QTest::newRow("add comment") << 2 << QByteArray("POST") << QByteArray("/api/interaction/comments")
                                 << QByteArray("{\"target_type\":\"news\",\"target_id\":42,\"content\":\"hi \\\"there\\\"\"}");
    QTest::newRow("add reply") << 3 << QByteArray("POST") << QByteArray("/api/interaction/comments")
                               << QByteArray(R"({"target_type":"news","target_id":42,"content":"re","reply_to_id":9})");
    QTest::newRow("favourite") << 4 << QByteArray("POST") << QByteArray("/api/interaction/favorite")
                               << QByteArray(R"({"target_type":"news","target_id":42})");
    QTest::newRow("like") << 5 << QByteArray("POST") << QByteArray("/api/interaction/like")
                          << QByteArray(R"({"target_type":"news","target_id":42})");
    QTest::newRow("replies") << 6 << QByteArray("GET")
                             << QByteArray("/api/interaction/comments/9/replies") << QByteArray();
    // The call passes a reason only, yet the body must still carry detail as an empty string.
    QTest::newRow("report") << 7 << QByteArray("POST")
                            << QByteArray("/api/interaction/comments/9/report")
                            << QByteArray(R"({"reason":"spam","detail":""})");
    QTest::newRow("delete") << 8 << QByteArray("DELETE") << QByteArray("/api/interaction/comments/9")
                            << QByteArray();
  }
  void requests() {
    QFETCH(int, op);
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, body);
    const QJsonObject newComment = comment(100, "me", "x");
    // Answers are registered by path alone, so the query is cut off; a path without a question
    // mark stays whole. Ops 2 and 3 need a real comment in the answer, because an added comment
    // without an id fails to decode.
    server.on(method, QString::fromUtf8(path).section('?', 0, 0),
              Answer::json(op == 2 || op == 3 ? newComment : QJsonObject{}));
    // The pass without a session has to come first, since the login made in the second pass lasts
    // until the next init().
    for (bool loggedIn : {false, true}) {
      if (loggedIn) QVERIFY(logIn(server, "tok-1", 5, "alice"));
      // Drops what the login sent, and in the second pass also the request of the first, which
      // would otherwise be counted again.
      server.clearRequests();
      switch (op) {
        case 0: (void)await(ZrInteraction::comments(42, 3)); break;
        case 1: (void)await(ZrInteraction::state(42)); break;
        case 2: (void)await(ZrInteraction::addComment(42, "hi \"there\"", std::nullopt)); break;
        case 3: (void)await(ZrInteraction::addComment(42, "re", qint64(9))); break;
        case 4: (void)await(ZrInteraction::toggleFavorite(42)); break;
        case 5: (void)await(ZrInteraction::toggleLike(42)); break;
        case 6: (void)await(ZrInteraction::replies(9)); break;
        case 7: await(ZrInteraction::reportComment(9, "spam")); break;
        case 8: await(ZrInteraction::deleteComment(9)); break;
      }
      QList<RecordedRequest> got;  // the login may still be reading the profile
      for (const RecordedRequest& r : server.requests())
        if (r.path.startsWith("/api/interaction")) got << r;
      // Exactly one: a repeated call or an extra fetch after a toggle would fail here.
      QCOMPARE(got.size(), 1);
      QCOMPARE(got[0].method, method);
      QCOMPARE(got[0].path, path);
      QCOMPARE(got[0].body, body);
      if (loggedIn)
        QCOMPARE(got[0].header("Authorization"), QByteArray("Bearer tok-1"));
      else
        QVERIFY(!got[0].hasHeader("Authorization"));
    }
  }

  void commentPages_data() {
    QTest::addColumn<QJsonObject>("answer");
    QTest::addColumn<int>("count");
    QTest::addColumn<qint64>("total");
    QTest::newRow("no total: list length")
        << QJsonObject{{"items", QJsonArray{comment(1, "a", "x"), comment(2, "b", "y")}}} << 2
        << qint64(2);
    // A total that is sent wins over the list length: no items on this page, but still 57 in all.
    QTest::newRow("empty page, total 57") << QJsonObject{{"items", QJsonArray{}}, {"total", 57}}
                                          << 0 << qint64(57);
    QTest::newRow("empty answer") << QJsonObject{} << 0 << qint64(0);
  }
  void commentPages() {
    QFETCH(QJsonObject, answer);
    QFETCH(int, count);
    QFETCH(qint64, total);
    server.on("GET", "/api/interaction/comments", Answer::json(answer));
    const CommentPage page = await(ZrInteraction::comments(1, 1));
    QCOMPARE(page.items.size(), count);
    QCOMPARE(page.total, total);
  }

  void commentFields() {
    // Two fields go missing at once: the name must come out empty and the time must fall back to
    // the present.
    QJsonObject noUser = comment(3, "x", "plain");
    noUser.remove("user");
    noUser.remove("created_at");
    QJsonObject badTime = comment(4, "", "t", 0, "yesterday");
    server.on("GET", "/api/interaction/comments/1/replies",
              Answer::json(QJsonObject{
                  {"items", QJsonArray{comment(2, "bob", "hello", 4), noUser, badTime,
                                       comment(5, "z", "utc", 0, "2026-03-07T09:05:00Z")}}}));
    // Taken before the call, as the lower bound for times that fall back to now. The spare second
    // allows for a clock cut to whole seconds: 12:00:00 would be earlier than 12:00:00.900, but
    // not than 11:59:59.900.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    const QList<ZrComment> list = await(ZrInteraction::replies(1));
    QCOMPARE(list.size(), 4);
    QCOMPARE(list[0].id, qint64(2));
    QCOMPARE(list[0].username, QString("bob"));
    QCOMPARE(list[0].content, QString("hello"));
    QCOMPARE(list[0].replyCount, qint64(4));
    // No zone: local wall time as written (tests run under TZ=Asia/Tokyo).
    QCOMPARE(list[0].createdAt, QDateTime(QDate(2026, 3, 7), QTime(9, 5), Qt::LocalTime));
    QCOMPARE(list[1].username, QString());
    QVERIFY(list[1].createdAt >= before);
    QVERIFY(list[2].createdAt >= before);
    // With a Z the time is UTC. Read as Tokyo wall time, 09:05 would be 00:05 UTC and fail here.
    QCOMPARE(list[3].createdAt.toUTC(), QDateTime(QDate(2026, 3, 7), QTime(9, 5), Qt::UTC));
  }

  void results() {
    server.on("POST", "/api/interaction/like", Answer::json(QJsonObject{{"liked", true}}));
    const LikeResult like = await(ZrInteraction::toggleLike(1));
    QVERIFY(like.liked);
    // The answer had no like_count, which reads as 0 and is not an error.
    QCOMPARE(like.likeCount, qint64(0));
    server.on("POST", "/api/interaction/like",
              Answer::json(QJsonObject{{"liked", false}, {"like_count", 12}}));
    const LikeResult unlike = await(ZrInteraction::toggleLike(1));
    QVERIFY(!unlike.liked);
    QCOMPARE(unlike.likeCount, qint64(12));

    // A 204 has no body; the toggle then reports false and does not fail.
    server.on("POST", "/api/interaction/favorite", Answer::empty(204));
    QCOMPARE(await(ZrInteraction::toggleFavorite(1)), false);
    server.on("POST", "/api/interaction/favorite", Answer::json(QJsonObject{{"favorited", true}}));
    QCOMPARE(await(ZrInteraction::toggleFavorite(1)), true);

    server.on("GET", "/api/interaction/state", Answer::empty(204));
    const InteractionState neutral = await(ZrInteraction::state(1));
    QCOMPARE(neutral.likeCount, qint64(0));
    QCOMPARE(neutral.commentCount, qint64(0));
    QVERIFY(!neutral.likedByMe && !neutral.favoritedByMe);
    server.on("GET", "/api/interaction/state",
              Answer::json(QJsonObject{{"like_count", 5}, {"comment_count", 8},
                                       {"liked_by_me", true}, {"favorited_by_me", true}}));
    const InteractionState s = await(ZrInteraction::state(1));
    QCOMPARE(s.likeCount, qint64(5));
    QCOMPARE(s.commentCount, qint64(8));
    QVERIFY(s.likedByMe && s.favoritedByMe);

    // The nullopt leaves its value as it was and only the given false is applied. The like count
    // stays 5: clearing the flag does not lower it.
    const InteractionState c = s.copyWith(std::nullopt, false);
    QVERIFY(!c.likedByMe);
    QCOMPARE(c.likeCount, qint64(5));
    QCOMPARE(c.commentCount, qint64(8));
    QVERIFY(c.favoritedByMe);
    QVERIFY(s.likedByMe);  // the original is untouched
  }

  // Wrong kinds of value fail the call, as does an added comment without id.
  void failures_data() {
    // Same numbering as in requests(), but failures() handles only 0, 1, 2, 4 and 5. A row with
    // another number would make no call and fail at the last check.
    QTest::addColumn<int>("op");
    QTest::addColumn<QJsonObject>("answer");
    QTest::newRow("state: flag as text") << 1 << QJsonObject{{"liked_by_me", "true"}};
    QTest::newRow("state: count as text") << 1 << QJsonObject{{"like_count", "3"}};
    QTest::newRow("comments: items not a list") << 0 << QJsonObject{{"items", QJsonObject{}}};
    // JSON has a single number type, so a fraction can arrive where a count belongs; 1.5 must be
    // refused, not cut to 1.
    QTest::newRow("comments: total fractional") << 0 << QJsonObject{{"items", QJsonArray{}}, {"total", 1.5}};
    // One bad item fails the whole page. Unlike user and created_at, the id has no default.
    QTest::newRow("comments: item without id")
        << 0 << QJsonObject{{"items", QJsonArray{QJsonObject{{"content", "x"}}}}};
    QTest::newRow("comments: id as text")
        << 0 << QJsonObject{{"items", QJsonArray{QJsonObject{{"id", "3"}}}}};
    QTest::newRow("like: liked as number") << 5 << QJsonObject{{"liked", 1}};
    QTest::newRow("favourite: as text") << 4 << QJsonObject{{"favorited", "yes"}};
    QTest::newRow("add: empty answer") << 2 << QJsonObject{};
  }
  void failures() {
    QFETCH(int, op);
    QFETCH(QJsonObject, answer);
    // Every route gets the row's answer, and op decides which one is read.
    server.on("GET", "/api/interaction/state", Answer::json(answer));
    server.on("GET", "/api/interaction/comments", Answer::json(answer));
    server.on("POST", "/api/interaction/like", Answer::json(answer));
    server.on("POST", "/api/interaction/favorite", Answer::json(answer));
    server.on("POST", "/api/interaction/comments", Answer::json(answer));
    // Stays empty unless the call fails with a DecodeException, which is what the final check
    // looks for.
    std::optional<DecodeException> e;
    switch (op) {
      case 0: e = awaitFailure<DecodeException>(ZrInteraction::comments(1, 1)); break;
      case 1: e = awaitFailure<DecodeException>(ZrInteraction::state(1)); break;
      case 2: e = awaitFailure<DecodeException>(ZrInteraction::addComment(1, "x", std::nullopt)); break;
      case 4: e = awaitFailure<DecodeException>(ZrInteraction::toggleFavorite(1)); break;
      case 5: e = awaitFailure<DecodeException>(ZrInteraction::toggleLike(1)); break;
    }
    QVERIFY(e.has_value());
  }

  void serverErrorPassesThrough() {
    server.on("DELETE", "/api/interaction/comments/3",
              Answer::json(QJsonObject{{"detail", "not yours"}}, 403));
    // An error status must surface as an ApiException that keeps the server's code, here 403,
    // unlike the decoding failures above.
    const std::optional<ApiException> e =
        awaitFailure<ApiException>(ZrInteraction::deleteComment(3));
    QVERIFY(e.has_value());
    QCOMPARE(e->statusCode, 403);
  }
};

// The moc include below is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestZrInteraction)
#include "test_zr_interaction.moc"
