// Texts on buttons, tabs and actions, which take "&" as the mark of a
// keyboard shortcut.
#pragma once

#include <QString>

namespace zr {

// `text` with every "&" doubled, so that it shows as written on a button
// ("Fear & Greed", not "Fear _Greed"). For table and outside texts alike.
inline QString literalAmpersands(QString text) { return text.replace(QLatin1Char('&'), QStringLiteral("&&")); }

}  // namespace zr
