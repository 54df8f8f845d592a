// The referral screen of the logged-in user: the invite code with its web and
// app links, the poster preview and its sharing, the inviter the account is
// bound to, and binding one by code.
#pragma once

#include "services/account/invite_api.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <optional>

class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace zr {

class InvitePage : public QWidget {
  Q_OBJECT

 public:
  struct Testing;  // the access tests have, defined under tests/support/testing
  friend struct Testing;
  explicit InvitePage(QWidget* parent = nullptr);
  ~InvitePage() override;

  const std::optional<InviteInfo>& info() const { return _info; }
  const std::optional<QString>& error() const { return _error; }
  bool busy() const { return _busy; }
 private:
  // The web link and the app link of the invite code held ("" for none).
  QString _inviteLink() const;
  QString _inviteAppLink() const;
 public:
  QLineEdit* codeField() const { return _codeField; }

 private:
  QCoro::Task<void> _load();
  QCoro::Task<void> _bind();
  void _copy(const QString& text, const QString& notice);

 signals:
  void rebuilt();
  void loadSettled();
  void bindSettled();

 private:
  void rebuild();
  QWidget* _shareCard();
  QWidget* _codeCard();
  QWidget* _inviterCard();
  QWidget* _ruleCard();

  std::optional<InviteInfo> _info;
  std::optional<QString> _error;
  bool _busy = false;
  QVBoxLayout* _body = nullptr;
  QWidget* _shown = nullptr;
  // The field lives as long as the screen, so its text survives rebuilds.
  QLineEdit* _codeField = nullptr;
};

void registerInvitePage();

}  // namespace zr
