// Demo wallet payments: the custodial account's deposit calls (prepare a
// transfer, broadcast, claim) and a wallet inside the relay that pairs with
// a link posted to "/demo/wallet/pair", approves with the demo accounts and
// confirms every payment.
#include "demo/demo_data.h"
#include "fake_backend.h"
#include "fake_wallet_relay.h"
#include "services/finance/wallet_crypto.h"

#include <QJsonArray>
#include <QJsonObject>

namespace zr::test {

namespace {

const QString kDemoEvm = QStringLiteral("0x71C7656EC7ab88b098defB751B7401B5f6d8976F");
const QString kDemoTron = QStringLiteral("TQn9Y2khEsLJW1ChVWFMSMeRDow5KcbLSE");
const QString kDepositEvm = QStringLiteral("0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAed");

// Returns bare hex without a prefix; the eth_sendTransaction answer adds "0x" itself.
QString randomHex() { return wallet::toHex(wallet::randomBytes(32)); }

}  // namespace

// The pairing route keeps a reference to the relay, so the relay must stay alive for as long as
// the backend can serve that route.
void installDemoWallet(FakeBackend& backend, FakeWalletRelay& relay) {
  // Each entry is namespace:chain:address. One EVM address stands behind all three eip155 chains,
  // so each EVM network the prepare route accepts pays from the same account.
  relay.accounts = {"eip155:1:" + kDemoEvm, "eip155:56:" + kDemoEvm, "eip155:42161:" + kDemoEvm,
                    "tron:0x2b6653dc:" + kDemoTron};
  // Every method other than eth_sendTransaction is treated as a request to sign a Tron
  // transaction.
  relay.answer = [](const FakeWalletRelay::Request& r) {
    if (r.method == QLatin1String("eth_sendTransaction"))
      return QJsonObject{{"result", "0x" + randomHex()}};
    // The transaction itself ("v1" wallets) or nested one level deeper.
    QJsonObject signedTx = r.params.toObject().value("transaction").toObject();
    // Unwraps only when the outer object has no txID, so a flat transaction that happens to hold a
    // "transaction" field is left alone.
    if (!signedTx.contains("txID") && signedTx.value("transaction").isObject())
      signedTx = signedTx.value("transaction").toObject();
    // The signature is random and not computed from the transaction: only its presence and array
    // shape mean anything.
    signedTx.insert("signature", QJsonArray{randomHex() + randomHex()});
    return QJsonObject{{"result", signedTx}};
  };
  // The body is the bare link as text; trimming keeps a trailing newline from becoming part of it.
  backend.on("POST", "/demo/wallet/pair", [&relay](const RecordedRequest& req) {
    relay.pair(QString::fromUtf8(req.body).trimmed());
    return Answer::json(QJsonObject{{"paired", true}});
  });
  backend.on("POST", "/api/deposit/prepare-transfer", [](const RecordedRequest& req) {
    const QJsonObject body = req.json().toObject();
    const QString network = body.value("network").toString();
    if (network == QLatin1String("erc20") || network == QLatin1String("bep20") ||
        network == QLatin1String("arbitrum"))
      return Answer::json(QJsonObject{{"transaction", QJsonObject{{"from", body.value("owner_address")},
                                                                 {"to", kDepositEvm},
                                                                 {"data", "0xa9059cbb"},
                                                                 {"value", "0x0"}}}});
    // Any other network name, or none, gets the Tron form.
    const QJsonObject raw{{"contract", QJsonArray{QJsonObject{{"type", "TriggerSmartContract"}}}},
                          {"fee_limit", 30000000}};
    return Answer::json(QJsonObject{{"transaction", QJsonObject{{"txID", randomHex()}, {"raw_data", raw}, {"visible", false}}}});
  });
  // Echoes the txID that the prepare step made and the wallet left in place while signing. Without
  // one the value is undefined, Qt drops the key and the reply is {}.
  backend.on("POST", "/api/deposit/broadcast", [](const RecordedRequest& req) {
    return Answer::json(QJsonObject{{"txid", req.json().toObject().value("signed_tx").toObject().value("txID")}});
  });
  backend.on("POST", "/api/deposit/claim", Answer::json(QJsonObject{{"status", "credited"}}));
}

}  // namespace zr::test
