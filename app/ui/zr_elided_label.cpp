/*
 * Cuts the text only while painting, so the label can shrink freely and regain its text when
 * widened. The setters change the widths reported to the layout and call updateGeometry() so that
 * it asks for them again.
 */
#include "ui/zr_elided_label.h"

#include <QPainter>

namespace zr {

ZrElidedLabel::ZrElidedLabel(const QString& text, const ZrTextStyle& style, Qt::Alignment alignment,
                             QWidget* parent)
    : ZrLabel(text, style, parent) {
  setAlignment(alignment);
}

void ZrElidedLabel::setHintWidth(Hint hint, int cap) {
  _hint = hint;
  _cap = cap;
  updateGeometry();
}

void ZrElidedLabel::setMinimumWidthHint(int width) {
  _minimum = width;
  updateGeometry();
}

void ZrElidedLabel::setMinimumForEllipsis(bool on) {
  _minimumForEllipsis = on;
  updateGeometry();
}

QSize ZrElidedLabel::minimumSizeHint() const {
  // The ellipsis minimum, measured in the current font, takes precedence over the width from
  // setMinimumWidthHint().
  const int width = _minimumForEllipsis ? fontMetrics().horizontalAdvance(QStringLiteral("T…")) : _minimum;
  return {width, ZrLabel::minimumSizeHint().height()};
}

QSize ZrElidedLabel::sizeHint() const {
  const QSize natural = ZrLabel::sizeHint();
  switch (_hint) {
    case Hint::none:
      return {0, natural.height()};
    case Hint::capped:
      // With a cap of 120, a text 200 wide asks for 120 and one 80 wide for 80.
      return {qMin(natural.width(), _cap), natural.height()};
    case Hint::natural:
      break;
  }
  return natural;
}

void ZrElidedLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setFont(font());
  p.setPen(palette().color(QPalette::WindowText));
  const QRect area = contentsRect();
  p.drawText(area, int(alignment()) | Qt::AlignVCenter,
             fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
}

}  // namespace zr
