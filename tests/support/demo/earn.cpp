// Demo data of the earn side: five products (one limited, one the demo
// account has used up, one needing a higher VIP level), two running orders
// and a finished one with their settlements, and a balance, level and
// withdrawal history, so the products, orders, funds and VIP screens show
// something real and a purchase shows up in orders and funds at once.
#include "demo/demo_data.h"

#include "fake_finance.h"

#include <QJsonArray>
#include <QJsonObject>

namespace zr::test {

// Fills the account in place, and what happens to existing content differs by list: products and
// levelLogs are replaced, balance rows are appended, orders go through addOrder, and withdrawals
// are written when that list is empty. The products must be assigned first, because the addOrder
// calls read them back out of the array. installDemoFinance assigns its own withdrawalList after
// this call, so that assignment has the last word there.
void installDemoEarn(FakeFinanceAccount& account) {
  // Position matters here as well as the id: the orders below pick their product by index, so
  // inserting or moving an entry changes what they refer to. Where max_purchases is not 0, the two
  // counters add up to it: product 12 has 2 remaining plus 1 purchased for a cap of 3, product 13
  // has 0 plus 1 for a cap of 1.
  account.products = QJsonArray{
      QJsonObject{{"id", 11}, {"name", "Stable Daily 30"}, {"description", "Daily income on USDT, principal back at maturity."},
                  {"return_method", "daily"}, {"base_daily_rate", 0.012}, {"duration_days", 30},
                  {"rate_float_pct", 0.2}, {"min_amount", 100}, {"max_amount", 50000}, {"vip_level_req", QJsonValue()},
                  {"team_level_req", QJsonValue()}, {"max_purchases", 0}},
      QJsonObject{{"id", 12}, {"name", "Weekly Harvest 90"}, {"description", "Paid every 7 days over a 90-day term."},
                  {"return_method", "period_7d"}, {"base_daily_rate", 0.015}, {"duration_days", 90},
                  {"rate_float_pct", 0}, {"min_amount", 500}, {"max_amount", 100000}, {"vip_level_req", 1},
                  {"team_level_req", QJsonValue()}, {"max_purchases", 3}, {"remaining_purchases", 2},
                  {"purchased_count", 1}},
      QJsonObject{{"id", 13}, {"name", "Hourly Sprint 7"}, {"description", QJsonValue()}, {"return_method", "period_1h"},
                  {"base_daily_rate", 0.02}, {"duration_days", 7}, {"rate_float_pct", 0.1}, {"min_amount", 50},
                  {"max_amount", 2000}, {"vip_level_req", QJsonValue()}, {"team_level_req", 1}, {"max_purchases", 1},
                  {"remaining_purchases", 0}, {"purchased_count", 1}},
      QJsonObject{{"id", 14}, {"name", "Maturity Vault 180"}, {"description", "One payout of the whole income at maturity."},
                  {"return_method", "expiry"}, {"base_daily_rate", 0.018}, {"duration_days", 180},
                  {"rate_float_pct", 0}, {"min_amount", 1000}, {"max_amount", 200000}, {"vip_level_req", 3},
                  {"team_level_req", 2}, {"max_purchases", 0}},
      QJsonObject{{"id", 15}, {"name", "Monthly Plus 60"}, {"description", "Paid every 30 days."},
                  {"return_method", "period_30d"}, {"base_daily_rate", 0.014}, {"duration_days", 60},
                  {"rate_float_pct", 0.15}, {"min_amount", 200}, {"max_amount", 20000}, {"vip_level_req", 2},
                  {"team_level_req", QJsonValue()}, {"max_purchases", 0}},
  };
  // Older history first: each step prepends.
  account.addOrder(account.products[2].toObject(), 300, QStringLiteral("finished"), 7);
  // Index 1 is product 12, whose range of 500 to 100000 admits an amount of 1000. Keep a changed
  // amount between the product's min_amount and max_amount.
  account.addOrder(account.products[1].toObject(), 1000, QStringLiteral("effective"), 12);
  // The balance history below shows the same purchase, 2000 of Stable Daily 30, so change both
  // together.
  account.addOrder(account.products[0].toObject(), 2000, QStringLiteral("effective"), 5);
  // Rows run newest first, and balance_after forms one chain per account, read from the bottom up.
  // Principal goes 3400.5, minus 2000 is 1400.5, minus 200 is 1200.5, plus 50 is 1250.5; income
  // goes 54.02, plus 3.6 is 57.62, plus 28.8 is 86.42. The 28.8 equals 2000 x 0.012 x 1.2, from
  // the rate and float of product 11. A changed amount has to be carried through the later rows of
  // its account.
  const QJsonArray history{
      QJsonObject{{"change_type", "income_settled"}, {"account", "income"}, {"amount", 28.8}, {"balance_after", 86.42},
                  {"product_name", "Stable Daily 30"}, {"period_no", 5}, {"created_at", "2026-12-17T00:00:00"}},
      QJsonObject{{"change_type", "commission"}, {"account", "income"}, {"amount", 3.6}, {"balance_after", 57.62},
                  {"created_at", "2026-12-16T13:30:00"}},
      QJsonObject{{"change_type", "convert_in"}, {"account", "principal"}, {"amount", 50}, {"balance_after", 1250.5},
                  {"created_at", "2026-12-16T09:12:00"}},
      QJsonObject{{"change_type", "convert_out"}, {"account", "income"}, {"amount", -50}, {"balance_after", 54.02},
                  {"created_at", "2026-12-16T09:12:00"}},
      QJsonObject{{"change_type", "withdraw_request"}, {"account", "principal"}, {"amount", -200},
                  {"balance_after", 1200.5}, {"created_at", "2026-12-15T11:40:00"}},
      QJsonObject{{"change_type", "purchase"}, {"account", "principal"}, {"amount", -2000}, {"balance_after", 1400.5},
                  {"product_name", "Stable Daily 30"}, {"created_at", "2026-12-12T08:00:00"}},
      QJsonObject{{"change_type", "deposit_credited"}, {"account", "principal"}, {"amount", 1200},
                  {"balance_after", 3400.5}, {"created_at", "2026-12-11T16:20:00"}},
  };
  // Added after whatever the account holds already (newest first).
  for (const QJsonValue& entry : history) account.balanceLogs.append(entry);
  // The newest row of each kind agrees with the standing set in installDemoFinance: VIP 2 with
  // 3200 held, team level 2 with 14 members.
  account.levelLogs = QJsonArray{
      QJsonObject{{"kind", "vip"}, {"level", 2}, {"source", "purchase"}, {"holding", 3200}, {"created_at", "2026-12-12T08:00:00"}},
      QJsonObject{{"kind", "team"}, {"level", 2}, {"source", "settle"}, {"member_count", 14}, {"created_at", "2026-12-10T00:00:00"}},
      QJsonObject{{"kind", "vip"}, {"level", 1}, {"source", "purchase"}, {"holding", 1300}, {"created_at", "2026-11-28T10:05:00"}},
  };
  // Rows already present are kept. In each row arrive_amount is the amount less both fees: 200 - 2
  // - 1 = 197 and 30 - 0.3 - 1 = 28.7. The first row is the withdraw_request of the balance
  // history, with the same amount and time.
  if (account.withdrawalList.isEmpty())
    account.withdrawalList = QJsonArray{
        QJsonObject{{"account", "principal"}, {"amount", 200}, {"arrive_amount", 197}, {"service_fee", 2},
                    {"network_fee", 1}, {"status", "approved"}, {"payout_status", "paid"},
                    {"payout_txid", "9f1c2e7a55b0d3c8e4f6a2b1c0d9e8f7"}, {"created_at", "2026-12-15T11:40:00"}},
        QJsonObject{{"account", "income"}, {"amount", 30}, {"arrive_amount", 28.7}, {"service_fee", 0.3},
                    {"network_fee", 1}, {"status", "rejected"}, {"remark", "Address on hold"},
                    {"created_at", "2026-12-09T07:15:00"}},
    };
}

}  // namespace zr::test
