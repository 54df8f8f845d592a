// The one connection to the exchange's public quote feed. Screens subscribe
// instruments and listen to three broadcast signals: 24-hour tickers,
// five-level books and trades. The connection opens with the first
// subscription (during start-up, right after the app's first frame).
//
// Subscriptions are counted: each screen gives back what it took, and what no
// screen shows any more is unsubscribed. The changes of one pass of the event
// loop go out together, at most one unsubscribe and one subscribe frame.
//
// Keep-alive follows the exchange's rule: after `ping` without any frame the
// feed sends "ping"; no answer within `ping` again and the connection counts
// as dead. A lost connection is opened again after a growing wait with
// jitter (1, 2, 4 ... units, at most 40, each 0.75 to 1.25 of that), and the
// count starts over only once a connection delivered data. While the feed is
// down the figures shown are marked stale. On the exchange's notice that it
// will soon close the connection for an upgrade, a second connection is
// opened at once and takes over when its first data arrives.
#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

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
    // Quiet this long: "ping"; no answer this long after it: dead.
    std::chrono::milliseconds ping{25000};
    // The reconnect waits are 2^n of this unit, at most 40 units, each
    // scaled by 0.75 + 0.5 * jitter().
    std::chrono::milliseconds reconnectUnit{1000};
    // A number in [0, 1); random unless a test fixes it.
    std::function<double()> jitter;
  };

  // The app's feed, created on first use.
  static TickerWs& instance();
  // A separate feed (tests and tools); the app uses instance().
  explicit TickerWs(Timing timing, QObject* parent = nullptr);
  ~TickerWs() override;

  // Each call takes one share of every id it names (an id named twice in
  // one call counts once); unsubscribe gives one back.
  void subscribe(const QStringList& instIds);
  void unsubscribe(const QStringList& instIds);
  void subscribeBooks(const QString& instId);
  void unsubscribeBooks(const QString& instId);
  void subscribeTrades(const QString& instId);
  void unsubscribeTrades(const QString& instId);
  // The exchange's instrument list of a type ("SWAP"): contract values.
  void subscribeInstruments(const QString& instType);
  void unsubscribeInstruments(const QString& instType);

  // Coins per contract of a linear derivative, once the instrument list
  // named it; nothing for spot pairs and inverse contracts.
  std::optional<double> contractValue(const QString& instId) const;
  // True while a connection was lost and no new one answered yet.
  bool isStale() const { return _stale; }
  // True when the exchange refused the instrument's tickers.
  bool isRefused(const QString& instId) const;

  // The wait before reconnect attempt n (0-based), `jitter` in [0, 1).
  static std::chrono::milliseconds reconnectDelay(int attempt, std::chrono::milliseconds unit, double jitter);

 private:
  enum class FrameKind { other, data, closingNotice };
  // Reads one incoming text frame (also driven directly by the benchmark).
  FrameKind _onMessage(const QString& frame);

 signals:
  void stream(const zr::TickerPush& push);
  void bookStream(const zr::BookPush& push);
  void tradeStream(const zr::TradePush& push);
  // A reconnect was scheduled after `delayMs` (for diagnostics and tests).
  void reconnectScheduled(qint64 delayMs);
  void staleChanged(bool stale);
  // The exchange refused a subscription (channel "tickers", "books5", ...).
  void refused(const QString& channel, const QString& instId);
  void contractsChanged();

 private:
  struct Arg {
    QString channel;
    QString id;  // the instrument id, or the type of "instruments"
    bool operator==(const Arg&) const = default;
  };
  struct Link {
    QWebSocket* socket = nullptr;
    QTimer* watchdog = nullptr;
    bool pingOut = false;
    qint64 lastFrameAt = 0;  // on _clock
    bool answered = false;  // any frame since it opened
    bool gotData = false;
    QList<Arg> sent;  // subscribed on this socket
  };

  QStringList& _idsOf(const QString& channel);
  void _take(const QString& channel, const QStringList& ids);
  void _give(const QString& channel, const QStringList& ids);
  QList<Arg> _wanted() const;
  void _flushSoon();
  void _flush();
  void _flushLink(Link& link);
  void _connect();
  QWebSocket* _openSocket();
  void _onOpen(QWebSocket* socket);
  void _onFrame(QWebSocket* socket, const QString& frame);
  void _onLost(QWebSocket* socket);
  void _onQuiet(QWebSocket* socket);
  void _openSpare();
  void _promoteSpare();
  void _send(Link& link, const QString& text);
  void _scheduleReconnect();
  void _cleanup();
  static void _drop(Link& link, QObject* owner);
  Link* _linkOf(QWebSocket* socket);
  void _setStale(bool stale);
  void _onEvent(const QJsonObject& event);
  void _onTickers(const QJsonArray& items);
  void _onTrades(const QJsonArray& items);
  void _onBooks(const QJsonArray& items, const QString& instId);
  void _onInstruments(const QJsonArray& items);

  Timing _timing;
  Link _link;
  Link _spare;  // the replacement announced by a closing notice
  QTimer* _reconnectTimer = nullptr;
  // Ids per channel in the order of their first subscription, and the
  // shares taken of each ("channel id").
  QStringList _tickerIds;
  QStringList _bookIds;
  QStringList _tradeIds;
  QStringList _instrumentTypes;
  QHash<QString, int> _shares;
  QSet<QString> _refused;  // "channel id"
  QHash<QString, double> _contractValues;
  QElapsedTimer _clock;
  bool _flushQueued = false;
  bool _stale = false;
  int _attempt = 0;
  bool _connectWaiting = false;  // for the first frame, see _connect()
};

}  // namespace zr

Q_DECLARE_METATYPE(zr::TickerPush)
Q_DECLARE_METATYPE(zr::TradePush)
Q_DECLARE_METATYPE(zr::BookPush)
