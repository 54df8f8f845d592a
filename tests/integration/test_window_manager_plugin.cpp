// The real window-management plug-in in-process, off-screen, driving the
// top-level window the host makes: options, close interception, hide and
// show with the window's state intact. (Destroying the window ends the
// event loop for good; the host test covers it.)
#include "engine/plugin_registrar.h"
#include "fake_plugins.h"
#include "platform/window_manager.h"
#include "test_engine.h"
#include "test_util.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>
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

  // On the screens of this test (see main): a size places the window inside
  // its screen's available area, centred.
  void options_data() {
    QTest::addColumn<QString>("screenName");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QRect>("placed");  // null: left where it was
    QTest::addColumn<QSize>("minimumSet");  // the minimum the window takes
    QTest::newRow("all") << "desk" << QSize(1280, 800) << QSize(1100, 720)
                         << QColor::fromRgba(0xFF10131A) << "Tidewell" << QRect(0, 0, 1280, 800) << QSize(1100, 720);
    // Unset options leave the window as it is.
    QTest::newRow("title only") << "desk" << QSize() << QSize() << QColor() << "Another title" << QRect() << QSize();
    QTest::newRow("size only") << "desk" << QSize(1200, 760) << QSize() << QColor() << QString()
                               << QRect(40, 20, 1200, 760) << QSize();
    QTest::newRow("larger than the screen") << "desk" << QSize(1600, 900) << QSize() << QColor() << QString()
                                            << QRect(0, 0, 1280, 800) << QSize();
    // A screen smaller than the minimum (1024 x 768 beside the first): the
    // minimum is cut to the screen's available area and the window fills
    // that area, nothing off the screen.
    QTest::newRow("1024 x 768 screen") << "small" << QSize(1280, 800) << QSize(1100, 720)
                                       << QColor::fromRgba(0xFF10131A) << "Tidewell"
                                       << QRect(1280, 0, 1024, 768) << QSize(1024, 720);
  }
  void options() {
    QFETCH(QString, screenName);
    QFETCH(QSize, minimumSet);
    QFETCH(QSize, size);
    QFETCH(QSize, minimum);
    QFETCH(QColor, background);
    QFETCH(QString, title);
    QFETCH(QRect, placed);
    QWidget* window = engine.window();
    window->setMinimumSize(0, 0);
    QScreen* screen = nullptr;
    for (QScreen* s : QGuiApplication::screens())
      if (s->name() == screenName) screen = s;
    QVERIFY(screen);
    window->setScreen(screen);
    const QPoint corner = screen->geometry().topLeft() + QPoint(10, 10);
    if (!placed.isNull()) window->setGeometry(QRect(corner, QSize(300, 200)));  // where the host puts it
    const QRect geometryBefore = window->geometry();
    const QSize minimumBefore = window->minimumSize();
    const QColor backgroundBefore = window->palette().color(QPalette::Window);
    const QString titleBefore = window->windowTitle();

    WindowOptions options{size, minimum, background, title};
    await(WindowManager::instance()->waitUntilReadyToShow(options, {}));

    QCOMPARE(window->geometry(), placed.isNull() ? geometryBefore : placed);
    QVERIFY(window->screen()->availableGeometry().contains(window->frameGeometry()));
    QCOMPARE(window->screen(), screen);
    QCOMPARE(window->minimumSize(), minimumSet.isValid() ? minimumSet : minimumBefore);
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

  // Once the app has initialised the window manager it shows the window
  // itself, set up: the host's reveal at the first frame leaves the window
  // hidden. A window the app never showed comes up with the root view; one
  // the app showed and hid again stays hidden.
  void revealLeftToTheApp_data() {
    QTest::addColumn<bool>("appShowsAndHides");
    QTest::addColumn<bool>("beforeTheReveal");  // the app shows and hides it first
    QTest::newRow("never shown by the app") << false << false;
    QTest::newRow("shown and hidden by the app") << true << false;
    // Closed to the tray before the host's first frame: the host's reveal
    // and the root view leave it hidden.
    QTest::newRow("shown and hidden before the reveal") << true << true;
  }
  void revealLeftToTheApp() {
    QFETCH(bool, appShowsAndHides);
    QFETCH(bool, beforeTheReveal);
    QWidget* window = engine.window();
    await(WindowManager::instance()->hide());
    QVERIFY(!window->isVisible());
    // As at start: the app takes the reveal over before it sets the window up.
    await(WindowManager::instance()->ensureInitialized());

    if (beforeTheReveal) {
      await(WindowManager::instance()->show());
      QVERIFY(window->isVisible());
      await(WindowManager::instance()->hide());
    }
    QCOMPARE(ZrViewShowTopLevel(reinterpret_cast<ZrViewRef>(engine.view())), false);
    QVERIFY(!window->isVisible());
    if (appShowsAndHides && !beforeTheReveal) {
      await(WindowManager::instance()->show());
      QVERIFY(window->isVisible());
      await(WindowManager::instance()->hide());
    }
    engine.setRoot(new QLineEdit);
    QCOMPARE(window->isVisible(), !appShowsAndHides);
  }
};

// The test's own screens: 1280 x 800, the size of the desktop window, so the
// window exactly fills it, and beside it 1024 x 768, smaller than the
// window's minimum.
int main(int argc, char** argv) {
  QTemporaryDir dir;
  const QString config = dir.filePath(QStringLiteral("screens.json"));
  QFile file(config);
  if (!file.open(QIODevice::WriteOnly)) return 1;
  file.write(R"({"windowFrameMargins": false, "screens": [{"name": "desk", "x": 0, "y": 0,
               "width": 1280, "height": 800, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
               {"name": "small", "x": 1280, "y": 0, "width": 1024, "height": 768,
               "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
  file.close();
  qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toUtf8());
  QApplication app(argc, argv);
  if (QGuiApplication::primaryScreen()->geometry() != QRect(0, 0, 1280, 800)) {
    qCritical("the 1280 x 800 test screen was not set up");
    return 1;
  }
  TestWindowManagerPlugin test;
  QTEST_SET_MAIN_SOURCE_PATH
  return QTest::qExec(&test, argc, argv);
}
#include "test_window_manager_plugin.moc"
