// The channel "zr.push" on which native code hands the app the device's push
// token (method "onPushToken" with the token as text).
#pragma once

#include <QString>

#include <functional>

namespace zr {

struct PushChannel {
  static inline const QString channelName = QStringLiteral("zr.push");

  // Serves the channel: `onToken` gets every token delivered as text; any
  // other call is answered and ignored.
  static void serve(std::function<void(QString)> onToken);
};

}  // namespace zr
