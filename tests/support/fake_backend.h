// A real HTTP and web-socket server on 127.0.0.1 that plays the back-end in
// tests and local runs. A test scripts the answers per method and path and
// reads back every request received, in order.
#pragma once

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QWebSocket>

#include <functional>
#include <memory>
#include <vector>

namespace zr::test {

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

struct RecordedRequest {
  QByteArray method;  // "GET", "POST", ...; "WS" for a web-socket upgrade
  QByteArray path;    // path with query, as sent
  HeaderList headers;
  QByteArray body;

  QByteArray header(const QByteArray& name) const;
  bool hasHeader(const QByteArray& name) const;
  QByteArray pathOnly() const;  // without the query
  QJsonValue json() const;      // the body parsed
};

struct Answer {
  int status = 200;
  QByteArray body;
  HeaderList headers;     // Content-Type defaults to application/json when a body is given
  int delayMs = 0;        // wait before answering
  bool noAnswer = false;  // never answer (the connection stays open)
  bool drop = false;      // close the connection without answering
  int trickleMs = 0;      // send the body one byte every trickleMs after the headers
  // A body sent in pieces, each after its delay (ms, counted from the piece
  // before, the first from the headers). When set, `body` is ignored; the
  // head announces the total length.
  QList<QPair<int, QByteArray>> chunks;

  static Answer json(const QJsonValue& value, int status = 200);
  static Answer raw(int status, const QByteArray& body, const QByteArray& contentType = {});
  static Answer empty(int status);
};

using Handler = std::function<Answer(const RecordedRequest&)>;

class FakeBackend : public QAbstractHttpServer {
  Q_OBJECT

 public:
  explicit FakeBackend(QObject* parent = nullptr);
  ~FakeBackend() override;

  // Listens on 127.0.0.1 (any free port by default). Returns false on failure.
  bool start(quint16 port = 0);
  quint16 port() const { return _port; }
  QString baseUrl() const;  // "http://127.0.0.1:<port>"
  QString wsBaseUrl() const;  // "ws://127.0.0.1:<port>"

  // Answers for method + path. A path with "?" matches that exact path and
  // query; one without matches any query. Later scripts of the same key
  // replace earlier ones. Handlers registered with onPrefix() match every path
  // that starts with the prefix; exact scripts win over prefixes.
  void on(const QByteArray& method, const QString& path, Answer answer);
  void on(const QByteArray& method, const QString& path, Handler handler);
  void onPrefix(const QByteArray& method, const QString& prefix, Handler handler);
  void reset();  // drop all scripts, holds and recorded requests

  // Holds the answers to method + path, whatever route makes them (a path
  // with "?" matches that exact query, one without any query): by `ms`
  // milliseconds on top of the answer's own delay, or, with a negative `ms`,
  // until release(). release() sends the answers held so far, in order, and
  // ends the hold.
  void delay(const QByteArray& method, const QString& path, int ms);
  void release(const QByteArray& method, const QString& path);
  // Answers held so far for method + path (by a negative delay).
  int heldCount(const QByteArray& method, const QString& path) const;

  QList<RecordedRequest> requests() const { return _requests; }
  QList<RecordedRequest> requests(const QByteArray& method, const QString& pathOnly) const;
  void clearRequests() { _requests.clear(); }

  // Web sockets accepted so far that are still open.
  QList<QWebSocket*> webSockets() const;

 signals:
  void requestReceived(const zr::test::RecordedRequest& request);
  // A web-socket client connected; `request` holds its path and headers.
  void webSocketConnected(QWebSocket* socket, const zr::test::RecordedRequest& request);

 protected:
  bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
  void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

 private:
  struct Route {
    QByteArray method;
    QString path;
    bool prefix = false;
    Handler handler;
  };
  void acceptWebSockets();
  void respond(QPointer<QTcpSocket> socket, Answer answer);
  void sendChunks(QPointer<QTcpSocket> socket, QList<QPair<int, QByteArray>> chunks, qsizetype next);
  const Route* findRoute(const RecordedRequest& request) const;

  // The hold key of a request ("METHOD path"), or "" when none applies.
  QString holdKey(const RecordedRequest& request) const;

  quint16 _port = 0;
  QHash<QString, int> _delays;  // "METHOD path" -> ms (negative: until released)
  QHash<QString, QList<QPair<QPointer<QTcpSocket>, Answer>>> _held;
  std::vector<Route> _routes;
  QList<RecordedRequest> _requests;
  QList<QPointer<QWebSocket>> _sockets;
};

}  // namespace zr::test
