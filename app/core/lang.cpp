/*
 * Holds the fixed table of languages and turns a code into its position there, the slot number by
 * which texts are looked up.
 */
#include "core/lang.h"

namespace zr {

// Moving a row means reordering the texts of every page-table entry as well. "zh-CN" has to stay
// at 0, the row that L10n and ZrStrings fall back to.
const std::array<Lang, kLangCount>& supportedLangs() {
  // The traditional-Chinese row shows the same flag as the simplified one.
  static const std::array<Lang, kLangCount> langs = {{
      {QStringLiteral("zh-CN"), QStringLiteral("🇨🇳"), QStringLiteral("简体中文"),
       QStringLiteral("Simplified Chinese")},
      {QStringLiteral("zh-TW"), QStringLiteral("🇨🇳"), QStringLiteral("繁體中文"),
       QStringLiteral("Traditional Chinese")},
      {QStringLiteral("en"), QStringLiteral("🇺🇸"), QStringLiteral("English"),
       QStringLiteral("English")},
      {QStringLiteral("ja"), QStringLiteral("🇯🇵"), QStringLiteral("日本語"),
       QStringLiteral("Japanese")},
      {QStringLiteral("ko"), QStringLiteral("🇰🇷"), QStringLiteral("한국어"),
       QStringLiteral("Korean")},
      {QStringLiteral("es"), QStringLiteral("🇪🇸"), QStringLiteral("Español"),
       QStringLiteral("Spanish")},
      {QStringLiteral("pt"), QStringLiteral("🇵🇹"), QStringLiteral("Português"),
       QStringLiteral("Portuguese")},
      {QStringLiteral("hi"), QStringLiteral("🇮🇳"), QStringLiteral("हिन्दी"),
       QStringLiteral("Hindi")},
  }};
  return langs;
}

int langIndex(QStringView code) {
  const auto& langs = supportedLangs();
  // The comparison is case-sensitive, and a null or empty code matches no row: "ja" gives 3, "JA"
  // gives -1.
  for (int i = 0; i < kLangCount; ++i)
    if (langs[i].code == code) return i;
  return -1;
}

}  // namespace zr
