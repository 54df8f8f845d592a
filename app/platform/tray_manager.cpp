/*
 * Carries tray commands out over one channel and tray events in over another. The public
 * operations go through call(), which drops the answer but lets channel exceptions reach whoever
 * awaits the task. Events become Qt signals on the single manager.
 */
#include "platform/tray_manager.h"

#include "engine/method_channel.h"

namespace zr {

QVariantMap TrayMenuItem::toMap() const {
  QVariantMap map;
  map.insert(QStringLiteral("key"), key);
  map.insert(QStringLiteral("label"), label);
  map.insert(QStringLiteral("disabled"), disabled);
  return map;
}

// The manager is made on first use and never deleted, so the `this` held by the event handler
// stays valid until the program ends.
TrayManager* TrayManager::instance() {
  static TrayManager* manager = new TrayManager;
  return manager;
}

TrayManager::TrayManager() {
  MethodChannel(eventChannelName)
      .setMethodCallHandler([this](const MethodCall& call, MethodResult result) {
        const QString& m = call.method;
        if (m == QLatin1String("onTrayIconMouseDown")) {
          // The event is answered before the signal goes out, because directly connected slots run
          // inside the emit and would otherwise delay the reply.
          result.success();
          emit trayIconMouseDown();
        } else if (m == QLatin1String("onTrayIconRightMouseDown")) {
          result.success();
          emit trayIconRightMouseDown();
        } else if (m == QLatin1String("onTrayMenuItemClick")) {
          // This is the text that toMap() sent as "key"; if it is missing, the signal carries an
          // empty string.
          const QString key = call.arguments.toMap().value(QStringLiteral("key")).toString();
          result.success();
          emit menuItemClicked(key);
        } else {
          result.notImplemented();
        }
      });
}

QCoro::Task<void> TrayManager::call(QString method, QVariant arguments) {
  MethodChannel channel(channelName);
  const QVariant answer = co_await channel.invokeMethod(method, arguments);
  Q_UNUSED(answer);
}

QCoro::Task<void> TrayManager::setIcon(QString filePath) {
  return call(QStringLiteral("setIcon"), filePath);
}

QCoro::Task<void> TrayManager::setToolTip(QString text) {
  return call(QStringLiteral("setToolTip"), text);
}

QCoro::Task<void> TrayManager::setContextMenu(QList<TrayMenuItem> items) {
  QVariantList list;
  for (const TrayMenuItem& item : items) list << item.toMap();
  return call(QStringLiteral("setContextMenu"), list);
}

QCoro::Task<void> TrayManager::destroy() { return call(QStringLiteral("destroy"), {}); }

}  // namespace zr
