#include "services/push_service.h"

#include "core/json_writer.h"
#include "core/url_encode.h"
#include "engine/method_channel.h"
#include "services/api.h"

namespace zr {

const QString PushService::kChannel = QStringLiteral("zr.push");

PushService& PushService::instance() {
  static PushService* self = new PushService;
  return *self;
}

QCoro::Task<void> PushService::init() {
  if (_initialized) co_return;
  _initialized = true;
  // Local notifications have no implementation on the desktop: nothing to
  // set up before the channel is served.
  MethodChannel(kChannel).setMethodCallHandler(
      [](const MethodCall& call, MethodResult result) {
        if (call.method == QLatin1String("onPushToken") &&
            call.arguments.typeId() == QMetaType::QString) {
          PushService& self = PushService::instance();
          self._pushToken = call.arguments.toString();
          self._upload();  // not awaited
        }
        // Anything else on this channel is ignored.
        result.success();
      });
}

QCoro::Task<void> PushService::_upload() {
  if (!_pushToken || !_authToken) co_return;
  OrderedJson body;
  body.add(QStringLiteral("token"), *_pushToken);
  body.add(QStringLiteral("platform"), QStringLiteral("android"));
  const QString path = QStringLiteral("/api/push/token");
  const QString token = *_authToken;
  try {
    co_await ZrApi::post(path, body, token);
  } catch (...) {
    // Registration is best effort.
  }
}

QCoro::Task<void> PushService::unregister() {
  if (!_pushToken || !_authToken) co_return;
  const QString path = QStringLiteral("/api/push/token?token=") + enc(*_pushToken);
  const QString token = *_authToken;
  try {
    co_await ZrApi::del(path, token);
  } catch (...) {
    // Best effort, like the registration.
  }
}

QCoro::Task<void> PushService::showLocal(QString title, QString body) {
  ++_notificationCount;
  // The desktop build has no local-notification facility.
  Q_UNUSED(title);
  Q_UNUSED(body);
  co_return;
}

}  // namespace zr
