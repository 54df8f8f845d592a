// The friends screen: the user's friends, the friend requests both ways, and
// a user search by name from which requests are sent or accepted. From a
// friend it opens the direct conversation.
#pragma once

#include "services/chat/chat_api.h"

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QTimer>
#include <QPointer>
#include <QWidget>

class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace zr {

class LazyRowList;
class ZrLabel;
class PullRefreshList;

class FriendsPage : public QWidget {
  Q_OBJECT

 public:
  struct Testing;  // the access tests have, defined under tests/support/testing
  friend struct Testing;
  // The wait after the last change of the search text.
  static constexpr int kSearchDelayMs = 300;

  explicit FriendsPage(QWidget* parent = nullptr);
  ~FriendsPage() override;

  const QList<ChatUser>& friends() const { return _friends; }
  const FriendRequests& requests() const { return _requests; }
  bool friendsLoading() const { return _friendsLoading; }
  bool requestsLoading() const { return _requestsLoading; }
  int tab() const { return _tab; }
  const QList<ChatUser>& results() const { return _results; }
  bool searching() const { return _searching; }
  bool searched() const { return _searched; }
  QLineEdit* searchField() const { return _search; }
  const QTimer& searchTimer() const { return _searchDebounce; }
  // The friends (only the rows in view are built).
  LazyRowList* friendList() const { return _friendRows; }

  void selectTab(int tab);

 private:
  QCoro::Task<void> _loadFriends();
  QCoro::Task<void> _loadRequests();
  void _onSearchChanged(const QString& text);
  QCoro::Task<void> _doSearch(QString text);
  QCoro::Task<void> _sendRequest(ChatUser user);
  QCoro::Task<void> _accept(qint64 userId);
  QCoro::Task<void> _reject(qint64 userId);
  QCoro::Task<void> _confirmDeleteFriend(ChatUser user);
  QCoro::Task<void> _openDirect(ChatUser user);

 signals:
  void rebuilt();

 private:
  void rebuild();
  void _buildTabs();
  void _buildFriends();
  void _buildRequests();
  void _buildResults();
  QWidget* _userRow(const ChatUser& user, QWidget* trailing, int avatarSize);
  QWidget* _friendRow(const ChatUser& user);

  int _tab = 0;
  QList<ChatUser> _friends;
  FriendRequests _requests;
  bool _friendsLoading = true;
  bool _requestsLoading = true;
  QList<ChatUser> _results;
  bool _searching = false;
  bool _searched = false;
  // Counts the searches started and the emptyings of the field: a reply
  // whose number is not the newest is dropped.
  quint64 _searchGeneration = 0;
  // Users with a friend action (request, accept, reject, delete) under way:
  // a second tap on any of their actions sends nothing until it answers.
  QSet<qint64> _acting;
  QString _pendingText;
  QTimer _searchDebounce;

  QWidget* _tabRow = nullptr;
  QList<QPushButton*> _tabChips;
  QPointer<ZrLabel> _requestsBadge;
  QStackedWidget* _pages = nullptr;
  QStackedWidget* _friendsPage = nullptr;
  PullRefreshList* _friendsList = nullptr;  // the loading and empty states
  qsizetype _friendsTotal = 0;  // how many friends the answer held
  QWidget* _friendsLeftOut = nullptr;  // the line saying that friends were left out
  LazyRowList* _friendRows = nullptr;
  int _friendRowHeight = 0;
  int _friendRowWidth = -1;
  QVBoxLayout* _requestRows = nullptr;
  QLineEdit* _search = nullptr;
  QVBoxLayout* _resultRows = nullptr;
};

}  // namespace zr
