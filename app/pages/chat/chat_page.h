// The chat screen: the user's conversations, kept current from the event
// socket, with the friends and call-history buttons and their badges, and
// the pin, mute and delete or leave actions of a conversation.
#pragma once

#include "services/chat/chat_models.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QMetaObject>
#include <QSet>
#include <QTimer>
#include <QWidget>

class QStackedWidget;
class QVBoxLayout;

namespace zr {

class BadgeButton;
class PullRefreshList;

class ChatPage : public QWidget {
  Q_OBJECT

 public:
  // The delay of the one automatic retry after a failed list load.
  static constexpr int kRetryDelayMs = 5000;
  static constexpr int kOnlineRefreshMs = 30000;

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

  QCoro::Task<void> _load();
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

  // A live message for the conversation at `index`: its new last message and
  // count, moved to the front. False when the message is not an object.
  static bool _moveToFront(QList<Conversation>& list, int index, const QJsonValue& message,
                           std::optional<qint64> me);

  // Tests shorten the retry delay.
  static int _retryDelayMs;

 signals:
  void rebuilt();

 private:
  void rebuild();
  QWidget* _tile(const Conversation& conversation);
  int indexOf(qint64 id) const;
  void removeConversation(qint64 id);

  QList<Conversation> _conversations;
  QList<Conversation> _requests;
  bool _loading = true;
  bool _error = false;
  bool _retryScheduled = false;
  QSet<qint64> _online;
  QMetaObject::Connection _wsSub;
  QTimer _refreshTimer;
  int _loadCount = 0;

  QStackedWidget* _body = nullptr;
  BadgeButton* _friendsButton = nullptr;
  BadgeButton* _callsButton = nullptr;
};

void registerChatPage();

}  // namespace zr
