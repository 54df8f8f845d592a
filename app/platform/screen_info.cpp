/*
 * Asks the plug-in for the primary screen in one channel call and turns the answered map into a
 * ScreenDetails.
 */
#include "platform/screen_info.h"

#include "engine/method_channel.h"

#include <QVariantMap>

namespace zr {

QCoro::Task<ScreenDetails> ScreenInfo::primaryScreen() {
  const MethodChannel channel(channelName);
  const QString method = QStringLiteral("primaryScreen");
  const QVariant answer = co_await channel.invokeMethod(method);
  const QVariantMap m = answer.toMap();
  ScreenDetails d;
  d.name = m.value(QStringLiteral("name")).toString();
  // A missing width or height reads as 0, which gives 0 x 0 and not QSize's invalid default of -1
  // x -1.
  d.size = QSize(m.value(QStringLiteral("width")).toInt(), m.value(QStringLiteral("height")).toInt());
  d.availableSize = QSize(m.value(QStringLiteral("availableWidth")).toInt(),
                          m.value(QStringLiteral("availableHeight")).toInt());
  // A missing key keeps the default already in d, for example 96.0 for dpi; a key that holds no
  // number gives 0 instead.
  d.scale = m.value(QStringLiteral("scale"), d.scale).toDouble();
  d.dpi = m.value(QStringLiteral("dpi"), d.dpi).toDouble();
  d.physicalDpi = m.value(QStringLiteral("physicalDpi"), d.physicalDpi).toDouble();
  d.refreshRate = m.value(QStringLiteral("refreshRate"), d.refreshRate).toDouble();
  co_return d;
}

}  // namespace zr
