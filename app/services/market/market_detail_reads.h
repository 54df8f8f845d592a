// The instrument detail screen's reads of the market-overview family whose
// answers vary in shape: the open interest of a coin (picked out of whatever
// the back-end sends, in received member order) and the order-book imbalance.
#pragma once

#include "core/json_reader.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace zr {

struct BookImbalance {
  double bidRatio = 0;  // 0..1
  double bidsUsd = 0;
  double asksUsd = 0;
};

class MarketDetailReads {
 public:
  struct Testing;  // the access tests have, defined under tests/support/testing
  friend struct Testing;
  // "open-interest?symbol=<symbol>" as held (not upper-cased), the answer in
  // received member order. Fails as ZrApi::getOrdered does.
  static QCoro::Task<JsonNode> openInterest(QString symbol);
  // "orderbook?symbol=<SYMBOL>USDT&exchange=Binance&interval=1h&limit=1";
  // none when the answer holds no usable entry. Fails as ZrData::overview.
  static QCoro::Task<std::optional<BookImbalance>> bookImbalance(QString symbol);

  // The first number in an answer of unknown shape: "data" unwrapped, a
  // list's first item, then the known keys in order, then any member in
  // received order. Numeric texts count; none when nothing converts.
  static std::optional<double> findNumber(const JsonNode& answer);

 private:
  // The last entry of "items" with a numeric "bid_ratio"; none otherwise.
  static std::optional<BookImbalance> _imbalanceFrom(const QJsonObject& answer);
};

}  // namespace zr
