// The real tray plug-in in-process, through the tray facade: the icon file,
// the tool-tip, the menu as a real menu whose items report their key when
// chosen (through the accessibility interface, as an assistive tool would),
// the icon's clicks, and removal.
#include "engine/plugin_registrar.h"
#include "platform/tray_manager.h"
#include "test_util.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QBuffer>
#include <QFile>
#include <QMenu>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

extern "C" void ZrTrayPluginRegisterWithRegistrar(ZrPluginRegistrarRef registrar);

using namespace zr;
using namespace zr::test;

namespace {

QSystemTrayIcon* trayIcon() {
  const auto icons = QCoreApplication::instance()->findChildren<QSystemTrayIcon*>();
  return icons.size() == 1 ? icons.first() : nullptr;
}

// Chooses the menu entry labelled `label` the way an assistive tool does.
bool choose(QMenu* menu, const QString& label) {
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(menu);
  if (!iface) return false;
  for (int i = 0; i < iface->childCount(); ++i) {
    QAccessibleInterface* item = iface->child(i);
    if (item && item->text(QAccessible::Name) == label && item->actionInterface()) {
      item->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
      return true;
    }
  }
  return false;
}

QCoro::Task<void> setMenu(QList<TrayMenuItem> items) {
  co_await TrayManager::instance()->setContextMenu(items);
}

}  // namespace

class TestTrayPlugin : public QObject {
  Q_OBJECT

  PluginRegistrar registrar{QStringLiteral("TrayPlugin")};
  QTemporaryDir dir;

 private slots:
  void initTestCase() {
    QVERIFY(dir.isValid());
    ZrTrayPluginRegisterWithRegistrar(registrar.ref());
  }
  void cleanup() {
    await(TrayManager::instance()->destroy());
    QVERIFY(waitUntil([] { return trayIcon() == nullptr; }));
  }

  void icon_data() {
    QTest::addColumn<QByteArray>("bytes");  // written to the file; null: no file
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QList<QSize>>("sizes");  // offered by the tray icon
    QFile ico(QStringLiteral(ZR_ICON_FILE));
    QVERIFY(ico.open(QIODevice::ReadOnly));
    const QByteArray icon = ico.readAll();
    // The app icon holds 16, 32 and 48 pixel images and a 256 pixel PNG; a
    // tray never draws the last, so it is not kept.
    QTest::newRow("the app icon") << icon << true << QList<QSize>{{16, 16}, {32, 32}, {48, 48}};
    const auto pngOf = [](int side) {
      QByteArray png;
      QBuffer pngBuffer(&png);
      QImage square(side, side, QImage::Format_ARGB32);
      square.fill(Qt::red);
      square.save(&pngBuffer, "PNG");
      return png;
    };
    QTest::newRow("a PNG image") << pngOf(24) << true << QList<QSize>{{24, 24}};
    // A large image is kept when it is the only one.
    QTest::newRow("a large PNG alone") << pngOf(256) << true << QList<QSize>{{256, 256}};
    QTest::newRow("no such file") << QByteArray() << false << QList<QSize>{};
    QTest::newRow("not an image") << QByteArray("plain text, not an icon") << false
                                  << QList<QSize>{};
    QTest::newRow("cut short") << icon.left(40) << false << QList<QSize>{};
  }
  void icon() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, accepted);
    QFETCH(QList<QSize>, sizes);
    const QString path = dir.filePath(QString("icon-%1.ico").arg(QTest::currentDataTag()));
    if (!bytes.isNull()) {
      QFile f(path);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(bytes);
    }
    auto error = awaitFailure<PlatformException>(TrayManager::instance()->setIcon(path));
    QCOMPARE(!error.has_value(), accepted);
    if (error) {
      QCOMPARE(error->code(), QString("icon_unreadable"));
      QVERIFY(error->message().contains(path));
    }
    QSystemTrayIcon* tray = trayIcon();
    QCOMPARE(tray && !tray->icon().isNull(), accepted);
    QCOMPARE(tray && tray->isVisible(), accepted);
    if (tray) {
      QList<QSize> offered = tray->icon().availableSizes();
      std::sort(offered.begin(), offered.end(),
                [](QSize a, QSize b) { return a.width() < b.width(); });
      offered.erase(std::unique(offered.begin(), offered.end()), offered.end());
      QCOMPARE(offered, sizes);
    }
  }

  // The tool-tip and the menu are kept even when no icon could be set.
  void toolTipAndMenuWithoutIcon() {
    auto error = awaitFailure<PlatformException>(
        TrayManager::instance()->setIcon(dir.filePath("missing.ico")));
    QVERIFY(error.has_value());
    await(TrayManager::instance()->setToolTip("Tidewell"));
    QList<TrayMenuItem> items;
    items << TrayMenuItem{"show", "显示主窗口"} << TrayMenuItem{"quit", "退出"};
    await(setMenu(items));
    QSystemTrayIcon* tray = trayIcon();
    QVERIFY(tray);
    QCOMPARE(tray->toolTip(), QString("Tidewell"));
    QVERIFY(tray->contextMenu());
    QStringList labels;
    for (QAction* a : tray->contextMenu()->actions()) labels << a->text();
    QCOMPARE(labels, QStringList({"显示主窗口", "退出"}));
  }

  void menuChoice_data() {
    QTest::addColumn<QString>("label");
    QTest::addColumn<QStringList>("keys");
    QTest::newRow("show") << "显示主窗口" << QStringList{"show"};
    QTest::newRow("quit") << "退出" << QStringList{"quit"};
    QTest::newRow("disabled item") << "Later" << QStringList();
  }
  void menuChoice() {
    QFETCH(QString, label);
    QFETCH(QStringList, keys);
    QList<TrayMenuItem> items;
    items << TrayMenuItem{"show", "显示主窗口"} << TrayMenuItem{"quit", "退出"}
          << TrayMenuItem{"later", "Later", true};
    await(setMenu(items));
    QSignalSpy chosen(TrayManager::instance(), &TrayManager::menuItemClicked);
    QVERIFY(choose(trayIcon()->contextMenu(), label));
    if (!keys.isEmpty()) QVERIFY(waitUntil([&] { return chosen.count() == keys.size(); }));
    QTest::qWait(20);
    QStringList got;
    for (const auto& args : chosen) got << args.at(0).toString();
    QCOMPARE(got, keys);
  }

  // A new menu replaces the old one whole.
  void menuReplaced() {
    QList<TrayMenuItem> first, second;
    first << TrayMenuItem{"a", "A"} << TrayMenuItem{"b", "B"};
    second << TrayMenuItem{"c", "C"};
    await(setMenu(first));
    QPointer<QMenu> old = trayIcon()->contextMenu();
    await(setMenu(second));
    QStringList labels;
    for (QAction* a : trayIcon()->contextMenu()->actions()) labels << a->text();
    QCOMPARE(labels, QStringList{"C"});
    QVERIFY(waitUntil([&] { return old.isNull(); }));
  }

  void iconClicks_data() {
    QTest::addColumn<int>("reason");
    QTest::addColumn<int>("presses");
    QTest::addColumn<int>("rightPresses");
    QTest::newRow("main button") << int(QSystemTrayIcon::Trigger) << 1 << 0;
    QTest::newRow("context") << int(QSystemTrayIcon::Context) << 0 << 1;
    QTest::newRow("middle button") << int(QSystemTrayIcon::MiddleClick) << 0 << 0;
  }
  void iconClicks() {
    QFETCH(int, reason);
    QFETCH(int, presses);
    QFETCH(int, rightPresses);
    await(TrayManager::instance()->setToolTip("Tidewell"));
    QSignalSpy down(TrayManager::instance(), &TrayManager::trayIconMouseDown);
    QSignalSpy right(TrayManager::instance(), &TrayManager::trayIconRightMouseDown);
    emit trayIcon()->activated(QSystemTrayIcon::ActivationReason(reason));
    QVERIFY(waitUntil([&] { return down.count() + right.count() == presses + rightPresses; }));
    QTest::qWait(20);
    QCOMPARE(down.count(), presses);
    QCOMPARE(right.count(), rightPresses);
  }

  void destroyRemovesIconAndMenu() {
    QList<TrayMenuItem> items;
    items << TrayMenuItem{"quit", "退出"};
    await(setMenu(items));
    QPointer<QSystemTrayIcon> tray = trayIcon();
    QPointer<QMenu> menu = tray->contextMenu();
    await(TrayManager::instance()->destroy());
    QVERIFY(waitUntil([&] { return tray.isNull() && menu.isNull(); }));
  }
};

QTEST_MAIN(TestTrayPlugin)
#include "test_tray_plugin.moc"
