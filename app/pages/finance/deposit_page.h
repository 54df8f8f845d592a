// The deposit screen: for the selected network the user's own address as text
// and QR code, the minimum and the confirmations, the principal balance, the
// recent deposits (polled every 10 seconds, a newly credited one announced),
// the rules, a claim by transaction id, the block explorer and wallet pay.
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <QCoroTask>

#include <optional>

class QTimer;
class QVBoxLayout;

namespace zr {

class SwapPullList;

struct DepositPageOptions {
  int pollIntervalMs = 10000;  // the record poll
};

class DepositPage : public QWidget {
  Q_OBJECT

 public:
  struct Testing;  // the access tests have, defined under tests/support/testing
  friend struct Testing;
  using Options = DepositPageOptions;

  // `argument`: the route's argument; a network key selects that network.
  explicit DepositPage(const QVariant& argument = {}, Options options = {}, QWidget* parent = nullptr);
  ~DepositPage() override;

  // State, as the screen shows it.
  QString selectedNetwork() const { return _selected; }
  std::optional<QString> address() const { return _address; }
  int requiredConfirmations() const { return _requiredConfirmations; }
  double minimumDeposit() const { return _minimumDeposit; }
  // Whether the minimum and confirmations shown are the selected network's.
  bool hasNetworkParams() const { return _paramsNetwork == _selected; }
  double principalBalance() const { return _principalBalance; }
  const QJsonArray& records() const { return _records; }
  bool isLoading() const { return _loading; }
  std::optional<QString> error() const { return _error; }

 private:
  // Loads address, records and balance for the selected network; only the
  // newest load is applied.
  QCoro::Task<void> _load();
  void _switchNetwork(const QString& key);
  QCoro::Task<void> _pollRecords();
  void _copyAddress();
  QCoro::Task<void> _showRules();
  QCoro::Task<void> _showClaim();
  QCoro::Task<void> _doClaim(QString txid);
  void _openWalletPay();
  void _openExplorer();

  // A value's text parsed as a decimal integer; 12 when missing or not one.
  static int _toInt(const QJsonValue& value);
  static QString _shortTxid(const QString& txid);
  // The table's label of a key, else the key itself.
  static QString _networkLabel(const QString& key);

 signals:
  void rebuilt();
  // A load finished (applied or dropped because a newer one replaced it).
  void loadSettled();
  // A poll tick finished.
  void pollSettled();

 private:
  void rebuild();
  QWidget* appBar();
  QWidget* securityBar();
  QWidget* assetCard();
  QWidget* networkCard();
  QWidget* networkTile(const QString& key);
  QWidget* qrCard();
  QWidget* radarBar();
  QWidget* recordsCard();
  QWidget* recordTile(const QJsonObject& record);
  QWidget* footerActions();
  QWidget* errorCard();
  void applyRecords(const QJsonArray& records);

  Options _options;
  QString _selected = QStringLiteral("trc20");
  std::optional<QString> _address;
  int _requiredConfirmations = 12;
  double _minimumDeposit = 10;
  // The network the minimum and confirmations above were read for; until
  // the selected network's read has arrived they show "--".
  std::optional<QString> _paramsNetwork;
  double _principalBalance = 0;
  QJsonArray _records;
  bool _recordsRead = false;  // a records read has succeeded
  bool _loading = true;
  bool _claiming = false;  // from the claim link's tap until the claim has answered
  std::optional<QString> _error;
  quint64 _generation = 0;
  QTimer* _poll = nullptr;
  SwapPullList* _list = nullptr;
};

void registerDepositPage();

}  // namespace zr
