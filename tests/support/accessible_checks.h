// Checks of what assistive technology gets from a screen: the widgets the
// keyboard stops at (each needs a name of words and a role that is not a
// bare container), and running an accessible action by name as a screen
// reader does.
#pragma once

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QRegularExpression>
#include <QStringList>
#include <QTest>
#include <QWidget>

namespace zr::test {

inline QAccessibleInterface* face(QObject* o) { return QAccessible::queryAccessibleInterface(o); }

// Runs an accessible action by name, as assistive technology does.
inline void act(QAccessibleInterface* target, const QString& action) {
  QVERIFY(target);
  QAccessibleActionInterface* actions = target->actionInterface();
  QVERIFY(actions);
  QVERIFY2(actions->actionNames().contains(action), qPrintable(actions->actionNames().join(',')));
  actions->doAction(action);
}

// Why a widget the keyboard stops at is no use to a listener, or "".
inline QString stopFault(QWidget* w) {
  QAccessibleInterface* a = face(w);
  if (!a) return QStringLiteral("no interface");
  const QString name = a->text(QAccessible::Name).trimmed();
  static const QRegularExpression identifier(QStringLiteral("^[a-z][a-z0-9_ ]*$"));
  if (name.isEmpty()) return QStringLiteral("no name");
  if (identifier.match(name).hasMatch()) return QStringLiteral("an identifier: ") + name;
  const QAccessible::Role role = a->role();
  if (role == QAccessible::Client || role == QAccessible::Grouping || role == QAccessible::Pane ||
      role == QAccessible::NoRole)
    return QStringLiteral("a container role for \"%1\"").arg(name);
  return {};
}

// Every shown, enabled widget Tab can reach inside `root`, with what is
// wrong with it; empty when all is well.
inline QStringList badStops(QWidget* root) {
  QStringList out;
  for (QWidget* w : root->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(root) || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus)) continue;
    const QString fault = stopFault(w);
    if (!fault.isEmpty())
      out << QStringLiteral("%1 %2: %3").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), fault);
  }
  return out;
}

}  // namespace zr::test
