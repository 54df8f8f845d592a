// The market list's model: the fixed sector table, the majors and the
// category chips, one row per instrument with its texts, the sort and
// category views, the sector heat tiles and the sector fill's coin list.
#pragma once

#include "services/market/market_models.h"
#include "services/market/ticker_ws.h"

#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace zr::board {

// Sector key -> coins, in the table's order.
const QList<QPair<QString, QStringList>>& sectorTable();
QStringList sectorCoins(const QString& key);
// The ten majors (membership only).
const QSet<QString>& tenMajors();
// "全部", "Layer 1", ... in chip order.
const QStringList& categories();
// The heat-map sectors in order.
const QStringList& heatSectors();
// The shown name of a sector or category key.
QString mktCatLabel(const QString& key);

// The symbol of an instrument id: the part before its first "-".
QString symbolOf(const QString& instId);

// "+1.23%" / "-0.50%".
QString fmtDelta(double p);
// fmtPrice with "$"; a price that is not a finite number above 0: "--".
QString formatPrice(double x);
// True for a spot pair ("UNI-USDT"): an id of two parts.
bool isSpotId(const QString& instId);
// The 24-hour turnover in the quote currency (USD) the market screens show
// and sort by. The exchange gives a spot pair's 24-hour volume in the quote
// currency already, a derivative's in coins (ZrDataFmt::turnoverUsd: times
// the last price). 0 when it is not finite.
double turnoverOf(const QString& instId, double volCcy24h, double last);
// The turnover as the market screens show it (ZrDataFmt::fmtTurnover: "$8.2B");
// "--" when the price is not a finite number above 0.
QString turnoverText(const QString& instId, double volCcy24h, double last);

struct RowData {
  QString symbol;
  QString vol;
  QString price;
  QString note;
  QList<double> spark;
  QString delta;
  bool positive = true;
  // False when the change is not known: "--", painted in no direction.
  bool hasChange = true;
  QString instId;
  double notional = 0;
  double pct = 0;
};
RowData buildRow(const OkxTicker& t);
// A push applied to a row; `spark` stays.
RowData applyPush(const RowData& row, const TickerPush& push);

// The majors of a swap list by turnover, one per symbol, at most ten.
QList<OkxTicker> pickMajors(const QList<OkxTicker>& tickers);
// The sector coins without a row, in table order, each once, at most 40.
QStringList fillCoins(const QSet<QString>& haveSymbols);
// A raw series scaled to 0..1; a flat series becomes 0.5 throughout.
QList<double> scaleSpark(const QList<double>& raw);

// 0 turnover, 1 gainers, 2 losers; stable.
QList<RowData> sorted(const QList<RowData>& rows, int mode);
QList<RowData> categorized(const QList<RowData>& rows, const QString& category);

struct HeatTile {
  QString name;
  QString change;
  QString leader;
  QString tagKey;
  bool hot = false;
  double intensity = 0;
  double glow = 0;
  bool down = false;
  double average = 0;
};
QList<HeatTile> heatTiles(const QList<RowData>& rows);
// The background opacity of a tile: 1.6 × intensity within 0.08..0.30.
double tileOpacity(const HeatTile& tile);

}  // namespace zr::board
