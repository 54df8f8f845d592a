// The market-overview reads the overview and terminal screens share: each
// asks its endpoint once, reads the answer (in received order) and hands
// back what both screens take from it; nothing when the read fails. Where
// the two screens read one answer differently, both readings are given,
// each named for what it takes.
#pragma once

#include "services/market/overview_cards.h"

#include <QColor>
#include <QCoroTask>
#include <QList>

#include <optional>

namespace zr::overview_reads {

// "sentiment".
struct Sentiment {
  // The value under "fear_greed" (a number, or an object's "value").
  std::optional<double> fearGreed;
  // The first fear-and-greed value anywhere in the answer, rounded.
  std::optional<int> fearGreedAnywhere;
  // "history": integers, oldest first; none unless 2 items or more.
  std::optional<QList<int>> history;
};
QCoro::Task<std::optional<Sentiment>> sentiment();

// "funding/exchange-rates?symbol=" + a coin ("BTC").
struct Funding {
  // The mean rate of the list under "data", in percent.
  std::optional<double> listMean;
  // The mean of every funding-rate value anywhere in the answer, in percent.
  std::optional<double> anywhereMean;
};
QCoro::Task<std::optional<Funding>> funding(QString symbol);

// "indicators": the altcoin-season item (the last one with a numeric value).
struct AltSeason {
  double value = 0;
  // The day's change of the last such item that has one.
  std::optional<double> change1d;
};
QCoro::Task<std::optional<AltSeason>> altSeason();

// "liquidations/exchange-list?range=24h".
struct Liquidations {
  // The long, short and total sums of the first list in the answer.
  std::optional<overview::LiqSums> sums;
  // Over the items of "data" when it is a list: their "liquidation_usd" and
  // "count" summed (no list: both 0).
  double listedUsd = 0;
  qint64 listedCount = 0;
};
QCoro::Task<std::optional<Liquidations>> liquidations24h();

// "open-interest": "oi_usd" when it is a number.
QCoro::Task<std::optional<double>> openInterestUsd();

// "whale-alerts": the alerts, newest first, coloured by side.
QCoro::Task<std::optional<QList<overview::WhaleItem>>> whaleAlerts(QColor up, QColor down, qint64 nowMs);

}  // namespace zr::overview_reads
