/*
 * Writes amounts by working on decimal digit strings, and checks typed amounts character by
 * character. Each figure starts in digitsOf(), which splits the shortest digits of the value at
 * the point; figure() then rounds or cuts them, and compose() joins sign, whole part and fraction.
 * No binary arithmetic follows digitsOf(), so the rounding depends only on digits a reader could
 * see. Values that are not finite must be turned away before digitsOf(), which expects an exponent
 * in the text.
 */
#include "core/money_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace zr {

namespace {

// The shortest round-trip digits of |x| split at the point: "12.5" gives
// {"12", "5"}, 1e-7 gives {"0", "0000001"}, 100 gives {"100", ""}.
struct Digits {
  bool negative = false;
  std::string whole;
  std::string fraction;
};

Digits digitsOf(double x) {
  Digits out;
  out.negative = std::signbit(x);
  char buffer[64];
  // Without a precision argument to_chars writes the fewest digits that read back as the same
  // double, which fit easily in 64 characters. The sign was taken separately, so the text starts
  // with a digit.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(x),
                                    std::chars_format::scientific);
  const std::string sci(buffer, result.ptr);  // "d.ddde+XX" or "de+XX"
  const auto e = sci.find('e');
  std::string mantissa = sci.substr(0, e);
  const int exponent = std::stoi(sci.substr(e + 1));
  mantissa.erase(std::remove(mantissa.begin(), mantissa.end(), '.'), mantissa.end());
  // value = 0.<mantissa> x 10^(exponent + 1)
  const int point = exponent + 1;
  // The point lies before the first digit: 1e-7 has mantissa "1" and point -6, so six zeros go in
  // front of the 1.
  if (point <= 0) {
    out.whole = "0";
    out.fraction = std::string(static_cast<size_t>(-point), '0') + mantissa;
  } else if (static_cast<size_t>(point) >= mantissa.size()) {
    // The digits end before the point: 1e+02 has mantissa "1" and point 3, so two zeros are added.
    out.whole = mantissa + std::string(static_cast<size_t>(point) - mantissa.size(), '0');
  } else {
    // The point falls inside the digits: 1.25e+01 has mantissa "125" and point 2, giving "12" and
    // "5".
    out.whole = mantissa.substr(0, static_cast<size_t>(point));
    out.fraction = mantissa.substr(static_cast<size_t>(point));
  }
  while (!out.fraction.empty() && out.fraction.back() == '0') out.fraction.pop_back();
  return out;
}

QString nonFiniteMoney(double x) {
  if (std::isnan(x)) return QStringLiteral("NaN");
  return x > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
}

// Adds one unit in the last place of a digit string; true when it carried
// out of the first digit.
bool increment(std::string& digits) {
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    if (*it != '9') {
      ++*it;
      return false;
    }
    *it = '0';
  }
  // All digits were 9 and are now 0; the caller has to put the leading 1 in front.
  return true;
}

QString compose(bool negative, std::string whole, const std::string& fraction) {
  const bool zero = whole.find_first_not_of('0') == std::string::npos &&
                    fraction.find_first_not_of('0') == std::string::npos;
  // The sign is decided on the digits left after rounding, so -0.004 with two decimals reads
  // "0.00".
  std::string text = (negative && !zero) ? "-" : "";
  text += whole;
  if (!fraction.empty()) text += "." + fraction;
  return QString::fromLatin1(text.c_str());
}

QString figure(double x, int decimals, bool round) {
  if (!std::isfinite(x)) return nonFiniteMoney(x);
  if (decimals < 0) decimals = 0;
  Digits d = digitsOf(x);
  const size_t n = static_cast<size_t>(decimals);
  // Only the first dropped digit decides. 1.005 with two decimals has the fraction "005": its
  // third digit is 5, so "1" and "00" join to "100", become "101" and split into "1.01".
  const bool up = round && d.fraction.size() > n && d.fraction[n] >= '5';
  std::string fraction = d.fraction.substr(0, std::min(n, d.fraction.size()));
  fraction.resize(n, '0');
  if (up) {
    std::string all = d.whole + fraction;
    // The carry can lengthen the whole part: 9.995 gives "999", then "000", then "1000", which
    // splits into "10.00". Splitting from the right keeps the n decimals in place.
    if (increment(all)) all.insert(all.begin(), '1');
    d.whole = all.substr(0, all.size() - n);
    fraction = all.substr(all.size() - n);
  }
  return compose(d.negative, d.whole, fraction);
}

}  // namespace

bool isPlainDecimal(const QString& text) {
  const QString t = text.trimmed();
  int digits = 0;
  int points = 0;
  for (const QChar c : t) {
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
      ++digits;
    else if (c == QLatin1Char('.'))
      ++points;
    else
      return false;
  }
  return digits > 0 && points <= 1;
}

bool isPlainDecimalAboveZero(const QString& text, Blanks blanks) {
  if (blanks == Blanks::refused && text.trimmed().size() != text.size()) return false;
  if (!isPlainDecimal(text)) return false;
  // Blanks around the number are still in this text, but they can't match a digit, so there is no
  // need to trim again.
  for (const QChar c : text)
    if (c >= QLatin1Char('1') && c <= QLatin1Char('9')) return true;
  return false;
}

QString shortestForm(double x) {
  if (!std::isfinite(x)) return nonFiniteMoney(x);
  const Digits d = digitsOf(x);
  return compose(d.negative, d.whole, d.fraction.empty() ? std::string("0") : d.fraction);
}

QString moneyFixed(double x, int decimals) { return figure(x, decimals, true); }

QString moneyCut(double x, int decimals) { return figure(x, decimals, false); }

QString moneyExact(double x) {
  if (!std::isfinite(x)) return nonFiniteMoney(x);
  const Digits d = digitsOf(x);
  return compose(d.negative, d.whole, d.fraction);
}

}  // namespace zr
