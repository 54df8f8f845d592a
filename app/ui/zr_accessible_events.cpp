/*
 * Adjusts what Qt's own widgets tell assistive technology and offers helpers for names, errors,
 * tab order and spoken notices. zrAccessibleGuard() installs two things: a factory with better
 * interfaces for buttons, frames and the notice widget, and guardFilter(), through which
 * accessibility events then pass. The filter replaces text from hidden fields with bullets and
 * puts a field's focus event ahead of its caret event, then hands on to the handler below it.
 * zrAnnounce() collects texts per window and speaks them through a tiny widget on the next turn of
 * the event loop.
 */
#include "ui/zr_accessible_events.h"

#include "core/l10n.h"
#include "core/tr.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QCheckBox>
#include <QFrame>
#include <QHash>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QWidget>

namespace zr {

namespace {

// Dynamic property written by zrSetAccessibleRole() and read by GuardButtonInterface::role().
constexpr const char* kRoleProperty = "zrAccessibleRole";
constexpr const char* kAnnouncerName = "zrAnnouncer";

// The length is kept so that change positions in the event still fit: "abc" becomes three bullets.
QString maskBullets(qsizetype n) { return QString(n, QChar(0x2022)); }

// Every echo mode but Normal counts as hidden, including the one that shows the text while it is
// edited.
bool guardHidesInput(QObject* object) {
  auto* field = qobject_cast<QLineEdit*>(object);
  return field && field->echoMode() != QLineEdit::Normal;
}

QAccessible::UpdateHandler guardBelow = nullptr;  // the handler installed before the guard
void guardFilter(QAccessibleEvent* event);

// Hands an event on to what would have had it without the guard.
void handOn(QAccessibleEvent* event) {
  if (guardBelow) {
    guardBelow(event);
    return;
  }
  // With no handler below, the event goes back to Qt's default route. The guard has to step aside
  // for that call, or updateAccessibility() would bring the event straight back here without end.
  QAccessible::installUpdateHandler(nullptr);
  QAccessible::updateAccessibility(event);
  QAccessible::installUpdateHandler(guardFilter);
}

// The focus announcement comes first: a field's caret event is held back until
// its focus event went out (or the event loop turned without one).
struct GuardHeldCaret {
  QPointer<QObject> object;
  int position = 0;
};
GuardHeldCaret heldCaret;
// The object of the last focus event handed on; a caret event for this object needs no holding.
QPointer<QObject> guardLastFocus;

// The slot is emptied before the event goes out, so an event raised meanwhile cannot send the same
// caret twice. If the field has been destroyed, the QPointer is null and its caret is dropped.
void releaseHeldCaret() {
  if (!heldCaret.object) return;
  QAccessibleTextCursorEvent caret(heldCaret.object.data(), heldCaret.position);
  heldCaret = {};
  handOn(&caret);
}

void guardFilter(QAccessibleEvent* event) {
  QObject* object = event->object();
  switch (event->type()) {
    case QAccessible::Focus: {
      handOn(event);
      guardLastFocus = object;
      if (heldCaret.object && heldCaret.object == object) releaseHeldCaret();
      return;
    }
    case QAccessible::TextCaretMoved: {
      auto* widget = qobject_cast<QWidget*>(object);
      // The field has focus but its focus event has not passed yet. Carets 3 and then 5 arriving
      // now leave one timer and position 5; the focus event sends 5 right after itself, and the
      // timer then finds nothing to do. A caret held for another field is sent first, as there is
      // room for only one.
      if (widget && widget->hasFocus() && guardLastFocus != object) {
        if (heldCaret.object && heldCaret.object != object) releaseHeldCaret();
        const bool scheduled = !heldCaret.object.isNull();
        heldCaret = {object, static_cast<QAccessibleTextCursorEvent*>(event)->cursorPosition()};
        if (!scheduled) QTimer::singleShot(0, [] { releaseHeldCaret(); });
        return;
      }
      break;
    }
    case QAccessible::TextInserted:
      // For hidden fields each text event is replaced by a new one with the same position and
      // length. Returning at once keeps the original from reaching handOn() below.
      if (guardHidesInput(object)) {
        auto* e = static_cast<QAccessibleTextInsertEvent*>(event);
        QAccessibleTextInsertEvent masked(object, e->changePosition(), maskBullets(e->textInserted().size()));
        handOn(&masked);
        return;
      }
      break;
    case QAccessible::TextRemoved:
      if (guardHidesInput(object)) {
        auto* e = static_cast<QAccessibleTextRemoveEvent*>(event);
        QAccessibleTextRemoveEvent masked(object, e->changePosition(), maskBullets(e->textRemoved().size()));
        handOn(&masked);
        return;
      }
      break;
    case QAccessible::TextUpdated:
      if (guardHidesInput(object)) {
        auto* e = static_cast<QAccessibleTextUpdateEvent*>(event);
        QAccessibleTextUpdateEvent masked(object, e->changePosition(), maskBullets(e->textRemoved().size()),
                                          maskBullets(e->textInserted().size()));
        handOn(&masked);
        return;
      }
      break;
    case QAccessible::ValueChanged:
      if (guardHidesInput(object)) {
        auto* e = static_cast<QAccessibleValueChangeEvent*>(event);
        QAccessibleValueChangeEvent masked(object, maskBullets(e->value().toString().size()));
        handOn(&masked);
        return;
      }
      break;
    default:
      break;
  }
  handOn(event);
}

// A frame is a plain group: the toolkit's "frame" role reads as a window.
class GuardGroupInterface : public QAccessibleWidget {
 public:
  explicit GuardGroupInterface(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Grouping) {}
};

// The notice zrAnnounce speaks through.
class GuardAnnouncerInterface : public QAccessibleWidget {
 public:
  explicit GuardAnnouncerInterface(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Notification) {}
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.focusable = false;
    return s;
  }
};

// A push button, check box or radio button whose every action is its click.
class GuardButtonInterface : public QAccessibleWidget {
 public:
  explicit GuardButtonInterface(QAbstractButton* button) : QAccessibleWidget(button, QAccessible::Button) {}

  QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }

  // A role set by zrSetAccessibleRole() wins over the button's class and checkable flag. It is
  // looked up on each call, so it can be set after the interface exists.
  QAccessible::Role role() const override {
    const QVariant own = widget()->property(kRoleProperty);
    if (own.isValid()) return static_cast<QAccessible::Role>(own.toInt());
    if (qobject_cast<QCheckBox*>(widget())) return QAccessible::CheckBox;
    if (qobject_cast<QRadioButton*>(widget())) return QAccessible::RadioButton;
    // As the toolkit's own button reads: a checkable button is one choice of
    // several when its group is exclusive, else a check box.
    if (button()->isCheckable()) return button()->autoExclusive() ? QAccessible::RadioButton : QAccessible::CheckBox;
    return QAccessible::Button;
  }

  QString text(QAccessible::Text t) const override {
    QString text = QAccessibleWidget::text(t);
    if (t == QAccessible::Name && text.isEmpty()) {
      text = button()->text();
      // "&Save" reads "Save", "R&&D" reads "R&D".
      QString plain;
      for (qsizetype i = 0; i < text.size(); ++i) {
        // Skips the marker and keeps the character after it. An ampersand at the very end has
        // nothing to mark and stays.
        if (text[i] == QLatin1Char('&') && i + 1 < text.size()) ++i;
        plain += text[i];
      }
      text = plain;
      if (text.isEmpty()) text = widget()->toolTip();
    }
    return text;
  }

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    QAbstractButton* b = button();
    s.pressed = b->isDown();
    if (auto* push = qobject_cast<QPushButton*>(b); push && push->isDefault()) s.defaultButton = true;
    if (b->isCheckable()) {
      const QAccessible::Role r = role();
      // A tab reports being chosen as selected, not checked, and for the same reason actionNames()
      // offers it no toggle.
      if (r == QAccessible::PageTab) {
        s.selectable = true;
        s.selected = b->isChecked();
      } else {
        s.checkable = true;
        s.checked = b->isChecked();
      }
    }
    return s;
  }

  QStringList actionNames() const override {
    QStringList names;
    if (widget()->isEnabled()) {
      if (button()->isCheckable() && role() != QAccessible::PageTab) names << toggleAction();
      names << pressAction();
    }
    for (const QString& n : QAccessibleWidget::actionNames())
      if (!names.contains(n)) names << n;
    return names;
  }

  void doAction(const QString& name) override {
    if (name == pressAction() || name == toggleAction()) {
      // click() goes the way of a mouse click, so checkable buttons switch and the connected slots
      // run.
      if (widget()->isEnabled()) button()->click();
      return;
    }
    QAccessibleWidget::doAction(name);
  }
};

// Qt calls this with the widget's own class name and then with those of its base classes, up the
// chain. Comparing names thus still serves subclasses, but only after the factories had their
// chance at the more derived name. The cast to QAbstractButton holds because each of the four
// names is that class or derives from it.
QAccessibleInterface* guardFactory(const QString& className, QObject* object) {
  auto* widget = qobject_cast<QWidget*>(object);
  if (!widget) return nullptr;
  if (className == QLatin1String("QPushButton") || className == QLatin1String("QCheckBox") ||
      className == QLatin1String("QRadioButton") || className == QLatin1String("QAbstractButton"))
    return new GuardButtonInterface(static_cast<QAbstractButton*>(widget));
  if (className == QLatin1String("QFrame")) return new GuardGroupInterface(widget);
  if (className == QLatin1String("QWidget") && widget->objectName() == QLatin1String(kAnnouncerName))
    return new GuardAnnouncerInterface(widget);
  return nullptr;
}

}  // namespace

// May be called any number of times. The handler is installed on each call, which puts the guard
// back on top if another took its place. When the guard itself was on top, guardBelow stays as it
// is; storing guardFilter there would make handOn() call it forever.
void zrAccessibleGuard() {
  static const bool factoryInstalled = [] {
    QAccessible::installFactory(guardFactory);
    return true;
  }();
  (void)factoryInstalled;
  const QAccessible::UpdateHandler previous = QAccessible::installUpdateHandler(guardFilter);
  if (previous != guardFilter) guardBelow = previous;
}

// The echo mode is what guardHidesInput() tests, so from here on the field's text events carry
// bullets.
void zrMakeSecretField(QLineEdit* field) {
  zrAccessibleGuard();
  field->setEchoMode(QLineEdit::Password);
  field->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText |
                             Qt::ImhNoAutoUppercase);
}

namespace {

// What is to be announced in each window on the next turn of the event
// loop: notices raised together (two field errors of one submit) are spoken
// as one, in order, instead of each cutting off the one before.
QHash<QWidget*, QStringList>& pendingNotices() {
  static QHash<QWidget*, QStringList> pending;
  return pending;
}

void showSpokenNotice(QWidget* window, const QString& text) {
  auto* notice = window->findChild<QWidget*>(QLatin1String(kAnnouncerName), Qt::FindDirectChildrenOnly);
  if (!notice) {
    notice = new QWidget(window);
    // Named before it is first shown, because guardFactory() knows the notice by this name and Qt
    // keeps the interface it has once made.
    notice->setObjectName(QLatin1String(kAnnouncerName));
    notice->setAttribute(Qt::WA_TransparentForMouseEvents);
    notice->setFocusPolicy(Qt::NoFocus);
    notice->setGeometry(0, 0, 1, 1);
  }
  // Shown again with the new text: the "showing" change of a notice is
  // what a screen reader speaks.
  notice->hide();
  notice->setAccessibleName(text);
  notice->show();
  notice->raise();
}

}  // namespace

void zrAnnounce(QWidget* near, const QString& text) {
  if (!near || text.trimmed().isEmpty()) return;
  zrAccessibleGuard();
  QWidget* key = near->window();
  QStringList& texts = pendingNotices()[key];
  // An empty list means no timer is pending for this window, so only the first text of a turn
  // starts one. The raw pointer serves as key, so the entry is removed even if the window has
  // gone; the QPointer decides whether there is still a window to speak in.
  if (texts.isEmpty())
    QTimer::singleShot(0, [key, window = QPointer<QWidget>(key)] {
      const QStringList all = pendingNotices().take(key);
      if (window && !all.isEmpty()) showSpokenNotice(window, all.join(QLatin1Char(' ')));
    });
  // A text already waiting is not added again, so the same error on two fields is spoken once.
  if (!texts.contains(text)) texts << text;
}

// An unchanged error is not spoken again, so validation may call this repeatedly. An empty error
// clears the description silently, since zrAnnounce() ignores blank text.
void zrSetFieldError(QWidget* field, const QString& error) {
  if (!field) return;
  const QString was = field->accessibleDescription();
  if (was == error) return;
  field->setAccessibleDescription(error);
  zrAnnounce(field, error);
}

void zrSetAccessibleNameKey(QWidget* widget, const QString& key) {
  widget->setAccessibleName(zr::tr(key));
  // The widget is the connection's context, so the lambda goes with it and cannot run on a
  // destroyed widget.
  QObject::connect(&L10n::instance(), &L10n::changed, widget, [widget, key] { widget->setAccessibleName(zr::tr(key)); });
}

// A part that takes Tab focus is one stop; any other part stands for the focusable widgets inside
// it. Parts A, a row holding B and C, and D give the stops A, B, C, D and the links A-B, B-C and
// C-D.
void zrChainTabOrder(const QList<QWidget*>& parts) {
  QList<QWidget*> stops;
  for (QWidget* part : parts) {
    if (!part) continue;
    if (part->focusPolicy() & Qt::TabFocus) {
      stops << part;
      continue;
    }
    // The focus chain is a ring, so the walk ends on coming back to the part. Stops inside a part
    // keep their present order.
    for (QWidget* w = part->nextInFocusChain(); w && w != part; w = w->nextInFocusChain())
      if (part->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && !stops.contains(w)) stops << w;
  }
  // Linked only after all stops are collected, because setTabOrder() rewires the chain walked
  // above.
  for (qsizetype i = 1; i < stops.size(); ++i) QWidget::setTabOrder(stops[i - 1], stops[i]);
}

// Takes effect on widgets served by GuardButtonInterface, which reads the property.
void zrSetAccessibleRole(QWidget* button, QAccessible::Role role) {
  zrAccessibleGuard();
  button->setProperty(kRoleProperty, static_cast<int>(role));
}

}  // namespace zr
