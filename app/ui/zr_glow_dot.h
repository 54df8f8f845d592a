// A small glowing circle: live markers, status lights, section marks. The
// widget is exactly size by size; its glow spreads outside it.
#pragma once

#include <QColor>
#include <QWidget>

namespace zr {

class ZrGlowEffect;

class ZrGlowDot : public QWidget {
  Q_OBJECT

 public:
  static constexpr qreal kGlowBlur = 6;      // blur radius of the glow
  static constexpr qreal kGlowOpacity = 0.8;  // the glow is the colour at 80 %

  explicit ZrGlowDot(const QColor& color, qreal size = 6, QWidget* parent = nullptr);

  QColor color() const { return _color; }
  void setColor(const QColor& color);
  qreal dotSize() const { return _size; }

  // Paints a dot with its glow centred at `center` (for views that draw
  // their own content).
  static void paint(QPainter& painter, QPointF center, qreal size, const QColor& color);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QColor _color;
  qreal _size;
  ZrGlowEffect* _glow;
};

}  // namespace zr
