/*
 * Turns JSON values into display text and picks lists and ids out of answers. The two
 * jsonValueText overloads apply the same rules to Qt values and to JsonNode; they differ for
 * nested objects, whose members keep their received order only through JsonNode.
 */
#include "core/json_text.h"

#include "core/format.h"
#include "core/json_number.h"
#include "core/json_writer.h"

#include <cmath>

namespace zr {

QString numberValueText(double d, bool allDigitsOfWholes) {
  // Below 2^53 the cast to an integer is exact, so 12.0 gives "12" and -0.0 gives "0".
  if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9007199254740992.0)
    return QString::number(static_cast<qint64>(d));
  // Reached by fractions, non-finite values and wholes from 2^53 up. 1e18 gets its digits here,
  // while 1e19 exceeds qint64 and falls through to plainNumber.
  if (allDigitsOfWholes)
    if (const auto whole = exactInt64(d)) return QString::number(*whole);
  return plainNumber(d);
}

QString jsonValueText(const QJsonValue& value, JsonTextRule rule) {
  switch (value.type()) {
    case QJsonValue::String:
      return value.toString();
    case QJsonValue::Double:
      return numberValueText(value.toDouble(), rule.allDigitsOfWholes);
    case QJsonValue::Bool:
      return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Null:
    case QJsonValue::Undefined:
      return rule.absentAsEmpty ? QString() : QStringLiteral("null");
    case QJsonValue::Object:
    case QJsonValue::Array:
      return rule.nestedAsEmpty ? QString() : QString::fromUtf8(jsonText(value));
  }
  return {};
}

QString jsonValueText(const JsonNode& value, JsonTextRule rule) {
  switch (value.kind()) {
    case JsonNode::Kind::string:
      return value.toString();
    case JsonNode::Kind::number:
      return numberValueText(value.toDouble(), rule.allDigitsOfWholes);
    case JsonNode::Kind::boolean:
      return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case JsonNode::Kind::null:
    case JsonNode::Kind::missing:
      return rule.absentAsEmpty ? QString() : QStringLiteral("null");
    case JsonNode::Kind::array:
    case JsonNode::Kind::object:
      return rule.nestedAsEmpty ? QString() : QString::fromUtf8(value.toJson());
  }
  return {};
}

QList<JsonNode> firstList(const JsonNode& value) {
  if (value.isArray()) return value.items();
  if (value.isObject())
    for (const auto& member : value.members())
      if (member.second.isArray()) return member.second.items();
  return {};
}

std::optional<qint64> jsonId(const QJsonValue& value) {
  if (!value.isDouble()) return std::nullopt;
  return exactInt64(value.toDouble());
}

}  // namespace zr
