// What reaches assistive technology beyond the widgets' own interfaces: the
// one filter every accessibility event passes before the platform's bridge,
// spoken notices, field errors and the roles of the toolkit's plain widgets.
//
// zrAccessibleGuard() installs, once per process and again on top of any
// handler installed since:
// - the event filter: a field that hides its input (a password) never sends
//   its characters; its text events carry one "•" per character. A field's
//   caret event that comes before the field's focus event is held back until
//   that focus event went out, so a screen reader announces the field's name
//   and role when it takes focus.
// - the interfaces: a frame is a plain group (role Grouping, never the
//   "frame" of a window); a push button, check box or radio button presses
//   through its click, so its toggle action runs what a tap runs and its
//   checked state stays whatever the screen sets from its model.
#pragma once

#include <QAccessible>
#include <QList>
#include <QString>

class QLineEdit;
class QWidget;

namespace zr {

void zrAccessibleGuard();

// Makes `field` a secret field: input shown as "•", no completion or
// prediction, and nothing it holds reaches assistive technology.
void zrMakeSecretField(QLineEdit* field);

// Speaks `text` once through a notice in `near`'s window (a screen's title
// when it opens, an error when it appears). Nothing for an empty text.
void zrAnnounce(QWidget* near, const QString& text);

// A field's error: the field's accessible description, announced when it
// appears or changes; an empty text clears it quietly.
void zrSetFieldError(QWidget* field, const QString& error);

// Names `widget` by the text of `key` now and again after every change of
// language (a screen above the shell outlives it).
void zrSetAccessibleNameKey(QWidget* widget, const QString& key);

// Sets Tab to run through `parts` in this order: a part that takes no
// focus itself stands for the controls inside it, in their present order.
void zrChainTabOrder(const QList<QWidget*>& parts);

// The role a button reports instead of its own: PageTab for a tab drawn as a
// button, RadioButton for one chip of a set (its checked state is then read
// as selected).
void zrSetAccessibleRole(QWidget* button, QAccessible::Role role);

}  // namespace zr
