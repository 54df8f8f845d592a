// The window facade against a recording stand-in of its plug-in: what it
// sends, how failures reach the caller, the callback after the window is
// ready, and the window events it turns into signals.
#include "fake_plugins.h"
#include "platform/window_manager.h"
#include "test_util.h"

#include <QSignalSpy>
#include <QtTest>

using namespace zr;
using namespace zr::test;

namespace {

// Drives the window facade from test code and compares what crosses the plug-in channel with the
// expected lines. An Op picks one facade call in run(), so a data row can name a coroutine call by
// a plain number. The facade is a single shared instance, while the recorder behind it is rebuilt
// around each test, so the recorded log starts empty. Calls travel from the facade to the
// recorder; window events travel the other way, sent on the event channel and observed as signals.
enum class Op { EnsureInitialized, PreventOn, PreventOff, Show, Hide, Focus, Destroy, ReadyFull, ReadyTitle };

QCoro::Task<void> run(Op op) {
  WindowManager* w = WindowManager::instance();
  WindowOptions full;
  full.size = QSize(1280, 800);
  full.minimumSize = QSize(1100, 720);
  full.backgroundColor = QColor::fromRgba(0xFF10131A);
  full.title = QStringLiteral("Tidewell");
  WindowOptions titleOnly;
  titleOnly.title = QStringLiteral("Only a title");
  // Left empty on purpose: the two ready cases then have no callback to start, and a single
  // recorded call is the full expected traffic.
  std::function<QCoro::Task<void>()> none;
  switch (op) {
    case Op::EnsureInitialized: co_await w->ensureInitialized(); break;
    case Op::PreventOn: co_await w->setPreventClose(true); break;
    case Op::PreventOff: co_await w->setPreventClose(false); break;
    case Op::Show: co_await w->show(); break;
    case Op::Hide: co_await w->hide(); break;
    case Op::Focus: co_await w->focus(); break;
    case Op::Destroy: co_await w->destroy(); break;
    case Op::ReadyFull: co_await w->waitUntilReadyToShow(full, none); break;
    case Op::ReadyTitle: co_await w->waitUntilReadyToShow(titleOnly, none); break;
  }
}

const QString wm = WindowManager::channelName;

}  // namespace

class TestWindowManager : public QObject {
  Q_OBJECT

  std::unique_ptr<FakePlugins> plugin;

 private slots:
  // Runs before each data row as well as each plain test, so calls, failures and holds set up by
  // one row can't leak into the next.
  void init() {
    plugin = std::make_unique<FakePlugins>();
    plugin->install({wm});
  }
  void cleanup() { plugin.reset(); }

  void sendsOneCall_data() {
    QTest::addColumn<int>("op");
    QTest::addColumn<QString>("expected");
    QTest::newRow("ensureInitialized") << int(Op::EnsureInitialized)
                                       << FakePlugins::line(wm, "ensureInitialized");
    QTest::newRow("prevent close on") << int(Op::PreventOn)
                                      << FakePlugins::line(wm, "setPreventClose", true);
    QTest::newRow("prevent close off") << int(Op::PreventOff)
                                       << FakePlugins::line(wm, "setPreventClose", false);
    QTest::newRow("show") << int(Op::Show) << FakePlugins::line(wm, "show");
    QTest::newRow("hide") << int(Op::Hide) << FakePlugins::line(wm, "hide");
    QTest::newRow("focus") << int(Op::Focus) << FakePlugins::line(wm, "focus");
    QTest::newRow("destroy") << int(Op::Destroy) << FakePlugins::line(wm, "destroy");
    QVariantMap full;
    full["width"] = 1280;
    full["height"] = 800;
    full["minimumWidth"] = 1100;
    full["minimumHeight"] = 720;
    // Must be a 64-bit number: 0xFF10131A is 4279243546, which a signed 32-bit int would turn
    // negative.
    full["backgroundColor"] = qint64(0xFF10131A);
    full["title"] = "Tidewell";
    QTest::newRow("ready with every option")
        << int(Op::ReadyFull) << FakePlugins::line(wm, "waitUntilReadyToShow", full);
    QVariantMap title;
    title["title"] = "Only a title";
    QTest::newRow("ready with a title alone")
        << int(Op::ReadyTitle) << FakePlugins::line(wm, "waitUntilReadyToShow", title);
  }
  void sendsOneCall() {
    QFETCH(int, op);
    QFETCH(QString, expected);
    await(run(Op(op)));
    // Comparing the whole log, not searching it, also catches a repeated or extra call.
    QCOMPARE(plugin->log(), QStringList{expected});
  }

  // The background colour goes over as its 32-bit ARGB value.
  void backgroundKeepsItsAlpha() {
    WindowOptions options;
    options.backgroundColor = QColor(16, 19, 26, 128);
    const QVariant sent = options.toMap().value("backgroundColor");
    QCOMPARE(QColor::fromRgba(QRgb(sent.toLongLong())), QColor(16, 19, 26, 128));
    // With alpha 128 the value is 0x8010131A, and shifting it right by 24 leaves 0x80, or 128. Had
    // it been sent as a negative 32-bit number, the sign would be carried along and give -128.
    QCOMPARE(sent.toLongLong() >> 24, 128);
  }

  void failuresReachTheCaller() {
    plugin->fail(wm, "show", "no_window", "the app has no window");
    auto error = awaitFailure<PlatformException>(WindowManager::instance()->show());
    QVERIFY(error.has_value());
    QCOMPARE(error->code(), QString("no_window"));

    // With no handler left on the channel, the same kind of call ends in MissingPluginException
    // instead of the plug-in's own error.
    plugin->uninstall();
    auto missing = awaitFailure<MissingPluginException>(WindowManager::instance()->hide());
    QVERIFY(missing.has_value());
    QCOMPARE(missing->method(), QString("hide"));
  }

  // The callback starts once the options are applied, and the caller does
  // not wait for it; it does not start when the window never got ready.
  void callbackAfterReady() {
    // The show call stays unanswered until release(), which freezes the callback between its two
    // increments.
    plugin->hold(wm, "show");
    int started = 0;
    std::function<QCoro::Task<void>()> reveal = [&started]() -> QCoro::Task<void> {
      ++started;
      co_await WindowManager::instance()->show();
      ++started;
    };
    WindowOptions options;
    options.title = "T";
    await(WindowManager::instance()->waitUntilReadyToShow(options, reveal));
    // The wait above returned while show was still held: the callback has begun but can't have
    // finished.
    QCOMPARE(started, 1);
    QVERIFY(waitUntil([&] { return plugin->calls.size() == 2; }));
    QCOMPARE(plugin->log(),
             QStringList({FakePlugins::line(wm, "waitUntilReadyToShow", options.toMap()),
                          FakePlugins::line(wm, "show")}));
    plugin->release();
    // Also keeps the local counter alive until the callback has made its last use of it.
    QVERIFY(waitUntil([&] { return started == 2; }));

    started = 0;
    plugin->fail(wm, "waitUntilReadyToShow", "no_window", "none");
    auto error = awaitFailure<PlatformException>(
        WindowManager::instance()->waitUntilReadyToShow(options, reveal));
    QVERIFY(error.has_value());
    // Lets the event loop run for a while, so a callback started late would still be counted.
    QTest::qWait(20);
    QCOMPARE(started, 0);
  }

  void windowEvents_data() {
    QTest::addColumn<QString>("event");
    QTest::addColumn<int>("closeRequests");
    QTest::newRow("close") << "close" << 1;
    QTest::newRow("focus") << "focus" << 0;
    QTest::newRow("minimize") << "minimize" << 0;
  }
  void windowEvents() {
    QFETCH(QString, event);
    QFETCH(int, closeRequests);
    QSignalSpy closes(WindowManager::instance(), &WindowManager::closeRequested);
    QSignalSpy events(WindowManager::instance(), &WindowManager::windowEvent);
    // Invoking on the event channel plays the native side: the call goes to the facade's handler
    // rather than to the recorder.
    MethodChannel channel(WindowManager::eventChannelName);
    await(channel.invokeMethod("onWindowEvent", event));
    QCOMPARE(closes.count(), closeRequests);
    QCOMPARE(events.count(), 1);
    QCOMPARE(events.at(0).at(0).toString(), event);
    // Handling an event, even a close, must not send any window call back by itself.
    QVERIFY2(plugin->calls.isEmpty(), qPrintable(plugin->log().join('\n')));

    // An unknown method is answered as missing and raises no signal, so the event count stays at
    // 1.
    auto unknown = awaitFailure<MissingPluginException>(channel.invokeMethod("onSomethingElse"));
    QVERIFY(unknown.has_value());
    QCOMPARE(events.count(), 1);
  }
};

QTEST_MAIN(TestWindowManager)
#include "test_window_manager.moc"
