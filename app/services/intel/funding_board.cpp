/*
 * Turns funding-rate answers into display rows and keeps them current on the board. The functions
 * in fund are free of board state: they parse, classify, format and sort, while the board's
 * coroutines fetch and store. Rates and prices arrive in no fixed order and meet in _rows and
 * _prices, so each side fills in what the other has already brought. A failed read leaves the
 * earlier values in place. After a co_await the coroutines check a QPointer before touching
 * members, because the board may have been destroyed meanwhile.
 */
#include "services/intel/funding_board.h"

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
#include <vector>

namespace zr {

namespace fund {

const QStringList& baseCoins() {
  static const QStringList list{"BTC", "ETH", "SOL", "XRP", "DOGE", "XTZ"};
  return list;
}

// Fetched when the board is expanded and filtered out of the rows again when it is collapsed.
const QStringList& extraCoins() {
  static const QStringList list{"BNB", "ADA", "AVAX", "LINK", "LTC", "NEAR", "TON", "APT"};
  return list;
}

// The position in this list is the sort key that ord returns, so a coin added to the lists above
// needs a place here too or it sorts last.
const QStringList& displayOrder() {
  static const QStringList list{"DOGE", "SOL", "BTC", "ETH", "XRP", "XTZ", "BNB",
                                "ADA",  "AVAX", "LINK", "LTC", "NEAR", "TON", "APT"};
  return list;
}

namespace {

QString fixed(double x, int decimals) { return fixedDecimals(x, decimals); }

}  // namespace

// The first alias that is present and not null decides. If its value can't be read as a number it
// counts as 0, and later aliases are not tried.
double venueRate(const JsonNode& venue) {
  JsonNode raw;
  for (const char* key : {"fundingRate", "funding_rate", "rate"}) {
    raw = venue[key];
    if (!raw.isNull()) break;
  }
  return ZrDataFmt::fundingPct(numberOr(raw, 0));
}

// Finds the symbol's entry, averages its venue rates and derives the row's texts and colours from
// that average. Venue rates of 0.01, 0.02 and 0.03 give 0.02, shown as an annual "+21.9%". The
// result is empty when the symbol has no entry or the entry has no venue objects.
std::optional<std::pair<FundingRow, double>> parseExchangeRates(const QString& symbol,
                                                                 const JsonNode& data,
                                                                 const QString& priceText) {
  std::optional<JsonNode> entry;
  for (const JsonNode& item : firstList(data)) {
    if (!item.isObject()) continue;
    JsonNode sym = item["symbol"];
    if (sym.isNull()) sym = item["coin"];
    if (jsonValueText(sym, JsonTextRule::scalar()).toUpper() == symbol) {
      entry = item;
      break;
    }
  }
  if (!entry) return std::nullopt;

  QList<double> values;
  // The token-margined list is read only when the stablecoin list gave no venue, so the two kinds
  // are not mixed in one average.
  for (const char* listKey : {"stablecoin_margin_list", "token_margin_list"}) {
    const JsonNode list = (*entry)[listKey];
    if (!list.isArray()) continue;
    for (const JsonNode& venue : list.items())
      if (venue.isObject()) values << venueRate(venue);
    if (!values.isEmpty()) break;
  }
  // Also keeps the average below from dividing by zero.
  if (values.isEmpty()) return std::nullopt;

  double sum = 0;
  for (double v : values) sum += v;
  const double avg = sum / double(values.size());

  FundingRow row;
  row.symbol = symbol;
  row.priceText = priceText;
  row.rate = avg;
  row.rateText = fmtRate(avg);
  row.apyText = fmtApy(avg);
  // Each venue slot shows its own rate, sign and colour.
  for (int i = 0; i < 3; ++i) {
    // With fewer than three venues the remaining slots repeat the average: a single venue at 0.01
    // shows 0.010 three times. Venues after the third count only in the average.
    const double venueRate = i < values.size() ? values[i] : avg;
    row.venueTexts << fixed(venueRate, 3);
    row.venueColors << (venueRate >= 0 ? kGreen : kRed);
  }
  // The two colours use different upper limits. An average of 0.01 gives a green rate but an
  // annual figure in the light accent, which turns green only from 0.03.
  row.rateColor = avg > 0.005 ? kGreen : avg >= -0.005 ? kLightAccent : kRed;
  row.apyColor = avg >= 0.03 ? kGreen : avg >= -0.005 ? kLightAccent : kRed;
  const FundingStatus status = statusOf(avg);
  row.statusLabel = status.label;
  row.statusColor = status.color;
  row.statusBg = status.bg;
  row.statusBold = status.bold;
  return std::make_pair(row, avg);
}

QList<double> historyRates(const JsonNode& history) {
  QList<double> out;
  if (!history.isArray()) return out;
  for (const JsonNode& item : history.items()) {
    if (!item.isObject()) continue;
    const JsonNode rate = item["rate"];
    // Numbers sent as text are skipped too. Dropping non-finite values keeps the minimum and
    // maximum in trendGeometry meaningful.
    if (rate.isNumber() && std::isfinite(rate.toDouble())) out << rate.toDouble();
  }
  return out;
}

// The tests run from high to low, each relying on the ones before it. Both 0.005 and -0.005 are
// still stable, while 0.03 is already overheated.
FundingStatus statusOf(double r) {
  if (r >= 0.03) return {zr::tr(QStringLiteral("fund_status_overheat")), kRed, 0x664E0002, true};
  if (r > 0.005) return {zr::tr(QStringLiteral("fund_status_mild_long")), kGreen, 0x66005A34, true};
  if (r >= -0.005) return {zr::tr(QStringLiteral("fund_status_stable")), kGrey, 0xFF272A31, false};
  return {zr::tr(QStringLiteral("fund_status_short_crowded")), kRed, 0x664E0002, true};
}

// The edges differ from those in statusOf: exactly 0.005 is long_healthy here but stable there,
// and -0.005 is short_mild here.
QString healthKey(double b) {
  if (b >= 0.03) return QStringLiteral("fund_health_long_overheat");
  if (b >= 0.005) return QStringLiteral("fund_health_long_healthy");
  if (b > -0.005) return QStringLiteral("fund_health_balanced");
  if (b > -0.03) return QStringLiteral("fund_health_short_mild");
  return QStringLiteral("fund_health_short_crowded");
}

QString fmtRate(double r, bool withSign) {
  return withSign ? ZrDataFmt::fmtSignedPct(r, 4) : fixed(r, 4) + QLatin1Char('%');
}

QString fmtApy(double r) {
  // 1095 is three 8-hour periods a day over 365 days, without compounding: 0.02 becomes "+21.9%".
  // A negative figure brings its own minus sign.
  const double a = r * 1095;
  return (a >= 0 ? QStringLiteral("+") : QString()) + fixed(a, 1) + QLatin1Char('%');
}

QString formatPrice(double p) {
  if (p >= 1000) return QStringLiteral("$") + ZrDataFmt::fmtComma(p);
  // Small prices get four decimals so that their changes stay visible. Zero falls through to
  // "$0.00".
  if (p > 0 && p < 10) return QStringLiteral("$") + fixed(p, 4);
  return QStringLiteral("$") + fixed(p, 2);
}

int ord(const QString& symbol) {
  const qsizetype i = displayOrder().indexOf(symbol);
  // Unlisted coins get a number past the end of the list; the stable sort then keeps them in their
  // existing order.
  return i < 0 ? 999 : int(i);
}

QList<FundingRow> sorted(QList<FundingRow> rows) {
  std::stable_sort(rows.begin(), rows.end(),
                   [](const FundingRow& a, const FundingRow& b) { return ord(a.symbol) < ord(b.symbol); });
  return rows;
}

// An empty or unknown filter lets every row through. A rate of exactly 0 is neither "pos" nor
// "neg", and "hot" looks at the size, so -0.04 passes as well.
bool passes(const QString& filter, double r) {
  if (filter == QLatin1String("pos")) return r > 0;
  if (filter == QLatin1String("neg")) return r < 0;
  if (filter == QLatin1String("hot")) return std::fabs(r) >= 0.03;
  return true;
}

// Works on the rows it is given, and the board passes _rows, so the picks don't depend on the
// chosen filter. Without a positive rate the list is empty.
QList<FundingPick> picks(const QList<FundingRow>& rows) {
  QList<FundingRow> positive;
  for (const FundingRow& row : rows)
    if (row.rate > 0) positive << row;
  std::stable_sort(positive.begin(), positive.end(),
                   [](const FundingRow& a, const FundingRow& b) { return a.rate > b.rate; });
  QList<FundingPick> out;
  for (int i = 0; i < positive.size() && i < 2; ++i) {
    const FundingRow& row = positive[i];
    out << FundingPick{row.symbol,
                       zr::tr(i == 0 ? QStringLiteral("fund_pick_top") : QStringLiteral("fund_pick_second")),
                       QStringLiteral("+") + fixed(row.rate * 1095, 2) + QLatin1Char('%'),
                       QStringLiteral("8H: ") + fixed(row.rate, 4) + QLatin1Char('%'), row.rate};
  }
  return out;
}

// Maps -0.05 to 0.05 onto 0 to 1, so a rate of 0.01 sits at 0.6. The clamp keeps the marker off
// both ends.
double gaugePosition(double btcRate) { return std::clamp((btcRate + 0.05) / 0.1, 0.02, 0.98); }

QString countdownAt(qint64 ms) {
  constexpr qint64 kDay = 86400000;
  constexpr qint64 kHour = 3600000;
  // The double modulo yields a remainder from 0 up even for moments before the epoch, where %
  // alone would be negative.
  const qint64 dayStart = ms - (((ms % kDay) + kDay) % kDay);
  const qint64 hour = (ms - dayStart) / kHour;
  // At hour 9 this gives 16. At hour 17 it gives 24 % 24 = 0, today's midnight, which has passed,
  // so the next line moves it to tomorrow. At exactly 08:00:00 the target is 16:00 and the text is
  // "08:00:00".
  qint64 next = dayStart + ((hour / 8 + 1) * 8 % 24) * kHour;
  if (next <= ms) next += kDay;
  const qint64 seconds = (next - ms) / 1000;
  auto two = [](qint64 n) { return QString::number(n).rightJustified(2, QLatin1Char('0')); };
  return two(seconds / 3600) + QLatin1Char(':') + two(seconds / 60 % 60) + QLatin1Char(':') +
         two(seconds % 60);
}

TrendGeometry trendGeometry(const QList<double>& values) {
  TrendGeometry g;
  // One value can't form a line and would make n - 1 zero below, so a fixed curve is returned.
  if (values.size() < 2) {
    g.points = {{0, 0.388}, {0.118, 0.576}, {0.235, 0.506}, {0.471, 0.694},
                {0.706, 0.459}, {0.838, 0.647}, {1.0, 0.812}};
    g.zero = 0.341;
    return g;
  }
  // Zero is always part of the range, so its level lies inside the chart. For 0.01 and 0.02 the
  // heights are 0.5 and 0.95, with zero at 0.05.
  const double lo = std::min(0.0, *std::min_element(values.begin(), values.end()));
  const double hi = std::max(0.0, *std::max_element(values.begin(), values.end()));
  // Only values that are all zero give an empty range; 1 then avoids dividing by zero.
  const double range = hi - lo == 0 ? 1 : hi - lo;
  const qsizetype n = values.size();
  for (qsizetype i = 0; i < n; ++i)
    g.points << QPointF(double(i) / double(n - 1), (values[i] - lo) / range * 0.9 + 0.05);
  g.zero = std::clamp((0 - lo) / range * 0.9 + 0.05, 0.0, 1.0);
  return g;
}

}  // namespace fund

using namespace fund;

FundingBoard::FundingBoard(QObject* parent) : QObject(parent) {
  // The timer is both member and child. It is destroyed with the members and thereby leaves the
  // child list before QObject deletes the children.
  _timer.setParent(this);
  _timer.setInterval(1000);
  connect(&_timer, &QTimer::timeout, this, &FundingBoard::_tickCountdown);
}

void FundingBoard::setClock(Clock clock) {
  _clock = std::move(clock);
  if (_timer.isActive()) _tickCountdown();
}

void FundingBoard::start() {
  // QTimer first fires after a full interval, so without this tick the placeholder would stay for
  // a second.
  _tickCountdown();
  _timer.start();
  load();  // not awaited
}

void FundingBoard::_tickCountdown() {
  const QString text = countdownAt(_clock.nowMs());
  // Ticks within the same displayed second emit nothing.
  if (text == _countdown) return;
  _countdown = text;
  emit countdownChanged();
}

void FundingBoard::chooseFilter(const QString& key) {
  _filter = _filter == key ? QString() : key;
  emit changed();
}

QString FundingBoard::healthLabel() const { return zr::tr(healthKey(_btcRate)); }

// Filtering happens on reading, so chooseFilter needs no new request and the hidden rows stay in
// _rows.
QList<FundingRow> FundingBoard::visibleRows() const {
  QList<FundingRow> out;
  for (const FundingRow& row : _rows)
    if (passes(_filter, row.rate)) out << row;
  return out;
}

QCoro::Task<void> FundingBoard::load() {
  QPointer<FundingBoard> self(this);
  std::vector<QCoro::Task<void>> reads;
  // QCoro tasks start running when called, so the reads overlap and the loop below only waits for
  // them to finish.
  for (const QString& symbol : baseCoins()) reads.push_back(_fetchSymbol(symbol));
  reads.push_back(_loadPrices());
  reads.push_back(_loadTrend());
  for (QCoro::Task<void>& read : reads) co_await read;
  // The reads swallow their failures, so the board counts as loaded even when none succeeded.
  // Later loads skip this signal, as successful reads emit their own.
  if (!self || _loaded) co_return;
  _loaded = true;
  emit changed();
}

QCoro::Task<std::optional<JsonNode>> FundingBoard::_readRates(QString symbol) {
  const QString path = ZrData::overviewPath(QStringLiteral("funding/exchange-rates?symbol=") + symbol);
  const QString noToken;
  try {
    const JsonNode answer = co_await ZrApi::getOrdered(path, noToken);
    co_return answer["data"];
  } catch (...) {
    co_return std::nullopt;  // quietly: the rows keep what they had
  }
}

QCoro::Task<void> FundingBoard::_fetchSymbol(QString symbol) {
  QPointer<FundingBoard> self(this);
  const std::optional<JsonNode> data = co_await _readRates(symbol);
  if (!self || !data) co_return;
  // The price comes from the ticker map, else from the coin's present row, so a refresh doesn't
  // blank a known price.
  QString priceText = QStringLiteral("--");
  if (auto p = _prices.constFind(symbol); p != _prices.constEnd()) {
    priceText = formatPrice(*p);
  } else {
    for (const FundingRow& row : _rows)
      if (row.symbol == symbol) {
        priceText = row.priceText;
        break;
      }
  }
  const auto parsed = parseExchangeRates(symbol, *data, priceText);
  if (!parsed) co_return;
  QList<FundingRow> rows;
  bool replaced = false;
  // There is no co_await between reading _rows and storing it again, so overlapping fetches can't
  // lose each other's rows. The first match is replaced and repeats are dropped.
  for (const FundingRow& row : _rows) {
    if (row.symbol == symbol) {
      if (!replaced) rows << parsed->first;
      replaced = true;
    } else {
      rows << row;
    }
  }
  if (!replaced) rows << parsed->first;
  _rows = sorted(rows);
  // The BTC figures feed the header texts, the health label and the gauge.
  if (symbol == QLatin1String("BTC")) {
    _btcRate = parsed->second;
    _btcRateText = fmtRate(parsed->second, false) + QLatin1Char(' ') + zr::tr(QStringLiteral("fund_per_8h"));
    _btcApyText = fmtApy(parsed->second);
  }
  emit changed();
}

// Unlike _fetchSymbol, this adds a row only if the coin has none. A missing price stays "--" until
// _loadPrices fills it in.
QCoro::Task<void> FundingBoard::_fetchExtra(QString symbol) {
  QPointer<FundingBoard> self(this);
  const std::optional<JsonNode> data = co_await _readRates(symbol);
  if (!self || !data) co_return;
  const auto p = _prices.constFind(symbol);
  const QString priceText = p != _prices.constEnd() ? formatPrice(*p) : QStringLiteral("--");
  const auto parsed = parseExchangeRates(symbol, *data, priceText);
  if (!parsed) co_return;
  for (const FundingRow& row : _rows)
    if (row.symbol == symbol) co_return;  // the first answer stays
  QList<FundingRow> rows = _rows;
  rows << parsed->first;
  _rows = sorted(rows);
  emit changed();
}

QCoro::Task<void> FundingBoard::_loadPrices() {
  QPointer<FundingBoard> self(this);
  const QString swap = QStringLiteral("SWAP");
  QList<OkxTicker> tickers;
  try {
    tickers = co_await ZrData::tickers(swap);
  } catch (...) {
    co_return;  // prices stay as they were
  }
  if (!self) co_return;
  QHash<QString, double> prices;
  // The coin is the part before the first dash: "BTC-USDT-SWAP" is stored as "BTC". If several
  // tickers share a coin, the last one stays.
  for (const OkxTicker& t : tickers) prices.insert(t.instId.section(QLatin1Char('-'), 0, 0), t.last);
  _prices = prices;
  QList<FundingRow> rows;
  for (FundingRow row : _rows) {
    // Rows without a ticker keep their earlier price text.
    if (auto p = _prices.constFind(row.symbol); p != _prices.constEnd()) row.priceText = formatPrice(*p);
    rows << row;
  }
  _rows = rows;
  emit changed();
}

QCoro::Task<void> FundingBoard::_loadTrend() {
  QPointer<FundingBoard> self(this);
  const QString path = ZrData::overviewPath(QStringLiteral("funding/history?symbol=BTC"));
  const QString noToken;
  try {
    const JsonNode answer = co_await ZrApi::getOrdered(path, noToken);
    if (!self) co_return;
    const QList<double> values = historyRates(answer["history"]);
    // Two values are the least trendGeometry can draw, so a shorter history doesn't replace the
    // curve.
    if (values.size() < 2) co_return;
    _trend = values;
    emit changed();
  } catch (...) {
    // Swallowed: the chart keeps its curve.
  }
}

// Collapsing is immediate and needs no request; expanding waits for the extra coins, whose rows
// appear one by one as they arrive.
QCoro::Task<void> FundingBoard::toggleExpand() {
  if (_loadingExtra) co_return;
  if (_expanded) {
    QList<FundingRow> rows;
    for (const FundingRow& row : _rows)
      if (!extraCoins().contains(row.symbol)) rows << row;
    _rows = rows;
    _expanded = false;
    emit changed();
    co_return;
  }
  QPointer<FundingBoard> self(this);
  // Set before the first wait, so another tap during loading returns at once.
  _loadingExtra = true;
  emit changed();
  std::vector<QCoro::Task<void>> reads;
  for (const QString& symbol : extraCoins()) reads.push_back(_fetchExtra(symbol));
  for (QCoro::Task<void>& read : reads) co_await read;
  if (!self) co_return;
  _loadingExtra = false;
  // Expanded even if some reads failed; collapsing and expanding again retries them.
  _expanded = true;
  emit changed();
}

}  // namespace zr
