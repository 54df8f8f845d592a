/*
 * Swaps one child shell for another as the width crosses the desktop threshold. The constructor
 * and each resize feed a width to the same chooser, which rebuilds only when the mode changes or
 * the current shell is gone.
 */
#include "frame/adaptive_shell.h"

#include "frame/desktop_shell.h"
#include "frame/shell_wiring.h"

#include <QResizeEvent>
#include <QVBoxLayout>

namespace zr {

AdaptiveShell::AdaptiveShell(bool forceDesktop, std::function<QWidget*()> mobile, QString key,
                             QWidget* parent)
    : QWidget(parent), _forceDesktop(forceDesktop), _mobile(std::move(mobile)), _key(std::move(key)) {
  setObjectName(QStringLiteral("AdaptiveShell"));
  setProperty("shellKey", _key);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  choose(width());
}

void AdaptiveShell::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  choose(event->size().width());
}

void AdaptiveShell::choose(int width) {
  // With no mobile factory the desktop shell is used at any width; otherwise, unforced, 999 gives
  // mobile and 1000 desktop.
  const bool desktop = _forceDesktop || !_mobile || width >= kDesktopMinWidth;
  if (_desktop == desktop && _current) return;
  // Before the first layout pass a widget reports a default width: build the
  // desktop shell only then, or when forced.
  _desktop = desktop;
  if (_current) {
    layout()->removeWidget(_current);
    // Deferred deletion leaves the old shell alive past this call, so its wiring is closed here,
    // before the next shell starts its own.
    for (ShellWiring* w : _current->findChildren<ShellWiring*>()) w->close();
    _current->hide();
    _current->deleteLater();
  }
  QWidget* next = desktop ? static_cast<QWidget*>(new DesktopShell) : _mobile();
  _current = next;
  layout()->addWidget(next);
  next->show();
}

}  // namespace zr
