// The chat badge counters and the friend-request read that sets one of them,
// and the lenient whole-number reading of the chat models.
#include "fake_backend.h"
#include "fake_secure_store.h"
#include "services/net/api.h"
#include "services/chat/chat_api.h"
#include "session_fixture.h"
#include "test_util.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QtTest>

#include <limits>

using namespace zr;
using namespace zr::test;

// There is no per-case setup here, so server answers, recorded requests and the static counter
// last from one row to the next. The friend-request test therefore sets the counter and clears the
// records itself.
class TestChatCounters : public QObject {
  Q_OBJECT

  FakeBackend server;
  FakeSecureStore secure;
  std::unique_ptr<TempDataDir> data;

 private slots:
  // The server must be running before its address is published, and the login needs both. Its
  // token is the one checked at the end of the friend-request test.
  void initTestCase() {
    data = std::make_unique<TempDataDir>();
    secure.install();
    QVERIFY(server.start());
    qputenv("ZR_BACKEND_URL", server.baseUrl().toUtf8());
    QVERIFY(logIn(server, "tok-c", 3));
  }

  void wholeNumbers_data() {
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<qint64>("read");
    QTest::newRow("integer") << QJsonValue(12) << qint64(12);
    // The fraction is cut off, not rounded: 12.9 gives 12, not 13.
    QTest::newRow("real truncated") << QJsonValue(12.9) << qint64(12);
    QTest::newRow("negative real towards zero") << QJsonValue(-3.7) << qint64(-3);
    QTest::newRow("numeric text") << QJsonValue("15") << qint64(15);
    // Text must be a plain integer. The number 5.0 would read as 5, but the text "5.0" counts as
    // unreadable.
    QTest::newRow("decimal text") << QJsonValue("5.0") << qint64(0);
    QTest::newRow("letters") << QJsonValue("abc") << qint64(0);
    QTest::newRow("null") << QJsonValue(QJsonValue::Null) << qint64(0);
    // An undefined value is what a JSON object returns for a key it doesn't have.
    QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << qint64(0);
    QTest::newRow("boolean") << QJsonValue(true) << qint64(0);
    // Outside qint64 or not finite: missing, never an undefined conversion.
    QTest::newRow("above 2^63") << QJsonValue(1e30) << qint64(0);
    // One more than the largest qint64, yet exactly representable as a double, so an upper bound
    // that let 2^63 itself through would fail here.
    QTest::newRow("2^63 exactly") << QJsonValue(9223372036854775808.0) << qint64(0);
    QTest::newRow("below -2^63") << QJsonValue(-1e19) << qint64(0);
    QTest::newRow("infinite") << QJsonValue(std::numeric_limits<double>::infinity()) << qint64(0);
    // Doubles just under 2^63 lie 1024 apart, so this is 2^63 - 1024, the last one that still
    // fits.
    QTest::newRow("largest below 2^63") << QJsonValue(9223372036854774784.0)
                                        << qint64(9223372036854774784LL);
  }
  void wholeNumbers() {
    QFETCH(QJsonValue, value);
    QFETCH(qint64, read);
    QCOMPARE(_asInt(value), read);
  }

  // The count follows the incoming requests; a failed read keeps it, and an
  // unchanged count notifies nobody.
  void friendRequestsSetTheCount_data() {
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<int>("count");
    // Notifications over the whole row, which makes two reads when they succeed.
    QTest::addColumn<int>("notified");
    // The count is the length of the incoming list, so even empty objects count. The outgoing
    // entry doesn't add to it, and its text id is read as 8.
    QTest::newRow("two empty incoming")
        << Answer::json(QJsonObject{{"incoming", QJsonArray{QJsonObject{}, QJsonObject{}}},
                                    {"outgoing", QJsonArray{QJsonObject{{"id", "8"}, {"username", "zoe"}}}}})
        << false << 2 << 1;
    QTest::newRow("empty answer") << Answer::json(QJsonObject{}) << false << 0 << 1;
    QTest::newRow("incoming not a list") << Answer::json(QJsonObject{{"incoming", "x"}}) << false
                                         << 0 << 1;
    QTest::newRow("server error keeps the count")
        << Answer::json(QJsonObject{{"detail", "down"}}, 503) << true << 5 << 0;
  }
  void friendRequestsSetTheCount() {
    QFETCH(Answer, answer);
    QFETCH(bool, fails);
    QFETCH(int, count);
    QFETCH(int, notified);
    IntNotifier& counter = ChatApi::friendRequestCount();
    // Set before the spy exists, so this change isn't recorded. 5 differs from the successful
    // results, 2 and 0, which makes the first read a real change.
    counter.setValue(5);
    QSignalSpy changed(&counter, &IntNotifier::changed);
    server.on("GET", "/api/chat/friends/requests", answer);
    // Drops the requests of earlier rows, so that sent[0] belongs to this one. The answer
    // registered above stays.
    server.clearRequests();

    if (fails) {
      auto failure = awaitFailure<ApiException>(ChatApi::friendRequests());
      QVERIFY(failure.has_value());
      QCOMPARE(failure->message, QString("down"));
    } else {
      const FriendRequests requests = await(ChatApi::friendRequests());
      QCOMPARE(int(requests.incoming.size()), count);
      // The same answer again: the count doesn't change, nobody hears.
      (void)await(ChatApi::friendRequests());
      if (!requests.outgoing.isEmpty()) {
        QCOMPARE(requests.outgoing[0].id, 8);
        QCOMPARE(requests.outgoing[0].username, QString("zoe"));
      }
    }
    QCOMPARE(counter.value(), count);
    // In the first row the counter goes from 5 to 2 on the first read and stays at 2 on the
    // second, which makes one notification.
    QCOMPARE(changed.size(), notified);
    const auto sent = server.requests("GET", "/api/chat/friends/requests");
    // Not an exact number, because successful rows send two requests and the failing one sends a
    // single request.
    QVERIFY(!sent.isEmpty());
    QCOMPARE(sent[0].header("Authorization"), QByteArray("Bearer tok-c"));
  }
};

QTEST_MAIN(TestChatCounters)
#include "test_chat_counters.moc"
