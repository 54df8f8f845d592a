// The message list of the conversation screen: a model over the screen's
// confirmed and pending messages and a view that lays out and paints only
// the rows in sight (no widget per message). One layout routine serves
// painting and hit tests, so what is drawn is what a click finds.
#pragma once

#include "services/chat/chat_models.h"

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QListView>
#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QTextDocument;
class QTimer;

namespace zr {

enum class SendState { sending, failed };

// One outgoing message before the back-end confirmed it; the object itself
// is its identity.
struct PendingMessage {
  QString content;
  QString msgType = QStringLiteral("text");
  std::optional<QByteArray> localBytes;  // a voice message's recording
  // A picked picture or video: its file is read at each delivery (never
  // kept in memory between tries); `ownsFile` when the picker made it, which
  // then goes once delivered or when the screen closes.
  std::optional<QString> localPath;
  bool ownsFile = false;
  QImage preview;  // a picked picture, scaled down for its bubble
  std::optional<QString> filename;
  std::optional<qint64> duration;
  std::optional<ChatMessage> replyTo;
  SendState state = SendState::sending;
};
using PendingPtr = std::shared_ptr<PendingMessage>;

// What the rows are drawn from; owned by the screen, read by the view.
struct MessageListState {
  const QList<ChatMessage>* messages = nullptr;  // newest first
  const QList<PendingPtr>* pending = nullptr;    // most recently queued first
  bool showLoader = true;
  bool group = false;
  qint64 myId = -1;
  QString myAvatarUrl;
  QString meText;  // the name of one's own avatar when the sender name is empty
  qint64 peerReadId = 0;
  std::optional<qint64> playingId;
  int windowWidth = 1280;
};

// Where the parts of one row lie, in the row's own coordinates.
struct MessageRowLayout {
  enum class Kind { loader, message, pending };
  Kind kind = Kind::loader;
  int index = -1;  // in messages or pending
  int height = 0;
  bool mine = false;
  QRect divider;
  QString dividerText;
  QRect avatar;
  QRect name;
  QRect bubble;
  QRect quote;
  QRect content;
  QRect readMark;
  bool readDouble = false;
  QList<QPair<QRect, QString>> reactionChips;  // chip, emoji
  QList<QPair<QRect, QString>> coinChips;      // chip, symbol
  QRect status;
};

class MessageListView : public QListView {
  Q_OBJECT

 public:
  static constexpr int kSide = 14;
  static constexpr int kAvatar = 30;
  static constexpr int kGap = 8;
  static constexpr int kPullTrigger = 64;
  static constexpr int kLongPressMs = 500;

  struct Handlers {
    std::function<void(const QString& symbol)> openCoin;
    std::function<void(int index)> openMedia;  // image or video of _messages[index]
    std::function<void(int index)> toggleAudio;
    std::function<void(int index, const QString& emoji)> toggleReaction;
    std::function<void(int index)> showActions;
    std::function<void(int pendingIndex)> retry;
    std::function<QCoro::Task<void>()> refresh;
  };

  explicit MessageListView(MessageListState* state, QWidget* parent = nullptr);
  ~MessageListView() override;

  void setHandlers(Handlers handlers) { _handlers = std::move(handlers); }
  // Re-reads the state: rows rebuilt, the scroll position kept, rows laid out.
  void refresh();
  // Repaints without a new layout (read marks, the playing voice message).
  void repaintRows();

  int rowCount() const;
  MessageRowLayout rowLayout(int row) const;
  // The row of a confirmed message, or -1.
  int rowOfMessage(qint64 messageId) const;
  int rowOfPending(const PendingMessage* entry) const;
  // A row's rectangle in the viewport.
  QRect rowRect(int row) const;
  // What a row shows, in reading order (sender, quote, text, time, state),
  // for assistive technology: each row of the list is an accessible item
  // named by it.
  QString rowText(int row) const;
  // A message's content as its bubble shows it: a picture or video by its
  // type, a voice message with its seconds, coin tags as their chips.
  static QString shownBody(const QString& msgType, const QString& content, std::optional<qint64> duration);
  // Clicks the part of a row at a point of its own coordinates, as a tap.
  void tapAt(int row, QPoint inRow);
  bool refreshing() const { return _refreshing; }
  int pullDistance() const { return _pull; }
  // Starts the pull-down's action (joins one under way).
  QCoro::Task<void> pullRefresh();

  // Text layouts and decoded pictures are kept per message; forgets them.
  void clearCaches();

 signals:
  void refreshStarted();
  void refreshFinished();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

 private:
  friend class MessageListModel;
  friend class MessageDelegate;
  struct TextBlock;
  MessageRowLayout layoutMessage(int index, int width) const;
  MessageRowLayout layoutPending(int index, int width) const;
  TextBlock& textBlock(quintptr key, const QString& text, int maxWidth) const;
  void paintRow(QPainter& p, int row, const QRect& rect) const;
  void drawText(QPainter& p, TextBlock& t, QPoint at) const;
  QPixmap reactionChip(const Reaction& r, QSize size, qreal dpr) const;
  void paintAvatar(QPainter& p, const QRect& r, const QString& name, const QString& url) const;
  void paintImage(QPainter& p, const QRect& r, const QString& url) const;
  void paintMediaPlaceholder(QPainter& p, const QRect& r, const QString& icon, bool loading) const;
  void paintVideoThumb(QPainter& p, const QRect& r, std::optional<qint64> duration) const;
  void paintAudio(QPainter& p, const QRect& r, std::optional<qint64> duration, bool playing, bool mine) const;
  void paintQuote(QPainter& p, const QRect& r, const QString& name, const QString& content) const;
  void requestImage(const QString& url) const;
  void setPull(int pixels);
  bool atTop() const;
  void cancelLongPress();

  MessageListState* _state;
  class MessageListModel* _model;
  Handlers _handlers;
  mutable QHash<quintptr, std::shared_ptr<TextBlock>> _texts;
  mutable QHash<QString, QImage> _images;      // decoded network pictures by address
  mutable QHash<QString, bool> _imageFailed;   // addresses that failed to load
  mutable QHash<const PendingMessage*, QImage> _pendingImages;
  mutable QHash<QString, QPixmap> _chips;
  bool _refreshing = false;
  int _pull = 0;
  int _wheelPull = 0;
  std::optional<int> _dragStartY;
  QTimer* _wheelRelease;
  QTimer* _longPress;
  QTimer* _spin;
  int _spinAngle = 0;
  std::optional<QPoint> _pressPos;
  bool _longPressed = false;
  qint64 _currentId = 0;  // the message the keyboard is on
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace zr
