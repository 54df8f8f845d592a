/*
 * Answers calls on the live activity channel without acting on them. The handler is installed by
 * the constructor, so the channel is served from the first call of instance onwards.
 */
#include "platform/live_activity_service.h"

#include "engine/method_channel.h"

namespace zr {

const QString LiveActivityService::kChannel = QStringLiteral("zr.live");

LiveActivityService& LiveActivityService::instance() {
  static LiveActivityService* self = new LiveActivityService;
  return *self;
}

LiveActivityService::LiveActivityService() {
  MethodChannel(kChannel).setMethodCallHandler([](const MethodCall& call, MethodResult result) {
    if (call.method == QLatin1String("onActivityToken")) {
      const QVariant& arg = call.arguments;
      const bool absent = !arg.isValid() || arg.isNull();
      // A missing or null token is accepted, while a number, for instance, is answered with
      // "bad_args".
      if (!absent && arg.typeId() != QMetaType::QString) {
        result.error(QStringLiteral("bad_args"), QStringLiteral("the token must be text"));
        return;
      }
      // Accepted; the desktop build has nothing to do with it.
    }
    result.success();
  });
}

}  // namespace zr
