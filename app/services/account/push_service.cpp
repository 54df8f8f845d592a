#include "services/account/push_service.h"

#include "core/json_writer.h"
#include "core/url_encode.h"
#include "platform/local_notifications.h"
#include "platform/push_channel.h"
#include "services/net/api.h"

namespace zr {

PushService& PushService::instance() {
  static PushService* self = new PushService;
  return *self;
}

QCoro::Task<void> PushService::init() {
  if (_initialized) co_return;
  _initialized = true;
  // Local notifications have no implementation on the desktop: nothing to
  // set up before the channel is served.
  PushChannel::serve([](QString token) {
    PushService& self = PushService::instance();
    self._pushToken = std::move(token);
    self.upload();  // not awaited
  });
}

QCoro::Task<void> PushService::upload() {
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
  co_await LocalNotifications::show(title, body);
}

}  // namespace zr
