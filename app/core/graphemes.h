// User-perceived characters (grapheme clusters): an emoji, a flag or a
// letter with its combining marks counts as one, however many UTF-16 units
// it takes.
#pragma once

#include <QString>

namespace zr {

// User-perceived characters of a text.
int graphemeCount(const QString& text);
// The first `count` user-perceived characters of a text (never half of one).
QString graphemePrefix(const QString& text, int count);

}  // namespace zr
