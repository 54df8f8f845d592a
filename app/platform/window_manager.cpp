/*
 * Sends window commands over one channel and turns window events from another into Qt signals. The
 * commands go through call(), which drops the answer but lets channel exceptions reach the
 * awaiting caller. WindowOptions travels as a map that holds only the options that were set.
 */
#include "platform/window_manager.h"

#include "engine/method_channel.h"

#include <QCoreApplication>

namespace zr {

QVariantMap WindowOptions::toMap() const {
  QVariantMap map;
  // An unset size is left out of the map altogether, so the receiver can tell it from a real one;
  // 0 x 0 is valid and is sent.
  if (size.isValid()) {
    map.insert(QStringLiteral("width"), size.width());
    map.insert(QStringLiteral("height"), size.height());
  }
  if (minimumSize.isValid()) {
    map.insert(QStringLiteral("minimumWidth"), minimumSize.width());
    map.insert(QStringLiteral("minimumHeight"), minimumSize.height());
  }
  // rgba() is an unsigned 32-bit 0xAARRGGBB value. The wider type keeps it positive: opaque white
  // is 4294967295, where a 32-bit int would hold -1.
  if (backgroundColor.isValid())
    map.insert(QStringLiteral("backgroundColor"), qint64(backgroundColor.rgba()));
  // An empty title that is not null is still sent.
  if (!title.isNull()) map.insert(QStringLiteral("title"), title);
  return map;
}

// Never deleted, so the event handler's `this` stays valid.
WindowManager* WindowManager::instance() {
  static WindowManager* manager = new WindowManager;
  return manager;
}

WindowManager::WindowManager() {
  MethodChannel(eventChannelName)
      .setMethodCallHandler([this](const MethodCall& call, MethodResult result) {
        if (call.method != QLatin1String("onWindowEvent")) {
          result.notImplemented();
          return;
        }
        const QString name = call.arguments.toString();
        result.success();
        emit windowEvent(name);
        // A close is announced twice, first as a plain window event and then as closeRequested.
        if (name == QLatin1String("close")) emit closeRequested();
      });
}

QCoro::Task<void> WindowManager::call(QString method, QVariant arguments) {
  MethodChannel channel(channelName);
  const QVariant answer = co_await channel.invokeMethod(method, arguments);
  Q_UNUSED(answer);
}

QCoro::Task<void> WindowManager::ensureInitialized() {
  return call(QStringLiteral("ensureInitialized"), {});
}

QCoro::Task<void> WindowManager::waitUntilReadyToShow(
    WindowOptions options, std::function<QCoro::Task<void>()> callback) {
  const QString method = QStringLiteral("waitUntilReadyToShow");
  const QVariant map = options.toMap();
  // The callback must wait for this answer; if the call throws, the callback does not run.
  co_await call(method, map);
  // Started and left running: the caller goes on while the window shows.
  if (callback) callback();
}

QCoro::Task<void> WindowManager::setPreventClose(bool prevent) {
  return call(QStringLiteral("setPreventClose"), prevent);
}

QCoro::Task<void> WindowManager::show() { return call(QStringLiteral("show"), {}); }
QCoro::Task<void> WindowManager::hide() { return call(QStringLiteral("hide"), {}); }
QCoro::Task<void> WindowManager::focus() { return call(QStringLiteral("focus"), {}); }
QCoro::Task<void> WindowManager::destroy() { return call(QStringLiteral("destroy"), {}); }

}  // namespace zr
