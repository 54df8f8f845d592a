/*
 * Gives Qt accessibility interfaces to widgets that paint their own content. Qt calls factory()
 * for a widget, which looks for one of three mixins and picks an interface; that interface asks
 * the mixin on each call instead of keeping a copy, so what is read follows the widget's present
 * state. Painted tabs and rows are not QObjects, so their lists create an interface for each on
 * demand, register it with Qt and hold its id until the list interface is destroyed. Presses go
 * the other way, from doAction() to the mixin.
 */
#include "ui/zr_accessible.h"

#include "ui/bottom_sheet.h"
#include "ui/zr_accessible_events.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleInterface>
#include <QAccessibleStateChangeEvent>
#include <QLabel>
#include <QTextDocument>

#include <algorithm>

namespace zr {

namespace {

// What a tappable card or row shows, in reading order (line by line, each
// line left to right): the texts of its visible labels, joined by ", ".
QString shownTexts(QWidget* widget) {
  struct Piece {
    QRect at;
    QString text;
  };
  QList<Piece> pieces;
  for (QLabel* l : widget->findChildren<QLabel*>()) {
    // Visibility is judged relative to the card, so its labels count even while the card itself is
    // not on screen.
    if (!l->isVisibleTo(widget)) continue;
    QString text = l->text();
    // Markup is turned into plain text, as a reader would otherwise speak the tags. AutoText has
    // to be tested because the label decides by content.
    if (l->textFormat() == Qt::RichText || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(text))) {
      QTextDocument doc;
      doc.setHtml(text);
      text = doc.toPlainText();
    }
    text = text.simplified();
    if (!text.isEmpty()) pieces.append({QRect(l->mapTo(widget, QPoint(0, 0)), l->size()), text});
  }
  std::stable_sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) { return a.at.top() < b.at.top(); });
  // A label that overlaps the line's height stands on that line.
  QStringList texts;
  // Each pass takes one line. With tops 0, 4 and 24 and heights of 20, the first label has bottom
  // 19; the second starts at 4, above 19, and joins, which moves the bottom to 23; the third
  // starts at 24 and opens the next line. Only then is the line sorted by left edge, since the
  // sort by top may have put a right-hand label first.
  for (qsizetype start = 0; start < pieces.size();) {
    qsizetype end = start + 1;
    int bottom = pieces[start].at.bottom();
    while (end < pieces.size() && pieces[end].at.top() < bottom) bottom = std::max(bottom, pieces[end++].at.bottom());
    std::stable_sort(pieces.begin() + start, pieces.begin() + end,
                     [](const Piece& a, const Piece& b) { return a.at.left() < b.at.left(); });
    for (qsizetype i = start; i < end; ++i) texts << pieces[i].text;
    start = end;
  }
  return texts.join(QStringLiteral(", "));
}

class ControlInterface : public QAccessibleWidget {
 public:
  ControlInterface(QWidget* widget, ZrAccessibleControl* control)
      : QAccessibleWidget(widget, control->accessibleRole()), _control(control) {}

  // Asked afresh, so a control may change its role after this interface was made.
  QAccessible::Role role() const override { return _control->accessibleRole(); }

  // A control without a name of its own reads as what it shows.
  QString text(QAccessible::Text t) const override {
    QString text = QAccessibleWidget::text(t);
    if (t == QAccessible::Name && text.isEmpty()) text = shownTexts(widget());
    return text;
  }

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    if (_control->accessibleCheckable()) {
      s.checkable = true;
      s.checked = _control->accessibleChecked();
    }
    return s;
  }

  // Toggle is listed ahead of press for a checkable control. The base class adds its own, such as
  // setting focus, and a name already listed is not repeated.
  QStringList actionNames() const override {
    QStringList names;
    if (_control->accessibleCheckable()) names << toggleAction();
    names << pressAction();
    for (const QString& n : QAccessibleWidget::actionNames())
      if (!names.contains(n)) names << n;
    return names;
  }

  // Press and toggle both end in accessiblePress(), which for a check box is the toggle. On a
  // disabled control they are swallowed here and do not reach the base class.
  void doAction(const QString& name) override {
    if (name == pressAction() || name == toggleAction()) {
      if (widget()->isEnabled()) _control->accessiblePress();
      return;
    }
    QAccessibleWidget::doAction(name);
  }

 private:
  ZrAccessibleControl* _control;  // the widget itself
};

// The mixins are not QObjects, so qobject_cast cannot find them. dynamic_cast crosses from the
// QWidget base to the mixin base of the same object, and gives null when there is none.
ZrAccessibleTabs* tabsOf(QWidget* widget) { return dynamic_cast<ZrAccessibleTabs*>(widget); }

// One painted tab; owned by the accessibility registry, created by its list.
class TabInterface : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  TabInterface(QWidget* bar, int index) : _bar(bar), _index(index) {}

  // The index is fixed but the bar may change: when five tabs become three, the interface for
  // index 4 turns invalid, and it is valid again if the bar grows back. The methods that ask the
  // bar about this tab test this first, which also covers a destroyed bar, since _bar is then
  // null.
  bool isValid() const override {
    ZrAccessibleTabs* tabs = _bar ? tabsOf(_bar) : nullptr;
    return tabs && _index < tabs->accessibleTabCount();
  }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return _bar ? _bar->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override {
    return _bar ? QAccessible::queryAccessibleInterface(_bar.data()) : nullptr;
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }

  QString text(QAccessible::Text t) const override {
    if (t != QAccessible::Name || !isValid()) return {};
    return tabsOf(_bar)->accessibleTabLabel(_index);
  }
  void setText(QAccessible::Text, const QString&) override {}

  QRect rect() const override {
    if (!isValid()) return {};
    const QRect r = tabsOf(_bar)->accessibleTabRect(_index);
    return QRect(_bar->mapToGlobal(r.topLeft()), r.size());
  }
  QAccessible::Role role() const override { return QAccessible::PageTab; }
  QAccessible::State state() const override {
    QAccessible::State s;
    if (!isValid()) {
      s.invalid = true;
      return s;
    }
    s.selectable = true;
    s.selected = tabsOf(_bar)->accessibleCurrentTab() == _index;
    s.invisible = !_bar->isVisible();
    s.disabled = !_bar->isEnabled();
    return s;
  }

  // Qt reaches the actions through this cast. The static_cast is needed because the action base
  // lies at a different address inside the object, which a plain void pointer to this would miss.
  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
  }
  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& name) override {
    if (name == pressAction() && isValid() && _bar->isEnabled()) tabsOf(_bar)->accessiblePressTab(_index);
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  QPointer<QWidget> _bar;
  int _index;
};

// factory() makes this only for widgets on which tabsOf() succeeds; childCount() relies on that
// and does not test for null.
class TabListInterface : public QAccessibleWidget {
 public:
  explicit TabListInterface(QWidget* bar) : QAccessibleWidget(bar, QAccessible::PageTabList) {}
  ~TabListInterface() override {
    // The tab interfaces have no QObject whose destruction would remove them from the registry, so
    // they are deleted here by id.
    for (QAccessible::Id id : std::as_const(_tabs)) QAccessible::deleteAccessibleInterface(id);
  }

  int childCount() const override { return tabsOf(widget())->accessibleTabCount(); }
  // The first request creates and registers the tab's interface, and later ones return the same
  // object. The range check comes first, so an index beyond the present count gives null even if
  // its interface exists.
  QAccessibleInterface* child(int index) const override {
    if (index < 0 || index >= childCount()) return nullptr;
    if (auto it = _tabs.constFind(index); it != _tabs.constEnd())
      return QAccessible::accessibleInterface(*it);
    auto* tab = new TabInterface(widget(), index);
    _tabs.insert(index, QAccessible::registerAccessibleInterface(tab));
    return tab;
  }
  // Only tabs already handed out by child() can match; anything else gives -1.
  int indexOfChild(const QAccessibleInterface* child) const override {
    for (auto it = _tabs.constBegin(); it != _tabs.constEnd(); ++it)
      if (QAccessible::accessibleInterface(it.value()) == child) return it.key();
    return -1;
  }
  // x and y are screen coordinates, as is the rect() of a tab, so no mapping is needed. The search
  // creates the interfaces of the tabs it passes.
  QAccessibleInterface* childAt(int x, int y) const override {
    for (int i = 0; i < childCount(); ++i) {
      QAccessibleInterface* tab = child(i);
      if (tab && tab->rect().contains(x, y)) return tab;
    }
    return nullptr;
  }

 private:
  // From tab index to registry id. It is mutable because child() is const in Qt's interface and
  // yet fills it.
  mutable QHash<int, QAccessible::Id> _tabs;
};

ZrAccessibleRows* rowsOf(QWidget* widget) { return dynamic_cast<ZrAccessibleRows*>(widget); }

// One painted row; owned by the accessibility registry, created by its list.
class RowInterface : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  RowInterface(QWidget* list, int index) : _list(list), _index(index) {}

  // As with tabs, a row that drops out of the count turns invalid without being deleted, and
  // callers may still hold it.
  bool isValid() const override {
    ZrAccessibleRows* rows = _list ? rowsOf(_list) : nullptr;
    return rows && _index < rows->accessibleRowCount();
  }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return _list ? _list->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override {
    return _list ? QAccessible::queryAccessibleInterface(_list.data()) : nullptr;
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }

  QString text(QAccessible::Text t) const override {
    if (t != QAccessible::Name || !isValid()) return {};
    return rowsOf(_list)->accessibleRowText(_index);
  }
  void setText(QAccessible::Text, const QString&) override {}

  QRect rect() const override {
    if (!isValid()) return {};
    const QRect r = rowsOf(_list)->accessibleRowRect(_index);
    return QRect(_list->mapToGlobal(r.topLeft()), r.size());
  }
  QAccessible::Role role() const override { return QAccessible::ListItem; }
  QAccessible::State state() const override {
    QAccessible::State s;
    if (!isValid()) {
      s.invalid = true;
      return s;
    }
    s.focusable = _list->focusPolicy() != Qt::NoFocus;
    // An index is at least 0, so the -1 of a list without a current row matches no row.
    s.focused = rowsOf(_list)->accessibleFocusedRow() == _index;
    // A row scrolled or clipped out of view reads as invisible although its list is visible; both
    // rectangles are in the list's coordinates.
    s.invisible = !_list->isVisible() || !_list->visibleRegion().intersects(rowsOf(_list)->accessibleRowRect(_index));
    s.disabled = !_list->isEnabled();
    return s;
  }

  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
  }
  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& name) override {
    if (name == pressAction() && isValid() && _list->isEnabled()) rowsOf(_list)->accessiblePressRow(_index);
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  QPointer<QWidget> _list;
  int _index;
};

// Works like TabListInterface. Interfaces are made only for rows that are asked for, so a long
// list costs little until it is read through.
class RowListInterface : public QAccessibleWidget {
 public:
  explicit RowListInterface(QWidget* list) : QAccessibleWidget(list, QAccessible::List) {}
  ~RowListInterface() override {
    for (QAccessible::Id id : std::as_const(_rows)) QAccessible::deleteAccessibleInterface(id);
  }

  int childCount() const override { return rowsOf(widget())->accessibleRowCount(); }
  QAccessibleInterface* child(int index) const override {
    if (index < 0 || index >= childCount()) return nullptr;
    if (auto it = _rows.constFind(index); it != _rows.constEnd())
      return QAccessible::accessibleInterface(*it);
    auto* row = new RowInterface(widget(), index);
    _rows.insert(index, QAccessible::registerAccessibleInterface(row));
    return row;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    for (auto it = _rows.constBegin(); it != _rows.constEnd(); ++it)
      if (QAccessible::accessibleInterface(it.value()) == child) return it.key();
    return -1;
  }
  // The point is mapped into the list once and tested against the row rectangles, so only the row
  // that is hit gets an interface.
  QAccessibleInterface* childAt(int x, int y) const override {
    const QPoint local = widget()->mapFromGlobal(QPoint(x, y));
    for (int i = 0; i < childCount(); ++i)
      if (rowsOf(widget())->accessibleRowRect(i).contains(local)) return child(i);
    return nullptr;
  }

 private:
  mutable QHash<int, QAccessible::Id> _rows;
};

// Returning null lets Qt go on to the other factories and to the widget's base classes. That is
// how a control with NoRole ends up with a plain interface.
QAccessibleInterface* factory(const QString&, QObject* object) {
  auto* widget = qobject_cast<QWidget*>(object);
  if (!widget) return nullptr;
  if (auto* control = dynamic_cast<ZrAccessibleControl*>(widget))
    return control->accessibleRole() == QAccessible::NoRole ? nullptr
                                                             : new ControlInterface(widget, control);
  if (tabsOf(widget)) return new TabListInterface(widget);
  if (rowsOf(widget)) return new RowListInterface(widget);
  // A sheet takes focus when it opens: it reads as a dialog with its title.
  if (qobject_cast<BottomSheet*>(widget)) return new QAccessibleWidget(widget, QAccessible::Dialog);
  return nullptr;
}

}  // namespace

// Qt asks the factory installed last first, so the guard's goes in before this one and the mixins
// get the first say. The guard call stands outside the static and therefore runs on each call,
// which renews its event handler; the factory is installed once.
void zrAccessibleInstall() {
  zrAccessibleGuard();
  static const bool installed = [] {
    QAccessible::installFactory(factory);
    return true;
  }();
  (void)installed;
}

// The flag in the event says which part of the state changed, not its new value. Listeners read
// the value back through state(), so call this after the control has switched.
void zrAccessibleCheckedChanged(QWidget* control) {
  if (!QAccessible::isActive()) return;
  QAccessible::State changed;
  changed.checked = true;
  QAccessibleStateChangeEvent event(control, changed);
  QAccessible::updateAccessibility(&event);
}

}  // namespace zr
