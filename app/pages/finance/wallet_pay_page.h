// Pays a USDT deposit from a mobile wallet: connect the wallet (QR code,
// wallet link or copied link), enter the amount, confirm in the wallet; the
// screen then claims the deposit with the transaction id. Once the wallet has
// acted, a failed broadcast or claim is retried only with that same
// transaction: the screen never offers a second transfer for it.
#pragma once

#include "services/finance/wallet_deposit_calls.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <memory>
#include <optional>

class QLineEdit;
class QVBoxLayout;

namespace zr {

class WalletConnectPage : public QWidget {
  Q_OBJECT

 public:
  struct Testing;  // the access tests have, defined under tests/support/testing
  friend struct Testing;
  // walletActed: the wallet sent or signed the transfer and its broadcast or
  // claim failed; only a retry with the same transaction is offered.
  enum class Phase { idle, connecting, connected, paying, done, walletActed };

  // What the wallet returned for the payment under way.
  struct WalletResult {
    QString txid;          // "" while a signed transaction waits to be broadcast
    QJsonObject signedTx;  // the signed TRON transaction, for the broadcast
    QString shownHash;     // the hash shown: txid, or the signed transaction's own id
  };

  // `argument`: the network key the deposit screen selected.
  explicit WalletConnectPage(const QVariant& argument = {}, QWidget* parent = nullptr);
  ~WalletConnectPage() override;

  Phase phase() const { return _phase; }
  const QString& network() const { return _network; }
  const std::optional<QString>& address() const { return _address; }
  const std::optional<QString>& pairingLink() const { return _pairingLink; }
  const QString& statusText() const { return _status; }
  const std::optional<QString>& errorMessage() const { return _error; }
  QLineEdit* amountField() const { return _amount; }
  const std::optional<WalletResult>& walletResult() const { return _held; }

 private:
  static QString _networkLabel(const QString& network);
  bool _isEvm() const;

  QCoro::Task<void> _restore();
  QCoro::Task<void> _connect();
  QCoro::Task<void> _openWallet(QString prefix);
  QCoro::Task<void> _pay();
  // Broadcasts (when still needed) and claims the held wallet result.
  QCoro::Task<void> _submitResult();
  // Drops the held result after a failure: a new payment starts from a new amount.
  void _dismissResult();
  // The steps after the wallet acted; they run on when the screen closes.
  static QCoro::Task<void> _submitResultOf(QPointer<WalletConnectPage> self, WalletResult result,
                                           QString network, std::shared_ptr<WalletDepositCalls> calls);
  QCoro::Task<void> _disconnect();
  void _copyLink();
  void _payFail(const QString& message);
  void _resultFail(const QString& message);
  void _toast(const QString& text);

 signals:
  void rebuilt();

 private:
  // How long the screen waits for the wallet's approval (tests shorten it).
  static inline int _approvalLimitMs = 120000;

  void didChangeDependencies(const QVariant& argument);
  void rebuild();
  QWidget* _connectCard();
  QWidget* _payCard();
  QWidget* _walletBtn(const QString& label, std::function<void()> action);
  QWidget* _primaryBtn(const QString& label, const QString& icon, std::function<void()> action);
  QWidget* _errorBar(const QString& message);
  QWidget* _resultBlock();

  Phase _phase = Phase::idle;
  QString _network = QStringLiteral("trc20");
  std::optional<QString> _address;
  std::optional<QString> _pairingLink;
  QString _status;
  std::optional<QString> _error;
  std::optional<WalletResult> _held;
  // The deposit calls; shared with the steps that run on after the screen closes.
  std::shared_ptr<WalletDepositCalls> _deposits = std::make_shared<WalletDepositCalls>();
  bool _argumentTaken = false;
  QLineEdit* _amount = nullptr;
  QVBoxLayout* _column = nullptr;
  QWidget* _content = nullptr;
};

void registerWalletConnectPage();

}  // namespace zr
