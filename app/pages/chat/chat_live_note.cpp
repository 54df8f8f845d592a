/*
 * Turns a hidden one-pixel widget into a spoken note: an accessibility factory gives it the
 * notification role, and say() renames it and shows it again.
 */
#include "pages/chat/chat_live_note.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace zr {

namespace {

QAccessibleInterface* noteInterface(const QString&, QObject* object) {
  if (auto* note = qobject_cast<ChatLiveNote*>(object)) return new QAccessibleWidget(note, QAccessible::Notification);
  return nullptr;
}

}  // namespace

ChatLiveNote::ChatLiveNote(QWidget* parent) : QWidget(parent) {
  // The factory serves the whole process, so the first note installs it and later ones skip this.
  static const bool installed = [] {
    QAccessible::installFactory(noteInterface);
    return true;
  }();
  (void)installed;
  setObjectName(QStringLiteral("liveNote"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  setGeometry(0, 0, 1, 1);
  hide();
}

void ChatLiveNote::say(const QString& text) {
  if (text.isEmpty()) return;
  // Shown again with its new name: the notification reads once per text.
  hide();
  setAccessibleName(text);
  show();
  raise();
}

}  // namespace zr
