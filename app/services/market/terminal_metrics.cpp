/*
 * Finds funding rates and sentiment values in answers of unknown shape by walking the whole tree
 * and testing member names, then formats the terminal's numbers. deepNum stops at the first
 * acceptable value, while collect gathers them all; parseFearGreed and parseFunding supply the
 * name tests.
 */
#include "services/market/terminal_metrics.h"

#include "core/format.h"
#include "core/json_number.h"
#include "core/json_text.h"
#include "core/zr_data_fmt.h"
#include "services/market/market_json.h"
#include "services/market/overview_cards.h"

#include <cmath>

namespace zr::terminal {

std::optional<double> deepNum(const JsonNode& v, const KeyTest& keyTest, const ValueTest& valueTest) {
  if (v.isObject()) {
    const QList<QPair<QString, JsonNode>> members = v.members();
    for (const auto& [key, value] : members) {
      // A matching key is not enough: a value that is unreadable or fails valueTest is passed over
      // and the search goes on.
      if (!keyTest(key)) continue;
      const std::optional<double> n = readNumber(value);
      if (n && valueTest(*n)) return n;
    }
    // Descends only after all own members failed, so {"a":{"value":10},"value":60} gives 60 for
    // the key "value", though 10 comes first.
    for (const auto& [key, value] : members) {
      if (const std::optional<double> found = deepNum(value, keyTest, valueTest)) return found;
    }
    return std::nullopt;
  }
  if (v.isArray()) {
    for (const JsonNode& item : v.items())
      if (const std::optional<double> found = deepNum(item, keyTest, valueTest)) return found;
  }
  return std::nullopt;
}

void collect(const JsonNode& v, const KeyTest& keyTest, QList<double>& out) {
  if (v.isObject()) {
    for (const auto& [key, value] : v.members()) {
      if (keyTest(key)) {
        if (const std::optional<double> n = readNumber(value)) out.append(*n);
      }
      // Runs for matching members too, so rates nested under a matching name are also found.
      collect(value, keyTest, out);
    }
  } else if (v.isArray()) {
    for (const JsonNode& item : v.items()) collect(item, keyTest, out);
  }
}

std::optional<double> parseFunding(const JsonNode& answer) {
  QList<double> rates;
  collect(
      answer,
      [](const QString& key) {
        const QString k = key.toLower();
        // The first test accepts longer names containing "fundingrate", while the other two need
        // the exact name, as "rate" is part of many unrelated words.
        return k.contains(QLatin1String("fundingrate")) || k == QLatin1String("funding_rate") ||
               k == QLatin1String("rate");
      },
      rates);
  if (rates.isEmpty()) return std::nullopt;
  // Rates sent as fractions count in percent, as on the overview and the
  // funding dashboard.
  double sum = 0;
  for (double r : rates) sum += ZrDataFmt::fundingPct(r);
  return sum / rates.size();
}

std::optional<int> parseFearGreed(const JsonNode& answer) {
  const std::optional<double> v = deepNum(
      answer,
      [](const QString& key) {
        const QString k = key.toLower();
        return k == QLatin1String("value") || k == QLatin1String("fgi") ||
               k.contains(QLatin1String("fear")) || k.contains(QLatin1String("greed"));
      },
      [](double x) { return x >= 0 && x <= 100; });
  if (!v) return std::nullopt;
  return int(std::round(*v));
}

// Takes the rounded value: 54.6 becomes 55 and is labelled greed, which covers 55 to 74.
QString fgLabelFor(int v) {
  if (v < 25) return QStringLiteral("senti_extreme_fear");
  if (v < 45) return QStringLiteral("senti_fear");
  if (v < 55) return QStringLiteral("senti_neutral");
  if (v > 74) return QStringLiteral("senti_extreme_greed");
  return QStringLiteral("senti_greed");
}

std::optional<QList<int>> parseHistory(const JsonNode& history) {
  if (!history.isArray() || history.size() < 2) return std::nullopt;
  QList<int> out;
  for (const JsonNode& item : history.items()) {
    if (item.isNumber()) {
      out.append(int(std::trunc(item.toDouble())));
    } else {
      // An unreadable item becomes 0 instead of being dropped, so the list keeps its length and
      // positions. Numbers are cut, not rounded: 54.9 gives 54.
      out.append(int(market_json::parseInt(jsonValueText(item)).value_or(0)));
    }
  }
  return out;
}

QString fmtInt(double x) { return groupThousands(fixedDecimals(x, 0)); }

QString fmtPrice(double last) {
  if (last >= 1000) return QStringLiteral("$") + fmtInt(last);
  return QStringLiteral("$") + fixedDecimals(last, 2);
}

QString signedPercent(double v, int decimals) { return ZrDataFmt::fmtSignedPct(v, decimals); }

}  // namespace zr::terminal
