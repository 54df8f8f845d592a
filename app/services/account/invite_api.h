// The user's referral state: the own invite code and the inviter the account
// is bound to, and binding an inviter by code.
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace zr {

struct InviteInfo {
  QString inviteCode;
  std::optional<qint64> inviterId;
  std::optional<QString> inviterUsername;
  bool canBind = false;
  std::optional<QString> bindBlockReason;

  // Strict: "invite_code" must be text; the others, when present and not
  // null, must have their types. Throws DecodeException otherwise.
  static InviteInfo fromJson(const QJsonObject& json);
};

class InviteApi {
 public:
  // GET /api/invite/me with the session token (through ZrApi).
  static QCoro::Task<InviteInfo> me();
  // POST /api/invite/bind {"invite_code": code trimmed}: a request of its own
  // (10 s, no session-expired hook). A refusal fails with ApiException whose
  // message is the answer's "detail" text, else "绑定失败 (<status>)".
  static QCoro::Task<InviteInfo> bind(QString code);

  // "Content-Type: application/json" and "Authorization: Bearer <token>".
  static QList<QPair<QByteArray, QByteArray>> _authHeaders();
};

}  // namespace zr
