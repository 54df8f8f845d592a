/*
 * Turns exchange tickers into market rows and derives the lists and heat tiles from them, with no
 * state beyond constant tables. pickMajors chooses one instrument per major coin, buildRow makes a
 * row from a ticker and applyPush renews it from a live push; both fill the figures through
 * fillTexts, so first and later values follow the same rules. The sector table drives the category
 * filter, the extra coins and the tiles, so its keys must match the category and heat lists
 * exactly.
 */
#include "services/market/market_board.h"

#include "core/format.h"
#include "core/zr_data_fmt.h"
#include "core/tr.h"

#include <algorithm>
#include <cmath>

namespace zr::board {

namespace {
QStringList coins(std::initializer_list<const char*> list) {
  QStringList out;
  for (const char* c : list) out.append(QString::fromLatin1(c));
  return out;
}
}  // namespace

// A coin may sit in several sectors, as NEAR does in Layer 1 and AI Agent, and then counts in each
// of them.
const QList<QPair<QString, QStringList>>& sectorTable() {
  static const QList<QPair<QString, QStringList>> table{
      {QStringLiteral("Layer 1"), coins({"BTC", "ETH", "SOL", "ADA", "AVAX", "NEAR", "SUI"})},
      {QStringLiteral("DeFi"), coins({"UNI", "AAVE", "LINK", "MKR", "CRV", "LDO"})},
      {QStringLiteral("AI Agent"), coins({"NEAR", "FET", "RNDR", "WLD", "TAO", "GRT"})},
      {QStringLiteral("Meme"), coins({"DOGE", "SHIB", "PEPE", "WIF", "BONK", "FLOKI"})},
      {QStringLiteral("Solana生态"), coins({"SOL", "JUP", "RAY", "PYTH", "WIF", "BONK"})},
      {QStringLiteral("RWA"), coins({"ONDO", "MKR", "POLYX", "TRU", "CFG"})}};
  return table;
}

// A key without a table entry gives an empty list.
QStringList sectorCoins(const QString& key) {
  for (const auto& [k, list] : sectorTable())
    if (k == key) return list;
  return {};
}

const QSet<QString>& tenMajors() {
  static const QSet<QString> set{QStringLiteral("BTC"),  QStringLiteral("ETH"),
                                 QStringLiteral("SOL"),  QStringLiteral("XRP"),
                                 QStringLiteral("DOGE"), QStringLiteral("ADA"),
                                 QStringLiteral("AVAX"), QStringLiteral("LINK"),
                                 QStringLiteral("NEAR"), QStringLiteral("SUI")};
  return set;
}

// "全部" has no entry in the sector table, which is what makes categorized() return all rows for it.
const QStringList& categories() {
  static const QStringList list{QStringLiteral("全部"), QStringLiteral("Layer 1"),
                                QStringLiteral("DeFi"), QStringLiteral("AI Agent"),
                                QStringLiteral("Meme"), QStringLiteral("Solana生态"),
                                QStringLiteral("RWA")};
  return list;
}

const QStringList& heatSectors() {
  static const QStringList list{QStringLiteral("AI Agent"), QStringLiteral("Meme"),
                                QStringLiteral("Solana生态"), QStringLiteral("DeFi"),
                                QStringLiteral("RWA")};
  return list;
}

// Only the label is translated; the key itself stays the same in every language because lookups
// compare it.
QString mktCatLabel(const QString& key) {
  if (key == QStringLiteral("全部")) return zr::tr(QStringLiteral("mkt_cat_all"));
  if (key == QStringLiteral("Solana生态")) return zr::tr(QStringLiteral("mkt_cat_solana"));
  return key;
}

// "BTC-USDT-SWAP" gives "BTC"; an id without a dash comes back whole.
QString symbolOf(const QString& instId) { return instId.section(QLatin1Char('-'), 0, 0); }

QString fmtDelta(double p) { return ZrDataFmt::fmtSignedPct(p, 2); }

QString formatPrice(double x) {
  if (!std::isfinite(x) || x <= 0) return QStringLiteral("--");
  return fmtPrice(x, true);
}

// Told by the dash count: "BTC-USDT" has one and is spot, "BTC-USDT-SWAP" has two and is not.
bool isSpotId(const QString& instId) { return instId.count(QLatin1Char('-')) == 1; }

// A spot volume is taken as a dollar amount already, while other instruments need the last price
// to convert theirs. A non-finite result becomes 0, since a NaN would break the ordering the sorts
// rely on.
double turnoverOf(const QString& instId, double volCcy24h, double last) {
  const double usd = isSpotId(instId) ? volCcy24h : ZrDataFmt::turnoverUsd(volCcy24h, last);
  return std::isfinite(usd) ? usd : 0;
}

QString turnoverText(const QString& instId, double volCcy24h, double last) {
  // Without a valid price even a spot row shows "--", though turnoverOf may still give it a number
  // to sort by.
  if (!std::isfinite(last) || last <= 0) return QStringLiteral("--");
  return ZrDataFmt::fmtTurnover(turnoverOf(instId, volCcy24h, last));
}

namespace {
// r.instId must be set beforehand, because the turnover rules depend on the kind of instrument.
void fillTexts(RowData& r, double last, double open24h, double high24h, double volCcy24h) {
  // Unknown change: "--" in no direction; it orders as 0.
  const double change = ZrDataFmt::changePct(last, open24h);
  r.hasChange = std::isfinite(change);
  r.pct = r.hasChange ? change : 0;
  r.notional = turnoverOf(r.instId, volCcy24h, last);
  r.vol = QStringLiteral("24H ") + turnoverText(r.instId, volCcy24h, last);
  r.price = formatPrice(last);
  r.note = zr::tr(QStringLiteral("mkt_high")) + QLatin1Char(' ') + formatPrice(high24h);
  // An unknown change has pct 0 and so counts as positive; hasChange is what tells it from a real
  // 0.
  r.positive = r.pct >= 0;
  r.delta = r.hasChange ? fmtDelta(r.pct) : QStringLiteral("--");
}
}  // namespace

RowData buildRow(const OkxTicker& t) {
  RowData r;
  r.symbol = symbolOf(t.instId);
  r.instId = t.instId;
  fillTexts(r, t.last, t.open24h, t.high24h, t.volCcy24h);
  // Six points at mid-height draw a flat line, the same shape scaleSpark gives a constant series.
  r.spark = QList<double>(6, 0.5);
  return r;
}

// Symbol, id and spark carry over from the old row. Nothing here checks that the push belongs to
// it, so the caller must pair them.
RowData applyPush(const RowData& row, const TickerPush& push) {
  RowData r = row;
  fillTexts(r, push.last, push.open24h, push.high24h, push.volCcy24h);
  return r;
}

QList<OkxTicker> pickMajors(const QList<OkxTicker>& tickers) {
  QList<OkxTicker> majors;
  for (const OkxTicker& t : tickers)
    if (tenMajors().contains(symbolOf(t.instId))) majors.append(t);
  // Sorting by turnover first means the loop below keeps each coin's busiest instrument: if
  // BTC-USDT turns over 900 and BTC-USDT-SWAP 5000, the swap stays. Equal turnovers keep their
  // input order.
  std::stable_sort(majors.begin(), majors.end(), [](const OkxTicker& a, const OkxTicker& b) {
    return turnoverOf(a.instId, a.volCcy24h, a.last) > turnoverOf(b.instId, b.volCcy24h, b.last);
  });
  QList<OkxTicker> out;
  QSet<QString> seen;
  for (const OkxTicker& t : majors) {
    const QString s = symbolOf(t.instId);
    if (seen.contains(s)) continue;
    seen.insert(s);
    out.append(t);
    // tenMajors holds ten coins, so this limit takes effect only if that set grows.
    if (out.size() >= 10) break;
  }
  return out;
}

// Lists the sector coins that have no row yet, in table order and each once.
QStringList fillCoins(const QSet<QString>& haveSymbols) {
  QStringList out;
  for (const auto& [key, list] : sectorTable()) {
    for (const QString& c : list) {
      if (haveSymbols.contains(c) || out.contains(c)) continue;
      out.append(c);
    }
  }
  // The table has 31 distinct coins at present, below the limit; if it outgrows 40, the last
  // sectors lose coins first.
  if (out.size() > 40) out = out.mid(0, 40);
  return out;
}

QList<double> scaleSpark(const QList<double>& raw) {
  if (raw.isEmpty()) return {};
  const auto [lo, hi] = std::minmax_element(raw.begin(), raw.end());
  const double min = *lo;
  const double max = *hi;
  // A constant series would divide 0 by 0 below, so it is placed at mid-height. Otherwise 10, 15,
  // 20 becomes 0, 0.5, 1.
  if (min == max) return QList<double>(raw.size(), 0.5);
  QList<double> out;
  out.reserve(raw.size());
  for (double v : raw) out.append((v - min) / (max - min));
  return out;
}

// Mode 1 puts the largest gain first, 2 the largest loss, and any other value the largest
// turnover. Ties keep their incoming order, so equal rows do not jump about.
QList<RowData> sorted(const QList<RowData>& rows, int mode) {
  QList<RowData> out = rows;
  if (mode == 1) {
    std::stable_sort(out.begin(), out.end(), [](const RowData& a, const RowData& b) { return a.pct > b.pct; });
  } else if (mode == 2) {
    std::stable_sort(out.begin(), out.end(), [](const RowData& a, const RowData& b) { return a.pct < b.pct; });
  } else {
    std::stable_sort(out.begin(), out.end(),
                     [](const RowData& a, const RowData& b) { return a.notional > b.notional; });
  }
  return out;
}

QList<RowData> categorized(const QList<RowData>& rows, const QString& category) {
  bool isSector = false;
  QStringList list;
  for (const auto& [key, coinsOf] : sectorTable()) {
    if (key == category) {
      isSector = true;
      list = coinsOf;
    }
  }
  // A category that is not a sector filters nothing, whereas a sector without matching rows gives
  // an empty list.
  if (!isSector) return rows;
  QList<RowData> out;
  for (const RowData& r : rows)
    if (list.contains(r.symbol)) out.append(r);
  return out;
}

QList<HeatTile> heatTiles(const QList<RowData>& rows) {
  QList<HeatTile> tiles;
  if (rows.isEmpty()) return tiles;
  for (const QString& sector : heatSectors()) {
    const QStringList list = sectorCoins(sector);
    double sum = 0;
    int n = 0;
    // Points into `rows`, which stays unchanged throughout. On equal changes the earlier row
    // remains leader.
    const RowData* leader = nullptr;
    for (const RowData& r : rows) {
      if (!list.contains(r.symbol)) continue;
      // A row with an unknown change adds 0 but is still counted: 6 and an unknown average to 3.
      sum += r.pct;
      ++n;
      if (!leader || r.pct > leader->pct) leader = &r;
    }
    // A sector without rows gets no tile; going on would divide by zero and read a null leader.
    if (n == 0) continue;
    HeatTile t;
    t.average = sum / n;
    t.hot = std::fabs(t.average) >= 3;
    t.name = mktCatLabel(sector);
    t.change = fmtDelta(t.average);
    t.leader = zr::tr(t.average >= 0 ? QStringLiteral("mkt_leader_up") : QStringLiteral("mkt_leader_down")) +
               QStringLiteral(": ") + leader->symbol;
    // The tests run from the top down and each relies on the one before having failed. Exactly 5
    // is a breakout, exactly 2 is volume, and exactly -2 is already weak.
    if (t.average >= 5) t.tagKey = QStringLiteral("mkt_tag_breakout");
    else if (t.average >= 2) t.tagKey = QStringLiteral("mkt_tag_volume");
    else if (t.average > -2) t.tagKey = QStringLiteral("mkt_tag_range");
    else t.tagKey = QStringLiteral("mkt_tag_weak");
    // An average of -4 gives 0.08. Below 1 in size the floor of 0.02 applies, from 7.5 the ceiling
    // of 0.15.
    t.intensity = std::clamp(std::fabs(t.average) / 50, 0.02, 0.15);
    t.glow = t.hot ? 0.2 : 0.15;
    t.down = t.average < 0;
    tiles.append(t);
  }
  return tiles;
}

// For intensities from heatTiles the product runs from 0.032 to 0.24, so only the lower bound
// takes effect, for averages under 2.5 in size.
double tileOpacity(const HeatTile& tile) { return std::clamp(1.6 * tile.intensity, 0.08, 0.30); }

}  // namespace zr::board
