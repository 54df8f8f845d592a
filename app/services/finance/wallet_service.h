// Pays deposits from the user's mobile wallet: one wallet-pairing client per
// process, made on first use, and the few operations the wallet pay screen
// needs (connect, the connected address, an EVM transaction, a TRON
// signature, disconnect).
#pragma once

#include "services/finance/wallet_sign_client.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <exception>
#include <memory>
#include <optional>

namespace zr {

// A state the operation cannot run in ("未连接钱包", "钱包未返回交易哈希"):
// its message is shown to the user as it is.
class WalletStateError : public std::exception {
 public:
  explicit WalletStateError(QString message);
  QString message;
  const char* what() const noexcept override { return _what.constData(); }

 private:
  QByteArray _what;
};

class WalletService {
 public:
  struct Testing;  // the access tests have, defined under tests/support/testing
  friend struct Testing;
  static inline const QString kNotConnected = QStringLiteral("未连接钱包");
  static inline const QString kNoHash = QStringLiteral("钱包未返回交易哈希");
  static inline const QString kTronChain = QStringLiteral("tron:0x2b6653dc");

  // True for the EVM network keys "erc20", "bep20", "arbitrum".
  static bool isEvm(const QString& network);
  // The chain id of an EVM key ("eip155:1", ...); empty for any other key.
  static QString evmChainId(const QString& network);

  struct Connection {
    std::optional<QString> uri;             // the pairing link
    std::shared_ptr<WalletReply> approval;  // resolves with the session's record
  };
  static QCoro::Task<Connection> connect(QString network);
  static QCoro::Task<std::optional<QString>> connectedAddress(QString network);
  // Refuses (WalletClientError::kUnfitTransaction) before asking the wallet
  // a transaction whose chainId is not the network's or whose quantities are
  // not 0x-hex.
  static QCoro::Task<QString> sendEvmTransaction(QString network, QJsonObject transaction);
  // Sends the transaction in the form the session's wallet announced
  // (sessionProperties.tron_method_version "v1": {address, transaction};
  // otherwise {address, transaction: {transaction}}).
  static QCoro::Task<QJsonValue> signTransaction(QString address, QJsonObject transaction);
  // True when the EVM transaction's chainId (when present) is the network's
  // and its quantities are 0x-hex texts.
  static bool evmTransactionFits(const QString& network, const QJsonObject& transaction);
  static QCoro::Task<void> disconnect();
  // At logout: ends every wallet session (reason 6000; best effort when the
  // relay cannot be reached) and erases the client's records and keys, also
  // those of a client this run has not started yet. A client made afterwards
  // starts empty, with a new identity.
  static QCoro::Task<void> forgetAll();

  // The session's accounts that serve the network: for an EVM key those of
  // the "eip155" namespace on the key's chain, otherwise the "tron" ones.
  static QStringList accountsFor(const WalletSession& session, const QString& network);

 private:
  static QJsonObject _namespacesFor(const QString& network);
  // The session that holds `from` in the network's namespace (EVM: any case;
  // TRON: exact). Throws WalletStateError(kNotConnected) when there is none.
  static WalletSession _sessionFor(const QString& network, const QString& from);
  static QCoro::Task<WalletSignClient*> _ensureClient();

 public:
  // The client, when one was made.
  static WalletSignClient* client();
 private:
  // Tests: forget the client, as a new process would start.
  static void _resetForTests();
  // The limit of the first relay connection (tests shorten it).
  static inline int _connectTimeoutMs = 15000;
};

// The text after the last ":" of an account.
QString accountAddress(const QString& account);

}  // namespace zr
