/*
 * Serves three scripted routes on a fake back-end from state that a test edits between requests.
 * The handlers all go through answer(), which settles the token check, scripted failures and the
 * delay, so a bind applies its own refusals only after a 200 from there. A successful bind changes
 * the same fields inviteJson() reads, so the next invite request shows the new inviter. The
 * handlers keep a plain pointer to this object, which must stay at its address while the back-end
 * serves requests.
 */
#include "fake_referral.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace zr::test {

FakeReferral::FakeReferral(FakeBackend& backend, QString token)
    : rules(standardRules()), _token(std::move(token)) {
  auto* self = this;
  backend.on("GET", "/api/invite/me",
             [self](const RecordedRequest& r) { return self->answer(r, self->inviteJson(), true); });
  backend.on("POST", "/api/invite/bind", [self](const RecordedRequest& r) {
    const QString code = r.json().toObject().value("invite_code").toString();
    // Recorded before the token check, so attempts that end in 401 or 500 are listed too.
    self->binds.append(code);
    Answer a = self->answer(r, self->inviteJson(), true);
    if (a.status != 200) return a;
    // Answer::json builds a new answer, so the delay that answer() looked up is carried over by
    // hand.
    const auto refuse = [&a](int status, const QString& detail) {
      const int delay = a.delayMs;
      a = Answer::json(QJsonObject{{"detail", detail}}, status);
      a.delayMs = delay;
      return a;
    };
    // Comes before the state checks, so it refuses any code, even one that would bind.
    if (self->refuseBindWithoutDetail) {
      const int delay = a.delayMs;
      a = Answer::json(QJsonObject{}, *self->refuseBindWithoutDetail);
      a.delayMs = delay;
      return a;
    }
    // Must precede the canBind check: setBound() also clears canBind, and a bound user would
    // otherwise get 403 instead of 409.
    if (self->inviterId) return refuse(409, QStringLiteral("已绑定邀请人，不可更改"));
    if (!self->canBind) return refuse(403, self->bindBlockReason.value_or(QStringLiteral("当前状态不可绑定")));
    if (code.isEmpty()) return refuse(422, QStringLiteral("邀请码不能为空"));
    // The own code matches in any case, while the lookup in codes is exact: "zr8k2q" gives 400,
    // "tw2024" gives 404.
    if (code.compare(self->inviteCode, Qt::CaseInsensitive) == 0)
      return refuse(400, QStringLiteral("不能绑定自己的邀请码"));
    if (!self->codes.contains(code)) return refuse(404, QStringLiteral("邀请码不存在"));
    const auto inviter = self->codes.value(code);
    self->setBound(inviter.first, inviter.second);
    // The body was rendered before the bind, so it is rendered again to show the new inviter;
    // status and delay stay.
    a.body = QJsonDocument(self->inviteJson()).toJson(QJsonDocument::Compact);
    return a;
  });
  backend.on("GET", "/api/team/rules",
             [self](const RecordedRequest& r) { return self->answer(r, self->rules, false); });
}

void FakeReferral::setBound(qint64 id, std::optional<QString> name) {
  inviterId = id;
  inviterUsername = std::move(name);
  canBind = false;
  bindBlockReason.reset();
}

void FakeReferral::setBlocked(std::optional<QString> reason) {
  inviterId.reset();
  inviterUsername.reset();
  canBind = false;
  bindBlockReason = std::move(reason);
}

void FakeReferral::setFree() {
  inviterId.reset();
  inviterUsername.reset();
  canBind = true;
  bindBlockReason.reset();
}

QJsonObject FakeReferral::inviteJson() const {
  QJsonObject o{{"invite_code", inviteCode}, {"can_bind", canBind}};
  // A missing inviter is sent as null, whereas a missing block reason leaves its key out.
  o.insert("inviter_id", inviterId ? QJsonValue(double(*inviterId)) : QJsonValue());
  o.insert("inviter_username", inviterUsername ? QJsonValue(*inviterUsername) : QJsonValue());
  if (bindBlockReason) o.insert("bind_block_reason", *bindBlockReason);
  return o;
}

QJsonValue FakeReferral::standardRules() {
  // The back-end's table: holding as text, rates as fractions.
  const double table[][6] = {{0, 0, 0, 0.05, 0, 0},
                             {1, 5, 6000, 0.05, 0.03, 0},
                             {2, 10, 12000, 0.05, 0.03, 0.02},
                             {3, 20, 24000, 0.052, 0.031, 0.021},
                             {4, 40, 48000, 0.056, 0.033, 0.023},
                             {5, 70, 84000, 0.062, 0.036, 0.026},
                             {6, 120, 144000, 0.07, 0.04, 0.03},
                             {7, 200, 240000, 0.08, 0.045, 0.035},
                             {8, 350, 420000, 0.092, 0.051, 0.041},
                             {9, 600, 720000, 0.106, 0.058, 0.048},
                             {10, 1000, 1200000, 0.122, 0.066, 0.056}};
  QJsonArray rows;
  for (const auto& r : table)
    rows.append(QJsonObject{{"level", r[0]},
                            {"members", r[1]},
                            {"holding", QString::number(r[2], 'f', 2)},
                            {"g1", r[3]},
                            {"g2", r[4]},
                            {"g3", r[5]}});
  return QJsonObject{{"rows", rows}};
}

Answer FakeReferral::answer(const RecordedRequest& r, const QJsonValue& body, bool needsToken) const {
  Answer a;
  const QString path = QString::fromUtf8(r.pathOnly());
  // The token check wins over a scripted failure: a path in failing still answers 401 without the
  // token.
  if (needsToken && !_token.isEmpty() && r.header("Authorization") != "Bearer " + _token.toUtf8())
    a = Answer::json(QJsonObject{{"detail", "Please log in again"}}, 401);
  else if (failing.contains(path))
    a = Answer::json(QJsonObject{{"detail", "Service busy: " + path}}, 500);
  else
    a = Answer::json(body);
  a.delayMs = delayMs.value(path);
  return a;
}

}  // namespace zr::test
