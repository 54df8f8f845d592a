// Demo data of the custodial account: balances, levels, commissions, an
// address per network and deposits in every state. One confirming deposit
// turns credited about 30 seconds after start, so the deposit screen's
// announcement and the assets reload can be watched live.
#include "demo/demo_data.h"

#include "fake_backend.h"
#include "fake_finance.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>

namespace zr::test {

void installDemoFinance(FakeBackend& backend) {
  // The demo account's session token (see demo/account.cpp).
  static FakeFinanceAccount* account = nullptr;
  delete account;
  account = new FakeFinanceAccount(backend, QStringLiteral("demo-session-token"));
  // The demo account's standing agrees with the level tables the screens
  // show: VIP2 earns +6 %; team Lv2 (14 members, 16000 held) rebates
  // 5 / 3 / 2 % and needs 20 members and 24000 for Lv3.
  account->vip = QJsonObject{{"vip_level", 2}, {"effective_holding", 3200}, {"bonus_rate", 0.06},
                             {"gap_to_next", 1800}, {"next_level", 3}};
  account->team = QJsonObject{{"team_level", 2}, {"member_count", 14}, {"total_holding", 16000},
                              {"gen1_rate", 0.05}, {"gen2_rate", 0.03}, {"gen3_rate", 0.02},
                              {"next_level", 3}, {"next_member_gap", 6}, {"next_holding_gap", 8000}};
  account->commissions = QJsonArray{
      QJsonObject{{"gen", 1}, {"buyer_id", 2041}, {"buyer_username", "luna_k"}, {"order_id", 88123},
                  {"period_no", 4}, {"base_amount", 1200}, {"rate", 0.05}, {"amount", 1.8},
                  {"receiver_team_level", 2}, {"created_at", "2026-12-17T01:00:00"}},
      QJsonObject{{"gen", 2}, {"buyer_id", 2177}, {"order_id", 88140}, {"period_no", 2},
                  {"base_amount", 800}, {"rate", 0.03}, {"amount", 0.72}, {"receiver_team_level", 2},
                  {"created_at", "2026-12-16T13:30:00"}},
      QJsonObject{{"gen", 1}, {"buyer_id", 2041}, {"buyer_username", "luna_k"}, {"order_id", 88123},
                  {"period_no", 3}, {"base_amount", 1200}, {"rate", 0.05}, {"amount", 1.8},
                  {"receiver_team_level", 2}, {"created_at", "2026-12-16T01:00:00"}},
  };
  account->addDeposit("trc20", 500, "7c1e9a3f0b5d2e8c4a6f1b3d5e7a9c0b2d4f6e8a1c3b5d7f9e0a2c4b6d8f0a1e", "credited");
  account->addDeposit("bep20", 8.5, "0x51aa03c9d4e7f2b6a8c0d1e3f5a7b9c2d4e6f8a0b1c3d5e7f9a2b4c6d8e0f1a3", "unmatched");
  account->addDeposit("erc20", 1200, "0x9d2f4b6a8c0e1d3f5a7b9c1e3d5f7a9b0c2e4d6f8a1b3c5d7e9f0a2b4c6d8e0f", "credited");
  const int live = account->addDeposit("trc20", 250, "a4c6e8f0b2d4f6a8c0e2d4f6b8a0c2e4d6f8a0b2c4d6e8f0a2b4c6d8e0f2a4c6",
                                       "confirming", 7);
  QTimer::singleShot(30000, &backend, [live] {
    if (account) account->credit(live);
  });
  installDemoEarn(*account);
  // Withdrawals move a step through review and payout each time the list is
  // read; income can be converted from 50 USDT.
  account->advanceWithdrawalsOnRead = true;
  account->withdrawalList = QJsonArray{
      QJsonObject{{"id", 61}, {"status", "approved"}, {"payout_status", "paid"}, {"account", "income"},
                  {"network", "trc20"}, {"amount", 40}, {"service_fee", 1}, {"network_fee", 1},
                  {"arrive_amount", 38}, {"address", "TQ7mZ3kLx9P2vWcR8nYhB4dF6sJ1aE5gUo"},
                  {"payout_txid", "5b8e2d4f6a1c3e5b7d9f0a2c4e6b8d0f1a3c5e7b9d2f4a6c8e0b1d3f5a7c9e1b"},
                  {"created_at", "2026-12-12T08:20:00"}},
  };
}

}  // namespace zr::test
