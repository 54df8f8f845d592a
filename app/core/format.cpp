/*
 * Builds number texts in layers: fixedDecimals() rounds, trimZeros() and groupThousands() edit the
 * resulting string without rounding again, and fmtPrice(), fmtQty() and usdWanYi() choose the
 * decimals by size. Significant digits that end left of the point go through moneyFixed() instead,
 * and plainNumber() relies on moneyExact().
 */
#include "core/format.h"

#include "core/money_text.h"

#include <cmath>

namespace zr {

namespace {

QString nonFinite(double x) {
  if (std::isnan(x)) return QStringLiteral("NaN");
  return x > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
}

// Skips the sign and the point, so "-0.00" counts as zero and loses its minus in fixedDecimals().
bool allZeroDigits(const QString& s) {
  for (QChar c : s)
    if (c.isDigit() && c != QLatin1Char('0')) return false;
  return true;
}

}  // namespace

QString fixedDecimals(double x, int decimals) {
  if (!std::isfinite(x)) return nonFinite(x);
  // QString::number rounds the exact binary value, ties away from zero.
  QString s = QString::number(x, 'f', qMax(0, decimals));
  if (s.startsWith(QLatin1Char('-')) && allZeroDigits(s)) s.remove(0, 1);
  return s;
}

namespace {
// The power of ten of x's first significant digit.
int magnitudeOf(double x) { return int(std::floor(std::log10(std::fabs(x)))); }
}  // namespace

int significantDecimals(double x, int digits) {
  if (!std::isfinite(x) || x == 0) return 0;
  // The first digit's power of ten sets the decimals: 123.4 with 4 digits gives 3 - 2 = 1, while
  // 65000 gives -1, raised to 0.
  return qMax(0, qMax(1, digits) - 1 - magnitudeOf(x));
}

QString significantDigits(double x, int digits) {
  if (!std::isfinite(x)) return nonFinite(x);
  if (x == 0) return QStringLiteral("0");
  digits = qMax(1, digits);
  // The decimals that leave `digits` significant ones; rounding may carry
  // into one more whole digit (9.9996 -> "10"), which changes no value.
  const int decimals = digits - 1 - magnitudeOf(x);
  if (decimals >= 0) return trimZeros(fixedDecimals(x, decimals));
  // Rounds to a multiple of a power of ten: 123456.7 with 4 digits has decimals -2 and unit 100,
  // so 1234.567 rounds to 1235 and gives 123500.
  const double unit = std::pow(10.0, -decimals);
  return moneyFixed(std::round(x / unit) * unit, 0);
}

QString plainNumber(double x) { return moneyExact(x); }

QString trimZeros(const QString& fixed) {
  if (!fixed.contains(QLatin1Char('.'))) return fixed;
  QString s = fixed;
  while (s.endsWith(QLatin1Char('0'))) s.chop(1);
  if (s.endsWith(QLatin1Char('.'))) s.chop(1);
  return s;
}

QString groupThousands(const QString& fixed) {
  qsizetype start = 0;
  if (fixed.startsWith(QLatin1Char('-')) || fixed.startsWith(QLatin1Char('+'))) start = 1;
  qsizetype end = fixed.indexOf(QLatin1Char('.'), start);
  if (end < 0) end = fixed.size();
  QString out = fixed.left(start);
  const QString digits = fixed.mid(start, end - start);
  for (qsizetype i = 0; i < digits.size(); ++i) {
    // A comma goes where the digits left are a multiple of three: "1234567" gets one before index
    // 1 and one before index 4. The test on i keeps "123" from starting with a comma.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += QLatin1Char(',');
    out += digits.at(i);
  }
  out += fixed.mid(end);
  return out;
}

QString fmtPrice(double x, bool dollar) {
  const QString prefix = dollar ? QStringLiteral("$") : QString();
  if (!std::isfinite(x)) return prefix + QStringLiteral("--");
  if (x == 0) return prefix + QStringLiteral("0");
  const double a = std::fabs(x);
  QString s;
  if (a >= 1000) {
    s = groupThousands(fixedDecimals(x, 2));
  } else if (a >= 100) {
    s = trimZeros(fixedDecimals(x, 2));
  } else if (a >= 0.01) {
    s = trimZeros(fixedDecimals(x, 4));
  } else if (a >= 0.0001) {
    s = trimZeros(fixedDecimals(x, 6));
  } else {
    s = trimZeros(fixedDecimals(x, 10));
    // 1.234e-11 shows only "0" with ten decimals and becomes "0.00000000001234" here. No "-0" can
    // arrive, since fixedDecimals() drops that sign.
    if (s.isEmpty() || s == QLatin1String("0")) s = significantDigits(x, 4);
  }
  return prefix + s;
}

QString fmtQty(double x) {
  if (std::isinf(x)) return nonFinite(x);
  const double a = std::fabs(x);
  if (a >= 1) return fixedDecimals(x, 2);
  if (a >= 0.01) return fixedDecimals(x, 4);
  if (x == 0) return QStringLiteral("0");
  // NaN fails every comparison above and ends here as "NaN".
  return trimZeros(fixedDecimals(x, 6));
}

QString usdWanYi(double x, WanYiRule rule) {
  const auto fixed = [](double v, int decimals) {
    // Goes by the amount after scaling: 12340000 is 1234 in 万 and shows no decimals.
    if (decimals == WanYiRule::kBySize) {
      const double a = std::fabs(v);
      decimals = a >= 1000 ? 0 : a >= 100 ? 1 : 2;
    }
    return fixedDecimals(v, decimals);
  };
  // With the default rule -20000 gives "$-2.0万"; with negativeBySize off it stays below both
  // thresholds and gives "$-20000.00".
  const double size = rule.negativeBySize ? std::fabs(x) : x;
  if (size >= 1e8) return QStringLiteral("$") + fixed(x / 1e8, rule.yiDecimals) + QStringLiteral("亿");
  if (size >= 1e4) return QStringLiteral("$") + fixed(x / 1e4, rule.wanDecimals) + QStringLiteral("万");
  return QStringLiteral("$") + fixed(x, rule.plainDecimals);
}

}  // namespace zr
