/*
 * Plays the server side of a quote feed over WebSocket on the local machine. Sockets come from its
 * own server or from a FakeBackend, and each gets an index in _connections that stays valid after
 * the socket closes, because entries are not removed here. Incoming text is logged with its time
 * and updates that connection's subscriptions before textReceived is emitted. Outgoing frames are
 * either pushed by the test or made up by a timer from the subscriptions. start() has to succeed
 * before url() names a usable port.
 */
#include "fake_quote_feed.h"

#include "demo/market.h"
#include "fake_backend.h"

#include <QDateTime>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QWebSocket>
#include <QWebSocketServer>

namespace zr::test {

namespace {

QString compact(const QJsonObject& o) {
  return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// Prices and sizes travel as text with at most 10 significant digits, which hides rounding noise:
// 0.1 + 0.2 gives "0.3". Very large or small values switch to exponent form, such as "1e-05" for
// 0.00001.
QString decimalText(double v) { return QString::number(v, 'g', 10); }

}  // namespace

FakeQuoteFeed::FakeQuoteFeed(QObject* parent) : QObject(parent) {
  // Connection and frame times are milliseconds on this one clock, so they can be compared with
  // each other.
  _clock.start();
  connect(&_demoTimer, &QTimer::timeout, this, &FakeQuoteFeed::demoTick);
}

FakeQuoteFeed::~FakeQuoteFeed() {
  // A socket that already had a parent is not deleted along with the feed, so each one still alive
  // is cut here.
  for (auto& c : _connections)
    if (c.socket) c.socket->abort();
}

// The server object is made once and reused. Without a port, the one from the last run is taken
// again, so after stop() and start() clients can reconnect to the same url. Starting while it
// still listens fails, so stop() must come first.
bool FakeQuoteFeed::start(quint16 port) {
  if (!_server) {
    _server = new QWebSocketServer(QStringLiteral("fake-quote-feed"), QWebSocketServer::NonSecureMode, this);
    connect(_server, &QWebSocketServer::newConnection, this, [this] {
      while (_server->hasPendingConnections()) adopt(_server->nextPendingConnection());
    });
  }
  if (!_server->listen(QHostAddress(QHostAddress::LocalHost), port ? port : _port)) return false;
  // Asks the server for the real port, since port 0 lets the system choose a free one.
  _port = _server->serverPort();
  return true;
}

// Closing the server only ends listening; connections already handed out would live on, so they
// are cut one by one, including those taken from a backend. _port is kept for the next start().
void FakeQuoteFeed::stop() {
  if (_server) _server->close();
  for (auto& c : _connections)
    if (c.socket) c.socket->abort();
}

QString FakeQuoteFeed::url() const {
  return QStringLiteral("ws://127.0.0.1:%1/ws/v5/public").arg(_port);
}

// A second source of sockets: those the backend accepts on this path are handled like the feed's
// own, without needing start(). Sockets on other paths are ignored.
void FakeQuoteFeed::attach(FakeBackend& backend, const QString& path) {
  connect(&backend, &FakeBackend::webSocketConnected, this,
          [this, path](QWebSocket* socket, const RecordedRequest& request) {
            if (request.pathOnly() == path.toUtf8()) adopt(socket);
          });
}

void FakeQuoteFeed::adopt(QWebSocket* socket) {
  // Takes ownership only of a socket without a parent; one that has a parent is left to it.
  if (!socket->parent()) socket->setParent(this);
  // The handler captures the index, not a reference to the entry, because the list may move its
  // entries as it grows. The QPointer in the entry turns null when the socket is deleted.
  const int index = int(_connections.size());
  _connections.append({QPointer<QWebSocket>(socket), _clock.elapsed(), {}});
  connect(socket, &QWebSocket::textMessageReceived, this,
          [this, index](const QString& text) { onText(index, text); });
  // Emitted last, so that a slot can already send on this index.
  emit clientConnected(index);
}

void FakeQuoteFeed::onText(int connection, const QString& text) {
  // Logged before any parsing, so text that is not valid JSON is recorded too.
  _frames.append({connection, text, _clock.elapsed()});
  QWebSocket* socket = _connections[connection].socket;
  // The ping is a bare word, not JSON. With answerPings off it is still logged but gets no reply,
  // as from a feed that has gone silent.
  if (text == QLatin1String("ping")) {
    if (answerPings && socket) socket->sendTextMessage(QStringLiteral("pong"));
  } else {
    const QJsonObject frame = QJsonDocument::fromJson(text.toUtf8()).object();
    const QString op = frame.value(QStringLiteral("op")).toString();
    if (op == QLatin1String("subscribe") || op == QLatin1String("unsubscribe")) {
      for (const QJsonValue& v : frame.value(QStringLiteral("args")).toArray()) {
        const QJsonObject arg = v.toObject();
        // The instrument list is named by its type.
        const QString id = arg.contains(QStringLiteral("instType")) ? arg.value(QStringLiteral("instType")).toString()
                                                                    : arg.value(QStringLiteral("instId")).toString();
        const QPair<QString, QString> sub{arg.value(QStringLiteral("channel")).toString(), id};
        // Subscribing twice adds two entries, and demo data is then sent twice; one unsubscribe
        // removes both.
        if (op == QLatin1String("subscribe"))
          _connections[connection].subscriptions.append(sub);
        else
          _connections[connection].subscriptions.removeAll(sub);
        // One confirmation per argument, echoing it as received: a frame with three arguments gets
        // three replies. With confirmations off, the subscriptions still change.
        if (confirmSubscriptions && socket)
          socket->sendTextMessage(compact({{QStringLiteral("event"), op},
                                           {QStringLiteral("arg"), arg},
                                           {QStringLiteral("connId"), QStringLiteral("a4d3ae55")}}));
      }
    }
  }
  emit textReceived(connection, text);
}

// Closed connections stay in the list, so its size counts those ever made; only the socket state
// tells which are open.
int FakeQuoteFeed::openConnections() const {
  int n = 0;
  for (const auto& c : _connections)
    if (c.socket && c.socket->state() == QAbstractSocket::ConnectedState) ++n;
  return n;
}

qint64 FakeQuoteFeed::connectedAt(int connection) const {
  // value() returns a default entry for an unknown index instead of reading out of range; the
  // other lookups by index do the same.
  return _connections.value(connection).connectedAt;
}

// A negative connection selects the frames of all connections, in order of arrival.
QStringList FakeQuoteFeed::texts(int connection, bool withPings) const {
  QStringList out;
  for (const Frame& f : _frames) {
    if (connection >= 0 && f.connection != connection) continue;
    if (!withPings && f.text == QLatin1String("ping")) continue;
    out.append(f.text);
  }
  return out;
}

// Pings of all connections together; the differences between neighbours give the interval when
// there is a single client.
QList<qint64> FakeQuoteFeed::pingTimes() const {
  QList<qint64> out;
  for (const Frame& f : _frames)
    if (f.text == QLatin1String("ping")) out.append(f.atMs);
  return out;
}

QList<QPair<QString, QString>> FakeQuoteFeed::subscriptions(int connection) const {
  return _connections.value(connection).subscriptions;
}

// Closed or closing connections are skipped without an error, so a test may push at any time.
void FakeQuoteFeed::sendText(const QString& text) {
  for (auto& c : _connections)
    if (c.socket && c.socket->state() == QAbstractSocket::ConnectedState) c.socket->sendTextMessage(text);
}

void FakeQuoteFeed::sendTextOn(int connection, const QString& text) {
  QWebSocket* socket = _connections.value(connection).socket;
  if (socket && socket->state() == QAbstractSocket::ConnectedState) socket->sendTextMessage(text);
}

void FakeQuoteFeed::sendBinary(const QByteArray& bytes) {
  for (auto& c : _connections)
    if (c.socket && c.socket->state() == QAbstractSocket::ConnectedState) c.socket->sendBinaryMessage(bytes);
}

// Goes to each open connection whether or not it subscribed, so a test can also deliver data that
// was not asked for.
void FakeQuoteFeed::pushFrame(const QString& channel, const QString& instId, const QJsonArray& data) {
  sendText(compact({{QStringLiteral("arg"),
                     QJsonObject{{QStringLiteral("channel"), channel}, {QStringLiteral("instId"), instId}}},
                    {QStringLiteral("data"), data}}));
}

void FakeQuoteFeed::pushTicker(const QString& instId, double last, double open24h, double high24h,
                               double low24h, double volCcy24h) {
  // Numbers, and the time in milliseconds, are sent as JSON strings, not as JSON numbers.
  pushFrame(QStringLiteral("tickers"), instId,
            QJsonArray{QJsonObject{{QStringLiteral("instType"), QStringLiteral("SWAP")},
                                   {QStringLiteral("instId"), instId},
                                   {QStringLiteral("last"), decimalText(last)},
                                   {QStringLiteral("open24h"), decimalText(open24h)},
                                   {QStringLiteral("high24h"), decimalText(high24h)},
                                   {QStringLiteral("low24h"), decimalText(low24h)},
                                   {QStringLiteral("volCcy24h"), decimalText(volCcy24h)},
                                   {QStringLiteral("ts"), QString::number(QDateTime::currentMSecsSinceEpoch())}}});
}

// Ends the connection with a proper close frame, code and reason, unlike the abrupt abort in
// stop(). The server keeps listening, so a client can return and gets a new index.
void FakeQuoteFeed::drop(int connection) {
  QWebSocket* socket = _connections.value(connection).socket;
  if (socket && socket->state() == QAbstractSocket::ConnectedState)
    socket->close(QWebSocketProtocol::CloseCodeGoingAway, QStringLiteral("upgrade"));
}

void FakeQuoteFeed::dropAll() {
  for (auto& c : _connections)
    if (c.socket && c.socket->state() == QAbstractSocket::ConnectedState)
      c.socket->close(QWebSocketProtocol::CloseCodeGoingAway, QStringLiteral("maintenance"));
}

// No demo data is made until this is called; calling it again restarts the timer with the new
// interval.
void FakeQuoteFeed::startDemo(int intervalMs) { _demoTimer.start(intervalMs); }

void FakeQuoteFeed::demoTick() {
  QRandomGenerator* rng = QRandomGenerator::global();
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  for (auto& c : _connections) {
    if (!c.socket || c.socket->state() != QAbstractSocket::ConnectedState) continue;
    for (const auto& [channel, instId] : std::as_const(c.subscriptions)) {
      if (channel == QLatin1String("instruments")) {
        // Once per connection: the demo's sizes count coins, one a contract.
        if (std::exchange(c.instrumentsSent, true)) continue;
        // Reached on the first tick that finds this subscription. Subscribing again on the same
        // connection does not bring the list a second time.
        QJsonArray list;
        for (const DemoCoin& d : demoCoins())
          list.append(QJsonObject{{QStringLiteral("instType"), QStringLiteral("SWAP")},
                                  {QStringLiteral("instId"), d.symbol + QStringLiteral("-USDT-SWAP")},
                                  {QStringLiteral("ctVal"), QStringLiteral("1")},
                                  {QStringLiteral("ctValCcy"), d.symbol},
                                  {QStringLiteral("ctType"), QStringLiteral("linear")},
                                  {QStringLiteral("state"), QStringLiteral("live")}});
        // For this channel the second half of the subscription holds the instrument type, as
        // stored by onText, so it is sent back as instType.
        c.socket->sendTextMessage(compact({{QStringLiteral("arg"), QJsonObject{{QStringLiteral("channel"), channel},
                                                                               {QStringLiteral("instType"), instId}}},
                                           {QStringLiteral("data"), list}}));
        continue;
      }
      // An instrument without a demo price is skipped before the lookup below, which would
      // otherwise create an entry for it.
      const double base = demoPrice(instId);
      if (base <= 0) continue;
      // The price is shared by all connections and channels. A new entry starts at 0 and is set to
      // the base price on first use.
      double& price = _demoPrices[instId];
      if (price <= 0) price = base;
      // A random step of at most 0.06 percent either way: from 100 the price stays within 99.94
      // and 100.06. It is taken per subscription, so an instrument followed on two channels moves
      // twice per tick.
      price *= 1 + (rng->generateDouble() - 0.5) * 0.0012;
      const QJsonObject arg{{QStringLiteral("channel"), channel}, {QStringLiteral("instId"), instId}};
      QJsonArray data;
      if (channel == QLatin1String("tickers")) {
        const DemoCoin* coin = nullptr;
        // The dash keeps a symbol from matching a longer one: ETH fits ETH-USDT but not ETHW-USDT.
        // coin points into the list, so demoCoins() must return one that outlives the loop.
        for (const DemoCoin& d : demoCoins())
          if (instId.startsWith(d.symbol + QLatin1Char('-'))) coin = &d;
        // Works back from the daily change to the opening price: a base of 125 with a change of 25
        // percent gives 125 / 1.25 = 100. For an unknown coin the opening price equals the base.
        const double open = base / (1 + (coin ? coin->changePct : 0) / 100);
        // High and low lie 1 percent outside the largest and smallest of open, base and price, so
        // the last price is inside the range. With 100, 125 and 126 they are 127.26 and 99. One
        // dash in the name marks a spot pair, two a swap.
        data.append(QJsonObject{{QStringLiteral("instId"), instId},
                                {QStringLiteral("last"), decimalText(price)},
                                {QStringLiteral("open24h"), decimalText(open)},
                                {QStringLiteral("high24h"), decimalText(std::max({open, base, price}) * 1.01)},
                                {QStringLiteral("low24h"), decimalText(std::min({open, base, price}) * 0.99)},
                                // A spot pair's volume in USDT, a swap's in coins.
                                {QStringLiteral("volCcy24h"),
                                 decimalText(!coin ? 1e6 : instId.count(QLatin1Char('-')) == 1 ? coin->volumeUsd
                                                                                              : coin->volumeUsd / base)},
                                {QStringLiteral("ts"), QString::number(now)}});
      } else if (channel == QLatin1String("books5")) {
        QJsonArray asks, bids;
        // Levels are 0.005 percent apart, best first: at a price of 100 the asks run from 100.005
        // to 100.025 and the bids from 99.995 down to 99.975, so the two sides never cross.
        const double tick = price * 0.00005;
        for (int i = 1; i <= 5; ++i) {
          // Dividing by the price keeps a level's worth between 150 and 59850 whatever the coin
          // costs; the upper bound of bounded() is excluded, so the factor ends at 399.
          asks.append(QJsonArray{decimalText(price + tick * i), decimalText(rng->bounded(1, 400) * 150 / price), QStringLiteral("0"),
                                 QString::number(rng->bounded(1, 20))});
          bids.append(QJsonArray{decimalText(price - tick * i), decimalText(rng->bounded(1, 400) * 150 / price), QStringLiteral("0"),
                                 QString::number(rng->bounded(1, 20))});
        }
        data.append(QJsonObject{{QStringLiteral("asks"), asks},
                                {QStringLiteral("bids"), bids},
                                {QStringLiteral("ts"), QString::number(now)}});
      } else if (channel == QLatin1String("trades")) {
        const int n = int(rng->bounded(1, 4));
        // One to three trades, each within 0.02 percent of the current price. Times go back 37 ms
        // per entry, so the newest comes first. The trade ids are random and do not rise.
        for (int i = 0; i < n; ++i)
          data.append(QJsonObject{{QStringLiteral("instId"), instId},
                                  {QStringLiteral("tradeId"), QString::number(rng->bounded(100000000, 999999999))},
                                  {QStringLiteral("px"), decimalText(price * (1 + (rng->generateDouble() - 0.5) * 0.0004))},
                                  {QStringLiteral("sz"), decimalText(rng->bounded(1, 300) * 120 / price)},
                                  {QStringLiteral("side"), rng->bounded(2) ? QStringLiteral("buy") : QStringLiteral("sell")},
                                  {QStringLiteral("ts"), QString::number(now - i * 37)}});
      } else {
        // Other channels get no frame, though the shared price has already moved.
        continue;
      }
      c.socket->sendTextMessage(compact({{QStringLiteral("arg"), arg}, {QStringLiteral("data"), data}}));
    }
  }
}

bool startFakeEndpoints(FakeBackend& backend, FakeQuoteFeed& feed) {
  // Both servers must be listening before the variables are set, since the addresses contain their
  // actual ports. If either fails, the environment is left as it was. Code that reads the
  // variables has to do so after this call.
  if (!backend.start() || !feed.start()) return false;
  qputenv("ZR_BACKEND_URL", backend.baseUrl().toUtf8());
  qputenv("ZR_QUOTE_FEED_URL", feed.url().toUtf8());
  return true;
}

}  // namespace zr::test
