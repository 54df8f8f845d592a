// The three deposit calls of a wallet payment (prepare the transfer,
// broadcast a signed transaction, claim the deposit). The wallet payment
// screen holds one; this base makes them through the finance client, and a
// test may hand the screen another.
#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QString>

namespace zr {

class WalletDepositCalls {
 public:
  virtual ~WalletDepositCalls() = default;

  // POST "/api/deposit/prepare-transfer" {owner_address, amount, network}:
  // the answer (its `transaction` goes to the wallet).
  virtual QCoro::Task<QJsonObject> prepareDepositTransfer(QString amount, QString network, QString owner);
  // POST "/api/deposit/broadcast" {signed_tx}: the answer's `txid` as text, "" when absent.
  virtual QCoro::Task<QString> broadcastDeposit(QJsonObject signedTx);
  // POST "/api/deposit/claim" {txid, network}: the claim's state.
  virtual QCoro::Task<QJsonObject> claimDeposit(QString txid, QString network);
};

}  // namespace zr
