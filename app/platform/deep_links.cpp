/*
 * Delivers links in two ways: initialLink asks the plug-in for the starting link, and a handler
 * installed by the constructor signals later ones. Later links are heard only once instance has
 * been called.
 */
#include "platform/deep_links.h"

#include "engine/method_channel.h"

namespace zr {

DeepLinks* DeepLinks::instance() {
  static DeepLinks* links = new DeepLinks;
  return links;
}

DeepLinks::DeepLinks() {
  MethodChannel(eventChannelName)
      .setMethodCallHandler([this](const MethodCall& call, MethodResult result) {
        if (call.method != QLatin1String("onLink")) {
          result.notImplemented();
          return;
        }
        const QString link = call.arguments.toString();
        result.success();
        if (!link.isEmpty()) emit linkReceived(link);
      });
}

QCoro::Task<std::optional<QString>> DeepLinks::initialLink() {
  const QString method = QStringLiteral("getInitialLink");
  const QVariant none;
  MethodChannel channel(channelName);
  const QVariant answer = co_await channel.invokeMethod(method, none);
  // A null answer and an empty text both mean that there was no link.
  if (answer.isNull() || answer.toString().isEmpty()) co_return std::nullopt;
  co_return answer.toString();
}

}  // namespace zr
