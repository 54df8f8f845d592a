/*
 * Gives two containers the behaviour of a button: mouse release, key press and assistive press all
 * go through accessiblePress, which runs the stored action if there is one. The row also paints a
 * tint, while the frame leaves painting to QFrame.
 */
#include "ui/zr_tap_row.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace zr {

namespace {

bool isTapKey(const QKeyEvent* e) {
  return e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
}

}  // namespace

ZrTapRow::ZrTapRow(std::function<void()> onTap, QColor hover, QWidget* parent)
    : QWidget(parent), _onTap(std::move(onTap)), _hover(std::move(hover)) {
  zrAccessibleInstall();
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
  // Tab gives focus but a click does not, so a mouse tap does not by itself leave the focus tint
  // behind.
  setFocusPolicy(Qt::TabFocus);
}

void ZrTapRow::accessiblePress() {
  if (_onTap) _onTap();
}

// Dragging off the row before letting go cancels the tap.
void ZrTapRow::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) accessiblePress();
}

// Other keys go to the base class, which ignores them so that the parent can handle them.
void ZrTapRow::keyPressEvent(QKeyEvent* e) {
  if (isTapKey(e))
    accessiblePress();
  else
    QWidget::keyPressEvent(e);
}

// Keyboard focus gets the same tint as hovering.
void ZrTapRow::paintEvent(QPaintEvent*) {
  if (!underMouse() && !hasFocus()) return;
  QPainter p(this);
  p.fillRect(rect(), _hover);
}

void ZrTapRow::enterEvent(QEnterEvent*) { update(); }

void ZrTapRow::leaveEvent(QEvent*) { update(); }

ZrTapFrame::ZrTapFrame(std::function<void()> onTap, QWidget* parent)
    : QFrame(parent), _onTap(std::move(onTap)) {
  zrAccessibleInstall();
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
}

void ZrTapFrame::accessiblePress() {
  if (!_onTap) return;
  // The copy keeps the captured values alive until the call returns, even if _onTap is destroyed
  // meanwhile.
  auto action = _onTap;  // the action may delete this frame
  action();
}

void ZrTapFrame::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) accessiblePress();
}

void ZrTapFrame::keyPressEvent(QKeyEvent* e) {
  if (isTapKey(e))
    accessiblePress();
  else
    QFrame::keyPressEvent(e);
}

}  // namespace zr
