/*
 * Derives the whole look of a pill from one colour: the text uses it as given, the fill at opacity
 * 0.12 and the outline at 0.25.
 */
#include "ui/zr_pill.h"

#include "ui/theme.h"

namespace zr {

namespace {
ZrTextBox::Look pillLook(const QColor& color, const ZrPill::Options& o) {
  ZrTextBox::Look look;
  look.style = ZrText::mono(o.size, {.color = color, .weight = o.bold ? 700 : 500});
  look.background = withOpacity(color, 0.12);
  look.border = withOpacity(color, 0.25);
  look.radius = 4;
  look.padH = o.padH;
  look.padV = o.padV;
  return look;
}
}  // namespace

ZrPill::ZrPill(const QString& text, const QColor& color, Options options, QWidget* parent)
    : ZrTextBox(text, pillLook(color, options), parent), _color(color) {}

}  // namespace zr
