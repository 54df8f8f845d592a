// The device's push registration and local notifications.
//
// Native code hands the device's push token to the app on the channel
// "zr.push" (method "onPushToken"); the login token is copied in by start-up
// and by AuthStore. While both are known, the push token is registered on the
// back-end; logging out (or turning both notification switches off) removes
// it. Every push request swallows its failures.
#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

namespace zr {

class PushService : public QObject {
  Q_OBJECT

 public:
  static PushService& instance();

  // Runs once: initialises local notifications and installs the "zr.push"
  // handler. Later calls do nothing.
  QCoro::Task<void> init();
  bool initialized() const { return _initialized; }

  const std::optional<QString>& pushToken() const { return _pushToken; }
  void setPushToken(std::optional<QString> token) { _pushToken = std::move(token); }
  const std::optional<QString>& authToken() const { return _authToken; }
  void setAuthToken(std::optional<QString> token) { _authToken = std::move(token); }

  // POST /api/push/token while both tokens are known; never fails.
  QCoro::Task<void> upload();
  // DELETE /api/push/token?token=<push token> while both tokens are known;
  // never fails.
  QCoro::Task<void> unregister();

  // Hands the notification to the platform's local notifications, which
  // this desktop build does not have: nothing is shown.
  QCoro::Task<void> showLocal(QString title, QString body);

 private:
  PushService() = default;

  std::optional<QString> _pushToken;
  std::optional<QString> _authToken;
  bool _initialized = false;
};

}  // namespace zr
