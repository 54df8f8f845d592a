// The user's deposit address on each of the four networks with the total
// already credited there: copy an address, or deposit on that network.
#pragma once

#include <QCoroTask>
#include <QHash>
#include <QString>
#include <QWidget>

#include <optional>

namespace zr {

class SwapPullList;

class WalletMatrixPage : public QWidget {
  Q_OBJECT

 public:
  struct Testing;  // the access tests have, defined under tests/support/testing
  friend struct Testing;
  explicit WalletMatrixPage(QWidget* parent = nullptr);
  ~WalletMatrixPage() override;

  // The address of a network, none while unknown.
  std::optional<QString> address(const QString& key) const { return _addresses.value(key); }
  double creditedTotal(const QString& key) const { return _totals.value(key); }
  bool isLoading() const { return _loading; }

 private:
  // Reads the four addresses and the records; all or nothing.
  QCoro::Task<void> _load();
  void _copy(const QString& key);
  void _deposit(const QString& key);

 signals:
  void rebuilt();
  void loadSettled();

 private:
  void rebuild();
  QWidget* networkCard(const QString& key);

  QHash<QString, std::optional<QString>> _addresses;
  QHash<QString, double> _totals;
  bool _loading = true;
  SwapPullList* _list = nullptr;
};

void registerWalletMatrixPage();

}  // namespace zr
