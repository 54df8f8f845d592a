// The real window-management plug-in in-process, off-screen, driving the
// top-level window the host makes: options, close interception, hide and
// show with the window's state intact. (Destroying the window ends the
// event loop for good; the host test covers it.)
#include "engine/plugin_registrar.h"
#include "fake_plugins.h"
#include "platform/window_manager.h"
#include "test_engine.h"
#include "test_util.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

extern "C" void ZrWindowManagerPluginRegisterWithRegistrar(ZrPluginRegistrarRef registrar);

using namespace zr;
using namespace zr::test;

class TestWindowManagerPlugin : public QObject {
  Q_OBJECT

  TestEngine engine;

 private slots:
  // Registered before there is any window: the window calls say so.
  void initTestCase() {
    PluginRegistrar early(QStringLiteral("WindowManagerPlugin"));
    ZrWindowManagerPluginRegisterWithRegistrar(early.ref());
    auto error = awaitFailure<PlatformException>(WindowManager::instance()->ensureInitialized());
    QVERIFY(error.has_value());
    QCOMPARE(error->code(), QString("no_window"));

    QVERIFY(engine.start(QStringLiteral(ZR_NULL_APP_LIBRARY)));
    ZrWindowManagerPluginRegisterWithRegistrar(engine.registrar("WindowManagerPlugin"));
    engine.makeTopLevel();
    QVERIFY(engine.window() != engine.view());
    await(WindowManager::instance()->ensureInitialized());
  }

  void options_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QString>("title");
    QTest::newRow("all") << QSize(1280, 800) << QSize(1100, 720)
                         << QColor::fromRgba(0xFF10131A) << "Tidewell";
    // Unset options leave the window as it is.
    QTest::newRow("title only") << QSize() << QSize() << QColor() << "Another title";
    QTest::newRow("size only") << QSize(1200, 760) << QSize() << QColor() << QString();
  }
  void options() {
    QFETCH(QSize, size);
    QFETCH(QSize, minimum);
    QFETCH(QColor, background);
    QFETCH(QString, title);
    QWidget* window = engine.window();
    const QSize sizeBefore = window->size(), minimumBefore = window->minimumSize();
    const QColor backgroundBefore = window->palette().color(QPalette::Window);
    const QString titleBefore = window->windowTitle();

    WindowOptions options{size, minimum, background, title};
    await(WindowManager::instance()->waitUntilReadyToShow(options, {}));

    QCOMPARE(window->size(), size.isValid() ? size : sizeBefore);
    QCOMPARE(window->minimumSize(), minimum.isValid() ? minimum : minimumBefore);
    QCOMPARE(window->palette().color(QPalette::Window),
             background.isValid() ? background : backgroundBefore);
    QCOMPARE(window->windowTitle(), title.isNull() ? titleBefore : title);
    if (background.isValid()) QVERIFY(window->autoFillBackground());
  }

  // With interception on, a close request leaves the window open and is
  // reported once; with it off, the window accepts the close as usual.
  void closeInterception_data() {
    QTest::addColumn<bool>("prevent");
    QTest::newRow("on") << true;
    QTest::newRow("off") << false;
  }
  void closeInterception() {
    QFETCH(bool, prevent);
    QWidget* window = engine.window();
    await(WindowManager::instance()->show());
    await(WindowManager::instance()->setPreventClose(prevent));
    QSignalSpy closes(WindowManager::instance(), &WindowManager::closeRequested);
    QCloseEvent request;
    QCoreApplication::sendEvent(window, &request);
    QCOMPARE(request.isAccepted(), !prevent);
    QVERIFY(window->isVisible());
    if (prevent) QVERIFY(waitUntil([&] { return closes.count() == 1; }));
    QTest::qWait(20);
    QCOMPARE(closes.count(), prevent ? 1 : 0);
  }

  // The real close path of a window (as from its close button) with
  // interception on: the window stays and the app hears "close".
  void closeButton() {
    QWidget* window = engine.window();
    await(WindowManager::instance()->show());
    await(WindowManager::instance()->setPreventClose(true));
    QSignalSpy closes(WindowManager::instance(), &WindowManager::closeRequested);
    QPointer<QWidget> alive = window;
    QVERIFY(!window->close());
    QVERIFY(waitUntil([&] { return closes.count() == 1; }));
    QVERIFY(alive);
    QVERIFY(window->isVisible());
  }

  // Hiding and showing keep the very same window and what it holds; a
  // minimised window comes back un-minimised.
  void hideAndShow_data() {
    QTest::addColumn<bool>("minimised");
    QTest::newRow("hidden") << false;
    QTest::newRow("hidden while minimised") << true;
  }
  void hideAndShow() {
    QFETCH(bool, minimised);
    QWidget* window = engine.window();
    auto* field = new QLineEdit;
    engine.setRoot(field);
    field->setText("typed before hiding");
    await(WindowManager::instance()->show());
    if (minimised) window->setWindowState(window->windowState() | Qt::WindowMinimized);

    await(WindowManager::instance()->hide());
    QVERIFY(!window->isVisible());
    await(WindowManager::instance()->show());
    await(WindowManager::instance()->focus());
    QCOMPARE(engine.window(), window);
    QVERIFY(window->isVisible());
    QVERIFY(!(window->windowState() & Qt::WindowMinimized));
    QCOMPARE(field->text(), QString("typed before hiding"));
  }
};

QTEST_MAIN(TestWindowManagerPlugin)
#include "test_window_manager_plugin.moc"
