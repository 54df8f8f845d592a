#include "services/finance/wallet_deposit_calls.h"

#include "services/finance/finance_api.h"

namespace zr {

std::function<QCoro::Task<QJsonObject>(QString, QString, QString)>
    WalletDepositCalls::prepareDepositTransfer = FinanceApi::prepareDepositTransfer;
std::function<QCoro::Task<QString>(QJsonObject)> WalletDepositCalls::broadcastDeposit = FinanceApi::broadcastDeposit;
std::function<QCoro::Task<QJsonObject>(QString, QString)> WalletDepositCalls::claimDeposit = FinanceApi::claimDeposit;

}  // namespace zr
