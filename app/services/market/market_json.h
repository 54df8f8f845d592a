// The readers the market models use on back-end answers, over core's
// lenient number reader (readNumber / numberOr, included here):
//   textNumber      a value that must be a text ("65000.1"); missing or null
//                   counts as "0"; an unparsable text gives 0; any other kind
//                   fails the read (DecodeException).
// Texts and integers fail the read (DecodeException) when present with the
// wrong kind; missing or null gives the default.
#pragma once

#include "core/json_number.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringView>

#include <optional>

namespace zr::market_json {

// An integer in a text, surrounding white space allowed.
std::optional<qint64> parseInt(QStringView text);

// The text form of any JSON value: texts as they are, integral numbers
// without a fraction, null and missing as "null", lists and maps as JSON.
QString textForm(const QJsonValue& value);

double textNumber(const QJsonObject& object, QLatin1StringView key);

QString text(const QJsonObject& object, QLatin1StringView key, const QString& fallback = {});
std::optional<QString> optionalText(const QJsonObject& object, QLatin1StringView key);
qint64 integer(const QJsonObject& object, QLatin1StringView key, qint64 fallback);
qint64 requiredInteger(const QJsonObject& object, QLatin1StringView key);

// The list under `key`: missing or null gives an empty list, any other
// non-list fails the read.
QJsonArray listUnder(const QJsonObject& object, QLatin1StringView key);
// An item that must be a JSON object, else the read fails.
QJsonObject requireObject(const QJsonValue& value, const char* what);
// An item that must be a JSON array, else the read fails.
QJsonArray requireArray(const QJsonValue& value, const char* what);

}  // namespace zr::market_json
