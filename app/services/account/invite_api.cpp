/*
 * Reads the user's referral state from the back-end and binds an inviter by code. Both calls take
 * the token from AuthStore when they start and end in InviteInfo::fromJson, so a change to its
 * field checks affects both. me() leaves the transport to ZrApi::get, while bind() builds its own
 * request and judges status and body itself.
 */
#include "services/account/invite_api.h"

#include "core/json_number.h"
#include "core/json_writer.h"
#include "services/net/api.h"
#include "services/account/auth_store.h"

#include <QJsonDocument>

#include <cmath>
#include <QNetworkRequest>

namespace zr {

namespace {

[[noreturn]] void fieldTypeFailure(const QString& key) {
  throw DecodeException(QStringLiteral("invite answer: \"%1\" has the wrong type").arg(key));
}

// A missing key reads as undefined and an explicit null as null; both count as absent, so the
// field keeps its default.
bool present(const QJsonValue& v) { return !v.isUndefined() && !v.isNull(); }

}  // namespace

InviteInfo InviteInfo::fromJson(const QJsonObject& json) {
  InviteInfo info;
  const QJsonValue code = json.value(QStringLiteral("invite_code"));
  if (!code.isString()) fieldTypeFailure(QStringLiteral("invite_code"));
  info.inviteCode = code.toString();

  const QJsonValue inviterId = json.value(QStringLiteral("inviter_id"));
  if (present(inviterId)) {
    // A quoted "42" is not a JSON number and fails; a number passes only when exactInt64 yields a
    // value for it.
    const std::optional<qint64> id =
        inviterId.isDouble() ? exactInt64(inviterId.toDouble()) : std::nullopt;
    if (!id) fieldTypeFailure(QStringLiteral("inviter_id"));
    info.inviterId = *id;
  }
  const QJsonValue inviter = json.value(QStringLiteral("inviter_username"));
  if (present(inviter)) {
    if (!inviter.isString()) fieldTypeFailure(QStringLiteral("inviter_username"));
    info.inviterUsername = inviter.toString();
  }
  const QJsonValue canBind = json.value(QStringLiteral("can_bind"));
  // Absent leaves canBind false; a 1 or "true" throws instead of being converted.
  if (present(canBind)) {
    if (!canBind.isBool()) fieldTypeFailure(QStringLiteral("can_bind"));
    info.canBind = canBind.toBool();
  }
  const QJsonValue reason = json.value(QStringLiteral("bind_block_reason"));
  if (present(reason)) {
    if (!reason.isString()) fieldTypeFailure(QStringLiteral("bind_block_reason"));
    info.bindBlockReason = reason.toString();
  }
  return info;
}

QList<QPair<QByteArray, QByteArray>> InviteApi::_authHeaders() {
  // Without a session the header is still sent, with nothing after "Bearer ".
  const QString token = AuthStore::instance().token().value_or(QString());
  return {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + token.toUtf8()}};
}

QCoro::Task<InviteInfo> InviteApi::me() {
  const QString path = QStringLiteral("/api/invite/me");
  const QString token = AuthStore::instance().token().value_or(QString());
  const QJsonObject answer = co_await ZrApi::get(path, token);
  co_return InviteInfo::fromJson(answer);
}

QCoro::Task<InviteInfo> InviteApi::bind(QString code) {
  QNetworkRequest request(ZrApi::url(QStringLiteral("/api/invite/bind")));
  for (const auto& header : _authHeaders()) request.setRawHeader(header.first, header.second);
  request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
  OrderedJson body;
  body.add(QStringLiteral("invite_code"), code.trimmed());
  const QByteArray verb("POST");
  const QByteArray json = body.toJson();
  const RawAnswer answer = co_await ZrApi::send(request, verb, json, ZrApi::kDefaultTimeout);

  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(answer.body, &error);
  // Parsing comes before the status check because a refusal's message is read from the body.
  if (error.error != QJsonParseError::NoError)
    throw DecodeException(QStringLiteral("the invite answer is not JSON"));
  if (answer.status >= 400) {
    // object() is empty when the body is another JSON type, so a 400 with [] has no "detail" and
    // gives "绑定失败 (400)".
    const QJsonValue detail = doc.object().value(QStringLiteral("detail"));
    if (detail.isString()) throw ApiException(answer.status, detail.toString());
    throw ApiException(answer.status,
                       QStringLiteral("绑定失败 (%1)").arg(answer.status));
  }
  if (!doc.isObject()) throw DecodeException(QStringLiteral("the invite answer is not an object"));
  co_return InviteInfo::fromJson(doc.object());
}

}  // namespace zr
