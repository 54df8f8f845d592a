/*
 * Turns a route or screen name into a page widget. A route is looked up in a fixed table to get a
 * screen class name, and that name selects a factory from a registry filled at run time, with a
 * placeholder page as the fallback. Guarded routes first ask the installed login check. Callers of
 * pushScreenNamed give a screen name directly, so neither the route table nor the login check
 * takes part there.
 */
#include "frame/routes.h"

#include "ui/navigator.h"

#include <QHash>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

namespace zr {
namespace {

QHash<QString, ScreenFactory>& factories() {
  static QHash<QString, ScreenFactory> table;
  return table;
}

std::function<bool()>& loggedInCheck() {
  static std::function<bool()> check;
  return check;
}

// buildRoute tests the two name lists first and reads this table afterwards, so a new route needs
// an entry in both places. A route listed but absent here would resolve to an empty screen name.
const QList<QPair<QString, QString>>& routeTable() {
  static const QList<QPair<QString, QString>> table = {
      {"/login", "LoginPage"},
      {"/forgot-password", "ForgotPasswordPage"},
      {"/deposit", "DepositPage"},
      {"/commission", "CommissionPage"},
      {"/invite", "InvitePage"},
      {"/products", "ProductsPage"},
      {"/vip", "VipPage"},
      {"/team", "TeamPage"},
      {"/orders", "OrdersPage"},
      {"/funds", "FundsPage"},
      {"/withdraw", "WithdrawPage"},
      {"/wallet-connect", "WalletConnectPage"},
      {"/wallet-matrix", "WalletMatrixPage"},
  };
  return table;
}

}  // namespace

const QStringList& Routes::namedRoutes() {
  static const QStringList names = {"/login", "/forgot-password"};
  return names;
}

const QStringList& Routes::guardedRoutes() {
  static const QStringList names = {"/deposit", "/commission", "/invite",  "/products",
                                    "/vip",     "/team",       "/orders",  "/funds",
                                    "/withdraw", "/wallet-connect", "/wallet-matrix"};
  return names;
}

QString Routes::screenOf(const QString& route) {
  for (const auto& r : routeTable())
    if (r.first == route) return r.second;
  return {};
}

void Routes::registerScreen(const QString& screen, ScreenFactory factory) {
  // Inserting under a name already present replaces its factory, so the last registration wins.
  factories().insert(screen, std::move(factory));
}

QWidget* Routes::build(const QString& screen, const QVariant& argument) {
  const auto it = factories().constFind(screen);
  // The second test matters because calling an empty std::function throws.
  if (it != factories().constEnd() && *it) return (*it)(argument);
  return makePlaceholderPage(screen);
}

QWidget* Routes::buildRoute(const QString& route, const QVariant& argument) {
  if (namedRoutes().contains(route)) return build(screenOf(route), argument);
  if (!guardedRoutes().contains(route)) return nullptr;
  // The argument is dropped here: "/deposit" opened while logged out builds "LoginPage" with an
  // empty argument.
  if (!isLoggedIn()) return build(QStringLiteral("LoginPage"));
  return build(screenOf(route), argument);
}

void Routes::setLoggedInCheck(std::function<bool()> check) { loggedInCheck() = std::move(check); }

// Until a check is installed the answer is false, so guarded routes show the login screen.
bool Routes::isLoggedIn() { return loggedInCheck() ? loggedInCheck()() : false; }

QWidget* makePlaceholderPage(const QString& screen) {
  auto* page = new QWidget;
  page->setObjectName(screen);
  page->setProperty("placeholderFor", screen);
  auto* layout = new QVBoxLayout(page);
  auto* label = new QLabel(screen, page);
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignCenter);
  label->setStyleSheet(QStringLiteral("color: #9EA0B2; font-size: 16px;"));
  layout->addWidget(label);
  return page;
}

void pushScreenNamed(const QString& screen, const QVariant& argument) {
  Navigator* nav = Navigator::instance();
  // Tested before building, so no page is created that nothing would own.
  if (!nav) return;
  QWidget* page = Routes::build(screen, argument);
  if (!page) return;
  auto shown = nav->push(page);  // started, not awaited
}

}  // namespace zr
