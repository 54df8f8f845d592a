// Tool-tips of outside text: Qt takes a tool-tip that looks like markup for
// rich text, so names, messages and search hits go through here and show
// exactly as they are.
#pragma once

#include <QString>

class QWidget;

namespace zr {

// Sets `text` as the tool-tip of `widget`, shown as it is ("<h1>" stays
// "<h1>", line breaks stay); an empty text clears the tool-tip.
void setPlainToolTip(QWidget* widget, const QString& text);

}  // namespace zr
