// Text forms of numbers: the plain-decimal rule every figure of the app
// follows (fixed decimals or significant digits, never an exponent, halfway
// cases away from zero, no sign on a zero result), and prices and
// quantities with decimals by magnitude built on it.
#pragma once

#include <QString>

namespace zr {

// x rounded to `decimals` places, halfway cases away from zero, always with
// that many decimals ("1.13" for 1.125 and 2). A result that rounds to zero
// carries no minus sign. Not finite: "NaN", "Infinity" or "-Infinity".
QString fixedDecimals(double x, int decimals);
// The decimals that show `digits` significant digits of x (0 when its whole
// part has that many already, or x is 0 or not finite): 4 for 0.5 and 4
// digits, 8 for 0.0000123456, 0 for 65000.
int significantDecimals(double x, int digits);
// x with `digits` significant digits (at least 1) in plain decimals, trailing
// zeros trimmed: 0.0000123456 gives "0.00001235" with 4, 123456.7 gives
// "123500" with 4, 0 gives "0". Not finite: as fixedDecimals.
QString significantDigits(double x, int digits);
// The shortest plain decimal text that reads back as x, trimmed: 1e-05 gives
// "0.00001", 1.23e-05 "0.0000123", 25.0 "25". Not finite: as fixedDecimals.
QString plainNumber(double x);
// Drops trailing zeros after the point, and the point when nothing follows
// it; a text without a point is left alone.
QString trimZeros(const QString& fixed);
// Puts "," between every three digits of the integer part, counted from the
// right; a sign and the decimals stay where they are.
QString groupThousands(const QString& fixed);

// A price: decimals by magnitude, grouped from 1000 on; below 0.0001 with 10
// decimals, or 4 significant digits when those show nothing; "--" when not a
// number or infinite. With `dollar`, "$" in front of every result.
QString fmtPrice(double x, bool dollar = false);
// A quantity: 2 decimals from 1, 4 from 0.01, else up to 6 (trimmed).
QString fmtQty(double x);

// Dollars in the Chinese large units: "$" and the amount in 亿 (1e8) from
// 1e8 on, in 万 (1e4) from 1e4 on, else plain. The screens differ in the
// decimals and in how a negative amount counts, so that is the rule:
struct WanYiRule {
  static constexpr int kBySize = -1;  // 0 decimals from 1000, 1 from 100, else 2
  int yiDecimals = 2;
  int wanDecimals = 1;
  int plainDecimals = 2;
  // A negative amount reaches 万 and 亿 by its size; false: never.
  bool negativeBySize = true;
};
QString usdWanYi(double x, WanYiRule rule = {});

}  // namespace zr
