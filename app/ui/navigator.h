// Navigation between screens: named routes, pushed screens, dialogs and
// sheets. The root view installs the one navigator; screens and shared views
// reach it through Navigator::instance().
#pragma once

#include <QCoroTask>
#include <QString>
#include <QVariant>

class QWidget;

namespace zr {

class Navigator {
 public:
  virtual ~Navigator() = default;

  // The installed navigator, or null (e.g. in a test that installed none).
  static Navigator* instance();
  static void install(Navigator* navigator);

  // Opens the named route ("/login", "/forgot-password", "/deposit", ...)
  // with its argument; completes with the result the screen closed with
  // (an invalid QVariant when it closed without one).
  virtual QCoro::Task<QVariant> pushNamed(QString route, QVariant argument = {}) = 0;
  // Pushes a screen above the current one and takes ownership of it.
  virtual QCoro::Task<QVariant> push(QWidget* screen) = 0;
  // Closes the top screen (the one `screen` belongs to) with a result.
  virtual void pop(QWidget* screen, QVariant result = {}) = 0;
  // Closes every screen above the shell.
  virtual void popToRoot() = 0;
  // Whether `screen` is one of the screens pushed above the shell.
  virtual bool holds(const QWidget* screen) const {
    (void)screen;
    return false;
  }
};

}  // namespace zr
