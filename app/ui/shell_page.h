// Screens that a shell shows in its page area sit under the shell's header,
// which already names them; the same screens pushed on the navigator stand
// alone with a title and a back arrow of their own. The shell marks its
// page area; a screen's own bar hides the parts the header already gives.
#pragma once

#include <QList>

class QWidget;

namespace zr {

// Marks the area a shell shows its entries' screens in (under its header).
void markShellPageArea(QWidget* area);
// Whether `page` sits in a marked page area (at any depth).
bool inShellPageArea(const QWidget* page);
// Keeps `parts` of the page's own bar (its title, its back arrow) hidden
// while the page sits in a shell's page area and shown otherwise; decided
// again whenever the page is moved or shown. When `bar` is given and none of
// its other widgets shows there, the bar goes too (no empty strip).
void hideInShellPageArea(QWidget* page, const QList<QWidget*>& parts, QWidget* bar = nullptr);

}  // namespace zr
