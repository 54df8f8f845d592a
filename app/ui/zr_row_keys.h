// The keyboard's row of a list drawn row by row (a ZrAccessibleRows widget):
// which row it is on, the arrows, Home, End and the page keys moving it, the
// enclosing scroll area brought to it, and assistive technology told of it.
// The list keeps one, forwards its key and focus-in events, and answers
// accessibleFocusedRow() with focusedRow().
#pragma once

#include <QRect>

class QKeyEvent;
class QPainter;
class QWidget;

namespace zr {

class ZrAccessibleRows;

class ZrRowKeys {
 public:
  // `list` is the widget that is also `rows`.
  ZrRowKeys(QWidget* list, ZrAccessibleRows* rows);

  int current() const { return _current; }
  // The row while the list has focus, else -1.
  int focusedRow() const;
  // Moves to `row` (kept within the rows; -1 when there are none), brings it
  // into view and tells assistive technology while the list has focus.
  void setCurrent(int row);
  // Puts the keyboard on `row` without telling anyone: the rows changed
  // under it (a list filtered, reordered or refreshed), the user did not move.
  void keep(int row);
  // The arrows, Home, End, Page Up and Page Down; false for other keys.
  bool handleKey(QKeyEvent* e);
  // Call from the list's focusInEvent: the first row when none was current,
  // and the row told to assistive technology after the list's own focus
  // event (which Qt sends once the handler returns).
  void focusIn();
  // Outlines the keyboard's row while the list has focus.
  void paint(QPainter& p, qreal radius = 8) const;

 private:
  void tell() const;
  void repaint(int row) const;

  QWidget* _list;
  ZrAccessibleRows* _rows;
  int _current = -1;
};

}  // namespace zr
