/*
 * Fetches market and news data from the app's server and hands it out as typed values. A coroutine
 * builds a path from encoded parts, awaits ZrApi through _get or getRead, and passes the JSON to a
 * reader; a failed request reaches the caller as an exception, except in marketSource, which falls
 * back to a default. Ticker lists and the source name are cached in static members without a lock.
 * Callers that ask for the same ticker list while it is being fetched share one Flight, which
 * _tickersFetch completes before it resumes them.
 */
#include "services/market/zr_data.h"

#include "core/l10n.h"
#include "core/url_encode.h"
#include "services/net/api.h"
#include "services/net/list_limit.h"
#include "services/market/market_json.h"

#include <QDateTime>
#include <QJsonArray>

#include <algorithm>
#include <coroutine>
#include <vector>

namespace zr {

using namespace market_json;

namespace {

constexpr auto jsonKey(const char* s) { return QLatin1StringView(s); }

constexpr qint64 kTickerCacheSeconds = 5;
constexpr qint64 kSourceCacheMinutes = 10;

}  // namespace

StateException::StateException(QString m) : message(std::move(m)) { _what = message.toUtf8(); }

QString newsLang() {
  return L10n::instance().current().startsWith(QLatin1String("zh")) ? QStringLiteral("zh")
                                                                    : QStringLiteral("en");
}

// One ticker-list request under way and everyone waiting for it.
struct ZrData::Flight {
  // The fetching coroutine, the in-flight map and the awaiters share ownership, so a Flight
  // outlives a cleared map. `done` is set once `result` or `error` is in place.
  bool done = false;
  QList<OkxTicker> result;
  std::exception_ptr error;
  std::vector<std::coroutine_handle<>> waiters;
};

namespace {

// Lets several coroutines await one Flight: a finished one is passed through at once, otherwise
// the caller is parked in `waiters` until _tickersFetch resumes it.
struct FlightAwaiter {
  std::shared_ptr<ZrData::Flight> flight;
  bool await_ready() const noexcept;
  void await_suspend(std::coroutine_handle<> h);
  QList<OkxTicker> await_resume();
};

}  // namespace

Clock ZrData::_clock;
QHash<QString, QPair<qint64, QList<OkxTicker>>> ZrData::_tickersCache;
QHash<QString, std::shared_ptr<ZrData::Flight>> ZrData::_tickersInflight;
std::optional<QString> ZrData::_sourceCache;
qint64 ZrData::_sourceCachedAt = 0;

namespace {

// Testing `done` first matters: a handle added after _tickersFetch has taken the waiters would not
// be resumed by anyone.
bool FlightAwaiter::await_ready() const noexcept { return flight->done; }
void FlightAwaiter::await_suspend(std::coroutine_handle<> h) { flight->waiters.push_back(h); }
QList<OkxTicker> FlightAwaiter::await_resume() {
  if (flight->error) std::rethrow_exception(flight->error);
  return flight->result;
}

}  // namespace

// Forgets but does not cancel. A fetch under way still holds its Flight and serves its waiters,
// while a new call to tickers() starts its own request.
void ZrData::_resetCaches() {
  _tickersCache.clear();
  _tickersInflight.clear();
  _sourceCache.reset();
  _sourceCachedAt = 0;
}

// The path is taken by value, so the copy lives in the coroutine's frame; a reference could dangle
// after the first suspension.
QCoro::Task<QJsonObject> ZrData::_get(QString path) {
  // Named operands only (core/coro.h).
  const QString noToken;
  const ZrApi::Duration timeout = ZrApi::kDefaultTimeout;
  QJsonObject answer = co_await ZrApi::get(path, noToken, timeout);
  co_return answer;
}

// ---- tickers -------------------------------------------------------------

QList<OkxTicker> ZrData::_tickersFrom(const QJsonObject& answer) {
  // Touches no shared state and must stay that way, since _tickersFetch hands this reader to
  // getRead, which may run it on another thread.
  const QJsonArray items = listUnder(answer, jsonKey("data"));
  QList<OkxTicker> out;
  out.reserve(items.size());
  for (const QJsonValue& item : items)
    out.append(OkxTicker::fromJson(requireObject(item, "a ticker")));
  return out;
}

QCoro::Task<QList<OkxTicker>> ZrData::tickers(QString instType) {
  const auto cached = _tickersCache.constFind(instType);
  // Whole seconds are compared: an age of 4999 ms gives 4 and is fresh, 5000 ms gives 5 and is
  // fetched again.
  if (cached != _tickersCache.cend() && (_clock.nowMs() - cached->first) / 1000 < kTickerCacheSeconds)
    co_return cached->second;

  std::shared_ptr<Flight> flight = _tickersInflight.value(instType);
  if (!flight) {
    flight = std::make_shared<Flight>();
    // Inserted before the fetch starts, because a QCoro task runs at once up to its first
    // suspension. If it finished there, it would already have removed the entry; inserting later
    // would leave a finished Flight in the map.
    _tickersInflight.insert(instType, flight);
    _tickersFetch(instType, flight);  // not awaited: everyone waits on the flight
  }
  FlightAwaiter waiter{flight};
  QList<OkxTicker> list = co_await waiter;
  co_return list;
}

QCoro::Task<void> ZrData::_tickersFetch(QString instType, std::shared_ptr<Flight> flight) {
  const QString path = QStringLiteral("/api/market/tickers?inst_type=") + enc(instType);
  try {
    // All of the tickers are read (a screen picks its coins from them), on the
    // thread pool when the answer is long.
    const QString noToken;
    const std::function<QList<OkxTicker>(const QJsonObject&)> read = &ZrData::_tickersFrom;
    flight->result = co_await ZrApi::getRead(path, read, noToken);
    _tickersCache.insert(instType, qMakePair(_clock.nowMs(), flight->result));
  } catch (...) {
    // Nobody awaits this task, so a failure has to travel through the Flight, and the waiters must
    // be resumed either way. Nothing is cached then, so the next call asks again.
    flight->error = std::current_exception();
  }
  // After _resetCaches a newer Flight may stand under this type; that one must stay.
  if (_tickersInflight.value(instType) == flight) _tickersInflight.remove(instType);
  flight->done = true;
  // The handles move to a local list first, because resume() runs a waiter on this very stack, and
  // it may call tickers() again. By then the map entry is gone, so such a call uses the cache or
  // starts a new Flight.
  const std::vector<std::coroutine_handle<>> waiters = std::move(flight->waiters);
  flight->waiters.clear();
  for (std::coroutine_handle<> h : waiters) h.resume();
}

QCoro::Task<OkxTicker> ZrData::ticker(QString instId) {
  const QString path = QStringLiteral("/api/market/ticker/") + enc(instId);
  const QJsonObject answer = co_await _get(path);
  const QJsonArray items = listUnder(answer, jsonKey("data"));
  if (items.isEmpty()) throw StateException(QStringLiteral("no ticker for ") + instId);
  co_return OkxTicker::fromJson(requireObject(items.first(), "a ticker"));
}

// ---- candles, sparklines, trades, books, funding -----------------------------

QList<Candle> ZrData::_candlesFrom(const QJsonObject& answer) {
  static const QString keys[6] = {QStringLiteral("ts"), QStringLiteral("o"), QStringLiteral("h"),
                                  QStringLiteral("l"),  QStringLiteral("c"), QStringLiteral("v")};
  const QJsonArray rows = listUnder(answer, jsonKey("data"));
  QList<Candle> out;
  out.reserve(rows.size());
  // Rows arrive newest first; the result runs oldest first.
  for (qsizetype i = rows.size() - 1; i >= 0; --i) {
    const QJsonArray cells = requireArray(rows.at(i), "a candle");
    Candle c;
    // QJsonArray::at gives Undefined past the end, so a short row reads as 0 in its missing cells;
    // cells after the sixth are ignored.
    for (int cell = 0; cell < 6; ++cell) c.insert(keys[cell], numberOr(cells.at(cell), 0));
    out.append(c);
  }
  return out;
}

QCoro::Task<QList<Candle>> ZrData::candles(QString instId, QString bar) {
  const QString path = QStringLiteral("/api/market/candles/") + enc(instId) +
                       QStringLiteral("?bar=") + enc(bar) + QStringLiteral("&limit=200");
  const QJsonObject answer = co_await _get(path);
  co_return _candlesFrom(answer);
}

QList<double> ZrData::_sparklineFrom(const QJsonObject& answer) {
  const QJsonArray rows = listUnder(answer, jsonKey("data"));
  QList<double> closes;
  closes.reserve(rows.size());
  for (qsizetype i = rows.size() - 1; i >= 0; --i) {
    const QJsonArray cells = requireArray(rows.at(i), "a candle");
    // Cell 4 is the close. Without the check a short row would read as 0 and distort the whole
    // scale.
    if (cells.size() < 5) throw DecodeException(QStringLiteral("a candle has no close"));
    closes.append(numberOr(cells.at(4), 0));
  }
  if (closes.size() < 2) return {};
  const auto [minIt, maxIt] = std::minmax_element(closes.cbegin(), closes.cend());
  const double lo = *minIt;
  const double span = *maxIt - lo;
  // Scales to 0..1: closes of 10, 15 and 20 become 0, 0.5 and 1. Equal closes have a span of 0 and
  // are set to 0.5, which avoids dividing by zero.
  for (double& v : closes) v = span != 0 ? (v - lo) / span : 0.5;
  return closes;
}

QCoro::Task<QList<double>> ZrData::sparkline(QString instId) {
  const QString path =
      QStringLiteral("/api/market/candles/") + enc(instId) + QStringLiteral("?bar=1H&limit=24");
  const QJsonObject answer = co_await _get(path);
  co_return _sparklineFrom(answer);
}

QCoro::Task<QMap<QString, QList<double>>> ZrData::sparklines(QStringList instIds) {
  QMap<QString, QList<double>> out;
  if (instIds.isEmpty()) co_return out;
  QStringList encoded;
  encoded.reserve(instIds.size());
  // Encoded one by one before joining, so the commas between ids stay separators.
  for (const QString& id : std::as_const(instIds)) encoded.append(enc(id));
  const QString path = QStringLiteral("/api/market/sparklines?inst_ids=") +
                       encoded.join(QLatin1Char(',')) + QStringLiteral("&bar=1H&limit=24");
  const QJsonObject answer = co_await _get(path);
  const QJsonValue data = answer.value(jsonKey("data"));
  if (data.isUndefined() || data.isNull()) co_return out;
  const QJsonObject byId = requireObject(data, "\"data\"");
  for (auto it = byId.begin(); it != byId.end(); ++it) {
    if (!it.value().isArray()) continue;
    const QJsonArray values = it.value().toArray();
    // An instrument without a usable series is left out of the map, so callers must expect missing
    // keys. Values are kept as received, not scaled as in _sparklineFrom.
    if (values.size() < 2) continue;
    QList<double> series;
    series.reserve(values.size());
    for (const QJsonValue& v : values) series.append(numberOr(v, 0));
    out.insert(it.key(), series);
  }
  co_return out;
}

QCoro::Task<QList<TradePush>> ZrData::recentTrades(QString instId) {
  const QString path = QStringLiteral("/api/market/trades/") + enc(instId) + QStringLiteral("?limit=60");
  const QJsonObject answer = co_await _get(path);
  QList<TradePush> out;
  for (const QJsonValue& value : listUnder(answer, jsonKey("data"))) {
    if (!value.isObject()) continue;
    const QJsonObject item = value.toObject();
    TradePush t;
    t.instId = instId;
    // Unlike in the live feed, a trade with an unreadable price stays in the list with price 0,
    // and an item that is not an object is skipped without ending the loop.
    t.price = numberOr(item.value(jsonKey("px")), 0);
    t.size = numberOr(item.value(jsonKey("sz")), 0);
    const QJsonValue side = item.value(jsonKey("side"));
    t.side = (side.isUndefined() || side.isNull()) ? QString() : textForm(side);
    t.ts = parseInt(textForm(item.value(jsonKey("ts")))).value_or(0);
    out.append(t);
  }
  co_return out;
}

namespace {

QList<BookLevel> bookSide(const QJsonObject& book, QLatin1StringView key) {
  QList<BookLevel> out;
  for (const QJsonValue& level : listUnder(book, key)) {
    if (!level.isArray()) continue;
    const QJsonArray cells = level.toArray();
    if (cells.size() < 2) continue;
    out.append({numberOr(cells.at(0), 0), numberOr(cells.at(1), 0)});
  }
  return out;
}

}  // namespace

QCoro::Task<QPair<QList<BookLevel>, QList<BookLevel>>> ZrData::orderBook(QString instId) {
  const QString path = QStringLiteral("/api/market/books/") + enc(instId) + QStringLiteral("?sz=20");
  const QJsonObject answer = co_await _get(path);
  const QJsonArray items = listUnder(answer, jsonKey("data"));
  QPair<QList<BookLevel>, QList<BookLevel>> out;
  // No book gives two empty sides; otherwise `first` holds the bids and `second` the asks.
  if (items.isEmpty()) co_return out;
  const QJsonObject book = requireObject(items.first(), "a book");
  out.first = bookSide(book, jsonKey("bids"));
  out.second = bookSide(book, jsonKey("asks"));
  co_return out;
}

QCoro::Task<FundingRate> ZrData::fundingRate(QString instId) {
  const QString path = QStringLiteral("/api/market/funding-rate/") + enc(instId);
  const QJsonObject answer = co_await _get(path);
  const QJsonArray items = listUnder(answer, jsonKey("data"));
  if (items.isEmpty()) co_return FundingRate::fromJson(QJsonObject());
  co_return FundingRate::fromJson(requireObject(items.first(), "a funding rate"));
}

// ---- market overview ---------------------------------------------------------

QString ZrData::overviewPath(const QString& name) {
  // Encodes the parts of a name but keeps its separators. In "a/b?x=1=2&y" the path parts are "a"
  // and "b", the first '=' splits "x" from the value "1=2", which is encoded as a whole, and "y"
  // stays without a value.
  const qsizetype q = name.indexOf(QLatin1Char('?'));
  const QString pathPart = q < 0 ? name : name.left(q);
  QStringList segments = pathPart.split(QLatin1Char('/'));
  for (QString& s : segments) s = enc(s);
  QString out = QStringLiteral("/api/market-overview/") + segments.join(QLatin1Char('/'));
  if (q < 0) return out;
  QStringList pairs = name.mid(q + 1).split(QLatin1Char('&'));
  for (QString& pair : pairs) {
    const qsizetype eq = pair.indexOf(QLatin1Char('='));
    pair = eq < 0 ? enc(pair) : enc(pair.left(eq)) + QLatin1Char('=') + enc(pair.mid(eq + 1));
  }
  return out + QLatin1Char('?') + pairs.join(QLatin1Char('&'));
}

QCoro::Task<QJsonObject> ZrData::overview(QString name) {
  const QString path = overviewPath(name);
  QJsonObject answer = co_await _get(path);
  co_return answer;
}

QCoro::Task<GlobalStats> ZrData::globalStats() {
  const QString name = QStringLiteral("global-stats");
  const QJsonObject answer = co_await overview(name);
  co_return GlobalStats::fromJson(answer);
}

QCoro::Task<LongShortRatio> ZrData::longShortRatio() {
  const QString name = QStringLiteral("long-short-ratio");
  const QJsonObject answer = co_await overview(name);
  co_return LongShortRatio::fromJson(answer);
}

QCoro::Task<LiquidityOverview> ZrData::liquidityOverview() {
  const QString name = QStringLiteral("liquidity");
  const QJsonObject answer = co_await overview(name);
  co_return LiquidityOverview::fromJson(answer);
}

QCoro::Task<QString> ZrData::marketSource() {
  // Fresh while the age in whole minutes is below 10, so up to 599999 ms. Calls made before the
  // first answer are not joined and send a request each.
  if (_sourceCache && (_clock.nowMs() - _sourceCachedAt) / 60000 < kSourceCacheMinutes)
    co_return *_sourceCache;
  QString source = QStringLiteral("free");
  const QString name = QStringLiteral("source");
  try {
    const QJsonObject answer = co_await overview(name);
    const QJsonValue v = answer.value(jsonKey("source"));
    if (v.isString()) source = v.toString();
  } catch (...) {
    // Any failure reads as the free source, and is not retried for a while.
  }
  // Stored whatever the outcome: a missing or non-text field also leaves "free".
  _sourceCache = source;
  _sourceCachedAt = _clock.nowMs();
  co_return source;
}

// ---- news and macro calendar ---------------------------------------------------

QCoro::Task<QList<NewsItem>> ZrData::news(int page, int pageSize, std::optional<QString> category,
                                          std::optional<QString> keyword) {
  QString path = QStringLiteral("/api/news?page=%1&page_size=%2&lang=").arg(page).arg(pageSize) +
                 newsLang();
  // Appended after arg() has run: an encoded "%20" in the text would otherwise be taken for a
  // place marker. An empty category is sent, an empty keyword is not.
  if (category) path += QStringLiteral("&category=") + enc(*category);
  if (keyword && !keyword->isEmpty()) path += QStringLiteral("&keyword=") + encComponent(*keyword);
  // A page keeps what was asked for: an answer holding more is cut to the
  // page size (the rest is the later pages'), as it is read.
  const std::function<QList<NewsItem>(const QJsonObject&)> read = [pageSize](const QJsonObject& answer) {
    QList<NewsItem> out;
    for (const QJsonValue& item : listUnder(answer, jsonKey("items"))) {
      // Checked before decoding, so items past the page are not read and a malformed one there
      // does no harm; a page size of 0 gives an empty list.
      if (out.size() >= pageSize) break;
      out.append(NewsItem::fromJson(requireObject(item, "a news item")));
    }
    return out;
  };
  const QString noToken;
  QList<NewsItem> items = co_await ZrApi::getRead(path, read, noToken);
  co_return items;
}

QCoro::Task<NewsItem> ZrData::newsDetail(qint64 id) {
  const QString path = QStringLiteral("/api/news/%1?lang=").arg(id) + newsLang();
  const QJsonObject answer = co_await _get(path);
  // The answer is the item itself, with no list around it.
  co_return NewsItem::fromJson(answer);
}

QCoro::Task<KeptItems<MacroEventItem>> ZrData::macroCalendar(QString date) {
  QString path = QStringLiteral("/api/news/macro-calendar");
  // Without a date the parameter is left out and the choice of day falls to the server.
  if (!date.isEmpty()) path += QStringLiteral("?date=") + encComponent(date);
  const std::function<KeptItems<MacroEventItem>(const QJsonObject&)> read = [](const QJsonObject& answer) {
    const QJsonArray items = listUnder(answer, jsonKey("items"));
    KeptItems<MacroEventItem> out;
    // Counts what the answer held before the cut at kMaxDayEvents, so the caller can tell how many
    // events were left out.
    out.total = items.size();
    for (const QJsonValue& item : items) {
      if (out.items.size() == kMaxDayEvents) break;
      out.items.append(MacroEventItem::fromJson(requireObject(item, "a calendar event")));
    }
    return out;
  };
  const QString noToken;
  KeptItems<MacroEventItem> day = co_await ZrApi::getRead(path, read, noToken);
  co_return day;
}

QCoro::Task<MacroEventDetail> ZrData::macroEventDetail(qint64 id) {
  const QString path = QStringLiteral("/api/news/macro-calendar/%1/detail").arg(id);
  const QJsonObject answer = co_await _get(path);
  co_return MacroEventDetail::fromJson(answer);
}

}  // namespace zr
