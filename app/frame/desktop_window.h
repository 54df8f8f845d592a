// The desktop window's set-up before the first screen, and the tray
// controller that keeps the app alive in the system tray.
#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

namespace zr {

// Launch at log-in, the tray icon with its tool-tip and menu, close-to-tray,
// the window's size, minimum size, background and title; last it starts
// showing and focusing the window (not waited for).
QCoro::Task<void> prepareDesktopWindow();

// Answers tray and window events for the rest of the process's life.
class _TrayController : public QObject {
  Q_OBJECT

 public:
  explicit _TrayController(QObject* parent = nullptr);

  // Set once "quit" was chosen; a close request then does nothing.
  bool quitting() const { return _quitting; }

  // Listens to the window and the tray, turns close interception on, sets
  // the icon (guarded), the tool-tip and the menu.
  QCoro::Task<void> init();

 private:
  QCoro::Task<void> _onTrayIconMouseDown();
  QCoro::Task<void> _onTrayMenuItemClick(QString key);
  QCoro::Task<void> _onWindowClose();
  QCoro::Task<void> _setTrayIcon();

  bool _quitting = false;
};

}  // namespace zr
