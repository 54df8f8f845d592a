#include "services/finance/wallet_deposit_calls.h"

#include "core/json_writer.h"
#include "services/account/auth_store.h"
#include "services/net/api.h"

namespace zr {

namespace {

QString token() { return AuthStore::instance().token().value_or(QString()); }

QCoro::Task<QJsonObject> postPrepare(QString amount, QString network, QString owner) {
  OrderedJson body;
  body.add(QStringLiteral("owner_address"), owner)
      .add(QStringLiteral("amount"), amount)
      .add(QStringLiteral("network"), network);
  const QString path = QStringLiteral("/api/deposit/prepare-transfer");
  const QString auth = token();
  const QJsonObject answer = co_await ZrApi::post(path, body, auth);
  co_return answer;
}

QCoro::Task<QString> postBroadcast(QJsonObject signedTx) {
  OrderedJson body;
  body.add(QStringLiteral("signed_tx"), signedTx);
  const QString path = QStringLiteral("/api/deposit/broadcast");
  const QString auth = token();
  const QJsonObject answer = co_await ZrApi::post(path, body, auth);
  const QJsonValue txid = answer.value(QStringLiteral("txid"));
  co_return (txid.isNull() || txid.isUndefined()) ? QString() : jsonValueText(txid);
}

QCoro::Task<QJsonObject> postClaim(QString txid, QString network) {
  OrderedJson body;
  body.add(QStringLiteral("txid"), txid).add(QStringLiteral("network"), network);
  const QString path = QStringLiteral("/api/deposit/claim");
  const QString auth = token();
  const QJsonObject answer = co_await ZrApi::post(path, body, auth);
  co_return answer;
}

}  // namespace

std::function<QCoro::Task<QJsonObject>(QString, QString, QString)>
    WalletDepositCalls::prepareDepositTransfer = postPrepare;
std::function<QCoro::Task<QString>(QJsonObject)> WalletDepositCalls::broadcastDeposit = postBroadcast;
std::function<QCoro::Task<QJsonObject>(QString, QString)> WalletDepositCalls::claimDeposit = postClaim;

}  // namespace zr
