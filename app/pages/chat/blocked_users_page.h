// The users the account has blocked, each with a button to unblock them.
#pragma once

#include "services/chat/chat_models.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>

class QStackedWidget;

namespace zr {

class BlockedUsersPage : public QWidget {
  Q_OBJECT

 public:
  explicit BlockedUsersPage(QWidget* parent = nullptr);
  ~BlockedUsersPage() override;

  bool loading() const { return _loading; }
  // The last load failed (shown as a failure with a retry, not as empty).
  bool failed() const { return _failed; }
  const QList<BlockedUser>& blockedUsers() const { return _blocked; }

  QCoro::Task<void> _load();
  QCoro::Task<void> _unblock(BlockedUser user);

 signals:
  void rebuilt();

 private:
  void rebuild();

  bool _loading = true;
  bool _failed = false;
  QList<BlockedUser> _blocked;
  QStackedWidget* _body = nullptr;
  quint64 _generation = 0;
};

void registerBlockedUsersPage();

}  // namespace zr
