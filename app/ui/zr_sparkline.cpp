/*
 * Maps a list of 0..1 values to one stroked polyline, in a static painter usable on any QPainter
 * and a fixed-size widget that calls it. The widget's setters store the new data and schedule a
 * repaint; the path is rebuilt from the list at each paint.
 */
#include "ui/zr_sparkline.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace zr {

void ZrSparklinePainter::paint(QPainter& painter, const QRectF& area, const QList<qreal>& values,
                               const QColor& color, qreal strokeWidth) {
  const qsizetype n = values.size();
  // A single value would make the divisor n - 1 below zero.
  if (n < 2) return;
  QPainterPath path;
  for (qsizetype i = 0; i < n; ++i) {
    // Index 1 of 3 with value 0.75, in an area 100 by 20, lands 50 right and 5 down from its
    // corner. Values are not clamped, so 1.2 lands above the area.
    const QPointF pt(area.left() + qreal(i) / qreal(n - 1) * area.width(),
                     area.top() + (1 - values[i]) * area.height());
    if (i == 0)
      path.moveTo(pt);
    else
      path.lineTo(pt);
  }
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  QPen pen(color, strokeWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(path);
  painter.restore();
}

ZrSparkline::ZrSparkline(QList<qreal> values, const QColor& color, qreal width, qreal height,
                         qreal strokeWidth, QWidget* parent)
    : QWidget(parent), _values(std::move(values)), _color(color), _strokeWidth(strokeWidth), _area(width, height) {
  // Rounding up lets a fractional area fit: a width of 60.5 gives a 61-pixel widget, while _area
  // keeps 60.5 for drawing.
  setFixedSize(int(std::ceil(width)), int(std::ceil(height)));
}

void ZrSparkline::setValues(QList<qreal> values) {
  _values = std::move(values);
  update();
}

void ZrSparkline::setColor(const QColor& color) {
  _color = color;
  update();
}

void ZrSparkline::paintEvent(QPaintEvent*) {
  QPainter p(this);
  ZrSparklinePainter::paint(p, QRectF(QPointF(0, 0), _area), _values, _color, _strokeWidth);
}

}  // namespace zr
