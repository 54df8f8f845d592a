// The commission centre: total and today's commission, the user's team level
// with the three generation rates and the gap to the next level, and the
// commission records, filterable by generation.
#pragma once

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QVBoxLayout;

namespace zr {

class PullRefreshList;

class CommissionPage : public QWidget {
  Q_OBJECT

 public:
  struct Testing;  // the access tests have, defined under tests/support/testing
  friend struct Testing;
  explicit CommissionPage(QWidget* parent = nullptr);
  ~CommissionPage() override;

  const std::optional<QJsonObject>& summary() const { return _summary; }
  const std::optional<QJsonObject>& team() const { return _team; }
  const std::optional<QJsonArray>& records() const { return _records; }
  const std::optional<QString>& error() const { return _error; }
  bool loading() const { return _loading; }
  int filter() const { return _filter; }
  void setFilter(int generation);
  PullRefreshList* list() const { return _list; }
  QAbstractButton* reloadButton() const { return _reload; }

  // Reads the summary, the team and the records together; applies all three
  // or none.
  QCoro::Task<void> load();

 private:
  // "T" made a blank and cut to 16 characters, no change of zone; "-" for
  // none or an empty text.
  static QString _fmtTime(const QJsonValue& value);
  // The value times 100 with two decimals and "%".
  static QString _pct(const QJsonValue& value);
 public:
  // The records the filter lets through, in the order received.
  QJsonArray shownRecords() const;

 signals:
  void rebuilt();
  void loadSettled();

 private:
  void rebuild();
  QWidget* _summaryCard();
  QWidget* _teamCard();
  QWidget* _recordsCard();
  QWidget* _recordItem(const QJsonValue& record);
  QWidget* _actionBtn(const QString& icon, const QString& label, const QString& route, bool primary);

  std::optional<QJsonObject> _summary;
  std::optional<QJsonObject> _team;
  std::optional<QJsonArray> _records;
  std::optional<QString> _error;
  bool _loading = false;
  int _filter = 0;
  QVBoxLayout* _body = nullptr;
  QWidget* _spinner = nullptr;
  PullRefreshList* _list = nullptr;
  QAbstractButton* _reload = nullptr;
};

void registerCommissionPage();

}  // namespace zr
