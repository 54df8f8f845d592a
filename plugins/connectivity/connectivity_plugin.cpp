// Channel "zr/connectivity": the machine's network state.
//
//   "check" -> {"state", "transport", "source"}
//       state: "online", "local" (a network without the internet), "offline"
//       or "unknown" (nothing could be read); transport: "ethernet", "wifi",
//       "cellular", "bluetooth" or "unknown"; source: "system" (the platform's
//       network information: NetworkManager or GLib's monitor on Linux, the
//       Network List Manager on Windows) or "interfaces" (a reading of the
//       network interfaces, where no system back-end loads or it cannot tell)
//       or "none".
//   "listen" {"on": bool}: while on, each change of the answer is sent as
//       "changed" with the same map on "zr/connectivity/events".
#include "engine/plugin_registrar.h"
#include "plugin_export.h"

#include <QHostAddress>
#include <QNetworkInformation>
#include <QNetworkInterface>
#include <QPointer>
#include <QTimer>
#include <QVariantMap>

namespace {

const QString kEventChannel = QStringLiteral("zr/connectivity/events");
constexpr int kInterfacePollMs = 3000;

QString transportName(QNetworkInformation::TransportMedium medium) {
  switch (medium) {
    case QNetworkInformation::TransportMedium::Ethernet:
      return QStringLiteral("ethernet");
    case QNetworkInformation::TransportMedium::WiFi:
      return QStringLiteral("wifi");
    case QNetworkInformation::TransportMedium::Cellular:
      return QStringLiteral("cellular");
    case QNetworkInformation::TransportMedium::Bluetooth:
      return QStringLiteral("bluetooth");
    default:
      return QStringLiteral("unknown");
  }
}

QString transportName(QNetworkInterface::InterfaceType type) {
  switch (type) {
    case QNetworkInterface::Ethernet:
      return QStringLiteral("ethernet");
    case QNetworkInterface::Wifi:
      return QStringLiteral("wifi");
    case QNetworkInterface::Phonet:
    case QNetworkInterface::Ieee802154:
      return QStringLiteral("cellular");
    default:
      return QStringLiteral("unknown");
  }
}

// The interfaces' view: online when an interface that is up and running has
// an address beyond its own link; offline when none has; unknown when not
// even the loopback interface can be read.
QVariantMap readInterfaces() {
  const QList<QNetworkInterface> all = QNetworkInterface::allInterfaces();
  QString state = all.isEmpty() ? QStringLiteral("unknown") : QStringLiteral("offline");
  QString transport = QStringLiteral("unknown");
  for (const QNetworkInterface& nif : all) {
    const auto flags = nif.flags();
    if (flags.testFlag(QNetworkInterface::IsLoopBack) || !flags.testFlag(QNetworkInterface::IsUp) ||
        !flags.testFlag(QNetworkInterface::IsRunning))
      continue;
    bool routable = false;
    for (const QNetworkAddressEntry& entry : nif.addressEntries()) {
      const QHostAddress ip = entry.ip();
      if (!ip.isLoopback() && !ip.isLinkLocal() && !ip.isNull()) routable = true;
    }
    if (!routable) continue;
    state = QStringLiteral("online");
    transport = transportName(nif.type());
    break;
  }
  return {{QStringLiteral("state"), state},
          {QStringLiteral("transport"), transport},
          {QStringLiteral("source"), all.isEmpty() ? QStringLiteral("none")
                                                   : QStringLiteral("interfaces")}};
}

class Watcher : public QObject {
 public:
  Watcher() {
    // A system back-end where one loads; reachability is all we need.
    if (QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
      _info = QNetworkInformation::instance();
    if (_info) {
      connect(_info, &QNetworkInformation::reachabilityChanged, this, &Watcher::recheck);
      connect(_info, &QNetworkInformation::transportMediumChanged, this, &Watcher::recheck);
    }
    _poll.setInterval(kInterfacePollMs);
    connect(&_poll, &QTimer::timeout, this, &Watcher::recheck);
  }

  QVariantMap read() const {
    if (_info) {
      const auto reach = _info->reachability();
      QString state;
      switch (reach) {
        case QNetworkInformation::Reachability::Online:
          state = QStringLiteral("online");
          break;
        case QNetworkInformation::Reachability::Site:
        case QNetworkInformation::Reachability::Local:
          state = QStringLiteral("local");
          break;
        case QNetworkInformation::Reachability::Disconnected:
          state = QStringLiteral("offline");
          break;
        default:
          break;
      }
      if (!state.isEmpty())
        return {{QStringLiteral("state"), state},
                {QStringLiteral("transport"), transportName(_info->transportMedium())},
                {QStringLiteral("source"), QStringLiteral("system")}};
    }
    return readInterfaces();
  }

  void listen(bool on) {
    _listening = on;
    _last = read();
    // The interfaces are read again now and then; a system back-end reports
    // its changes itself, but may not know (then the interfaces decide).
    if (on)
      _poll.start();
    else
      _poll.stop();
  }

 private:
  void recheck() {
    if (!_listening) return;
    const QVariantMap now = read();
    if (now == _last) return;
    _last = now;
    zr::MethodChannel events(kEventChannel);
    auto ignored = events.invokeMethod(QStringLiteral("changed"), now);
    Q_UNUSED(ignored);
  }

  QNetworkInformation* _info = nullptr;
  QTimer _poll;
  bool _listening = false;
  QVariantMap _last;
};

}  // namespace

ZR_PLUGIN_EXPORT void ZrConnectivityPluginRegisterWithRegistrar(ZrPluginRegistrarRef ref) {
  auto* registrar = zr::PluginRegistrar::fromRef(ref);
  if (!registrar) return;
  static QPointer<Watcher> watcher;
  registrar->channel(QStringLiteral("zr/connectivity"))
      .setMethodCallHandler([](const zr::MethodCall& call, zr::MethodResult result) {
        if (!watcher) watcher = new Watcher;
        if (call.method == QLatin1String("check")) {
          result.success(watcher->read());
        } else if (call.method == QLatin1String("listen")) {
          watcher->listen(call.arguments.toMap().value(QStringLiteral("on")).toBool());
          result.success();
        } else {
          result.notImplemented();
        }
      });
}
