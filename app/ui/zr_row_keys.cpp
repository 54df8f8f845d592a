/*
 * Keeps one row index for a hand-drawn list, with -1 for no row. handleKey() turns a key into a
 * setCurrent() call, which clamps and repaints through keep(), scrolls, then announces through
 * tell(). Row counts and rectangles are asked of the ZrAccessibleRows at each use, so none are
 * cached here.
 */
#include "ui/zr_row_keys.h"

#include "ui/theme.h"
#include "ui/zr_accessible.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace zr {

namespace {
constexpr int kPageRows = 8;
}

ZrRowKeys::ZrRowKeys(QWidget* list, ZrAccessibleRows* rows) : _list(list), _rows(rows) {}

int ZrRowKeys::focusedRow() const { return _list->hasFocus() ? _current : -1; }

void ZrRowKeys::repaint(int row) const {
  const QRect r = _rows->accessibleRowRect(row);
  if (!r.isEmpty()) _list->update(r.adjusted(-2, -2, 2, 2));
}

void ZrRowKeys::keep(int row) {
  const int count = _rows->accessibleRowCount();
  // The empty list comes first because std::clamp needs its upper bound not below the lower. With
  // 5 rows, 9 becomes 4 and -3 becomes 0.
  row = count == 0 ? -1 : std::clamp(row, 0, count - 1);
  if (row == _current) return;
  repaint(_current);
  _current = row;
  repaint(_current);
}

void ZrRowKeys::setCurrent(int row) {
  const int before = _current;
  keep(row);
  // Pressing Down on the last row ends here: nothing moved, so nothing scrolls or is announced.
  if (_current < 0 || _current == before) return;
  const QRect r = _rows->accessibleRowRect(_current);
  for (QWidget* w = _list->parentWidget(); w; w = w->parentWidget()) {
    if (auto* area = qobject_cast<QScrollArea*>(w)) {
      if (area->widget() && area->widget()->isAncestorOf(_list)) {
        const QPoint at = _list->mapTo(area->widget(), r.center());
        // The point is the row's centre, so the margin adds half its height plus 8: a 40 pixel row
        // asks for 28 above and below.
        area->ensureVisible(at.x(), at.y(), 0, r.height() / 2 + 8);
      }
      break;
    }
  }
  tell();
}

void ZrRowKeys::tell() const {
  if (!_list->hasFocus() || _current < 0 || !QAccessible::isActive()) return;
  QAccessibleEvent event(_list, QAccessible::Focus);
  event.setChild(_current);
  QAccessible::updateAccessibility(&event);
}

bool ZrRowKeys::handleKey(QKeyEvent* e) {
  const int count = _rows->accessibleRowCount();
  if (count == 0) return false;
  switch (e->key()) {
    case Qt::Key_Down: setCurrent(_current + 1); break;
    case Qt::Key_Up: setCurrent(std::max(0, _current - 1)); break;
    case Qt::Key_Home: setCurrent(0); break;
    case Qt::Key_End: setCurrent(count - 1); break;
    case Qt::Key_PageDown: setCurrent(_current + kPageRows); break;
    case Qt::Key_PageUp: setCurrent(std::max(0, _current - kPageRows)); break;
    default: return false;
  }
  e->accept();
  return true;
}

void ZrRowKeys::focusIn() {
  if (_current < 0) keep(0);
  repaint(_current);
  QPointer<QWidget> list = _list;
  // The list is the timer's context, so destroying it cancels the call.
  QTimer::singleShot(0, _list, [this, list] {
    if (list) tell();
  });
}

void ZrRowKeys::paint(QPainter& p, qreal radius) const {
  if (!_list->hasFocus() || _current < 0) return;
  const QRect r = _rows->accessibleRowRect(_current);
  if (r.isEmpty()) return;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(argb(ZrColors::accent), 2));
  p.setBrush(Qt::NoBrush);
  // Inset by half the pen width, which keeps the 2 pixel line inside the row.
  p.drawRoundedRect(QRectF(r).adjusted(1, 1, -1, -1), radius, radius);
  p.restore();
}

}  // namespace zr
