// One conversation: its history shown at once from the message cache and
// brought up to date from the back-end, older pages loaded while scrolling up
// without moving what is in view, read marks both ways, and live messages,
// recalls, reactions and reads from the event socket.
#pragma once

#include "services/chat/chat_models.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QMetaObject>
#include <QWidget>

class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class QWidget;

namespace zr {

class ChatConversationPage : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kLoadMoreEdge = 80;     // pixels from the top that start paging
  static constexpr int kNearBottom = 240;      // pixels from the bottom that count as "at the end"

  explicit ChatConversationPage(Conversation conversation, QWidget* parent = nullptr);
  ~ChatConversationPage() override;

  const Conversation& conversation() const { return _conversation; }
  // Newest first, no two with the same id.
  const QList<ChatMessage>& messages() const { return _messages; }
  const QList<ChatMessage>& pending() const { return _pending; }
  bool loading() const { return _loading; }
  bool loadingMore() const { return _loadingMore; }
  bool hasMore() const { return _hasMore; }
  bool loadFailed() const { return _loadFailed; }
  qint64 peerReadId() const { return _peerReadId; }
  QScrollArea* scrollArea() const { return _scroll; }
  // The bubble widget of a message, or null.
  QWidget* bubbleOf(qint64 messageId) const;

  bool _isGroup() const { return _conversation.isGroup(); }
  QCoro::Task<void> _loadInitial();
  void _maybeLoadMore();
  QCoro::Task<void> _loadMore();
  void _markRead();
  QCoro::Task<void> _loadPeerRead();
  void _onWsEvent(const QJsonObject& event);
  bool _nearBottom() const;
  void _jumpToBottom();

 signals:
  void rebuilt();
  // A scroll correction or jump ran (after the frame that laid out new content).
  void scrollSettled();

 private:
  void rebuild();
  void flushLayout();
  QWidget* _bubble(const ChatMessage& message);
  static void sortNewestFirst(QList<ChatMessage>& list);

  Conversation _conversation;
  QList<ChatMessage> _messages;
  QList<ChatMessage> _pending;
  bool _loading = true;
  bool _loadingMore = false;
  bool _hasMore = true;
  bool _loadFailed = false;
  qint64 _peerReadId = 0;
  QMetaObject::Connection _wsSub;

  QStackedWidget* _body = nullptr;
  QScrollArea* _scroll = nullptr;
  QWidget* _content = nullptr;
  QVBoxLayout* _rows = nullptr;
  QWidget* _topLoader = nullptr;
  QWidget* _loadingView = nullptr;
  QWidget* _failedView = nullptr;
  QWidget* _emptyView = nullptr;
};

}  // namespace zr
