/*
 * Both the class and the free function set the format to Qt::PlainText before the text, so markup
 * in a string shows as literal characters.
 */
#include "ui/zr_label.h"

namespace zr {

ZrLabel::ZrLabel(const QString& text, const ZrTextStyle& style, QWidget* parent)
    : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setTextInteractionFlags(Qt::NoTextInteraction);
  setTextStyle(style);
  setText(text);
}

void ZrLabel::setTextStyle(const ZrTextStyle& style) {
  _style = style;
  setFont(style.font());
  // Starts from the current palette so the other colour roles stay.
  QPalette p = palette();
  p.setColor(QPalette::WindowText, style.color);
  p.setColor(QPalette::Text, style.color);
  setPalette(p);
}

void setPlainText(QLabel* label, const QString& text) {
  if (!label) return;
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
}

}  // namespace zr
