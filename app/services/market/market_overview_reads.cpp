/*
 * Runs the shared overview queries and reduces each answer to a small result. Every public
 * coroutine follows one path: build the name, await read(), stop with nothing if that failed, then
 * pass parts of the tree to the overview and terminal parsers or pick the values itself. Nothing
 * is cached, so each call asks again.
 */
#include "services/market/market_overview_reads.h"

#include "services/market/overview_ordered.h"
#include "services/market/terminal_metrics.h"

#include <cmath>

namespace zr::overview_reads {

namespace {

// The answer of one overview name; nothing when the read fails.
QCoro::Task<std::optional<JsonNode>> read(QString name) {
  // Any exception becomes an empty result, so callers cannot tell why a read failed. Only the
  // fetch is covered: what a parser throws later goes on to the awaiting caller.
  try {
    JsonNode answer = co_await overviewOrdered(name);
    co_return answer;
  } catch (...) {
    co_return std::nullopt;
  }
}

}  // namespace

QCoro::Task<std::optional<Sentiment>> sentiment() {
  const QString name = QStringLiteral("sentiment");
  const std::optional<JsonNode> answer = co_await read(name);
  if (!answer) co_return std::nullopt;
  // From here on a result is returned even if all three fields stay empty; an empty optional means
  // a failed read.
  Sentiment s;
  s.fearGreed = overview::fearGreedValue((*answer)[QStringLiteral("fear_greed")]);
  s.fearGreedAnywhere = terminal::parseFearGreed(*answer);
  s.history = terminal::parseHistory((*answer)[QStringLiteral("history")]);
  co_return s;
}

QCoro::Task<std::optional<Funding>> funding(QString symbol) {
  const QString name = QStringLiteral("funding/exchange-rates?symbol=") + symbol;
  const std::optional<JsonNode> answer = co_await read(name);
  if (!answer) co_return std::nullopt;
  Funding f;
  // The two means can differ, since one looks only under "data" and the other gets the whole
  // answer.
  f.listMean = overview::avgFundingRate((*answer)[QStringLiteral("data")]);
  f.anywhereMean = terminal::parseFunding(*answer);
  co_return f;
}

QCoro::Task<std::optional<AltSeason>> altSeason() {
  const QString name = QStringLiteral("indicators");
  const std::optional<JsonNode> answer = co_await read(name);
  if (!answer) co_return std::nullopt;
  const JsonNode list = (*answer)[QStringLiteral("indicators")];
  // An answer without the list counts the same as a failed read.
  if (!list.isArray()) co_return std::nullopt;
  std::optional<AltSeason> found;
  // There is no break, so a later match replaces an earlier one.
  for (const JsonNode& item : list.items()) {
    if (!item.isObject() || item[QStringLiteral("key")].toString() != QLatin1String("altcoin_season")) continue;
    const JsonNode value = item[QStringLiteral("value")];
    if (!value.isNumber()) continue;
    // Carries the earlier change over the replacement: a match with value 40 and change 2,
    // followed by one with value 55 and no change, gives 55 with change 2.
    const std::optional<double> change = found ? found->change1d : std::nullopt;
    found = AltSeason{value.toDouble(), change};
    const JsonNode day = item[QStringLiteral("change_1d")];
    if (day.isNumber()) found->change1d = day.toDouble();
  }
  co_return found;
}

QCoro::Task<std::optional<Liquidations>> liquidations24h() {
  const QString name = QStringLiteral("liquidations/exchange-list?range=24h");
  const std::optional<JsonNode> answer = co_await read(name);
  if (!answer) co_return std::nullopt;
  const JsonNode data = (*answer)[QStringLiteral("data")];
  Liquidations l;
  // The sums come from their own parser, separately from the totals added up below, so one can be
  // present while the other is 0.
  l.sums = overview::liqSums(data);
  if (data.isArray()) {
    for (const JsonNode& item : data.items()) {
      if (!item.isObject()) continue;
      const JsonNode usd = item[QStringLiteral("liquidation_usd")];
      if (usd.isNumber()) l.listedUsd += usd.toDouble();
      const JsonNode n = item[QStringLiteral("count")];
      // Each count is cut towards zero before adding, so 2.9 and 1.9 add up to 3, not 4.
      if (n.isNumber()) l.listedCount += qint64(std::trunc(n.toDouble()));
    }
  }
  co_return l;
}

QCoro::Task<std::optional<double>> openInterestUsd() {
  const QString name = QStringLiteral("open-interest");
  const std::optional<JsonNode> answer = co_await read(name);
  if (!answer) co_return std::nullopt;
  const JsonNode oi = (*answer)[QStringLiteral("oi_usd")];
  // A missing or non-numeric figure gives nothing, never 0, so a caller can show it as unknown.
  if (!oi.isNumber()) co_return std::nullopt;
  co_return oi.toDouble();
}

QCoro::Task<std::optional<QList<overview::WhaleItem>>> whaleAlerts(QColor up, QColor down, qint64 nowMs) {
  const QString name = QStringLiteral("whale-alerts");
  const std::optional<JsonNode> answer = co_await read(name);
  if (!answer) co_return std::nullopt;
  // Colours and the current time come from the caller, which keeps this read free of any theme or
  // clock of its own.
  co_return overview::parseWhaleAlerts((*answer)[QStringLiteral("alerts")], up, down, nowMs);
}

}  // namespace zr::overview_reads
