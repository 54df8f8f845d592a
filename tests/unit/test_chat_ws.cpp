// The event socket against a real local web-socket server: its address, the
// keep-alive, the reconnect delays, the watchdog, frames queued during the
// handshake and disconnecting. Timers run on a shortened second; the
// watchdog's silence is measured on an injected clock.
#include "fake_backend.h"
#include "fake_secure_store.h"
#include "services/account/auth_store.h"
#include "services/chat/chat_ws.h"
#include "session_fixture.h"
#include "test_util.h"
#include "testing/chat_ws_testing.h"
#include "ws_log.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

using namespace zr;
using namespace zr::test;

namespace {

const QString kToken = QStringLiteral("tok a/b+c");

// An address where nothing listens.
QString refusingBaseUrl() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost);
  const quint16 port = probe.serverPort();
  probe.close();
  return QStringLiteral("http://127.0.0.1:%1").arg(port);
}

// Answers every request, the web-socket upgrade included, with 403.
class HandshakeRefuser {
 public:
  HandshakeRefuser() {
    _server.listen(QHostAddress::LocalHost);
    QObject::connect(&_server, &QTcpServer::newConnection, &_server, [this] {
      while (QTcpSocket* s = _server.nextPendingConnection()) {
        ++connections;
        QObject::connect(s, &QTcpSocket::readyRead, s, [s] {
          s->readAll();
          s->write("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
          s->disconnectFromHost();
        });
        QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
      }
    });
  }
  QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(_server.serverPort()); }
  int connections = 0;

 private:
  QTcpServer _server;
};

QList<int> delays(const QSignalSpy& spy) {
  QList<int> out;
  for (const auto& args : spy) out << args.at(0).toInt();
  return out;
}

}  // namespace

class TestChatWs : public QObject {
  Q_OBJECT

  FakeBackend server;
  FakeSecureStore secure;
  std::unique_ptr<TempDataDir> data;
  std::unique_ptr<WsLog> ws;
  qint64 fakeNow = 0;

  ChatWs& socket() { return ChatWs::instance(); }
  void useBackend(const QString& base) { qputenv("ZR_BACKEND_URL", base.toUtf8()); }
  void useFakeClock(qint64 start) {
    fakeNow = start;
    ChatWs::Testing::setClock(socket(), [this] { return fakeNow; });
  }
  void openAndWait() {
    socket().connect();
    QVERIFY(waitUntil([this] { return ws->openCount() == 1; }));
  }

 private slots:
  void initTestCase() {
    data = std::make_unique<TempDataDir>();
    secure.install();
    QVERIFY(server.start());
    ws = std::make_unique<WsLog>(server);
    useBackend(server.baseUrl());
    QVERIFY(logIn(server, kToken, 1));
  }

  void init() {
    socket().disconnect();
    ChatWs::Testing::setSecondMs(socket(), 1000);
    ChatWs::Testing::setClock(socket(), {});
    useBackend(server.baseUrl());
    if (!AuthStore::instance().token()) QVERIFY(logIn(server, kToken, 1));
    QVERIFY(waitUntil([this] { return ws->openCount() == 0; }));
    ws->clear();
  }

  void cleanupTestCase() { socket().disconnect(); }

  void address_data() {
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("url");
    QTest::newRow("http") << "http://10.1.2.3:8000" << "abc.DEF-_~"
                          << "ws://10.1.2.3:8000/api/chat/ws?token=abc.DEF-_~";
    QTest::newRow("https") << "https://api.example.org" << "t"
                           << "wss://api.example.org/api/chat/ws?token=t";
    QTest::newRow("token encoded") << "https://h" << "a b/c+d=&é"
                                   << "wss://h/api/chat/ws?token=a%20b%2Fc%2Bd%3D%26%C3%A9";
  }
  void address() {
    QFETCH(QString, base);
    QFETCH(QString, token);
    QFETCH(QString, url);
    useBackend(base);
    QCOMPARE(ChatWs::wsUrl(token), url);
  }

  // The server sees exactly that address; a second connect() adds nothing.
  void connectsOnceWithTheSessionToken() {
    socket().connect();
    socket().connect();
    QVERIFY(socket().connected());
    QVERIFY(waitUntil([this] { return ws->openCount() == 1; }));
    QTest::qWait(100);
    QCOMPARE(ws->count(), 1);
    QCOMPARE(ws->last().path, QByteArray("/api/chat/ws?token=tok%20a%2Fb%2Bc"));
  }

  void nothingWithoutSession() {
    QVERIFY(!socket().send(QJsonObject{{"type", "x"}}));  // nothing open yet
    await(AuthStore::instance().logout());
    socket().connect();
    QVERIFY(!socket().connected());
    QTest::qWait(100);
    QCOMPARE(ws->count(), 0);
  }

  void pingIsAnsweredAndNotDelivered() {
    openAndWait();
    QSignalSpy events(&socket(), &ChatWs::events);
    ws->sendToLast(R"({"type":"ping"})");
    ws->sendToLast(R"({"type":"message","conversation_id":5})");
    ws->sendToLast(R"({"kind":"no type"})");
    QVERIFY(waitUntil([&] { return events.size() == 2; }));
    QTest::qWait(50);
    QCOMPARE(ws->last().received, QStringList{R"({"type":"pong"})"});
    QCOMPARE(events.size(), 2);
    QCOMPARE(events[0][0].toJsonObject().value("type").toString(), QString("message"));
    QCOMPARE(events[0][0].toJsonObject().value("conversation_id").toInt(), 5);
    QCOMPARE(events[1][0].toJsonObject(), (QJsonObject{{"kind", "no type"}}));
  }

  // An event whose frame arrived before disconnect() is not delivered after
  // it: the disconnect runs in the same turn of the event loop as the frame,
  // after the socket took it and before listeners hear it.
  void nothingReceivedBeforeDisconnectIsDeliveredAfter() {
    openAndWait();
    auto* channel = socket().findChild<QWebSocket*>();
    QVERIFY(channel);
    bool took = false;
    connect(channel, &QWebSocket::textMessageReceived, this, [&] {
      took = true;
      socket().disconnect();
    });
    QSignalSpy events(&socket(), &ChatWs::events);
    ws->sendToLast(R"({"type":"friend_request","from_user":{"username":"late"}})");
    QVERIFY(waitUntil([&] { return took; }));
    QVERIFY(waitUntil([this] { return ws->openCount() == 0; }));
    QTest::qWait(50);
    QCOMPARE(events.size(), 0);

    // A new connection delivers again.
    openAndWait();
    ws->sendToLast(R"({"type":"friend_request"})");
    QVERIFY(waitUntil([&] { return events.size() == 1; }));
  }

  // Frames that are not JSON objects reach nobody and don't count as life:
  // 60 s after the open the watchdog still drops the connection. A JSON
  // object 40 s after the open does count.
  void onlyObjectFramesCount_data() {
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<bool>("binary");
    QTest::addColumn<bool>("counts");
    QTest::newRow("array") << QByteArray("[1,2]") << false << false;
    QTest::newRow("number") << QByteArray("42") << false << false;
    QTest::newRow("invalid") << QByteArray("{type: ping") << false << false;
    QTest::newRow("binary") << QByteArray(R"({"type":"x"})") << true << false;
    QTest::newRow("object") << QByteArray(R"({"type":"x"})") << false << true;
    QTest::newRow("ping") << QByteArray(R"({"type":"ping"})") << false << true;
  }
  void onlyObjectFramesCount() {
    QFETCH(QByteArray, frame);
    QFETCH(bool, binary);
    QFETCH(bool, counts);
    useFakeClock(1'000'000);
    openAndWait();
    QSignalSpy events(&socket(), &ChatWs::events);
    QSignalSpy reconnects(&socket(), &ChatWs::reconnectScheduled);

    fakeNow += 40'000;
    if (binary)
      ws->last().socket->sendBinaryMessage(frame);
    else
      ws->last().socket->sendTextMessage(QString::fromUtf8(frame));
    QTest::qWait(100);
    const bool delivered = frame.contains("\"x\"") && !binary;
    QCOMPARE(events.size(), delivered ? 1 : 0);

    fakeNow += 20'000;  // 60 s after the open, 20 s after the frame
    ChatWs::Testing::watchdogTick(socket());
    QCOMPARE(socket().connected(), counts);
    QCOMPARE(reconnects.size(), counts ? 0 : 1);
  }

  // Ticks at the given times (ms after the open); a frame may arrive first.
  // The silence is counted in whole seconds and must exceed 45.
  void watchdog_data() {
    QTest::addColumn<int>("frameAt");  // -1: none
    QTest::addColumn<QList<int>>("ticks");
    QTest::addColumn<int>("dropTick");  // index of the tick that drops it
    QTest::newRow("silent from the open") << -1 << QList<int>{15000, 30000, 45000, 60000} << 3;
    QTest::newRow("45.999 s is 45 whole seconds") << -1 << QList<int>{45999, 46000} << 1;
    QTest::newRow("a frame restarts the count") << 20000 << QList<int>{15000, 30000, 45000, 60000, 75000}
                                                << 4;
  }
  void watchdog() {
    QFETCH(int, frameAt);
    QFETCH(QList<int>, ticks);
    QFETCH(int, dropTick);
    const qint64 opened = 5'000'000;
    useFakeClock(opened);
    ChatWs::Testing::setSecondMs(socket(), 20);  // the real watchdog period: 300 ms
    QSignalSpy reconnects(&socket(), &ChatWs::reconnectScheduled);
    QSignalSpy events(&socket(), &ChatWs::events);
    socket().connect();
    QVERIFY(waitUntil([this] { return ws->openCount() == 1; }));

    bool frameSent = false;
    for (int i = 0; i < ticks.size(); ++i) {
      if (frameAt >= 0 && !frameSent && frameAt <= ticks[i]) {
        fakeNow = opened + frameAt;
        ws->sendToLast(R"({"type":"tick"})");
        QVERIFY(waitUntil([&] { return events.size() == 1; }));
        frameSent = true;
      }
      fakeNow = opened + ticks[i];
      ChatWs::Testing::watchdogTick(socket());
      if (i < dropTick) {
        QVERIFY2(socket().connected(), qPrintable(QString("dropped at tick %1").arg(i)));
      } else {
        QVERIFY(!socket().connected());
        break;
      }
    }
    QCOMPARE(delays(reconnects), QList<int>{1});
    // Dropped on the client: the server sees the close, then the reconnect.
    QVERIFY(waitUntil([this] { return ws->count() == 2 && ws->openCount() == 1; }));
    QVERIFY(ws->at(0).closed);
  }

  // With real timers on a short second and a clock that runs as fast, a
  // silent server is dropped by the watchdog's own timer and reconnected.
  void silentServerIsDroppedByTheRunningWatchdog() {
    ChatWs::Testing::setSecondMs(socket(), 10);
    QElapsedTimer elapsed;
    elapsed.start();
    ChatWs::Testing::setClock(socket(), [elapsed] { return 1'000'000 + elapsed.elapsed() * 100; });
    QSignalSpy reconnects(&socket(), &ChatWs::reconnectScheduled);
    socket().connect();
    QVERIFY(waitUntil([this] { return ws->count() == 2; }, 5000));
    QVERIFY(ws->at(0).closed);
    // Not before 45 s of silence on the fast clock (450 ms real).
    QVERIFY(elapsed.elapsed() >= 450);
    QCOMPARE(delays(reconnects).value(0), 1);
  }

  // A connection that gets as far as opening the channel is retried after
  // one second, however often it fails.
  void failedConnectionsRetryAfterOneSecond_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("refused") << "refused";
    QTest::newRow("handshake refused") << "handshake";
    QTest::newRow("closed by the server") << "close";
  }
  void failedConnectionsRetryAfterOneSecond() {
    QFETCH(QString, kind);
    HandshakeRefuser refuser;
    QMetaObject::Connection closer;
    if (kind == "refused") useBackend(refusingBaseUrl());
    if (kind == "handshake") useBackend(refuser.baseUrl());
    if (kind == "close")
      closer = connect(&server, &FakeBackend::webSocketConnected, this,
                       [](QWebSocket* s, const RecordedRequest&) { s->close(); });
    ChatWs::Testing::setSecondMs(socket(), 5);
    QSignalSpy reconnects(&socket(), &ChatWs::reconnectScheduled);

    socket().connect();
    QVERIFY(waitUntil([&] { return reconnects.size() >= 4; }));
    socket().disconnect();
    disconnect(closer);

    QCOMPARE(delays(reconnects).mid(0, 4), (QList<int>{1, 1, 1, 1}));
    if (kind == "handshake") QVERIFY(refuser.connections >= 4);
    if (kind == "close") QVERIFY(ws->count() >= 4);
  }

  // Attempts that fail at once (the address does not parse) back off:
  // 1, 2, 4, 8, 16, then 30 seconds. The first attempt that opens a channel
  // brings the next delay back to 1.
  void attemptsFailingAtOnceBackOff() {
    ChatWs::Testing::setSecondMs(socket(), 2);
    QSignalSpy reconnects(&socket(), &ChatWs::reconnectScheduled);
    useBackend("http://bad host");
    socket().connect();
    QVERIFY(!socket().connected());
    QVERIFY(waitUntil([&] { return reconnects.size() == 8; }));
    QCOMPARE(delays(reconnects), (QList<int>{1, 2, 4, 8, 16, 30, 30, 30}));

    const auto closer = connect(&server, &FakeBackend::webSocketConnected, this,
                                [](QWebSocket* s, const RecordedRequest&) { s->close(); });
    useBackend(server.baseUrl());
    // The server closes every channel at once, so more reconnects may follow
    // between two looks: the ninth is the one after the first open.
    QVERIFY(waitUntil([&] { return reconnects.size() >= 9; }, 3000));
    disconnect(closer);
    socket().disconnect();
    QCOMPARE(reconnects.at(8).at(0).toInt(), 1);
    QVERIFY(ws->count() >= 1);
  }

  void disconnectStopsReconnects() {
    ChatWs::Testing::setSecondMs(socket(), 20);
    QSignalSpy reconnects(&socket(), &ChatWs::reconnectScheduled);
    useBackend(refusingBaseUrl());
    socket().connect();
    QVERIFY(waitUntil([&] { return reconnects.size() == 1; }));
    socket().disconnect();  // while a reconnect is pending
    useBackend(server.baseUrl());
    QTest::qWait(200);
    QCOMPARE(reconnects.size(), 1);
    QCOMPARE(ws->count(), 0);

    // And while connected: the server sees the close, nothing comes back.
    openAndWait();
    socket().disconnect();
    QVERIFY(!socket().connected());
    QVERIFY(!socket().send(QJsonObject{{"type", "late"}}));
    QVERIFY(waitUntil([this] { return ws->openCount() == 0; }));
    QTest::qWait(200);
    QCOMPARE(ws->count(), 1);
    QCOMPARE(reconnects.size(), 1);
  }

  // Frames handed over during the handshake count as sent and arrive, in
  // order, once the socket is open.
  void framesSentDuringTheHandshakeArriveAfterOpen() {
    socket().connect();
    zr::OrderedJson first;
    first.add("type", "call_invite").add("call_id", "c1").add("to_user_id", 9);
    QVERIFY(socket().send(first));
    QVERIFY(socket().send(QJsonObject{{"type", "call_signal"}, {"n", 2}}));
    QVERIFY(socket().send(QJsonObject{{"type", "call_end"}, {"n", 3}}));
    QCOMPARE(ws->count(), 0);  // the handshake is still under way

    QVERIFY(waitUntil([this] { return ws->count() == 1 && ws->last().received.size() == 3; }));
    QCOMPARE(ws->last().received,
             (QStringList{R"({"type":"call_invite","call_id":"c1","to_user_id":9})",
                          R"({"n":2,"type":"call_signal"})", R"({"n":3,"type":"call_end"})"}));

    QVERIFY(socket().send(QJsonObject{{"type", "after"}}));
    QVERIFY(waitUntil([this] { return ws->last().received.size() == 4; }));
    QCOMPARE(ws->last().received.last(), QString(R"({"type":"after"})"));
  }

  // A frame queued for a handshake that fails is discarded: the next
  // connection doesn't send it.
  void queuedFramesDieWithTheirConnection() {
    HandshakeRefuser refuser;
    useBackend(refuser.baseUrl());
    ChatWs::Testing::setSecondMs(socket(), 100);
    QSignalSpy reconnects(&socket(), &ChatWs::reconnectScheduled);
    socket().connect();
    QVERIFY(socket().send(QJsonObject{{"type", "stale"}}));
    QVERIFY(waitUntil([&] { return reconnects.size() == 1; }));
    useBackend(server.baseUrl());
    QVERIFY(waitUntil([this] { return ws->openCount() == 1; }));
    QVERIFY(socket().send(QJsonObject{{"type", "fresh"}}));
    QVERIFY(waitUntil([this] { return !ws->last().received.isEmpty(); }));
    QTest::qWait(50);
    QCOMPARE(ws->last().received, QStringList{R"({"type":"fresh"})"});
  }
};

QTEST_MAIN(TestChatWs)
#include "test_chat_ws.moc"
