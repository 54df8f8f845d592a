// Texts of page table group 4 that are formed while the table is built.
#include "page_tables.h"

namespace zr::i18n {

namespace {

// Hindi slot of an entry (position of "hi" in kLangOrder).
constexpr int kHindi = 7;

// The Hindi deposit warning is kept with a foreign fragment right after "USDT";
// its first occurrence is replaced by the Hindi words when the table is built.
QString depositRule4Hindi()
{
    QString text = QStringLiteral(
        "इस पते पर USDT以外的 एसेट जमा न करें, वरना उन्हें वापस नहीं पाया जा सकता।");
    const QString fragment = QStringLiteral("以外的");
    const qsizetype at = text.indexOf(fragment);
    if (at >= 0)
        text.replace(at, fragment.size(), QStringLiteral(" के अलावा अन्य"));
    return text;
}

}  // namespace

void applyGroup4ComputedTexts(PageTable& table)
{
    const auto it = table.find(QStringLiteral("dep_rules_4"));
    if (it == table.end())
        return;
    (*it)[kHindi] = depositRule4Hindi();
}

}  // namespace zr::i18n
