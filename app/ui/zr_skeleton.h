// A shimmering placeholder box shown while data loads.
#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

class QVariantAnimation;

namespace zr {

class ZrSkeleton : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kPeriodMs = 1200;  // one way; the shimmer runs forward and back

  // Without a width the box is as wide as its parent allows.
  ZrSkeleton(std::optional<qreal> width, qreal height, qreal radius, QWidget* parent = nullptr);

  // A full-width card of `rows` bars `height` high: the first 120 wide, the
  // others full width, 10 apart.
  static QWidget* card(int rows, qreal height = 14, QWidget* parent = nullptr);

  // The box colour at a shimmer position t (0..1).
  static QColor colorAt(qreal t);
  QColor currentColor() const;
  // The shimmer, for tests that step it.
  QVariantAnimation* animation() const { return _anim; }

  QSize sizeHint() const override;

 protected:
  void showEvent(QShowEvent*) override;
  void paintEvent(QPaintEvent*) override;

 private:
  std::optional<qreal> _width;
  qreal _height;
  qreal _radius;
  QVariantAnimation* _anim;
};

}  // namespace zr
