// The real connectivity plug-in in-process, through the app's facade: the
// state read from the system's network information or the interfaces, the
// change notifications, and "unknown" when no plug-in answers.
#include "engine/method_channel.h"
#include "engine/plugin_registrar.h"
#include "platform/connectivity.h"
#include "test_util.h"

#include <QNetworkInterface>
#include <QSignalSpy>
#include <QtTest>

extern "C" void ZrConnectivityPluginRegisterWithRegistrar(ZrPluginRegistrarRef registrar);

using namespace zr;
using namespace zr::test;

class TestConnectivityPlugin : public QObject {
  Q_OBJECT

  PluginRegistrar registrar{QStringLiteral("ConnectivityPlugin")};

 private slots:
  void initTestCase() { ZrConnectivityPluginRegisterWithRegistrar(registrar.ref()); }

  void stateIsRead() {
    const ConnectivityState s = await(Connectivity::instance()->check());
    QVERIFY2(QStringList({"online", "local", "offline"}).contains(s.state), qPrintable(s.state));
    QVERIFY(QStringList({"ethernet", "wifi", "cellular", "bluetooth", "unknown"})
                .contains(s.transport));
    QVERIFY2(QStringList({"system", "interfaces"}).contains(s.source), qPrintable(s.source));
    if (s.source == QLatin1String("interfaces")) {
      // The interfaces' reading: online exactly when a running interface other
      // than the loopback one has an address beyond its link.
      bool routable = false;
      for (const QNetworkInterface& nif : QNetworkInterface::allInterfaces()) {
        if (nif.flags().testFlag(QNetworkInterface::IsLoopBack) ||
            !nif.flags().testFlag(QNetworkInterface::IsRunning))
          continue;
        for (const QNetworkAddressEntry& e : nif.addressEntries())
          routable = routable || (!e.ip().isLinkLocal() && !e.ip().isLoopback());
      }
      QCOMPARE(s.online(), routable);
    }
    // The same reading twice in a row.
    QCOMPARE(await(Connectivity::instance()->check()), s);
  }

  // Changes reach the listeners only while listening.
  void changesAreDelivered() {
    QSignalSpy spy(Connectivity::instance(), &Connectivity::changed);
    await(Connectivity::instance()->listen(true));
    QVariantMap offline{{"state", "offline"}, {"transport", "unknown"}, {"source", "system"}};
    const MethodChannel events(Connectivity::eventChannelName);
    await(events.invokeMethod(QStringLiteral("changed"), offline));
    QCOMPARE(spy.size(), 1);
    const auto state = spy.first().first().value<ConnectivityState>();
    QCOMPARE(state.state, QStringLiteral("offline"));
    QVERIFY(!state.online());
    await(Connectivity::instance()->listen(false));
  }

  void unknownWithoutThePlugin() {
    MethodChannel(Connectivity::channelName).setMethodCallHandler({});
    const ConnectivityState s = await(Connectivity::instance()->check());
    QCOMPARE(s.state, QStringLiteral("unknown"));
    ZrConnectivityPluginRegisterWithRegistrar(registrar.ref());
    QVERIFY(await(Connectivity::instance()->check()).state != QLatin1String("unknown"));
  }
};

QTEST_MAIN(TestConnectivityPlugin)
#include "test_connectivity_plugin.moc"
