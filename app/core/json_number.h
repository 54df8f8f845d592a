// Whole numbers read from JSON numbers (doubles) without undefined
// behaviour: a value that is not finite or lies outside the range of qint64
// reads as missing.
#pragma once

#include <QtGlobal>

#include <optional>

namespace zr {

// The number with its fraction dropped; nothing when it is not finite or
// outside qint64.
std::optional<qint64> truncToInt64(double d);

// The number when it is a whole number inside qint64; nothing otherwise.
std::optional<qint64> exactInt64(double d);

}  // namespace zr
