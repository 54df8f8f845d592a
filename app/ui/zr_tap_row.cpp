#include "ui/zr_tap_row.h"

#include <QMouseEvent>
#include <QPainter>

namespace zr {

ZrTapRow::ZrTapRow(std::function<void()> onTap, QColor hover, QWidget* parent)
    : QWidget(parent), _onTap(std::move(onTap)), _hover(std::move(hover)) {
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
}

void ZrTapRow::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && _onTap) _onTap();
}

void ZrTapRow::paintEvent(QPaintEvent*) {
  if (!underMouse()) return;
  QPainter p(this);
  p.fillRect(rect(), _hover);
}

void ZrTapRow::enterEvent(QEnterEvent*) { update(); }

void ZrTapRow::leaveEvent(QEvent*) { update(); }

ZrTapFrame::ZrTapFrame(std::function<void()> onTap, QWidget* parent)
    : QFrame(parent), _onTap(std::move(onTap)) {
  setCursor(Qt::PointingHandCursor);
}

void ZrTapFrame::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && _onTap) {
    auto action = _onTap;
    action();
  }
}

}  // namespace zr
