// The user's "me" screen of the custodial account: identity and levels, the
// two balances with the money actions, the finance centre and the partner
// commission summary.
#pragma once

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QWidget>

#include <optional>

namespace zr {

class SwapPullList;

class AssetsPage : public QWidget {
  Q_OBJECT

 public:
  explicit AssetsPage(QWidget* parent = nullptr);
  ~AssetsPage() override;

  std::optional<QString> inviteCode() const { return _inviteCode; }
  const std::optional<QJsonObject>& accountMap() const { return _account; }

  // Reloads the five finance values and the feature switches; each failure
  // keeps that value; one rebuild when all six are done.
  QCoro::Task<void> _loadData();
  QCoro::Task<void> _loadInvite();
  void _onWalletRefresh();
  QCoro::Task<void> _openConvert();
  void _copy(const QString& text, const QString& notice);

  // The figures the screen shows, "--" for a value not loaded.
  QString totalText() const;
  QString availableText() const;
  QString holdingText() const;
  QString pendingText() const;

 signals:
  void rebuilt();
  void loadSettled();

 private:
  void rebuild();
  QWidget* identityCard();
  QWidget* assetCard();
  QWidget* financeCentreCard();
  QWidget* commissionCard();
  void openRoute(const QString& route);

  std::optional<QString> _inviteCode;
  std::optional<QJsonObject> _account;
  std::optional<QJsonObject> _vip;
  std::optional<QJsonObject> _team;
  std::optional<QJsonObject> _summary;
  QJsonArray _recent;
  SwapPullList* _list = nullptr;
};

void registerAssetsPage();

}  // namespace zr
