// The finance tabs page: products first, both pages embedded and kept alive
// across switches, and the team segment following the session (the login
// gate while logged out, a new team page after a login).
#include "account_harness.h"
#include "core/tr.h"
#include "frame/routes.h"
#include "pages/finance/finance_tabs_page.h"
#include "screen_host.h"
#include "ui/login_gate.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>

using namespace zr;
using namespace zr::test;

namespace {

// Stands in for a real page. The object name tells a test which route was built, and the
// "embedded" property carries the flag out of the route's argument. An argument without that key
// leaves the property unset, which reads back as false. The widget has no parent, so whoever
// builds the route has to take it over.
QWidget* fakePage(const char* name, const QVariant& argument) {
  auto* w = new QWidget;
  w->setObjectName(QString::fromLatin1(name));
  w->setProperty("embedded", argument.toMap().value("embedded"));
  return w;
}

}  // namespace

class TestFinanceTabsPage : public QObject {
  Q_OBJECT

  AccountHarness h;

 private slots:
  void initTestCase() {
    QVERIFY(h.start());
    Routes::registerScreen("ProductsPage", [](const QVariant& a) { return fakePage("ProductsPage", a); });
    Routes::registerScreen("TeamPage", [](const QVariant& a) { return fakePage("TeamPage", a); });
  }
  void init() { h.reset("en"); }
  void cleanup() { h.finish(); }

  void productsFirstAndKeptAlive() {
    // The login has to come first: while logged out the second tab holds the login gate, and the
    // check for "TeamPage" below would fail.
    QVERIFY(logIn(h.server, "tok-t", 3));
    (void)h.open(Routes::build("FinanceTabsPage"));
    auto* page = h.top<FinanceTabsPage>();
    QVERIFY(page);
    QCOMPARE(page->selected(), 0);
    QCOMPARE(page->findChild<QPushButton*>("productsSegment")->text(), QString("产品"));
    QCOMPARE(page->findChild<QPushButton*>("teamSegment")->text(), zr::tr("nav_team"));
    QWidget* products = page->page(0);
    QWidget* team = page->page(1);
    QCOMPARE(products->objectName(), QString("ProductsPage"));
    QVERIFY(products->property("embedded").toBool());
    QCOMPARE(team->objectName(), QString("TeamPage"));
    QVERIFY(team->property("embedded").toBool());
    QVERIFY(products->isVisible());
    QVERIFY(!team->isVisible());
    tap(page->findChild<QPushButton*>("teamSegment"));
    QCOMPARE(page->selected(), 1);
    QVERIFY(team->isVisible());
    QVERIFY(!products->isVisible());
    tap(page->findChild<QPushButton*>("productsSegment"));
    // The same addresses as before the two switches: a switch may only change which page is
    // visible, not build a page again.
    QCOMPARE(page->page(0), products);
    QCOMPARE(page->page(1), team);
  }

  void teamFollowsSession() {
    QVERIFY(logIn(h.server, "tok-t", 3));
    (void)h.open(Routes::build("FinanceTabsPage"));
    auto* page = h.top<FinanceTabsPage>();
    page->select(1);
    QWidget* team = page->page(1);
    // Turns null once the old team page is destroyed. That may happen some time after the logout,
    // so it is waited for below.
    QPointer<QWidget> firstTeam = team;
    logOut(h.server);
    // Read without waiting, so the gate has to be in place by the time logOut() returns; only its
    // showing may come later.
    auto* gate = qobject_cast<LoginGate*>(page->page(1));
    QVERIFY(gate);
    QCOMPARE(gate->featureName(), zr::tr("nav_team"));
    QVERIFY(waitUntil([&] { return gate->isVisible(); }));
    QVERIFY(waitUntil([&] { return firstTeam.isNull(); }));
    QVERIFY(logIn(h.server, "tok-t2", 3));
    QCOMPARE(page->page(1)->objectName(), QString("TeamPage"));
    // Tab 1 was selected before the logout and is not selected again, so the new page has to show
    // by itself.
    QVERIFY(waitUntil([&] { return page->page(1)->isVisible(); }));
  }
};

QTEST_MAIN(TestFinanceTabsPage)
#include "test_finance_tabs_page.moc"
