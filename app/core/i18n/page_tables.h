// The page text tables: text key -> eight texts in the order of kLangOrder.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <array>
#include <optional>

namespace zr::i18n {

// Language order of every page-table entry.
inline constexpr std::array<const char*, 8> kLangOrder = {"zh-CN", "zh-TW", "en", "ja",
                                                          "ko",    "es",    "pt", "hi"};

// An entry's text for a language is null (QString::isNull) when the entry
// lacks that language; a stored empty text is present and stays empty.
using PageEntry = std::array<QString, 8>;
using PageTable = QHash<QString, PageEntry>;

// Each table is read from its compiled-in data (":/i18n/pages_groupN.json")
// once, on first use, and is read-only afterwards. These hold all eight
// languages; the app's lookup reads one language at a time (pageGroupFor).
const PageTable& pagesGroup1();
const PageTable& pagesGroup2();
const PageTable& pagesGroup3();
const PageTable& pagesGroup4();
const PageTable& pagesGroup5();

// Group `group` (1 to 5) read afresh from its compiled-in data with the texts
// of one language slot (index into kLangOrder) and of "zh-CN" only; the
// entries' other texts are null. Computed texts are applied as in the full
// table.
PageTable pageGroupFor(int group, int slot);

// Texts of group 4 that are computed while its table is created.
void applyGroup4ComputedTexts(PageTable& table);

// Builds a table from JSON bytes of the form
//   { "key": ["zh-CN text", "zh-TW text", ..., "hi text"], ... }
// with the texts in kLangOrder; null stands for a language the entry lacks.
// Gives nothing (and says why in `error`) for any other shape. With `onlySlot`
// (an index into kLangOrder) only the texts of that language and of "zh-CN"
// are kept; the whole is checked all the same.
std::optional<PageTable> parsePageTable(const QByteArray& json, QString* error = nullptr,
                                        int onlySlot = -1);

}  // namespace zr::i18n
