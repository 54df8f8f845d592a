// The base text table: for each language a map from text key to text.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <array>
#include <optional>

namespace zr::i18n {

using BaseTable = QHash<QString, QString>;
// One base table per language, indexed like kLangOrder.
using BaseTables = std::array<BaseTable, 8>;

// The compiled-in base table (":/i18n/base_table.json"), read once on first
// use and read-only afterwards.
const BaseTables& baseTables();

// Builds the tables from JSON bytes of the form
//   { "zh-CN": { "key": "text", ... }, "en": { ... }, ... }
// Languages are the codes of kLangOrder; one that is left out gets an empty
// table. Gives nothing (and says why in `error`) for any other shape.
std::optional<BaseTables> parseBaseTables(const QByteArray& json, QString* error = nullptr);

}  // namespace zr::i18n
