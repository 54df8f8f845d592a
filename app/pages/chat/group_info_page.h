// The group-information screen's state: the members, whether the user
// administers the group, and (for administrators) the join requests.
#pragma once

#include "services/chat/chat_api.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QList>
#include <QWidget>

class QVBoxLayout;

namespace zr {

class GroupInfoPage : public QWidget {
  Q_OBJECT

 public:
  explicit GroupInfoPage(Conversation conversation, QWidget* parent = nullptr);

  const QList<GroupMember>& members() const { return _members; }
  const QJsonArray& joinRequests() const { return _joinRequests; }
  bool loading() const { return _loading; }
  bool error() const { return _error; }
  const QString& name() const { return _name; }

  QCoro::Task<void> _load();
  QCoro::Task<void> _loadJoinRequests();
  // Some member has the user's id and the role "owner" or "admin".
  bool _isAdmin() const;

 signals:
  void rebuilt();

 private:
  void rebuild();

  Conversation _conversation;
  QList<GroupMember> _members;
  bool _loading = true;
  bool _error = false;
  QString _name;
  QJsonArray _joinRequests;
  QVBoxLayout* _rows = nullptr;
};

}  // namespace zr
