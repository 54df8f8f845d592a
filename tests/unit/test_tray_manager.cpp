// The tray facade against a recording stand-in of its plug-in: what it sends
// and the tray events it turns into signals.
#include "fake_plugins.h"
#include "platform/tray_manager.h"
#include "test_util.h"

#include <QSignalSpy>
#include <QtTest>

using namespace zr;
using namespace zr::test;

namespace {

// The rows of sendsOneCall_data() carry an Op as an int column, and sendsOneCall() casts it back
// before passing it to run().
enum class Op { Icon, ToolTip, Menu, EmptyMenu, Destroy };

QCoro::Task<void> run(Op op) {
  // The arguments below are locals, so they live in the coroutine's frame and stay valid while a
  // co_await is suspended, even where the callee takes them by reference.
  TrayManager* t = TrayManager::instance();
  QList<TrayMenuItem> menu;
  menu << TrayMenuItem{"show", "显示主窗口"} << TrayMenuItem{"quit", "退出", true};
  const QList<TrayMenuItem> empty;
  const QString icon = "/run/user/1000/zr_tray.ico";
  const QString tip = "Tidewell";
  switch (op) {
    case Op::Icon: co_await t->setIcon(icon); break;
    case Op::ToolTip: co_await t->setToolTip(tip); break;
    case Op::Menu: co_await t->setContextMenu(menu); break;
    case Op::EmptyMenu: co_await t->setContextMenu(empty); break;
    case Op::Destroy: co_await t->destroy(); break;
  }
}

// Builds the map the plug-in should receive for one menu entry. The entry run() builds without a
// third field is expected with disabled = false, so the key is sent even when it holds the
// default.
QVariantMap item(const QString& key, const QString& label, bool disabled) {
  QVariantMap m;
  m["key"] = key;
  m["label"] = label;
  m["disabled"] = disabled;
  return m;
}

const QString tray = TrayManager::channelName;

}  // namespace

// Calls go out through the TrayManager singleton and are read back from the fake's log. Events
// come in through a MethodChannel on the event channel and are read from signal spies. The
// singleton outlives each test, while the fake is replaced around it.
class TestTrayManager : public QObject {
  Q_OBJECT

  std::unique_ptr<FakePlugins> plugin;

 private slots:
  // Runs before each data row as well as each plain test, so every row starts with an empty log.
  void init() {
    plugin = std::make_unique<FakePlugins>();
    plugin->install({tray});
  }
  // Releasing the fake here means it is gone before init() builds the next one; the assignment
  // there alone would construct the new fake first.
  void cleanup() { plugin.reset(); }

  void sendsOneCall_data() {
    QTest::addColumn<int>("op");
    QTest::addColumn<QString>("expected");
    QTest::newRow("icon") << int(Op::Icon)
                          << FakePlugins::line(tray, "setIcon", "/run/user/1000/zr_tray.ico");
    QTest::newRow("tool-tip") << int(Op::ToolTip)
                              << FakePlugins::line(tray, "setToolTip", "Tidewell");
    QTest::newRow("menu") << int(Op::Menu)
                          << FakePlugins::line(tray, "setContextMenu",
                                               QVariantList{item("show", "显示主窗口", false),
                                                            item("quit", "退出", true)});
    // An empty list still travels as a list.
    QTest::newRow("empty menu") << int(Op::EmptyMenu)
                                << FakePlugins::line(tray, "setContextMenu") + " []";
    QTest::newRow("destroy") << int(Op::Destroy) << FakePlugins::line(tray, "destroy");
  }
  void sendsOneCall() {
    QFETCH(int, op);
    QFETCH(QString, expected);
    await(run(Op(op)));
    // Comparing the whole log, not just its first entry, also catches a call sent twice or an
    // extra one.
    QCOMPARE(plugin->log(), QStringList{expected});
  }

  void failuresReachTheCaller() {
    plugin->fail(tray, "setIcon", "icon_unreadable", "no such file");
    auto error = awaitFailure<PlatformException>(TrayManager::instance()->setIcon("/nope.ico"));
    // Must come before the two comparisons: QVERIFY leaves the test on failure, so an empty
    // optional is not dereferenced.
    QVERIFY(error.has_value());
    QCOMPARE(error->code(), QString("icon_unreadable"));
    QCOMPARE(error->message(), QString("no such file"));
  }

  void trayEvents_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<QVariant>("arguments");
    QTest::addColumn<int>("presses");
    QTest::addColumn<int>("rightPresses");
    QTest::addColumn<QStringList>("keys");
    QTest::newRow("main button") << "onTrayIconMouseDown" << QVariant() << 1 << 0 << QStringList();
    QTest::newRow("secondary button")
        << "onTrayIconRightMouseDown" << QVariant() << 0 << 1 << QStringList();
    QVariantMap quit;
    quit["key"] = "quit";
    quit["label"] = "退出";
    QTest::newRow("menu item") << "onTrayMenuItemClick" << QVariant(quit) << 0 << 0
                               << QStringList{"quit"};
  }
  void trayEvents() {
    QFETCH(QString, method);
    QFETCH(QVariant, arguments);
    QFETCH(int, presses);
    QFETCH(int, rightPresses);
    QFETCH(QStringList, keys);
    // The spies have to exist before the event is sent, because they record only what is emitted
    // after they connect.
    QSignalSpy down(TrayManager::instance(), &TrayManager::trayIconMouseDown);
    QSignalSpy right(TrayManager::instance(), &TrayManager::trayIconRightMouseDown);
    QSignalSpy chosen(TrayManager::instance(), &TrayManager::menuItemClicked);
    MethodChannel channel(TrayManager::eventChannelName);
    await(channel.invokeMethod(method, arguments));
    QCOMPARE(down.count(), presses);
    QCOMPARE(right.count(), rightPresses);
    QStringList got;
    // Each spy entry is one emission's argument list; its first argument is the key of the chosen
    // item.
    for (const auto& args : chosen) got << args.at(0).toString();
    QCOMPARE(got, keys);
    // Handling an event must not make the facade call the plug-in.
    QVERIFY(plugin->calls.isEmpty());
  }

  // Events the facade does not know are refused, and raise nothing.
  void unknownEvent() {
    QSignalSpy down(TrayManager::instance(), &TrayManager::trayIconMouseDown);
    MethodChannel channel(TrayManager::eventChannelName);
    auto missing = awaitFailure<MissingPluginException>(channel.invokeMethod("onTrayIconMouseUp"));
    QVERIFY(missing.has_value());
    QCOMPARE(down.count(), 0);
  }
};

QTEST_MAIN(TestTrayManager)
#include "test_tray_manager.moc"
