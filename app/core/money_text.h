// Money as text: the grammar of a typed amount, and figures written from the
// decimal digits a value reads as, so that a value the back-end wrote as
// 1.005 shows 1.01 with two decimals (never 1.00 through its binary form).
// No result ever switches to exponent form.
#pragma once

#include <QString>

namespace zr {

// True when the trimmed text is a plain decimal: ASCII digits with at most
// one "." and at least one digit ("7", "0.5", ".5", "5."). No sign, exponent,
// group separator, inner blank, other digits, "NaN" or "Infinity".
bool isPlainDecimal(const QString& text);

// An amount that may be paid, bought, withdrawn or converted: a plain
// decimal above zero (a digit 1 to 9 among its digits). Blanks around it are
// trimmed as above, or (Blanks::refused) make it no amount at all.
enum class Blanks { trimmed, refused };
bool isPlainDecimalAboveZero(const QString& text, Blanks blanks = Blanks::trimmed);

// The shortest decimal text that reads back as the same double, written out
// without an exponent, with ".0" after a whole number: 100 gives "100.0",
// 12.5 gives "12.5", 1e21 gives "1000000000000000000000.0".
// Not finite: "NaN", "Infinity" or "-Infinity".
QString shortestForm(double x);

// x with exactly `decimals` decimals (0: no point), rounded on the digits of
// its shortest form, halves away from zero. A result of zero has no sign.
QString moneyFixed(double x, int decimals);

// x cut (toward zero) to `decimals` decimals on the same digits.
QString moneyCut(double x, int decimals);

// x exactly, trailing zeros and a bare point trimmed: 25.5 gives "25.5",
// 10.0 gives "10", 10.40 gives "10.4".
QString moneyExact(double x);

}  // namespace zr
