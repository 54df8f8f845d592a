#include "services/market/ticker_ws.h"

#include "core/first_frame.h"
#include "core/json_writer.h"
#include "core/settings.h"
#include "services/market/market_json.h"

#include <QJsonDocument>
#include <QJsonObject>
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

// ---- the ticker fast path ----------------------------------------------------
//
// Ticker frames come a thousand a second. They are read here straight from
// the received text, without building a JSON document: the whole frame is
// checked to be valid JSON, and only the members the tickers use are read.
// Anything this reader does not take on as plain (escapes, non-ASCII text,
// a repeated member it reads, another channel) goes to the full reader, so
// both give the same pushes.

class TickerScan {
 public:
  enum class Result { pushes, nothing, unsure };

  explicit TickerScan(QStringView text) : _p(text.utf16()), _end(text.utf16() + text.size()) {}

  // Reads a frame of the ticker channel into `out`.
  Result read(QVarLengthArray<TickerPush, 8>& out, const QStringList& knownIds) {
    Span event, data, arg;
    // A frame that is not plainly valid here is left to the full reader
    // (which also drops what is not JSON).
    if (!topLevel(event, data, arg)) return Result::unsure;
    if (event.begin) return Result::nothing;
    if (!data.begin || data.isNull()) return Result::nothing;
    if (*data.begin != u'[') return Result::nothing;
    if (arg.begin && !arg.isNull()) {
      if (*arg.begin != u'{') return Result::nothing;
      Span channel;
      if (!members(arg, {{u"channel", &channel}})) return Result::unsure;
      // Only the ticker channel (named so, unnamed or unknown) is read here.
      if (channel.begin && !channel.isNull()) {
        if (*channel.begin != u'"') return Result::unsure;
        const QStringView name = channel.text();
        if (name == u"books5" || name == u"trades") return Result::unsure;
      }
    }
    // The items, each an object; the first that is not ends the frame.
    const char16_t* p = data.begin + 1;
    skipWs(p);
    if (*p == u']') return Result::nothing;
    for (;;) {
      Span item{p, nullptr};
      if (!skipValue(p)) return Result::unsure;
      item.end = p;
      if (*item.begin != u'{') break;
      Span idSpan, last, open, high, low, vol;
      if (!members(item, {{u"instId", &idSpan},
                          {u"last", &last},
                          {u"open24h", &open},
                          {u"high24h", &high},
                          {u"low24h", &low},
                          {u"volCcy24h", &vol}}))
        return Result::unsure;
      if (idSpan.begin && !idSpan.isNull() && *idSpan.begin != u'"') break;  // wrong kind ends the frame
      const std::optional<double> lastValue = number(last);
      if (idSpan.begin && !idSpan.isNull() && lastValue) {
        TickerPush push;
        push.instId = idText(idSpan.text(), knownIds);
        push.last = *lastValue;
        push.open24h = number(open).value_or(0);
        push.high24h = number(high).value_or(0);
        push.low24h = number(low).value_or(0);
        push.volCcy24h = number(vol).value_or(0);
        out.append(std::move(push));
      }
      skipWs(p);
      if (*p == u',') {
        ++p;
        skipWs(p);
        continue;
      }
      break;  // "]": the frame was checked whole already
    }
    return _unsure ? Result::unsure : Result::pushes;
  }

 private:
  // A value as it stands in the text, from its first to past its last character.
  struct Span {
    const char16_t* begin = nullptr;
    const char16_t* end = nullptr;
    bool isNull() const { return end - begin == 4 && *begin == u'n'; }
    // The inside of a plain text value.
    QStringView text() const { return QStringView(begin + 1, end - 1); }
  };
  struct Wanted {
    QStringView key;
    Span* value;
  };

  static void skipWs(const char16_t*& p) {
    while (*p == u' ' || *p == u'\t' || *p == u'\n' || *p == u'\r') ++p;
  }
  bool at(const char16_t* p) const { return p < _end; }

  // The top-level object, checked whole with nothing after it.
  bool topLevel(Span& event, Span& data, Span& arg) {
    const char16_t* p = _p;
    skipWs(p);
    if (!at(p) || *p != u'{') return false;
    const char16_t* begin = p;
    if (!skipValue(p)) return false;
    skipWs(p);
    if (p != _end) return false;
    return members(Span{begin, p}, {{u"event", &event}, {u"data", &data}, {u"arg", &arg}});
  }

  // The wanted members of an object that was checked already; a wanted key
  // that occurs twice is left to the full reader.
  bool members(const Span& object, std::initializer_list<Wanted> wanted) {
    const char16_t* p = object.begin + 1;
    skipWs(p);
    if (*p == u'}') return true;
    for (;;) {
      const char16_t* keyBegin = p;
      skipString(p);
      const QStringView key(keyBegin + 1, p - 1);
      skipWs(p);
      ++p;  // ':'
      skipWs(p);
      Span value{p, nullptr};
      skipValue(p);
      value.end = p;
      for (const Wanted& w : wanted) {
        if (w.key != key) continue;
        if (w.value->begin) {
          _unsure = true;
          return false;
        }
        *w.value = value;
      }
      skipWs(p);
      if (*p != u',') return true;
      ++p;
      skipWs(p);
    }
  }

  // A plain text: printable ASCII without escapes (anything else is unsure).
  bool skipString(const char16_t*& p) {
    if (!at(p) || *p != u'"') return false;
    for (++p; at(p); ++p) {
      const char16_t c = *p;
      if (c == u'"') {
        ++p;
        return true;
      }
      if (c == u'\\' || c < 0x20 || c > 0x7E) {
        _unsure = true;
        return false;
      }
    }
    return false;
  }

  bool skipNumber(const char16_t*& p) {
    auto digit = [&](const char16_t* q) { return at(q) && *q >= u'0' && *q <= u'9'; };
    if (at(p) && *p == u'-') ++p;
    if (!digit(p)) return false;
    if (*p == u'0') {
      ++p;
    } else {
      while (digit(p)) ++p;
    }
    if (at(p) && *p == u'.') {
      ++p;
      if (!digit(p)) return false;
      while (digit(p)) ++p;
    }
    if (at(p) && (*p == u'e' || *p == u'E')) {
      ++p;
      if (at(p) && (*p == u'+' || *p == u'-')) ++p;
      if (!digit(p)) return false;
      while (digit(p)) ++p;
    }
    return true;
  }

  bool skipWord(const char16_t*& p, QStringView word) {
    if (_end - p < word.size() || QStringView(p, word.size()) != word) return false;
    p += word.size();
    return true;
  }

  bool skipValue(const char16_t*& p, int depth = 0) {
    if (!at(p)) return false;
    if (depth > 64) {
      _unsure = true;
      return false;
    }
    switch (*p) {
      case u'"':
        return skipString(p);
      case u'{': {
        ++p;
        skipWs(p);
        if (at(p) && *p == u'}') {
          ++p;
          return true;
        }
        for (;;) {
          if (!skipString(p)) return false;
          skipWs(p);
          if (!at(p) || *p != u':') return false;
          ++p;
          skipWs(p);
          if (!skipValue(p, depth + 1)) return false;
          skipWs(p);
          if (!at(p)) return false;
          if (*p == u'}') {
            ++p;
            return true;
          }
          if (*p != u',') return false;
          ++p;
          skipWs(p);
        }
      }
      case u'[': {
        ++p;
        skipWs(p);
        if (at(p) && *p == u']') {
          ++p;
          return true;
        }
        for (;;) {
          if (!skipValue(p, depth + 1)) return false;
          skipWs(p);
          if (!at(p)) return false;
          if (*p == u']') {
            ++p;
            return true;
          }
          if (*p != u',') return false;
          ++p;
          skipWs(p);
        }
      }
      case u't':
        return skipWord(p, u"true");
      case u'f':
        return skipWord(p, u"false");
      case u'n':
        return skipWord(p, u"null");
      default:
        return skipNumber(p);
    }
  }

  // A member read as the full reader's readNumber reads it.
  std::optional<double> number(const Span& v) {
    if (!v.begin) return std::nullopt;
    if (*v.begin == u'"') return readNumber(v.text());
    if (*v.begin != u'-' && (*v.begin < u'0' || *v.begin > u'9')) return std::nullopt;
    const QStringView digits(v.begin, v.end);
    const std::optional<double> d = readNumber(digits);
    // Out of range is left to the full reader; a zero reads as +0 there
    // (whole numbers are kept as integers), also when written "-0.0".
    if (!d) {
      _unsure = true;
      return std::nullopt;
    }
    if (*d == 0) return 0.0;
    return d;
  }

  // The id as a shared text: a subscribed id is not copied again.
  static QString idText(QStringView id, const QStringList& knownIds) {
    for (const QString& known : knownIds)
      if (known.size() == id.size() && known == id) return known;
    return id.toString();
  }

  const char16_t* _p;
  const char16_t* _end;
  bool _unsure = false;
};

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
  // The first connection opens once the app's first frame is drawn: the
  // socket loads the TLS backend, which that frame does not need.
  if (firstFrame::held()) {
    if (!std::exchange(_connectWaiting, true))
      firstFrame::whenDrawn(this, [this] {
        _connectWaiting = false;
        if (!_socket) _connect();
      });
    return;
  }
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
  {
    QVarLengthArray<TickerPush, 8> pushes;
    // The text stays '\0'-terminated past its end (the reader relies on it).
    switch (TickerScan(QStringView(frame.utf16(), frame.size())).read(pushes, _tickerIds)) {
      case TickerScan::Result::nothing:
        return;
      case TickerScan::Result::pushes:
        for (const TickerPush& push : std::as_const(pushes)) emit stream(push);
        return;
      case TickerScan::Result::unsure:
        break;  // read in full below
    }
  }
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
