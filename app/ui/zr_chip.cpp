#include "ui/zr_chip.h"

namespace zr {

namespace {
ZrTextBox::Look chipLook(const QColor& color) {
  ZrTextBox::Look look;
  look.style = ZrText::mono(12, {.color = color});
  look.background = argb(ZrColors::surface);
  look.border = Qt::transparent;
  look.radius = 4;
  look.padH = 6;
  look.padV = 2;
  return look;
}
}  // namespace

ZrChip::ZrChip(const QString& text, const QColor& color, QWidget* parent)
    : ZrTextBox(text, chipLook(color), parent) {}

}  // namespace zr
