// The root view as navigator: named and guarded routes, results of closed
// screens, and the shell replaced only when its key changes; the quote feed
// it lets open once its first frame is drawn.
#include "fake_quote_feed.h"
#include "frame/routes.h"
#include "services/market/ticker_ws.h"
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

  // A shell that subscribes quotes while it is built (as the overview does)
  // does not open the feed during the root view's start: the connection
  // opens once the view's first frame is drawn (or the view closed before
  // that) and sends everything subscribed until then in one frame.
  void quoteFeedOpensAfterTheFirstFrame_data() {
    QTest::addColumn<bool>("shown");
    QTest::newRow("drawn") << true;
    QTest::newRow("closed before it was drawn") << false;
  }
  void quoteFeedOpensAfterTheFirstFrame() {
    QFETCH(bool, shown);
    FakeQuoteFeed feed;
    QVERIFY(feed.start());
    qputenv("ZR_QUOTE_FEED_URL", feed.url().toUtf8());
    TickerWs ws({});
    std::unique_ptr<ZeranoApp> app(new ZeranoApp(
        [&ws](const QString&) {
          ws.subscribe({QStringLiteral("BTC-USDT-SWAP")});
          ws.subscribeBooks(QStringLiteral("ETH-USDT-SWAP"));
          // Opaque, as the shells are: the root view under it is not painted.
          auto* shell = new QWidget;
          shell->setAutoFillBackground(true);
          return shell;
        },
        [this] { return key; }));
    ws.subscribe({QStringLiteral("SOL-USDT-SWAP")});
    QCoreApplication::processEvents();
    QCOMPARE(feed.connectionCount(), 0);

    if (shown) {
      app->resize(400, 300);
      app->show();
      QVERIFY(QTest::qWaitForWindowExposed(app.get()));
    } else {
      app.reset();
    }
    const QString all = QStringLiteral(
        "{\"op\":\"subscribe\",\"args\":[{\"channel\":\"tickers\",\"instId\":\"BTC-USDT-SWAP\"},"
        "{\"channel\":\"tickers\",\"instId\":\"SOL-USDT-SWAP\"},"
        "{\"channel\":\"books5\",\"instId\":\"ETH-USDT-SWAP\"}]}");
    QVERIFY(waitUntil([&] { return !feed.texts().isEmpty(); }));
    QCOMPARE(feed.connectionCount(), 1);
    QCOMPARE(feed.texts(0), QStringList{all});
    qunsetenv("ZR_QUOTE_FEED_URL");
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
