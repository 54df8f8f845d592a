// The withdraw screen: pick the account (income or principal) and the
// network, type the amount and the receiving address, see a quote of the fees
// and of the amount that arrives, confirm, give the fund password when the
// account has one, and submit the request for review and payout.
//
// Every change of the amount, each tap on "All" and each network tap asks for
// a quote at once. A quote is tagged with the inputs it was asked for
// (account, network, trimmed amount): replies to superseded requests change
// nothing, and at submission a held quote for other inputs counts as none.
//
// A submission is busy from the tap on Submit until the request has answered
// (quote, confirmation, fund password, request): a second tap does nothing.
// Submit spins only while the screen waits on the network (the quote, the
// request), not while a dialog waits for the user. An amount the field
// refuses (not above 0, or above the loaded balance) is quoted nowhere.
// It works from one snapshot of the inputs taken at the tap; the
// confirmation shows that snapshot, and inputs changed before the request
// goes out end the submission without sending. An amount above the chosen
// account's balance and an address not of the network's form are shown at
// their field and stop Submit before any quote.
#pragma once

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QDialog;
class QLineEdit;
class QVBoxLayout;

namespace zr {

class ZrLabel;

class WithdrawPage : public QWidget {
  Q_OBJECT

 public:
  struct Testing;  // the access tests have, defined under tests/support/testing
  friend struct Testing;
  // The inputs a quote was asked for.
  struct QuoteTag {
    QString account;
    QString network;
    QString amount;
    bool operator==(const QuoteTag&) const = default;
  };
  // What one submission sends, taken once at the tap.
  struct Submission {
    QuoteTag inputs;
    QString address;
    QString networkLabel;
  };
  struct NetworkEntry {
    QString network;
    QString label;
  };

  explicit WithdrawPage(QWidget* parent = nullptr);
  ~WithdrawPage() override;

  // State, as the screen shows it.
  const QString& account() const { return _account; }
  const QString& network() const { return _network; }
  const QJsonArray& networks() const { return _networks; }
  const std::optional<QJsonObject>& quote() const { return _quote; }
  const std::optional<QuoteTag>& quoteTag() const { return _quoteTag; }
  const std::optional<QJsonObject>& balances() const { return _balances; }
  bool submitting() const { return _submitting; }
  // Submit's spinner: a submission waits on the network.
  bool waitingOnNetwork() const { return _waiting; }
  bool quoting() const { return _quoting; }
  QLineEdit* amountField() const { return _amount; }
  QLineEdit* addressField() const { return _address; }
  QAbstractButton* submitButton() const { return _submitButton; }
  // The errors shown under the fields ("" when none).
  QString amountError() const;
  QString addressError() const;
  // The dialog shown (confirmation or fund password), or null.
  QDialog* openDialog() const { return _dialog; }

  double available() const;
  QList<NetworkEntry> networkEntries() const;
 private:
  bool _isEvm() const;
  QString _networkLabel() const;
 public:
  QuoteTag currentInputs() const;

  // The account's balance for "All": cut (never rounded) to two decimals on
  // its decimal digits, "" when it is not above 0.
  static QString allAmountText(const QJsonValue& balance);
  // The address as the confirmation shows it: more than 20 characters as the
  // first 12, "..." and the last 8.
  static QString shortAddress(const QString& address);
  // Whether the address has the form of the network's addresses: "T" and 33
  // base58 characters for "trc20", "0x" and 40 hex digits for the others.
  static bool isAddressOfNetwork(const QString& address, const QString& network);

  void selectAccount(const QString& account);
  void selectNetwork(const QString& network);
  void fillAll();

 private:
  QCoro::Task<void> _loadAccount();
  QCoro::Task<void> _loadNetworks();
  QCoro::Task<void> _doQuote();
  QCoro::Task<void> _submit();
  QCoro::Task<std::optional<QString>> _askFundPassword();
  QCoro::Task<bool> _confirm(const QJsonObject& quote, const Submission& submission);

 signals:
  void quoteSettled();
  void submitSettled();
  void accountLoaded();
  void dialogShown(QDialog* dialog);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QWidget* _appBar();
  QWidget* _accountCard(const QString& account);
  QWidget* _quoteRow(const QString& label, const QString& value, bool highlight = false);
  void _notice(const QString& text);
  void _openFunds();
  // Checks the amount against the balance and the address against the
  // network, showing what fails at its field; true when both pass.
  bool _checkFields(const QuoteTag& inputs, const QString& address);
  // Above the chosen account's balance, once the balances are loaded.
  bool _overBalance(const QString& amount) const;
  void _setWaiting(bool waiting);
  void _showFieldError(ZrLabel* label, const QString& text);
  // Ends the submission under way.
  void _endSubmit();
  // Redraws the parts that follow the state (the fields stay).
  void _refresh();
  void _refreshQuote();
  void _refreshNetworks();

  QString _account = QStringLiteral("income");
  QString _network = QStringLiteral("trc20");
  QJsonArray _networks;
  std::optional<QJsonObject> _quote;
  std::optional<QuoteTag> _quoteTag;
  std::optional<QJsonObject> _balances;
  bool _submitting = false;
  bool _waiting = false;  // within a submission: a request is on its way
  bool _quoting = false;
  quint64 _quoteSeq = 0;  // the latest quote request; older replies are superseded

  QLineEdit* _amount = nullptr;
  QLineEdit* _address = nullptr;
  ZrLabel* _amountError = nullptr;
  ZrLabel* _addressError = nullptr;
  QWidget* _cards = nullptr;
  ZrLabel* _rule = nullptr;
  QWidget* _chips = nullptr;
  ZrLabel* _addressLabel = nullptr;
  QWidget* _quoteArea = nullptr;
  QVBoxLayout* _quoteLayout = nullptr;
  QAbstractButton* _submitButton = nullptr;
  QWidget* _submitSpinner = nullptr;
  QPointer<QDialog> _dialog;
};

void registerWithdrawPage();

}  // namespace zr
