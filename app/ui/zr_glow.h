// Soft glows (a shadow of a shape's own colour, no offset, no spread) for
// the glowing dot and the progress bar.
#pragma once

#include <QColor>
#include <QGraphicsEffect>
#include <QImage>
#include <QPainterPath>

#include <functional>

namespace zr {

// Blur radius -> Gaussian sigma, as shadows with a blur radius are drawn.
qreal blurSigma(qreal blurRadius);

// The shape filled with `color` and blurred; `origin` receives the image's
// top-left corner in the shape's coordinates.
QImage glowImage(const QPainterPath& shape, const QColor& color, qreal blurRadius,
                 QPointF* origin, qreal devicePixelRatio = 1.0);

// Paints the glow of `shape` (under whatever is painted next).
void paintGlow(QPainter& painter, const QPainterPath& shape, const QColor& color,
               qreal blurRadius);

// An effect that paints a glow behind a widget, outside its bounds too, so
// the widget keeps its exact size. The shape is asked for at every paint, in
// the widget's coordinates; an empty shape paints no glow.
class ZrGlowEffect : public QGraphicsEffect {
  Q_OBJECT

 public:
  ZrGlowEffect(std::function<QPainterPath()> shape, QColor color, qreal blurRadius,
               QObject* parent = nullptr);

  void setColor(const QColor& color);
  QColor color() const { return _color; }
  qreal blurRadius() const { return _blurRadius; }
  QRectF boundingRectFor(const QRectF& rect) const override;

 protected:
  void draw(QPainter* painter) override;

 private:
  std::function<QPainterPath()> _shape;
  QColor _color;
  qreal _blurRadius;
  // The last glow drawn, reused while shape, colour and pixel ratio stay.
  QPainterPath _cachedShape;
  QColor _cachedColor;
  qreal _cachedDpr = 0;
  QImage _cachedGlow;
  QPointF _cachedOrigin;
};

}  // namespace zr
