// The user centre of the logged-in user: who the user is (avatar, nickname,
// AI membership), the security screens, the app's preferences and the legal
// documents, log-out and account deletion.
#pragma once

#include "services/ai/ai_access.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <QWidget>

#include <optional>

class QStackedWidget;
class QTabBar;

namespace zr {

// "<year>-<MM>-<DD> <HH>:<mm>" of an ISO 8601 date-time in local time (a
// zone designator converts, none means local already); "-" when it does not
// parse.
QString _dateOf(const std::optional<QString>& text);

class ProfilePage : public QWidget {
  Q_OBJECT

 public:
  static constexpr qint64 kMaxAvatarBytes = 10485760;
  static constexpr int kAvatarBound = 1024;

  explicit ProfilePage(QWidget* parent = nullptr);
  ~ProfilePage() override;

  bool busy() const { return _busy; }
  // A membership purchase is under way, until its access is read back.
  bool purchasing() const { return _purchasing; }
  const std::optional<AiAccess>& aiAccess() const { return _access; }
  QTabBar* tabBar() const { return _tabBar; }
  // The content of tab 0, 1 or 2 (rebuilt on every change it follows).
  QWidget* tabContent(int index) const;

  QCoro::Task<void> _loadAiAccess();
  QCoro::Task<void> _pickAvatar();
  QCoro::Task<void> _editNickname();
  QCoro::Task<void> _pickPriceColor();
  QCoro::Task<void> _logout();
  QCoro::Task<void> _deleteAccount();
  QCoro::Task<void> _openPurchase();

 signals:
  // After each rebuild of the tab contents.
  void rebuilt();

 private:
  void rebuild();
  void setBusy(bool busy);
  QWidget* _profileTab();
  QWidget* _securityTab();
  QWidget* _preferenceTab();
  QWidget* _aiMemberCard();
  QWidget* _avatar();

  std::optional<AiAccess> _access;
  bool _busy = false;
  bool _purchasing = false;
  QTabBar* _tabBar = nullptr;
  QStackedWidget* _stack = nullptr;
};

void registerProfilePage();

}  // namespace zr
