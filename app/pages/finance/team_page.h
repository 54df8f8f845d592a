// The user's standing in the referral programme: team level, members, team
// holding, the three generation rates and the gap to the next level, against
// the table of all team levels (the public rules of the back-end, else the
// built-in table). A page of its own, the desktop shell's team page, or a
// tab of the finance tabs page (embedded: no app bar).
#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace zr {

class PullRefreshList;

struct TeamLevelRow {
  int level = 0;
  qint64 members = 0;
  qint64 holding = 0;
  double g1 = 0;  // percent: 5.0 is 5 %
  double g2 = 0;
  double g3 = 0;
  bool operator==(const TeamLevelRow&) const = default;
};

class TeamPage : public QWidget {
  Q_OBJECT

 public:
  explicit TeamPage(bool embedded, QWidget* parent = nullptr);
  ~TeamPage() override;

  bool embedded() const { return _embedded; }
  const std::optional<QJsonObject>& team() const { return _team; }
  const QList<TeamLevelRow>& levelRows() const { return _rows; }
  const std::optional<QString>& error() const { return _error; }
  bool loading() const { return _loading; }
  // Whether the level rules read has ended (used or not).
  bool rulesSettledOnce() const { return _rulesDone; }
  PullRefreshList* list() const { return _list; }
  // The user's level: the answer's team_level, 0 when there is none.
  int currentLevel() const;

  // Levels 0 to 10.
  static const QList<TeamLevelRow>& builtInRows();
  // The rows of a rules answer; nothing when the answer is unusable as a
  // whole (see the .cpp), an empty list when it holds no row.
  static std::optional<QList<TeamLevelRow>> _parseRules(const QJsonObject& answer);
  // A rate of a level row: "5.0%", or "—" when not above 0.
  static QString rateText(double percent);

  QCoro::Task<void> _loadRules();
  QCoro::Task<void> _load();

 signals:
  void rebuilt();
  void loadSettled();
  void rulesSettled();

 private:
  void rebuild();
  QWidget* levelCard();
  QWidget* _teamRow(const TeamLevelRow& row, int currentLevel);

  bool _embedded;
  std::optional<QJsonObject> _team;
  QList<TeamLevelRow> _rows;
  std::optional<QString> _error;
  bool _loading = false;
  bool _rulesDone = false;
  QWidget* _spinner = nullptr;
  PullRefreshList* _list = nullptr;
};

void registerTeamPage();

}  // namespace zr
