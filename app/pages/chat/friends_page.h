// The friends screen's state: the friends and the friend requests, each
// loaded when the screen opens.
#pragma once

#include "services/chat/chat_api.h"

#include <QCoroTask>
#include <QList>
#include <QTimer>
#include <QWidget>

class QVBoxLayout;

namespace zr {

class FriendsPage : public QWidget {
  Q_OBJECT

 public:
  explicit FriendsPage(QWidget* parent = nullptr);
  ~FriendsPage() override;

  const QList<ChatUser>& friends() const { return _friends; }
  const FriendRequests& requests() const { return _requests; }
  bool friendsLoading() const { return _friendsLoading; }
  bool requestsLoading() const { return _requestsLoading; }

  QCoro::Task<void> _loadFriends();
  QCoro::Task<void> _loadRequests();

 signals:
  void rebuilt();

 private:
  void rebuild();

  QList<ChatUser> _friends;
  FriendRequests _requests;
  bool _friendsLoading = true;
  bool _requestsLoading = true;
  QTimer _searchDebounce;  // the user search's 300 ms wait
  QVBoxLayout* _rows = nullptr;
};

}  // namespace zr
