/*
 * Draws a filled circle with a soft glow, either as a widget or straight onto a given painter. In
 * the widget, paintEvent() draws the disc and a graphics effect adds the glow around it.
 */
#include "ui/zr_glow_dot.h"

#include "ui/theme.h"
#include "ui/zr_glow.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace zr {

ZrGlowDot::ZrGlowDot(const QColor& color, qreal size, QWidget* parent)
    : QWidget(parent), _color(color), _size(size) {
  // A size of 6.5 gives a 7 pixel widget, with the circle still 6.5 wide from the top left.
  const int px = int(std::ceil(size));
  setFixedSize(px, px);
  _glow = new ZrGlowEffect(
      [this] {
        QPainterPath path;
        path.addEllipse(QRectF(0, 0, _size, _size));
        return path;
      },
      withOpacity(color, kGlowOpacity), kGlowBlur, this);
  setGraphicsEffect(_glow);
}

void ZrGlowDot::setColor(const QColor& color) {
  if (color == _color) return;
  _color = color;
  // The effect holds its own copy of the colour, so both must change together.
  _glow->setColor(withOpacity(color, kGlowOpacity));
  update();
}

void ZrGlowDot::paint(QPainter& painter, QPointF center, qreal size, const QColor& color) {
  QPainterPath path;
  path.addEllipse(center, size / 2, size / 2);
  // The glow goes first so that the disc covers its middle.
  paintGlow(painter, path, withOpacity(color, kGlowOpacity), kGlowBlur);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillPath(path, color);
  painter.restore();
}

void ZrGlowDot::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addEllipse(QRectF(0, 0, _size, _size));
  p.fillPath(path, _color);
}

}  // namespace zr
