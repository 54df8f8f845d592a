// A local stand-in for the exchange's public quote feed: a web-socket server
// on 127.0.0.1 that records every frame it receives, answers "ping" with
// "pong" and each subscription and unsubscription with an {"event":...}
// frame as the exchange does, and sends the pushes and drops a test scripts.
// Local runs attach it to the fake back-end and let it stream demo quotes.
#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QJsonArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

class QWebSocket;
class QWebSocketServer;

namespace zr::test {

class FakeBackend;
struct RecordedRequest;

class FakeQuoteFeed : public QObject {
  Q_OBJECT

 public:
  struct Frame {
    int connection;  // index of the connection it came in on
    QString text;
    qint64 atMs;  // on the feed's clock (elapsedMs)
  };

  explicit FakeQuoteFeed(QObject* parent = nullptr);
  ~FakeQuoteFeed() override;

  // Listens on 127.0.0.1 (any free port by default). Returns false on failure.
  bool start(quint16 port = 0);
  // Stops listening (new connections are refused) and drops every connection.
  void stop();
  quint16 port() const { return _port; }
  QString url() const;  // "ws://127.0.0.1:<port>/ws/v5/public"

  // Serves the web sockets that reach `backend` at `path` as well.
  void attach(FakeBackend& backend, const QString& path = QStringLiteral("/ws/v5/public"));

  bool answerPings = true;
  bool confirmSubscriptions = true;

  // Connections accepted so far (open or not) and those still open.
  int connectionCount() const { return int(_connections.size()); }
  int openConnections() const;
  qint64 connectedAt(int connection) const;  // on the feed's clock
  qint64 elapsedMs() const { return _clock.elapsed(); }

  QList<Frame> frames() const { return _frames; }
  // The texts received, on one connection (-1: all), without "ping" unless asked.
  QStringList texts(int connection = -1, bool withPings = false) const;
  QList<qint64> pingTimes() const;
  // (channel, instId) subscribed on a connection and not unsubscribed, in
  // order (the instrument list: (channel, instType)).
  QList<QPair<QString, QString>> subscriptions(int connection) const;
  void clearFrames() { _frames.clear(); }

  // Pushes to every open connection.
  void sendText(const QString& text);
  void sendBinary(const QByteArray& bytes);
  // Pushes to one connection.
  void sendTextOn(int connection, const QString& text);
  void pushFrame(const QString& channel, const QString& instId, const QJsonArray& data);
  void pushTicker(const QString& instId, double last, double open24h, double high24h,
                  double low24h, double volCcy24h);
  // Closes every open connection, or one, from the server's side.
  void dropAll();
  void drop(int connection);

  // Streams demo quotes for whatever is subscribed, every `intervalMs`.
  void startDemo(int intervalMs = 800);
  void stopDemo() { _demoTimer.stop(); }

 signals:
  void clientConnected(int connection);
  void textReceived(int connection, const QString& text);

 private:
  struct Connection {
    QPointer<QWebSocket> socket;
    qint64 connectedAt = 0;
    QList<QPair<QString, QString>> subscriptions;
    bool instrumentsSent = false;  // demo: the instrument list went out
  };
  void adopt(QWebSocket* socket);
  void onText(int connection, const QString& text);
  void demoTick();

  QWebSocketServer* _server = nullptr;
  quint16 _port = 0;
  QElapsedTimer _clock;
  QList<Connection> _connections;
  QList<Frame> _frames;
  QTimer _demoTimer;
  QHash<QString, double> _demoPrices;
};

// Starts the fake back-end and this feed and points the app at both
// (ZR_BACKEND_URL, ZR_QUOTE_FEED_URL). Returns false when one did not start.
bool startFakeEndpoints(FakeBackend& backend, FakeQuoteFeed& feed);

}  // namespace zr::test
