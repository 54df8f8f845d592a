// The real screen-information plug-in in-process, through the app's facade:
// the primary screen's size, scale and DPI as the window system reports them
// (off-screen here: an 800 x 600 screen).
#include "engine/method_channel.h"
#include "engine/plugin_registrar.h"
#include "platform/screen_info.h"
#include "test_util.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtTest>

// Registers the plug-in once on its own registrar, then asks through the facade and holds the
// answer against what QScreen reports in the same process. One raw channel call checks how an
// unknown method ends.
extern "C" void ZrScreenInfoPluginRegisterWithRegistrar(ZrPluginRegistrarRef registrar);

using namespace zr;
using namespace zr::test;

class TestScreenInfoPlugin : public QObject {
  Q_OBJECT

  PluginRegistrar registrar{QStringLiteral("ScreenInfoPlugin")};

 private slots:
  void initTestCase() { ZrScreenInfoPluginRegisterWithRegistrar(registrar.ref()); }

  void primaryScreen() {
    // Blocks until the plug-in has answered; QScreen is read afterwards, so both describe the same
    // screen.
    const ScreenDetails d = await(ScreenInfo::primaryScreen());
    const QScreen* screen = QGuiApplication::primaryScreen();
    QVERIFY(screen);
    QCOMPARE(d.size, screen->geometry().size());
    QVERIFY(!d.size.isEmpty());
    // The available area leaves out space reserved by panels, so it may equal the full size but
    // can't exceed it.
    QVERIFY(d.availableSize.width() <= d.size.width());
    QVERIFY(d.availableSize.height() <= d.size.height());
    QCOMPARE(d.scale, screen->devicePixelRatio());
    QVERIFY(d.scale >= 1.0);
    QCOMPARE(d.dpi, screen->logicalDotsPerInch());
    QVERIFY(d.dpi > 0);
    QCOMPARE(d.name, screen->name());
  }

  void otherMethodsAreNotImplemented() {
    auto missing = awaitFailure<MissingPluginException>(
        MethodChannel(ScreenInfo::channelName).invokeMethod(QStringLiteral("allScreens")));
    QVERIFY(missing);
  }
};

QTEST_MAIN(TestScreenInfoPlugin)
#include "test_screen_info_plugin.moc"
