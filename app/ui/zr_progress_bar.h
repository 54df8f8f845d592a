// A thin bar with rounded ends: a fraction filled from the left in a colour
// with a glow, on a dark track.
#pragma once

#include <QColor>
#include <QWidget>

namespace zr {

class ZrGlowEffect;

class ZrProgressBar : public QWidget {
  Q_OBJECT

 public:
  static constexpr qreal kGlowBlur = 6;
  static constexpr qreal kGlowOpacity = 0.6;

  ZrProgressBar(qreal value, const QColor& color, qreal height = 6, QWidget* parent = nullptr);

  qreal value() const { return _value; }
  // The filled fraction: the value limited to 0..1 (not a number: 0).
  qreal fraction() const;
  void setValue(qreal value);
  QColor color() const { return _color; }
  void setColor(const QColor& color);
  // The filled part in the widget's coordinates (empty for 0).
  QRectF fillRect() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  qreal _value;
  QColor _color;
  qreal _height;
  ZrGlowEffect* _glow;
};

}  // namespace zr
