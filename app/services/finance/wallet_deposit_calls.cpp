/*
 * Forwards each deposit call to the matching FinanceApi function and returns that task directly,
 * without a coroutine frame of its own; the arguments, taken by value, are moved on.
 */
#include "services/finance/wallet_deposit_calls.h"

#include "services/finance/finance_api.h"

namespace zr {

QCoro::Task<QJsonObject> WalletDepositCalls::prepareDepositTransfer(QString amount, QString network, QString owner) {
  return FinanceApi::prepareDepositTransfer(std::move(amount), std::move(network), std::move(owner));
}

QCoro::Task<QString> WalletDepositCalls::broadcastDeposit(QJsonObject signedTx) {
  return FinanceApi::broadcastDeposit(std::move(signedTx));
}

QCoro::Task<QJsonObject> WalletDepositCalls::claimDeposit(QString txid, QString network) {
  return FinanceApi::claimDeposit(std::move(txid), std::move(network));
}

}  // namespace zr
