/*
 * Paints a rounded track and, over it, a fill as wide as the clamped value's share of the widget.
 * The glow effect's path callback and paintEvent() both go through fillRect(), so the glow follows
 * the fill.
 */
#include "ui/zr_progress_bar.h"

#include "ui/theme.h"
#include "ui/zr_glow.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace zr {

ZrProgressBar::ZrProgressBar(qreal value, const QColor& color, qreal height, QWidget* parent)
    : QWidget(parent), _value(value), _color(color), _height(height) {
  // Rounded up so a fractional bar is not cut: a height of 6.5 gives a 7 pixel widget, while
  // painting still uses 6.5.
  setFixedHeight(int(std::ceil(height)));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  _glow = new ZrGlowEffect(
      [this] {
        QPainterPath path;
        const QRectF r = fillRect();
        if (!r.isEmpty()) path.addRoundedRect(r, _height / 2, _height / 2);
        return path;
      },
      withOpacity(color, kGlowOpacity), kGlowBlur, this);
  setGraphicsEffect(_glow);
}

qreal ZrProgressBar::fraction() const {
  // std::clamp would hand NaN back, because comparisons with NaN are false.
  if (std::isnan(_value)) return 0;
  return std::clamp<qreal>(_value, 0.0, 1.0);
}

void ZrProgressBar::setValue(qreal value) {
  _value = value;
  update();
}

void ZrProgressBar::setColor(const QColor& color) {
  _color = color;
  // The effect keeps its own colour, so it has to be told as well.
  _glow->setColor(withOpacity(color, kGlowOpacity));
  update();
}

QRectF ZrProgressBar::fillRect() const {
  const qreal w = width() * fraction();
  if (w <= 0) return {};
  return QRectF(0, 0, w, _height);
}

QSize ZrProgressBar::sizeHint() const { return QSize(120, int(std::ceil(_height))); }

void ZrProgressBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal r = _height / 2;
  QPainterPath track;
  track.addRoundedRect(QRectF(0, 0, width(), _height), r, r);
  p.fillPath(track, argb(ZrColors::surfaceLowest));
  const QRectF fill = fillRect();
  if (!fill.isEmpty()) {
    QPainterPath path;
    path.addRoundedRect(fill, r, r);
    p.fillPath(path, _color);
  }
}

}  // namespace zr
