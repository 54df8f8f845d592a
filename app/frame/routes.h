// The screens that can be opened by name, and the factories that build them.
// Each screen's file registers its factory; a screen that is not built yet
// opens a plain page that names it.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class QWidget;

namespace zr {

using ScreenFactory = std::function<QWidget*(const QVariant& argument)>;

class Routes {
 public:
  // Named screens, opened as they are.
  static const QStringList& namedRoutes();    // "/login", "/forgot-password"
  // Guarded routes: the login screen is shown in their place while logged out.
  static const QStringList& guardedRoutes();  // "/deposit", ... eleven
  // The screen class a route shows ("/deposit" -> "DepositPage").
  static QString screenOf(const QString& route);

  // Installs the factory of a screen class ("LoginPage", "DepositPage", ...).
  static void registerScreen(const QString& screen, ScreenFactory factory);
  // Builds a screen by class name: its factory, else a page naming it.
  static QWidget* build(const QString& screen, const QVariant& argument = {});
  // Builds the page for a route name, or null for a name in neither table.
  // A guarded route shows "LoginPage" while `isLoggedIn()` is false.
  static QWidget* buildRoute(const QString& route, const QVariant& argument);

  // Whether a session exists; installed by start-up.
  static void setLoggedInCheck(std::function<bool()> check);
  static bool isLoggedIn();
};

// The plain page of a screen that is not here yet.
QWidget* makePlaceholderPage(const QString& screen);

// Builds the screen by name (Routes::build) and pushes it above the current
// one; its result is ignored.
void pushScreenNamed(const QString& screen, const QVariant& argument = {});

}  // namespace zr
