// Accessibility helpers for widget tests: what a screen reader would be
// told (the events on their way to the platform's bridge, after the app's
// own event filter) and what it finds when it walks a screen by Tab.
//
// - AccessibleEventLog: records every accessibility event while it lives.
//   Installed below the app's filter, so it sees exactly what the bridge
//   would: texts of secret fields masked, a field's focus before its caret.
// - accessibleNameFault(name): why a name is no use to a listener ("" when
//   it is fine): empty, an identifier like "back_btn" or "send btn", or no
//   word at all (an emoji shown as one is read as its name: a word).
// - tabStops(root): the widgets Tab visits inside `root`, in order (shown,
//   or shown once the window is; enabled; not handing focus to a proxy).
// - focusStopFault(widget): why a Tab stop is no use to a listener ("" when
//   it is fine): no interface, a name fault, or a role that reads as a bare
//   container (a window frame, a group, a filler or a layered pane).
// - focusStopFaults(root): each of root's Tab stops with its fault.
// - waitSettled(window, requests): waits until for 300 ms neither the
//   number of requests (as counted by `requests`) nor of visible widgets
//   changed, so a screen has loaded what it shows.
// - runInAccessibilitySession(argc, argv): from a test's main, before the
//   application exists: runs the test program again on a private X server
//   (xcb) inside a private session bus with the accessibility bus started
//   and the toolkit's AT-SPI bridge switched on, as under a screen reader.
//   Returns -1 when already inside such a session (then run the tests),
//   else never returns (or 127 when it cannot start the session).
// - face(object): its accessible interface.
// - pressAccessibly(widget): runs the first action of its interface (toggle
//   for a check box, else press), as a screen reader's "activate" does.
// - act(interface, action): runs the named action, failing the test when the
//   interface does not offer it.
// - tabIntoRows(rows): Tab into a painted row list lands on its first row and
//   Down moves to the second, each read as focused in turn (check
//   QTest::currentTestFailed() after it).
#pragma once

#include "test_util.h"
#include "ui/zr_accessible_events.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleInterface>
#include <QElapsedTimer>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <QWidget>

#include <functional>
#include <vector>

#include <unistd.h>

namespace zr::test {

struct AccessibleEventRecord {
  QAccessible::Event type;
  QPointer<QObject> object;
  QAccessible::Role role = QAccessible::NoRole;
  QString name;
  QString description;
  QString text;  // what a text or value event carries
  int child = -1;  // the child the event is about (a list's row), -1 for the object itself
  bool checked = false;
};

class AccessibleEventLog {
 public:
  AccessibleEventLog() {
    QAccessible::setActive(true);
    current() = this;
    QAccessible::installUpdateHandler(&record);
    zrAccessibleGuard();  // the app's filter on top, handing on to the log
  }
  ~AccessibleEventLog() {
    current() = nullptr;
    QAccessible::installUpdateHandler(nullptr);
    zrAccessibleGuard();
  }
  AccessibleEventLog(const AccessibleEventLog&) = delete;
  AccessibleEventLog& operator=(const AccessibleEventLog&) = delete;

  const QList<AccessibleEventRecord>& events() const { return _events; }
  void clear() { _events.clear(); }

  // Every text a text or value event carried.
  QStringList texts() const {
    QStringList out;
    for (const auto& e : _events)
      if (!e.text.isEmpty()) out << e.text;
    return out;
  }
  // The names of the notices shown (what zrAnnounce speaks), in order.
  QStringList announcements() const {
    QStringList out;
    for (const auto& e : _events)
      if (e.type == QAccessible::ObjectShow && e.role == QAccessible::Notification) out << e.name;
    return out;
  }
  // Index of the first event of `type` for `object` (any object when null), -1 for none.
  qsizetype indexOf(QAccessible::Event type, const QObject* object = nullptr, qsizetype from = 0) const {
    for (qsizetype i = from; i < _events.size(); ++i)
      if (_events[i].type == type && (!object || _events[i].object == object)) return i;
    return -1;
  }
  // The records of the events of `type`, in order.
  QList<AccessibleEventRecord> eventsOf(QAccessible::Event type) const {
    QList<AccessibleEventRecord> out;
    for (const auto& e : _events)
      if (e.type == type) out << e;
    return out;
  }
  QList<AccessibleEventRecord> focusEvents() const { return eventsOf(QAccessible::Focus); }
  // Every event as type/role/name/child, for a failure's message.
  QString describe() const {
    QStringList out;
    for (const auto& e : _events)
      out << QStringLiteral("%1/%2/%3/%4").arg(int(e.type)).arg(int(e.role)).arg(e.name).arg(e.child);
    return out.join(QStringLiteral(" | "));
  }

 private:
  static AccessibleEventLog*& current() {
    static AccessibleEventLog* log = nullptr;
    return log;
  }
  static void record(QAccessibleEvent* event) {
    AccessibleEventLog* log = current();
    if (!log) return;
    AccessibleEventRecord r;
    r.type = event->type();
    r.object = event->object();
    r.child = event->child();
    if (QAccessibleInterface* a = event->accessibleInterface()) {
      r.role = a->role();
      r.name = a->text(QAccessible::Name);
      r.description = a->text(QAccessible::Description);
      r.checked = a->state().checked;
    }
    switch (event->type()) {
      case QAccessible::TextInserted:
        r.text = static_cast<QAccessibleTextInsertEvent*>(event)->textInserted();
        break;
      case QAccessible::TextRemoved:
        r.text = static_cast<QAccessibleTextRemoveEvent*>(event)->textRemoved();
        break;
      case QAccessible::TextUpdated: {
        auto* u = static_cast<QAccessibleTextUpdateEvent*>(event);
        r.text = u->textRemoved() + u->textInserted();
        break;
      }
      case QAccessible::ValueChanged:
        r.text = static_cast<QAccessibleValueChangeEvent*>(event)->value().toString();
        break;
      default:
        break;
    }
    log->_events << r;
  }

  QList<AccessibleEventRecord> _events;
};

inline QAccessibleInterface* face(QObject* o) { return QAccessible::queryAccessibleInterface(o); }

inline QString accessibleNameFault(const QString& name) {
  static const QRegularExpression identifier(QStringLiteral("^[a-z][a-z0-9_ ]*$"));
  // A word: a letter, or an emoji shown as one (a screen reader speaks its
  // name); a bare symbol such as "×", "›" or "☰" is no word.
  static const QRegularExpression letter(
      QStringLiteral("\\p{L}|\\p{Emoji_Presentation}|\\p{Extended_Pictographic}\\x{FE0F}"));
  const QString n = name.trimmed();
  if (n.isEmpty()) return QStringLiteral("no name");
  if (identifier.match(n).hasMatch()) return QStringLiteral("an identifier");
  if (!letter.match(n).hasMatch()) return QStringLiteral("no word");
  return {};
}

inline bool isTabStop(QWidget* w, QWidget* root) {
  return (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(root->window()) && w->isEnabled() &&
         !w->focusProxy() && (w == root || root->isAncestorOf(w));
}

inline QList<QWidget*> tabStops(QWidget* root) {
  QList<QWidget*> out;
  QWidget* w = root;
  do {
    if (isTabStop(w, root)) out << w;
    w = w->nextInFocusChain();
  } while (w && w != root);
  return out;
}

inline QString describeWidget(QWidget* w) {
  QAccessibleInterface* a = face(w);
  return QStringLiteral("%1 %2 \"%3\" role 0x%4")
      .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(),
           a ? a->text(QAccessible::Name) : QString(), QString::number(a ? a->role() : 0, 16));
}

inline QString focusStopFault(QWidget* w) {
  QAccessibleInterface* a = face(w);
  if (!a) return QStringLiteral("no interface");
  QString fault = accessibleNameFault(a->text(QAccessible::Name));
  switch (a->role()) {
    case QAccessible::NoRole:
    case QAccessible::Client:
    case QAccessible::Border:
    case QAccessible::Grouping:
    case QAccessible::Pane:
    case QAccessible::LayeredPane:
      fault += QStringLiteral(" container role");
      break;
    default:
      break;
  }
  return fault.trimmed();
}

inline QStringList focusStopFaults(QWidget* root) {
  QStringList out;
  for (QWidget* w : tabStops(root))
    if (const QString fault = focusStopFault(w); !fault.isEmpty()) out << describeWidget(w) + QStringLiteral(": ") + fault;
  return out;
}

inline bool waitSettled(QWidget* window, const std::function<qsizetype()>& requests, int timeoutMs = 10000) {
  auto fingerprint = [&] {
    int shown = 0;
    for (QWidget* w : window->findChildren<QWidget*>()) shown += w->isVisibleTo(window) ? 1 : 0;
    return qMakePair(requests(), shown);
  };
  auto last = fingerprint();
  QElapsedTimer same;
  same.start();
  return waitUntil([&] {
    const auto now = fingerprint();
    if (now != last) {
      last = now;
      same.restart();
    }
    return same.elapsed() >= 300;
  }, timeoutMs);
}

inline int runInAccessibilitySession(int argc, char** argv) {
  if (qEnvironmentVariableIsSet("ZR_A11Y_SESSION")) return -1;
  static const char* script =
      "/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 & launcher=$!\n"
      "trap 'kill $launcher 2>/dev/null' EXIT\n"
      "i=0; until dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress"
      " >/dev/null 2>&1; do i=$((i+1)); [ $i -gt 200 ] && exit 127; sleep 0.05; done\n"
      "ZR_A11Y_SESSION=1 QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 "
      "xvfb-run -a -s '-screen 0 1600x1000x24' \"$0\" \"$@\"\n";
  std::vector<char*> args{const_cast<char*>("dbus-run-session"), const_cast<char*>("--"),
                          const_cast<char*>("sh"), const_cast<char*>("-c"), const_cast<char*>(script)};
  for (int i = 0; i < argc; ++i) args.push_back(argv[i]);
  args.push_back(nullptr);
  execvp(args[0], args.data());
  return 127;
}

inline bool pressAccessibly(QWidget* w) {
  QAccessibleInterface* a = face(w);
  QAccessibleActionInterface* act = a ? a->actionInterface() : nullptr;
  if (!act || act->actionNames().isEmpty()) return false;
  act->doAction(act->actionNames().first());
  return true;
}

inline void act(QAccessibleInterface* target, const QString& action) {
  QVERIFY(target);
  QAccessibleActionInterface* actions = target->actionInterface();
  QVERIFY(actions);
  QVERIFY2(actions->actionNames().contains(action), qPrintable(actions->actionNames().join(',')));
  actions->doAction(action);
}

template <typename Rows>
void tabIntoRows(Rows* rows) {
  QAccessibleInterface* list = face(rows);
  QVERIFY(list);
  rows->setFocus(Qt::TabFocusReason);
  QVERIFY(waitUntil([&] { return rows->hasFocus(); }));
  QCOMPARE(rows->currentRow(), 0);
  QVERIFY(list->child(0)->state().focused);
  QTest::keyClick(rows, Qt::Key_Down);
  QCOMPARE(rows->currentRow(), 1);
  QVERIFY(list->child(1)->state().focused);
  QVERIFY(!list->child(0)->state().focused);
}

}  // namespace zr::test
