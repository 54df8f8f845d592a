// The session: who is logged in on this device, and every account operation
// of "/api/auth/". One instance for the process; it notifies `changed` on
// every change of its fields.
//
// The token lives only in the secure store (`zr_token`); the user id, user
// name, e-mail, nickname and avatar address live in the preferences
// (`zr_uid`, `zr_username`, `zr_email`, `zr_nickname`, `zr_avatar`). The
// fund-password and second-factor flags and the anti-phishing code come with
// every login, registration and profile answer and are not stored; a logout
// keeps them until the app ends.
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <exception>
#include <optional>
#include <utility>

namespace zr {

// A login or registration the back-end accepted but this device could not
// keep: the secure store refused the token. Nothing of the session stays.
class SessionStoreException : public std::exception {
 public:
  explicit SessionStoreException(QString detail) : detail(std::move(detail)) {}
  const char* what() const noexcept override { return "the session could not be stored"; }
  QString detail;
};

class AuthStore : public QObject {
  Q_OBJECT

 public:
  struct Testing;  // the access tests have, defined under tests/support/testing
  friend struct Testing;
  // Created on first use; installs the session-expired hook of ZrApi.
  static AuthStore& instance();

  static const QString kTokenKey;  // "zr_token" (secure store)

  const std::optional<QString>& token() const { return _token; }
  const std::optional<qint64>& id() const { return _id; }
  const std::optional<QString>& username() const { return _username; }
  const std::optional<QString>& email() const { return _email; }
  const std::optional<QString>& nickname() const { return _nickname; }
  const std::optional<QString>& avatarUrl() const { return _avatarUrl; }
  bool hasFundPassword() const { return _hasFundPassword; }
  bool has2fa() const { return _has2fa; }
  const std::optional<QString>& antiPhishingCode() const { return _antiPhishingCode; }
  bool isLoggedIn() const { return _token.has_value(); }

  // The nickname when present, else the user name, else "".
  QString displayName() const;

  // Reads the stored session (token and the five identity fields); notifies.
  // A token stored without a user id is no session: it is dropped.
  QCoro::Task<void> load();

  // The values are sent as given; the screens trim what they need to.
  QCoro::Task<void> login(QString username, QString password, QString totpCode);
  // (`register` is a keyword in C++.)
  QCoro::Task<void> register_(QString username, QString password, QString email, QString code,
                              QString inviteCode);
  // The answer's "debug_code", or nothing. `purpose` is "register" or "reset".
  QCoro::Task<std::optional<QString>> sendEmailCode(QString email,
                                                    QString purpose = QStringLiteral("register"));
  QCoro::Task<void> resetPassword(QString email, QString code, QString newPassword);
  QCoro::Task<void> changePassword(QString oldPassword, QString newPassword);
  // Takes the profile and security fields from /api/auth/me. Never fails.
  QCoro::Task<void> refreshProfile();
  QCoro::Task<QJsonArray> devices();
  QCoro::Task<void> removeDevice(qint64 deviceId);
  QCoro::Task<QJsonObject> totpSetup();
  // An accepted bind or unbind sets `has2fa` and notifies.
  QCoro::Task<void> totpEnable(QString code);
  QCoro::Task<void> totpDisable(QString code);
  // The caller runs refreshProfile() afterwards to take the new code.
  QCoro::Task<void> setAntiPhishing(QString code);
  QCoro::Task<void> updateNickname(QString nickname);
  // Multipart upload of its own (no time-out, no session-expired hook).
  // Fails with std::runtime_error "avatar upload failed: <status>".
  QCoro::Task<void> uploadAvatar(QByteArray bytes, QString fileName);
  // Logs out once the server accepted the deletion: any 2xx answer, also
  // one whose body is no JSON object.
  QCoro::Task<void> deleteAccount(QString password);
  // Never fails. A logout started while one is under way joins it.
  QCoro::Task<void> logout();

 private:
  // Takes a login or registration answer. Throws DecodeException (and
  // changes nothing) when a required field is missing or of the wrong type,
  // and SessionStoreException when the session cannot be stored: the fields
  // in memory and in the stores are then what they were before.
  QCoro::Task<void> _applyToken(QJsonObject answer);
  void _applySecurity(const QJsonObject& user);
  void _setHas2fa(quint64 session, bool bound);
  QCoro::Task<void> _save();
  QCoro::Task<void> _postCode(QString path, QString code);

 signals:
  void changed();
  void _logoutFinished();

 private:
  AuthStore();

  std::optional<QString> _token;
  std::optional<qint64> _id;
  std::optional<QString> _username;
  std::optional<QString> _email;
  std::optional<QString> _nickname;
  std::optional<QString> _avatarUrl;
  bool _hasFundPassword = false;
  bool _has2fa = false;
  std::optional<QString> _antiPhishingCode;

  bool _loggingOut = false;
  // Counts sessions: a login, a registration and a logout each start a new
  // one, so an answer that arrives later can tell whether it still belongs.
  quint64 _session = 0;

  struct Fields;
  Fields _fields() const;
  void _setFields(const Fields& f);
};

}  // namespace zr
