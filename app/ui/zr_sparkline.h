// A small line chart of values scaled to 0..1 (1 at the top).
#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

class QPainter;

namespace zr {

struct ZrSparklinePainter {
  // Paints the open line through the values across `area`: value i of n at
  // x = i / (n - 1) of the width, y = (1 - value) of the height. Fewer than
  // two values paint nothing.
  static void paint(QPainter& painter, const QRectF& area, const QList<qreal>& values,
                    const QColor& color, qreal strokeWidth);
};

class ZrSparkline : public QWidget {
  Q_OBJECT

 public:
  ZrSparkline(QList<qreal> values, const QColor& color, qreal width, qreal height,
              qreal strokeWidth, QWidget* parent = nullptr);

  const QList<qreal>& values() const { return _values; }
  // Every new list repaints, even one with the same numbers.
  void setValues(QList<qreal> values);
  void setColor(const QColor& color);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QList<qreal> _values;
  QColor _color;
  qreal _strokeWidth;
  QSizeF _area;
};

}  // namespace zr
