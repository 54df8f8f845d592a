// Texts of page table group 4 that are formed while the table is built.
#include "page_tables.h"

namespace zr::i18n {

namespace {

// Hindi slot of an entry (position of "hi" in kLangOrder).
constexpr int kHindi = 7;

}  // namespace

void applyGroup4ComputedTexts(PageTable& table)
{
    // The Hindi deposit warning is stored with a foreign fragment right after
    // "USDT"; its first occurrence becomes the Hindi words (with a leading blank).
    const auto it = table.find(QStringLiteral("dep_rules_4"));
    if (it == table.end())
        return;
    QString& text = (*it)[kHindi];
    const QString fragment = QStringLiteral("以外的");
    const qsizetype at = text.indexOf(fragment);
    if (at >= 0)
        text.replace(at, fragment.size(), QStringLiteral(" के अलावा अन्य"));
}

}  // namespace zr::i18n
