#include "core/json_number.h"

#include <charconv>
#include <string>
#include <cmath>

namespace zr {

namespace {
// 2^63 as a double; every double below it (and at or above -2^63) converts.
constexpr double kTwo63 = 9223372036854775808.0;

std::optional<double> finite(double d) {
  if (!std::isfinite(d)) return std::nullopt;
  return d;
}
}  // namespace

std::optional<double> readNumber(QStringView text) {
  QStringView t = text.trimmed();
  if (t.startsWith(QLatin1Char('+'))) {  // from_chars takes no plus sign
    t = t.mid(1);
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) return std::nullopt;
  }
  if (t.isEmpty()) return std::nullopt;
  // Numbers are ASCII: copy into a small buffer and parse there (much faster
  // than the locale-aware QString parser on the hot paths of quotes).
  char small[64];
  std::string large;
  char* buffer = small;
  if (t.size() >= qsizetype(sizeof small)) {
    large.resize(size_t(t.size()));
    buffer = large.data();
  }
  for (qsizetype i = 0; i < t.size(); ++i) {
    const char16_t ch = t.at(i).unicode();
    if (ch > 0x7F) return std::nullopt;
    buffer[i] = char(ch);
  }
  double d = 0;
  const char* end = buffer + t.size();
  const auto [ptr, ec] = std::from_chars(buffer, end, d);
  // Out of range ("1e999") reads as nothing, as does any trailing rest.
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return finite(d);
}

std::optional<double> readNumber(const QString& text) { return readNumber(QStringView(text)); }

std::optional<double> readNumber(const QJsonValue& value) {
  if (value.isDouble()) return finite(value.toDouble());
  if (value.isString()) return readNumber(QStringView(value.toString()));
  return std::nullopt;
}

std::optional<double> readNumber(const JsonNode& value) {
  if (value.isNumber()) return finite(value.toDouble());
  if (value.isString()) return readNumber(value.toString());
  return std::nullopt;
}

std::optional<double> readNumber(const QVariant& value) {
  if (!value.isValid() || value.isNull()) return std::nullopt;
  switch (value.metaType().id()) {
    case QMetaType::QJsonValue:
      return readNumber(value.toJsonValue());
    case QMetaType::QString:
      return readNumber(value.toString());
    case QMetaType::QByteArray:
      return readNumber(QString::fromUtf8(value.toByteArray()));
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
      return finite(value.toDouble());
    default:
      return std::nullopt;  // booleans, lists, maps and the rest have no number
  }
}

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

bool holdsNumber(const QVariant& value, NonFinite nonFinite) {
  switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
      return nonFinite == NonFinite::counts || std::isfinite(value.toDouble());
    default:
      return false;
  }
}

}  // namespace zr
