// The desktop window set-up and the tray controller against recording
// stand-ins of the window, tray and launch-at-log-in plug-ins: the order of
// the calls, the guarded steps and their printed diagnostics, the tray icon
// file, what is not waited for, and the answers to tray and window events.
#include "frame/desktop_window.h"
#include "fake_plugins.h"
#include "message_capture.h"
#include "platform/launch_at_login.h"
#include "platform/tray_manager.h"
#include "platform/window_manager.h"
#include "test_util.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

using namespace zr;
using namespace zr::test;

namespace {

// A recorded call is written with its channel name first, then a blank and the method. The rows of
// guardedSteps_data rely on that when they skip calls by a prefix such as "zr/tray setIcon".
const QString wm = WindowManager::channelName;
const QString tray = TrayManager::channelName;
const QString lal = LaunchAtLogin::channelName;

QVariantMap menuItem(const QString& key, const QString& label) {
  QVariantMap m;
  m["key"] = key;
  m["label"] = label;
  m["disabled"] = false;
  return m;
}

// An asset that can't be read gives an empty array. iconFile() checks for that first, since a
// missing asset and a missing copy would otherwise compare equal.
QByteArray iconAsset() {
  QFile f(QStringLiteral(ZR_ICON_FILE));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

// Each test gets a fresh set of recording plug-ins from init(), runs either the whole set-up or a
// tray controller of its own, and compares the recorded calls as text, in order. The runtime
// folder is shared by all of them, so init() also clears the icon path.
class TestDesktopWindow : public QObject {
  Q_OBJECT

  QTemporaryDir runtime;
  std::unique_ptr<FakePlugins> plugins;

  // Holds only because initTestCase() points XDG_RUNTIME_DIR at this temporary folder before any
  // set-up runs.
  QString iconPath() const { return runtime.filePath("zr_tray.ico"); }

  // The whole start-up conversation when nothing fails.
  QStringList startUp() const {
    QVariantMap setup;
    setup["appName"] = "Tidewell";
    // The launch entry has to name the running program, which here is the test binary itself, so
    // the path is resolved at run time and not written out.
    setup["appPath"] = QFileInfo("/proc/self/exe").symLinkTarget();
    QVariantMap options;
    options["width"] = 1280;
    options["height"] = 800;
    options["minimumWidth"] = 1100;
    options["minimumHeight"] = 720;
    // 0xFF10131A is 4279243546, above the largest 32-bit int (2147483647), so the value is held as
    // a qint64 to stay positive.
    options["backgroundColor"] = qint64(0xFF10131A);
    options["title"] = "Tidewell";
    return {
        FakePlugins::line(wm, "ensureInitialized"),
        FakePlugins::line(lal, "setup", setup),
        FakePlugins::line(lal, "enable"),
        FakePlugins::line(wm, "setPreventClose", true),
        FakePlugins::line(tray, "setIcon", iconPath()),
        FakePlugins::line(tray, "setToolTip", "Tidewell"),
        FakePlugins::line(tray, "setContextMenu",
                          QVariantList{menuItem("show", "显示主窗口"), menuItem("quit", "退出")}),
        FakePlugins::line(wm, "waitUntilReadyToShow", options),
        FakePlugins::line(wm, "show"),
        FakePlugins::line(wm, "focus"),
    };
  }

  // Runs the set-up and waits for the window to be shown and focused.
  void prepare(int expectedCalls) {
    await(prepareDesktopWindow());
    // The set-up's task can finish before show and focus are called, so the count is awaited
    // separately. If it is never reached, the calls that did arrive are printed.
    QVERIFY2(waitUntil([&] { return plugins->calls.size() >= expectedCalls; }),
             qPrintable(plugins->log().join('\n')));
    // A short extra wait gives a surplus call time to be recorded, so that the exact comparison
    // made by the caller can catch it.
    QTest::qWait(20);
  }

 private slots:
  void initTestCase() {
    QVERIFY(runtime.isValid());
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
  }
  void init() {
    QFile::remove(iconPath());
    // The row with the blocked icon file leaves a folder at this path, which QFile::remove can't
    // delete. Both kinds of leftover have to go before the next test.
    QDir(iconPath()).removeRecursively();
    plugins = std::make_unique<FakePlugins>();
    plugins->install({wm, tray, lal});
    plugins->answer(lal, "enable", true);
  }
  void cleanup() {
    plugins.reset();
    // The set-up leaves its controller as a child of the application, so it outlives the test.
    // Without this, old controllers could answer later events, and the count of one in
    // startUpOrder() would be wrong.
    qDeleteAll(QCoreApplication::instance()->findChildren<_TrayController*>());
  }

  void startUpOrder() {
    MessageCapture messages;
    prepare(startUp().size());
    QCOMPARE(plugins->log(), startUp());
    QCOMPARE(messages.lines(), QStringList());
    QCOMPARE(QCoreApplication::instance()->findChildren<_TrayController*>().size(), 1);
  }

  // The icon file is a byte copy of the icon asset in the private runtime
  // folder, written afresh at every start whatever was there before.
  void iconFile_data() {
    QTest::addColumn<QByteArray>("before");  // null: no file yet
    QTest::newRow("first start") << QByteArray();
    QTest::newRow("stale copy") << QByteArray("stale");
    // If the asset is shorter than these 200000 bytes, writing over the old file without
    // truncating it would leave a tail of x's, and the comparison would fail.
    QTest::newRow("longer stale copy") << QByteArray(200000, 'x');
  }
  void iconFile() {
    QFETCH(QByteArray, before);
    if (!before.isNull()) {
      QFile f(iconPath());
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(before);
    }
    prepare(startUp().size());
    const QByteArray asset = iconAsset();
    QVERIFY(!asset.isEmpty());
    QCOMPARE(readFile(iconPath()), asset);
    // No second file, such as a temporary copy under another visible name, may stay behind in the
    // folder.
    QCOMPARE(QDir(runtime.path()).entryList(QDir::Files), QStringList{"zr_tray.ico"});
  }

  // Launch at log-in and the tray icon are guarded: the failure is printed
  // once and the rest of the set-up still runs (tool-tip, menu, window).
  void guardedSteps_data() {
    QTest::addColumn<QString>("failChannel");
    QTest::addColumn<QString>("failMethod");
    QTest::addColumn<bool>("withLaunchPlugin");
    QTest::addColumn<bool>("blockIconFile");
    QTest::addColumn<QString>("diagnostic");  // the printed line begins with it
    QTest::addColumn<QStringList>("skipped");  // calls of the start-up that don't happen

    // The refused call itself is still recorded; only enable, which depends on it, is dropped.
    // That leaves nine of the ten start-up calls.
    QTest::newRow("setup refused")
        << lal << "setup" << true << false << "autostart setup failed: bad_args: refused"
        << QStringList{FakePlugins::line(lal, "enable")};
    QTest::newRow("enable refused")
        << lal << "enable" << true << false << "autostart setup failed: write_failed: refused"
        << QStringList();
    // The channel name alone is the prefix, so it removes both setup and enable and leaves eight
    // expected calls.
    QTest::newRow("no launch-at-login plug-in")
        << QString() << QString() << false << false
        << "autostart setup failed: No implementation found for method setup on channel "
           "zr/launch_at_login"
        << QStringList{"zr/launch_at_login"};
    QTest::newRow("icon refused")
        << tray << "setIcon" << true << false << "tray icon init failed: icon_unreadable: refused"
        << QStringList();
    // Only the fixed start of the message is given here. The rest must contain the icon's path,
    // which guardedSteps() checks on its own.
    QTest::newRow("icon file can't be written")
        << QString() << QString() << true << true << "tray icon init failed: "
        << QStringList{"zr/tray setIcon"};
  }
  void guardedSteps() {
    QFETCH(QString, failChannel);
    QFETCH(QString, failMethod);
    QFETCH(bool, withLaunchPlugin);
    QFETCH(bool, blockIconFile);
    QFETCH(QString, diagnostic);
    QFETCH(QStringList, skipped);
    if (!failChannel.isEmpty()) {
      const QString code = failChannel == tray ? "icon_unreadable"
                           : failMethod == "setup" ? "bad_args" : "write_failed";
      plugins->fail(failChannel, failMethod, code, "refused");
    }
    // The new recorder answers for the window and tray channels only. Calls on the launch channel
    // then find no handler, which is what produces the "No implementation found" text.
    if (!withLaunchPlugin) {
      plugins = std::make_unique<FakePlugins>();
      plugins->install({wm, tray});
    }
    // A folder standing at the icon's path makes opening it for writing fail, whatever rights the
    // test runs with.
    if (blockIconFile) QVERIFY(QDir().mkpath(iconPath()));

    QStringList expected;
    for (const QString& line : startUp()) {
      bool skip = false;
      for (const QString& s : skipped) skip = skip || line.startsWith(s);
      if (!skip) expected << line;
    }
    MessageCapture messages;
    prepare(expected.size());
    QCOMPARE(plugins->log(), expected);

    QCOMPARE(messages.lines().size(), 1);
    const QString printed = messages.lines().first();
    QVERIFY2(printed.startsWith(diagnostic), qPrintable(printed));
    if (blockIconFile) QVERIFY2(printed.contains(iconPath()), qPrintable(printed));
  }

  // Showing and focusing run after the set-up has finished, not waited for.
  void revealNotAwaited() {
    // With the answer to show held back, the set-up must still finish. Focus must stay absent
    // until release(), which shows that it waits for show to be answered.
    plugins->hold(wm, "show");
    await(prepareDesktopWindow());
    QVERIFY(waitUntil([&] { return plugins->log().contains(FakePlugins::line(wm, "show")); }));
    QVERIFY(!plugins->log().contains(FakePlugins::line(wm, "focus")));
    plugins->release();
    QVERIFY(waitUntil([&] { return plugins->log().last() == FakePlugins::line(wm, "focus"); }));
  }

  // Events after the set-up, as the plug-ins report them.
  void events_data() {
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("quitting");
    const QString hide = FakePlugins::line(wm, "hide"), show = FakePlugins::line(wm, "show"),
                  focus = FakePlugins::line(wm, "focus"),
                  trayGone = FakePlugins::line(tray, "destroy"),
                  windowGone = FakePlugins::line(wm, "destroy");
    QTest::newRow("close hides") << QStringList{"close"} << QStringList{hide} << false;
    QTest::newRow("icon press shows") << QStringList{"press"} << QStringList{show, focus} << false;
    QTest::newRow("menu show") << QStringList{"menu:show"} << QStringList{show, focus} << false;
    QTest::newRow("close, then show")
        << QStringList{"close", "menu:show"} << QStringList{hide, show, focus} << false;
    QTest::newRow("menu quit") << QStringList{"menu:quit"} << QStringList{trayGone, windowGone}
                               << true;
    // The expected calls are the same as for quit alone: once quitting, a close event must not add
    // a hide.
    QTest::newRow("close after quit does nothing")
        << QStringList{"menu:quit", "close"} << QStringList{trayGone, windowGone} << true;
    QTest::newRow("other menu key") << QStringList{"menu:settings"} << QStringList() << false;
    QTest::newRow("secondary press") << QStringList{"right"} << QStringList() << false;
  }
  void events() {
    QFETCH(QStringList, events);
    QFETCH(QStringList, expected);
    QFETCH(bool, quitting);
    _TrayController controller;
    await(controller.init());
    // The calls made by init() are dropped, so the log holds only what the events cause.
    plugins->calls.clear();
    // Here the test plays the plug-in's part: it invokes methods on the event channels, and the
    // controller's answers come back as calls on the ordinary channels.
    MethodChannel windowEvents(WindowManager::eventChannelName);
    MethodChannel trayEvents(TrayManager::eventChannelName);
    for (const QString& e : events) {
      if (e == "close") {
        await(windowEvents.invokeMethod("onWindowEvent", e));
      } else if (e == "press") {
        await(trayEvents.invokeMethod("onTrayIconMouseDown"));
      } else if (e == "right") {
        await(trayEvents.invokeMethod("onTrayIconRightMouseDown"));
      } else {
        QVariantMap item;
        // Cuts off the five characters of "menu:", so "menu:show" sends the key "show".
        item["key"] = e.mid(5);
        await(trayEvents.invokeMethod("onTrayMenuItemClick", item));
      }
      QTest::qWait(10);
    }
    QVERIFY(waitUntil([&] { return plugins->calls.size() >= expected.size(); }));
    // Where no call is expected, the wait above ends at once, and this pause is the only time in
    // which a wrong call could show up.
    QTest::qWait(20);
    QCOMPARE(plugins->log(), expected);
    QCOMPARE(controller.quitting(), quitting);
  }

  // "quit" does not wait for the icon's removal before destroying the window.
  void quitDoesNotWaitForTheIcon() {
    _TrayController controller;
    await(controller.init());
    plugins->calls.clear();
    // The icon's removal stays unanswered, so the window's destroy can be recorded only if the
    // controller does not wait for it.
    plugins->hold(tray, "destroy");
    QVariantMap item;
    item["key"] = "quit";
    MethodChannel trayEvents(TrayManager::eventChannelName);
    await(trayEvents.invokeMethod("onTrayMenuItemClick", item));
    QVERIFY(waitUntil([&] { return plugins->calls.size() == 2; }));
    QCOMPARE(plugins->log(), QStringList({FakePlugins::line(tray, "destroy"),
                                          FakePlugins::line(wm, "destroy")}));
    QVERIFY(controller.quitting());
    plugins->release();
  }
};

QTEST_MAIN(TestDesktopWindow)
#include "test_desktop_window.moc"
