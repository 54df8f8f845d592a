// The users the account has blocked, each with a button to unblock them.
#pragma once

#include "services/chat/chat_models.h"

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QWidget>

class QStackedWidget;

namespace zr {

class LazyRowList;

class BlockedUsersPage : public QWidget {
  Q_OBJECT

 public:
  struct Testing;  // the access tests have, defined under tests/support/testing
  friend struct Testing;
  explicit BlockedUsersPage(QWidget* parent = nullptr);
  ~BlockedUsersPage() override;

  bool loading() const { return _loading; }
  // The last load failed (shown as a failure with a retry, not as empty).
  bool failed() const { return _failed; }
  const QList<BlockedUser>& blockedUsers() const { return _blocked; }
  // The list of users (only the rows in view are built).
  LazyRowList* list() const { return _list; }

 private:
  QCoro::Task<void> _load();
  QCoro::Task<void> _unblock(BlockedUser user);

 signals:
  void rebuilt();

 private:
  void rebuild();
  QWidget* _row(const BlockedUser& user);

  bool _loading = true;
  bool _failed = false;
  QList<BlockedUser> _blocked;
  QStackedWidget* _body = nullptr;
  LazyRowList* _list = nullptr;
  QWidget* _state = nullptr;  // the loading, failure or empty view shown
  int _rowHeight = 0;
  int _rowHeightWidth = -1;
  quint64 _generation = 0;
  // Users whose unblock is on its way, or whose row waits for the reload
  // that drops it: another tap on their button sends nothing.
  QSet<qint64> _unblocking;
};

void registerBlockedUsersPage();

}  // namespace zr
