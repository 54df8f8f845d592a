/*
 * Keeps a liquidation dashboard current by polling one combined answer and spreading it over
 * per-range sums, a venue table, a 24-hour count, the largest order and a merged feed. The liq
 * functions tolerate several key spellings and turn JSON into plain records, which the board then
 * stores. _applyParsed is shared by the poll and by loadRangeStats, and both must hand it the
 * range their rows belong to. Parts missing from an answer leave the earlier state standing.
 * Coroutines test a QPointer after waiting, since the board may be gone by then.
 */
#include "services/intel/liquidation_board.h"

#include "core/format.h"
#include "core/json_number.h"
#include "core/json_text.h"
#include "core/tr.h"
#include "core/zr_data_fmt.h"
#include "services/market/zr_data.h"
#include "services/net/api.h"

#include <QDateTime>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace zr {

namespace liq {

// The table's order is the order of the known venues on screen, and its names are the displayed
// spelling. Matching goes through normName or ignores case, so answers may spell them differently.
const QList<ExMeta>& venues() {
  static const QList<ExMeta> table{
      {QStringLiteral("Binance"), 0x1AF3BA2F, QStringLiteral("❖"), 0xFFF3BA2F},
      {QStringLiteral("Hyperliquid"), 0x2610B981, QStringLiteral("HL"), 0xFF10B981},
      {QStringLiteral("OKX"), 0x1AFFFFFF, QStringLiteral("OK"), 0xFFFFFFFF},
      {QStringLiteral("Bybit"), 0x1AF7A600, QStringLiteral("BY"), 0xFFF7A600},
      {QStringLiteral("Gate"), 0x260052FF, QStringLiteral("GT"), 0xFF0052FF},
      {QStringLiteral("Bitget"), 0x2600F0FF, QStringLiteral("BG"), 0xFF00F0FF},
  };
  return table;
}

const QStringList& rangeKeys() {
  static const QStringList keys{QStringLiteral("1h"), QStringLiteral("4h"), QStringLiteral("12h"),
                                QStringLiteral("24h")};
  return keys;
}

// An empty string doesn't end the search; the next key is tried. A number is returned as text, and
// no usable key gives an empty result.
QString str(const JsonNode& map, const QStringList& keys) {
  for (const QString& key : keys) {
    const JsonNode v = map[key];
    if (v.isString() && !v.toString().isEmpty()) return v.toString();
    if (v.isNumber()) return numberValueText(v.toDouble());
  }
  return {};
}

QString normName(const QString& name) {
  QString out;
  for (const QChar c : name.toLower())
    if (!c.isSpace() && c != QLatin1Char('.') && c != QLatin1Char('-') && c != QLatin1Char('_'))
      out += c;
  // "Gate.io" becomes "gateio" above and "gate" here, the same form as the table's "Gate".
  if (out == QLatin1String("gateio")) out = QStringLiteral("gate");
  return out;
}

double frac(double longUsd, double shortUsd) {
  const double sum = longUsd + shortUsd;
  // Written as a negation so that NaN is caught along with zero. No volume gives an even split; 75
  // long and 25 short give 0.75.
  if (!(sum > 0)) return 0.5;
  return std::clamp(longUsd / sum, 0.0, 1.0);
}

QString fmtUsdZh(double x) {
  return usdWanYi(x, {.yiDecimals = WanYiRule::kBySize, .wanDecimals = WanYiRule::kBySize});
}

// Fewer decimals as the size grows: 0.5 gives "0.500", 250 gives "250", and 32000 gives "3.2万",
// where 万 is ten thousand.
QString formatQty(double x) {
  const double a = std::fabs(x);
  if (a >= 1e4) return fixedDecimals(x / 1e4, 1) + QStringLiteral("万");
  if (a >= 100) return fixedDecimals(x, 0);
  if (a >= 1) return fixedDecimals(x, 1);
  return fixedDecimals(x, 3);
}

QString comma(const QString& decimal) { return groupThousands(decimal); }

QString formatPrice(double x) {
  // The size picks the decimals, so a negative value is formatted like its positive twin. Prices
  // below 1 get five decimals.
  const double a = std::fabs(x);
  if (a >= 1000) return comma(fixedDecimals(x, 1));
  if (a >= 1) return fixedDecimals(x, 2);
  return fixedDecimals(x, 5);
}

QString fmtClock(qint64 t) {
  // Values up to 1e11 are taken as seconds: 1700000000 is multiplied by 1000. As milliseconds,
  // that limit lies in 1973, so current millisecond times stay above it.
  const qint64 ms = t <= 100000000000LL ? t * 1000 : t;
  return QDateTime::fromMSecsSinceEpoch(ms).toLocalTime().toString(QStringLiteral("HH:mm:ss"));
}

namespace {

// In these lists the order is the priority: the search runs from left to right and stops at the
// first usable key.
const QStringList kNameKeys{"exchangeName", "exchange_name", "exchange", "name"};
const QStringList kLongKeys{"longLiquidationUsd", "longLiquidation_usd", "long_liquidation_usd",
                            "longLiquidation", "longVolUsd", "long_vol_usd"};
const QStringList kShortKeys{"shortLiquidationUsd", "shortLiquidation_usd", "short_liquidation_usd",
                             "shortLiquidation", "shortVolUsd", "short_vol_usd"};
const QStringList kTotalKeys{"liquidationUsd", "liquidation_usd", "totalLiquidationUsd", "volUsd",
                             "vol_usd"};

// The first key whose value is present and not null, read leniently; a
// present but unreadable value gives 0 and ends the search.
double firstAmount(const JsonNode& row, const QStringList& keys) {
  for (const QString& key : keys) {
    const JsonNode v = row[key];
    if (!v.isNull()) return numberOr(v, 0);
  }
  return 0;
}

// Such a row already holds the sum of the venues, so adding it to them would count the volume
// twice.
bool isAggregate(const QString& name) { return normName(name) == QLatin1String("all"); }

}  // namespace

// Rows without a name or a positive total are dropped. Aggregate rows stay in, so callers must
// skip them when summing. An empty result is reported as nullopt, which callers take as "keep what
// is there".
std::optional<QList<RawEx>> parseExchangeList(const JsonNode& value) {
  QList<RawEx> out;
  for (const JsonNode& row : firstList(value)) {
    if (!row.isObject()) continue;
    const QString name = str(row, kNameKeys);
    if (name.isEmpty()) continue;
    RawEx ex{name, firstAmount(row, kTotalKeys), firstAmount(row, kLongKeys),
             firstAmount(row, kShortKeys)};
    // A missing total is rebuilt from its sides: 300 long and 200 short give 500.
    if (!(ex.total > 0)) ex.total = ex.longUsd + ex.shortUsd;
    if (!(ex.total > 0)) continue;
    out.append(ex);
  }
  if (out.isEmpty()) return std::nullopt;
  return out;
}

QString baseSymbol(const QString& symbol) {
  QString base = symbol;
  // The longest ending goes first. Removing "-USDT" before it would turn "BTC-USDT-SWAP" into
  // "BTC-SWAP".
  base.remove(QStringLiteral("-USDT-SWAP"));
  base.remove(QStringLiteral("-USDT"));
  base.remove(QStringLiteral("USDT"));
  base.remove(QStringLiteral("USDC"));
  return base;
}

std::optional<FeedItem> toFeedItem(const JsonNode& row) {
  FeedItem item;
  QString key = str(row, {QStringLiteral("exchange")});
  // One capital and the rest lower case gives each venue a single key however it was written:
  // "OKX" and "okx" both become "Okx". The feed merge relies on this; the table loop below
  // restores the displayed name.
  if (!key.isEmpty()) key = key.left(1).toUpper() + key.mid(1).toLower();
  item.exchangeKey = key;
  const QString symbol = str(row, {QStringLiteral("symbol")});
  item.notional = numberOr(row["notional_usd"], 0);
  // An entry without a symbol or a positive value is rejected whole, while a missing price or
  // quantity merely reads as 0.
  if (symbol.isEmpty() || !(item.notional > 0)) return std::nullopt;
  item.base = baseSymbol(symbol);
  item.venue = key;
  for (const ExMeta& meta : venues())
    if (meta.name.compare(key, Qt::CaseInsensitive) == 0) item.venue = meta.name;
  if (key.isEmpty()) item.venue = zr::tr(QStringLiteral("liq_unknown_ex"));
  item.isLong = row["side"].toString() == QLatin1String("long");
  item.sideColor = item.isLong ? 0xFF10B981 : 0xFFEF4444;
  const JsonNode ts = row["ts"];
  // 0 stands for an unknown time; it leaves the clock text empty and sorts the item behind the
  // dated ones.
  item.time = ts.isNumber() ? qint64(std::trunc(ts.toDouble())) : 0;
  item.priceText = QStringLiteral("$") + formatPrice(numberOr(row["price"], 0));
  item.amountText = fmtUsdZh(item.notional);
  item.qtyText = QStringLiteral("≈") + formatQty(numberOr(row["qty"], 0)) + QLatin1Char(' ') + item.base;
  item.clockText = item.time >= 1 ? fmtClock(item.time) : QString();
  return item;
}

}  // namespace liq

using namespace liq;

// In milliseconds and shared by all boards. It is read when polling starts, so a change doesn't
// reach a timer already running.
int LiquidationBoard::_pollIntervalMs = 10000;

LiquidationBoard::LiquidationBoard(QObject* parent) : QObject(parent) {
  _countUnit = zr::tr(QStringLiteral("liq_unit_orders"));
  // Gives each range an entry from the start, before an answer has arrived.
  for (const QString& r : rangeKeys()) _rangeTexts.insert(r, RangeTexts{});
  _pollTimer.setParent(this);
  connect(&_pollTimer, &QTimer::timeout, this, [this] { _loadDashboard(); });
}

void LiquidationBoard::start() {
  _startFeedPoll();
  load();  // not awaited
}

void LiquidationBoard::_startFeedPoll() {
  // The timer first fires after a whole interval, so the first read is made here.
  _loadDashboard();  // not awaited
  _pollTimer.start(_pollIntervalMs);
}

QCoro::Task<void> LiquidationBoard::load() {
  QPointer<LiquidationBoard> self(this);
  co_await _loadDashboard();
  if (!self) co_return;
  // Reached after a failed read too, because _loadDashboard swallows its errors.
  _loaded = true;
  emit changed();
}

// Sums the venues first, since each row's share needs the grand total, then builds the table: the
// overall row, the known venues in table order, then the others in the order received.
void LiquidationBoard::_applyParsed(const QList<RawEx>& rows, const QString& range) {
  RangeSums sums;
  for (const RawEx& r : rows) {
    if (isAggregate(r.name)) continue;
    sums.total += r.total;
    sums.longUsd += r.longUsd;
    sums.shortUsd += r.shortUsd;
  }
  // Without volume nothing is stored, which also keeps the share from dividing by zero.
  if (!(sums.total > 0)) return;

  auto buildRow = [&](QRgb avatarBg, QRgb avatarColor, const QString& avatarLabel,
                      const QString& name, const RawEx& match, bool boldName = false) {
    ExStat s;
    s.avatarBg = avatarBg;
    s.avatarColor = avatarColor;
    s.avatarLabel = avatarLabel;
    s.name = name;
    s.amountText = fmtUsdZh(match.total);
    // A venue with 25 of a total of 200 shows "12.50%".
    s.shareText = fixedDecimals(match.total / sums.total * 100, 2) + QLatin1Char('%');
    s.longFrac = frac(match.longUsd, match.shortUsd);
    s.longText = fmtUsdZh(match.longUsd);
    s.shortText = fmtUsdZh(match.shortUsd);
    s.boldName = boldName;
    return s;
  };

  QList<ExStat> out;
  // The overall row is built from the sums above, not from an aggregate row in the answer, so the
  // shares agree with it.
  out.append(buildRow(0xFF32353C, 0xFF688DFF, zr::tr(QStringLiteral("liq_all_short")),
                      zr::tr(QStringLiteral("liq_all")),
                      RawEx{QString(), sums.total, sums.longUsd, sums.shortUsd}, true));
  QStringList taken;
  for (const ExMeta& meta : venues()) {
    const QString norm = normName(meta.name);
    for (const RawEx& r : rows) {
      if (normName(r.name) != norm) continue;
      out.append(buildRow(meta.avatarBg, meta.avatarColor, meta.avatarLabel, meta.name, r));
      // Remembered so that the loop below doesn't list a known venue again.
      taken << norm;
      break;
    }
  }
  for (const RawEx& r : rows) {
    const QString norm = normName(r.name);
    if (isAggregate(r.name) || taken.contains(norm)) continue;
    out.append(buildRow(0xFF32353C, 0xFF688DFF, r.name.left(1).toUpper(), r.name, r));
  }
  // Every row except the last gets a divider.
  for (int i = 0; i < out.size(); ++i) out[i].divider = i + 1 < out.size();

  // The table changes only for the range it currently shows, so an answer arriving late for
  // another range can't replace it. The sums are kept for whichever range came.
  if (range == _statsRange) _stats = out;
  _rangeSums.insert(range, sums);
  // Only the 24-hour texts are written here; _loadDashboard writes those of the shorter ranges.
  if (range == QLatin1String("24h"))
    _rangeTexts.insert(range, RangeTexts{fmtUsdZh(sums.total), fmtUsdZh(sums.longUsd),
                                         fmtUsdZh(sums.shortUsd)});
}

QCoro::Task<void> LiquidationBoard::_loadDashboard() {
  QPointer<LiquidationBoard> self(this);
  const QString path = ZrData::overviewPath(QStringLiteral("liquidations/dashboard"));
  const QString noToken;
  std::optional<JsonNode> answer;
  try {
    answer = co_await ZrApi::getOrdered(path, noToken);
  } catch (...) {
    co_return;  // quietly: the next tick reads again
  }
  // The board may be gone with its page: nothing is applied then.
  if (!self || !answer) co_return;

  QList<QPair<QString, RangeSums>> remembered;
  for (const auto& [range, entry] : (*answer)["exchange"].members()) {
    const std::optional<QList<RawEx>> rows = parseExchangeList(entry["data"]);
    // A range without usable rows is skipped and keeps its earlier figures.
    if (!rows) continue;
    _applyParsed(*rows, range);
    RangeSums sums;
    for (const RawEx& r : *rows) {
      if (isAggregate(r.name)) continue;
      sums.total += r.total;
      sums.longUsd += r.longUsd;
      sums.shortUsd += r.shortUsd;
    }
    remembered.append({range, sums});
  }

  qint64 count = 0;
  for (const JsonNode& row : firstList((*answer)["exchange"]["24h"]["data"]))
    if (row.isObject() && row["count"].isNumber()) count += qint64(std::trunc(row["count"].toDouble()));
  // The separate counter is a fallback for when the rows give no count.
  if (count == 0 && (*answer)["count_24h"].isNumber())
    count = qint64(std::trunc((*answer)["count_24h"].toDouble()));

  const JsonNode largest = (*answer)["largest"];
  const QString largestSymbol = largest["symbol"].toString();
  const JsonNode notional = largest["notional_usd"];

  QList<FeedItem> feed;
  // Maps exchange, coin and time, such as "Okx|BTC|1700000000000", to a position in the feed. A
  // repeat overwrites the item there, so entries from "orders" replace matching ones from
  // "recent". The positions hold only until the sort.
  QHash<QString, int> placeOf;
  const QList<JsonNode> lists[] = {firstList((*answer)["recent"]["data"]),
                                   firstList((*answer)["orders"]["orders"])};
  for (const QList<JsonNode>& list : lists) {
    for (const JsonNode& row : list) {
      if (!row.isObject()) continue;
      const std::optional<FeedItem> item = toFeedItem(row);
      if (!item) continue;
      const QString key = item->exchangeKey + QLatin1Char('|') + item->base + QLatin1Char('|') +
                          QString::number(item->time);
      if (auto it = placeOf.constFind(key); it != placeOf.constEnd()) {
        feed[*it] = *item;
      } else {
        placeOf.insert(key, int(feed.size()));
        feed.append(*item);
      }
    }
  }
  // Newest first; items with equal times keep the order in which they were merged.
  std::stable_sort(feed.begin(), feed.end(),
                   [](const FeedItem& a, const FeedItem& b) { return a.time > b.time; });

  for (const auto& [range, sums] : remembered) {
    _rangeSums.insert(range, sums);
    if (range == QLatin1String("1h") || range == QLatin1String("4h") || range == QLatin1String("12h"))
      _rangeTexts.insert(range, RangeTexts{fmtUsdZh(sums.total), fmtUsdZh(sums.longUsd),
                                           fmtUsdZh(sums.shortUsd)});
  }
  // A count of 0 leaves the earlier text on screen.
  if (count > 0) {
    _countText = comma(QString::number(count));
    _countUnit = zr::tr(QStringLiteral("liq_unit_orders"));
  }
  // Symbol and amount are replaced together or not at all, so they belong to the same order.
  if (!largestSymbol.isEmpty() && notional.isNumber()) {
    _largestSymbol = largestSymbol;
    _largestText = ZrDataFmt::fmtUsdCompact(notional.toDouble());
  }
  // Cut after sorting, so the newest items are the ones that remain. An empty feed doesn't clear
  // the old one.
  if (!feed.isEmpty()) _feed = feed.mid(0, kFeedMax);
  emit changed();
}

// Reads a single range on demand and passes it through _applyParsed. The range is taken by value
// so that it outlives the wait.
QCoro::Task<void> LiquidationBoard::loadRangeStats(QString range) {
  QPointer<LiquidationBoard> self(this);
  const QString path =
      ZrData::overviewPath(QStringLiteral("liquidations/exchange-list?range=") + range);
  const QString noToken;
  try {
    const JsonNode answer = co_await ZrApi::getOrdered(path, noToken);
    if (!self) co_return;
    const std::optional<QList<RawEx>> rows = parseExchangeList(answer["data"]);
    if (!rows) co_return;
    _applyParsed(*rows, range);
    emit changed();
  } catch (...) {
    // Swallowed: the table keeps its rows.
  }
}

QList<FeedItem> LiquidationBoard::visibleFeed() const {
  QList<FeedItem> out;
  for (const FeedItem& item : _feed) {
    // "全部" means all and turns the coin test off. Otherwise the coin only has to contain the
    // chosen text. An item exactly at the minimum amount stays.
    if (_asset != QStringLiteral("全部") && !item.base.toUpper().contains(_asset)) continue;
    if (item.notional < _minUsd) continue;
    out.append(item);
  }
  return out;
}

}  // namespace zr
