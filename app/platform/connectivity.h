// The machine's network state, through the plug-in channel "zr/connectivity";
// changes arrive on "zr/connectivity/events", which this facade serves while
// someone listens.
#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

namespace zr {

struct ConnectivityState {
  QString state = QStringLiteral("unknown");      // "online", "local", "offline", "unknown"
  QString transport = QStringLiteral("unknown");  // "ethernet", "wifi", "cellular", "bluetooth", "unknown"
  QString source = QStringLiteral("none");        // "system", "interfaces", "none"

  bool online() const { return state == QLatin1String("online"); }
  bool operator==(const ConnectivityState&) const = default;
};

class Connectivity : public QObject {
  Q_OBJECT

 public:
  static inline const QString channelName = QStringLiteral("zr/connectivity");
  static inline const QString eventChannelName = QStringLiteral("zr/connectivity/events");

  static Connectivity* instance();

  // The current state; "unknown" when the plug-in cannot be reached.
  QCoro::Task<ConnectivityState> check();
  // Starts or stops the `changed` notifications.
  QCoro::Task<void> listen(bool on);

 signals:
  void changed(const zr::ConnectivityState& state);

 private:
  Connectivity() = default;
};

}  // namespace zr
