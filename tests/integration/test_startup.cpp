// The app's real entry run in-process by the engine, with every plug-in it
// talks to replaced by a recording handler on its channel and the back-end a
// real local server: the order of the start-up steps, what happens without
// and with a stored session, and the root view it ends with. Call media is
// asked for only with a session, after the window's first frame.
#include "frame/adaptive_shell.h"
#include "frame/desktop_shell.h"
#include "frame/shell_wiring.h"
#include "fake_backend.h"
#include "fake_plugins.h"
#include "ui/login_gate.h"
#include "services/account/auth_store.h"
#include "services/chat/chat_ws.h"
#include "services/account/push_service.h"
#include "session_fixture.h"
#include "test_engine.h"
#include "test_util.h"
#include "frame/zerano_app.h"
#include "core/prefs.h"

#include <QFile>
#include <QtTest>

using namespace zr;
using namespace zr::test;

extern "C" int ZrAppEntry_main(int, const char**);

namespace {

const QString kWm = QStringLiteral("zr/window_manager");
const QString kTray = QStringLiteral("zr/tray");
const QString kLaunch = QStringLiteral("zr/launch_at_login");
const QString kLinks = QStringLiteral("zr/deep_links");
const QString kSecure = QStringLiteral("zr/secure_storage");
const QString kWebRtc = QStringLiteral("zr/webrtc");

// Records, at the moment a root view is put into the engine's view, whether
// the event socket was already connecting.
class RootWatch : public QObject {
 public:
  QList<bool> socketAtRoot;
  QList<int> callsAtRoot;
  FakePlugins* plugins = nullptr;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::ChildAdded) {
      auto* child = static_cast<QChildEvent*>(e)->child();
      if (qobject_cast<ZeranoApp*>(child)) {
        socketAtRoot << ChatWs::instance().connected();
        callsAtRoot << plugins->calls.size();
      }
    }
    return false;
  }
};

}  // namespace

class TestStartup : public QObject {
  Q_OBJECT

  FakeBackend server;
  TempDataDir data;
  FakePlugins plugins;
  TestEngine engine;
  RootWatch watch;

  ZeranoApp* root() const {
    QWidget* view = engine.view();
    return view ? view->findChild<ZeranoApp*>() : nullptr;
  }

  int indexOf(const QString& channel, const QString& method, int from = 0) const {
    for (int i = from; i < plugins.calls.size(); ++i)
      if (plugins.calls[i].channel == channel && plugins.calls[i].method == method) return i;
    return -1;
  }

 private slots:
  void initTestCase() {
    QVERIFY(server.start());
    qputenv("ZR_BACKEND_URL", server.baseUrl().toUtf8());
    server.on("GET", "/api/auth/me", Answer::json(QJsonObject{{"id", 9}, {"username", "zed"}}));
    server.on("POST", "/api/push/token", Answer::json(QJsonObject{{"ok", true}}));
    plugins.install({kWm, kTray, kLaunch, kLinks, kSecure, kWebRtc});
    // Native code has delivered a push token: an upload needs a session.
    PushService::instance().setPushToken(QStringLiteral("push-1"));
    watch.plugins = &plugins;
    QVERIFY(engine.start(QStringLiteral(ZR_APP_LIBRARY)));
    engine.view()->installEventFilter(&watch);
    // Shown, as the host shows it at its first frame.
    engine.view()->show();
  }

  // No stored session: the session read starts at once, beside the window
  // set-up; the root view comes after both; no socket and no push upload;
  // the desktop shell with its gates.
  void withoutSession() {
    QVERIFY(waitUntil([&] { return root() != nullptr; }));
    QTest::qWait(200);
    const int ready = indexOf(kWm, "waitUntilReadyToShow");
    QCOMPARE(indexOf(kSecure, "read"), 0);
    QCOMPARE(indexOf(kWm, "ensureInitialized"), 1);
    QVERIFY2(ready > 1, qPrintable(plugins.log().join('\n')));
    QCOMPARE(watch.callsAtRoot.size(), 1);
    QVERIFY(watch.callsAtRoot.first() > ready);
    QCOMPARE(watch.socketAtRoot, QList<bool>{false});
    QVERIFY(server.requests("WS", "/api/chat/ws").isEmpty());
    QVERIFY(server.requests("POST", "/api/push/token").isEmpty());
    QVERIFY(!ChatWs::instance().connected());
    auto* shell = qobject_cast<DesktopShell*>(qobject_cast<AdaptiveShell*>(root()->shell())->current());
    QVERIFY(shell);
    QCOMPARE(root()->shellKey(), QString("zh-CN|false"));
    shell->select("chat");
    QVERIFY(shell->page()->findChild<LoginGate*>());
    // No call media for a start logged out, drawn and idle.
    QVERIFY(QTest::qWaitForWindowExposed(engine.view()));
    QTest::qWait(200);
    QCOMPARE(indexOf(kWebRtc, "prepare"), -1);
    // Nor any media library: the video player's comes with the first video.
    QFile maps(QStringLiteral("/proc/self/maps"));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    QVERIFY(mapped.contains("/app.so"));
    QVERIFY(!mapped.contains("libQt6Multimedia"));
    QVERIFY(!mapped.contains("zr_video_playback"));
  }

  // A stored session: the socket is connecting and the push upload under
  // way by the time the root view is shown.
  void withSession() {
    QPointer<ZeranoApp> first = root();
    plugins.calls.clear();
    server.clearRequests();
    // A session is stored whole: the token and the user it belongs to.
    plugins.answer(kSecure, "read", QStringLiteral("tok-9"));
    Prefs::setInt(QStringLiteral("zr_uid"), 9);
    Prefs::setString(QStringLiteral("zr_username"), QStringLiteral("nine"));
    QCOMPARE(ZrAppEntry_main(0, nullptr), 0);
    QVERIFY(waitUntil([&] { return root() && root() != first.data(); }));
    QCOMPARE(watch.socketAtRoot.size(), 2);
    QVERIFY(watch.socketAtRoot.last());
    QVERIFY(waitUntil([&] { return !server.requests("WS", "/api/chat/ws").isEmpty(); }));
    QVERIFY(server.requests("WS", "/api/chat/ws").first().path.contains("token=tok-9"));
    QVERIFY(waitUntil([&] { return !server.requests("POST", "/api/push/token").isEmpty(); }));
    const auto upload = server.requests("POST", "/api/push/token").first();
    QCOMPARE(upload.json()["token"].toString(), QString("push-1"));
    QVERIFY(upload.header("Authorization").contains("tok-9"));
    // Logged in: the gated entries show their screens.
    auto* shell = qobject_cast<DesktopShell*>(qobject_cast<AdaptiveShell*>(root()->shell())->current());
    shell->select("chat");
    QVERIFY(!shell->page()->findChild<LoginGate*>());
    // The call media is asked for once, after the root view was put in and
    // the window drew a frame.
    QVERIFY(waitUntil([&] { return indexOf(kWebRtc, "prepare") >= 0; }, 20000));
    QVERIFY(indexOf(kWebRtc, "prepare") >= watch.callsAtRoot.last());
    QCOMPARE(indexOf(kWebRtc, "prepare", indexOf(kWebRtc, "prepare") + 1), -1);
    ChatWs::instance().disconnect();
  }

  // A slow secure store holds up neither the window nor its set-up, only the
  // root view: it is chosen once the session is known.
  void slowSessionRead() {
    QPointer<ZeranoApp> before = root();
    const int rootsBefore = watch.socketAtRoot.size();
    plugins.calls.clear();
    plugins.hold(kSecure, "read");
    QCOMPARE(ZrAppEntry_main(0, nullptr), 0);
    QVERIFY(waitUntil([&] { return indexOf(kWm, "focus") >= 0; }));
    QVERIFY(indexOf(kSecure, "read") >= 0);
    QTest::qWait(100);
    QCOMPARE(watch.socketAtRoot.size(), rootsBefore);
    QCOMPARE(root(), before.data());
    plugins.release();
    QVERIFY(waitUntil([&] { return root() && root() != before.data(); }));
    QCOMPARE(watch.socketAtRoot.size(), rootsBefore + 1);
    // Answered without a token: logged out.
    QVERIFY(!watch.socketAtRoot.last());
    QVERIFY(!AuthStore::instance().token().has_value());
  }
};

QTEST_MAIN(TestStartup)
#include "test_startup.moc"
