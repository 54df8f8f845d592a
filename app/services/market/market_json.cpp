#include "services/market/market_json.h"

#include "services/net/api.h"

#include <charconv>
#include <cmath>

namespace zr::market_json {

namespace {

[[noreturn]] void wrongKind(QLatin1StringView key, const char* expected) {
  throw DecodeException(QStringLiteral("\"%1\" is not %2").arg(key, QLatin1String(expected)));
}

bool isMissing(const QJsonValue& v) { return v.isUndefined() || v.isNull(); }

}  // namespace

std::optional<double> parseDouble(QStringView text) {
  QStringView t = text.trimmed();
  if (t.startsWith(QLatin1Char('+'))) {  // from_chars takes no plus sign
    t = t.mid(1);
    if (t.startsWith(QLatin1Char('-'))) return std::nullopt;
  }
  if (t.isEmpty()) return std::nullopt;
  // Numbers are ASCII: copy into a small buffer and parse there (much faster
  // than the locale-aware QString parser on the hot paths of quotes).
  char buffer[64];
  if (t.size() >= qsizetype(sizeof buffer)) {
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (!ok || !std::isfinite(d)) return std::nullopt;
    return d;
  }
  for (qsizetype i = 0; i < t.size(); ++i) {
    const char16_t ch = t.at(i).unicode();
    if (ch > 0x7F) return std::nullopt;
    buffer[i] = char(ch);
  }
  double d = 0;
  const char* end = buffer + t.size();
  const auto [ptr, ec] = std::from_chars(buffer, end, d);
  if (ec != std::errc() || ptr != end || !std::isfinite(d)) return std::nullopt;
  return d;
}

std::optional<qint64> parseInt(QStringView text) {
  const QStringView t = text.trimmed();
  if (t.isEmpty()) return std::nullopt;
  bool ok = false;
  const qint64 v = t.toLongLong(&ok, 10);
  if (!ok) return std::nullopt;
  return v;
}

QString textForm(const QJsonValue& value) { return jsonValueText(value); }

double textNumber(const QJsonObject& object, QLatin1StringView key) {
  const QJsonValue v = object.value(key);
  if (isMissing(v)) return 0;
  if (!v.isString()) wrongKind(key, "a text");
  return parseDouble(v.toString()).value_or(0);
}

std::optional<double> optionalNumber(const QJsonValue& value) {
  if (value.isDouble()) return value.toDouble();
  if (value.isString()) return parseDouble(value.toString());
  return std::nullopt;  // null, missing, bool, list and map have no number form
}

double cellNumber(const QJsonValue& value) {
  if (value.isDouble()) return value.toDouble();
  if (value.isString()) return parseDouble(value.toString()).value_or(0);
  return 0;
}

QString text(const QJsonObject& object, QLatin1StringView key, const QString& fallback) {
  const QJsonValue v = object.value(key);
  if (isMissing(v)) return fallback;
  if (!v.isString()) wrongKind(key, "a text");
  return v.toString();
}

std::optional<QString> optionalText(const QJsonObject& object, QLatin1StringView key) {
  const QJsonValue v = object.value(key);
  if (isMissing(v)) return std::nullopt;
  if (!v.isString()) wrongKind(key, "a text");
  return v.toString();
}

qint64 integer(const QJsonObject& object, QLatin1StringView key, qint64 fallback) {
  const QJsonValue v = object.value(key);
  if (isMissing(v)) return fallback;
  if (!v.isDouble()) wrongKind(key, "an integer");
  const double d = v.toDouble();
  if (d != std::trunc(d) || std::fabs(d) > 9007199254740992.0) wrongKind(key, "an integer");
  return static_cast<qint64>(d);
}

qint64 requiredInteger(const QJsonObject& object, QLatin1StringView key) {
  if (isMissing(object.value(key))) wrongKind(key, "present");
  return integer(object, key, 0);
}

QJsonArray listUnder(const QJsonObject& object, QLatin1StringView key) {
  const QJsonValue v = object.value(key);
  if (isMissing(v)) return {};
  if (!v.isArray()) wrongKind(key, "a list");
  return v.toArray();
}

QJsonObject requireObject(const QJsonValue& value, const char* what) {
  if (!value.isObject())
    throw DecodeException(QStringLiteral("%1 is not an object").arg(QLatin1String(what)));
  return value.toObject();
}

QJsonArray requireArray(const QJsonValue& value, const char* what) {
  if (!value.isArray())
    throw DecodeException(QStringLiteral("%1 is not a list").arg(QLatin1String(what)));
  return value.toArray();
}

}  // namespace zr::market_json
