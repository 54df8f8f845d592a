// Numbers read from back-end answers: the one lenient reader every model and
// screen uses, and whole numbers from JSON numbers (doubles) without
// undefined behaviour.
//
// The lenient reader takes a number as it is and a text holding a decimal
// number (blanks around it allowed, an exponent such as "1e-5" too). Null,
// missing, a boolean, a list, a map, a text that is no number and anything
// that is not finite ("NaN", "Infinity", 1e999) read as nothing, so the
// caller's default applies.
#pragma once

#include "core/json_reader.h"

#include <QJsonValue>
#include <QStringView>
#include <QVariant>
#include <QtGlobal>

#include <optional>

namespace zr {

std::optional<double> readNumber(QStringView text);
std::optional<double> readNumber(const QString& text);
std::optional<double> readNumber(const QJsonValue& value);
std::optional<double> readNumber(const JsonNode& value);
std::optional<double> readNumber(const QVariant& value);

// The number, or `fallback` when there is none.
template <class T>
double numberOr(const T& value, double fallback) {
  return readNumber(value).value_or(fallback);
}

// The number with its fraction dropped; nothing when it is not finite or
// outside qint64.
std::optional<qint64> truncToInt64(double d);

// The number when it is a whole number inside qint64; nothing otherwise.
std::optional<qint64> exactInt64(double d);

// Whether a value holds a number of its own (an integer or floating type,
// never a text). NaN and the infinities count, or (NonFinite::refused) not.
enum class NonFinite { counts, refused };
bool holdsNumber(const QVariant& value, NonFinite nonFinite = NonFinite::counts);

}  // namespace zr
