/*
 * Runs one web socket that reopens itself while a session token exists. Opening, failures, drops
 * and silence all meet in _scheduleReconnect, which tears the channel down and starts a
 * single-shot timer that calls connect() again. Incoming frames refresh the silence clock, and
 * those other than pings are queued to listeners; outgoing ones wait in _pending until the
 * handshake is done. The presence of _channel is what prevents a second socket.
 */
#include "services/chat/chat_ws.h"

#include "core/settings.h"
#include "core/url_encode.h"
#include "services/account/auth_store.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QUrl>
#include <QWebSocket>
#include <QAbstractSocket>
#include <QWebSocketProtocol>

namespace zr {

namespace {
constexpr int kWatchdogSeconds = 15;
// The silence must exceed this in whole seconds. With a look every 15 seconds, a socket that never
// hears anything passes the look at 45 and is normally dropped at 60.
constexpr qint64 kSilenceSeconds = 45;
constexpr int kMaxDelaySeconds = 30;
}  // namespace

ChatWs& ChatWs::instance() {
  static ChatWs* self = new ChatWs;
  return *self;
}

ChatWs::ChatWs() {
  _lastFrameMs = _now();
  _reconnectTimer.setSingleShot(true);
  QObject::connect(&_reconnectTimer, &QTimer::timeout, this, [this] { connect(); });
  QObject::connect(&_watchdog, &QTimer::timeout, this, [this] { _watchdogTick(); });
}

qint64 ChatWs::_now() const {
  return _clock ? _clock() : QDateTime::currentMSecsSinceEpoch();
}

void ChatWs::_setClock(std::function<qint64()> nowMs) { _clock = std::move(nowMs); }

void ChatWs::_setSecondMs(int ms) { _secondMs = ms > 0 ? ms : 1000; }

QString ChatWs::wsUrl(const QString& token) {
  QString base = Settings::backendBaseUrl();
  const qsizetype at = base.indexOf(QLatin1String("http"));
  if (at >= 0) base.replace(at, 4, QStringLiteral("ws"));
  return base + QStringLiteral("/api/chat/ws?token=") + enc(token);
}

void ChatWs::connect() {
  const std::optional<QString>& token = AuthStore::instance().token();
  // A call during a reconnect delay opens at once and leaves the timer running; when that fires,
  // it finds the channel here and does nothing.
  if (!token || _channel) return;
  _connect(*token);
}

void ChatWs::disconnect() {
  ++_generation;  // events received before this are not delivered
  _reconnectTimer.stop();
  _attempt = 0;
  _cleanupChannel();
}

void ChatWs::_connect(const QString& token) {
  const QUrl url(wsUrl(token), QUrl::StrictMode);
  const QString scheme = url.scheme();
  if (!url.isValid() || url.host().isEmpty() ||
      (scheme != QLatin1String("ws") && scheme != QLatin1String("wss"))) {
    _scheduleReconnect();  // fails at once
    return;
  }

  _channel = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
  QWebSocket* channel = _channel;
  QObject::connect(channel, &QWebSocket::textMessageReceived, this,
                   [this](const QString& text) { _onMessage(text); });
  QObject::connect(channel, &QWebSocket::connected, this, [this] { _flushPending(); });
  QObject::connect(channel, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this, [this](QAbstractSocket::SocketError) {
    // A failure raised inside open() is only noted. Tearing down here would be undone by the lines
    // after open(), which mark the channel as connected.
    if (_opening) {
      _failedAtOnce = true;
      return;
    }
    // One failure can raise both error and disconnected. The first handler unsubscribes the
    // channel in _cleanupChannel, so the delay is not raised twice.
    _scheduleReconnect();
  });
  QObject::connect(channel, &QWebSocket::disconnected, this, [this] {
    if (_opening) {
      _failedAtOnce = true;
      return;
    }
    _scheduleReconnect();
  });

  _opening = true;
  _failedAtOnce = false;
  channel->open(url);
  _opening = false;
  if (_failedAtOnce) {
    _scheduleReconnect();  // the socket layer refused the address outright
    return;
  }

  _connected = true;
  // Reset once open() returns, before the handshake ends, so only attempts that fail inside
  // _connect lengthen the delay.
  _attempt = 0;
  // Without this the watchdog would count silence from before the reconnect.
  _lastFrameMs = _now();
  _startWatchdog();
}

void ChatWs::_scheduleReconnect() {
  _cleanupChannel();
  if (!AuthStore::instance().token()) return;
  const int n = _attempt++;
  // Attempts 0 to 4 give 1, 2, 4, 8 and 16 seconds.
  const int delay = n >= 5 ? kMaxDelaySeconds : (1 << n);
  _reconnectTimer.stop();
  _reconnectTimer.start(delay * _secondMs);
  emit reconnectScheduled(delay);
}

void ChatWs::_startWatchdog() {
  _watchdog.stop();
  _watchdog.start(kWatchdogSeconds * _secondMs);
}

void ChatWs::_watchdogTick() {
  if (!_connected) return;
  const qint64 silentSeconds = (_now() - _lastFrameMs) / 1000;
  if (silentSeconds > kSilenceSeconds) _scheduleReconnect();
}

void ChatWs::_cleanupChannel() {
  _watchdog.stop();
  _connected = false;
  _pending.clear();
  if (!_channel) return;
  QWebSocket* channel = _channel;
  _channel = nullptr;
  // Unsubscribe first: no error or end-of-stream callback follows.
  QObject::disconnect(channel, nullptr, this, nullptr);
  if (channel->state() == QAbstractSocket::ConnectedState)
    channel->close();
  else
    channel->abort();
  // Deletion waits for the event loop because this may run inside one of the channel's own
  // signals.
  channel->deleteLater();
}

void ChatWs::_onMessage(const QString& text) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return;
  const QJsonObject object = doc.object();
  _lastFrameMs = _now();
  if (object.value(QStringLiteral("type")) == QJsonValue(QStringLiteral("ping"))) {
    if (_channel) _sendText(QStringLiteral("{\"type\":\"pong\"}"));
    return;
  }
  // Listeners hear it after this handler has returned.
  // An event still queued when disconnect() runs is dropped.
  const quint64 generation = _generation;
  QMetaObject::invokeMethod(
      this,
      [this, object, generation] {
        // Only disconnect() changes the number, so events queued before an automatic reconnect are
        // still delivered.
        if (generation == _generation) emit events(object);
      },
      Qt::QueuedConnection);
}

bool ChatWs::send(const QJsonObject& message) {
  return _sendText(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
}

bool ChatWs::send(const OrderedJson& message) { return _sendText(QString::fromUtf8(message.toJson())); }

bool ChatWs::_sendText(const QString& text) {
  if (!_connected || !_channel) return false;
  if (_channel->state() != QAbstractSocket::ConnectedState) {
    _pending << text;
    return true;
  }
  return _channel->sendTextMessage(text) > 0;
}

void ChatWs::_flushPending() {
  // The queue is taken out first, so a teardown during the loop cannot change the list being
  // walked; the null test then ends it.
  const QStringList pending = std::exchange(_pending, {});
  for (const QString& text : pending) {
    if (!_channel) return;
    _channel->sendTextMessage(text);
  }
}

}  // namespace zr
