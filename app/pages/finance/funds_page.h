// The ledgers of the custodial account on five tabs (balance changes,
// settlements, commissions, withdrawals, level changes) under a header with
// both balances, their pending parts, the way to the conversion sheet and a
// reload button. The six reads are applied together or not at all.
#pragma once

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QRgb>
#include <QString>
#include <QWidget>

#include <array>
#include <optional>

class QAbstractButton;
class QLabel;
class QStackedWidget;

namespace zr {

class LazyRowList;

// One ledger row as drawn: title, optional period line, grey detail, and at
// the right a value with an optional second line; level rows lead with a
// badge.
struct FundsRow {
  QString title;
  QString period;
  QString detail;
  QString value;
  QRgb valueColor = 0;
  QString valueSub;
  QRgb valueSubColor = 0;
  QString badge;
  bool badgeVip = false;
};

class FundsPage : public QWidget {
  Q_OBJECT

 public:
  struct Testing;  // the access tests have, defined under tests/support/testing
  friend struct Testing;
  // `initialTab`: 0 balance changes, 1 settlements, 2 commissions,
  // 3 withdrawals, 4 level changes; clamped to that range.
  explicit FundsPage(int initialTab = 0, QWidget* parent = nullptr);
  ~FundsPage() override;

  static int clampTab(int tab);

  int currentTab() const { return _tab; }
  void setTab(int tab);
  QString filter() const { return _filter; }
  void setFilter(const QString& filter);
  bool loading() const { return _loading; }
  const std::optional<QString>& error() const { return _error; }

 private:
  QCoro::Task<void> _load();
  // Holds six answers at once and shows them. `totals`: how many entries
  // each ledger's answer held, in tab order (the kept entries when fewer).
  void _apply(QJsonObject account, QJsonArray logs, QJsonArray settlements, QJsonArray commissions,
              QJsonArray withdrawals, QJsonArray levelLogs, std::array<qsizetype, 5> totals = {});
  QCoro::Task<void> _openConvert();

 public:
  // The rows a tab shows now (the balance tab after its filter).
  int rowCount(int tab) const;
  FundsRow row(int tab, int index) const;
  LazyRowList* list(int tab) const { return _lists[tab]; }

 private:
  // The rows of one entry of each ledger.
  static FundsRow _logRow(const QJsonObject& e);
  static FundsRow _settlementRow(const QJsonObject& e);
  static FundsRow _commissionRow(const QJsonObject& e);
  static FundsRow _withdrawalRow(const QJsonObject& e);
  static FundsRow _levelLogRow(const QJsonObject& e);

 signals:
  // A load ended (applied or failed).
  void loadSettled();

 private:
  void _accountHeader();
  void refreshHeader();
  void refreshTabs();
  void refreshTab(int tab);
  void styleTabs();
  const QJsonArray& entries(int tab) const;

  int _tab = 0;
  std::optional<QJsonObject> _account;
  QJsonArray _logs, _settlements, _commissions, _withdrawals, _levelLogs;
  QList<int> _filtered;  // indexes of _logs the balance tab shows
  qsizetype _totals[5] = {};  // entries each ledger's answer held, in tab order
  bool _loading = false;
  std::optional<QString> _error;
  QString _filter = QStringLiteral("all");

  QAbstractButton* _tabButtons[5] = {};
  QWidget* _indicators[5] = {};
  QLabel* _principal = nullptr;
  QLabel* _principalPending = nullptr;
  QLabel* _income = nullptr;
  QLabel* _incomePending = nullptr;
  QAbstractButton* _reload = nullptr;
  QWidget* _errorSlot = nullptr;
  QStackedWidget* _area = nullptr;   // 0 progress, 1 tabs
  QStackedWidget* _pages = nullptr;  // one per tab
  QAbstractButton* _chips[3] = {};
  LazyRowList* _lists[5] = {};
  QLabel* _empties[5] = {};
  QWidget* _leftOut[5] = {};  // the lines saying that entries were left out
  QStackedWidget* _tabBodies[5] = {};  // 0 list, 1 empty text
};

void registerFundsPage();

}  // namespace zr
