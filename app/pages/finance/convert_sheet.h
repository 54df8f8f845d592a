// The conversion of income into principal: a bottom sheet where the user
// types an amount, asks for a quote (fee and arriving principal) and
// confirms. Every submission from one opening of the sheet carries the same
// idempotency key, so a retried conversion is booked once.
#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QLineEdit;
class QVBoxLayout;

namespace zr {

class ZrLabel;

class ConvertSheet : public QWidget {
  Q_OBJECT

 public:
  // `incomeBalance`: the income balance the caller shows.
  explicit ConvertSheet(double incomeBalance, QWidget* parent = nullptr);
  ~ConvertSheet() override;

  // State, as the sheet shows it.
  QLineEdit* amountField() const { return _amount; }
  QAbstractButton* actionButton() const { return _button; }
  const QString& idempotencyKey() const { return _idempotencyKey; }
  bool busy() const { return _busy; }
  const std::optional<QString>& error() const { return _error; }
  const std::optional<QJsonObject>& quote() const { return _quote; }
  double incomeBalance() const { return _income; }

  QCoro::Task<void> _loadQuote();
  QCoro::Task<void> _submit();

 signals:
  // A quote or conversion request has ended (its outcome is in the state).
  void settled();

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void _onFieldChanged();
  void _refresh();
  void _fitSheet();
  // Closes the sheet (or, pushed as a screen, pops it) with `result`.
  void _close(const QVariant& result);
  void _onButton();
  QWidget* _quoteRow(const QString& label, const QString& value, bool strong = false);

  double _income;
  QString _idempotencyKey;
  bool _busy = false;
  std::optional<QString> _error;
  std::optional<QJsonObject> _quote;

  QLineEdit* _amount = nullptr;
  QWidget* _fieldFrame = nullptr;
  ZrLabel* _errorLabel = nullptr;
  QWidget* _quoteBox = nullptr;
  QVBoxLayout* _quoteRows = nullptr;
  QAbstractButton* _button = nullptr;
  QWidget* _spinner = nullptr;
};

// Opens the conversion sheet over the window of `context` and completes with
// true only when a conversion succeeded (the caller then reloads balances).
QCoro::Task<bool> showConvertSheet(QWidget* context, double incomeBalance);

// Installs "ConvertSheet" (the sheet's content, built with the income
// balance as its argument).
void registerConvertSheet();

}  // namespace zr
