#include "ui/zr_spinner.h"

#include <QPainter>
#include <QTimerEvent>

namespace zr {

ZrSpinner::ZrSpinner(int size, QColor color, QWidget* parent) : QWidget(parent), _color(color) {
  setFixedSize(size, size);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Show and hide events reach a widget also when an ancestor is shown or
// hidden, so the timer follows what the user can see.
void ZrSpinner::showEvent(QShowEvent*) {
  if (!_timer) _timer = startTimer(16);
}

void ZrSpinner::hideEvent(QHideEvent*) {
  if (_timer) killTimer(_timer);
  _timer = 0;
}

void ZrSpinner::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal w = qMax(2.0, width() / 10.0);
  QPen pen(_color, w);
  pen.setCapStyle(Qt::RoundCap);
  p.setPen(pen);
  const QRectF r = QRectF(rect()).adjusted(w, w, -w, -w);
  p.drawArc(r, -_angle * 16, 270 * 16);
}

void ZrSpinner::timerEvent(QTimerEvent* e) {
  if (e->timerId() != _timer) return;
  _angle = (_angle + 8) % 360;
  update();
}

}  // namespace zr
