// The app's real start-up in-process, off-screen, with the real plug-ins and
// a host-like top-level window: the window options, the tray, the icon file
// and the autostart entry; closing hides to the tray and the tray brings the
// very same window back with its state. (Quitting ends the event loop for
// good; the host test covers it.)
#include "plugin_registrant.h"
#include "test_engine.h"
#include "test_util.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

using namespace zr;
using namespace zr::test;

namespace {

QSystemTrayIcon* trayIcon() {
  const auto icons = QCoreApplication::instance()->findChildren<QSystemTrayIcon*>();
  return icons.size() == 1 ? icons.first() : nullptr;
}

bool choose(QMenu* menu, const QString& label) {
  QAccessibleInterface* iface = menu ? QAccessible::queryAccessibleInterface(menu) : nullptr;
  for (int i = 0; iface && i < iface->childCount(); ++i) {
    QAccessibleInterface* item = iface->child(i);
    if (item && item->text(QAccessible::Name) == label && item->actionInterface()) {
      item->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
      return true;
    }
  }
  return false;
}

QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

class TestDesktopWindowApp : public QObject {
  Q_OBJECT

  QTemporaryDir config, runtime;
  TestEngine engine;

  QWidget* appRoot() const {
    QWidget* view = engine.view();
    return view ? view->findChild<QWidget*>(QStringLiteral("ZeranoApp")) : nullptr;
  }

 private slots:
  void initTestCase() {
    QVERIFY(config.isValid() && runtime.isValid());
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    QVERIFY(engine.start(QStringLiteral(ZR_APP_LIBRARY)));
    RegisterPlugins(engine.engine());
    engine.makeTopLevel();
    // The app's entry runs on the event loop and ends by showing its root.
    QVERIFY(waitUntil([&] {
      return engine.window()->isVisible() && appRoot() && trayIcon() && trayIcon()->contextMenu();
    }));
  }

  void windowOptions() {
    QWidget* window = engine.window();
    QCOMPARE(window->windowTitle(), QString("Tidewell"));
    QCOMPARE(window->size(), QSize(1280, 800));
    QCOMPARE(window->minimumSize(), QSize(1100, 720));
    QCOMPARE(window->palette().color(QPalette::Window), QColor::fromRgba(0xFF10131A));
    QVERIFY(window->isVisible());
  }

  void trayIconFileAndAutostart() {
    QSystemTrayIcon* tray = trayIcon();
    QCOMPARE(tray->toolTip(), QString("Tidewell"));
    QVERIFY(!tray->icon().isNull());
    QStringList labels;
    for (QAction* a : tray->contextMenu()->actions()) labels << a->text();
    QCOMPARE(labels, QStringList({"显示主窗口", "退出"}));

    const QByteArray asset = readFile(QStringLiteral(ZR_ICON_FILE));
    QVERIFY(!asset.isEmpty());
    QCOMPARE(readFile(runtime.filePath("zr_tray.ico")), asset);

    const QString entry = QString::fromUtf8(readFile(config.filePath("autostart/Tidewell.desktop")));
    const QString program = QFileInfo("/proc/self/exe").symLinkTarget();
    QVERIFY2(entry.split('\n').contains("Exec=\"" + program + "\""), qPrintable(entry));
  }

  void closeHidesAndTrayShows_data() {
    QTest::addColumn<bool>("byMenu");  // else by a press on the icon
    QTest::newRow("menu show") << true;
    QTest::newRow("icon press") << false;
  }
  void closeHidesAndTrayShows() {
    QFETCH(bool, byMenu);
    QPointer<QWidget> window = engine.window();
    QPointer<QWidget> root = appRoot();
    auto* field = root->findChild<QLineEdit*>("state");
    if (!field) {
      field = new QLineEdit(root);
      field->setObjectName("state");
    }
    field->setText(QString("kept %1").arg(QTest::currentDataTag()));

    QVERIFY(!window->close());  // the close button's path
    QVERIFY(waitUntil([&] { return !window->isVisible(); }));
    QTest::qWait(50);
    QVERIFY(window && !window->isVisible());

    if (byMenu)
      QVERIFY(choose(trayIcon()->contextMenu(), "显示主窗口"));
    else
      emit trayIcon()->activated(QSystemTrayIcon::Trigger);
    QVERIFY(waitUntil([&] { return window && window->isVisible(); }));
    QCOMPARE(engine.window(), window.data());
    QCOMPARE(appRoot(), root.data());
    QCOMPARE(field->text(), QString("kept %1").arg(QTest::currentDataTag()));
    QCOMPARE(window->size(), QSize(1280, 800));
  }
};

// The test's own screen: a 1920 x 1080 desktop with room for the 1280 x 800
// window (the window's first placement fits the screen's available area, so
// on a smaller screen it would be shrunk).
int main(int argc, char** argv) {
  QTemporaryDir dir;
  const QString config = dir.filePath(QStringLiteral("screens.json"));
  QFile file(config);
  if (!file.open(QIODevice::WriteOnly)) return 1;
  file.write(R"({"screens": [{"name": "desk", "x": 0, "y": 0, "width": 1920, "height": 1080,
               "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
  file.close();
  qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toUtf8());
  QApplication app(argc, argv);
  if (QGuiApplication::primaryScreen()->geometry() != QRect(0, 0, 1920, 1080)) {
    qCritical("the 1920 x 1080 test screen was not set up");
    return 1;
  }
  TestDesktopWindowApp test;
  QTEST_SET_MAIN_SOURCE_PATH
  return QTest::qExec(&test, argc, argv);
}
#include "test_desktop_window_app.moc"
