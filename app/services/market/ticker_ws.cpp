#include "services/market/ticker_ws.h"

#include "core/json_writer.h"
#include "core/settings.h"
#include "services/market/market_json.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QWebSocket>

#include <algorithm>
#include <utility>
#include <QAbstractSocket>
#include <QWebSocketProtocol>

namespace zr {

using market_json::parseInt;
using market_json::textForm;

namespace {

const QString kTickers = QStringLiteral("tickers");
const QString kBooks = QStringLiteral("books5");
const QString kTrades = QStringLiteral("trades");

bool isMissing(const QJsonValue& v) { return v.isUndefined() || v.isNull(); }

OrderedJson arg(const QString& channel, const QString& instId) {
  OrderedJson a;
  a.add(QStringLiteral("channel"), channel);
  a.add(QStringLiteral("instId"), instId);
  return a;
}

QString subscribeFrame(const QList<OrderedJson>& args) {
  OrderedJson frame;
  frame.add(QStringLiteral("op"), QStringLiteral("subscribe"));
  frame.add(QStringLiteral("args"), args);
  return QString::fromUtf8(frame.toJson());
}

// The item's "instId": a text, or absent (nullopt). Any other kind makes the
// frame unreadable from here on (false).
bool readInstId(const QJsonObject& item, std::optional<QString>& out) {
  const QJsonValue v = item.value(QLatin1StringView("instId"));
  if (isMissing(v)) {
    out.reset();
    return true;
  }
  if (!v.isString()) return false;
  out = v.toString();
  return true;
}

QList<BookLevel> parseLevels(const QJsonValue& value) {
  QList<BookLevel> out;
  if (!value.isArray()) return out;
  const QJsonArray levels = value.toArray();
  out.reserve(levels.size());
  for (const QJsonValue& level : levels) {
    if (!level.isArray()) continue;
    const QJsonArray cells = level.toArray();
    if (cells.size() < 2) continue;
    const std::optional<double> price = readNumber(cells.at(0));
    if (!price) continue;
    out.append({*price, readNumber(cells.at(1)).value_or(0)});
  }
  return out;
}

}  // namespace

TickerWs& TickerWs::instance() {
  static TickerWs* self = new TickerWs(Timing{});
  return *self;
}

TickerWs::TickerWs(Timing timing, QObject* parent) : QObject(parent), _timing(timing) {
  qRegisterMetaType<zr::TickerPush>();
  qRegisterMetaType<zr::TradePush>();
  qRegisterMetaType<zr::BookPush>();
}

TickerWs::~TickerWs() {
  _cleanup();
  if (_reconnectTimer) _reconnectTimer->stop();
}

std::chrono::milliseconds TickerWs::reconnectDelay(int attempt, std::chrono::milliseconds unit) {
  // 2^5 = 32 is past the cap already; avoid shifting further.
  const int factor = attempt >= 5 ? 30 : std::min(1 << std::max(attempt, 0), 30);
  return unit * factor;
}

void TickerWs::subscribe(const QStringList& instIds) {
  if (instIds.isEmpty()) return;
  QList<OrderedJson> args;
  for (const QString& id : instIds) {
    if (_tickerIds.contains(id)) continue;
    _tickerIds.append(id);
    args.append(arg(kTickers, id));
  }
  if (!_socket) {
    _connect();
    return;
  }
  if (!args.isEmpty()) _sinkAdd(subscribeFrame(args));
}

void TickerWs::subscribeBooks(const QString& instId) {
  if (instId.isEmpty()) return;
  const bool isNew = !_bookIds.contains(instId);
  if (isNew) _bookIds.append(instId);
  if (!_socket) {
    _connect();
    return;
  }
  if (isNew) _sinkAdd(subscribeFrame({arg(kBooks, instId)}));
}

void TickerWs::subscribeTrades(const QString& instId) {
  if (instId.isEmpty()) return;
  const bool isNew = !_tradeIds.contains(instId);
  if (isNew) _tradeIds.append(instId);
  if (!_socket) {
    _connect();
    return;
  }
  if (isNew) _sinkAdd(subscribeFrame({arg(kTrades, instId)}));
}

void TickerWs::_connect() {
  // A connection started while a reconnect wait is pending replaces it, so
  // there is never more than one socket, listener or ping timer.
  if (_reconnectTimer) _reconnectTimer->stop();
  _cleanup();

  const QUrl url(Settings::quoteFeedUrl(), QUrl::StrictMode);
  const QString scheme = url.scheme();
  if (!url.isValid() || url.host().isEmpty() ||
      (scheme != QLatin1String("ws") && scheme != QLatin1String("wss"))) {
    _scheduleReconnect();
    return;
  }

  auto* socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
  _socket = socket;
  connect(socket, &QWebSocket::textMessageReceived, this, &TickerWs::_onMessage);
  connect(socket, &QWebSocket::connected, this, &TickerWs::_flushPending);
  connect(socket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this, [this] { _scheduleReconnect(); });
  connect(socket, &QWebSocket::disconnected, this, [this] { _scheduleReconnect(); });
  socket->open(url);
  if (_socket != socket) return;  // failed at once; a reconnect is scheduled

  _attempt = 0;
  _resubscribeAll();

  _pingTimer = new QTimer(this);
  // A keep-alive is sent only on an open socket: one that comes due during
  // the handshake is skipped, never queued to go out stale afterwards.
  connect(_pingTimer, &QTimer::timeout, this, [this] {
    if (_socket && _socket->state() == QAbstractSocket::ConnectedState)
      _sinkAdd(QStringLiteral("ping"));
  });
  _pingTimer->start(_timing.ping);
}

void TickerWs::_resubscribeAll() {
  QList<OrderedJson> args;
  for (const QString& id : std::as_const(_tickerIds)) args.append(arg(kTickers, id));
  for (const QString& id : std::as_const(_bookIds)) args.append(arg(kBooks, id));
  for (const QString& id : std::as_const(_tradeIds)) args.append(arg(kTrades, id));
  if (!args.isEmpty()) _sinkAdd(subscribeFrame(args));
}

void TickerWs::_sinkAdd(const QString& text) {
  if (!_socket) return;
  if (_socket->state() != QAbstractSocket::ConnectedState) {
    _pending.append(text);  // delivered once the socket opens
    return;
  }
  const qint64 sent = _socket->sendTextMessage(text);
  if (sent != text.toUtf8().size()) _scheduleReconnect();
}

void TickerWs::_flushPending() {
  const QStringList frames = std::exchange(_pending, {});
  for (const QString& frame : frames) {
    if (!_socket) return;
    _sinkAdd(frame);
  }
}

void TickerWs::_cleanup() {
  if (_pingTimer) {
    _pingTimer->stop();
    _pingTimer->deleteLater();
    _pingTimer = nullptr;
  }
  _pending.clear();
  if (QWebSocket* socket = std::exchange(_socket, nullptr)) {
    socket->disconnect(this);  // the listener ends here
    socket->close();
    socket->deleteLater();
  }
}

void TickerWs::_scheduleReconnect() {
  _cleanup();
  const int n = _attempt++;
  const std::chrono::milliseconds wait = reconnectDelay(n, _timing.reconnectUnit);
  if (!_reconnectTimer) {
    _reconnectTimer = new QTimer(this);
    _reconnectTimer->setSingleShot(true);
    connect(_reconnectTimer, &QTimer::timeout, this, &TickerWs::_connect);
  }
  _reconnectTimer->stop();
  _reconnectTimer->start(wait);
  emit reconnectScheduled(wait.count());
}

void TickerWs::_onMessage(const QString& frame) {
  if (frame == QLatin1String("pong")) return;
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(frame.toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return;
  const QJsonObject object = doc.object();
  if (object.contains(QLatin1StringView("event"))) return;

  const QJsonValue data = object.value(QLatin1StringView("data"));
  if (isMissing(data)) return;
  if (!data.isArray()) return;
  const QJsonArray items = data.toArray();
  if (items.isEmpty()) return;

  const QJsonValue argValue = object.value(QLatin1StringView("arg"));
  QJsonObject argObject;
  if (!isMissing(argValue)) {
    if (!argValue.isObject()) return;
    argObject = argValue.toObject();
  }
  const QJsonValue channelValue = argObject.value(QLatin1StringView("channel"));
  const QString channel = isMissing(channelValue) ? kTickers : textForm(channelValue);
  const QJsonValue idValue = argObject.value(QLatin1StringView("instId"));
  const QString instId = isMissing(idValue) ? QString() : textForm(idValue);

  if (channel == kBooks)
    _onBooks(items, instId);
  else if (channel == kTrades)
    _onTrades(items);
  else
    _onTickers(items);
}

void TickerWs::_onTickers(const QJsonArray& items) {
  for (const QJsonValue& value : items) {
    if (!value.isObject()) return;  // a bad item ends the frame
    const QJsonObject item = value.toObject();
    std::optional<QString> instId;
    if (!readInstId(item, instId)) return;
    const std::optional<double> last = readNumber(item.value(QLatin1StringView("last")));
    if (!instId || !last) continue;
    TickerPush push;
    push.instId = *instId;
    push.last = *last;
    push.open24h = numberOr(item.value(QLatin1StringView("open24h")), 0);
    push.high24h = numberOr(item.value(QLatin1StringView("high24h")), 0);
    push.low24h = numberOr(item.value(QLatin1StringView("low24h")), 0);
    push.volCcy24h = numberOr(item.value(QLatin1StringView("volCcy24h")), 0);
    emit stream(push);
  }
}

void TickerWs::_onTrades(const QJsonArray& items) {
  for (const QJsonValue& value : items) {
    if (!value.isObject()) return;
    const QJsonObject item = value.toObject();
    std::optional<QString> instId;
    if (!readInstId(item, instId)) return;
    const std::optional<double> price = readNumber(item.value(QLatin1StringView("px")));
    if (!instId || !price) continue;
    TradePush push;
    push.instId = *instId;
    push.price = *price;
    push.size = numberOr(item.value(QLatin1StringView("sz")), 0);
    const QJsonValue side = item.value(QLatin1StringView("side"));
    push.side = isMissing(side) ? QString() : textForm(side);
    push.ts = parseInt(textForm(item.value(QLatin1StringView("ts")))).value_or(0);
    emit tradeStream(push);
  }
}

void TickerWs::_onBooks(const QJsonArray& items, const QString& instId) {
  for (const QJsonValue& value : items) {
    if (!value.isObject()) return;
    const QJsonObject item = value.toObject();
    BookPush push;
    push.instId = instId;
    push.bids = parseLevels(item.value(QLatin1StringView("bids")));
    push.asks = parseLevels(item.value(QLatin1StringView("asks")));
    emit bookStream(push);
  }
}

}  // namespace zr
