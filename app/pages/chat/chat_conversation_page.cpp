#include "pages/chat/chat_conversation_page.h"

#include "core/tr.h"
#include "pages/account/account_ui.h"
#include "pages/chat/chat_ui.h"
#include "pages/chat/image_viewer_page.h"
#include "pages/chat/video_player_page.h"
#include "services/account/auth_store.h"
#include "services/chat/chat_api.h"
#include "services/chat/chat_db.h"
#include "services/chat/chat_ws.h"
#include "ui/navigator.h"
#include "ui/text_styles.h"
#include "ui/zr_label.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QLayout>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace zr {

namespace {

std::optional<qint64> eventId(const QJsonValue& v) {
  if (!v.isDouble()) return std::nullopt;
  const double d = v.toDouble();
  if (!std::isfinite(d) || d != std::trunc(d)) return std::nullopt;
  return static_cast<qint64>(d);
}

QString bubbleTime(const std::optional<QDateTime>& t) {
  if (!t) return {};
  return t->toUTC().addSecs(8 * 3600).toString(QStringLiteral("HH:mm"));
}

// A label that runs an action on a click (media messages).
class TapLabel : public ZrLabel {
 public:
  TapLabel(const QString& text, const ZrTextStyle& style, std::function<void()> onTap)
      : ZrLabel(text, style), _onTap(std::move(onTap)) {
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && _onTap) _onTap();
  }

 private:
  std::function<void()> _onTap;
};

}  // namespace

ChatConversationPage::ChatConversationPage(Conversation conversation, QWidget* parent)
    : QWidget(parent), _conversation(std::move(conversation)) {
  setObjectName(QStringLiteral("ChatConversationPage"));
  QVBoxLayout* body = buildScreenFrame(this, _conversation.displayName());
  _body = new QStackedWidget(this);
  body->addWidget(_body, 1);

  _loadingView = new QWidget;
  _loadingView->setObjectName(QStringLiteral("loading"));
  (new QVBoxLayout(_loadingView))->addWidget(new ZrSpinner(24), 0, Qt::AlignCenter);
  QPointer self = this;
  _failedView = makeFailureView(zr::tr(QStringLiteral("chat_load_failed")),
                                zr::tr(QStringLiteral("common_retry")), [self] {
                                  if (self) auto reload = self->_loadInitial();
                                });
  _emptyView = new ZrLabel(zr::tr(QStringLiteral("chat_no_messages_say")),
                           ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 14}));
  _emptyView->setObjectName(QStringLiteral("emptyText"));
  static_cast<QLabel*>(_emptyView)->setAlignment(Qt::AlignCenter);

  _scroll = new QScrollArea;
  _scroll->setObjectName(QStringLiteral("messageList"));
  _scroll->setWidgetResizable(true);
  _scroll->setFrameShape(QFrame::NoFrame);
  _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _scroll->viewport()->setAutoFillBackground(false);
  _content = new QWidget;
  _content->setAutoFillBackground(false);
  _rows = new QVBoxLayout(_content);
  _rows->setContentsMargins(14, 10, 14, 16);
  _rows->setSpacing(8);
  _topLoader = new QWidget;
  _topLoader->setObjectName(QStringLiteral("topLoader"));
  auto* tl = new QHBoxLayout(_topLoader);
  tl->setContentsMargins(0, 4, 0, 4);
  tl->addWidget(new ZrSpinner(18), 0, Qt::AlignCenter);
  _rows->addWidget(_topLoader);
  _scroll->setWidget(_content);
  for (QWidget* w : {_loadingView, _failedView, _emptyView, static_cast<QWidget*>(_scroll)})
    _body->addWidget(w);

  rebuild();

  // Opening: the socket, the history, the peer's read mark, live events and
  // the scroll listener.
  ChatWs::instance().connect();
  auto loading = _loadInitial();
  if (!_isGroup()) auto peer = _loadPeerRead();
  _wsSub = QObject::connect(&ChatWs::instance(), &ChatWs::events, this,
                            [this](const QJsonObject& event) { _onWsEvent(event); });
  QObject::connect(_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this,
                   [this] { _maybeLoadMore(); });
}

ChatConversationPage::~ChatConversationPage() { QObject::disconnect(_wsSub); }

void ChatConversationPage::sortNewestFirst(QList<ChatMessage>& list) {
  std::stable_sort(list.begin(), list.end(),
                   [](const ChatMessage& a, const ChatMessage& b) { return a.id > b.id; });
}

QCoro::Task<void> ChatConversationPage::_loadInitial() {
  QPointer self = this;
  const qint64 id = _conversation.id;
  // Writes of a load that outlives a logout must not refill the cache.
  const quint64 epoch = ChatDb::epoch();
  const QList<QJsonObject> cached = ChatDb::messagesFor(id);
  if (!cached.isEmpty()) {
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
    ChatDb::saveMessages(id, maps, epoch);
    if (!self) co_return;
    // Union by id, starting from what is shown (live messages included); a
    // fetched copy replaces a shown one.
    QHash<qint64, ChatMessage> byId;
    for (const ChatMessage& m : std::as_const(_messages)) byId.insert(m.id, m);
    for (const ChatMessage& m : page)
      if (m.id != 0) byId.insert(m.id, m);
    QList<ChatMessage> merged = byId.values();
    sortNewestFirst(merged);
    _messages = merged;
    _hasMore = page.size() >= ChatApi::kPageSize;
    _loading = false;
    _loadFailed = false;
    rebuild();
    _markRead();
    _jumpToBottom();
  } catch (...) {
    if (!self) co_return;
    _loading = false;
    _loadFailed = _messages.isEmpty();
    rebuild();
  }
}

void ChatConversationPage::_maybeLoadMore() {
  if (!_hasMore || _loadingMore || _loading) return;
  const QScrollBar* bar = _scroll->verticalScrollBar();
  if (bar->maximum() <= 0) return;
  if (bar->value() <= kLoadMoreEdge) auto more = _loadMore();
}

QCoro::Task<void> ChatConversationPage::_loadMore() {
  if (_messages.isEmpty()) co_return;
  QPointer self = this;
  _loadingMore = true;
  const int notedOffset = _scroll->verticalScrollBar()->value();
  const int notedExtent = _scroll->verticalScrollBar()->maximum();
  const qint64 id = _conversation.id;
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
      _messages << m;
    }
    _hasMore = page.size() >= ChatApi::kPageSize;
    _loadingMore = false;
    rebuild();
    // After the frame that lays out the page: hold what was in view.
    QTimer::singleShot(0, this, [this, notedOffset, notedExtent] {
      flushLayout();
      QScrollBar* bar = _scroll->verticalScrollBar();
      const int growth = bar->maximum() - notedExtent;
      if (growth > 0) bar->setValue(notedOffset + growth);
      emit scrollSettled();
    });
  } catch (...) {
    if (!self) co_return;
    _loadingMore = false;
    rebuild();
  }
}

void ChatConversationPage::_markRead() {
  if (_messages.isEmpty()) return;
  const qint64 id = _conversation.id;
  const qint64 newest = _messages.first().id;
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
    if (!self || !mark) co_return;
    _peerReadId = *mark;
    rebuild();
  } catch (...) {
    // Ignored.
  }
}

bool ChatConversationPage::_nearBottom() const {
  if (_body->currentWidget() != _scroll || !_scroll->isVisible()) return true;
  const QScrollBar* bar = _scroll->verticalScrollBar();
  return bar->maximum() - bar->value() < kNearBottom;
}

void ChatConversationPage::_jumpToBottom() {
  QTimer::singleShot(0, this, [this] {
    if (_body->currentWidget() != _scroll) return;
    flushLayout();
    QScrollBar* bar = _scroll->verticalScrollBar();
    bar->setValue(bar->maximum());
    emit scrollSettled();
  });
}

void ChatConversationPage::flushLayout() {
  _rows->activate();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

void ChatConversationPage::_onWsEvent(const QJsonObject& event) {
  const std::optional<qint64> convId = eventId(event.value(QStringLiteral("conversation_id")));
  if (!convId || *convId != _conversation.id) return;
  const QString type = event.value(QStringLiteral("type")).toString();
  if (type == QLatin1String("message")) {
    const QJsonValue payload = event.value(QStringLiteral("message"));
    if (!payload.isObject()) return;
    const ChatMessage message = ChatMessage::fromJson(payload.toObject());
    if (message.id == 0) return;
    for (const ChatMessage& m : std::as_const(_messages))
      if (m.id == message.id) return;
    const bool near = _nearBottom();
    _messages.prepend(message);
    _loading = false;
    _loadFailed = false;
    rebuild();
    if (near) _jumpToBottom();
    ChatDb::saveMessage(_conversation.id, message.toMap(), ChatDb::epoch());
    _markRead();
  } else if (type == QLatin1String("message_recalled")) {
    const std::optional<qint64> id = eventId(event.value(QStringLiteral("message_id")));
    if (!id) return;
    _messages.removeIf([id](const ChatMessage& m) { return m.id == *id; });
    rebuild();
    ChatDb::deleteMessage(_conversation.id, *id);
  } else if (type == QLatin1String("reaction")) {
    const std::optional<qint64> id = eventId(event.value(QStringLiteral("message_id")));
    if (!id) return;
    for (ChatMessage& m : _messages) {
      if (m.id != *id) continue;
      m = m.copyWith(Reaction::parseList(event.value(QStringLiteral("reactions"))));
      if (QWidget* old = bubbleOf(*id)) {
        // Rebuilt with the new reactions.
        old->setProperty("stale", true);
      }
      rebuild();
      break;
    }
  } else if (type == QLatin1String("read")) {
    const std::optional<qint64> id = eventId(event.value(QStringLiteral("message_id")));
    if (!id || *id <= _peerReadId) return;
    _peerReadId = *id;
    rebuild();
  }
}

QWidget* ChatConversationPage::bubbleOf(qint64 messageId) const {
  for (int i = 0; i < _rows->count(); ++i) {
    QWidget* w = _rows->itemAt(i)->widget();
    if (w && w->property("messageId").toLongLong() == messageId && !w->property("stale").toBool())
      return w;
  }
  return nullptr;
}

QWidget* ChatConversationPage::_bubble(const ChatMessage& m) {
  const std::optional<qint64> me = AuthStore::instance().id();
  const bool mine = me && m.senderId == *me;
  auto* row = new QWidget;
  row->setObjectName(QStringLiteral("bubble"));
  row->setProperty("messageId", m.id);
  row->setProperty("readMark", mine && m.id <= _peerReadId);
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  if (mine) h->addStretch(1);
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("bubbleBox"));
  box->setAttribute(Qt::WA_StyledBackground);
  box->setStyleSheet(QStringLiteral("#bubbleBox{background:%1;border-radius:12px;}")
                         .arg(mine ? QStringLiteral("#2E5CFF") : QStringLiteral("#1D2026")));
  box->setMaximumWidth(520);
  auto* v = new QVBoxLayout(box);
  v->setContentsMargins(12, 8, 12, 6);
  v->setSpacing(3);
  if (_isGroup() && !mine && !m.senderName.isEmpty())
    v->addWidget(new ZrLabel(m.senderName, ZrText::sans({.color = argb(ZrColors::accentLight), .size = 11,
                                                         .weight = 600})));
  if (m.replyTo)
    v->addWidget(new ZrLabel(m.replyTo->senderName + QStringLiteral(": ") + m.replyTo->content,
                             ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 11})));
  const ZrTextStyle bodyStyle = ZrText::sans({.color = argb(ZrColors::text), .size = 14});
  QLabel* text = nullptr;
  if (m.msgType == QLatin1String("text")) {
    text = new ZrLabel(m.content, bodyStyle);
  } else {
    LastMessage tag;
    tag.msgType = m.msgType;
    tag.content = m.content;
    const std::optional<QString> url = m.mediaUrl();
    if (url && (m.msgType == QLatin1String("image") || m.msgType == QLatin1String("video"))) {
      const QString address = *url;
      const bool video = m.msgType == QLatin1String("video");
      text = new TapLabel(tag.previewText(), ZrText::sans({.color = argb(ZrColors::accentLight), .size = 14}),
                          [address, video] {
                            if (Navigator* nav = Navigator::instance()) {
                              QWidget* viewer = video ? static_cast<QWidget*>(new VideoPlayerPage(address))
                                                      : static_cast<QWidget*>(new ImageViewerPage(address));
                              auto shown = nav->push(viewer);
                            }
                          });
      text->setObjectName(QStringLiteral("mediaLink"));
    } else {
      text = new ZrLabel(tag.previewText(), bodyStyle);
      text->setObjectName(QStringLiteral("noMedia"));
    }
  }
  text->setWordWrap(true);
  text->setTextInteractionFlags(Qt::TextSelectableByMouse);
  v->addWidget(text);
  QString footer = bubbleTime(m.createdAt);
  for (const Reaction& r : m.reactions)
    footer += QStringLiteral("  ") + r.emoji + QString::number(r.count);
  if (mine && !_isGroup()) footer += m.id <= _peerReadId ? QStringLiteral("  ✓✓") : QStringLiteral("  ✓");
  v->addWidget(new ZrLabel(footer, ZrText::sans({.color = QColor(255, 255, 255, 150), .size = 10})), 0,
               Qt::AlignRight);
  h->addWidget(box);
  if (!mine) h->addStretch(1);
  return row;
}

void ChatConversationPage::rebuild() {
  QWidget* target = _scroll;
  if (_messages.isEmpty() && _pending.isEmpty()) {
    if (_loading) target = _loadingView;
    else if (_loadFailed) target = _failedView;
    else target = _emptyView;
  }
  // Bubbles are kept by message id; a message whose look changed is rebuilt.
  QHash<qint64, QWidget*> kept;
  while (_rows->count() > 0) {
    QLayoutItem* item = _rows->takeAt(0);
    QWidget* w = item->widget();
    delete item;
    if (!w || w == _topLoader) continue;
    const qint64 id = w->property("messageId").toLongLong();
    if (id != 0 && !w->property("stale").toBool() && !kept.contains(id)) {
      kept.insert(id, w);
    } else {
      w->hide();
      w->deleteLater();
    }
  }
  _rows->addWidget(_topLoader);
  _topLoader->setVisible(_hasMore || _loadingMore);
  _rows->addStretch(1);  // few messages sit at the bottom
  for (auto it = _messages.crbegin(); it != _messages.crend(); ++it) {
    QWidget* w = kept.take(it->id);
    const bool read = w && w->property("readMark").toBool();
    const bool mine = AuthStore::instance().id() && it->senderId == *AuthStore::instance().id();
    if (w && mine && read != (it->id <= _peerReadId)) {
      w->hide();
      w->deleteLater();
      w = nullptr;
    }
    if (!w) w = _bubble(*it);
    _rows->addWidget(w);
    w->show();
  }
  for (const ChatMessage& m : std::as_const(_pending)) _rows->addWidget(_bubble(m));
  for (QWidget* w : std::as_const(kept)) {
    w->hide();
    w->deleteLater();
  }
  _body->setCurrentWidget(target);
  emit rebuilt();
}

}  // namespace zr
