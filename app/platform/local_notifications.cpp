#include "platform/local_notifications.h"

#include "engine/method_channel.h"

#include <QVariantMap>

namespace zr {

QCoro::Task<void> LocalNotifications::show(QString title, QString body) {
  const QVariantMap arguments{{QStringLiteral("title"), title}, {QStringLiteral("body"), body}};
  const MethodChannel channel(channelName);
  try {
    co_await channel.invokeMethod(QStringLiteral("show"), arguments);
  } catch (...) {
    // No facility on this platform, or it refused: nothing is shown.
  }
}

}  // namespace zr
