/*
 * Runs the reading side of one conversation: messages reach _messages from the cache, fetched
 * pages and socket events, and rebuild() then picks the visible view and redraws the list from it.
 * The list holds pointers to _messages and _pending through _view, so a change to either shows
 * once rebuild() has run. _messages is kept newest first with unique ids, which paging, read marks
 * and the duplicate check rely on. Server calls are coroutines that can outlive the page, so each
 * checks a QPointer after an await before touching members. Scroll positions are noted before a
 * change and applied one event-loop turn later, after flushLayout().
 */
#include "pages/chat/chat_conversation_page.h"

#include "core/json_text.h"
#include "core/tr.h"
#include "ui/zr_spinner.h"
#include "ui/zr_screen_frame.h"
#include "frame/routes.h"
#include "pages/chat/chat_live_note.h"
#include "pages/chat/conversation_icons.h"
#include "pages/chat/group_info_page.h"
#include "pages/chat/image_viewer_page.h"
#include "pages/chat/video_player_page.h"
#include "platform/audio_player.h"
#include "services/account/auth_store.h"
#include "services/chat/chat_api.h"
#include "services/chat/chat_db.h"
#include "services/chat/chat_ws.h"
#include "ui/navigator.h"
#include "ui/text_styles.h"
#include "ui/toast.h"
#include "ui/zr_avatar.h"
#include "ui/zr_label.h"
#include "ui/zr_pill.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QHash>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace zr {

namespace {

// A button made of the widgets laid out in it (the reload pill): it paints
// only the keyboard's focus ring.
class ClickArea : public QAbstractButton {
 public:
  explicit ClickArea(std::function<void()> onTap, QWidget* parent = nullptr) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    QObject::connect(this, &QAbstractButton::clicked, this, std::move(onTap));
  }
  // The pill inside decides the size; without a layout the result is an invalid QSize, which Qt
  // reads as no preference.
  QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!hasFocus()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(argb(ZrColors::accent), 2));
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), height() / 2.0, height() / 2.0);
  }
};

}  // namespace

ChatConversationPage::ChatConversationPage(Conversation conversation, QWidget* parent)
    : QWidget(parent), _conversation(std::move(conversation)) {
  setObjectName(QStringLiteral("ChatConversationPage"));
  // The addresses of the members are handed over, not copies, so assigning a new list to _messages
  // later is seen by the view without setting this again.
  _view.messages = &_messages;
  _view.pending = &_pending;
  _view.group = _isGroup();
  _view.meText = zr::tr(QStringLiteral("chat_me"));

  QVBoxLayout* body = buildScreenFrame(this, _conversation.displayName());
  buildHeader();
  _body = new QStackedWidget(this);
  body->addWidget(_body, 1);

  _loadingView = new QWidget;
  _loadingView->setObjectName(QStringLiteral("loading"));
  (new QVBoxLayout(_loadingView))->addWidget(new ZrSpinner(24), 0, Qt::AlignCenter);
  // The retry closure lives in a child widget and goes through a QPointer. The task it gets back
  // is dropped at once; a QCoro task starts when called and runs on without its handle.
  QPointer self = this;
  _failedView = _emptyState(zr::tr(QStringLiteral("chat_load_failed")), [self] {
    if (self) auto reload = self->_loadInitial();
  });
  _failedView->setObjectName(QStringLiteral("failure"));
  _emptyView = _emptyState(zr::tr(QStringLiteral("chat_no_messages_say")), {});
  _emptyView->setObjectName(QStringLiteral("emptyText"));

  _list = new MessageListView(&_view);
  _list->setAccessibleName(_conversation.displayName());
  MessageListView::Handlers handlers;
  // Handlers get a row index, and value() copies the entry out of the list, so a coroutine keeps
  // its own message even if the list changes during an await. An index out of range gives a
  // default-constructed entry instead of an assertion.
  handlers.openCoin = [this](const QString& symbol) { _openCoin(symbol); };
  handlers.openMedia = [this](int index) {
    const ChatMessage m = _messages.value(index);
    if (m.msgType == QLatin1String("video")) _openVideo(m);
    else _openImage(m);
  };
  handlers.toggleAudio = [this](int index) { auto t = _toggleAudio(_messages.value(index)); };
  handlers.toggleReaction = [this](int index, const QString& emoji) {
    auto t = _toggleReaction(_messages.value(index), emoji);
  };
  handlers.showActions = [this](int index) { auto t = _showActions(_messages.value(index)); };
  handlers.retry = [this](int index) { _retry(_pending.value(index)); };
  // Here the task is returned, not dropped, so that the caller can wait for the end of the reload.
  handlers.refresh = [this]() { return _loadInitial(); };
  _list->setHandlers(std::move(handlers));
  for (QWidget* w : {_loadingView, _failedView, _emptyView, static_cast<QWidget*>(_list)}) _body->addWidget(w);

  body->addWidget(buildComposer());
  _note = new ChatLiveNote(this);

  // _loading is still true, so this first call shows the spinner. It must come after the views and
  // the composer have been built.
  rebuild();

  // Opening: the socket, the history, the peer's read mark, live events and
  // the scroll listener.
  ChatWs::instance().connect();
  // Runs synchronously up to its first await, so cached messages are already in place when this
  // call returns and the network page is merged later.
  auto loading = _loadInitial();
  if (!_isGroup()) auto peer = _loadPeerRead();
  _wsSub = QObject::connect(&ChatWs::instance(), &ChatWs::events, this,
                            [this](const QJsonObject& event) { _onWsEvent(event); });
  QObject::connect(_list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { _maybeLoadMore(); });
  // Group settings saved from the group screen: the next visit starts from them.
  QObject::connect(&GroupSettingsSaved::instance(), &GroupSettingsSaved::saved, this,
                   [this](const Conversation& saved) {
                     if (saved.id != _conversation.id) return;
                     _conversation.announcement = saved.announcement;
                     _conversation.joinMode = saved.joinMode;
                     _conversation.muteAll = saved.muteAll;
                   });
}

ChatConversationPage::~ChatConversationPage() {
  // Done first because Qt would cut this connection only in the QObject destructor, when _messages
  // and the other members an event handler uses are already destroyed.
  QObject::disconnect(_wsSub);
  // A recording under way ends without being sent, and its file goes.
  if (_recording || _recordStarting) {
    // Without a path the string is empty and the removal below is skipped.
    const QString path = _recordPath.value_or(QString());
    // The path is a parameter, not a capture: the closure dies at the end of this statement, while
    // parameters are copied into the coroutine's frame and last as long as it does. The file is
    // removed after the cancel has ended, whether or not it threw.
    auto cancelling = [](QString file) -> QCoro::Task<void> {
      AudioRecorder recorder;
      try {
        co_await recorder.cancel();
      } catch (...) {
      }
      if (!file.isEmpty()) QFile::remove(file);
    }(path);
  }
  delete _recorder;
  // Entries never confirmed are lost with the screen: copies the picker made
  // for them go too.
  for (const PendingPtr& entry : std::as_const(_pending))
    if (entry->ownsFile && entry->localPath) QFile::remove(*entry->localPath);
  // The player is released with its object (AudioPlayer's destructor).
}

// Without an account id this gives -1, which callers compare with sender ids like any other value.
qint64 ChatConversationPage::_myId() const { return AuthStore::instance().id().value_or(-1); }

QAbstractScrollArea* ChatConversationPage::scrollArea() const { return _list; }

// The layout gives the bubble relative to its row, so it is moved by the row's corner: a bubble at
// (50, 6) in a row at (0, 300) comes out at (50, 306). An unlisted message gives an empty
// rectangle.
QRect ChatConversationPage::bubbleRect(qint64 messageId) const {
  const int row = _list->rowOfMessage(messageId);
  if (row < 0) return {};
  const MessageRowLayout l = _list->rowLayout(row);
  return l.bubble.translated(_list->rowRect(row).topLeft());
}

// Builds a centred icon and text, with a reload pill only when retry holds a function. The box has
// no parent here; adding it to the stacked widget gives it one.
QWidget* ChatConversationPage::_emptyState(const QString& text, std::function<void()> retry) {
  auto* box = new QWidget;
  auto* v = new QVBoxLayout(box);
  v->addStretch(1);
  v->addWidget(new ConversationIcon(QStringLiteral("bubble"), 40, argb(ZrColors::textSecondary)), 0,
               Qt::AlignHCenter);
  auto* label = new ZrLabel(text, ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 14}));
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  v->addSpacing(10);
  v->addWidget(label);
  if (retry) {
    auto* tap = new ClickArea(std::move(retry));
    tap->setObjectName(QStringLiteral("reloadPill"));
    tap->setAccessibleName(zr::tr(QStringLiteral("chat_reload")));
    auto* h = new QHBoxLayout(tap);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(new ZrPill(zr::tr(QStringLiteral("chat_reload")), argb(ZrColors::accentLight),
                            {.size = 12, .bold = true, .padH = 10, .padV = 4}));
    v->addSpacing(12);
    v->addWidget(tap, 0, Qt::AlignHCenter);
  }
  v->addStretch(1);
  return box;
}

void ChatConversationPage::buildHeader() {
  // Needs the bar that buildScreenFrame() makes, looked up by object name, and relies on its
  // layout being a horizontal box. The constructor therefore calls this after the frame is built.
  QWidget* bar = findChild<QWidget*>(QStringLiteral("appBar"));
  auto* barLayout = static_cast<QHBoxLayout*>(bar->layout());
  // The frame's plain title gives way to the avatar and name. It goes for
  // good: hidden, the frame's watcher would show it again when the screen
  // shows, at the bar's corner over the back arrow.
  if (QWidget* plain = bar->findChild<QWidget*>(QStringLiteral("appBarTitle"))) {
    // Taken out of the layout before the deletion, so the bar's layout holds no item for it when
    // the new title is added.
    barLayout->removeWidget(plain);
    delete plain;
  }
  auto* title = new QWidget(bar);
  title->setObjectName(QStringLiteral("conversationTitle"));
  auto* h = new QHBoxLayout(title);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(10);
  // A conversation without an other user passes an empty address, leaving the avatar with just the
  // display name to work from.
  const QString avatarUrl =
      _conversation.otherUser ? _conversation.otherUser->avatarUrl.value_or(QString()) : QString();
  auto* avatar = new ZrAvatar(_conversation.displayName(), avatarUrl, {.size = 32, .radius = 16});
  avatar->setObjectName(QStringLiteral("conversationAvatar"));
  h->addWidget(avatar);
  auto* names = new QVBoxLayout;
  names->setSpacing(0);
  auto* name = new ElideLabel(_conversation.displayName(), ZrText::sans({.size = 15, .weight = 700}));
  name->setObjectName(QStringLiteral("conversationName"));
  names->addWidget(name);
  if (_isGroup()) {
    auto* count = new ZrLabel(zr::tr(QStringLiteral("chat_member_count"))
                                  .replace(QStringLiteral("{n}"), QString::number(_conversation.memberCount)),
                              ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 12}));
    count->setObjectName(QStringLiteral("memberCount"));
    names->addWidget(count);
  }
  h->addLayout(names, 1);
  // The stretch gives the title all the spare width, which keeps the action buttons added next at
  // the far end of the bar.
  barLayout->addWidget(title, 1);

  auto action = [bar](const QString& objectName, const QString& icon, const QString& label,
                      std::function<void()> onTap) {
    auto* button = new ConversationIconButton(icon, 22, argb(ZrColors::text), label, false, bar);
    button->setObjectName(objectName);
    button->setFixedSize(36, 36);
    // The button is also the context object, so the connection and its closure go when the button
    // does.
    QObject::connect(button, &QAbstractButton::clicked, button, std::move(onTap));
    return button;
  };
  QPointer self = this;
  // A group gets the info button and a direct conversation gets call and menu. A direct
  // conversation with no other user gets none of them.
  if (_isGroup()) {
    barLayout->addWidget(action(QStringLiteral("groupInfoButton"), QStringLiteral("more_horiz"),
                                zr::tr(QStringLiteral("grp_info_title")), [self] {
                                  // The info screen receives a copy of the conversation as it is
                                  // at the click. Its saved settings come back through the
                                  // GroupSettingsSaved connection made in the constructor.
                                  if (self)
                                    pushScreenNamed(QStringLiteral("GroupInfoPage"),
                                                    QVariant::fromValue(self->_conversation));
                                }));
  } else if (_conversation.otherUser) {
    barLayout->addWidget(action(QStringLiteral("callButton"), QStringLiteral("phone"),
                                zr::tr(QStringLiteral("a11y_voice_call")), [self] {
                                  if (self) auto calling = self->_startVoiceCall();
                                }));
    barLayout->addWidget(action(QStringLiteral("menuButton"), QStringLiteral("more_vert"),
                                zr::tr(QStringLiteral("a11y_more")), [self] {
                                  if (self) auto shown = self->_showHeaderMenu();
                                }));
  }
}

void ChatConversationPage::sortNewestFirst(QList<ChatMessage>& list) {
  // Descending ids put the newest message at first() and the oldest at last(); _markRead() and
  // _loadMore() read those ends directly.
  std::stable_sort(list.begin(), list.end(),
                   [](const ChatMessage& a, const ChatMessage& b) { return a.id > b.id; });
}

QCoro::Task<void> ChatConversationPage::_loadInitial() {
  QPointer self = this;
  const qint64 id = _conversation.id;
  // Writes of a load that outlives a logout must not refill the cache.
  const quint64 epoch = ChatDb::epoch();
  // The opening load ends at the newest message; a reload (pulled, or the
  // retry) keeps the place the user scrolled to unless it was at the end.
  const bool opening = _loading;
  // opening has to be read before this point, because showing the cache below clears _loading and
  // the opening load would then look like a reload.
  const QList<QJsonObject> cached = ChatDb::messagesFor(id);
  // What was held before asking: of these, the ones the newest page leaves
  // out within the range it covers were recalled (or deleted) meanwhile.
  QSet<qint64> held;
  // The set is fixed before the request goes out. A live message arriving during the await is not
  // in it, so it can't be taken for a recalled one when the page lacks it.
  for (const QJsonObject& m : cached) held.insert(ChatDb::msgId(m));
  for (const ChatMessage& m : std::as_const(_messages)) held.insert(m.id);
  // Id 0 marks a message without a usable id; it can't be matched against a page, so it is left
  // out here and in the merge.
  held.remove(0);
  // The cache fills an empty screen only. On a reload, the messages already shown, live ones
  // included, stay until the merge.
  if (!cached.isEmpty() && _messages.isEmpty()) {
    QList<ChatMessage> list;
    list.reserve(cached.size());
    for (const QJsonObject& m : cached) {
      ChatMessage message = ChatMessage::fromJson(m);
      if (message.id != 0) list << std::move(message);
    }
    sortNewestFirst(list);
    _messages = list;
    _loading = false;
    rebuild();
    _jumpToBottom();
  }
  try {
    const QList<ChatMessage> page = co_await ChatApi::messages(id);
    QList<QJsonObject> maps;
    maps.reserve(page.size());
    for (const ChatMessage& m : page) maps << m.toMap();
    // Works on locals and the static cache, so the fetched page is stored even if the screen
    // closed during the await. The members are touched only after the check on self.
    ChatDb::saveMessages(id, maps, epoch);
    const QSet<qint64> gone = goneFromNewest(held, page);
    if (ChatDb::epoch() == epoch)
      for (qint64 messageId : gone) ChatDb::deleteMessage(id, messageId);
    if (!self) co_return;
    // Measured before the merge changes the scroll range. After a retry from the failure view,
    // _nearBottom() is true because the list isn't the current view, so that load also ends at the
    // newest message.
    const bool follow = opening || _nearBottom();
    _mergeNewest(page, gone);
    _markRead();
    if (follow) _jumpToBottom();
  } catch (...) {
    if (!self) co_return;
    // A failure with messages on screen leaves them there; the failure view appears only when
    // there is nothing to show.
    _loading = false;
    _loadFailed = _messages.isEmpty();
    rebuild();
  }
}

QSet<qint64> ChatConversationPage::goneFromNewest(const QSet<qint64>& held, const QList<ChatMessage>& page) {
  // A full page covers its ids and up; a shorter one the whole conversation.
  const bool full = page.size() >= ChatApi::kPageSize;
  // The lowest possible value doubles as "no floor yet" and, for a short page, as a floor that
  // lets every held id through.
  qint64 floor = std::numeric_limits<qint64>::min();
  QSet<qint64> inPage;
  for (const ChatMessage& m : page) {
    if (m.id == 0) continue;
    inPage.insert(m.id);
    // If a full page holds ids 101 to 120 except 110, the floor is 101: a held 110 is gone, while
    // a held 100 lies below the page and is kept. With a short page a missing 100 would be gone
    // too.
    if (full) floor = floor == std::numeric_limits<qint64>::min() ? m.id : std::min(floor, m.id);
  }
  QSet<qint64> gone;
  for (qint64 id : held)
    if (id >= floor && !inPage.contains(id)) gone.insert(id);
  return gone;
}

void ChatConversationPage::_mergeNewest(const QList<ChatMessage>& page, const QSet<qint64>& gone) {
  // Union by id, starting from what is shown (live messages included); a
  // fetched copy replaces a shown one; messages gone from the server drop.
  QHash<qint64, ChatMessage> byId;
  byId.reserve(_messages.size() + page.size());
  for (const ChatMessage& m : std::as_const(_messages))
    if (!gone.contains(m.id)) byId.insert(m.id, m);
  // Inserted second, so the fetched copy wins. With 5, 4, 3 shown, a page of 6, 5, 3 and 4 gone,
  // the result is 6, 5, 3.
  for (const ChatMessage& m : page)
    if (m.id != 0) byId.insert(m.id, m);
  QList<ChatMessage> merged = byId.values();
  // A QHash yields its values in no set order, so the newest-first order has to be restored here.
  sortNewestFirst(merged);
  _messages = merged;
  // A full page suggests older messages remain. If older pages were already loaded this may turn
  // true again, and the next _loadMore() settles it with a short page.
  _hasMore = page.size() >= ChatApi::kPageSize;
  _loading = false;
  _loadFailed = false;
  rebuild();
}

void ChatConversationPage::_maybeLoadMore() {
  // Scroll signals come in bursts. _loadMore() sets _loadingMore before its first await, so the
  // signals that follow stop here and one request runs at a time.
  if (!_hasMore || _loadingMore || _loading) return;
  const QScrollBar* bar = _list->verticalScrollBar();
  // With nothing to scroll the value is 0 and would pass the edge test below, so content that fits
  // the viewport doesn't start paging.
  if (bar->maximum() <= 0) return;
  if (bar->value() <= kLoadMoreEdge) auto more = _loadMore();
}

QCoro::Task<void> ChatConversationPage::_loadMore() {
  if (_messages.isEmpty()) co_return;
  QPointer self = this;
  _loadingMore = true;
  // Offset and range are noted before the request; the correction after the rebuild is worked out
  // from this pair.
  const int notedOffset = _list->verticalScrollBar()->value();
  const int notedExtent = _list->verticalScrollBar()->maximum();
  const qint64 id = _conversation.id;
  // Relies on the newest-first order: last() is the oldest message shown, and the server is asked
  // for what comes before it.
  const qint64 beforeId = _messages.last().id;
  const quint64 epoch = ChatDb::epoch();
  try {
    const QList<ChatMessage> page = co_await ChatApi::messages(id, beforeId);
    QList<QJsonObject> maps;
    for (const ChatMessage& m : page) maps << m.toMap();
    ChatDb::saveMessages(id, maps, epoch);
    if (!self) co_return;
    QSet<qint64> shown;
    for (const ChatMessage& m : std::as_const(_messages)) shown.insert(m.id);
    for (const ChatMessage& m : page) {
      if (m.id == 0 || shown.contains(m.id)) continue;
      shown.insert(m.id);
      // Appended without a sort, so the order holds as long as the page arrives newest first with
      // ids below those shown.
      _messages << m;
    }
    // Counts the page as received, not the messages added, so duplicates skipped above don't make
    // a full page look like the last one.
    _hasMore = page.size() >= ChatApi::kPageSize;
    _loadingMore = false;
    rebuild();
    // After the frame that lays out the page: hold what was in view.
    QTimer::singleShot(0, this, [this, notedOffset, notedExtent] {
      flushLayout();
      QScrollBar* bar = _list->verticalScrollBar();
      // Older rows go in above the view, so the range grows by their height and the value must
      // move by as much. From offset 60 and maximum 1000, a new maximum of 1900 gives growth 900
      // and value 960, with the same rows in view.
      const int growth = bar->maximum() - notedExtent;
      if (growth > 0) bar->setValue(notedOffset + growth);
      emit scrollSettled();
    });
  } catch (...) {
    if (!self) co_return;
    // _hasMore is left as it was, so scrolling near the top again repeats the request.
    _loadingMore = false;
    rebuild();
  }
}

void ChatConversationPage::_markRead() {
  if (_messages.isEmpty()) return;
  const qint64 id = _conversation.id;
  const qint64 newest = _messages.first().id;
  // Conversation and message ids are parameters of a closure without captures, so the request can
  // finish after the page is gone.
  auto marking = [](qint64 conv, qint64 message) -> QCoro::Task<void> {
    try {
      const QJsonObject answer = co_await ChatApi::markRead(conv, message);
      Q_UNUSED(answer);
    } catch (...) {
      // Read marks are fire-and-forget.
    }
  }(id, newest);
}

QCoro::Task<void> ChatConversationPage::_loadPeerRead() {
  QPointer self = this;
  const qint64 id = _conversation.id;
  try {
    const std::optional<qint64> mark = co_await ChatApi::peerReadState(id);
    // No answer leaves _peerReadId as it is, which is 0 until a mark has been received.
    if (!self || !mark) co_return;
    _peerReadId = *mark;
    rebuild();
  } catch (...) {
    // Ignored.
  }
}

bool ChatConversationPage::_nearBottom() const {
  // While another view is showing there is no reading place to protect, so this counts as being at
  // the end and new content is followed.
  if (_body->currentWidget() != _list || !_list->isVisible()) return true;
  const QScrollBar* bar = _list->verticalScrollBar();
  // The limit itself is outside: 239 pixels from the bottom counts as near, 240 does not.
  return bar->maximum() - bar->value() < kNearBottom;
}

void ChatConversationPage::_jumpToBottom() {
  // Waits one event-loop turn so the rows just changed can be laid out. The view is checked again
  // inside because it may have been switched meanwhile, and a destroyed page cancels the timer.
  QTimer::singleShot(0, this, [this] {
    if (_body->currentWidget() != _list) return;
    flushLayout();
    QScrollBar* bar = _list->verticalScrollBar();
    bar->setValue(bar->maximum());
    emit scrollSettled();
  });
}

void ChatConversationPage::flushLayout() {
  // Delivers waiting layout requests for all widgets now instead of later. Without this and the
  // row layout below, maximum() could still describe the old content and callers would scroll to
  // the wrong place.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  _list->doItemsLayout();
}

void ChatConversationPage::_onWsEvent(const QJsonObject& event) {
  const std::optional<qint64> convId = jsonId(event.value(QStringLiteral("conversation_id")));
  // The socket is shared by all conversations, so events for others, or with no readable id, end
  // here.
  if (!convId || *convId != _conversation.id) return;
  const QString type = event.value(QStringLiteral("type")).toString();
  if (type == QLatin1String("message")) {
    const QJsonValue payload = event.value(QStringLiteral("message"));
    if (!payload.isObject()) return;
    const ChatMessage message = ChatMessage::fromJson(payload.toObject());
    if (message.id == 0) return;
    for (const ChatMessage& m : std::as_const(_messages))
      if (m.id == message.id) return;
    // Read before the new row lengthens the range; afterwards a reader at the end could seem to
    // have scrolled away.
    const bool near = _nearBottom();
    // Put in front without a sort, on the footing that a live message is the newest. The duplicate
    // check above keeps ids unique and stops a repeated event from being announced twice.
    _messages.prepend(message);
    // A live message during the opening load replaces the spinner at once; _loadInitial() goes on
    // and merges its page with it.
    _loading = false;
    _loadFailed = false;
    rebuild();
    if (near) _jumpToBottom();
    ChatDb::saveMessage(_conversation.id, message.toMap(), ChatDb::epoch());
    _markRead();
    // Someone else's message is read out once, without moving the focus;
    // the echo of one's own is confirmed by its send instead.
    if (message.senderId != _myId())
      _note->say(zr::tr(QStringLiteral("a11y_new_message"))
                     .replace(QStringLiteral("{name}"), message.senderName.isEmpty() ? _conversation.displayName()
                                                                                     : message.senderName)
                     .replace(QStringLiteral("{text}"),
                              MessageListView::shownBody(message.msgType, message.content, message.duration)));
  } else if (type == QLatin1String("message_recalled")) {
    const std::optional<qint64> id = jsonId(event.value(QStringLiteral("message_id")));
    if (!id) return;
    // Does nothing if the message isn't shown. The cache entry is deleted below in either case,
    // since it may hold a message from a page not loaded here.
    _messages.removeIf([id](const ChatMessage& m) { return m.id == *id; });
    rebuild();
    ChatDb::deleteMessage(_conversation.id, *id);
  } else if (type == QLatin1String("reaction")) {
    const std::optional<qint64> id = jsonId(event.value(QStringLiteral("message_id")));
    if (!id) return;
    for (ChatMessage& m : _messages) {
      if (m.id != *id) continue;
      // The event carries the full reaction list, which replaces the old one; no counts are added
      // up here.
      m = m.copyWith(Reaction::parseList(event.value(QStringLiteral("reactions"))));
      rebuild();
      break;
    }
  } else if (type == QLatin1String("read")) {
    const std::optional<qint64> id = jsonId(event.value(QStringLiteral("message_id")));
    // The mark only rises on this path: with 40 held, a late event for 35 is dropped without a
    // redraw.
    if (!id || *id <= _peerReadId) return;
    _peerReadId = *id;
    rebuild();
  }
}

void ChatConversationPage::rebuild() {
  // The order of the tests is the priority: loading, then failure, then empty. One pending entry
  // is enough to show the list, so a first message being sent is visible before it is confirmed.
  QWidget* target = _list;
  if (_loading) target = _loadingView;
  else if (_loadFailed) target = _failedView;
  else if (_messages.isEmpty() && _pending.isEmpty()) target = _emptyView;
  // The fields of _view are copies, unlike its two list pointers, so they are refilled before
  // refresh() draws from them.
  _view.showLoader = _hasMore || _loadingMore;
  _view.myId = _myId();
  _view.myAvatarUrl = AuthStore::instance().avatarUrl().value_or(QString());
  _view.peerReadId = _peerReadId;
  _view.playingId = _playingId;
  if (window()) _view.windowWidth = window()->width();
  _body->setCurrentWidget(target);
  _list->refresh();
  emit rebuilt();
}

void ChatConversationPage::_openCoin(const QString& symbol) {
  const QString upper = symbol.toUpper();
  QVariantMap argument;
  // Instrument ids are built in upper case: "btc" opens "BTC-USDT-SWAP".
  argument.insert(QStringLiteral("instId"), upper + QStringLiteral("-USDT-SWAP"));
  argument.insert(QStringLiteral("symbol"), upper);
  pushScreenNamed(QStringLiteral("MarketDetailPage"), argument);
}

void ChatConversationPage::_openImage(const ChatMessage& message) {
  const std::optional<QString> url = message.mediaUrl();
  if (!url) return;
  if (Navigator* nav = Navigator::instance()) auto shown = nav->push(new ImageViewerPage(*url));
}

void ChatConversationPage::_openVideo(const ChatMessage& message) {
  const std::optional<QString> url = message.mediaUrl();
  if (!url) return;
  if (Navigator* nav = Navigator::instance()) auto shown = nav->push(new VideoPlayerPage(*url));
}

QCoro::Task<void> ChatConversationPage::_toggleAudio(ChatMessage message) {
  const std::optional<QString> url = message.mediaUrl();
  if (!url) co_return;
  QPointer self = this;
  if (!_player) {
    // Made on first use and kept as a child of the page, so its signals are connected once and all
    // voice messages share it.
    _player = new AudioPlayer(this);
    // Completed or stopped: nothing plays any more.
    auto idle = [this] {
      _playingId.reset();
      _view.playingId.reset();
      _list->repaintRows();
    };
    connect(_player, &AudioPlayer::completed, this, idle);
    connect(_player, &AudioPlayer::stopped, this, idle);
    connect(_player, &AudioPlayer::error, this, [this, idle](const QString&) {
      idle();
      showToast(this, zr::tr(QStringLiteral("chat_play_failed")));
    });
  }
  QPointer<AudioPlayer> player = _player;
  try {
    // A tap on the message that is playing stops it and starts nothing.
    if (_playingId && *_playingId == message.id) {
      co_await player->stop();
      if (!self) co_return;
      _playingId.reset();
      rebuild();
      co_return;
    }
    // The previous message is stopped before the source changes. The player and the page are
    // checked after each wait, since closing the screen destroys both.
    co_await player->stop();
    if (!self || !player) co_return;
    const QString source = *url;
    co_await player->setSource(source);
    if (!self || !player) co_return;
    co_await player->play();
    if (!self) co_return;
    // Set after play() has returned, because the stop above can raise the stopped signal, whose
    // handler clears this value.
    _playingId = message.id;
    _view.playingId = message.id;
    _list->repaintRows();
  } catch (...) {
    if (self) showToast(this, zr::tr(QStringLiteral("chat_play_failed")));
  }
}

}  // namespace zr
