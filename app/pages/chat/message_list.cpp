/*
 * Shows the conversation as a scrolling list and turns mouse, wheel and keyboard input into
 * callbacks. The owner changes the lists behind the shared state and calls refresh(), which resets
 * the model; the view then asks the delegate for row heights and painting, and the delegate hands
 * both back to the view. Input is resolved through the same row layout to an index in the messages
 * or the pending entries, which is what the handlers receive. Dragging down or wheeling up at the
 * top builds a pull distance that can start the asynchronous refresh, and one timer animates both
 * that and the progress row.
 */
#include "pages/chat/message_list.h"

#include "core/tr.h"
#include "pages/chat/message_row_parts.h"
#include "services/chat/chat_text.h"

#include <QAbstractListModel>
#include <QContextMenuEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <QAbstractItemView>
#include <QListView>
#include <QModelIndex>
#include <QStyleOptionViewItem>

namespace zr {

using namespace message_rows;

namespace {

constexpr int kLoaderH = 34;

}  // namespace

// Rows: the progress row (while more may load), the messages oldest first,
// then the pending entries in queue order.
class MessageListModel : public QAbstractListModel {
 public:
  explicit MessageListModel(MessageListState* state, QObject* parent)
      : QAbstractListModel(parent), _state(state) {}
  int loaderRows() const { return _state->showLoader ? 1 : 0; }
  int rowCount(const QModelIndex& parent = {}) const override {
    if (parent.isValid()) return 0;
    return loaderRows() + int(_state->messages->size()) + int(_state->pending->size());
  }
  // Serves the accessible text and nothing else: painting reads the state through the view. The
  // cast is unchecked, so the model's QObject parent must be the MessageListView, as the view's
  // constructor makes it.
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::AccessibleTextRole || !index.isValid()) return {};
    auto* view = static_cast<MessageListView*>(QObject::parent());
    return view->rowText(index.row());
  }
  // Nothing happens between the two calls because the model holds no rows of its own. The reset
  // just makes the view ask again for a count that comes straight from the state.
  void reload() {
    beginResetModel();
    endResetModel();
  }

 private:
  MessageListState* _state;
};

class MessageDelegate : public QStyledItemDelegate {
 public:
  explicit MessageDelegate(MessageListView* view) : QStyledItemDelegate(view), _view(view) {}
  // Runs the row's layout for its height alone. The width is the viewport's, so a resize changes
  // the wrapping and with it the heights.
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
    return QSize(_view->viewport()->width(), _view->rowLayout(index.row()).height);
  }
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    _view->paintRow(*p, index.row(), option.rect);
  }

 private:
  MessageListView* _view;
};

MessageListView::MessageListView(MessageListState* state, QWidget* parent)
    : QListView(parent), _state(state) {
  setObjectName(QStringLiteral("messageList"));
  _model = new MessageListModel(state, this);
  setModel(_model);
  setItemDelegate(new MessageDelegate(this));
  setSelectionMode(QAbstractItemView::NoSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Tab reaches the messages; the arrows move from one to the next, oldest
  // first, and a screen reader reads each as it is reached.
  setFocusPolicy(Qt::TabFocus);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setUniformItemSizes(false);
  setLayoutMode(QListView::SinglePass);
  setResizeMode(QListView::Adjust);
  setFrameShape(QFrame::NoFrame);
  setMouseTracking(false);
  viewport()->setAutoFillBackground(false);
  setAutoFillBackground(false);
  verticalScrollBar()->setSingleStep(24);
  // Each wheel step at the top restarts this timer, so it fires once the wheel has rested for 160
  // ms. That stands in for the button release which ends a drag.
  _wheelRelease = new QTimer(this);
  _wheelRelease->setSingleShot(true);
  _wheelRelease->setInterval(160);
  connect(_wheelRelease, &QTimer::timeout, this, [this] {
    // The total must be read before it is cleared. It is the uncapped sum, while the distance
    // shown stops at kPullTrigger + 40.
    const bool fire = _wheelPull >= kPullTrigger;
    _wheelPull = 0;
    setPull(0);
    if (fire) auto running = pullRefresh();
  });
  _longPress = new QTimer(this);
  _longPress->setSingleShot(true);
  _longPress->setInterval(kLongPressMs);
  // The press is looked up again when the timer fires, as rows may have moved in the meantime.
  // Setting _longPressed before the handler runs keeps the later release from also counting as a
  // tap.
  connect(_longPress, &QTimer::timeout, this, [this] {
    if (!_pressPos) return;
    const QModelIndex index = indexAt(*_pressPos);
    if (!index.isValid()) return;
    const MessageRowLayout row = rowLayout(index.row());
    const QPoint in = *_pressPos - visualRect(index).topLeft();
    if (row.kind == MessageRowLayout::Kind::message && row.bubble.contains(in) && _handlers.showActions) {
      _longPressed = true;
      _handlers.showActions(row.index);
    }
  });
  _spin = new QTimer(this);
  _spin->setInterval(60);
  connect(_spin, &QTimer::timeout, this, [this] {
    // Twelve ticks of 30 degrees at 60 ms make a full turn in about 720 ms. Just the progress row
    // and the top 48 pixels are repainted, not the messages.
    _spinAngle = (_spinAngle + 30) % 360;
    if (_state->showLoader) viewport()->update(rowRect(0));
    if (_refreshing || _pull > 0) viewport()->update(QRect(0, 0, viewport()->width(), 48));
  });
}

// A refresh still waiting holds its own reference to this flag and reads it to learn that the view
// is gone.
MessageListView::~MessageListView() { *_alive = false; }

int MessageListView::rowCount() const { return _model->rowCount(); }

// Must follow any change to the lists behind the state, since row numbers and the item layout are
// otherwise stale. The scroll value is kept in pixels, not tied to a message.
void MessageListView::refresh() {
  QScrollBar* bar = verticalScrollBar();
  const int value = bar->value();
  // The keyboard's message stays current across the reload, without being
  // read out again.
  const int current = currentIndex().row();
  const qint64 currentId = _currentId;
  _model->reload();
  if (current >= 0 && _model->rowCount() > 0) {
    // A message is found again by its id, because its row shifts when older ones load above it. A
    // pending or progress row has id 0 and keeps its row number, cut to the last row if the list
    // shrank.
    int row = currentId ? rowOfMessage(currentId) : -1;
    if (row < 0) row = std::min(current, _model->rowCount() - 1);
    // With the selection model's signals blocked currentChanged() does not run, so _currentId
    // keeps its value and nothing is announced.
    const QSignalBlocker quiet(selectionModel());
    selectionModel()->setCurrentIndex(_model->index(row), QItemSelectionModel::NoUpdate);
  }
  // The layout has to come first: the bar's maximum follows from the new row heights, and the old
  // value is clamped to it.
  doItemsLayout();
  bar->setValue(std::min(value, bar->maximum()));
  if (_state->showLoader || _refreshing) _spin->start();
  else _spin->stop();
}

void MessageListView::repaintRows() { viewport()->update(); }

// Network pictures, failed addresses and reaction chips stay cached. A TextBlock reference
// obtained earlier must not be used after this call.
void MessageListView::clearCaches() {
  _texts.clear();
  _pendingImages.clear();
}

QRect MessageListView::rowRect(int row) const { return visualRect(_model->index(row)); }

// The list is newest first and the rows oldest first, so the index is mirrored. With the progress
// row and three messages, index 0 is row 1 + 3 - 1 - 0 = 3 and index 2 is row 1.
int MessageListView::rowOfMessage(qint64 messageId) const {
  const QList<ChatMessage>& list = *_state->messages;
  for (int i = 0; i < list.size(); ++i)
    if (list[i].id == messageId) return _model->loaderRows() + int(list.size()) - 1 - i;
  return -1;
}

// Pending entries are matched by address, not by content, so two equal texts stay distinct. Their
// index runs in the same direction as the rows and needs no mirroring.
int MessageListView::rowOfPending(const PendingMessage* entry) const {
  const QList<PendingPtr>& list = *_state->pending;
  for (int i = 0; i < list.size(); ++i)
    if (list[i].get() == entry) return _model->loaderRows() + int(_state->messages->size()) + i;
  return -1;
}

namespace {
QString typeText(const QString& msgType, const QString& content) {
  if (msgType == QLatin1String("image")) return zr::tr(QStringLiteral("msg_image"));
  if (msgType == QLatin1String("video")) return zr::tr(QStringLiteral("msg_video"));
  if (msgType == QLatin1String("audio")) return zr::tr(QStringLiteral("msg_audio"));
  return content;
}
}  // namespace

QString MessageListView::shownBody(const QString& msgType, const QString& content, std::optional<qint64> duration) {
  QString body = typeText(msgType, content);
  // The figures as the bubble draws them: a voice message's seconds ("60″"),
  // a video's length.
  if (msgType == QLatin1String("audio"))
    body += QLatin1Char(' ') + QString::number(shownVoiceSeconds(duration)) + QStringLiteral("″");
  else if (msgType == QLatin1String("video") && duration)
    body += QLatin1Char(' ') + fmtDuration(*duration);
  else if (msgType == QLatin1String("text")) {
    // A coin tag reads as its chip: "$btc" shows, and reads, "$BTC".
    const QList<CoinTag> tags = findCoinTags(content);
    // Replacing from the last tag to the first keeps the start offsets of the tags still to come
    // valid, even where the new text differs in length.
    for (auto it = tags.crbegin(); it != tags.crend(); ++it)
      body.replace(it->start, it->length, QStringLiteral("$") + it->symbol);
  }
  return body;
}

QString MessageListView::rowText(int row) const {
  const int loader = _model->loaderRows();
  const int count = int(_state->messages->size());
  if (row < 0 || row >= _model->rowCount()) return {};
  if (row < loader) return zr::tr(QStringLiteral("loading"));
  QStringList parts;
  if (row < loader + count) {
    // The inverse of rowOfMessage(): with the progress row and three messages, row 3 gives 3 - 1 -
    // (3 - 1) = 0, the newest.
    const ChatMessage& m = (*_state->messages)[count - 1 - (row - loader)];
    const bool mine = m.senderId == _state->myId;
    parts << (mine && m.senderName.isEmpty() ? _state->meText : m.senderName);
    if (m.replyTo) parts << m.replyTo->senderName + QStringLiteral(": ") + m.replyTo->content;
    parts << shownBody(m.msgType, m.content, m.duration);
    if (m.createdAt) parts << chatBubbleTime(*m.createdAt);
    for (const Reaction& r : m.reactions) parts << r.emoji + QLatin1Char(' ') + QString::number(r.count);
  } else {
    const PendingMessage& e = *(*_state->pending)[row - loader - count];
    parts << _state->meText;
    if (e.replyTo) parts << e.replyTo->senderName + QStringLiteral(": ") + e.replyTo->content;
    parts << shownBody(e.msgType, e.content, e.duration);
    parts << zr::tr(e.state == SendState::failed ? QStringLiteral("chat_failed_retry") : QStringLiteral("chat_sending"));
  }
  // Empty parts, such as a missing sender name, would otherwise be read as stray commas.
  parts.removeAll(QString());
  return parts.join(QStringLiteral(", "));
}

// Rows past the end are not checked and would index outside the pending list. A row of -1 is below
// the loader count whether that is 0 or 1, so it yields a loader layout.
MessageRowLayout MessageListView::rowLayout(int row) const {
  const int width = viewport()->width();
  const int loader = _model->loaderRows();
  const int count = int(_state->messages->size());
  if (row < loader) {
    MessageRowLayout l;
    l.kind = MessageRowLayout::Kind::loader;
    l.height = kLoaderH;
    return l;
  }
  if (row < loader + count) return layoutMessage(count - 1 - (row - loader), width);
  return layoutPending(row - loader - count, width);
}

// Input ---------------------------------------------------------------------

void MessageListView::tapAt(int row, QPoint in) {
  const MessageRowLayout l = rowLayout(row);
  if (l.kind == MessageRowLayout::Kind::pending) {
    if (l.bubble.contains(in) && (*_state->pending)[l.index]->state == SendState::failed && _handlers.retry)
      _handlers.retry(l.index);
    return;
  }
  if (l.kind != MessageRowLayout::Kind::message) return;
  for (const auto& chip : l.reactionChips)
    if (chip.first.contains(in)) {
      if (_handlers.toggleReaction) _handlers.toggleReaction(l.index, chip.second);
      return;
    }
  const ChatMessage& m = (*_state->messages)[l.index];
  if (!l.content.contains(in)) return;
  if (m.msgType == QLatin1String("image") || m.msgType == QLatin1String("video")) {
    if (m.mediaUrl() && _handlers.openMedia) _handlers.openMedia(l.index);
  } else if (m.msgType == QLatin1String("audio")) {
    if (_handlers.toggleAudio) _handlers.toggleAudio(l.index);
  } else {
    for (const auto& chip : l.coinChips)
      if (chip.first.contains(in)) {
        if (_handlers.openCoin) _handlers.openCoin(chip.second);
        return;
      }
  }
}

// Forgetting the press as well as stopping the timer means the release that follows is not taken
// for a tap.
void MessageListView::cancelLongPress() {
  _longPress->stop();
  _pressPos.reset();
}

// The base class is not called, so a click leaves the keyboard's current row where it was. A pull
// can begin only from a press made while the list is at its top.
void MessageListView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  _pressPos = event->position().toPoint();
  _longPressed = false;
  _longPress->start();
  if (atTop()) _dragStartY = event->position().toPoint().y();
}

void MessageListView::mouseMoveEvent(QMouseEvent* event) {
  // More than 8 pixels of movement rules out a long press, but the press position stays, so the
  // release can still be a tap.
  if (_pressPos && (event->position().toPoint() - *_pressPos).manhattanLength() > 8) _longPress->stop();
  if (_dragStartY) {
    const int dy = event->position().toPoint().y() - *_dragStartY;
    // The pull moves at half the pointer's speed: a drag of 128 pixels gives 64, just enough to
    // trigger, and from 208 on it stays at 104.
    if (dy > 0 && atTop()) setPull(std::min(dy / 2, kPullTrigger + 40));
  }
}

void MessageListView::mouseReleaseEvent(QMouseEvent* event) {
  _longPress->stop();
  // Both flags are taken before setPull(0) wipes the distance they depend on. Any pull, even one
  // too short to refresh, stops the release from counting as a tap.
  const bool fire = _pull >= kPullTrigger;
  const bool pulled = _pull > 0;
  _dragStartY.reset();
  setPull(0);
  if (fire) {
    auto running = pullRefresh();
    _pressPos.reset();
    return;
  }
  if (pulled || _longPressed || !_pressPos || event->button() != Qt::LeftButton) {
    _pressPos.reset();
    return;
  }
  const QPoint pos = event->position().toPoint();
  _pressPos.reset();
  const QModelIndex index = indexAt(pos);
  if (index.isValid()) tapAt(index.row(), pos - visualRect(index).topLeft());
}

void MessageListView::contextMenuEvent(QContextMenuEvent* event) {
  // From the keyboard (the menu key): the actions of the message it is on.
  if (event->reason() == QContextMenuEvent::Keyboard) {
    // Without a current row this asks for row -1, which gives a loader layout and reads no
    // message.
    const MessageRowLayout l = rowLayout(currentIndex().row());
    if (currentIndex().isValid() && l.kind == MessageRowLayout::Kind::message && _handlers.showActions)
      _handlers.showActions(l.index);
    return;
  }
  const QModelIndex index = indexAt(event->pos());
  if (!index.isValid()) return;
  const MessageRowLayout l = rowLayout(index.row());
  if (l.kind == MessageRowLayout::Kind::message && l.bubble.contains(event->pos() - visualRect(index).topLeft()) &&
      _handlers.showActions)
    _handlers.showActions(l.index);
}

bool MessageListView::atTop() const { return verticalScrollBar()->value() <= 0; }

void MessageListView::setPull(int pixels) {
  if (_pull == pixels) return;
  _pull = pixels;
  if (_pull > 0 && !_spin->isActive()) _spin->start();
  viewport()->update();
}

void MessageListView::wheelEvent(QWheelEvent* event) {
  // The angle is preferred and the pixel delta is the fallback when it is zero. An ordinary notch
  // of 120 adds 60, short of the 64 needed, so it takes two notches before the timer starts a
  // refresh.
  const int dy = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->pixelDelta().y();
  if (dy > 0 && atTop() && !_refreshing) {
    _wheelPull += dy / 2;
    setPull(std::min(_wheelPull, kPullTrigger + 40));
    _wheelRelease->start();
    event->accept();
    return;
  }
  QListView::wheelEvent(event);
}

void MessageListView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  const int loader = _model->loaderRows();
  const int count = int(_state->messages->size());
  const int row = current.row();
  // Progress and pending rows, and no current row at all, are stored as 0, which refresh() takes
  // as having no message to look up.
  _currentId = row >= loader && row < loader + count ? (*_state->messages)[count - 1 - (row - loader)].id : 0;
  QListView::currentChanged(current, previous);
}

void MessageListView::focusInEvent(QFocusEvent* event) {
  // The keyboard starts at the newest message.
  if (!currentIndex().isValid() && _model->rowCount() > 0)
    setCurrentIndex(_model->index(_model->rowCount() - 1));
  QListView::focusInEvent(event);
  // The list's own focus event comes after this handler: the message's is
  // sent again after it, so the message is what a screen reader reads.
  QPointer<MessageListView> self = this;
  QTimer::singleShot(0, this, [self] {
    if (self && self->hasFocus() && self->currentIndex().isValid())
      self->QListView::currentChanged(self->currentIndex(), self->currentIndex());
  });
}

void MessageListView::resizeEvent(QResizeEvent* event) {
  QListView::resizeEvent(event);
  // The widest allowed bubble depends on the top-level window as well as on the list, and the
  // layout reads the window's width from the state.
  if (window()) _state->windowWidth = window()->width();
}

// Returns at once, emitting nothing, if a refresh is running or no handler is set. Otherwise
// refreshStarted is followed by refreshFinished even when the handler throws, unless the view was
// destroyed during the wait.
QCoro::Task<void> MessageListView::pullRefresh() {
  if (_refreshing || !_handlers.refresh) co_return;
  std::shared_ptr<bool> alive = _alive;
  _refreshing = true;
  _spin->start();
  viewport()->update();
  emit refreshStarted();
  try {
    // A copy in the coroutine frame keeps the callable alive through the wait, even if
    // setHandlers() replaces the original.
    auto action = _handlers.refresh;
    co_await action();
  } catch (...) {
  }
  // After the wait the view may be gone, so the local flag has to be tested before any member is
  // touched.
  if (!*alive) co_return;
  _refreshing = false;
  viewport()->update();
  emit refreshFinished();
}

}  // namespace zr
