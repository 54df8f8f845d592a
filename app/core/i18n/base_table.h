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

// The base table of one language slot (index into kLangOrder), read afresh
// from the compiled-in data; the other languages are not kept.
BaseTable baseTableFor(int slot);

// Builds the tables from JSON bytes of the form
//   { "zh-CN": { "key": "text", ... }, "en": { ... }, ... }
// Languages are the codes of kLangOrder; one that is left out gets an empty
// table. Gives nothing (and says why in `error`) for any other shape. With
// `onlySlot` (an index into kLangOrder) only that language's table is filled;
// the whole is checked all the same.
std::optional<BaseTables> parseBaseTables(const QByteArray& json, QString* error = nullptr,
                                          int onlySlot = -1);

}  // namespace zr::i18n
