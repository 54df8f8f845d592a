// One candle as plain values, shared by the market client and the chart
// painter: "ts" (open time, ms since the epoch), "o", "h", "l", "c", "v".
#pragma once

#include <QMap>
#include <QString>

namespace zr {

using Candle = QMap<QString, double>;

}  // namespace zr
