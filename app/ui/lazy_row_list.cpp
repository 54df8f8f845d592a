/*
 * Keeps a table of row tops for the whole list but widgets only for the rows in view. measure()
 * fills _tops from rowHeight and sets the scroll range; place() then reads the scroll position,
 * drops rows that left, builds those that came and positions them all. Every change of count,
 * header or size runs the two in that order, while scrolling needs place() alone. The insets,
 * spacing and both callbacks are only stored when set, so set them before setCount().
 */
#include "ui/lazy_row_list.h"

#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>

namespace zr {

LazyRowList::LazyRowList(QWidget* parent) : QAbstractScrollArea(parent) {
  setFocusPolicy(Qt::NoFocus);  // no Tab stop: its rows take focus
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  viewport()->setAutoFillBackground(false);
  verticalScrollBar()->setSingleStep(48);
}

void LazyRowList::setCount(int count) {
  // Where the keyboard focus was, to give it back to the row that takes
  // that place.
  int focusRow = -1;
  QString focusName;
  if (QWidget* focus = window()->focusWidget()) {
    for (auto it = _built.cbegin(); it != _built.cend(); ++it) {
      if (it.value() == focus || it.value()->isAncestorOf(focus)) {
        focusRow = it.key();
        focusName = focus->objectName();
        break;
      }
    }
  }
  // The deletion is deferred because the call may come from a handler of one of these rows.
  for (QWidget* w : std::as_const(_built)) {
    w->hide();
    w->deleteLater();
  }
  _built.clear();
  _count = std::max(0, count);
  // No real width is -1, so measure() rebuilds the table even when the count stays the same and
  // only the rows' contents differ.
  _width = -1;
  measure();
  place();
  if (focusRow < 0) return;
  // The index is clamped to the last row: focus in row 7 of a list cut to 5 goes to row 4. The
  // lookup gives null when that row is not in view.
  QWidget* row = _count > 0 ? _built.value(std::min(focusRow, _count - 1)) : nullptr;
  QWidget* target = nullptr;
  if (row) {
    target = row->objectName() == focusName ? row : row->findChild<QWidget*>(focusName);
    if (!target && row->focusPolicy() != Qt::NoFocus) target = row;
  }
  if (!target) {
    // No row to take it: the list keeps the focus rather than losing it.
    setFocusPolicy(Qt::StrongFocus);
    target = this;
  }
  target->setFocus(Qt::OtherFocusReason);
}

void LazyRowList::setHeader(QWidget* header) {
  if (_header == header) return;
  if (_header) {
    _header->removeEventFilter(this);
    _header->hide();
    _header->deleteLater();
  }
  _header = header;
  if (_header) {
    _header->setParent(viewport());
    _header->installEventFilter(this);
    _header->show();
  }
  _width = -1;
  measure();
  place();
}

QCoro::Task<void> LazyRowList::refresh() {
  if (_pull) co_await _pull->refresh();
}

int LazyRowList::heightOf(QWidget* sample, int width) {
  // A sample may never have been shown, and its style and fonts must be applied before its size
  // means anything.
  sample->ensurePolished();
  const int forWidth = sample->hasHeightForWidth() ? sample->heightForWidth(width) : -1;
  return forWidth > 0 ? forWidth : sample->sizeHint().height();
}

int LazyRowList::headerHeight(int inner) const {
  if (!_header || _header->isHidden()) return 0;
  return std::max(0, heightOf(_header, inner));
}

QList<int> LazyRowList::builtRows() const {
  QList<int> rows = _built.keys();
  std::sort(rows.begin(), rows.end());
  return rows;
}

int LazyRowList::rowTop(int index) const {
  if (index < 0 || index >= _tops.size()) return 0;
  return _tops[index];
}

void LazyRowList::measure() {
  const int width = viewport()->width();
  // Asking for every row's height is the costly part, so it is skipped when width and count are
  // unchanged. A caller whose heights changed for another reason must set _width to -1 first.
  if (width != _width || _tops.size() != _count + 1) {
    _width = width;
    const int inner = std::max(0, width - _insets.left() - _insets.right());
    _tops.resize(_count + 1);
    _headerHeight = headerHeight(inner);
    int y = _insets.top() + _headerHeight + (_headerHeight > 0 && _count > 0 ? _spacing : 0);
    for (int n = 0; n < _count; ++n) {
      _tops[n] = y;
      y += (rowHeight ? rowHeight(n, inner) : 0) + (n + 1 < _count ? _spacing : 0);
    }
    // With a top inset of 10, no header, two rows of 50, spacing 8 and a bottom inset of 12, the
    // tops are 10 and 68 and this last entry is 130.
    _tops[_count] = y + _insets.bottom();
  }
  const int page = viewport()->height();
  verticalScrollBar()->setPageStep(page);
  // Shrinking the range can move the scroll value at once, which runs place() through
  // scrollContentsBy(). The table and _width must therefore be complete by this point.
  verticalScrollBar()->setRange(0, std::max(0, _tops[_count] - page));
}

void LazyRowList::place() {
  const int top = verticalScrollBar()->value();
  const int bottom = top + viewport()->height();
  if (_header && !_header->isHidden())
    _header->setGeometry(_insets.left(), _insets.top() - top,
                         std::max(0, _width - _insets.left() - _insets.right()), _headerHeight);
  // First row whose bottom is below the view's top.
  const auto first = std::upper_bound(_tops.begin(), _tops.begin() + _count, top);
  // The search finds the first row starting past the view's top, and the one before it covers that
  // edge: with tops 10 and 68 and a scroll of 30 it finds 1, giving 0. Above the first row it
  // gives -1, hence the clamp.
  int from = int(first - _tops.begin()) - 1;
  if (from < 0) from = 0;
  int to = from;
  while (to < _count && _tops[to] < bottom) ++to;
  for (auto it = _built.begin(); it != _built.end();) {
    if (it.key() < from || it.key() >= to) {
      it.value()->hide();
      it.value()->deleteLater();
      it = _built.erase(it);
    } else {
      ++it;
    }
  }
  const int inner = std::max(0, _width - _insets.left() - _insets.right());
  for (int n = from; n < to; ++n) {
    QWidget* w = _built.value(n);
    if (!w) {
      if (!buildRow) break;
      w = buildRow(n);
      // A null row leaves a gap and is asked for again at the next place().
      if (!w) continue;
      w->setParent(viewport());
      _built.insert(n, w);
      w->show();
    }
    // Undoes the sums of measure(): in its example row 0 is 68 - 10 - 8 = 50 and row 1 is 130 - 68
    // - 12 = 50.
    const int height = _tops[n + 1] - _tops[n] - (n + 1 < _count ? _spacing : 0) -
                       (n + 1 == _count ? _insets.bottom() : 0);
    w->setGeometry(_insets.left(), _tops[n] - top, inner, height);
  }
}

void LazyRowList::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  measure();
  place();
}

void LazyRowList::scrollContentsBy(int, int) { place(); }

// Later calls only swap the action, so the object returned by pull() stays the same.
void LazyRowList::setOnRefresh(PullRefresh::Action onRefresh) {
  if (_pull)
    _pull->setOnRefresh(std::move(onRefresh));
  else
    _pull = new PullRefresh(this, std::move(onRefresh));
}

bool LazyRowList::eventFilter(QObject* watched, QEvent* event) {
  // The header's content changed its size (a state line came or went).
  if (watched == _header && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::ShowToParent ||
                             event->type() == QEvent::HideToParent)) {
    // The header's height is read only when the table is rebuilt, and the unchanged width alone
    // would not cause that.
    _width = -1;
    measure();
    place();
  }
  return QAbstractScrollArea::eventFilter(watched, event);
}

bool LazyRowList::viewportEvent(QEvent* event) {
  // Without a header a layout request changes nothing here, since row heights come from rowHeight
  // alone.
  if (event->type() == QEvent::LayoutRequest && _header) _width = -1;
  if (event->type() == QEvent::Resize || (event->type() == QEvent::LayoutRequest && _header)) {
    measure();
    place();
  }
  return QAbstractScrollArea::viewportEvent(event);
}

}  // namespace zr
