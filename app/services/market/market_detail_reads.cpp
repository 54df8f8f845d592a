/*
 * Fetches two figures for one coin and picks usable numbers out of the answers. The open interest
 * comes back as the raw ordered tree, and the caller passes it to findNumber as a separate step.
 * The order book is fetched and reduced in one go, because its shape is fixed. No state is kept
 * between calls.
 */
#include "services/market/market_detail_reads.h"

#include "services/market/market_json.h"
#include "services/market/zr_data.h"
#include "services/net/api.h"

#include <QJsonArray>

namespace zr {

QCoro::Task<JsonNode> MarketDetailReads::openInterest(QString symbol) {
  const QString path = ZrData::overviewPath(QStringLiteral("open-interest?symbol=") + symbol);
  const QString noToken;
  const ZrApi::Duration timeout = ZrApi::kDefaultTimeout;
  JsonNode answer = co_await ZrApi::getOrdered(path, noToken, timeout);
  co_return answer;
}

QCoro::Task<std::optional<BookImbalance>> MarketDetailReads::bookImbalance(QString symbol) {
  const QString name = QStringLiteral("orderbook?symbol=") + symbol.toUpper() +
                       QStringLiteral("USDT&exchange=Binance&interval=1h&limit=1");
  const QJsonObject answer = co_await ZrData::overview(name);
  co_return _imbalanceFrom(answer);
}

std::optional<double> MarketDetailReads::findNumber(const JsonNode& answer) {
  JsonNode v = answer;
  // Once "data" is present its siblings are no longer looked at, even if they hold a number.
  if (v.isObject() && v.contains(QStringLiteral("data"))) v = v[QStringLiteral("data")];
  if (v.isArray()) {
    if (v.size() == 0) return std::nullopt;
    v = v[0];
  }
  if (!v.isObject()) return readNumber(v);
  // The named keys go before the sweep over all members, so {"ts": 5, "oi": "52.5"} gives 52.5 and
  // not 5.
  static const char* const kKeys[] = {"openInterest", "open_interest", "openInterestUsd",
                                      "open_interest_usd", "oi", "oiUsd", "value"};
  for (const char* key : kKeys) {
    const QString k = QString::fromLatin1(key);
    if (!v.contains(k)) continue;
    if (const auto n = readNumber(v[k])) return n;
  }
  for (const auto& member : v.members())
    if (const auto n = readNumber(member.second)) return n;
  return std::nullopt;
}

std::optional<BookImbalance> MarketDetailReads::_imbalanceFrom(const QJsonObject& answer) {
  const QJsonValue items = answer.value(QStringLiteral("items"));
  // The emptiness test must come before last(), which needs a non-empty array.
  if (!items.isArray() || items.toArray().isEmpty()) return std::nullopt;
  const QJsonValue last = items.toArray().last();
  if (!last.isObject()) return std::nullopt;
  const QJsonObject entry = last.toObject();
  const QJsonValue ratio = entry.value(QStringLiteral("bid_ratio"));
  if (!ratio.isDouble()) return std::nullopt;
  BookImbalance out;
  out.bidRatio = ratio.toDouble();
  // The two sums are optional extras that fall back to 0, while a missing ratio drops the whole
  // entry.
  out.bidsUsd = readNumber(entry.value(QStringLiteral("bids_usd"))).value_or(0);
  out.asksUsd = readNumber(entry.value(QStringLiteral("asks_usd"))).value_or(0);
  return out;
}

}  // namespace zr
