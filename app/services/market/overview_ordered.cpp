/*
 * Awaits one market-overview read through ZrApi::getOrdered, taking its path from
 * ZrData::overviewPath and passing the default timeout explicitly.
 */
#include "services/market/overview_ordered.h"

#include "services/market/zr_data.h"
#include "services/net/api.h"

namespace zr {

QCoro::Task<JsonNode> overviewOrdered(QString name) {
  // Named operands only (core/coro.h).
  const QString path = ZrData::overviewPath(name);
  const QString noToken;
  const ZrApi::Duration timeout = ZrApi::kDefaultTimeout;
  JsonNode answer = co_await ZrApi::getOrdered(path, noToken, timeout);
  co_return answer;
}

}  // namespace zr
