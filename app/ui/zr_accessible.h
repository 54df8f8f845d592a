// What assistive technology sees of the controls this app paints itself,
// and how it operates them. A custom-painted control derives from one of the
// two mixins below beside QWidget and calls zrAccessibleInstall() in its
// constructor; it then reaches screen readers with its real role (check box,
// button, tab), its state and its press or toggle action, instead of as a
// plain filler whose only action is focus. A painted list derives from
// ZrAccessibleRows so that each of its rows can be read.
#pragma once

#include <QAccessible>
#include <QRect>
#include <QString>

class QWidget;

namespace zr {

// One control: a tick box or switch (role CheckBox, checkable), or a
// tappable row, card or chip (role Button).
class ZrAccessibleControl {
 public:
  virtual ~ZrAccessibleControl() = default;
  // NoRole leaves the widget to Qt's plain interface (such as a card without
  // a tap action).
  virtual QAccessible::Role accessibleRole() const = 0;
  virtual bool accessibleCheckable() const { return false; }
  virtual bool accessibleChecked() const { return false; }
  // What a click does: the press of a button, the toggle of a check box.
  virtual void accessiblePress() = 0;
};

// A painted row of tabs: one child of role PageTab per tab, with its label,
// whether it is the selected one, and a press action that selects it.
class ZrAccessibleTabs {
 public:
  virtual ~ZrAccessibleTabs() = default;
  virtual int accessibleTabCount() const = 0;
  virtual QString accessibleTabLabel(int index) const = 0;
  virtual QRect accessibleTabRect(int index) const = 0;  // in the widget's coordinates
  virtual int accessibleCurrentTab() const = 0;
  virtual void accessiblePressTab(int index) = 0;
};

// A list painted row by row (no widget per row): one child of role
// ListItem per row, named by what the row shows in reading order, with a
// press action that opens it.
class ZrAccessibleRows {
 public:
  virtual ~ZrAccessibleRows() = default;
  virtual int accessibleRowCount() const = 0;
  virtual QString accessibleRowText(int row) const = 0;
  virtual QRect accessibleRowRect(int row) const = 0;  // in the widget's coordinates
  virtual void accessiblePressRow(int row) = 0;
  // The row the keyboard is on while the list has focus, -1 for none (a
  // list without keyboard rows leaves this).
  virtual int accessibleFocusedRow() const { return -1; }
};

// Installs, once, the factory that gives those widgets their interfaces.
void zrAccessibleInstall();

// Tells assistive technology that a control's checked state changed.
void zrAccessibleCheckedChanged(QWidget* control);

}  // namespace zr
