#include "core/json_number.h"

#include <cmath>

namespace zr {

namespace {
// 2^63 as a double; every double below it (and at or above -2^63) converts.
constexpr double kTwo63 = 9223372036854775808.0;
}  // namespace

std::optional<qint64> truncToInt64(double d) {
  if (!std::isfinite(d)) return std::nullopt;
  const double whole = std::trunc(d);
  if (whole < -kTwo63 || whole >= kTwo63) return std::nullopt;
  return static_cast<qint64>(whole);
}

std::optional<qint64> exactInt64(double d) {
  if (!std::isfinite(d) || d != std::trunc(d)) return std::nullopt;
  return truncToInt64(d);
}

}  // namespace zr
