// The engine registers the 13 plug-ins in order (some loaded on their
// channel's first call); each answers on its channel.
#include "engine/engine.h"
#include "engine/method_channel.h"
#include "engine/zr_engine.h"
#include "plugin_registrant.h"
#include "test_util.h"

#include <QtTest>

using namespace zr;
using namespace zr::test;

class TestPlugins : public QObject {
  Q_OBJECT

 private slots:
  void registrationOrderAndChannels() {
    const std::wstring app = QString::fromUtf8(ZR_APP_LIBRARY).toStdWString();
    ZrEngineProperties project{};
    project.assets_path = L"data/assets";
    project.icu_data_path = L"data/icudtl.dat";
    project.app_library_path = app.c_str();
    const char* args[] = {"a", "b c"};
    project.entrypoint_argc = 2;
    project.entrypoint_argv = args;

    ZrEngineRef engine = ZrEngineCreate(&project);
    QVERIFY(engine);
    ZrViewControllerRef controller = ZrViewControllerCreate(640, 480, engine);
    QVERIFY(controller);
    QVERIFY(ZrViewControllerGetView(controller));
    RegisterPlugins(ZrViewControllerGetEngine(controller));

    QCOMPARE(Engine::current()->entrypointArguments(), QStringList({"a", "b c"}));
    QCOMPARE(Engine::current()->registeredPlugins(),
             QStringList({"DeepLinksPlugin", "AudioPlayerPlugin", "ConnectivityPlugin",
                          "FileSelectorPlugin", "SecureStoragePlugin", "WebRtcPlugin",
                          "LaunchAtLoginPlugin", "AudioRecorderPlugin", "ScreenInfoPlugin",
                          "TrayPlugin", "UrlLauncherPlugin", "SharePlugin",
                          "WindowManagerPlugin"}));

    // Every plug-in serves its channel; a method it doesn't know answers
    // "not implemented".
    for (const char* name : {"deep_links", "audio_player", "connectivity", "file_selector",
                             "secure_storage", "webrtc", "launch_at_login", "audio_recorder",
                             "screen_info", "tray", "url_launcher", "share", "window_manager"}) {
      MethodChannel channel(QStringLiteral("zr/%1").arg(QLatin1String(name)));
      QVERIFY2(channel.hasHandler(), name);
      auto missing = awaitFailure<MissingPluginException>(channel.invokeMethod("noSuchMethod"));
      QVERIFY2(missing.has_value(), name);
    }

    // A plug-in loaded on first call whose library is missing answers like an
    // absent plug-in, and leaves its channel free.
    ZrEngineRegisterPluginOnFirstCall(ZrViewControllerGetEngine(controller), "NoSuchPlugin",
                                      "zr_no_such_plugin", "ZrNoSuchPluginRegisterWithRegistrar",
                                      "zr/no_such_plugin");
    QVERIFY(Engine::current()->registeredPlugins().endsWith("NoSuchPlugin"));
    MethodChannel absent(QStringLiteral("zr/no_such_plugin"));
    QVERIFY(absent.hasHandler());
    QVERIFY(awaitFailure<MissingPluginException>(absent.invokeMethod("anything")).has_value());
    QVERIFY(!absent.hasHandler());

    // The first frame is reported once, also for a hidden view.
    static int frames = 0;
    ZrEngineSetNextFrameCallback(
        ZrViewControllerGetEngine(controller), [](void*) { ++frames; }, nullptr);
    ZrViewControllerForceRedraw(controller);
    QVERIFY(waitUntil([] { return frames == 1; }));
    ZrViewControllerForceRedraw(controller);
    QTest::qWait(50);
    QCOMPARE(frames, 1);

    ZrViewControllerDestroy(controller);
    QVERIFY(Engine::current() == nullptr);
  }
};

QTEST_MAIN(TestPlugins)
#include "test_plugins.moc"
