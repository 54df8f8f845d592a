/*
 * Renders a blurred, tinted copy of a shape and paints it beneath other content. The shape is
 * filled into an alpha mask, the mask is blurred, and the colour is then applied through it. Both
 * the direct painting function and the widget effect go through glowImage(); the effect also keeps
 * the last image, since the blur is costly. Sizes are logical, while the blur runs in device
 * pixels.
 */
#include "ui/zr_glow.h"

#include <QPainter>

#include <cmath>
#include <vector>
#include <QGraphicsEffect>

namespace zr {

// A blur radius of 6 gives a sigma of about 3.96; a radius of 0 or less gives no blur.
qreal blurSigma(qreal blurRadius) { return blurRadius > 0 ? blurRadius * 0.57735 + 0.5 : 0; }

namespace {

// Cut off at three sigmas, beyond which a Gaussian adds almost nothing: 3.96 gives ceil(11.89) =
// 12 pixels.
int kernelReach(qreal sigma) { return sigma > 0 ? int(std::ceil(sigma * 3)) : 0; }

// Separable Gaussian blur of an 8-bit alpha image, in place.
void blurAlpha(QImage& img, qreal sigma) {
  const int r = kernelReach(sigma);
  if (r == 0) return;
  std::vector<float> k(2 * r + 1);
  float sum = 0;
  for (int i = -r; i <= r; ++i) sum += k[i + r] = std::exp(-(i * i) / float(2 * sigma * sigma));
  // Weights that add up to 1 keep the inside of a wide shape at its full alpha.
  for (float& v : k) v /= sum;

  const int w = img.width(), h = img.height();
  std::vector<float> tmp(size_t(w) * h);
  for (int y = 0; y < h; ++y) {
    const uchar* row = img.constScanLine(y);
    for (int x = 0; x < w; ++x) {
      float acc = 0;
      for (int i = -r; i <= r; ++i) {
        const int xx = x + i;
        // Samples outside the image count as transparent, and the weights are not rescaled for
        // them.
        if (xx >= 0 && xx < w) acc += k[i + r] * row[xx];
      }
      tmp[size_t(y) * w + x] = acc;
    }
  }
  for (int y = 0; y < h; ++y) {
    uchar* row = img.scanLine(y);
    for (int x = 0; x < w; ++x) {
      float acc = 0;
      for (int i = -r; i <= r; ++i) {
        const int yy = y + i;
        // The second pass reads the float buffer, not the image it is overwriting, and rounds only
        // here.
        if (yy >= 0 && yy < h) acc += k[i + r] * tmp[size_t(yy) * w + x];
      }
      row[x] = uchar(qBound(0, int(std::lround(acc)), 255));
    }
  }
}

}  // namespace

QImage glowImage(const QPainterPath& shape, const QColor& color, qreal blurRadius,
                 QPointF* origin, qreal dpr) {
  // These early returns leave `origin` untouched, so use it only when the image is not null.
  if (shape.isEmpty() || color.alpha() == 0) return {};
  const qreal sigma = blurSigma(blurRadius);
  const int reach = kernelReach(sigma * dpr);
  const QRectF bounds = shape.boundingRect();
  // Back to logical units, plus a pixel of margin. For radius 6 at ratio 2 the reach is 24 device
  // pixels, so the pad is 24 / 2 + 1 = 13.
  const qreal pad = reach / dpr + 1;
  const QRectF area = bounds.adjusted(-pad, -pad, pad, pad);
  const QSize px(int(std::ceil(area.width() * dpr)), int(std::ceil(area.height() * dpr)));
  if (px.isEmpty()) return {};

  QImage mask(px, QImage::Format_Alpha8);
  mask.fill(0);
  {
    QPainter p(&mask);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(dpr, dpr);
    p.translate(-area.topLeft());
    p.fillPath(shape, Qt::black);
  }
  blurAlpha(mask, sigma * dpr);

  QImage out(px, QImage::Format_ARGB32_Premultiplied);
  const QRgb c = color.rgba();
  const int ca = qAlpha(c);
  for (int y = 0; y < px.height(); ++y) {
    const uchar* m = mask.constScanLine(y);
    auto* o = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < px.width(); ++x) {
      // Mask 128 with colour alpha 204 gives 128 * 204 / 255 = 102.
      const int a = m[x] * ca / 255;
      o[x] = qPremultiply(qRgba(qRed(c), qGreen(c), qBlue(c), a));
    }
  }
  // Makes drawImage() show the image at its logical size instead of its pixel size.
  out.setDevicePixelRatio(dpr);
  if (origin) *origin = area.topLeft();
  return out;
}

void paintGlow(QPainter& painter, const QPainterPath& shape, const QColor& color,
               qreal blurRadius) {
  const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  QPointF origin;
  const QImage img = glowImage(shape, color, blurRadius, &origin, dpr);
  if (!img.isNull()) painter.drawImage(origin, img);
}

ZrGlowEffect::ZrGlowEffect(std::function<QPainterPath()> shape, QColor color, qreal blurRadius,
                           QObject* parent)
    : QGraphicsEffect(parent), _shape(std::move(shape)), _color(color), _blurRadius(blurRadius) {}

void ZrGlowEffect::setColor(const QColor& color) {
  if (color == _color) return;
  _color = color;
  update();
}

QRectF ZrGlowEffect::boundingRectFor(const QRectF& rect) const {
  // Radius 6 gives ceil(11.89) + 1 = 13 on each side, the same as the pad in glowImage() at ratio
  // 1.
  const qreal reach = std::ceil(blurSigma(_blurRadius) * 3) + 1;
  return rect.adjusted(-reach, -reach, reach, reach);
}

void ZrGlowEffect::draw(QPainter* painter) {
  if (_shape) {
    const QPainterPath shape = _shape();
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    // The blur radius is not compared because it never changes after construction. The cached
    // ratio starts at 0, so the first draw always renders.
    if (shape != _cachedShape || _color != _cachedColor || dpr != _cachedDpr) {
      _cachedGlow = glowImage(shape, _color, _blurRadius, &_cachedOrigin, dpr);
      _cachedShape = shape;
      _cachedColor = _color;
      _cachedDpr = dpr;
    }
    if (!_cachedGlow.isNull()) painter->drawImage(_cachedOrigin, _cachedGlow);
  }
  // The widget's own pixels, drawn from a pixmap in its coordinates:
  // drawSource() lands at twice the offset when a parent is rendered with
  // QWidget::render() into an image.
  QPoint offset;
  const QPixmap source = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
  painter->drawPixmap(offset, source);
}

}  // namespace zr
