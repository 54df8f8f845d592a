// C++ side of the engine for the app and the plug-ins.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace zr {

class Engine {
 public:
  // The running engine, or null before one was created.
  static Engine* current();

  virtual ~Engine() = default;

  // The view the app draws into; its top-level window is the app's window.
  virtual QWidget* view() const = 0;
  // Puts the app's root widget into the view, replacing an earlier one.
  virtual void setRootWidget(QWidget* root) = 0;
  // The arguments the host handed to the entry.
  virtual QStringList entrypointArguments() const = 0;
  // Names of the plug-ins that asked for a registrar, in order.
  virtual QStringList registeredPlugins() const = 0;
  // The folder of the app's assets, resolved.
  virtual QString assetsPath() const = 0;
  // Ends the program's event loop with `code` (the host's window was destroyed).
  virtual void quit(int code) = 0;
  // The app shows the window itself once it has set it up: the host's reveal
  // at the first frame then waits, at the latest until the root view goes in.
  virtual void leaveRevealToApp() {}
};

}  // namespace zr
