#include "ui/plain_tool_tip.h"

#include <QTextDocument>
#include <QWidget>

namespace zr {

void setPlainToolTip(QWidget* widget, const QString& text) {
  if (!widget) return;
  // Escaped and wrapped in a paragraph, the text is rich text that shows its
  // own characters.
  widget->setToolTip(text.isEmpty() ? QString() : Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal));
}

}  // namespace zr
