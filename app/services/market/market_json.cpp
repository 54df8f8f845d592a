/*
 * Reads single values out of JSON objects under one policy: an absent or null value gives a
 * default, and a value of the wrong kind throws through wrongKind. The field readers share
 * isMissing for the first half of that, so they test it before the kind. requireObject and
 * requireArray have no default and throw for null too.
 */
#include "services/market/market_json.h"

#include "services/net/api.h"

#include <cmath>

namespace zr::market_json {

namespace {

// Gives messages such as: "last" is not a text. It never returns, so callers need no branch after
// it.
[[noreturn]] void wrongKind(QLatin1StringView key, const char* expected) {
  throw DecodeException(QStringLiteral("\"%1\" is not %2").arg(key, QLatin1String(expected)));
}

// QJsonObject::value gives Undefined for an absent key and Null for an explicit null; both count
// as missing.
bool isMissing(const QJsonValue& v) { return v.isUndefined() || v.isNull(); }

}  // namespace

std::optional<qint64> parseInt(QStringView text) {
  const QStringView t = text.trimmed();
  if (t.isEmpty()) return std::nullopt;
  bool ok = false;
  // A fraction such as "12.5" or a value beyond 64 bits clears ok and gives none.
  const qint64 v = t.toLongLong(&ok, 10);
  if (!ok) return std::nullopt;
  return v;
}

QString textForm(const QJsonValue& value) { return jsonValueText(value); }

double textNumber(const QJsonObject& object, QLatin1StringView key) {
  const QJsonValue v = object.value(key);
  if (isMissing(v)) return 0;
  if (!v.isString()) wrongKind(key, "a text");
  return numberOr(v.toString(), 0);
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
  // 3.0 passes as 3 and 3.5 fails. The bound is 2^53, up to which a double holds every integer
  // exactly; it also keeps the cast below within range.
  if (d != std::trunc(d) || std::fabs(d) > 9007199254740992.0) wrongKind(key, "an integer");
  return static_cast<qint64>(d);
}

qint64 requiredInteger(const QJsonObject& object, QLatin1StringView key) {
  // Tested first because integer() would quietly turn a missing value into its fallback.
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
