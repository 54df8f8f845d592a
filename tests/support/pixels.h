// Pixel helpers for widget tests: render a widget onto a known background
// and compare colours with a small tolerance for anti-aliasing.
#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

#include <cmath>

namespace zr::test {

// The widget (and its children) painted over an opaque background.
inline QImage shot(QWidget* w, QColor background) {
  QImage img(w->size(), QImage::Format_ARGB32);
  img.fill(background);
  w->render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
  return img;
}

// `top` composited over the opaque `bottom`.
inline QColor over(const QColor& top, const QColor& bottom) {
  const qreal a = top.alphaF();
  auto mix = [a](int t, int b) { return int(std::lround(t * a + b * (1 - a))); };
  return QColor(mix(top.red(), bottom.red()), mix(top.green(), bottom.green()),
                mix(top.blue(), bottom.blue()));
}

inline int colorDistance(const QColor& a, const QColor& b) {
  return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                   std::abs(a.blue() - b.blue())});
}

inline bool near(const QColor& a, const QColor& b, int tolerance = 3) {
  return colorDistance(a, b) <= tolerance;
}

inline QString describe(const QColor& c) { return c.name(QColor::HexArgb); }

}  // namespace zr::test
