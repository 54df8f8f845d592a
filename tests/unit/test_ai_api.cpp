// The AI client: the stream splitter, the streamed chat against the fake
// back-end, the membership purchase and the report query.
#include "core/url_encode.h"
#include "fake_backend.h"
#include "fake_secure_store.h"
#include "services/account/auth_store.h"
#include "services/ai/ai_access.h"
#include "services/ai/ai_api.h"
#include "services/net/api.h"
#include "session_fixture.h"
#include "test_util.h"
#include "testing/ai_api_testing.h"

#include <QJsonArray>
#include <QtTest>

using namespace zr;
using namespace zr::test;

using Chunks = QList<QByteArray>;
using Pieces = QList<QPair<int, QByteArray>>;

namespace {

// One event-stream line as the back-end sends it: line("a") gives data: {"delta":"a"} and a single
// line feed, with no blank line after it.
QByteArray line(const QString& delta) {
  return "data: " + QJsonDocument(QJsonObject{{"delta", delta}}).toJson(QJsonDocument::Compact) + "\n";
}

// An event-stream answer sent piece by piece. The number in each pair is the pause in milliseconds
// before its bytes, so a test decides both where the stream is cut and when each part arrives.
Answer stream(const Pieces& pieces, int status = 200) {
  Answer a;
  a.status = status;
  a.chunks = pieces;
  a.headers << qMakePair(QByteArray("Content-Type"), QByteArray("text/event-stream"));
  return a;
}

}  // namespace

// Covers the splitter on its own with byte chunks, then the client's calls over HTTP against the
// fake back-end. The chat and purchase tests pass their token in directly; only the last test
// needs a session in AuthStore.
class TestAiApi : public QObject {
  Q_OBJECT

  FakeBackend server;
  FakeSecureStore secure;
  std::unique_ptr<TempDataDir> data;

  // Chats with an empty history and the question "q", appends each piece to seen and returns the
  // whole answer. Without a cancel object it makes a fresh one. The task is awaited before
  // returning, so the caller's list outlives every use of the pointer.
  QString run(QStringList* seen, std::shared_ptr<AiChatCancel> cancel = {},
              const QString& token = QStringLiteral("tok")) {
    if (!cancel) cancel = std::make_shared<AiChatCancel>();
    QList<AiApi::HistoryItem> history;
    return await(AiApi::chatStream(cancel, history, QStringLiteral("en"), QStringLiteral("q"),
                                   [seen](const QString& p) { *seen << p; }, token));
  }

 private slots:
  void initTestCase() {
    data = std::make_unique<TempDataDir>();
    secure.install();
    QVERIFY(server.start());
    qputenv("ZR_BACKEND_URL", server.baseUrl().toUtf8());
  }
  // Undoes what the tests change outside this object. A hook left over from refusals() would still
  // refer to that test's local counter, and the shortened head limit would carry over into the
  // later chats.
  void init() {
    server.reset();
    ZrApi::onUnauthorized = nullptr;
    AiApi::Testing::chatHeadTimeout() = std::chrono::milliseconds(15000);
  }

  void splitter_data() {
    QTest::addColumn<Chunks>("chunks");
    QTest::addColumn<QStringList>("deltas");
    QTest::addColumn<bool>("done");
    const QByteArray hel = line("Hel"), lo = line("lo");
    QTest::newRow("two pieces then DONE") << Chunks{hel + lo + "data: [DONE]\n"}
                                          << QStringList{"Hel", "lo"} << true;
    // The first chunk ends after nine bytes, at data: {"d, so the splitter has to keep the
    // unfinished line and join it with the next chunk before parsing.
    QTest::newRow("line split inside its JSON")
        << Chunks{hel.left(9), hel.mid(9) + lo} << QStringList{"Hel", "lo"} << false;
    // The carriage return is dropped with the line end, and the blank after data: is optional.
    QTest::newRow("CRLF and no blank after data:")
        << Chunks{"data:{\"delta\":\"a\"}\r\n", "data: {\"delta\":\"b\"}\r\n"} << QStringList{"a", "b"}
        << false;
    QTest::newRow("comments, other fields, blank lines")
        << Chunks{": keep-alive\n\nevent: message\nid: 3\nretry: 100\n" + line("x") + "\n"}
        << QStringList{"x"} << false;
    // An unusable data line is skipped without ending the stream or raising an error: the "ok"
    // after the five bad ones still comes through.
    QTest::newRow("empty, number, missing, non-JSON deltas")
        << Chunks{"data: {\"delta\":\"\"}\ndata: {\"delta\":5}\ndata: {\"x\":1}\ndata: hello\n"
                  "data: [1,2]\n" + line("ok")}
        << QStringList{"ok"} << false;
    // Nothing after the end mark counts, neither the rest of its own chunk nor a later chunk.
    QTest::newRow("DONE mid-chunk, lines after it")
        << Chunks{line("a") + "data: [DONE]\n" + line("b"), line("c")} << QStringList{"a"} << true;
    // A line is read once its line feed has arrived; the "b" here stays pending and is not
    // delivered.
    QTest::newRow("unterminated last line") << Chunks{line("a") + "data: {\"delta\":\"b\"}"}
                                            << QStringList{"a"} << false;
    const QByteArray euro = line(QStringLiteral("价€"));  // three-byte characters
    // Position of the first of the euro sign's three UTF-8 bytes. Cuts at +1 and +2 fall inside
    // the character, so decoding chunk by chunk would damage it; bytes have to be joined into
    // whole lines first.
    const qsizetype at = euro.indexOf("\xe2\x82\xac");
    QTest::newRow("3-byte char split after byte 1")
        << Chunks{euro.left(at + 1), euro.mid(at + 1)} << QStringList{QStringLiteral("价€")} << false;
    QTest::newRow("3-byte char split after byte 2")
        << Chunks{euro.left(at + 2), euro.mid(at + 2)} << QStringList{QStringLiteral("价€")} << false;
    // Four chunks: the text before the sign, its first byte, its second byte, then its third byte
    // with the rest of the line.
    QTest::newRow("3-byte char one byte a chunk")
        << Chunks{euro.left(at), euro.mid(at, 1), euro.mid(at + 1, 1), euro.mid(at + 2)}
        << QStringList{QStringLiteral("价€")} << false;
    // The byte 0xff cannot occur in UTF-8; it becomes one replacement character and the rest of
    // the delta survives. The literal is written in two parts because a "b" directly after \xff
    // would be read as another hex digit.
    QTest::newRow("malformed byte") << Chunks{QByteArray("data: {\"delta\":\"a\xff" "b\"}\n")}
                                    << QStringList{QStringLiteral("a\uFFFDb")} << false;
  }
  void splitter() {
    QFETCH(Chunks, chunks);
    QFETCH(QStringList, deltas);
    QFETCH(bool, done);
    AiStreamSplitter s;
    QStringList got;
    bool finished = false;
    for (const QByteArray& c : chunks) {
      const auto r = s.feed(c);
      // Chunks may still be fed after the end mark but must yield nothing. The flag is from the
      // earlier chunks, so a chunk that holds both deltas and the end mark passes.
      QVERIFY(!(finished && !r.deltas.isEmpty()));
      got += r.deltas;
      finished = finished || r.done;
    }
    QCOMPARE(got, deltas);
    QCOMPARE(finished, done);
  }

  void requestAsReceived_data() {
    QTest::addColumn<QString>("token");
    QTest::addColumn<QByteArray>("auth");
    QTest::newRow("token") << "tok-9" << QByteArray("Bearer tok-9");
    // Servers strip the trailing blank of a header value: "Bearer " arrives as "Bearer".
    QTest::newRow("empty token") << "" << QByteArray("Bearer");
  }
  void requestAsReceived() {
    QFETCH(QString, token);
    QFETCH(QByteArray, auth);
    // The stream holds just the end mark, so the answer is empty. The callback passed below is
    // empty too: the chat has to work without one.
    server.on("POST", "/api/ai/market-chat", stream({{0, "data: [DONE]\n"}}));
    QList<AiApi::HistoryItem> history{{"user", "hi"}, {"assistant", QStringLiteral("好")}};
    auto cancel = std::make_shared<AiChatCancel>();
    const QString answer = await(AiApi::chatStream(cancel, history, QStringLiteral("zh-CN"),
                                                   QStringLiteral("BTC?"), {}, token));
    QCOMPARE(answer, QString());
    const auto sent = server.requests("POST", "/api/ai/market-chat");
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].header("Authorization"), auth);
    QVERIFY(sent[0].hasHeader("Authorization"));
    QCOMPARE(sent[0].header("Content-Type"), QByteArray("application/json; charset=utf-8"));
    // Compared byte for byte, so the order of the keys matters: message, history, lang. A
    // QJsonObject would sort them to history, lang, message. The Chinese text goes out as plain
    // UTF-8, not as escapes.
    QCOMPARE(sent[0].body, QStringLiteral("{\"message\":\"BTC?\",\"history\":[{\"role\":\"user\","
                                          "\"content\":\"hi\"},{\"role\":\"assistant\",\"content\":"
                                          "\"好\"}],\"lang\":\"zh-CN\"}").toUtf8());
  }

  void piecesArriveOneByOne() {
    // Cut after twelve bytes below, at data: {"delt, so the two halves of this line travel 80 ms
    // apart.
    const QByteArray u = line(QStringLiteral("市场"));
    server.on("POST", "/api/ai/market-chat",
              stream({{0, line("**BTC**")}, {80, u.left(12)}, {80, u.mid(12)}, {80, "data: [DONE]\n"},
                      {0, line("never")}}));
    QStringList seen;
    auto cancel = std::make_shared<AiChatCancel>();
    QList<AiApi::HistoryItem> history;
    const QString answer = await(AiApi::chatStream(
        cancel, history, QStringLiteral("en"), QStringLiteral("q"),
        [&](const QString& p) { seen << p; }, QStringLiteral("tok")));
    // Two callbacks, although the text came in three pieces: the line cut in half is reported
    // once, when complete, and the line after the end mark not at all.
    QCOMPARE(seen, (QStringList{"**BTC**", QStringLiteral("市场")}));
    QCOMPARE(answer, QStringLiteral("**BTC**市场"));
  }

  void stop_data() {
    QTest::addColumn<bool>("afterFirst");
    QTest::newRow("before the first piece") << false;
    QTest::newRow("after the first piece") << true;
  }
  // A stopped chat ends normally and returns the text received so far; it does not throw. With
  // "one" delivered before the stop the answer is "one", otherwise it is empty.
  void stop() {
    QFETCH(bool, afterFirst);
    server.on("POST", "/api/ai/market-chat",
              stream({{50, line("one")}, {3000, line("two")}, {0, "data: [DONE]\n"}}));
    auto cancel = std::make_shared<AiChatCancel>();
    QStringList seen;
    QList<AiApi::HistoryItem> history;
    auto task = AiApi::chatStream(cancel, history, QStringLiteral("en"), QStringLiteral("q"),
                                  [&](const QString& p) {
                                    seen << p;
                                    // Stops from inside the callback, so the chat must cope with
                                    // being cancelled while it is handing out a piece.
                                    if (afterFirst) cancel->cancel();
                                  },
                                  QStringLiteral("tok"));
    if (!afterFirst) {
      // Waits until the request has reached the server, then stops within the 50 ms before "one"
      // is sent. Cancelling earlier would test a chat that had not yet asked anything.
      QVERIFY(waitUntil([&] { return !server.requests().isEmpty(); }));
      cancel->cancel();
    }
    const QString answer = await(std::move(task));
    QVERIFY(cancel->cancelled());
    QCOMPARE(answer, afterFirst ? QString("one") : QString());
    QCOMPARE(seen, afterFirst ? QStringList{"one"} : QStringList{});
  }

  void refusals_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message");
    QTest::newRow("500 detail text") << 500 << QByteArray("{\"detail\":\"overloaded\"}") << "overloaded";
    QTest::newRow("500 detail object") << 500 << QByteArray("{\"detail\":{\"message\":\"busy\"}}")
                                       << "busy";
    // A message that is not text is ignored, and the general wording with the status takes its
    // place.
    QTest::newRow("500 detail object, message not text")
        << 500 << QByteArray("{\"detail\":{\"message\":3}}") << QStringLiteral("请求失败 (500)");
    QTest::newRow("500 empty body") << 500 << QByteArray() << QStringLiteral("请求失败 (500)");
    QTest::newRow("502 not JSON") << 502 << QByteArray("<html>") << QStringLiteral("请求失败 (502)");
    QTest::newRow("402 locked") << 402 << QByteArray("{\"detail\":\"locked\"}") << "locked";
    QTest::newRow("429 quota") << 429 << QByteArray("{\"detail\":\"quota\"}") << "quota";
  }
  void refusals() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, message);
    server.on("POST", "/api/ai/market-chat", Answer::raw(status, body, "application/json"));
    int hooks = 0;
    // Counts the calls of the unauthorized hook: none of these statuses may be taken for an
    // expired session.
    ZrApi::onUnauthorized = [&](const QString&) { ++hooks; };
    QStringList seen;
    const auto e = awaitFailure<ApiException>(
        AiApi::chatStream(std::make_shared<AiChatCancel>(), {}, QStringLiteral("en"),
                          QStringLiteral("q"), [&](const QString& p) { seen << p; },
                          QStringLiteral("tok")));
    QVERIFY(e.has_value());
    QCOMPARE(e->statusCode, status);
    QCOMPARE(e->message, message);
    // The text ends up in message; detail stays empty even when the back-end sent an object there.
    QVERIFY(!e->detail.has_value());
    QCOMPARE(hooks, 0);
    QVERIFY(seen.isEmpty());
  }

  void unauthorizedRunsTheHook_data() {
    QTest::addColumn<QString>("token");
    QTest::newRow("with token") << "tok";
    QTest::newRow("empty token") << "";
  }
  // A 401 runs the hook once and still fails the call with the back-end's text. The hook also runs
  // for an empty token.
  void unauthorizedRunsTheHook() {
    QFETCH(QString, token);
    server.on("POST", "/api/ai/market-chat",
              Answer::json(QJsonObject{{"detail", "expired"}}, 401));
    int hooks = 0;
    ZrApi::onUnauthorized = [&](const QString&) { ++hooks; };
    const auto e = awaitFailure<ApiException>(AiApi::chatStream(
        std::make_shared<AiChatCancel>(), {}, QStringLiteral("en"), QStringLiteral("q"), {}, token));
    QVERIFY(e.has_value());
    QCOMPARE(e->statusCode, 401);
    QCOMPARE(e->message, QString("expired"));
    QCOMPARE(hooks, 1);
  }

  void headTimeOutButNotBodyPauses() {
    // Testing hands out a reference to the limit itself, so this assignment applies to the chats
    // started after it; init() puts 15 seconds back.
    AiApi::Testing::chatHeadTimeout() = std::chrono::milliseconds(300);
    // The head comes at once, then the body pauses longer than the limit.
    server.on("POST", "/api/ai/market-chat",
              stream({{0, line("a")}, {700, line("b")}, {0, "data: [DONE]\n"}}));
    QStringList seen;
    // The body pauses 700 ms against a limit of 300 ms and the answer is still complete, so the
    // limit stops counting once the head has arrived.
    QCOMPARE(run(&seen), QString("ab"));

    Answer silent;
    // No head is sent at all, which is what has to run into the limit.
    silent.noAnswer = true;
    server.on("POST", "/api/ai/market-chat", silent);
    std::exception_ptr other;
    const auto timedOut = awaitFailure<TimeoutException>(
        AiApi::chatStream(std::make_shared<AiChatCancel>(), {}, QStringLiteral("en"),
                          QStringLiteral("q"), {}, QStringLiteral("tok")),
        &other);
    // The failure is a TimeoutException, so a caller can tell it from a refusal, which is an
    // ApiException.
    QVERIFY(timedOut.has_value());
  }

  void bodyEndsWithoutDone() {
    // The last line has no line feed: it is not read.
    server.on("POST", "/api/ai/market-chat",
              Answer::raw(200, line("a") + "data: {\"delta\":\"b\"}", "text/event-stream"));
    QStringList seen;
    // A stream closed without its end mark is an ordinary end: the text so far is returned, not
    // thrown away.
    QCOMPARE(run(&seen), QString("a"));
    QCOMPARE(seen, QStringList{"a"});
  }

  void purchaseBodies_data() {
    QTest::addColumn<bool>("renew");
    QTest::newRow("buy") << false;
    QTest::newRow("renew") << true;
  }
  // Checks the exact purchase body. The idempotency key is the caller's own, passed on unchanged,
  // and confirm_renew appears just for a renewal; a first purchase leaves it out instead of
  // sending false.
  void purchaseBodies() {
    QFETCH(bool, renew);
    server.on("POST", "/api/ai/membership/purchase",
              Answer::json(QJsonObject{{"access", QJsonObject{{"expires_at", "2026-02-01T00:00:00Z"}}}}));
    const QJsonObject reply = await(AiApi::buyMembership("tok", "key-1", renew));
    QCOMPARE(reply.value("access").toObject().value("expires_at").toString(),
             QString("2026-02-01T00:00:00Z"));
    const auto sent = server.requests("POST", "/api/ai/membership/purchase");
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].body, renew ? QByteArray("{\"idempotency_key\":\"key-1\",\"confirm_renew\":true}")
                                 : QByteArray("{\"idempotency_key\":\"key-1\"}"));
    QCOMPARE(sent[0].header("Authorization"), QByteArray("Bearer tok"));
  }

  void reportQuery_data() {
    QTest::addColumn<QString>("instId");
    QTest::addColumn<QString>("bar");
    QTest::addColumn<QByteArray>("path");
    QTest::newRow("plain ids unchanged") << "BTC-USDT-SWAP" << "1H"
                                         << QByteArray("/api/ai/kline-analysis?inst_id=BTC-USDT-SWAP&bar=1H");
    // Unencoded, the & would start a second bar parameter and the # would cut off the rest as a
    // fragment. They become %26 and %23, the = becomes %3D, and the blank becomes %20 rather than
    // a plus sign.
    QTest::newRow("query characters encoded")
        << "BTC&bar=1D#x" << "4H x" << QByteArray("/api/ai/kline-analysis?inst_id=BTC%26bar%3D1D%23x&bar=4H%20x");
  }
  void reportQuery() {
    QFETCH(QString, instId);
    QFETCH(QString, bar);
    QFETCH(QByteArray, path);
    // The route is registered without a query, while the recorded path below includes it.
    server.on("GET", "/api/ai/kline-analysis", Answer::json(QJsonObject{{"ok", true}}));
    const QJsonObject reply = await(AiApi::klineAnalysis("tok", instId, bar));
    QCOMPARE(reply.value("ok").toBool(), true);
    const auto sent = server.requests("GET", "/api/ai/kline-analysis");
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].path, path);
    QCOMPARE(sent[0].header("Authorization"), QByteArray("Bearer tok"));
  }

  // Unlike the calls above, fetchAiAccess() takes no token: it has to use that of the logged-in
  // session, as the header shows.
  void accessGoesThroughTheClient() {
    QVERIFY(logIn(server, "tok-acc", 3));
    server.on("GET", "/api/ai/access", Answer::json(QJsonObject{{"enabled", true}, {"remaining", 2}}));
    const auto access = await(fetchAiAccess());
    QVERIFY(access.has_value());
    QCOMPARE(access->remaining, qint64(2));
    QCOMPARE(server.requests("GET", "/api/ai/access")[0].header("Authorization"),
             QByteArray("Bearer tok-acc"));
  }
};

QTEST_MAIN(TestAiApi)
#include "test_ai_api.moc"
