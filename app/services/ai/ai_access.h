// The user's AI access as the back-end decides it ("/api/ai/access"): trial,
// bought membership, operator grant ("manual"), product holding ("order") or
// invitation bonus ("invite"), with the trial's daily quota.
#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace zr {

struct AiAccess {
  bool enabled = false;  // AI gating applies to this user
  bool active = false;   // the user may ask now
  std::optional<QString> source;
  std::optional<QString> expiresAt;
  std::optional<QString> memberSince;
  std::optional<QString> memberExpiresAt;
  qint64 dailyLimit = 0;
  qint64 usedToday = 0;
  qint64 remaining = 0;
  QString memberPrice = QStringLiteral("19");  // USDT
  qint64 memberDays = 0;

  // Lenient: flags are true only for the JSON literal true; whole numbers
  // are truncated numbers or decimal texts ("5.0" gives 0); texts are the
  // values' text forms.
  static AiAccess fromJson(const QJsonObject& json);

  bool isTrial() const;
  bool isMember() const;  // "member" or "manual"
  // The text of ai_src_member, ai_src_order, ai_src_invite or ai_src_trial.
  QString sourceLabel() const;
};

// The logged-in user's access, or nothing: without a session token no
// request is made, and every failure gives nothing. Never fails.
QCoro::Task<std::optional<AiAccess>> fetchAiAccess();

}  // namespace zr
