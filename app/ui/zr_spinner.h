// The app's busy indicator: a turning arc.
#pragma once

#include "ui/theme.h"

#include <QColor>
#include <QWidget>

namespace zr {

// A turning arc of `size` pixels in `color`. It turns only while shown: a
// hidden spinner (or one on a hidden screen) runs no timer.
class ZrSpinner : public QWidget {
  Q_OBJECT

 public:
  explicit ZrSpinner(int size, QColor color = argb(ZrColors::primary), QWidget* parent = nullptr);
  bool animating() const { return _timer != 0; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void timerEvent(QTimerEvent*) override;
  void showEvent(QShowEvent*) override;
  void hideEvent(QHideEvent*) override;

 private:
  QColor _color;
  int _angle = 0;
  int _timer = 0;
};

}  // namespace zr
