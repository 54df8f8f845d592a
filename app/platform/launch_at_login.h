// Launch at log-in through its plug-in: the program to start and its name
// are set up once, then the entry is enabled.
#pragma once

#include <QCoroTask>
#include <QString>

namespace zr {

class LaunchAtLogin {
 public:
  static inline const QString channelName = QStringLiteral("zr/launch_at_login");

  // `appName` names the entry ("Tidewell"); `appPath` is the full path of the
  // program to start.
  static QCoro::Task<void> setup(QString appName, QString appPath);
  // Writes the entry; answers whether the plug-in reported success.
  static QCoro::Task<bool> enable();
};

}  // namespace zr
