// The one connection to the exchange's public quote feed. Screens subscribe
// instruments and listen to three broadcast signals: 24-hour tickers,
// five-level books and trades. The connection opens with the first
// subscription (during start-up, right after the app's first frame), pings
// every 25 s, and after any failure opens again after 1, 2, 4, 8, 16, then
// every 30 s (the count restarts whenever a connection is started),
// subscribing everything again in one frame. Nothing is ever unsubscribed or
// closed while the app runs.
#pragma once

#include <QJsonArray>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>

class QWebSocket;

namespace zr {

struct TickerPush {
  QString instId;
  double last = 0;
  double open24h = 0;
  double high24h = 0;
  double low24h = 0;
  double volCcy24h = 0;
};

struct TradePush {
  QString instId;
  double price = 0;
  double size = 0;
  QString side;  // "buy" or "sell" as sent; empty when missing
  qint64 ts = 0;  // ms since the epoch; 0 when missing
};

struct BookLevel {
  double price = 0;
  double size = 0;
};

struct BookPush {
  QString instId;
  QList<BookLevel> bids;  // best first, as received
  QList<BookLevel> asks;
};

class TickerWs : public QObject {
  Q_OBJECT

 public:
  struct Testing;  // the access tests have, defined under tests/support/testing
  friend struct Testing;
  struct Timing {
    std::chrono::milliseconds ping{25000};
    // The reconnect waits are 2^n of this unit, at most 30 units.
    std::chrono::milliseconds reconnectUnit{1000};
  };

  // The app's feed, created on first use.
  static TickerWs& instance();
  // A separate feed (tests and tools); the app uses instance().
  explicit TickerWs(Timing timing, QObject* parent = nullptr);
  ~TickerWs() override;

  // Adds ids to the ticker channel; new ones are subscribed in one frame.
  void subscribe(const QStringList& instIds);
  void subscribeBooks(const QString& instId);
  void subscribeTrades(const QString& instId);

  // The wait before reconnect attempt n (0-based): 2^n units, at most 30.
  static std::chrono::milliseconds reconnectDelay(int attempt, std::chrono::milliseconds unit);

 private:
  // Handles one incoming text frame (the socket's listener; also driven
  // directly by the benchmark).
  void _onMessage(const QString& frame);

 signals:
  void stream(const zr::TickerPush& push);
  void bookStream(const zr::BookPush& push);
  void tradeStream(const zr::TradePush& push);
  // A reconnect was scheduled after `delayMs` (for diagnostics and tests).
  void reconnectScheduled(qint64 delayMs);

 private:
  void _connect();
  void _resubscribeAll();
  void _sinkAdd(const QString& text);
  void _scheduleReconnect();
  void _cleanup();
  void _onTickers(const QJsonArray& items);
  void _onTrades(const QJsonArray& items);
  void _onBooks(const QJsonArray& items, const QString& instId);
  void _flushPending();

  Timing _timing;
  QWebSocket* _socket = nullptr;
  QTimer* _pingTimer = nullptr;
  QTimer* _reconnectTimer = nullptr;
  QStringList _pending;  // frames sent before the socket opened
  QStringList _tickerIds;
  QStringList _bookIds;
  QStringList _tradeIds;
  int _attempt = 0;
  bool _connectWaiting = false;  // for the first frame, see _connect()
};

}  // namespace zr

Q_DECLARE_METATYPE(zr::TickerPush)
Q_DECLARE_METATYPE(zr::TradePush)
Q_DECLARE_METATYPE(zr::BookPush)
