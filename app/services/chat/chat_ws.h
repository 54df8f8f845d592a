// The event socket: the back-end's one push channel to a logged-in user, and
// the channel on which calls are signalled through the server.
//
// Every frame is a JSON object with a "type". The server's {"type":"ping"}
// is answered with {"type":"pong"} and goes to nobody; every other object is
// broadcast on `events`, asynchronously, to whoever listens at that moment.
// While a session token exists the socket keeps itself alive: a connection
// that is refused, fails its handshake, drops or stays silent for more than
// 45 whole seconds (checked every 15 seconds) is reopened after 1 second;
// attempts that fail at once wait 1, 2, 4, 8, 16, then 30 seconds.
//
// The token and the socket address are never printed.
#pragma once

#include "core/json_writer.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

class QWebSocket;

namespace zr {

class ChatWs : public QObject {
  Q_OBJECT

 public:
  struct Testing;  // the access tests have, defined under tests/support/testing
  friend struct Testing;
  static ChatWs& instance();

  // Opens the socket when the session holds a token and no channel exists;
  // otherwise nothing. Returns at once; never fails.
  // (Hides QObject::connect inside this class: use QObject::connect there.)
  void connect();
  // Stops everything: the pending reconnect, the watchdog and the channel.
  // Nothing reconnects until connect() is called again, and no event that
  // arrived before the call is delivered after it.
  void disconnect();
  // Hands a frame to the socket: false when no connection attempt is open or
  // the socket refuses it. A frame handed over while the handshake is still
  // under way is queued and sent, in order, once the socket opens; closing
  // the channel discards the queue.
  bool send(const QJsonObject& message);
  bool send(const OrderedJson& message);

  // True from the start of a connection attempt until the channel is closed.
  bool connected() const { return _connected; }

  // The base URL with "http" turned into "ws", then "/api/chat/ws?token=" and
  // the token, percent-encoded.
  static QString wsUrl(const QString& token);

 private:
  // Timing hooks for tests: the wall clock in milliseconds (an empty function
  // restores the real one) and the length of one second of the reconnect
  // delays and the watchdog period (1000 ms normally).
  void _setClock(std::function<qint64()> nowMs);
  void _setSecondMs(int ms);
  // One look of the watchdog (what its timer runs every 15 seconds).
  void _watchdogTick();
  int _attemptCount() const { return _attempt; }

 signals:
  // An incoming event (every frame but the keep-alive).
  void events(const QJsonObject& event);
  // A reconnect was scheduled after `delaySeconds`.
  void reconnectScheduled(int delaySeconds);

 private:
  ChatWs();
  qint64 _now() const;
  void _connect(const QString& token);
  void _scheduleReconnect();
  void _startWatchdog();
  void _cleanupChannel();
  void _onMessage(const QString& text);
  bool _sendText(const QString& text);
  void _flushPending();

  QWebSocket* _channel = nullptr;
  QTimer _reconnectTimer;
  QTimer _watchdog;
  qint64 _lastFrameMs = 0;
  bool _connected = false;
  int _attempt = 0;
  QStringList _pending;  // frames waiting for the handshake
  bool _opening = false;
  bool _failedAtOnce = false;
  std::function<qint64()> _clock;
  int _secondMs = 1000;
  quint64 _generation = 0;  // goes up at every disconnect()
};

}  // namespace zr
