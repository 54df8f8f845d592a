/*
 * Turns the back-end's short codes for balance changes, return methods, orders and withdrawals
 * into display text. Each function first reduces its JSON value with FinanceApi::text, so a
 * missing value and an empty text take the same path afterwards. Codes are matched exactly, case
 * included, and nothing is kept between calls but constant tables.
 */
#include "services/finance/fin_labels.h"

#include "core/tr.h"
#include "services/finance/finance_api.h"

#include <QHash>

namespace zr {

namespace {

// QRgb values are 0xAARRGGBB; the leading FF makes these colours opaque.
constexpr QRgb kUp = 0xFF00E388;
constexpr QRgb kDown = 0xFFFF6363;
constexpr QRgb kGold = 0xFFF2CA50;

}  // namespace

QString FinLabels::changeType(const QJsonValue& value) {
  static const QHash<QString, QString> labels = {
      {"deposit_credited", "充值入账"},
      {"purchase", "购买产品"},
      {"income_settled", "收益结算"},
      {"commission", "团队返佣"},
      {"principal_returned", "到期返本"},
      {"withdraw_request", "提现申请"},
      {"withdraw_reject", "提现退回"},
      {"withdraw_approve", "提现通过"},
      {"convert_out", "转化出账(收益)"},
      {"convert_in", "转化入账(本金)"},
      {"admin_adjust", "后台调账"},
      {"ai_member_purchase", "AI 会员购买"},
      {"commission_settled", "佣金结算"},
      {"invite_bonus", "邀请奖励"},
      {"refund", "退款"},
      {"deposit_claim", "充值补单"},
      {"withdraw_paid", "提现打款"},
      {"convert", "收益转本金"},
  };
  const QString key = FinanceApi::text(value);
  if (key.isEmpty()) return QStringLiteral("-");
  return labels.value(key, QStringLiteral("其他变动"));
}

QString FinLabels::returnMethod(const QJsonValue& value) {
  static const QHash<QString, QString> labels = {
      {"daily", "每日返还"},
      {"period_1h", "每小时返还"},
      {"period_7d", "每 7 天返还"},
      {"period_30d", "每 30 天返还"},
      {"expiry", "到期一次性返还"},
  };
  const QString key = FinanceApi::text(value);
  return labels.value(key, key);
}

QString FinLabels::orderStatus(const QJsonValue& value) {
  const QString key = FinanceApi::text(value);
  if (key == QLatin1String("effective")) return QStringLiteral("生效中");
  if (key == QLatin1String("finished")) return QStringLiteral("已完成");
  return key;
}

// The payout state counts only once the status is "approved": "pending" with a payout of "paid"
// still gives 审核中. An unlisted status keeps its own text in gold, so a missing one gives an empty
// label.
FinLabels::WithdrawalState FinLabels::withdrawalState(const QJsonValue& status, const QJsonValue& payoutStatus) {
  const QString s = FinanceApi::text(status);
  // A missing payout becomes "none", which matches no payout branch below, so an approved
  // withdrawal without one ends at funds_state_approved.
  const QString payout =
      (payoutStatus.isNull() || payoutStatus.isUndefined()) ? QStringLiteral("none") : FinanceApi::text(payoutStatus);
  if (s == QLatin1String("approved")) {
    if (payout == QLatin1String("paid")) return {zr::tr(QStringLiteral("funds_state_paid")), kUp};
    if (payout == QLatin1String("paying")) return {zr::tr(QStringLiteral("funds_state_paying")), kGold};
    // A failed payout stays gold; kDown marks a rejected withdrawal.
    if (payout == QLatin1String("failed")) return {zr::tr(QStringLiteral("funds_state_payout_failed")), kGold};
    return {zr::tr(QStringLiteral("funds_state_approved")), kGold};
  }
  if (s == QLatin1String("pending")) return {QStringLiteral("审核中"), kGold};
  if (s == QLatin1String("rejected")) return {QStringLiteral("已拒绝"), kDown};
  return {s, kGold};
}

}  // namespace zr
