/*
 * Builds a flat QPushButton whose font comes from the look and whose colours and padding come from
 * a style sheet; the caller owns the result.
 */
#include "ui/zr_text_button.h"

#include "ui/text_styles.h"
#include "ui/theme.h"

#include <QPushButton>

namespace zr {

QPushButton* makeTextButton(const QString& text, const QColor& color, ZrTextButtonLook look) {
  auto* b = new QPushButton(text);
  b->setAccessibleName(text);
  b->setCursor(Qt::PointingHandCursor);
  b->setFlat(true);
  b->setFont(ZrText::sans({.size = look.size, .weight = look.weight}).font());
  // name() gives the colour as #RRGGBB, so its alpha is not carried into the style.
  QString css = QStringLiteral("QPushButton{color:%1;border:none;padding:4px %2px;background:transparent;}")
                    .arg(color.name())
                    .arg(look.padX);
  // The outline colour is filled in before the rules are appended, so this %1 stays separate from
  // the one above.
  if (look.hoverFill)
    css += QStringLiteral("QPushButton:hover{background:rgba(255,255,255,12);border-radius:6px;}"
                          "QPushButton:disabled{color:%1;}")
               .arg(cssColor(ZrColors::outline));
  b->setStyleSheet(css);
  return b;
}

}  // namespace zr
