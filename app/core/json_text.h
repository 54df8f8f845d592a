// Reading back-end answers: a value as the text a user sees, the first list
// in an answer, an integer id.
#pragma once

#include "core/json_reader.h"

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace zr {

// How a value reads as text. Texts read as they are, booleans as "true" or
// "false", numbers without a needless ".0" (never in exponent form). Where
// readers differ is in the rest:
struct JsonTextRule {
  // Null or missing: "null", or an empty text.
  bool absentAsEmpty = false;
  // A list or a map: its compact JSON, or an empty text.
  bool nestedAsEmpty = false;
  // A whole number beyond 2^53 (no longer exact in a double): all its
  // digits as long as it fits in 64 bits, or its shortest decimal form.
  bool allDigitsOfWholes = false;

  // What a screen shows for a field: null or missing reads as "".
  static JsonTextRule field() { return {.absentAsEmpty = true}; }
  // Only a text, number or boolean reads; anything else is "".
  static JsonTextRule scalar() { return {.absentAsEmpty = true, .nestedAsEmpty = true}; }
};

QString jsonValueText(const QJsonValue& value, JsonTextRule rule = {});
QString jsonValueText(const JsonNode& value, JsonTextRule rule = {});

// A number as the text a user would write: a whole number without ".0",
// anything else in its shortest plain decimal form.
QString numberValueText(double d, bool allDigitsOfWholes = false);

// The list an answer carries: the value itself when it is a list, else the
// first member of a map (in received order) that is a list; else nothing.
QList<JsonNode> firstList(const JsonNode& value);

// An integer id: a JSON number without a fraction that fits in 64 bits.
// Anything else (missing, text, real) is no id.
std::optional<qint64> jsonId(const QJsonValue& value);

}  // namespace zr
