// The earn products: the list with its cards (full screen or embedded in
// another screen), kept current by a silent reload every 45 seconds and on
// AppRefresh; the purchase sheet a tapped product opens; the success dialog
// after a purchase. The product figures shared by the list and the sheet are
// the free functions below.
#pragma once

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QTimer;

namespace zr {

class LazyRowList;
class ZrLabel;

// The product's `rate_float_pct` as a number, 0 when missing or unreadable,
// clamped to 0 .. 0.5.
double rateFloat(const QJsonObject& product);
// The daily rate as a percentage, or its range "low%–high%" when the
// product's income floats; two decimals.
QString _rateRange(const QJsonObject& product, double rate);
// The card's expected return of the whole term, "R%" or "low%–high%", one
// decimal; the return method plays no part.
QString expectedReturnText(const QJsonObject& product);
// The term in whole days for the income estimate: `duration_days` when it is
// a whole number (30 and 30.0 alike), else 1.
int estimateDays(const QJsonObject& product);
// The expected income of one payout period of `amount`, by return method.
double expectedPeriodIncome(const QJsonObject& product, double amount);
// The purchase sheet's estimate line for a typed amount; "" when the text is
// not an amount above 0 or the income is not above 0.
QString _estimateText(const QJsonObject& product, const QString& typed);
// The success dialog's expected income: "I" or "low – high", two decimals.
QString buySuccessIncome(const QJsonObject& product, double amount);
// The bought amount as the dialog names it: the typed digits with at least
// two decimals ("1000" -> "1000.00", "0.125" -> "0.125", ".5" -> "0.50").
QString boughtAmountText(const QString& trimmed);

class ProductsPage : public QWidget {
  Q_OBJECT

 public:
  struct Testing;  // the access tests have, defined under tests/support/testing
  friend struct Testing;
  static constexpr int kRefreshMs = 45000;

  explicit ProductsPage(bool embedded, QWidget* parent = nullptr);
  ~ProductsPage() override;

  bool embedded() const { return _embedded; }
  const QJsonArray& items() const { return _items; }
  bool loading() const { return _loading; }
  const std::optional<QString>& error() const { return _error; }
  QTimer* timer() const { return _timer; }
  LazyRowList* list() const { return _list; }

 private:
  QCoro::Task<void> _load(bool silent = false);
  void _onExternalRefresh();
  // One tick of the periodic refresh.
  void _tick();
  QCoro::Task<void> _openDetail(QJsonObject product);
  QCoro::Task<void> _showBuySuccess(QJsonObject product, QString amount);

 signals:
  void loadSettled();
  void buySuccessShown();

 private:
  void rebuild();
  QWidget* _productCard(const QJsonObject& product);
  int cardHeight(const QJsonObject& product, int width) const;

  bool _embedded;
  QJsonArray _items;
  bool _loading = false;
  std::optional<QString> _error;
  QTimer* _timer = nullptr;
  QStackedWidget* _stack = nullptr;  // 0 spinner, 1 list
  LazyRowList* _list = nullptr;
};

// The purchase sheet of one product. It closes with the bought amount as
// typed (the trimmed text) after a purchase, without a result otherwise.
class PurchaseSheet : public QWidget {
  Q_OBJECT

 public:
  struct Testing;  // the access tests have, defined under tests/support/testing
  friend struct Testing;
  explicit PurchaseSheet(QJsonObject product, QWidget* parent = nullptr);
  ~PurchaseSheet() override;

 private:
  const QJsonObject& _p() const { return _product; }
 public:
  QString idemKey() const { return _idemKey; }
  const std::optional<QString>& available() const { return _available; }
  QString estimate() const { return _estimate; }
  const std::optional<QString>& error() const { return _error; }
  bool submitting() const { return _submitting; }
 private:
  bool _limitReached() const;
 public:
  QLineEdit* amountField() const { return _amountCtrl; }
  QAbstractButton* confirmButton() const { return _confirm; }

 private:
  QCoro::Task<void> _loadBalance();
  QCoro::Task<void> _submit();
  void _toast(const QString& text);

 signals:
  void balanceSettled();
  void submitSettled();

 private:
  void refresh();
  bool shown() const;

  QJsonObject _product;
  QLineEdit* _amountCtrl = nullptr;
  bool _submitting = false;
  std::optional<QString> _error;
  QString _estimate;
  QString _idemKey;
  std::optional<QString> _available;

  QLabel* _estimateLabel = nullptr;
  QWidget* _infoRow = nullptr;
  QLabel* _availableLabel = nullptr;
  ZrLabel* _limitLabel = nullptr;
  QLabel* _errorLabel = nullptr;
  QWidget* _fieldBox = nullptr;
  QAbstractButton* _confirm = nullptr;
};

// Opens the purchase sheet in the app's bottom sheet; completes with the
// bought amount as typed, or nothing when the sheet closed without one.
QCoro::Task<std::optional<QString>> showPurchaseSheet(QWidget* context, QJsonObject product);

void registerProductsPage();

}  // namespace zr
