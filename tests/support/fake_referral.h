// The referral area of the fake back-end: the user's invite information in
// its three inviter states (bound, blocked, free to bind), a bind that checks
// the code, and the public team level rules. Tests change the state between
// requests; the demo installs it with its own codes.
#pragma once

#include "fake_backend.h"

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>

#include <optional>

namespace zr::test {

class FakeReferral {
 public:
  // Installs GET /api/invite/me, POST /api/invite/bind and GET
  // /api/team/rules. With a token, the invite routes answer 401 to requests
  // without "Authorization: Bearer <token>"; the rules answer everyone.
  explicit FakeReferral(FakeBackend& backend, QString token = {});

  QString inviteCode = QStringLiteral("ZR8K2Q");
  std::optional<qint64> inviterId;
  std::optional<QString> inviterUsername;
  bool canBind = true;
  std::optional<QString> bindBlockReason;
  // Codes a bind accepts: code -> (user id, user name).
  QHash<QString, QPair<qint64, QString>> codes{{QStringLiteral("TW2024"), {42, QStringLiteral("orca_fund")}}};

  // The three states of the inviter card.
  void setBound(qint64 id, std::optional<QString> name);
  void setBlocked(std::optional<QString> reason);
  void setFree();

  // The rules answer: the level table as fractions unless set.
  QJsonValue rules;
  static QJsonValue standardRules();

  // The invite information as answered.
  QJsonObject inviteJson() const;

  // A bind refused with this status and an empty object (no "detail").
  std::optional<int> refuseBindWithoutDetail;
  // Paths answered 500 with a detail text; delays hold answers.
  QSet<QString> failing;
  QHash<QString, int> delayMs;
  // The codes binds received, as sent.
  QList<QString> binds;

 private:
  Answer answer(const RecordedRequest& r, const QJsonValue& body, bool needsToken) const;
  QString _token;
};

}  // namespace zr::test
