// Readers and formatters of the market overview: the lenient number and list
// readings of the overview answers, the liquidation sums, the mean funding
// rate, the whale alerts, the fear-and-greed reading and the price and
// amount texts. Pure functions on answers read in received order.
#pragma once

#include "core/json_reader.h"
#include "services/market/market_models.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace zr::overview {

// The value under the first key that is present and not null; a missing
// node when none is.
JsonNode firstPresent(const JsonNode& object, const QStringList& keys);

struct LiqSums {
  double total = 0;
  double longSum = 0;
  double shortSum = 0;
};
// Sums over the rows of `data` leaving out the "all" rows; none unless the
// total is above 0.
std::optional<LiqSums> liqSums(const JsonNode& data);
// The long share of a liquidation split: long / (long + short), 0.5 when
// both are 0.
double liqLongRatio(const LiqSums& sums);

// The mean rate in percent over the object rows of `data` (fractions below
// 0.001 in magnitude are turned into percent); none without object rows.
std::optional<double> avgFundingRate(const JsonNode& data);
// (mean + 0.05) / 0.1 within 0.02..0.98.
double fundingPos(double meanPct);

struct WhaleItem {
  QString icon;
  QString tag;
  QColor tagColor;
  QString time;
  QString body;
};
// At most three alerts, skipping non-objects and alerts without a symbol.
QList<WhaleItem> parseWhaleAlerts(const JsonNode& alerts, const QColor& up, const QColor& down,
                                   qint64 nowMs);

// "$1.23亿", "$5.7万", "$12.00".
QString fmtUsdZh(double x);

// The fear-and-greed value of an answer's "fear_greed".
std::optional<double> fearGreedValue(const JsonNode& v);
struct FearGreedLabel {
  QString key;
  QColor color;
};
FearGreedLabel fearGreedLabel(double score, const QColor& up, const QColor& down);

// The overview's prices: 2 decimals from 1 (grouped from 1000), else 4; a
// price that is not a finite number above 0 shows "--".
QString formatPrice(double x);
// "+1.23%" / "-0.50%".
QString deltaText(double pct);
// Halves away from zero, then "%" ("63%").
QString wholePercent(double pct);

// One major-coin row of the overview.
struct AssetRow {
  QString symbol;
  QString pair = QStringLiteral("/USDT");
  QString price;
  QString delta;
  bool up = true;
  // False when the change is not known (its text is "--", no direction).
  bool hasChange = true;
  QList<double> spark;
};
// The fixed majors BTC, ETH, SOL, SUI.
const QStringList& majors();
// The instrument a major's row stands for: its USDT perpetual swap.
QString rowInstId(const QString& symbol);
// The rows of the majors found in a ticker list (each row's own instrument,
// not another of its symbol such as the coin-margined swap), in the majors'
// order.
QList<AssetRow> rowsFromTickers(const QList<OkxTicker>& tickers);
// A live ticker applied to a row: price, change and up (ZrDataFmt::changePct).
AssetRow applyPush(const AssetRow& row, double last, double open24h);
// The cache text: a JSON array of {symbol, pair, price, delta, up}; "up" is
// null for a change that is not known.
QByteArray encodeCache(const QList<AssetRow>& rows);
// The rows of a cache text; none when anything in it is malformed.
std::optional<QList<AssetRow>> decodeCache(const QByteArray& text);

// The whole-percent caption of the altcoin-season card and its key.
QString altCaption(std::optional<double> value);

}  // namespace zr::overview
