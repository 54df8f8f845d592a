// The user's VIP level, its income bonus, the holding it rests on and the
// way to the next level, above the fixed table of the eleven levels.
#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

namespace zr {

class PullRefreshList;

struct VipLevel {
  int level;
  double holding;  // USDT at least
  double bonus;    // fraction
};

// Levels 0 .. 10; shown only, no level is computed from it.
const QList<VipLevel>& vipLevelTable();

class VipPage : public QWidget {
  Q_OBJECT

 public:
  struct Testing;  // the access tests have, defined under tests/support/testing
  friend struct Testing;
  explicit VipPage(QWidget* parent = nullptr);
  ~VipPage() override;

  const std::optional<QJsonObject>& data() const { return _data; }
  bool loading() const { return _loading; }
  const std::optional<QString>& error() const { return _error; }
  // The level whose table row is marked, or none.
  std::optional<int> markedLevel() const;

 private:
  QCoro::Task<void> _load();

 signals:
  void loadSettled();

 private:
  void rebuild();
  QWidget* levelCard();
  QWidget* _vipRow(const VipLevel& entry, std::optional<int> userLevel);

  std::optional<QJsonObject> _data;
  bool _loading = false;
  std::optional<QString> _error;
  QWidget* _spinner = nullptr;
  PullRefreshList* _list = nullptr;
};

void registerVipPage();

}  // namespace zr
