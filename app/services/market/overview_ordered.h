// The market-overview read that keeps the answer's member order: the same
// request as ZrData::overview, handed over as a JsonNode, for the readers
// that take the first member in received order.
#pragma once

#include "core/json_reader.h"

#include <QCoroTask>
#include <QString>

namespace zr {

// "sentiment", "funding/exchange-rates?symbol=BTC", ...: the same names and
// encoding as ZrData::overview; fails as ZrApi::getOrdered fails.
QCoro::Task<JsonNode> overviewOrdered(QString name);

}  // namespace zr
