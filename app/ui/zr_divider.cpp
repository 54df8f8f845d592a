/*
 * Fixes the line's thickness at one pixel, lets it expand along its length and fills it with the
 * theme colour.
 */
#include "ui/zr_divider.h"

#include "ui/theme.h"

#include <QPainter>

namespace zr {

ZrDivider::ZrDivider(Qt::Orientation orientation, QWidget* parent) : QWidget(parent) {
  if (orientation == Qt::Horizontal) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  } else {
    setFixedWidth(1);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  }
}

void ZrDivider::paintEvent(QPaintEvent*) {
  QPainter(this).fillRect(rect(), argb(ZrColors::outlineVariant));
}

ZrDivider* makeDivider(const QString& objectName) {
  // Created without a parent, so the caller must put it in a layout or own it.
  auto* line = new ZrDivider;
  line->setObjectName(objectName);
  return line;
}

}  // namespace zr
