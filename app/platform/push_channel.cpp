/*
 * Passes push tokens that arrive on the channel to the callback given to serve.
 */
#include "platform/push_channel.h"

#include "engine/method_channel.h"

namespace zr {

void PushChannel::serve(std::function<void(QString)> onToken) {
  MethodChannel(channelName)
      .setMethodCallHandler([onToken = std::move(onToken)](const MethodCall& call,
                                                           MethodResult result) {
        // The type is checked first, so the callback never gets text converted from another type.
        if (call.method == QLatin1String("onPushToken") &&
            call.arguments.typeId() == QMetaType::QString)
          onToken(call.arguments.toString());
        // Anything else on this channel is ignored.
        result.success();
      });
}

}  // namespace zr
