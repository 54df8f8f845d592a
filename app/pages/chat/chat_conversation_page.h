// One conversation: its history shown at once from the message cache and
// brought up to date from the back-end, older pages loaded while scrolling up
// without moving what is in view, read marks both ways, and live messages,
// recalls, reactions and reads from the event socket. Below the list the
// composer: text, replies, album and camera pictures, videos and voice
// messages held to talk, each shown as a pending entry until confirmed.
// A long press on a message offers reactions, reply, copy, recall or report;
// the header offers a call and report or block (direct) or the group info.
#pragma once

#include "pages/chat/message_list.h"
#include "platform/audio_recorder.h"
#include "platform/image_picker.h"
#include "services/chat/chat_models.h"

#include <QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractScrollArea;
class QLabel;
class QStackedWidget;
class QTextEdit;

namespace zr {

class AudioPlayer;
class ChatLiveNote;
class ConversationIconButton;

// A row of the conversation's sheets: an optional icon and a text; a click
// closes the sheet with `value`.
QWidget* makeConversationSheetRow(const QString& objectName, const QString& text, const QVariant& value,
                                  const QColor& color, const QString& icon = {});

class ChatConversationPage : public QWidget {
  Q_OBJECT

 public:
  struct Testing;  // the access tests have, defined under tests/support/testing
  friend struct Testing;
  static constexpr int kLoadMoreEdge = 80;     // pixels from the top that start paging
  static constexpr int kNearBottom = 240;      // pixels from the bottom that count as "at the end"
  static constexpr int kCancelSlide = 80;      // pixels up that arm the cancel of a recording
  static constexpr int kMaxImageWidth = 1600;  // picked pictures are scaled to at most this wide
  static constexpr int kImageQuality = 70;     // and re-encoded as JPEG at this quality
  static constexpr qint64 kMaxVideoBytes = qint64(100) << 20;  // larger videos are refused
  static constexpr qint64 kMaxImageBytes = qint64(20) << 20;   // larger pictures are refused
  static constexpr int kPreviewEdge = 400;  // a pending picture is kept at about this size
  static inline const QStringList kQuickReactions{
      QStringLiteral("👍"), QStringLiteral("❤️"), QStringLiteral("🔥"),
      QStringLiteral("😂"), QStringLiteral("😮"), QStringLiteral("😢")};
  static inline const QStringList kReportReasons{QStringLiteral("spam"), QStringLiteral("abuse"),
                                                 QStringLiteral("fraud"), QStringLiteral("porn"),
                                                 QStringLiteral("other")};

  explicit ChatConversationPage(Conversation conversation, QWidget* parent = nullptr);
  ~ChatConversationPage() override;

  const Conversation& conversation() const { return _conversation; }
  // Newest first, no two with the same id.
  const QList<ChatMessage>& messages() const { return _messages; }
  // Most recently queued first.
  const QList<PendingPtr>& pending() const { return _pending; }
  bool loading() const { return _loading; }
  bool loadingMore() const { return _loadingMore; }
  bool hasMore() const { return _hasMore; }
  bool loadFailed() const { return _loadFailed; }
  qint64 peerReadId() const { return _peerReadId; }
  const std::optional<ChatMessage>& replyTo() const { return _replyTo; }
  std::optional<qint64> playingId() const { return _playingId; }
  bool voiceMode() const { return _voiceMode; }
  bool attachOpen() const { return _attachOpen; }
  bool recording() const { return _recording; }
  bool cancelArmed() const { return _cancelArmed; }
  QAbstractScrollArea* scrollArea() const;
  MessageListView* listView() const { return _list; }
  QTextEdit* input() const { return _input; }
  // A message's row in the list's viewport (empty when not listed).
  QRect bubbleRect(qint64 messageId) const;

  // The clock of recordings (tests hold a recording for a set time).
  std::function<QDateTime()> clock = [] { return QDateTime::currentDateTimeUtc(); };
 private:
  // The private folder recordings are made in (mode 0700), created on use.
  static QString _recordDir();

  bool _isGroup() const { return _conversation.isGroup(); }
  qint64 _myId() const;
  QCoro::Task<void> _loadInitial();
  // Merges the newest page into what is shown and redraws.
  void _mergeNewest(const QList<ChatMessage>& page, const QSet<qint64>& gone = {});
 public:
  // Of the message ids held before the newest page was asked for, those the
  // page leaves out within the range it covers (a full page: from its
  // lowest id up; a shorter one: all).
  static QSet<qint64> goneFromNewest(const QSet<qint64>& held, const QList<ChatMessage>& page);
 private:
  void _maybeLoadMore();
  QCoro::Task<void> _loadMore();
  void _markRead();
  QCoro::Task<void> _loadPeerRead();
  void _onWsEvent(const QJsonObject& event);
  bool _nearBottom() const;
  void _jumpToBottom();

  // Composer.
  QCoro::Task<void> _send();
  QCoro::Task<void> _sendMedia(PickedImage file, QString type);
  QCoro::Task<void> _deliver(PendingPtr entry);
  void _retry(PendingPtr entry);
  QCoro::Task<void> _pickImages();
  QCoro::Task<void> _pickCamera();
  QCoro::Task<void> _pickVideo();
  void _setVoiceMode(bool on);
  void _setAttachOpen(bool open);
  static QString _uploadName(const PendingMessage& entry);
  static QString _mediaLabel(const QString& type);

 public:
  // Hold to talk: the press, a move and the release (screen y positions).
  void holdStart(double screenY);
  void holdMove(double screenY);
  void holdEnd();

 private:
  void _holdCancelled();
  QCoro::Task<void> _startRecord();
  QCoro::Task<void> _stopRecord(bool cancel);
  // Voice playback.
  QCoro::Task<void> _toggleAudio(ChatMessage message);

  // Actions.
  QCoro::Task<void> _showActions(ChatMessage message);
  QCoro::Task<void> _toggleReaction(ChatMessage message, QString emoji);
  QCoro::Task<void> _recall(ChatMessage message);
  QCoro::Task<std::optional<QString>> _pickReason();
  QCoro::Task<void> _reportMessage(ChatMessage message);
  QCoro::Task<void> _reportUser(qint64 userId);
  QCoro::Task<void> _blockUser(qint64 userId, QString name);
  QCoro::Task<void> _startVoiceCall();
  // The header's menu of a direct conversation: "report" or "block".
  QCoro::Task<void> _showHeaderMenu();
  void _openCoin(const QString& symbol);
  void _openImage(const ChatMessage& message);
  void _openVideo(const ChatMessage& message);

 signals:
  void rebuilt();
  // A scroll correction or jump ran (after the frame that laid out new content).
  void scrollSettled();
  // A delivery ended (confirmed or failed).
  void delivered();

 private:
  void rebuild();
  void flushLayout();
  void buildHeader();
  QWidget* buildComposer();
  void refreshComposer();
  QWidget* _emptyState(const QString& text, std::function<void()> retry);
  static void sortNewestFirst(QList<ChatMessage>& list);
  void confirm(const PendingPtr& entry, const ChatMessage& message);

  Conversation _conversation;
  QList<ChatMessage> _messages;
  QList<PendingPtr> _pending;
  bool _loading = true;
  bool _loadingMore = false;
  bool _hasMore = true;
  bool _loadFailed = false;
  qint64 _peerReadId = 0;
  std::optional<ChatMessage> _replyTo;
  std::optional<qint64> _playingId;
  bool _voiceMode = false;
  bool _recording = false;
  bool _recordStarting = false;
  bool _liftedWhileStarting = false;
  bool _cancelArmed = false;
  std::optional<double> _pressY;
  bool _attachOpen = false;
  std::optional<QString> _recordPath;
  std::optional<QDateTime> _recordStartedAt;
  QMetaObject::Connection _wsSub;
  AudioRecorder* _recorder = nullptr;
  QPointer<AudioPlayer> _player;
  MessageListState _view;

  QStackedWidget* _body = nullptr;
  MessageListView* _list = nullptr;
  QWidget* _loadingView = nullptr;
  QWidget* _failedView = nullptr;
  QWidget* _emptyView = nullptr;
  // Composer widgets.
  QWidget* _replyBar = nullptr;
  QLabel* _replyTitle = nullptr;
  QLabel* _replyText = nullptr;
  QTextEdit* _input = nullptr;
  QWidget* _holdBar = nullptr;
  QLabel* _holdLabel = nullptr;
  ConversationIconButton* _voiceButton = nullptr;
  ConversationIconButton* _attachButton = nullptr;
  QWidget* _attachPanel = nullptr;
  ChatLiveNote* _note = nullptr;
};

}  // namespace zr
