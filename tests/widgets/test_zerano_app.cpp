// The root view as navigator: named and guarded routes, results of closed
// screens, and the shell replaced only when its key changes.
#include "frame/routes.h"
#include "test_util.h"
#include "frame/zerano_app.h"

#include <QLocale>
#include <QtTest>

using namespace zr;
using namespace zr::test;

namespace {

// (A lambda coroutine's captures die with the lambda: use a function.)
QCoro::Task<void> openLogin(ZeranoApp* app, QVariant* result, bool* done) {
  *result = co_await app->pushNamed(QStringLiteral("/login"));
  *done = true;
}

}  // namespace

class TestZeranoApp : public QObject {
  Q_OBJECT

  QString key = "zh-CN|false";
  int shellsBuilt = 0;
  bool loggedIn = false;

  ZeranoApp* makeApp() {
    return new ZeranoApp(
        [this](const QString& k) {
          ++shellsBuilt;
          auto* shell = new QWidget;
          shell->setObjectName("shell:" + k);
          return shell;
        },
        [this] { return key; });
  }

 private slots:
  void init() {
    key = "zh-CN|false";
    shellsBuilt = 0;
    loggedIn = false;
    Routes::setLoggedInCheck([this] { return loggedIn; });
  }

  void shellIsReplacedOnlyWhenItsKeyChanges() {
    std::unique_ptr<ZeranoApp> app(makeApp());
    QCOMPARE(shellsBuilt, 1);
    QPointer<QWidget> first = app->shell();
    app->rebuild();
    QCOMPARE(shellsBuilt, 1);
    QCOMPARE(app->shell(), first.data());

    auto pending = app->pushNamed("/forgot-password");
    QCOMPARE(app->screens().size(), 1);
    key = "en|false";
    app->rebuild();
    QCOMPARE(shellsBuilt, 2);
    QCOMPARE(app->shell()->objectName(), QString("shell:en|false"));
    QVERIFY(waitUntil([&] { return first.isNull(); }));
    // The pushed screen stays above the new shell.
    QCOMPARE(app->screens().size(), 1);
    QCOMPARE(app->topScreen()->objectName(), QString("ForgotPasswordPage"));
    key = "en|true";
    app->rebuild();
    QCOMPARE(shellsBuilt, 3);
  }

  void guardedRoutes_data() {
    QTest::addColumn<bool>("loggedIn");
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("shown");
    QTest::newRow("logged out") << false << "/deposit" << "LoginPage";
    QTest::newRow("logged in") << true << "/deposit" << "DepositPage";
    QTest::newRow("named route logged out") << false << "/forgot-password"
                                            << "ForgotPasswordPage";
    QTest::newRow("wallet matrix") << true << "/wallet-matrix" << "WalletMatrixPage";
  }

  void guardedRoutes() {
    QFETCH(bool, loggedIn);
    QFETCH(QString, route);
    QFETCH(QString, shown);
    this->loggedIn = loggedIn;
    QVariant received;
    Routes::registerScreen("DepositPage", [&received](const QVariant& arg) {
      received = arg;
      auto* w = new QWidget;
      w->setObjectName("DepositPage");
      return w;
    });
    std::unique_ptr<ZeranoApp> app(makeApp());
    auto pending = app->pushNamed(route, QStringLiteral("bep20"));
    QCOMPARE(app->topScreen()->objectName(), shown);
    QCOMPARE(app->topScreen()->property("routeArgument").toString(), QString("bep20"));
    if (shown == "DepositPage") QCOMPARE(received.toString(), QString("bep20"));
    Routes::registerScreen("DepositPage", nullptr);
  }

  void closedScreenReturnsItsResult() {
    std::unique_ptr<ZeranoApp> app(makeApp());
    QVariant result;
    bool done = false;
    openLogin(app.get(), &result, &done);
    QWidget* login = app->topScreen();
    QVERIFY(login);
    auto* inner = new QWidget(login);
    app->pop(inner, true);  // a widget inside the screen closes it
    QVERIFY(waitUntil([&] { return done; }));
    QCOMPARE(result, QVariant(true));
    QVERIFY(app->screens().isEmpty());
  }

  void unknownRouteOpensNothing() {
    std::unique_ptr<ZeranoApp> app(makeApp());
    const QVariant r = await(app->pushNamed("/nowhere"));
    QVERIFY(!r.isValid());
    QVERIFY(app->screens().isEmpty());
  }

  void popToRootClosesEveryScreen() {
    std::unique_ptr<ZeranoApp> app(makeApp());
    auto a = app->pushNamed("/login");
    auto b = app->pushNamed("/forgot-password");
    QCOMPARE(app->screens().size(), 2);
    app->popToRoot();
    QVERIFY(app->screens().isEmpty());
    QVERIFY(!await(std::move(b)).isValid());
  }

  void locales_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::newRow("zh-CN") << "zh-CN" << "zh_CN";
    QTest::newRow("zh-TW") << "zh-TW" << "zh_TW";
    QTest::newRow("en") << "en" << "en_US";
    QTest::newRow("hi") << "hi" << "hi_IN";
  }

  void locales() {
    QFETCH(QString, code);
    QFETCH(QString, name);
    QCOMPARE(_zrLocale(code).name(), name);
  }
};

QTEST_MAIN(TestZeranoApp)
#include "test_zerano_app.moc"
