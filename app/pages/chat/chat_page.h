// The messenger's home: two top tabs (the conversations and the AI chat, both
// built at once and kept alive). The conversations tab has a header with the
// friends, call-history, search and new-group actions, a search box and three
// filter chips, the card of message requests, the number of friends online
// and the conversations, kept current from the event socket.
#pragma once

#include "pages/chat/conversation_rows.h"
#include "services/chat/chat_models.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QMetaObject>
#include <QSet>
#include <QTimer>
#include <QWidget>

class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace zr {

class HeaderAction;
class PullRefreshList;
class ConversationRows;

class ChatPage : public QWidget {
  Q_OBJECT

 public:
  struct Testing;  // the access tests have, defined under tests/support/testing
  friend struct Testing;
  // The delay of the one automatic retry after a failed list load.
  static constexpr int kRetryDelayMs = 5000;
  static constexpr int kOnlineRefreshMs = 30000;
  // Rows of the message-requests card.
  static constexpr int kRequestRows = 3;

  explicit ChatPage(QWidget* parent = nullptr);
  ~ChatPage() override;

  const QList<Conversation>& conversations() const { return _conversations; }
  const QList<Conversation>& messageRequests() const { return _requests; }
  bool loading() const { return _loading; }
  bool error() const { return _error; }
  bool retryScheduled() const { return _retryScheduled; }
  const QSet<qint64>& onlineFriends() const { return _online; }
  const QTimer& refreshTimer() const { return _refreshTimer; }
  int loadCount() const { return _loadCount; }
  int topTab() const { return _topTab; }
  int filter() const { return _filter; }
  QWidget* aiPage() const { return _aiPage; }
  QLineEdit* searchField() const { return _search; }
  ConversationRows* rows() const { return _rows; }

 private:
  // The conversations shown: the list through the filter chip and the search
  // text, in the list's order.
  QList<Conversation> _filtered() const;

 public:
  void selectTopTab(int tab);
  void selectFilter(int filter);

 private:
  QCoro::Task<void> _load();
  // A loaded list: shown at once, the loading and failure flags cleared.
  void _applyList(QList<Conversation> list);
  QCoro::Task<void> _loadRequests();
  QCoro::Task<void> _loadOnline();
  QCoro::Task<void> _syncFriendRequests();
  void _syncUnreadBadge();
  void _onWsEvent(const QJsonObject& event);
  QCoro::Task<void> _conversationActions(Conversation conversation);
  QCoro::Task<void> _confirmDelete(Conversation conversation);

  // The view's steps.
  QCoro::Task<void> _openConversation(Conversation conversation);
  QCoro::Task<void> _openFriends();
  QCoro::Task<void> _openCallHistory();
  QCoro::Task<void> _openSearch();
  QCoro::Task<void> _openGroupCreate();
  QCoro::Task<void> _acceptRequest(Conversation request);
  QCoro::Task<void> _rejectRequest(Conversation request);

  // A live message for the conversation at `index`: its new last message and
  // count, moved to the front. False when the message is not an object.
  static bool _moveToFront(QList<Conversation>& list, int index, const QJsonValue& message,
                           std::optional<qint64> me);

  // Tests shorten the retry delay.
  static int _retryDelayMs;

 signals:
  void rebuilt();

 private:
  QWidget* _buildTopTabs();
  QWidget* _buildChatList();
  QWidget* _buildHeader();
  QWidget* _buildTabs();
  void rebuild();
  void _refreshChips();
  void _buildRequests();
  void _buildSectionHeader();
  void _buildBody();
  int indexOf(qint64 id) const;
  void removeConversation(qint64 id);

  QList<Conversation> _conversations;
  QList<Conversation> _requests;
  bool _loading = true;
  bool _error = false;
  bool _retryScheduled = false;
  int _topTab = 0;
  int _filter = 0;
  QSet<qint64> _online;
  QMetaObject::Connection _wsSub;
  QTimer _refreshTimer;
  int _loadCount = 0;

  QWidget* _topTabs = nullptr;
  QStackedWidget* _pages = nullptr;
  QWidget* _aiPage = nullptr;
  QLineEdit* _search = nullptr;
  QWidget* _chips = nullptr;
  QList<QPushButton*> _filterChips;
  QWidget* _requestsCard = nullptr;
  QWidget* _sectionHeader = nullptr;
  QStackedWidget* _body = nullptr;
  QWidget* _spinner = nullptr;
  PullRefreshList* _list = nullptr;
  QWidget* _empty = nullptr;
  ConversationRows* _rows = nullptr;
  HeaderAction* _friendsButton = nullptr;
  HeaderAction* _callsButton = nullptr;
};

void registerChatPage();

}  // namespace zr
