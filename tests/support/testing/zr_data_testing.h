// Test access to `ZrData`: the class names `Testing` as a
// friend and only tests define it, here, to reach what the app keeps private.
#pragma once

#include "services/market/zr_data.h"

#include <utility>

namespace zr {

struct ZrData::Testing {
  static void setClock(Clock clock) { ZrData::_clock = std::move(clock); }
  static QList<OkxTicker> tickersFrom(const QJsonObject& answer) { return ZrData::_tickersFrom(answer); }
  static QList<Candle> candlesFrom(const QJsonObject& answer) { return ZrData::_candlesFrom(answer); }
  static decltype(auto) resetCaches(auto&&... a) {
    return ZrData::_resetCaches(std::forward<decltype(a)>(a)...);
  }
};

}  // namespace zr
