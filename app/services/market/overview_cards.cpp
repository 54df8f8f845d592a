/*
 * Turns market answers with varying member names into the numbers, texts and colours of the
 * overview cards. The readers take their rows from firstList and pick each field through
 * firstPresent; amounts that can't be read count as 0, so one odd row does not discard the rest.
 * Coin rows follow a second path: rowsFromTickers builds them, applyPush renews them from live
 * values, and encodeCache and decodeCache carry them through a cache text. Both building and
 * renewing go through formatPrice and setChange, so a row reads the same whichever route filled
 * it. No state is kept between calls beyond constant lists.
 */
#include "services/market/overview_cards.h"

#include "core/format.h"
#include "core/json_text.h"
#include "core/tr.h"
#include "core/zr_data_fmt.h"
#include "services/market/market_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariant>

#include <algorithm>
#include <cmath>

namespace zr::overview {

// The order of `keys` decides, not the order of members in the answer, so callers list the
// preferred spelling first. A null under one key does not end the search; a later key can still
// supply the value.
JsonNode firstPresent(const JsonNode& object, const QStringList& keys) {
  for (const QString& key : keys) {
    const JsonNode v = object[key];
    if (!v.isNull()) return v;
  }
  return {};
}

std::optional<LiqSums> liqSums(const JsonNode& data) {
  static const QStringList longKeys{
      QStringLiteral("longLiquidation_usd"), QStringLiteral("longLiquidationUsd"),
      QStringLiteral("long_liquidation_usd"), QStringLiteral("longLiquidation"),
      QStringLiteral("longVolUsd")};
  static const QStringList shortKeys{
      QStringLiteral("shortLiquidation_usd"), QStringLiteral("shortLiquidationUsd"),
      QStringLiteral("short_liquidation_usd"), QStringLiteral("shortLiquidation"),
      QStringLiteral("shortVolUsd")};
  static const QStringList totalKeys{QStringLiteral("liquidationUsd"),
                                     QStringLiteral("liquidation_usd"),
                                     QStringLiteral("totalLiquidationUsd"), QStringLiteral("volUsd")};
  const QList<JsonNode> rows = firstList(data);
  if (rows.isEmpty()) return std::nullopt;
  LiqSums sums;
  for (const JsonNode& row : rows) {
    if (!row.isObject()) continue;
    const JsonNode exchange = row[QStringLiteral("exchange")];
    const QString name = exchange.isMissing() ? QString() : jsonValueText(exchange).toLower();
    // An "all" row, in any letter case, is left out because adding it to the per-exchange rows
    // would count the same amounts twice. A row with no exchange member is still counted.
    if (name == QLatin1String("all")) continue;
    const double l = numberOr(firstPresent(row, longKeys), 0);
    const double s = numberOr(firstPresent(row, shortKeys), 0);
    double t = numberOr(firstPresent(row, totalKeys), 0);
    // A row without a usable total gets one from its two sides: long 300 and short 100 give 400. A
    // row with only a total adds to `total` alone, so longSum + shortSum can be less than total.
    if (t <= 0) t = l + s;
    sums.total += t;
    sums.longSum += l;
    sums.shortSum += s;
  }
  if (sums.total > 0) return sums;
  return std::nullopt;
}

// Divides by the two sides rather than by `total`, which may include amounts with no known side.
// Sides of 300 and 100 give 0.75.
double liqLongRatio(const LiqSums& sums) {
  const double both = sums.longSum + sums.shortSum;
  return both > 0 ? sums.longSum / both : 0.5;
}

std::optional<double> avgFundingRate(const JsonNode& data) {
  static const QStringList keys{QStringLiteral("fundingRate"), QStringLiteral("rate"),
                                QStringLiteral("funding_rate")};
  const QList<JsonNode> rows = firstList(data);
  double sum = 0;
  int n = 0;
  for (const JsonNode& row : rows) {
    if (!row.isObject()) continue;
    // Each rate is brought to percent before it is added, since rows may mix fractions and
    // percents. A row with no readable rate adds 0 but still raises n, which pulls the mean
    // towards 0.
    sum += ZrDataFmt::fundingPct(numberOr(firstPresent(row, keys), 0));
    ++n;
  }
  if (n == 0) return std::nullopt;
  return sum / n;
}

// Maps -0.05..0.05 percent onto 0..1, so a mean of 0 lands at 0.5 and 0.01 at 0.6. The clamp keeps
// extremes off both ends: 0.05 would give 1 and becomes 0.98.
double fundingPos(double meanPct) { return std::clamp((meanPct + 0.05) / 0.1, 0.02, 0.98); }

namespace {

// Carries a time to relTime with its kind intact, number or text; anything else becomes an invalid
// QVariant.
QVariant variantOf(const JsonNode& v) {
  if (v.isNumber()) return v.toDouble();
  if (v.isString()) return v.toString();
  return {};
}

}  // namespace

QList<WhaleItem> parseWhaleAlerts(const JsonNode& alerts, const QColor& up, const QColor& down,
                                   qint64 nowMs) {
  static const QStringList symbolKeys{QStringLiteral("symbol"), QStringLiteral("coin")};
  static const QStringList addrKeys{QStringLiteral("user"), QStringLiteral("address")};
  static const QStringList usdKeys{QStringLiteral("position_value_usd"),
                                   QStringLiteral("positionValueUsd"), QStringLiteral("usd_value"),
                                   QStringLiteral("positionSize"), QStringLiteral("positionValue")};
  static const QStringList actionKeys{QStringLiteral("position_action"), QStringLiteral("action")};
  static const QStringList timeKeys{QStringLiteral("create_time"), QStringLiteral("createTime"),
                                    QStringLiteral("time")};
  QList<WhaleItem> out;
  for (const JsonNode& item : firstList(alerts)) {
    // The limit counts accepted alerts, not items looked at, so skipped items do not use up one of
    // the three places.
    if (out.size() >= 3) break;
    if (!item.isObject()) continue;
    const JsonNode sym = firstPresent(item, symbolKeys);
    const QString symbol = sym.isNull() ? QString() : jsonValueText(sym);
    if (symbol.isEmpty()) continue;
    const JsonNode addr = firstPresent(item, addrKeys);
    const QString address = addr.isNull() ? QString() : jsonValueText(addr);
    const double usd = numberOr(firstPresent(item, usdKeys), 0);
    const double action = numberOr(firstPresent(item, actionKeys), 0);
    WhaleItem w;
    QString verbKey;
    // Only 1 and 2 have their own look. Any other code, and a missing or unreadable one (read as
    // 0), takes the neutral "move" branch.
    if (action == 2) {
      w.icon = QStringLiteral("⚠️");
      w.tag = tr(QStringLiteral("whale_pill_reduce"));
      w.tagColor = down;
      verbKey = QStringLiteral("whale_verb_reduce");
    } else if (action == 1) {
      w.icon = QStringLiteral("🐋");
      w.tag = tr(QStringLiteral("whale_pill_add"));
      w.tagColor = up;
      verbKey = QStringLiteral("whale_verb_add");
    } else {
      w.icon = QStringLiteral("⚡");
      w.tag = tr(QStringLiteral("whale_pill_move"));
      w.tagColor = QColor::fromRgba(0xFFB8C3FF);
      verbKey = QStringLiteral("whale_verb_move");
    }
    w.time = ZrDataFmt::relTime(variantOf(firstPresent(item, timeKeys)), nowMs);
    // One pass over the template, so a value holding "{verb}" or the like is
    // never filled in again.
    const QString tmpl = tr(QStringLiteral("ov_whale_body"));
    const QList<QPair<QString, QString>> fills{
        {QStringLiteral("{addr}"), ZrDataFmt::shortAddr(address)},
        {QStringLiteral("{verb}"), tr(verbKey)},
        {QStringLiteral("{symbol}"), symbol},
        {QStringLiteral("{usd}"), fmtUsdZh(usd)}};
    QString body;
    // At each position a known placeholder is replaced and skipped whole, otherwise one character
    // is copied. An unknown "{x}" therefore stays in the text as written, and i advances on each
    // round.
    for (qsizetype i = 0; i < tmpl.size();) {
      bool filled = false;
      for (const auto& [key, value] : fills) {
        if (QStringView(tmpl).mid(i).startsWith(key)) {
          body += value;
          i += key.size();
          filled = true;
          break;
        }
      }
      if (!filled) body += tmpl.at(i++);
    }
    w.body = body;
    out.append(w);
  }
  return out;
}

QString fmtUsdZh(double x) { return usdWanYi(x); }

// Accepts either a bare value or an object wrapping it. Within an object the first non-null key is
// final: if its value is not a number the result is none, and the later keys are not tried.
std::optional<double> fearGreedValue(const JsonNode& v) {
  if (v.isObject()) {
    static const QStringList keys{QStringLiteral("value"), QStringLiteral("fearGreed"),
                                  QStringLiteral("score")};
    const JsonNode inner = firstPresent(v, keys);
    if (!inner.isNull()) return readNumber(inner);
  }
  return readNumber(v);
}

// Upper bounds are exclusive and scores need not be whole: 55.5 is still neutral, 56 is greed and
// 75 is extreme greed.
FearGreedLabel fearGreedLabel(double score, const QColor& up, const QColor& down) {
  if (score < 25) return {QStringLiteral("senti_extreme_fear"), down};
  if (score < 45) return {QStringLiteral("senti_fear"), down};
  if (score < 56) return {QStringLiteral("senti_neutral"), QColor::fromRgba(0xFF9EA0B2)};
  if (score < 75) return {QStringLiteral("senti_greed"), up};
  return {QStringLiteral("senti_extreme_greed"), up};
}

QString formatPrice(double x) {
  // NaN needs the isfinite test, because it compares false with everything and would otherwise
  // slip past `x <= 0` and the later branches.
  if (!std::isfinite(x) || x <= 0) return QStringLiteral("--");
  if (x >= 1000) return QStringLiteral("$") + groupThousands(fixedDecimals(x, 2));
  if (x >= 1) return QStringLiteral("$") + fixedDecimals(x, 2);
  return QStringLiteral("$") + fixedDecimals(x, 4);
}

QString deltaText(double pct) { return ZrDataFmt::fmtSignedPct(pct, 2); }

namespace {
// The change from the opening price: "--" and no direction when unknown.
void setChange(AssetRow& row, double last, double open24h) {
  const double change = ZrDataFmt::changePct(last, open24h);
  row.hasChange = std::isfinite(change);
  // An unknown change leaves `up` true as a mere default, so readers must look at hasChange first.
  // A change of exactly 0 counts as up.
  row.up = !row.hasChange || change >= 0;
  row.delta = deltaText(change);
}
}  // namespace

QString wholePercent(double pct) { return fixedDecimals(pct, 0) + QStringLiteral("%"); }

// The order here is also the order of the rows. The list is a function-local static, so the
// returned reference stays valid after the call.
const QStringList& majors() {
  static const QStringList list{QStringLiteral("BTC"), QStringLiteral("ETH"), QStringLiteral("SOL"),
                                QStringLiteral("SUI")};
  return list;
}

QString rowInstId(const QString& symbol) { return symbol + QStringLiteral("-USDT-SWAP"); }

// Looping over the majors outside and the tickers inside gives the majors' order whatever the
// order of the input. The break keeps one row per major if an instrument occurs twice; a major
// without a ticker gets no row.
QList<AssetRow> rowsFromTickers(const QList<OkxTicker>& tickers) {
  QList<AssetRow> out;
  for (const QString& symbol : majors()) {
    const QString instId = rowInstId(symbol);
    for (const OkxTicker& t : tickers) {
      if (t.instId != instId) continue;
      AssetRow row;
      row.symbol = symbol;
      row.price = formatPrice(t.last);
      setChange(row, t.last, t.open24h);
      out.append(row);
      break;
    }
  }
  return out;
}

// Works on a copy, so symbol, pair and spark carry over and the caller's row is untouched.
AssetRow applyPush(const AssetRow& row, double last, double open24h) {
  AssetRow next = row;
  next.price = formatPrice(last);
  setChange(next, last, open24h);
  return next;
}

// `spark` is not written, so decoded rows come back with it empty. A member added or renamed here
// must be matched in decodeCache, which insists on its members.
QByteArray encodeCache(const QList<AssetRow>& rows) {
  QJsonArray list;
  for (const AssetRow& r : rows)
    list.append(QJsonObject{{QStringLiteral("symbol"), r.symbol},
                            {QStringLiteral("pair"), r.pair},
                            {QStringLiteral("price"), r.price},
                            {QStringLiteral("delta"), r.delta},
                            {QStringLiteral("up"), r.hasChange ? QJsonValue(r.up) : QJsonValue()}});
  return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

std::optional<QList<AssetRow>> decodeCache(const QByteArray& text) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
  if (error.error != QJsonParseError::NoError || !doc.isArray()) return std::nullopt;
  QList<AssetRow> out;
  for (const QJsonValue& v : doc.array()) {
    if (!v.isObject()) return std::nullopt;
    const QJsonObject o = v.toObject();
    for (const char* key : {"symbol", "pair", "price", "delta"})
      if (!o.value(QLatin1String(key)).isString()) return std::nullopt;
    const QJsonValue up = o.value(QLatin1String("up"));
    // "up" must be present: a missing member reads as undefined, which is neither bool nor null,
    // and rejects the whole text.
    if (!up.isBool() && !up.isNull()) return std::nullopt;
    AssetRow row;
    row.symbol = o.value(QLatin1String("symbol")).toString();
    row.pair = o.value(QLatin1String("pair")).toString();
    row.price = o.value(QLatin1String("price")).toString();
    row.delta = o.value(QLatin1String("delta")).toString();
    row.hasChange = up.isBool();
    // A null "up" gives false here, where setChange leaves true; the flag has meaning only while
    // hasChange is true.
    row.up = up.toBool();
    out.append(row);
  }
  return out;
}

// Above 25 and below 75 the caption states the distance to 75: a value of 60 fills {n} with 15.
// Exactly 25 already falls to the last caption, and 75 to the first.
QString altCaption(std::optional<double> value) {
  if (!value) return tr(QStringLiteral("no_data"));
  if (*value >= 75) return tr(QStringLiteral("ov_alt_in_season"));
  if (*value > 25)
    return tr(QStringLiteral("ov_alt_gap"))
        .replace(QStringLiteral("{n}"), fixedDecimals(75 - *value, 0));
  return tr(QStringLiteral("ov_btc_season"));
}

}  // namespace zr::overview
