/*
 * Keeps counted subscriptions to a quote feed and turns its text frames into signals. Subscribing
 * or giving back changes the share counts and id lists; a queued flush then compares those lists
 * with what a socket was last told and sends the difference. Incoming text goes from _onFrame,
 * which tracks the connection's health, to _onMessage, which picks the handler that emits the
 * pushes. Socket and timer callbacks carry their socket and look up its Link, so one held by
 * neither _link nor _spare is ignored. Listeners and failed sends may replace a Link while it is
 * in use.
 */
#include "services/market/ticker_ws.h"

#include "core/first_frame.h"
#include "core/json_writer.h"
#include "core/settings.h"
#include "services/market/market_json.h"
#include "services/market/ticker_scan.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QUrl>
#include <QVarLengthArray>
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
const QString kInstruments = QStringLiteral("instruments");
const QString kPing = QStringLiteral("ping");

bool isMissing(const QJsonValue& v) { return v.isUndefined() || v.isNull(); }

// Gives "tickers BTC-USDT" for a ticker share, so one instrument can be counted, and refused, on
// each channel separately.
QString shareKey(const QString& channel, const QString& id) { return channel + QLatin1Char(' ') + id; }

// {"op":"subscribe","args":[{"channel":"tickers","instId":"BTC-USDT"},...]}
// (the instrument list is named by its type: "instType").
template <typename ArgList>
QString opFrame(const QString& op, const ArgList& args) {
  QList<OrderedJson> list;
  for (const auto& a : args) {
    OrderedJson o;
    o.add(QStringLiteral("channel"), a.channel);
    o.add(a.channel == kInstruments ? QStringLiteral("instType") : QStringLiteral("instId"), a.id);
    list.append(o);
  }
  OrderedJson frame;
  frame.add(QStringLiteral("op"), op);
  frame.add(QStringLiteral("args"), list);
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

// One side of a book. What is not an array gives an empty side, and a level with fewer than two
// cells or an unreadable price is dropped, while an unreadable size counts as 0. [[100, 2], [99]]
// yields the single level 100 with size 2.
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

// Created once and not deleted, so the destructor does not run at exit, when the Qt application
// object may already be gone. The thread of the first call becomes the object's thread, where its
// timers, sockets and queued flush run.
TickerWs& TickerWs::instance() {
  static TickerWs* self = new TickerWs(Timing{});
  return *self;
}

TickerWs::TickerWs(Timing timing, QObject* parent) : QObject(parent), _timing(std::move(timing)) {
  qRegisterMetaType<zr::TickerPush>();
  qRegisterMetaType<zr::TradePush>();
  qRegisterMetaType<zr::BookPush>();
  _clock.start();
  // _scheduleReconnect calls jitter unchecked, and calling an empty std::function throws, so a
  // source is put in here when the caller gave none.
  if (!_timing.jitter) _timing.jitter = [] { return QRandomGenerator::global()->generateDouble(); };
}

TickerWs::~TickerWs() {
  // _cleanup covers _link only, so the spare needs its own drop. _drop disconnects before it
  // closes; otherwise closing could reach _onLost on an object being destroyed and start a
  // reconnect.
  _cleanup();
  _drop(_spare, this);
  if (_reconnectTimer) _reconnectTimer->stop();
}

// The factor runs 1, 2, 4, 8, 16, 32, then 40 from attempt 6 on; a negative attempt counts as 0.
// With a unit of 1000 ms, attempt 3 and jitter 0.5 give 8 * 1000 * 1.0 = 8000 ms, and attempt 6
// gives 30000 ms at jitter 0 and 50000 ms at jitter 1.
std::chrono::milliseconds TickerWs::reconnectDelay(int attempt, std::chrono::milliseconds unit, double jitter) {
  // 2^6 = 64 is past the cap already; avoid shifting further.
  const int factor = attempt >= 6 ? 40 : std::min(1 << std::max(attempt, 0), 40);
  const double scale = 0.75 + 0.5 * std::clamp(jitter, 0.0, 1.0);
  return std::chrono::milliseconds(qint64(std::llround(double(unit.count()) * factor * scale)));
}

// ---- subscriptions ------------------------------------------------------------

void TickerWs::subscribe(const QStringList& instIds) { _take(kTickers, instIds); }
void TickerWs::unsubscribe(const QStringList& instIds) { _give(kTickers, instIds); }
void TickerWs::subscribeBooks(const QString& instId) { _take(kBooks, {instId}); }
void TickerWs::unsubscribeBooks(const QString& instId) { _give(kBooks, {instId}); }
void TickerWs::subscribeTrades(const QString& instId) { _take(kTrades, {instId}); }
void TickerWs::unsubscribeTrades(const QString& instId) { _give(kTrades, {instId}); }
void TickerWs::subscribeInstruments(const QString& instType) { _take(kInstruments, {instType}); }
void TickerWs::unsubscribeInstruments(const QString& instType) { _give(kInstruments, {instType}); }

std::optional<double> TickerWs::contractValue(const QString& instId) const {
  const auto it = _contractValues.constFind(instId);
  if (it == _contractValues.cend()) return std::nullopt;
  return *it;
}

bool TickerWs::isRefused(const QString& instId) const { return _refused.contains(shareKey(kTickers, instId)); }

QStringList& TickerWs::_idsOf(const QString& channel) {
  if (channel == kTickers) return _tickerIds;
  if (channel == kBooks) return _bookIds;
  if (channel == kTrades) return _tradeIds;
  return _instrumentTypes;
}

void TickerWs::_take(const QString& channel, const QStringList& ids) {
  QStringList& list = _idsOf(channel);
  QSet<QString> seen;
  for (const QString& id : ids) {
    if (id.isEmpty() || seen.contains(id)) continue;
    seen.insert(id);
    // operator[] creates a missing count as 0, so the first share appends the id and later ones
    // only raise the count: two screens taking BTC-USDT leave a count of 2 and one list entry.
    if (_shares[shareKey(channel, id)]++ == 0) list.append(id);
  }
  if (seen.isEmpty()) return;
  // Without a socket nothing needs queueing, since _onOpen sends the whole wanted list. This also
  // cuts short a pending reconnect wait.
  if (!_link.socket) {
    _connect();
    return;
  }
  _flushSoon();
}

void TickerWs::_give(const QString& channel, const QStringList& ids) {
  QStringList& list = _idsOf(channel);
  QSet<QString> seen;
  bool changed = false;
  for (const QString& id : ids) {
    if (id.isEmpty() || seen.contains(id)) continue;
    seen.insert(id);
    const QString key = shareKey(channel, id);
    auto it = _shares.find(key);
    // Giving back what was not taken is ignored, so a count cannot fall below zero.
    if (it == _shares.end()) continue;
    if (--*it > 0) continue;
    _shares.erase(it);
    list.removeAll(id);
    _refused.remove(key);  // asked for again later, it is tried again
    changed = true;
  }
  if (changed) _flushSoon();
}

QList<TickerWs::Arg> TickerWs::_wanted() const {
  QList<Arg> out;
  out.reserve(_tickerIds.size() + _bookIds.size() + _tradeIds.size() + _instrumentTypes.size());
  const auto add = [&](const QString& channel, const QStringList& ids) {
    for (const QString& id : ids)
      if (!_refused.contains(shareKey(channel, id))) out.append({channel, id});
  };
  add(kTickers, _tickerIds);
  add(kBooks, _bookIds);
  add(kTrades, _tradeIds);
  add(kInstruments, _instrumentTypes);
  return out;
}

void TickerWs::_flushSoon() {
  if (std::exchange(_flushQueued, true)) return;
  QMetaObject::invokeMethod(this, &TickerWs::_flush, Qt::QueuedConnection);
}

void TickerWs::_flush() {
  // Cleared before the work, so that a change made while flushing queues another pass instead of
  // being lost.
  _flushQueued = false;
  _flushLink(_link);
  _flushLink(_spare);
}

// Brings an open socket's subscriptions to what is wanted: first what is no
// longer wanted goes, in one frame, then what is new comes, in one frame.
void TickerWs::_flushLink(Link& link) {
  if (!link.socket || link.socket->state() != QAbstractSocket::ConnectedState) return;
  const QList<Arg> wanted = _wanted();
  QList<Arg> gone, added;
  for (const Arg& a : std::as_const(link.sent))
    if (!wanted.contains(a)) gone.append(a);
  for (const Arg& a : wanted)
    if (!link.sent.contains(a)) added.append(a);
  // Recorded before sending, because a failed _send goes through _onLost and may empty or replace
  // this very link; writing afterwards would mark subscriptions on a link that did not get them.
  link.sent = wanted;
  // Refused ones never counted as sent.
  if (!gone.isEmpty()) {
    // A refused entry lands in `gone` because _wanted leaves it out, but the exchange holds no
    // subscription to end for it.
    QList<Arg> stillSubscribed;
    for (const Arg& a : std::as_const(gone))
      if (!_refused.contains(shareKey(a.channel, a.id))) stillSubscribed.append(a);
    if (!stillSubscribed.isEmpty()) _send(link, opFrame(QStringLiteral("unsubscribe"), stillSubscribed));
  }
  if (!added.isEmpty() && link.socket) _send(link, opFrame(QStringLiteral("subscribe"), added));
}

// ---- connections ----------------------------------------------------------------

void TickerWs::_connect() {
  // The first connection opens once the app's first frame is drawn: the
  // socket loads the TLS backend, which that frame does not need.
  if (firstFrame::held()) {
    if (!std::exchange(_connectWaiting, true))
      firstFrame::whenDrawn(this, [this] {
        _connectWaiting = false;
        if (!_link.socket) _connect();
      });
    return;
  }
  // A connection started while a reconnect wait is pending replaces it, so
  // there is never more than one socket, listener or keep-alive timer.
  if (_reconnectTimer) _reconnectTimer->stop();
  _cleanup();
  QWebSocket* socket = _openSocket();
  // An unusable address is treated like a lost connection. The settings are read again on each
  // attempt, so a corrected address is picked up.
  if (!socket) {
    _scheduleReconnect();
    return;
  }
  // Stored before open(), so that a signal raised while opening already finds its link.
  _link.socket = socket;
  socket->open(QUrl(Settings::quoteFeedUrl(), QUrl::StrictMode));
}

// A socket wired to this feed, not yet opened; none when the address is not
// a web-socket address.
QWebSocket* TickerWs::_openSocket() {
  const QUrl url(Settings::quoteFeedUrl(), QUrl::StrictMode);
  const QString scheme = url.scheme();
  if (!url.isValid() || url.host().isEmpty() ||
      (scheme != QLatin1String("ws") && scheme != QLatin1String("wss")))
    return nullptr;
  auto* socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
  // Each handler captures its socket and is matched to whichever link holds it at that moment, so
  // a spare can become the main link without being rewired.
  connect(socket, &QWebSocket::textMessageReceived, this,
          [this, socket](const QString& text) { _onFrame(socket, text); });
  connect(socket, &QWebSocket::connected, this, [this, socket] { _onOpen(socket); });
  connect(socket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this,
          [this, socket] { _onLost(socket); });
  // One failure may raise both error and disconnected. The first call to _onLost drops the socket
  // and disconnects it, so a second has nothing left to do.
  connect(socket, &QWebSocket::disconnected, this, [this, socket] { _onLost(socket); });
  return socket;
}

TickerWs::Link* TickerWs::_linkOf(QWebSocket* socket) {
  if (socket && _link.socket == socket) return &_link;
  if (socket && _spare.socket == socket) return &_spare;
  return nullptr;
}

void TickerWs::_onOpen(QWebSocket* socket) {
  Link* link = _linkOf(socket);
  if (!link) return;
  // The keep-alive runs only on an open socket: one that would come due
  // during the handshake is never queued to go out stale afterwards.
  link->watchdog = new QTimer(this);
  link->watchdog->setSingleShot(true);
  connect(link->watchdog, &QTimer::timeout, this, [this, socket] { _onQuiet(socket); });
  link->lastFrameAt = _clock.elapsed();
  link->watchdog->start(_timing.ping);
  // The exchange knows no subscriptions on a new socket, so with an empty `sent` the flush asks
  // for all that is wanted.
  link->sent.clear();
  _flushLink(*link);
}

void TickerWs::_onQuiet(QWebSocket* socket) {
  Link* link = _linkOf(socket);
  if (!link) return;
  const qint64 quiet = _clock.elapsed() - link->lastFrameAt;
  // Frames only note their time, so the timer may come due early. With a ping span of 25000 ms and
  // the last frame 10000 ms ago, it is set for the remaining 15000 ms.
  if (quiet < _timing.ping.count()) {
    link->watchdog->start(std::chrono::milliseconds(_timing.ping.count() - quiet));
    return;
  }
  if (!link->pingOut) {
    // Flag and timer are set before _send, because a failed send drops the link and leaves its
    // watchdog null.
    link->pingOut = true;
    link->watchdog->start(_timing.ping);
    _send(*link, kPing);
    return;
  }
  // No answer to the keep-alive: the connection is dead, whatever TCP says.
  qWarning("quote feed: no answer within %lld ms of a ping, reconnecting", qint64(_timing.ping.count()));
  _onLost(socket);
}

void TickerWs::_onFrame(QWebSocket* socket, const QString& frame) {
  Link* link = _linkOf(socket);
  if (!link) return;
  // Any frame answers the keep-alive; the watchdog looks at the time when it
  // comes due (restarting a timer a thousand times a second costs).
  link->pingOut = false;
  link->lastFrameAt = _clock.elapsed();
  // `answered` and `gotData` are separate: a pong or a subscription reply is enough to end the
  // stale state, but not to reset the reconnect waits.
  const bool first = !std::exchange(link->answered, true);
  if (first && link == &_link) _setStale(false);
  const FrameKind kind = _onMessage(frame);
  link = _linkOf(socket);  // a listener may have changed things
  if (!link) return;
  if (kind == FrameKind::closingNotice && link == &_link) {
    _openSpare();
  } else if (kind == FrameKind::data && !std::exchange(link->gotData, true)) {
    // The connection stayed open and delivered: the waits start over.
    _attempt = 0;
    if (link == &_spare) _promoteSpare();
  }
}

void TickerWs::_onLost(QWebSocket* socket) {
  if (socket == _spare.socket) {
    _drop(_spare, this);
    return;
  }
  if (socket != _link.socket || !socket) return;
  // The spare takes over even while it is still connecting; its subscriptions then go out from
  // _onOpen.
  if (_spare.socket && _spare.socket->state() != QAbstractSocket::UnconnectedState) {
    _promoteSpare();  // the announced close: the replacement goes on
    return;
  }
  _scheduleReconnect();
}

void TickerWs::_openSpare() {
  if (_spare.socket) return;
  QWebSocket* socket = _openSocket();
  if (!socket) return;
  _spare.socket = socket;
  socket->open(QUrl(Settings::quoteFeedUrl(), QUrl::StrictMode));
}

void TickerWs::_promoteSpare() {
  // The old link is dropped first, which cuts its signals so that its close is not taken for a
  // loss. The spare then moves over and leaves an empty Link behind, ready for the next notice.
  _drop(_link, this);
  _link = std::exchange(_spare, Link{});
  if (_link.answered) _setStale(false);
  _flushLink(_link);
}

void TickerWs::_send(Link& link, const QString& text) {
  QWebSocket* socket = link.socket;
  if (!socket || socket->state() != QAbstractSocket::ConnectedState) return;  // subscribed once open
  const qint64 sent = socket->sendTextMessage(text);
  // sendTextMessage returns the bytes sent, so the comparison is with the UTF-8 length, not the
  // character count. After a mismatch `link` may be empty or hold another socket, which callers
  // have to allow for.
  if (sent != text.toUtf8().size()) _onLost(socket);
}

// Ends a link and resets it to defaults; an empty link is accepted. Deletion goes through
// deleteLater because this can run inside a signal of the very timer or socket being dropped.
void TickerWs::_drop(Link& link, QObject* owner) {
  if (link.watchdog) {
    link.watchdog->stop();
    link.watchdog->deleteLater();
  }
  if (QWebSocket* socket = link.socket) {
    // Must come before close(), whose disconnected signal would otherwise reach _onLost.
    socket->disconnect(owner);  // the listener ends here
    socket->close();
    socket->deleteLater();
  }
  link = Link{};
}

void TickerWs::_cleanup() { _drop(_link, this); }

void TickerWs::_setStale(bool stale) {
  if (_stale == stale) return;
  _stale = stale;
  emit staleChanged(stale);
}

void TickerWs::_scheduleReconnect() {
  _cleanup();
  _setStale(true);
  const int n = _attempt++;
  const std::chrono::milliseconds wait = reconnectDelay(n, _timing.reconnectUnit, _timing.jitter());
  if (!_reconnectTimer) {
    _reconnectTimer = new QTimer(this);
    _reconnectTimer->setSingleShot(true);
    connect(_reconnectTimer, &QTimer::timeout, this, &TickerWs::_connect);
  }
  _reconnectTimer->stop();
  _reconnectTimer->start(wait);
  emit reconnectScheduled(wait.count());
}

// ---- frames ---------------------------------------------------------------------------

TickerWs::FrameKind TickerWs::_onMessage(const QString& frame) {
  if (frame == QLatin1String("pong")) return FrameKind::other;
  {
    // A quick read for ticker frames comes first, and only a result of `unsure` goes on to the
    // full JSON parse. Up to eight pushes fit without a heap allocation.
    QVarLengthArray<TickerPush, 8> pushes;
    // The text stays '\0'-terminated past its end (the reader relies on it).
    switch (TickerScan(QStringView(frame.utf16(), frame.size())).read(pushes, _tickerIds)) {
      case TickerScan::Result::nothing:
        return FrameKind::other;
      case TickerScan::Result::pushes:
        // Emitted after the scan has finished, because a listener may subscribe and so change the
        // _tickerIds it was reading.
        for (const TickerPush& push : std::as_const(pushes)) emit stream(push);
        return FrameKind::data;
      case TickerScan::Result::unsure:
        break;  // read in full below
    }
  }
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(frame.toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return FrameKind::other;
  const QJsonObject object = doc.object();
  if (object.contains(QLatin1StringView("event"))) {
    const QJsonValue code = object.value(QLatin1StringView("code"));
    if (object.value(QLatin1StringView("event")).toString() == QLatin1String("notice") &&
        textForm(code) == QLatin1String("64008"))
      return FrameKind::closingNotice;
    _onEvent(object);
    return FrameKind::other;
  }

  const QJsonValue data = object.value(QLatin1StringView("data"));
  if (isMissing(data)) return FrameKind::other;
  if (!data.isArray()) return FrameKind::other;
  const QJsonArray items = data.toArray();
  if (items.isEmpty()) return FrameKind::other;

  const QJsonValue argValue = object.value(QLatin1StringView("arg"));
  QJsonObject argObject;
  if (!isMissing(argValue)) {
    if (!argValue.isObject()) return FrameKind::other;
    argObject = argValue.toObject();
  }
  const QJsonValue channelValue = argObject.value(QLatin1StringView("channel"));
  // A frame that names no channel is read as tickers, as is one naming a channel not listed below.
  const QString channel = isMissing(channelValue) ? kTickers : textForm(channelValue);
  const QJsonValue idValue = argObject.value(QLatin1StringView("instId"));
  const QString instId = isMissing(idValue) ? QString() : textForm(idValue);

  if (channel == kBooks)
    _onBooks(items, instId);
  else if (channel == kTrades)
    _onTrades(items);
  else if (channel == kInstruments)
    _onInstruments(items);
  else
    _onTickers(items);
  return FrameKind::data;
}

// Subscription errors name the refused argument in "arg" or only in the
// message text ("... instId:XYZ doesn't exist"): an instrument subscribed
// here and named there is taken as refused, and shows no live data.
void TickerWs::_onEvent(const QJsonObject& event) {
  if (event.value(QLatin1StringView("event")).toString() != QLatin1String("error")) return;
  const QString code = textForm(event.value(QLatin1StringView("code")));
  const QString msg = event.value(QLatin1StringView("msg")).toString();
  qWarning("quote feed: error %s: %s", qPrintable(code), qPrintable(msg));
  QList<Arg> named;
  const QJsonObject arg = event.value(QLatin1StringView("arg")).toObject();
  if (!arg.isEmpty()) {
    const QString channel = arg.value(QLatin1StringView("channel")).toString();
    const QString id = arg.value(channel == kInstruments ? QLatin1StringView("instType") : QLatin1StringView("instId")).toString();
    if (_shares.contains(shareKey(channel, id))) named.append({channel, id});
  } else {
    for (const Arg& a : _wanted()) {
      // The id as a whole word of the message (BTC-USDT is not BTC-USDT-SWAP).
      qsizetype at = 0;
      // For the id BTC-USDT in "BTC-USDT-SWAP doesn't exist" the match at 0 ends at 8, where the
      // hyphen counts as part of the word, so the search goes on from 8 and finds nothing. _take
      // lets no empty id in, so `at` moves forward each round.
      while ((at = msg.indexOf(a.id, at)) >= 0) {
        const qsizetype end = at + a.id.size();
        const auto wordChar = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('-'); };
        if ((at == 0 || !wordChar(msg.at(at - 1))) && (end >= msg.size() || !wordChar(msg.at(end)))) {
          if (msg.contains(a.channel)) named.append(a);
          break;
        }
        at = end;
      }
    }
  }
  for (const Arg& a : std::as_const(named)) {
    // Marked before the signal, so a listener asking isRefused gets the new answer. The entry
    // stays in a link's `sent` until the next flush removes it.
    _refused.insert(shareKey(a.channel, a.id));
    emit refused(a.channel, a.id);
  }
}

void TickerWs::_onTickers(const QJsonArray& items) {
  for (const QJsonValue& value : items) {
    if (!value.isObject()) return;  // a bad item ends the frame
    const QJsonObject item = value.toObject();
    std::optional<QString> instId;
    if (!readInstId(item, instId)) return;
    const std::optional<double> last = readNumber(item.value(QLatin1StringView("last")));
    // An item without an id or a last price is skipped and the rest are still read; the 24-hour
    // figures fall back to 0 instead.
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

// The instrument comes from the frame's "arg", whereas the other handlers read it from each item.
// A missing side gives an empty list and the push is still emitted.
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

// Contract values of linear derivatives: a contract of BTC-USDT-SWAP is
// "ctVal" 0.01 of "ctValCcy" BTC. Inverse contracts count in USD and spot
// pairs have none: those stay unknown.
void TickerWs::_onInstruments(const QJsonArray& items) {
  bool changed = false;
  for (const QJsonValue& value : items) {
    // Leaves the loop instead of returning, so that changes from earlier items are still announced
    // below.
    if (!value.isObject()) break;
    const QJsonObject item = value.toObject();
    const QString instId = item.value(QLatin1StringView("instId")).toString();
    if (instId.isEmpty()) continue;
    // For BTC-USDT-SWAP the coin is BTC, and the contract value is kept only if it is counted in
    // BTC too.
    const QString coin = instId.section(QLatin1Char('-'), 0, 0);
    const std::optional<double> ctVal = readNumber(item.value(QLatin1StringView("ctVal")));
    const bool linear = item.value(QLatin1StringView("ctType")).toString() == QLatin1String("linear") &&
                        item.value(QLatin1StringView("ctValCcy")).toString() == coin;
    if (linear && ctVal && *ctVal > 0) {
      // An unknown instrument reads as 0, and ctVal is above 0 here, so a new one counts as
      // changed.
      if (_contractValues.value(instId) != *ctVal) {
        _contractValues.insert(instId, *ctVal);
        changed = true;
      }
    } else if (_contractValues.remove(instId)) {
      changed = true;
    }
  }
  if (changed) emit contractsChanged();
}

}  // namespace zr
