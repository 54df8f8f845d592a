// The back-end client against a real local server: headers, the error
// envelope, the list rules, 401 handling and time-outs.
#include "core/tr.h"
#include "fake_backend.h"
#include "services/net/api.h"
#include "services/net/list_limit.h"
#include "test_util.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QCoroTimer>
#include <QTcpServer>
#include <QtTest>

using namespace zr;
using namespace zr::test;

namespace {

// Sends requests through the static ZrApi client to a server running in the same process, then
// checks both sides: what the server recorded and what the caller got back or caught. An Op
// selects the client method in call() and the matching HTTP verb in verb(), so one table can cover
// several methods. The client finds the server through ZR_BACKEND_URL, set once before the tests
// and changed for a moment by the refused-connection test. Server answers and the unauthorized
// counter are reset before each data row, since the client's callback is static and shared.
enum class Op { Get, GetList, Post, Put, Del };
// What a decoding row expects: a JSON object or list returned, an ApiException, or a
// DecodeException.
enum class Outcome { Object, List, Api, Decode };

// Gives every method the same result type, so the tests can await them alike. The strings are
// taken by value because a coroutine keeps its own copy of value parameters across a suspension,
// but not what a reference points to.
QCoro::Task<QJsonValue> call(Op op, QString path, QString token) {
  // (g++ 12 can't hold braced lists of string literals across co_await.)
  OrderedJson body;
  body.add(QStringLiteral("a"), 1);
  switch (op) {
    case Op::Get: co_return co_await ZrApi::get(path, token);
    case Op::GetList: co_return co_await ZrApi::getList(path, token);
    case Op::Post: co_return co_await ZrApi::post(path, body, token);
    case Op::Put: co_return co_await ZrApi::put(path, body, token);
    case Op::Del: co_return co_await ZrApi::del(path, token);
  }
  // Reached just for a value outside the enum; every named case returns above.
  co_return QJsonValue();
}

QByteArray verb(Op op) {
  switch (op) {
    case Op::Get:
    case Op::GetList: return "GET";
    case Op::Post: return "POST";
    case Op::Put: return "PUT";
    case Op::Del: return "DELETE";
  }
  return {};
}

// The message expected when the body offers no usable detail: the translated text followed by the
// status, for instance " (502)".
QString failed(int status) { return zr::tr("request_failed") + QStringLiteral(" (%1)").arg(status); }

}  // namespace

class TestZrApi : public QObject {
  Q_OBJECT

  FakeBackend server;
  int unauthorizedCalls = 0;

 private slots:
  void initTestCase() {
    QVERIFY(server.start());
    // The client picks up the address from the environment, so this has to come after start(),
    // when the server's address is known.
    qputenv("ZR_BACKEND_URL", server.baseUrl().toUtf8());
  }
  void init() {
    server.reset();
    unauthorizedCalls = 0;
    // The hook is static and captures this object, so it is set anew for each row and dropped
    // again in cleanup().
    ZrApi::onUnauthorized = [this](const QString&) { ++unauthorizedCalls; };
  }
  void cleanup() { ZrApi::onUnauthorized = nullptr; }

  void decoding_data() {
    QTest::addColumn<int>("op");
    QTest::addColumn<QString>("token");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("message");  // ApiException message, or the result as JSON
    QTest::addColumn<bool>("hasDetail");
    QTest::addColumn<int>("callbacks");

    const auto get = int(Op::Get), list = int(Op::GetList), post = int(Op::Post),
               put = int(Op::Put), del = int(Op::Del);
    const auto obj = int(Outcome::Object), lst = int(Outcome::List), api = int(Outcome::Api),
               dec = int(Outcome::Decode);
    // One body used for both post and getList, because the two treat a detail object differently.
    const QByteArray totp = R"({"detail":{"message":"请输入验证码","need_totp":true}})";

    QTest::newRow("success object") << get << "" << 200 << QByteArray(R"({"x":1})") << obj
                                    << R"({"x":1})" << false << 0;
    // The callback needs both a 401 and a token. This row has both and expects one call; the next
    // one sends no token and expects none.
    QTest::newRow("401 text detail with token") << get << "tok" << 401
                                                << QByteArray(R"({"detail":"expired"})") << api
                                                << "expired" << false << 1;
    QTest::newRow("401 without token") << post << "" << 401 << QByteArray(R"({"detail":"no"})")
                                       << api << "no" << false << 0;
    QTest::newRow("detail object with message") << post << "" << 401 << totp << api
                                                << "请输入验证码" << true << 0;
    // A message that isn't text is still shown, here the number 42 as "42".
    QTest::newRow("detail object message 42") << put << "" << 400
                                              << QByteArray(R"({"detail":{"message":42}})")
                                              << api << "42" << true << 0;
    // A detail object without a message gives the bare translated text, with no status added, and
    // the object still reaches the caller in the exception.
    QTest::newRow("detail object without message")
        << del << "" << 409 << QByteArray(R"({"detail":{"code":7}})") << api
        << zr::tr("request_failed") << true << 0;
    QTest::newRow("detail list with msg") << get << "" << 422
                                          << QByteArray(R"({"detail":[{"msg":"bad field"}]})")
                                          << api << "bad field" << false << 0;
    QTest::newRow("detail list without msg") << get << "" << 422
                                             << QByteArray(R"({"detail":[{"loc":1}]})") << api
                                             << zr::tr("request_failed") << false << 0;
    // An empty list counts as no detail at all, so the status is added to the message. A list
    // whose first item has no msg, as in the row above, gets the text without it.
    QTest::newRow("empty detail list") << get << "" << 422 << QByteArray(R"({"detail":[]})")
                                       << api << failed(422) << false << 0;
    QTest::newRow("no detail") << get << "" << 502 << QByteArray(R"({"error":1})") << api
                               << failed(502) << false << 0;
    QTest::newRow("null detail") << get << "" << 500 << QByteArray(R"({"detail":null})") << api
                                 << failed(500) << false << 0;
    QTest::newRow("number detail") << get << "" << 500 << QByteArray(R"({"detail":5})") << api
                                   << failed(500) << false << 0;
    // A success without a body reads as an empty object. The same empty body with status 500 is
    // still a failure.
    QTest::newRow("204") << get << "" << 204 << QByteArray() << obj << "{}" << false << 0;
    QTest::newRow("200 empty body") << post << "" << 200 << QByteArray() << obj << "{}" << false
                                    << 0;
    QTest::newRow("500 empty body fails") << get << "" << 500 << QByteArray() << api
                                          << failed(500) << false << 0;
    QTest::newRow("401 empty body with token") << get << "tok" << 401 << QByteArray() << api
                                               << failed(401) << false << 1;
    QTest::newRow("non-JSON success") << get << "" << 200 << QByteArray("<html>") << dec << ""
                                      << false << 0;
    // Decoding comes before the status is judged: a non-empty body that isn't JSON gives a
    // DecodeException even with status 500.
    QTest::newRow("non-JSON error") << del << "" << 500 << QByteArray("oops") << dec << ""
                                    << false << 0;
    // The byte 0xFF can't occur in UTF-8, so the body is rejected rather than repaired with a
    // replacement character.
    QTest::newRow("invalid UTF-8") << get << "" << 200 << QByteArray("{\"a\":\"\xff\"}") << dec
                                   << "" << false << 0;
    QTest::newRow("success list body in get") << get << "" << 200 << QByteArray("[1,2]") << dec
                                              << "" << false << 0;
    // get insists on an object even for an error body. getList is more lenient: the same body and
    // status give an ApiException there, with the status in its message.
    QTest::newRow("error list body in get") << get << "" << 400 << QByteArray("[1]") << dec << ""
                                            << false << 0;

    QTest::newRow("list: success list") << list << "" << 200 << QByteArray("[1,2]") << lst
                                        << "[1,2]" << false << 0;
    // getList doesn't look inside an object for a list, so the one under "data" is ignored and the
    // result is empty, without an error.
    QTest::newRow("list: success object is empty") << list << "" << 200
                                                   << QByteArray(R"({"data":[1]})") << lst << "[]"
                                                   << false << 0;
    QTest::newRow("list: 204") << list << "" << 204 << QByteArray() << lst << "[]" << false << 0;
    QTest::newRow("list: 500 empty body fails") << list << "" << 500 << QByteArray() << api
                                                << failed(500) << false << 0;
    QTest::newRow("list: detail text") << list << "tok" << 401
                                       << QByteArray(R"({"detail":"expired"})") << api
                                       << "expired" << false << 1;
    // Unlike post, getList passes over a detail object: the message falls back to the status text
    // and no detail is attached.
    QTest::newRow("list: detail object ignores message") << list << "" << 400 << totp << api
                                                         << failed(400) << false << 0;
    QTest::newRow("list: detail list msg") << list << "" << 422
                                           << QByteArray(R"({"detail":[{"msg":"m"}]})") << api
                                           << "m" << false << 0;
    QTest::newRow("list: detail list without msg") << list << "" << 422
                                                   << QByteArray(R"({"detail":[7]})") << api
                                                   << zr::tr("request_failed") << false << 0;
    QTest::newRow("list: error body not an object") << list << "" << 400 << QByteArray("[1]")
                                                    << api << failed(400) << false << 0;
    QTest::newRow("list: non-JSON") << list << "" << 200 << QByteArray("nope") << dec << ""
                                    << false << 0;
  }

  void decoding() {
    QFETCH(int, op);
    QFETCH(QString, token);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, outcome);
    QFETCH(QString, message);
    QFETCH(bool, hasDetail);
    QFETCH(int, callbacks);

    server.on(verb(Op(op)), "/api/case", Answer::raw(status, body, "application/json"));
    std::exception_ptr other;
    try {
      const QJsonValue v = await(call(Op(op), "/api/case", token));
      // Getting a value where the row expects an exception must fail here, before the comparisons
      // below give a less clear message.
      QVERIFY2(outcome == int(Outcome::Object) || outcome == int(Outcome::List),
               "expected a failure");
      // Compact JSON gives one fixed text per value, so a single message column can serve for both
      // results and error texts.
      const QByteArray text = v.isArray() ? QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact)
                                          : QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact);
      QCOMPARE(v.isArray(), outcome == int(Outcome::List));
      QCOMPARE(QString::fromUtf8(text), message);
    } catch (const ApiException& e) {
      QCOMPARE(outcome, int(Outcome::Api));
      QCOMPARE(e.statusCode, status);
      QCOMPARE(e.message, message);
      QCOMPARE(e.detail.has_value(), hasDetail);
      if (hasDetail && body.contains("need_totp"))
        QCOMPARE(e.detail->value("need_totp").toBool(), true);
    } catch (const DecodeException&) {
      QCOMPARE(outcome, int(Outcome::Decode));
    }
    // Runs after a result and after either caught exception, so each row also checks the callback
    // count.
    QCOMPARE(unauthorizedCalls, callbacks);
  }

  // Short answers are read where they arrive, long ones (over
  // kPooledReadBytes) on a thread of their own, and answers sent in pieces
  // are put together: the caller sees the same in every case.
  void listAnswers_data() {
    QTest::addColumn<int>("count");  // items in the answer
    QTest::addColumn<int>("pieces");  // the body sent in this many parts
    QTest::newRow("short") << 30 << 1;
    QTest::newRow("short, in pieces") << 30 << 3;
    QTest::newRow("long") << 20000 << 1;
    QTest::newRow("long, in pieces") << 20000 << 7;
  }
  void listAnswers() {
    QFETCH(int, count);
    QFETCH(int, pieces);
    QJsonArray items;
    for (int n = 0; n < count; ++n) items.append(QJsonObject{{"id", n}, {"name", QStringLiteral("item %1").arg(n)}});
    const QByteArray list = QJsonDocument(items).toJson(QJsonDocument::Compact);
    const QByteArray wrapped = QJsonDocument(QJsonObject{{"items", items}}).toJson(QJsonDocument::Compact);
    // Guards the row names: the 30 items must stay at or under the threshold and the 20000 must
    // exceed it, or the long rows would no longer test the long path.
    QCOMPARE(list.size() > ZrApi::kPooledReadBytes, count > 1000);
    auto answer = [pieces](const QByteArray& body) {
      Answer a;
      // The extra byte keeps the division's remainder from making one more piece. A body of 1000
      // bytes in 7 pieces gives a step of 143: six chunks of 143 and a last one of 142.
      const qsizetype step = body.size() / pieces + 1;
      for (qsizetype at = 0; at < body.size(); at += step) a.chunks.append({5, body.mid(at, step)});
      return a;
    };
    server.on("GET", "/api/list", answer(list));
    server.on("GET", "/api/wrapped", answer(wrapped));

    // getKept keeps the first 25 items but counts them all: of 30 items 5 are left out, of 20000
    // it is 19975.
    const KeptList kept = await(ZrApi::getKept(QStringLiteral("/api/list"), 25));
    QCOMPARE(kept.total, qsizetype(count));
    QCOMPARE(kept.items.size(), qsizetype(25));
    QCOMPARE(kept.leftOut(), qsizetype(count - 25));
    for (int n = 0; n < 25; ++n) QCOMPARE(kept.items.at(n).toObject().value("id").toInt(), n);

    const QJsonArray capped = await(ZrApi::getList(QStringLiteral("/api/list")));
    QCOMPARE(capped.size(), qsizetype(std::min(count, kMaxListRows)));
    // Ids count up from 0, so the last id shows that a list over the cap loses its tail, not its
    // head. An uncapped list of 30 ends with id 29.
    QCOMPARE(capped.last().toObject().value("id").toInt(), int(capped.size()) - 1);

    const std::function<qsizetype(const QJsonObject&)> countItems = [](const QJsonObject& o) {
      return o.value("items").toArray().size();
    };
    QCOMPARE(await(ZrApi::getRead(QStringLiteral("/api/wrapped"), countItems)), qsizetype(count));
    // The row cap belongs to getList: a list nested in an object comes back whole through get and
    // getRead.
    QCOMPARE(await(ZrApi::get(QStringLiteral("/api/wrapped"))).value("items").toArray().size(), qsizetype(count));

    // What the reader throws reaches the caller, wherever the reader ran.
    const std::function<int(const QJsonObject&)> refuse = [](const QJsonObject&) -> int {
      throw DecodeException(QStringLiteral("not a list of things"));
    };
    const auto refused = awaitFailure<DecodeException>(ZrApi::getRead(QStringLiteral("/api/wrapped"), refuse));
    QVERIFY(refused.has_value());
    QCOMPARE(refused->message, QStringLiteral("not a list of things"));
  }

  // A long answer that is not JSON, or that is a failure, fails as a short one does.
  void longFailures() {
    // Twice the threshold, so this body takes the long path.
    QByteArray garbage(ZrApi::kPooledReadBytes * 2, 'x');
    server.on("GET", "/api/garbage", Answer::raw(200, garbage, "application/json"));
    QVERIFY(awaitFailure<DecodeException>(ZrApi::getKept(QStringLiteral("/api/garbage"), 10)).has_value());
    QVERIFY(awaitFailure<DecodeException>(ZrApi::get(QStringLiteral("/api/garbage"))).has_value());
    const QByteArray detail = "{\"detail\":\"" + QByteArray(ZrApi::kPooledReadBytes * 2, 'y') + "\"}";
    server.on("GET", "/api/refused", Answer::raw(500, detail, "application/json"));
    const auto refused = awaitFailure<ApiException>(ZrApi::getKept(QStringLiteral("/api/refused"), 10));
    QVERIFY(refused.has_value());
    QCOMPARE(refused->statusCode, 500);
    // The full length shows that a long error text isn't shortened on its way into the exception.
    QCOMPARE(refused->message.size(), qsizetype(ZrApi::kPooledReadBytes * 2));
  }

  void headersAndBody_data() {
    QTest::addColumn<int>("op");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QByteArray>("authorization");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("get with token") << int(Op::Get) << "t0k" << QByteArray("Bearer t0k")
                                    << QByteArray() << QByteArray();
    QTest::newRow("get without token") << int(Op::Get) << "" << QByteArray() << QByteArray()
                                       << QByteArray();
    QTest::newRow("list with token") << int(Op::GetList) << "abc" << QByteArray("Bearer abc")
                                     << QByteArray() << QByteArray();
    QTest::newRow("post") << int(Op::Post) << "" << QByteArray()
                          << QByteArray("application/json; charset=utf-8")
                          << QByteArray(R"({"a":1})");
    QTest::newRow("put with token") << int(Op::Put) << "x" << QByteArray("Bearer x")
                                    << QByteArray("application/json; charset=utf-8")
                                    << QByteArray(R"({"a":1})");
    QTest::newRow("delete") << int(Op::Del) << "x" << QByteArray("Bearer x") << QByteArray()
                            << QByteArray();
  }

  void headersAndBody() {
    QFETCH(int, op);
    QFETCH(QString, token);
    QFETCH(QByteArray, authorization);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);

    server.on(verb(Op(op)), "/api/h", Answer::json(QJsonObject{}));
    // The route is registered without the query, yet the recorded path must hold it exactly as
    // given. The %20 must be neither decoded nor encoded again to %2520.
    await(call(Op(op), "/api/h?q=1%202", token));
    QCOMPARE(server.requests().size(), 1);
    const RecordedRequest r = server.requests().first();
    QCOMPARE(r.method, verb(Op(op)));
    QCOMPARE(r.path, QByteArray("/api/h?q=1%202"));
    // Tells a header that was not sent from one sent with an empty value, which comparing the
    // values alone would not.
    QCOMPARE(r.hasHeader("Authorization"), !authorization.isEmpty());
    QCOMPARE(r.header("Authorization"), authorization);
    QCOMPARE(r.hasHeader("Content-Type"), !contentType.isEmpty());
    QCOMPARE(r.header("Content-Type"), contentType);
    QCOMPARE(r.body, body);
  }

  void bodyKeepsKeyOrder() {
    server.on("POST", "/api/auth/login", Answer::json(QJsonObject{{"ok", true}}));
    // QJsonObject sorts its keys and would put device_name first. OrderedJson keeps the order they
    // were added in, which the byte comparison below relies on.
    OrderedJson body{{"username", "alice"}, {"password", "p w"}, {"totp_code", "123456"},
                     {"device_name", "Windows PC"}, {"platform", "windows"}};
    const QJsonObject answer = await(ZrApi::post("/api/auth/login", body));
    QCOMPARE(answer.value("ok").toBool(), true);
    QCOMPARE(server.requests().first().body,
             QByteArray(R"({"username":"alice","password":"p w","totp_code":"123456",)"
                        R"("device_name":"Windows PC","platform":"windows"})"));
  }

  // Overlapping 401s each start the callback; a callback that never finishes
  // does not hold the request up.
  void unauthorizedIsStartedNotAwaited() {
    int started = 0;
    ZrApi::onUnauthorized = [&started](const QString&) {
      ++started;
      // A logout that takes a long time.
      []() -> QCoro::Task<void> {
        QTimer wait;
        wait.setSingleShot(true);
        wait.start(30000);
        co_await wait;
      }();
    };
    server.on("GET", "/api/me", Answer::raw(401, R"({"detail":"expired"})", "application/json"));
    auto a = awaitFailure<ApiException>(ZrApi::get("/api/me", "tok"));
    // The first callback is still in its 30 second wait when this request gets its 401, so the
    // second start is neither blocked nor merged with the first.
    auto b = awaitFailure<ApiException>(ZrApi::getList("/api/me", "tok"));
    QVERIFY(a && b);
    QCOMPARE(a->statusCode, 401);
    QCOMPARE(started, 2);
  }

  void deadlineBoundsTheWholeAnswer_data() {
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<int>("trickleMs");
    QTest::newRow("late answer") << 900 << 0;
    // Each gap of 60 ms is far shorter than the 400 ms limit, so a time-out that restarted with
    // every piece of data would not end this request in time.
    QTest::newRow("trickling answer") << 0 << 60;
  }

  void deadlineBoundsTheWholeAnswer() {
    QFETCH(int, delayMs);
    QFETCH(int, trickleMs);
    Answer slow = Answer::json(QJsonObject{{"padding", QString(20, 'x')}});
    slow.delayMs = delayMs;
    slow.trickleMs = trickleMs;
    server.on("GET", "/api/slow", slow);
    std::exception_ptr other;
    QElapsedTimer t;
    t.start();
    auto timeout = awaitFailure<TimeoutException>(
        ZrApi::get("/api/slow", "tok", std::chrono::milliseconds(400)), &other);
    QVERIFY(timeout.has_value());
    // Below the 900 ms of the late answer, so the failure must come from the deadline and not from
    // the answer's arrival. It leaves 400 ms of slack for a busy machine.
    QVERIFY(t.elapsed() < 800);
    // A token was sent, but a time-out is no 401 and must not start the callback.
    QCOMPARE(unauthorizedCalls, 0);
  }

  // Every other operation waits the real 10 seconds.
  void defaultTimeoutIsTenSeconds() {
    Answer late = Answer::json(QJsonObject{{"ok", true}});
    // The connection is accepted but never answered, so the client's own limit is the one thing
    // that can end the wait.
    late.noAnswer = true;
    server.on("POST", "/api/never", late);
    QElapsedTimer t;
    t.start();
    auto timeout = awaitFailure<TimeoutException>(ZrApi::post("/api/never", OrderedJson{}));
    QVERIFY(timeout.has_value());
    // The lower bound catches a shorter default, and the upper one allows about two seconds of
    // delay.
    QVERIFY2(t.elapsed() >= 9900 && t.elapsed() < 12000, qPrintable(QString::number(t.elapsed())));
  }

  void connectionFailureIsNotAnApiException() {
    // Listening and closing again yields a port number that was free a moment ago, so connecting
    // to it is refused at once.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    qputenv("ZR_BACKEND_URL", QByteArray("http://127.0.0.1:") + QByteArray::number(port));
    std::exception_ptr other;
    // An exception of another type than the one asked for lands in other, which is rethrown below
    // to check its kind.
    auto api = awaitFailure<ApiException>(ZrApi::get("/api/x"), &other);
    // Put back before the checks: a failed check returns from the function at once, and the tests
    // that follow need the real address.
    qputenv("ZR_BACKEND_URL", server.baseUrl().toUtf8());
    QVERIFY(!api.has_value());
    QVERIFY(other);
    try {
      std::rethrow_exception(other);
    } catch (const NetworkException& e) {
      QCOMPARE(e.code, QNetworkReply::ConnectionRefusedError);
    } catch (...) {
      QFAIL("expected a NetworkException");
    }
  }
};

QTEST_MAIN(TestZrApi)
#include "test_zr_api.moc"
