/*
 * Hides a widget, detaches it, then queues its deletion.
 */
#include "ui/discard.h"

#include <QWidget>

namespace zr {

void discard(QWidget* w) {
  if (!w) return;
  w->hide();
  w->setParent(nullptr);
  w->deleteLater();
}

}  // namespace zr
