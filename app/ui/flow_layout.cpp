/*
 * Wraps items into lines with a single routine, lay(), that both measures and places.
 * heightForWidth() runs it without applying and setGeometry() runs it with, so the height promised
 * and the lines laid out follow the same wrapping. The layout owns its items until takeAt() hands
 * them out.
 */
#include "ui/flow_layout.h"

#include <QWidget>

#include <algorithm>

namespace zr {

FlowLayout::FlowLayout(QWidget* parent, int hSpacing, int vSpacing)
    : QLayout(parent), _hSpacing(hSpacing), _vSpacing(vSpacing) {
  setContentsMargins(0, 0, 0, 0);
}

// takeAt(0) returns null once the list is empty, which ends the loop.
FlowLayout::~FlowLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { _items.append(item); }

QLayoutItem* FlowLayout::takeAt(int index) {
  if (index < 0 || index >= _items.size()) return nullptr;
  return _items.takeAt(index);
}

int FlowLayout::heightForWidth(int width) const { return lay(QRect(0, 0, width, 0), false); }

QSize FlowLayout::minimumSize() const {
  // As narrow as the widest item: everything else wraps.
  QSize size;
  for (const QLayoutItem* item : _items) size = size.expandedTo(item->minimumSize());
  const QMargins m = contentsMargins();
  return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const {
  // All on one line.
  int w = 0, h = 0;
  for (const QLayoutItem* item : _items) {
    if (item->isEmpty()) continue;
    const QSize hint = item->sizeHint();
    w += (w > 0 ? _hSpacing : 0) + hint.width();
    h = std::max(h, hint.height());
  }
  const QMargins m = contentsMargins();
  return QSize(w + m.left() + m.right(), h + m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  lay(rect, true);
}

int FlowLayout::lay(const QRect& rect, bool apply) const {
  const QRect area = rect.marginsRemoved(contentsMargins());
  int x = area.x(), y = area.y(), lineHeight = 0;
  for (QLayoutItem* item : _items) {
    if (item->isEmpty()) continue;
    // An item wider than the area is narrowed to it, and the width never falls below 1.
    const QSize hint = item->sizeHint().boundedTo(QSize(std::max(area.width(), 1), QWIDGETSIZE_MAX));
    // The first test keeps a line's first item from wrapping, which would leave an empty line. In
    // an area 100 wide with spacing 6, items of 60 and 50 wrap: the second would run from 66 to
    // 116.
    if (x > area.x() && x + hint.width() > area.x() + area.width()) {
      x = area.x();
      y += lineHeight + _vSpacing;
      lineHeight = 0;
    }
    if (apply) item->setGeometry(QRect(QPoint(x, y), hint));
    x += hint.width() + _hSpacing;
    lineHeight = std::max(lineHeight, hint.height());
  }
  const QMargins m = contentsMargins();
  // y started below the top margin, so only the bottom one is added.
  return y + lineHeight - rect.y() + m.bottom();
}

}  // namespace zr
