/*
 * Draws a pulsing placeholder bar. A looping animation supplies a phase between 0 and 1, each
 * change requests a repaint, and paintEvent() blends two surface colours by that phase. The
 * animation is created stopped and first runs when the widget is shown.
 */
#include "ui/zr_skeleton.h"

#include "ui/theme.h"
#include "ui/zr_card.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>
#include <QAbstractAnimation>

namespace zr {

ZrSkeleton::ZrSkeleton(std::optional<qreal> width, qreal height, qreal radius, QWidget* parent)
    : QWidget(parent), _width(width), _height(height), _radius(radius) {
  setFixedHeight(int(std::ceil(height)));
  // Without a width the bar stretches with its layout; sizeHint() then suggests 120.
  if (_width)
    setFixedWidth(int(std::ceil(*_width)));
  else
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

  // 0 -> 1 -> 0 over two periods, without end.
  _anim = new QVariantAnimation(this);
  _anim->setStartValue(0.0);
  _anim->setKeyValueAt(0.5, 1.0);
  _anim->setEndValue(0.0);
  _anim->setDuration(2 * kPeriodMs);
  _anim->setLoopCount(-1);
  // update() has several overloads, so the one without arguments is picked by name; the signal's
  // value is dropped.
  connect(_anim, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

QColor ZrSkeleton::colorAt(qreal t) {
  t = std::clamp<qreal>(t, 0, 1);
  const QColor a = argb(ZrColors::surfaceHigh), b = argb(ZrColors::surfaceHighest);
  // Linear blend of one channel, rounded to nearest: from 20 to 40 at 0.25 gives 25. It works
  // downwards too.
  auto mix = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
  return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()),
                mix(a.alpha(), b.alpha()));
}

QColor ZrSkeleton::currentColor() const {
  const QVariant v = _anim->currentValue();
  return colorAt(v.isValid() ? v.toReal() : 0.0);
}

QSize ZrSkeleton::sizeHint() const {
  return QSize(_width ? int(std::ceil(*_width)) : 120, int(std::ceil(_height)));
}

void ZrSkeleton::showEvent(QShowEvent* e) {
  // A later show finds the animation running and does not reset its phase.
  if (_anim->state() == QAbstractAnimation::Stopped) _anim->start();
  QWidget::showEvent(e);
}

void ZrSkeleton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(0, 0, width(), _height), _radius, _radius);
  p.fillPath(path, currentColor());
}

QWidget* ZrSkeleton::card(int rows, qreal height, QWidget* parent) {
  auto* column = new QWidget;
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(10);
  for (int i = 0; i < rows; ++i) {
    // The first bar is short and left-aligned like a heading, and the others fill the width: three
    // rows give one of 120 and two stretched. Zero rows give an empty card.
    if (i == 0)
      layout->addWidget(new ZrSkeleton(120, height, 6), 0, Qt::AlignLeft);
    else
      layout->addWidget(new ZrSkeleton(std::nullopt, height, 6));
  }
  auto* card = new ZrCard(column, {}, parent);
  card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  return card;
}

}  // namespace zr
