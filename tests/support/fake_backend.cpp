/*
 * Serves scripted HTTP answers and accepts web sockets, keeping a record of both. An HTTP request
 * is recorded, announced by signal, matched to a route, and its answer is then held, delayed or
 * passed to respond(), which writes the bytes by hand. Routes, delays and held answers are
 * separate tables, so a hold applies whichever route made the answer. Web-socket upgrades bypass
 * the routes and are recorded once Qt has completed the handshake. Work that waits on a timer
 * keeps guarded socket pointers, because the client may leave in the meantime.
 */
#include "fake_backend.h"

#include <QHostAddress>
#include <QHttpServerRequest>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace zr::test {

// The first match wins, ignoring case. An absent header and one with an empty value both give an
// empty result; hasHeader() tells them apart.
QByteArray RecordedRequest::header(const QByteArray& name) const {
  for (const auto& h : headers)
    if (h.first.compare(name, Qt::CaseInsensitive) == 0) return h.second;
  return {};
}

bool RecordedRequest::hasHeader(const QByteArray& name) const {
  for (const auto& h : headers)
    if (h.first.compare(name, Qt::CaseInsensitive) == 0) return true;
  return false;
}

QByteArray RecordedRequest::pathOnly() const {
  const int q = path.indexOf('?');
  return q < 0 ? path : path.left(q);
}

// An empty or malformed body gives null, so a handler that calls toObject() on the result sees an
// empty object instead of an error.
QJsonValue RecordedRequest::json() const {
  const QJsonDocument doc = QJsonDocument::fromJson(body);
  if (doc.isObject()) return doc.object();
  if (doc.isArray()) return doc.array();
  return {};
}

// Only objects and arrays are written; a plain string, number or null leaves the body empty.
Answer Answer::json(const QJsonValue& value, int status) {
  Answer a;
  a.status = status;
  if (value.isObject())
    a.body = QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
  else if (value.isArray())
    a.body = QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
  a.headers = {{"Content-Type", "application/json"}};
  return a;
}

// With no content type given, respond() still labels a non-empty body as application/json.
Answer Answer::raw(int status, const QByteArray& body, const QByteArray& contentType) {
  Answer a;
  a.status = status;
  a.body = body;
  if (!contentType.isEmpty()) a.headers = {{"Content-Type", contentType}};
  return a;
}

Answer Answer::empty(int status) {
  Answer a;
  a.status = status;
  return a;
}

FakeBackend::FakeBackend(QObject* parent) : QAbstractHttpServer(parent) {
  connect(this, &QAbstractHttpServer::newWebSocketConnection, this,
          &FakeBackend::acceptWebSockets);
}

// The pointers are guarded because sockets delete themselves on disconnect. abort() closes at
// once, without waiting for a closing handshake.
FakeBackend::~FakeBackend() {
  for (auto& s : _sockets)
    if (s) s->abort();
}

bool FakeBackend::start(quint16 port) {
  // Port 0 lets the system choose a free port. listen() returns the port actually bound, or 0 on
  // failure, so the base URLs are usable only after this succeeds.
  _port = listen(QHostAddress(QHostAddress::LocalHost), port);
  return _port != 0;
}

QString FakeBackend::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(_port); }
QString FakeBackend::wsBaseUrl() const { return QStringLiteral("ws://127.0.0.1:%1").arg(_port); }

void FakeBackend::on(const QByteArray& method, const QString& path, Answer answer) {
  on(method, path, [answer](const RecordedRequest&) { return answer; });
}

// The key is the literal path text, so "/a" and "/a?x=1" are two routes. Replacing touches only an
// exact route; a prefix route with the same text stays.
void FakeBackend::on(const QByteArray& method, const QString& path, Handler handler) {
  for (auto& r : _routes) {
    if (!r.prefix && r.method == method && r.path == path) {
      r.handler = std::move(handler);
      return;
    }
  }
  _routes.push_back({method, path, false, std::move(handler)});
}

void FakeBackend::onPrefix(const QByteArray& method, const QString& prefix, Handler handler) {
  for (auto& r : _routes) {
    if (r.prefix && r.method == method && r.path == prefix) {
      r.handler = std::move(handler);
      return;
    }
  }
  _routes.push_back({method, prefix, true, std::move(handler)});
}

// Held answers are discarded unsent, so their clients keep waiting. The listening port, the open
// web sockets and answers already on a timer are unaffected.
void FakeBackend::reset() {
  _routes.clear();
  _requests.clear();
  _delays.clear();
  _held.clear();
}

// Affects only requests that arrive later: answers already held stay held until release(), even if
// the new delay is positive.
void FakeBackend::delay(const QByteArray& method, const QString& path, int ms) {
  _delays.insert(QString::fromLatin1(method) + QLatin1Char(' ') + path, ms);
}

void FakeBackend::release(const QByteArray& method, const QString& path) {
  const QString key = QString::fromLatin1(method) + QLatin1Char(' ') + path;
  // The hold ends before the answers go out, so new requests are no longer queued. The path must
  // be spelled as it was in delay(), since it is the lookup key.
  _delays.remove(key);
  const auto held = _held.take(key);
  // respond() still applies each answer's own delay, drop or trickle settings.
  for (const auto& [socket, answer] : held) respond(socket, answer);
}

int FakeBackend::heldCount(const QByteArray& method, const QString& path) const {
  return int(_held.value(QString::fromLatin1(method) + QLatin1Char(' ') + path).size());
}

// A hold on the exact query beats one on the bare path: for "GET /a?x=1" the key "GET /a?x=1" is
// tried first, then "GET /a".
QString FakeBackend::holdKey(const RecordedRequest& request) const {
  const QString method = QString::fromLatin1(request.method) + QLatin1Char(' ');
  const QString full = method + QString::fromUtf8(request.path);
  if (_delays.contains(full)) return full;
  const QString bare = method + QString::fromUtf8(request.pathOnly());
  if (_delays.contains(bare)) return bare;
  return {};
}

QList<RecordedRequest> FakeBackend::requests(const QByteArray& method,
                                             const QString& pathOnly) const {
  QList<RecordedRequest> out;
  for (const auto& r : _requests)
    if (r.method == method && QString::fromUtf8(r.pathOnly()) == pathOnly) out << r;
  return out;
}

QList<QWebSocket*> FakeBackend::webSockets() const {
  QList<QWebSocket*> out;
  for (const auto& s : _sockets)
    if (s && s->state() == QAbstractSocket::ConnectedState) out << s.data();
  return out;
}

// Tries the exact path with query, then the exact path without it, then the longest matching
// prefix. With prefixes "/api/" and "/api/users/", a request for "/api/users/7" takes the second,
// whatever the order of registration. The pointer refers into _routes and is valid only until that
// list changes.
const FakeBackend::Route* FakeBackend::findRoute(const RecordedRequest& request) const {
  const QString full = QString::fromUtf8(request.path);
  const QString bare = QString::fromUtf8(request.pathOnly());
  for (const auto& r : _routes)
    if (!r.prefix && r.method == request.method && r.path == full) return &r;
  for (const auto& r : _routes)
    if (!r.prefix && r.method == request.method && !r.path.contains(QLatin1Char('?')) &&
        r.path == bare)
      return &r;
  const Route* best = nullptr;
  for (const auto& r : _routes)
    if (r.prefix && r.method == request.method && full.startsWith(r.path) &&
        (!best || r.path.size() > best->path.size()))
      best = &r;
  return best;
}

namespace {

QByteArray methodName(QHttpServerRequest::Method m) {
  switch (m) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Put: return "PUT";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Head: return "HEAD";
    case QHttpServerRequest::Method::Options: return "OPTIONS";
    case QHttpServerRequest::Method::Patch: return "PATCH";
    case QHttpServerRequest::Method::Connect: return "CONNECT";
    case QHttpServerRequest::Method::Trace: return "TRACE";
    default: return "UNKNOWN";
  }
}

// Keeps the percent-encoding, so routes must be written encoded too: a space in a path is matched
// as "%20".
QByteArray pathOf(const QUrl& url) {
  QByteArray path = url.path(QUrl::FullyEncoded).toUtf8();
  if (url.hasQuery()) path += '?' + url.query(QUrl::FullyEncoded).toUtf8();
  return path;
}

QByteArray reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 409: return "Conflict";
    case 413: return "Payload Too Large";
    case 422: return "Unprocessable Entity";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

}  // namespace

namespace {

// A web-socket upgrade: the server's web-socket side answers it (and records
// it as "WS"); an HTTP answer written here would reach the client first.
bool isWebSocketUpgrade(const QHttpServerRequest& request) {
  for (const auto& h : request.headers())
    if (h.first.compare("Upgrade", Qt::CaseInsensitive) == 0 &&
        h.second.compare("websocket", Qt::CaseInsensitive) == 0)
      return true;
  return false;
}

}  // namespace

// Returning true tells Qt the request is taken care of, even when nothing has been written yet, as
// for held answers and upgrades.
bool FakeBackend::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
  if (isWebSocketUpgrade(request)) return true;
  RecordedRequest rec;
  rec.method = methodName(request.method());
  rec.path = pathOf(request.url());
  rec.headers = request.headers();
  rec.body = request.body();
  // Recording comes before answering, so requests that are held, dropped or never answered are
  // counted too. The signal precedes the route lookup, so a directly connected slot can still
  // script the answer to this very request.
  _requests << rec;
  emit requestReceived(rec);

  Answer answer;
  if (const Route* route = findRoute(rec)) {
    answer = route->handler(rec);
  } else {
    answer = Answer::json(QJsonObject{{QStringLiteral("detail"), QStringLiteral("Not Found")}}, 404);
  }
  // The handler has already run here: its side effects are done and the answer is fixed, and only
  // the sending waits.
  if (const QString key = holdKey(rec); !key.isEmpty()) {
    const int ms = _delays.value(key);
    if (ms < 0) {
      _held[key] << qMakePair(QPointer<QTcpSocket>(socket), answer);
      return true;
    }
    // The hold adds to the answer's own delay: 50 ms in the answer and a hold of 200 ms make 250
    // ms.
    answer.delayMs += ms;
  }
  respond(QPointer<QTcpSocket>(socket), answer);
  return true;
}

void FakeBackend::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
  if (isWebSocketUpgrade(request)) return;
  respond(QPointer<QTcpSocket>(socket), Answer::empty(404));
}

// The order of checks matters: noAnswer wins over everything, the delay comes before the
// connection check, and drop is applied only after the delay.
void FakeBackend::respond(QPointer<QTcpSocket> socket, Answer answer) {
  if (answer.noAnswer) return;
  if (answer.delayMs > 0) {
    const int delay = answer.delayMs;
    // Cleared before the answer is captured; otherwise the second call would wait again, without
    // end.
    answer.delayMs = 0;
    QTimer::singleShot(delay, this, [this, socket, answer] { respond(socket, answer); });
    return;
  }
  // The client may have gone during a delay or hold, in which case the answer is dropped.
  if (!socket || socket->state() != QAbstractSocket::ConnectedState) return;
  if (answer.drop) {
    socket->disconnectFromHost();
    return;
  }
  // The pieces are joined only to compute the length: pieces of 3 and 5 bytes announce 8.
  if (!answer.chunks.isEmpty()) {
    answer.body.clear();
    for (const auto& c : answer.chunks) answer.body += c.second;
  }

  bool hasType = false;
  for (const auto& h : answer.headers)
    if (h.first.compare("Content-Type", Qt::CaseInsensitive) == 0) hasType = true;
  QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' +
                    reason(answer.status) + "\r\n";
  for (const auto& h : answer.headers) head += h.first + ": " + h.second + "\r\n";
  if (!hasType && !answer.body.isEmpty()) head += "Content-Type: application/json\r\n";
  // Added to every answer, so scripted headers should not carry a Content-Length of their own.
  head += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n\r\n";

  if (!answer.chunks.isEmpty()) {
    socket->write(head);
    sendChunks(socket, answer.chunks, 0);
    return;
  }
  if (answer.trickleMs <= 0 || answer.body.isEmpty()) {
    socket->write(head + answer.body);
    return;
  }
  socket->write(head);
  // Parented to the socket, so the timer dies with the connection.
  auto* timer = new QTimer(socket);
  // The lambda's captures are const, so the count of bytes sent lives in shared storage that it
  // can advance.
  auto sent = std::make_shared<qsizetype>(0);
  const QByteArray body = answer.body;
  // One byte per tick, then one further tick to remove the timer: 2 bytes at 10 ms go out at 10
  // and 20 ms, and the timer is deleted at 30 ms.
  connect(timer, &QTimer::timeout, socket, [socket, timer, sent, body] {
    if (!socket || *sent >= body.size()) {
      timer->deleteLater();
      return;
    }
    socket->write(body.mid(*sent, 1));
    ++*sent;
  });
  timer->start(answer.trickleMs);
}

void FakeBackend::sendChunks(QPointer<QTcpSocket> socket, QList<QPair<int, QByteArray>> chunks,
                             qsizetype next) {
  // Each call schedules one piece, and that piece schedules the next once written, so the delays
  // add up: 100 and 50 ms send at 100 and 150 ms after the head.
  if (!socket || next >= chunks.size()) return;
  // The timer lives on the socket: a closed connection ends the body.
  QTimer::singleShot(chunks[next].first, socket.data(), [this, socket, chunks, next] {
    if (!socket || socket->state() != QAbstractSocket::ConnectedState) return;
    socket->write(chunks[next].second);
    // Pushes the piece out now, so that it is not merged with the next one in the write buffer.
    socket->flush();
    sendChunks(socket, chunks, next + 1);
  });
}

void FakeBackend::acceptWebSockets() {
  // Drains the whole queue, since more than one connection may be waiting when the signal arrives.
  while (hasPendingWebSocketConnections()) {
    std::unique_ptr<QWebSocket> owned = nextPendingWebSocketConnection();
    // Ownership passes from the unique_ptr to this server as Qt parent, so the socket outlives the
    // loop.
    QWebSocket* socket = owned.release();
    socket->setParent(this);
    RecordedRequest rec;
    rec.method = "WS";
    rec.path = pathOf(socket->requestUrl());
    const QNetworkRequest req = socket->request();
    for (const QByteArray& name : req.rawHeaderList()) rec.headers << qMakePair(name, req.rawHeader(name));
    _requests << rec;
    _sockets << QPointer<QWebSocket>(socket);
    // Deletion on disconnect also clears the guarded pointer in _sockets, which is why readers of
    // that list test for null.
    connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
    // Emitted last, so a slot already finds the socket in webSockets() and the request on record.
    emit webSocketConnected(socket, rec);
  }
}

}  // namespace zr::test
