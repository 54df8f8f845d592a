// The three deposit calls of a wallet payment (prepare the transfer,
// broadcast a signed transaction, claim the deposit). Each is a replaceable
// function (tests may replace them); the defaults are the finance client's.
#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QString>

#include <functional>

namespace zr {

struct WalletDepositCalls {
  // POST "/api/deposit/prepare-transfer" {owner_address, amount, network}:
  // the answer (its `transaction` goes to the wallet).
  static std::function<QCoro::Task<QJsonObject>(QString amount, QString network, QString owner)>
      prepareDepositTransfer;
  // POST "/api/deposit/broadcast" {signed_tx}: the answer's `txid` as text, "" when absent.
  static std::function<QCoro::Task<QString>(QJsonObject signedTx)> broadcastDeposit;
  // POST "/api/deposit/claim" {txid, network}: the claim's state.
  static std::function<QCoro::Task<QJsonObject>(QString txid, QString network)> claimDeposit;
};

}  // namespace zr
