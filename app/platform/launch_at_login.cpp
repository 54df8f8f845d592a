/*
 * Registers the program with the log-in plug-in in two steps. The name and path travel with setup
 * alone and enable sends no arguments, so setup has to be done first.
 */
#include "platform/launch_at_login.h"

#include "engine/method_channel.h"

#include <QVariantMap>

namespace zr {

QCoro::Task<void> LaunchAtLogin::setup(QString appName, QString appPath) {
  QVariantMap arguments;
  arguments.insert(QStringLiteral("appName"), appName);
  arguments.insert(QStringLiteral("appPath"), appPath);
  const QString method = QStringLiteral("setup");
  const QVariant argumentValue = arguments;
  MethodChannel channel(channelName);
  const QVariant answer = co_await channel.invokeMethod(method, argumentValue);
  Q_UNUSED(answer);
}

QCoro::Task<bool> LaunchAtLogin::enable() {
  const QString method = QStringLiteral("enable");
  const QVariant none;
  MethodChannel channel(channelName);
  const QVariant answer = co_await channel.invokeMethod(method, none);
  // An empty answer counts as not enabled.
  co_return answer.toBool();
}

}  // namespace zr
