// Demo data of the referral screens: the demo user's invite code (the one the
// share posters use), no inviter yet and free to bind one (the code TW2024
// binds orca_fund), the public level rules, and commission records over the
// three generations, which replace the finance demo's short list.
#include "demo/demo_data.h"

#include "fake_backend.h"
#include "fake_referral.h"

#include <QJsonArray>
#include <QJsonObject>

namespace zr::test {

void installDemoReferral(FakeBackend& backend) {
  static FakeReferral* referral = nullptr;
  delete referral;
  referral = new FakeReferral(backend, QStringLiteral("demo-session-token"));
  referral->inviteCode = QStringLiteral("TW7K2Q");
  referral->setFree();

  const QJsonArray records{
      QJsonObject{{"gen", 1}, {"buyer_id", 2041}, {"buyer_username", "luna_k"}, {"order_id", 88123},
                  {"period_no", 4}, {"base_amount", 1200}, {"rate", 0.05}, {"amount", 1.8},
                  {"settle_at", "2026-12-17T01:00:05Z"}, {"created_at", "2026-12-17T01:00:00Z"}},
      QJsonObject{{"gen", 2}, {"buyer_id", 2177}, {"order_id", 88140}, {"period_no", 2},
                  {"base_amount", 800}, {"rate", 0.03}, {"amount", 0.72},
                  {"settle_at", "2026-12-16T13:30:04Z"}, {"created_at", "2026-12-16T13:30:00Z"}},
      QJsonObject{{"gen", 3}, {"buyer_id", 2290}, {"buyer_username", "deep_tide"}, {"order_id", 88177},
                  {"period_no", 1}, {"base_amount", 2500}, {"rate", 0.02}, {"amount", 1.65},
                  {"settle_at", "2026-12-16T09:00:03Z"}, {"created_at", "2026-12-16T09:00:00Z"}},
      QJsonObject{{"gen", 1}, {"buyer_id", 2041}, {"buyer_username", "luna_k"}, {"order_id", 88123},
                  {"period_no", 3}, {"base_amount", 1200}, {"rate", 0.05}, {"amount", 1.8},
                  {"settle_at", "2026-12-16T01:00:06Z"}, {"created_at", "2026-12-16T01:00:00Z"}},
      QJsonObject{{"gen", 2}, {"buyer_id", 2203}, {"buyer_username", "kelp_runner"}, {"order_id", 88102},
                  {"base_amount", 640}, {"rate", 0.03}, {"amount", 0.58}, {"settle_at", QJsonValue::Null},
                  {"created_at", "2026-12-15T22:41:00Z"}},
  };
  backend.on("GET", "/api/commissions", [records](const RecordedRequest& r) {
    if (r.header("Authorization") != "Bearer demo-session-token")
      return Answer::json(QJsonObject{{"detail", "Please log in again"}}, 401);
    return Answer::json(records);
  });
}

}  // namespace zr::test
