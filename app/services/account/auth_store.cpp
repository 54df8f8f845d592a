#include "services/account/auth_store.h"

#include "core/json_writer.h"
#include "core/prefs.h"
#include "services/net/api.h"
#include "services/chat/chat_api.h"
#include "services/chat/chat_db.h"
#include "services/chat/chat_ws.h"
#include "services/net/http.h"
#include "services/account/push_service.h"
#include "platform/secure_storage.h"

#include <QCoroNetworkReply>
#include <QCoroSignal>
#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <cmath>
#include <stdexcept>
#include <QHttpPart>
#include <QNetworkRequest>

namespace zr {

const QString AuthStore::kTokenKey = QStringLiteral("zr_token");

namespace {

const QString kUid = QStringLiteral("zr_uid");
const QString kUsername = QStringLiteral("zr_username");
const QString kEmail = QStringLiteral("zr_email");
const QString kNickname = QStringLiteral("zr_nickname");
const QString kAvatar = QStringLiteral("zr_avatar");

// A value as text; absent when missing, null or empty.
std::optional<QString> optionalText(const QJsonValue& v) {
  if (v.isUndefined() || v.isNull()) return std::nullopt;
  const QString text = jsonValueText(v);
  if (text.isEmpty()) return std::nullopt;
  return text;
}

[[noreturn]] void typeFailure(const char* what) {
  throw DecodeException(QStringLiteral("login answer: %1").arg(QLatin1String(what)));
}

// A JSON number that is a whole number.
bool readInteger(const QJsonValue& v, qint64& out) {
  if (!v.isDouble()) return false;
  const double d = v.toDouble();
  if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) > 9007199254740992.0) return false;
  out = static_cast<qint64>(d);
  return true;
}

}  // namespace

struct AuthStore::Fields {
  std::optional<QString> token;
  std::optional<qint64> id;
  std::optional<QString> username;
  std::optional<QString> email;
  std::optional<QString> nickname;
  std::optional<QString> avatarUrl;
  bool hasFundPassword = false;
  bool has2fa = false;
  std::optional<QString> antiPhishingCode;
};

AuthStore::Fields AuthStore::_fields() const {
  return Fields{_token, _id, _username, _email, _nickname, _avatarUrl, _hasFundPassword, _has2fa,
                _antiPhishingCode};
}

void AuthStore::_setFields(const Fields& f) {
  _token = f.token;
  _id = f.id;
  _username = f.username;
  _email = f.email;
  _nickname = f.nickname;
  _avatarUrl = f.avatarUrl;
  _hasFundPassword = f.hasFundPassword;
  _has2fa = f.has2fa;
  _antiPhishingCode = f.antiPhishingCode;
}

AuthStore& AuthStore::instance() {
  static AuthStore* self = new AuthStore;
  return *self;
}

AuthStore::AuthStore() {
  ZrApi::onUnauthorized = [](const QString& token) {
    AuthStore& self = AuthStore::instance();
    // Only the session the refused token belongs to ends: a late answer to a
    // request of an earlier session leaves the current one alone.
    if (!self._token || *self._token != token) return;
    auto running = self.logout();  // started, not awaited
  };
}

QString AuthStore::displayName() const {
  if (_nickname && !_nickname->isEmpty()) return *_nickname;
  if (_username) return *_username;
  return {};
}

QCoro::Task<void> AuthStore::load() {
  std::optional<QString> token;
  try {
    const QString key = kTokenKey;
    token = co_await SecureStorage::read(key);
  } catch (...) {
    // An unreadable secure store leaves the app logged out.
    token.reset();
  }
  if (token && !Prefs::contains(kUid)) {
    // A token without the user it belongs to was left by a logout whose
    // delete the secure store refused: no session. Its delete is tried again.
    token.reset();
    try {
      const QString key = kTokenKey;
      co_await SecureStorage::remove(key);
    } catch (...) {
    }
  }
  ++_session;
  _token = token;
  _id.reset();
  if (Prefs::contains(kUid)) _id = Prefs::getInt(kUid);
  _username.reset();
  if (Prefs::contains(kUsername)) _username = Prefs::getString(kUsername);
  _email.reset();
  if (Prefs::contains(kEmail)) _email = Prefs::getString(kEmail);
  _nickname.reset();
  if (Prefs::contains(kNickname)) _nickname = Prefs::getString(kNickname);
  _avatarUrl.reset();
  if (Prefs::contains(kAvatar)) _avatarUrl = Prefs::getString(kAvatar);
  emit changed();
}

QCoro::Task<void> AuthStore::login(QString username, QString password, QString totpCode) {
  OrderedJson body;
  body.add(QStringLiteral("username"), username);
  body.add(QStringLiteral("password"), password);
  if (!totpCode.isEmpty()) body.add(QStringLiteral("totp_code"), totpCode);
  body.add(QStringLiteral("device_name"), QStringLiteral("Windows PC"));
  body.add(QStringLiteral("platform"), QStringLiteral("windows"));
  const QString path = QStringLiteral("/api/auth/login");
  const QJsonObject answer = co_await ZrApi::post(path, body);
  co_await _applyToken(answer);
}

QCoro::Task<void> AuthStore::register_(QString username, QString password, QString email,
                                       QString code, QString inviteCode) {
  OrderedJson body;
  body.add(QStringLiteral("username"), username);
  body.add(QStringLiteral("password"), password);
  body.add(QStringLiteral("email"), email);
  body.add(QStringLiteral("code"), code);
  if (!inviteCode.isEmpty()) body.add(QStringLiteral("invite_code"), inviteCode);
  const QString path = QStringLiteral("/api/auth/register");
  const QJsonObject answer = co_await ZrApi::post(path, body);
  co_await _applyToken(answer);
}

QCoro::Task<std::optional<QString>> AuthStore::sendEmailCode(QString email, QString purpose) {
  OrderedJson body;
  body.add(QStringLiteral("email"), email);
  body.add(QStringLiteral("purpose"), purpose);
  const QString path = QStringLiteral("/api/auth/send-email-code");
  const QJsonObject answer = co_await ZrApi::post(path, body);
  const QJsonValue code = answer.value(QStringLiteral("debug_code"));
  if (code.isUndefined() || code.isNull()) co_return std::nullopt;
  co_return jsonValueText(code);
}

QCoro::Task<void> AuthStore::resetPassword(QString email, QString code, QString newPassword) {
  OrderedJson body;
  body.add(QStringLiteral("email"), email);
  body.add(QStringLiteral("code"), code);
  body.add(QStringLiteral("new_password"), newPassword);
  const QString path = QStringLiteral("/api/auth/reset-password");
  co_await ZrApi::post(path, body);
}

QCoro::Task<void> AuthStore::changePassword(QString oldPassword, QString newPassword) {
  OrderedJson body;
  body.add(QStringLiteral("old_password"), oldPassword);
  body.add(QStringLiteral("new_password"), newPassword);
  const QString path = QStringLiteral("/api/auth/change-password");
  const QString token = _token.value_or(QString());
  co_await ZrApi::post(path, body, token);
}

QCoro::Task<void> AuthStore::refreshProfile() {
  if (!_token) co_return;
  const QString token = *_token;
  const quint64 session = _session;
  try {
    const QString path = QStringLiteral("/api/auth/me");
    const QJsonObject me = co_await ZrApi::get(path, token);
    // A logout (or another login) while the answer was on its way: it
    // belongs to a session that is over.
    if (_session != session || _token != token) co_return;
    _nickname = optionalText(me.value(QStringLiteral("nickname")));
    _avatarUrl = optionalText(me.value(QStringLiteral("avatar_url")));
    const QJsonValue email = me.value(QStringLiteral("email"));
    if (!email.isUndefined() && !email.isNull()) _email = jsonValueText(email);
    _applySecurity(me);
    co_await _save();
    emit changed();
  } catch (...) {
    // Silent: what was set stays, nothing is saved or announced.
  }
}

QCoro::Task<QJsonArray> AuthStore::devices() {
  const QString path = QStringLiteral("/api/auth/devices");
  const QString token = _token.value_or(QString());
  co_return co_await ZrApi::getList(path, token);
}

QCoro::Task<void> AuthStore::removeDevice(qint64 deviceId) {
  const QString path = QStringLiteral("/api/auth/devices/") + QString::number(deviceId);
  const QString token = _token.value_or(QString());
  co_await ZrApi::del(path, token);
}

QCoro::Task<QJsonObject> AuthStore::totpSetup() {
  const QString path = QStringLiteral("/api/auth/2fa/setup");
  const QString token = _token.value_or(QString());
  const OrderedJson body;
  co_return co_await ZrApi::post(path, body, token);
}

// POSTs {"code": code} to `path` with the session token.
QCoro::Task<void> AuthStore::_postCode(QString path, QString code) {
  OrderedJson body;
  body.add(QStringLiteral("code"), code);
  const QString token = _token.value_or(QString());
  co_await ZrApi::post(path, body, token);
}

QCoro::Task<void> AuthStore::totpEnable(QString code) {
  const QString path = QStringLiteral("/api/auth/2fa/enable");
  const quint64 session = _session;
  co_await _postCode(path, code);
  _setHas2fa(session, true);
}

QCoro::Task<void> AuthStore::totpDisable(QString code) {
  const QString path = QStringLiteral("/api/auth/2fa/disable");
  const quint64 session = _session;
  co_await _postCode(path, code);
  _setHas2fa(session, false);
}

void AuthStore::_setHas2fa(quint64 session, bool bound) {
  // The server accepted the change: the flag follows at once, whatever the
  // profile reload that comes next brings (it may refine it). An answer for
  // a session that is over changes nothing.
  if (_session != session || _has2fa == bound) return;
  _has2fa = bound;
  emit changed();
}

QCoro::Task<void> AuthStore::setAntiPhishing(QString code) {
  const QString path = QStringLiteral("/api/auth/anti-phishing");
  co_await _postCode(path, code);
}

QCoro::Task<void> AuthStore::updateNickname(QString nickname) {
  OrderedJson body;
  body.add(QStringLiteral("nickname"), nickname);
  const QString path = QStringLiteral("/api/auth/profile");
  const QString token = _token.value_or(QString());
  const quint64 session = _session;
  const QJsonObject answer = co_await ZrApi::put(path, body, token);
  // The answer belongs to the session that asked; after a logout or another
  // login it is dropped.
  if (_session != session) co_return;
  _nickname = optionalText(answer.value(QStringLiteral("nickname")));
  co_await _save();
  emit changed();
}

QCoro::Task<void> AuthStore::uploadAvatar(QByteArray bytes, QString fileName) {
  const quint64 session = _session;
  QNetworkRequest request(ZrApi::url(QStringLiteral("/api/auth/avatar")));
  if (_token) request.setRawHeader("Authorization", "Bearer " + _token->toUtf8());
  request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);

  auto* multiPart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
  QHttpPart file;
  QString safeName = fileName;
  safeName.remove(QLatin1Char('"')).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
  file.setHeader(QNetworkRequest::ContentDispositionHeader,
                 QStringLiteral("form-data; name=\"file\"; filename=\"%1\"").arg(safeName));
  file.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/octet-stream"));
  file.setBody(bytes);
  multiPart->append(file);

  QNetworkReply* reply = http().post(request, multiPart);
  multiPart->setParent(reply);
  if (!reply->isFinished()) co_await reply;
  reply->deleteLater();

  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (!status.isValid()) throw NetworkException(reply->error(), reply->errorString());
  if (status.toInt() > 399)
    throw std::runtime_error("avatar upload failed: " + std::to_string(status.toInt()));

  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(reply->readAll(), &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject())
    throw DecodeException(QStringLiteral("the avatar answer is not a JSON object"));
  // The answer belongs to the session that asked; after a logout or another
  // login it is dropped.
  if (_session != session) co_return;
  const QJsonValue url = doc.object().value(QStringLiteral("avatar_url"));
  _avatarUrl = (url.isUndefined() || url.isNull()) ? QString() : jsonValueText(url);
  co_await _save();
  emit changed();
}

QCoro::Task<void> AuthStore::deleteAccount(QString password) {
  OrderedJson body;
  body.add(QStringLiteral("password"), password);
  const QString path = QStringLiteral("/api/auth/delete-account");
  const QString token = _token.value_or(QString());
  try {
    co_await ZrApi::post(path, body, token);
  } catch (const DecodeException& e) {
    // Any 2xx is the server's yes, whatever its body: the account is gone.
    if (e.status < 200 || e.status > 299) throw;
  }
  co_await logout();
}

QCoro::Task<void> AuthStore::logout() {
  if (_loggingOut) {
    // Join the logout under way: one run, one notification.
    auto finished = qCoro(this, &AuthStore::_logoutFinished);
    co_await finished;
    co_return;
  }
  _loggingOut = true;
  ++_session;

  PushService& push = PushService::instance();
  co_await push.unregister();  // never fails
  push.setAuthToken(std::nullopt);

  _token.reset();
  _id.reset();
  _username.reset();
  _email.reset();
  _nickname.reset();
  _avatarUrl.reset();
  try {
    co_await _save();
  } catch (...) {
    // The secure store refused to delete the token: its user id is gone, so
    // the next start does not take it for a session (and deletes it then).
  }

  ChatWs::instance().disconnect();
  ChatApi::unreadCount().setValue(0);
  ChatApi::friendRequestCount().setValue(0);
  co_await ChatDb::clearAll();  // never fails

  _loggingOut = false;
  emit changed();
  emit _logoutFinished();
}

QCoro::Task<void> AuthStore::_applyToken(QJsonObject answer) {
  // Read everything first; commit only a complete answer.
  const QJsonValue token = answer.value(QStringLiteral("token"));
  if (!token.isString()) typeFailure("\"token\" is not text");
  const QJsonValue userValue = answer.value(QStringLiteral("user"));
  if (!userValue.isObject()) typeFailure("\"user\" is not an object");
  const QJsonObject user = userValue.toObject();
  qint64 id = 0;
  if (!readInteger(user.value(QStringLiteral("id")), id)) typeFailure("\"id\" is not an integer");
  const QJsonValue username = user.value(QStringLiteral("username"));
  if (!username.isString()) typeFailure("\"username\" is not text");
  const QJsonValue email = user.value(QStringLiteral("email"));
  std::optional<QString> emailText;
  if (email.isString())
    emailText = email.toString();
  else if (!email.isUndefined() && !email.isNull())
    typeFailure("\"email\" is not text");

  const Fields before = _fields();
  ++_session;
  _token = token.toString();
  _id = id;
  _username = username.toString();
  _email = emailText;
  _nickname = optionalText(user.value(QStringLiteral("nickname")));
  _avatarUrl = optionalText(user.value(QStringLiteral("avatar_url")));
  _applySecurity(user);

  // All or nothing: when the secure store refuses the token, the session
  // before this answer comes back, in memory and in the stores.
  std::optional<QString> refused;
  try {
    co_await _save();
  } catch (const std::exception& e) {
    refused = QString::fromUtf8(e.what());
  } catch (...) {
    refused = QString();
  }
  if (refused) {
    _setFields(before);
    ++_session;
    try {
      co_await _save();
    } catch (...) {
      // The store refuses again: nothing of the new session was written.
    }
    throw SessionStoreException(*refused);
  }
  emit changed();

  ChatWs::instance().connect();
  PushService& push = PushService::instance();
  push.setAuthToken(_token);
  auto upload = push.upload();  // started, not awaited
}

void AuthStore::_applySecurity(const QJsonObject& user) {
  _hasFundPassword = user.value(QStringLiteral("has_fund_password")) == QJsonValue(true);
  _has2fa = user.value(QStringLiteral("has_2fa")) == QJsonValue(true);
  _antiPhishingCode = optionalText(user.value(QStringLiteral("anti_phishing_code")));
}

QCoro::Task<void> AuthStore::_save() {
  if (_token) {
    const QString key = kTokenKey;
    const QString token = *_token;
    co_await SecureStorage::write(key, token);
    Prefs::setInt(kUid, _id.value_or(0));
    Prefs::setString(kUsername, _username.value_or(QString()));
    if (_email) Prefs::setString(kEmail, *_email);
    if (_nickname && !_nickname->isEmpty())
      Prefs::setString(kNickname, *_nickname);
    else
      Prefs::remove(kNickname);
    if (_avatarUrl && !_avatarUrl->isEmpty())
      Prefs::setString(kAvatar, *_avatarUrl);
    else
      Prefs::remove(kAvatar);
  } else {
    // The token goes first, then the identity, also when the secure store
    // refuses the delete: a token left without its user id is no session
    // (load() drops it), so the logout holds across a restart.
    const QString key = kTokenKey;
    std::exception_ptr refused;
    try {
      co_await SecureStorage::remove(key);
    } catch (...) {
      refused = std::current_exception();
    }
    Prefs::remove(kUid);
    Prefs::remove(kUsername);
    Prefs::remove(kEmail);
    Prefs::remove(kNickname);
    Prefs::remove(kAvatar);
    if (refused) std::rethrow_exception(refused);
  }
}

}  // namespace zr
