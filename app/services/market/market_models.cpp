/*
 * Turns back-end JSON objects into plain records, field by field. Two kinds of reader are mixed on
 * purpose of the field: the market_json ones throw on a wrong kind, which loses the whole record,
 * while readNumber only leaves its own optional unset. Records that hold lists build their items
 * through the item type's fromJson, so a throw in an item also ends the outer read. The records
 * carry no links to the JSON they came from.
 */
#include "services/market/market_models.h"

#include "core/iso_time.h"
#include "services/net/api.h"
#include "services/market/market_json.h"

namespace zr {

using namespace market_json;

namespace {

// Makes a view on the literal without building a QString; the view does not own the characters, so
// pass only strings that outlive it.
constexpr auto k(const char* s) { return QLatin1StringView(s); }

}  // namespace

OkxTicker OkxTicker::fromJson(const QJsonObject& j) {
  OkxTicker t;
  t.instId = text(j, k("instId"));
  t.last = textNumber(j, k("last"));
  t.open24h = textNumber(j, k("open24h"));
  t.high24h = textNumber(j, k("high24h"));
  t.low24h = textNumber(j, k("low24h"));
  t.volCcy24h = textNumber(j, k("volCcy24h"));
  return t;
}

GlobalStats GlobalStats::fromJson(const QJsonObject& j) {
  GlobalStats g;
  // Each figure stands alone: one that does not convert leaves its field unset and the others
  // still load.
  g.totalMarketCapUsd = readNumber(j.value(k("total_market_cap_usd")));
  g.totalVolumeUsd = readNumber(j.value(k("total_volume_usd")));
  g.marketCapChangePct24h = readNumber(j.value(k("market_cap_change_pct_24h")));
  g.btcDominance = readNumber(j.value(k("btc_dominance")));
  g.ethDominance = readNumber(j.value(k("eth_dominance")));
  return g;
}

LongShortRatio LongShortRatio::fromJson(const QJsonObject& j) {
  LongShortRatio r;
  r.longPct = readNumber(j.value(k("long_pct")));
  r.shortPct = readNumber(j.value(k("short_pct")));
  return r;
}

StableCoin StableCoin::fromJson(const QJsonObject& j) {
  StableCoin s;
  s.name = text(j, k("name"));
  s.circulatingUsd = readNumber(j.value(k("circulating_usd")));
  s.change1dPct = readNumber(j.value(k("change_1d_pct")));
  return s;
}

bool LiquidityOverview::isEmpty() const {
  // Tests presence, not value: a total of 0 counts as data, while a day's change without any total
  // does not.
  return !stableTotalUsd && !tvlTotalUsd && topStables.isEmpty();
}

LiquidityOverview LiquidityOverview::fromJson(const QJsonObject& j) {
  LiquidityOverview o;
  o.stableTotalUsd = readNumber(j.value(k("stable_total_usd")));
  o.stableChange1dPct = readNumber(j.value(k("stable_change_1d_pct")));
  o.tvlTotalUsd = readNumber(j.value(k("tvl_total_usd")));
  o.tvlChange1dPct = readNumber(j.value(k("tvl_change_1d_pct")));
  for (const QJsonValue& item : listUnder(j, k("top_stables")))
    if (item.isObject()) o.topStables.append(StableCoin::fromJson(item.toObject()));
  return o;
}

std::optional<QDateTime> FundingRate::_msToTime(const QJsonValue& value) {
  // Going through the text form lets the number 1700000000000 and the text "1700000000000" take
  // the same path. Null becomes "null", which parseInt refuses.
  const std::optional<qint64> ms = parseInt(textForm(value));
  if (!ms || *ms == 0) return std::nullopt;
  return QDateTime::fromMSecsSinceEpoch(*ms, Qt::LocalTime);
}

FundingRate FundingRate::fromJson(const QJsonObject& j) {
  FundingRate f;
  f.rate = readNumber(j.value(k("fundingRate")));
  f.nextFundingTime = _msToTime(j.value(k("nextFundingTime")));
  return f;
}

NewsItem NewsItem::fromJson(const QJsonObject& j) {
  NewsItem n;
  // The one field without a default: an item lacking its id throws instead of sharing a made-up
  // one.
  n.id = requiredInteger(j, k("id"));
  n.title = text(j, k("title"));
  n.summary = text(j, k("summary"));
  n.content = text(j, k("content"));
  n.coverUrl = optionalText(j, k("cover_url"));
  n.sourceUrl = optionalText(j, k("source_url"));
  n.source = text(j, k("source"));
  n.category = text(j, k("category"), QStringLiteral("news"));
  const QDateTime at = parseLocalIso(text(j, k("publish_at")));
  // Keeps publishAt valid at all times, but an item with an unusable date gets a new time on each
  // read, so it cannot serve to recognise the item.
  n.publishAt = at.isValid() ? at : QDateTime::currentDateTime();
  n.sentiment = optionalText(j, k("sentiment"));
  n.likeCount = integer(j, k("like_count"), 0);
  n.commentCount = integer(j, k("comment_count"), 0);
  n.shareCount = integer(j, k("share_count"), 0);
  return n;
}

MacroEventItem MacroEventItem::fromJson(const QJsonObject& j) {
  MacroEventItem e;
  // Unlike a news item, an event may lack its id; several events can then carry 0, so do not rely
  // on it as a unique key.
  e.id = integer(j, k("id"), 0);
  e.eventAt = text(j, k("event_at"));
  e.country = text(j, k("country"));
  e.currency = text(j, k("currency"));
  e.name = text(j, k("name"));
  // Absent gives 2; a value that is present is kept as sent, with no range check.
  e.importance = integer(j, k("importance"), 2);
  e.previous = optionalText(j, k("previous"));
  e.forecast = optionalText(j, k("forecast"));
  e.actual = optionalText(j, k("actual"));
  return e;
}

MacroHistoryPoint MacroHistoryPoint::fromJson(const QJsonObject& j) {
  MacroHistoryPoint p;
  p.date = text(j, k("date"));
  p.forecast = optionalText(j, k("forecast"));
  p.actual = optionalText(j, k("actual"));
  return p;
}

std::optional<double> MacroHistoryPoint::parseNum(const std::optional<QString>& raw) {
  if (!raw || raw->isEmpty()) return std::nullopt;
  QString s = *raw;
  // Separators and percent signs go first and the trim follows, so that the last character is the
  // suffix: "2.5M %" becomes "2.5M", then 2.5 times 1e6, which is 2500000.
  s.remove(QLatin1Char(',')).remove(QLatin1Char('%'));
  s = s.trimmed();
  double scale = 1;
  // A text of only "%" is empty by now, and back() must not be called on an empty string.
  if (!s.isEmpty()) {
    const QChar last = s.back();
    if (last == QLatin1Char('K'))
      scale = 1e3;
    else if (last == QLatin1Char('M'))
      scale = 1e6;
    else if (last == QLatin1Char('B'))
      scale = 1e9;
    else if (last == QLatin1Char('T'))
      scale = 1e12;
    // A scale other than 1 doubles as the sign that a suffix was found. Only capital letters
    // match, and only one is taken off.
    if (scale != 1) s.chop(1);
  }
  const std::optional<double> v = readNumber(s);
  if (!v) return std::nullopt;
  return *v * scale;
}

MacroEventDetail MacroEventDetail::fromJson(const QJsonObject& j) {
  MacroEventDetail d;
  d.eventAt = text(j, k("event_at"));
  d.country = text(j, k("country"));
  d.currency = text(j, k("currency"));
  d.name = text(j, k("name"));
  d.nameEn = text(j, k("name_en"));
  d.descZh = optionalText(j, k("desc_zh"));
  d.importance = integer(j, k("importance"), 2);
  d.previous = optionalText(j, k("previous"));
  d.forecast = optionalText(j, k("forecast"));
  d.actual = optionalText(j, k("actual"));
  d.unit = text(j, k("unit"));
  const QJsonArray history = listUnder(j, k("history"));
  // Walks backwards, so received [Jan, Feb, Mar] is stored as Mar, Feb, Jan. The index is signed,
  // which lets an empty list start at -1 and skip the loop. A point that is not an object throws
  // here, unlike the skipped items of the stable-coin list.
  for (qsizetype i = history.size() - 1; i >= 0; --i)
    d.history.append(MacroHistoryPoint::fromJson(requireObject(history.at(i), "a history point")));
  return d;
}

}  // namespace zr
