// The eight languages of the interface, in the order the language screen
// lists them (the same order as the texts of every page-table entry).
#pragma once

#include <QString>
#include <QStringView>

#include <array>

namespace zr {

struct Lang {
  QString code;
  QString flag;  // a flag emoji
  QString nativeName;
  QString englishName;
};

inline constexpr int kLangCount = 8;

// zh-CN, zh-TW, en, ja, ko, es, pt, hi.
const std::array<Lang, kLangCount>& supportedLangs();

// Position of `code` in supportedLangs(), or -1 when it is none of the eight.
// Codes match exactly: "zh_CN" or "EN" are not codes of the list.
int langIndex(QStringView code);

}  // namespace zr
