// Text forms of numbers: prices and quantities with decimals by magnitude,
// and the fixed-decimals helper every formatter of the app shares.
#pragma once

#include <QString>

namespace zr {

// x rounded to `decimals` places, halfway cases away from zero, always with
// that many decimals ("1.13" for 1.125 and 2). A result that rounds to zero
// carries no minus sign. Not finite: "NaN", "Infinity" or "-Infinity".
QString fixedDecimals(double x, int decimals);
// Drops trailing zeros after the point, and the point when nothing follows
// it; a text without a point is left alone.
QString trimZeros(const QString& fixed);
// Puts "," between every three digits of the integer part, counted from the
// right; a sign and the decimals stay where they are.
QString groupThousands(const QString& fixed);

// A price: decimals by magnitude, grouped from 1000 on; "--" when not a
// number or infinite. With `dollar`, "$" in front of every result.
QString fmtPrice(double x, bool dollar = false);
// A quantity: 2 decimals from 1, 4 from 0.01, else up to 6 (trimmed).
QString fmtQty(double x);

}  // namespace zr
