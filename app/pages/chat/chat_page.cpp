#include "pages/chat/chat_page.h"

#include "core/chat_time.h"
#include "core/tr.h"
#include "frame/routes.h"
#include "pages/account/account_ui.h"
#include "pages/chat/chat_conversation_page.h"
#include "pages/chat/chat_home_ui.h"
#include "pages/chat/chat_search_page.h"
#include "pages/chat/chat_ui.h"
#include "pages/chat/friends_page.h"
#include "pages/chat/group_create_page.h"
#include "services/account/auth_store.h"
#include "services/chat/chat_api.h"
#include "services/chat/chat_db.h"
#include "services/chat/chat_ws.h"
#include "services/net/api.h"
#include "ui/bottom_sheet.h"
#include "ui/navigator.h"
#include "ui/net_image.h"
#include "ui/pull_refresh_list.h"
#include "ui/shell_page.h"
#include "ui/text_styles.h"
#include "ui/toast.h"
#include "ui/zr_avatar.h"
#include "ui/zr_card.h"
#include "ui/plain_tool_tip.h"
#include "ui/zr_label.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPaintEvent>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

namespace zr {

int ChatPage::_retryDelayMs = ChatPage::kRetryDelayMs;

namespace {

// An integer id in an event: a JSON number without a fraction. Anything else
// (missing, text, real) is no id.
std::optional<qint64> eventId(const QJsonValue& v) {
  if (!v.isDouble()) return std::nullopt;
  const double d = v.toDouble();
  if (!std::isfinite(d) || d != std::trunc(d)) return std::nullopt;
  return static_cast<qint64>(d);
}

std::optional<qint64> myId() { return AuthStore::instance().id(); }

void clearLayout(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    if (QLayout* inner = item->layout()) clearLayout(inner);
    delete item;
  }
}

}  // namespace

ChatPage::ChatPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ChatPage"));
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, argb(ZrColors::background));
  setPalette(pal);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  _topTabs = _buildTopTabs();
  outer->addWidget(_topTabs);
  _pages = new QStackedWidget(this);
  _pages->addWidget(_buildChatList());
  // The AI page is built with the list and lives as long as the screen.
  _aiPage = Routes::build(QStringLiteral("HomeAiPage"));
  _aiPage->setObjectName(QStringLiteral("aiTab"));
  _pages->addWidget(_aiPage);
  outer->addWidget(_pages, 1);
  rebuild();

  // Opening, in this order: the socket, the loads, the online refresh, the
  // live events, the badge counters.
  ChatWs::instance().connect();
  auto loading = _load();
  auto requests = _loadRequests();
  auto online = _loadOnline();
  _refreshTimer.setInterval(kOnlineRefreshMs);
  QObject::connect(&_refreshTimer, &QTimer::timeout, this, [this] { auto o = _loadOnline(); });
  _refreshTimer.start();
  _wsSub = QObject::connect(&ChatWs::instance(), &ChatWs::events, this,
                            [this](const QJsonObject& event) { _onWsEvent(event); });
  auto friends = _syncFriendRequests();
  auto calls = CallApi::callsUnread();
}

QWidget* ChatPage::_buildTopTabs() {
  auto* strip = new QWidget(this);
  strip->setObjectName(QStringLiteral("topTabs"));
  strip->setFixedHeight(46);
  // A thin line under the strip.
  strip->setAttribute(Qt::WA_StyledBackground);
  strip->setStyleSheet(QStringLiteral("#topTabs{border-bottom:1px solid rgba(43,46,58,200);}"));
  auto* h = new QHBoxLayout(strip);
  h->setContentsMargins(20, 0, 20, 0);
  h->setSpacing(24);
  const QString keys[] = {QStringLiteral("nav_chat"), QStringLiteral("ai_title")};
  for (int i = 0; i < 2; ++i) {
    auto* tab = new QPushButton(zr::tr(keys[i]), strip);
    tab->setObjectName(QStringLiteral("topTab%1").arg(i));
    tab->setAccessibleName(tab->text());
    tab->setCursor(Qt::PointingHandCursor);
    tab->setFlat(true);
    tab->setFixedHeight(46);
    QObject::connect(tab, &QPushButton::clicked, this, [this, i] { selectTopTab(i); });
    h->addWidget(tab);
  }
  h->addStretch(1);
  return strip;
}

void ChatPage::selectTopTab(int tab) {
  _topTab = tab == 1 ? 1 : 0;
  _pages->setCurrentIndex(_topTab);
  for (int i = 0; i < 2; ++i) {
    auto* b = _topTabs->findChild<QPushButton*>(QStringLiteral("topTab%1").arg(i));
    const bool on = i == _topTab;
    b->setFont(ZrText::sans({.size = 15, .weight = on ? 700 : 500}).font());
    // The selected tab: light accent with a short bar under it.
    b->setStyleSheet(on ? QStringLiteral("QPushButton{color:#82A4FF;border:none;border-bottom:2px solid #82A4FF;"
                                         "padding:0 2px;background:transparent;}")
                        : QStringLiteral("QPushButton{color:#9EA0B2;border:none;border-bottom:2px solid "
                                         "transparent;padding:0 2px;background:transparent;}"));
  }
}

void ChatPage::selectFilter(int filter) {
  _filter = (filter >= 0 && filter <= 2) ? filter : 0;
  _refreshChips();
  _buildBody();
}

QWidget* ChatPage::_buildHeader() {
  auto* header = new QWidget;
  header->setObjectName(QStringLiteral("chatHeader"));
  auto* h = new QHBoxLayout(header);
  h->setContentsMargins(20, 12, 16, 4);
  h->setSpacing(6);
  auto* title = new ZrLabel(zr::tr(QStringLiteral("nav_chat")), ZrText::display(24, {.weight = 700}));
  title->setObjectName(QStringLiteral("chatTitle"));
  h->addWidget(title);
  hideInShellPageArea(this, {title});  // the desktop header names it
  h->addStretch(1);
  QPointer self = this;
  _friendsButton = new HeaderAction(QStringLiteral("person_add"), zr::tr(QStringLiteral("frd_title")),
                                    &ChatApi::friendRequestCount());
  _friendsButton->setObjectName(QStringLiteral("friendsButton"));
  QObject::connect(_friendsButton, &QAbstractButton::clicked, this, [self] {
    if (self) auto opening = self->_openFriends();
  });
  _callsButton = new HeaderAction(QStringLiteral("phone"), zr::tr(QStringLiteral("call_history")),
                                  &ChatApi::missedCalls());
  _callsButton->setObjectName(QStringLiteral("callsButton"));
  QObject::connect(_callsButton, &QAbstractButton::clicked, this, [self] {
    if (self) auto opening = self->_openCallHistory();
  });
  auto* search = new HeaderAction(QStringLiteral("search"), zr::tr(QStringLiteral("chat_search_messages")), nullptr);
  search->setObjectName(QStringLiteral("searchButton"));
  QObject::connect(search, &QAbstractButton::clicked, this, [self] {
    if (self) auto opening = self->_openSearch();
  });
  auto* group = new HeaderAction(QStringLiteral("group_add"), zr::tr(QStringLiteral("grp_create_title")), nullptr);
  group->setObjectName(QStringLiteral("groupButton"));
  QObject::connect(group, &QAbstractButton::clicked, this, [self] {
    if (self) auto opening = self->_openGroupCreate();
  });
  for (QWidget* w : {static_cast<QWidget*>(_friendsButton), static_cast<QWidget*>(_callsButton),
                     static_cast<QWidget*>(search), static_cast<QWidget*>(group)})
    h->addWidget(w);
  return header;
}

QWidget* ChatPage::_buildTabs() {
  auto* chips = new QWidget;
  chips->setObjectName(QStringLiteral("filterChips"));
  auto* h = new QHBoxLayout(chips);
  h->setContentsMargins(16, 4, 16, 6);
  h->setSpacing(8);
  h->addStretch(1);
  return chips;
}

QWidget* ChatPage::_buildChatList() {
  auto* tab = new QWidget;
  tab->setObjectName(QStringLiteral("chatsTab"));
  auto* v = new QVBoxLayout(tab);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  v->addWidget(_buildHeader());
  auto* searchRow = new QWidget;
  auto* sr = new QHBoxLayout(searchRow);
  sr->setContentsMargins(16, 6, 16, 4);
  _search = makeChatField(zr::tr(QStringLiteral("chat_search_hint")), QStringLiteral("search"));
  _search->setObjectName(QStringLiteral("chatSearch"));
  QObject::connect(_search, &QLineEdit::textChanged, this, [this] { _buildBody(); });
  sr->addWidget(_search);
  v->addWidget(searchRow);
  _chips = _buildTabs();
  v->addWidget(_chips);
  _requestsCard = new QWidget;
  _requestsCard->setObjectName(QStringLiteral("requestsHolder"));
  auto* rl = new QVBoxLayout(_requestsCard);
  rl->setContentsMargins(16, 4, 16, 4);
  v->addWidget(_requestsCard);
  _sectionHeader = new QWidget;
  _sectionHeader->setObjectName(QStringLiteral("sectionHeader"));
  auto* sh = new QHBoxLayout(_sectionHeader);
  sh->setContentsMargins(20, 8, 20, 4);
  v->addWidget(_sectionHeader);

  _body = new QStackedWidget;
  _spinner = new QWidget;
  _spinner->setObjectName(QStringLiteral("loading"));
  auto* sl = new QVBoxLayout(_spinner);
  sl->addWidget(new ZrSpinner(24), 0, Qt::AlignCenter);
  _body->addWidget(_spinner);
  QPointer self = this;
  _list = new PullRefreshList([self]() -> QCoro::Task<void> {
    if (self) co_await self->_load();
  });
  _list->setObjectName(QStringLiteral("conversationList"));
  _rows = new ConversationRows;
  _rows->setObjectName(QStringLiteral("conversationRows"));
  _rows->onOpen = [self](const Conversation& c) {
    if (self) auto opening = self->_openConversation(c);
  };
  _rows->onActions = [self](const Conversation& c) {
    if (self) auto acting = self->_conversationActions(c);
  };
  _list->contentLayout()->setContentsMargins(0, 0, 0, 0);
  _list->contentLayout()->setSpacing(0);
  _list->contentLayout()->addWidget(_rows);
  _list->contentLayout()->addStretch(1);
  _body->addWidget(_list);
  v->addWidget(_body, 1);
  selectTopTab(0);
  _refreshChips();
  return tab;
}

void ChatPage::rebuild() {
  _buildRequests();
  _buildSectionHeader();
  _buildBody();
  emit rebuilt();
}

void ChatPage::_refreshChips() {
  QLayout* chipLayout = _chips->layout();
  clearLayout(chipLayout);
  const QString chipKeys[] = {QStringLiteral("chat_tab_all"), QStringLiteral("chat_tab_private"),
                              QStringLiteral("chat_tab_group")};
  auto* ch = static_cast<QHBoxLayout*>(chipLayout);
  for (int i = 0; i < 3; ++i) {
    QPushButton* chip = makeChoiceChip(zr::tr(chipKeys[i]), i == _filter);
    chip->setObjectName(QStringLiteral("filterChip%1").arg(i));
    QObject::connect(chip, &QPushButton::clicked, this, [this, i] { selectFilter(i); });
    ch->addWidget(chip);
  }
  ch->addStretch(1);
}

void ChatPage::_buildRequests() {
  QLayout* holder = _requestsCard->layout();
  clearLayout(holder);
  _requestsCard->setVisible(!_requests.isEmpty());
  if (_requests.isEmpty()) return;
  auto* inner = new QWidget;
  auto* v = new QVBoxLayout(inner);
  v->setContentsMargins(14, 10, 10, 8);
  v->setSpacing(4);
  auto* top = new QHBoxLayout;
  top->setSpacing(8);
  top->addWidget(new HomeGlyph(QStringLiteral("mail"), 18, argb(ZrColors::accentLight)));
  top->addWidget(new ZrLabel(zr::tr(QStringLiteral("chat_requests")), ZrText::sans({.size = 14, .weight = 700})));
  top->addStretch(1);
  auto* count = new ZrLabel(QString::number(_requests.size()),
                            ZrText::mono(13, {.color = argb(ZrColors::accentLight), .weight = 700}));
  count->setObjectName(QStringLiteral("requestCount"));
  top->addWidget(count);
  v->addLayout(top);
  QPointer self = this;
  for (int i = 0; i < std::min<int>(kRequestRows, _requests.size()); ++i) {
    const Conversation r = _requests[i];
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("requestRow"));
    row->setProperty("conversationId", r.id);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(4);
    QString line = r.displayName();
    if (r.lastMessage) line += QStringLiteral(" · ") + r.lastMessage->content;
    auto* text = new ZrLabel(line, ZrText::sans({.color = argb(ZrColors::text), .size = 13}));
    text->setObjectName(QStringLiteral("requestText"));
    text->setMinimumWidth(1);
    text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setPlainToolTip(text, line);
    h->addWidget(text, 1);
    QPushButton* accept = makeTextButton(zr::tr(QStringLiteral("chat_accept")), argb(ZrColors::accentLight), 13);
    accept->setObjectName(QStringLiteral("acceptRequest"));
    QObject::connect(accept, &QPushButton::clicked, this, [self, r] {
      if (self) auto a = self->_acceptRequest(r);
    });
    QPushButton* reject = makeTextButton(zr::tr(QStringLiteral("chat_reject")), argb(ZrColors::textSecondary), 13);
    reject->setObjectName(QStringLiteral("rejectRequest"));
    QObject::connect(reject, &QPushButton::clicked, this, [self, r] {
      if (self) auto a = self->_rejectRequest(r);
    });
    h->addWidget(accept);
    h->addWidget(reject);
    v->addWidget(row);
  }
  auto* card = new ZrCard(inner, ZrCardOptions{.padding = QMargins(0, 0, 0, 0),
                                               .color = withOpacity(ZrColors::accent, 0.10),
                                               .borderColor = withOpacity(ZrColors::accent, 0.3),
                                               .radius = 12});
  card->setObjectName(QStringLiteral("requestsCard"));
  holder->addWidget(card);
}

void ChatPage::_buildSectionHeader() {
  QLayout* layout = _sectionHeader->layout();
  clearLayout(layout);
  auto* h = static_cast<QHBoxLayout*>(layout);
  h->addWidget(new ZrLabel(zr::tr(QStringLiteral("chat_section_conversations")),
                           ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 12, .weight = 600})));
  h->addStretch(1);
  if (!_online.isEmpty()) {
    QString text = zr::tr(QStringLiteral("chat_friends_online"));
    text.replace(QStringLiteral("{n}"), QString::number(_online.size()));
    auto* online = new ZrLabel(text, ZrText::sans({.color = argb(ZrColors::up), .size = 12, .weight = 500}));
    online->setObjectName(QStringLiteral("onlineCount"));
    h->addWidget(online);
  }
}

QList<Conversation> ChatPage::_filtered() const {
  const QString query = _search ? _search->text().trimmed().toLower() : QString();
  QList<Conversation> out;
  out.reserve(_conversations.size());
  for (const Conversation& c : _conversations) {
    if (_filter == 1 && c.isGroup()) continue;
    if (_filter == 2 && !c.isGroup()) continue;
    if (!query.isEmpty() && !c.displayName().toLower().contains(query)) continue;
    out << c;
  }
  return out;
}

void ChatPage::_buildBody() {
  if (_loading) {
    _body->setCurrentWidget(_spinner);
    return;
  }
  _body->setCurrentWidget(_list);
  if (_empty) {
    _empty->hide();
    _empty->deleteLater();
    _empty = nullptr;
  }
  const QList<Conversation> shown = _filtered();
  if (_error && _conversations.isEmpty()) {
    QPointer self = this;
    _empty = makeEmptyState(QStringLiteral("forum"), zr::tr(QStringLiteral("chat_empty")));
    _empty->setObjectName(QStringLiteral("failure"));
    auto* retry = new QPushButton(zr::tr(QStringLiteral("chat_reload")));
    retry->setObjectName(QStringLiteral("retryButton"));
    retry->setAccessibleName(retry->text());
    retry->setCursor(Qt::PointingHandCursor);
    retry->setFont(ZrText::sans({.size = 14, .weight = 600}).font());
    retry->setStyleSheet(QStringLiteral("QPushButton{color:#FFFFFF;background:#2E5CFF;border:none;"
                                        "border-radius:16px;padding:7px 22px;}"));
    QObject::connect(retry, &QPushButton::clicked, this, [self] {
      if (self) auto reload = self->_load();
    });
    static_cast<QVBoxLayout*>(_empty->layout())->addWidget(retry, 0, Qt::AlignHCenter);
  } else if (shown.isEmpty()) {
    // Any text at all in the box (blanks too) means nothing matched it.
    const bool searching = !_search->text().isEmpty();
    _empty = makeEmptyState(QStringLiteral("forum"),
                            zr::tr(searching ? QStringLiteral("chat_no_match") : QStringLiteral("chat_empty")));
  }
  if (_empty) _list->contentLayout()->insertWidget(0, _empty);
  _rows->setConversations(_empty ? QList<Conversation>() : shown, _online);
}

ConversationRows::ConversationRows(QWidget* parent) : QWidget(parent) {
  zrAccessibleInstall();
  setAccessibleName(zr::tr(QStringLiteral("nav_chat")));
  setCursor(Qt::PointingHandCursor);
  setMouseTracking(false);
  setFixedHeight(0);
  _hold.setSingleShot(true);
  _hold.setInterval(500);
  QObject::connect(&_hold, &QTimer::timeout, this, [this] {
    _held = true;
    if (_pressedRow >= 0 && _pressedRow < _list.size() && onActions) onActions(_list[_pressedRow]);
  });
}

void ConversationRows::setConversations(QList<Conversation> list, const QSet<qint64>& online) {
  _list = std::move(list);
  _online = online;
  setFixedHeight(int(_list.size()) * kRowHeight);
  update();
}

int ConversationRows::rowAt(const QPoint& at) const {
  if (at.y() < 0) return -1;
  const int row = at.y() / kRowHeight;
  return row < _list.size() ? row : -1;
}

ConversationRows::TileText ConversationRows::tileText(int row) const {
  TileText t;
  if (row < 0 || row >= _list.size()) return t;
  const Conversation& c = _list[row];
  t.name = c.displayName();
  if (c.isGroup()) t.groupPill = zr::tr(QStringLiteral("chat_group_pill")).replace(QStringLiteral("{n}"), _fmtCount(c.memberCount));
  if (!c.lastMessage) {
    t.preview = zr::tr(QStringLiteral("chat_no_message"));
  } else {
    const LastMessage& m = *c.lastMessage;
    if (m.isMine) t.prefix = zr::tr(QStringLiteral("chat_prefix_me"));
    else if (c.isGroup() && !m.senderName.isEmpty()) t.prefix = m.senderName + QStringLiteral(": ");
    t.preview = m.previewText();
    t.time = chatTimeLabel(m.createdAt);
  }
  if (c.unreadCount >= 1) t.unread = c.unreadCount > 99 ? QStringLiteral("99+") : QString::number(c.unreadCount);
  else if (!c.isGroup() && c.lastMessage && c.lastMessage->isMine)
    t.receipt = c.lastMessage->read == true ? QStringLiteral("read") : QStringLiteral("sent");
  t.online = !c.isGroup() && c.otherUser && _online.contains(c.otherUser->id);
  return t;
}

void ConversationRows::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const int first = std::max(0, e->rect().top() / kRowHeight);
  const int last = std::min<int>(int(_list.size()) - 1, e->rect().bottom() / kRowHeight);
  for (int row = first; row <= last; ++row) paintRow(p, row, QRect(0, row * kRowHeight, width(), kRowHeight));
}

void ConversationRows::paintRow(QPainter& p, int row, const QRect& box) {
  const Conversation& c = _list[row];
  const TileText t = tileText(row);
  const int left = 16, avatarSize = 48;
  const QRectF avatar(left, box.top() + (box.height() - avatarSize) / 2.0, avatarSize, avatarSize);
  const QColor colour = chatAvatarColor(t.name);
  // Avatar: the other user's picture when loaded, else the initial on its colour.
  QString url;
  if (!c.isGroup() && c.otherUser && c.otherUser->avatarUrl) url = ZrAvatar::_fullUrl(*c.otherUser->avatarUrl);
  QImage image = url.isEmpty() ? QImage() : NetImage::cached(url);
  if (!url.isEmpty() && image.isNull()) {
    QPointer<ConversationRows> self = this;
    NetImage::fetch(url, this, [self](const QImage&) {
      if (self) self->update();
    });
  }
  QPainterPath clip;
  clip.addRoundedRect(avatar, 12, 12);
  p.save();
  p.setClipPath(clip);
  if (!image.isNull()) {
    const QImage scaled = image.scaled(avatar.size().toSize() * devicePixelRatioF(), Qt::KeepAspectRatioByExpanding,
                                       Qt::SmoothTransformation);
    p.drawImage(avatar, scaled, QRectF(QPointF(0, 0), scaled.size()));
  } else {
    p.fillRect(avatar, withOpacity(colour, 0.16));
    p.setPen(colour);
    p.setFont(ZrText::display(48 * 0.38, {.weight = 700}).font());
    p.drawText(avatar, Qt::AlignCenter, ZrAvatar::letter(t.name));
  }
  p.restore();
  p.setPen(QPen(withOpacity(colour, 0.3), 1));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(avatar.adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
  if (t.online) {
    p.setPen(QPen(argb(ZrColors::background), 2.5));
    p.setBrush(argb(ZrColors::up));
    p.drawEllipse(QPointF(avatar.right() - 3, avatar.bottom() - 3), 6, 6);
  }

  // Right column: time, then the unread badge, the receipt or nothing.
  const int right = box.width() - 16;
  const QFont timeFont = ZrText::mono(12).font();
  const QFontMetrics tm(timeFont);
  const int timeW = tm.horizontalAdvance(t.time);
  p.setFont(timeFont);
  p.setPen(argb(ZrColors::outline).lighter(130));
  p.drawText(QRect(right - timeW, box.top() + 14, timeW, 20), Qt::AlignRight | Qt::AlignVCenter, t.time);
  int columnW = timeW;
  const QRect lower(0, box.top() + 38, 0, 20);
  if (!t.unread.isEmpty()) {
    const QFont f = ZrText::mono(12, {.weight = 700}).font();
    const int w = std::max(20, QFontMetrics(f).horizontalAdvance(t.unread) + 12);
    const QRectF pill(right - w, lower.top(), w, 20);
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(0xFFFF6363, 0.25));
    p.drawRoundedRect(pill.adjusted(-2, -2, 2, 2), 12, 12);
    p.setBrush(QColor::fromRgba(0xFFFF6363));
    p.drawRoundedRect(pill, 10, 10);
    p.setPen(Qt::white);
    p.setFont(f);
    p.drawText(pill, Qt::AlignCenter, t.unread);
    columnW = std::max(columnW, w);
  } else if (!t.receipt.isEmpty()) {
    const bool read = t.receipt == QLatin1String("read");
    p.setPen(QPen(read ? QColor::fromRgba(0xFF00D7F4) : argb(ZrColors::outline), 1.6, Qt::SolidLine, Qt::RoundCap,
                  Qt::RoundJoin));
    auto tick = [&p](double x, double y) {
      p.drawLine(QPointF(x, y + 5), QPointF(x + 3.5, y + 8.5));
      p.drawLine(QPointF(x + 3.5, y + 8.5), QPointF(x + 10, y + 1));
    };
    const double y = lower.top() + 4;
    if (read) {
      tick(right - 16, y);
      tick(right - 11, y);
    } else {
      tick(right - 11, y);
    }
    columnW = std::max(columnW, 18);
  }

  // Middle column: the name row and the preview line.
  const int textLeft = left + avatarSize + 12;
  const int textRight = right - columnW - 12;
  int x = textLeft;
  const QFont nameFont = ZrText::sans({.size = 15, .weight = 600}).font();
  QFontMetrics nm(nameFont);
  int extras = 0;
  QFont pillFont = ZrText::mono(12, {.weight = 600}).font();
  const int pillW = t.groupPill.isEmpty() ? 0 : QFontMetrics(pillFont).horizontalAdvance(t.groupPill) + 12;
  if (c.pinned) extras += 20;
  if (c.muted) extras += 20;
  if (pillW) extras += pillW + 6;
  // A little slack: the advance is rounded, and a name that fits must not be cut.
  const int nameW = std::max(0, std::min(nm.horizontalAdvance(t.name) + 3, textRight - x - extras));
  p.setFont(nameFont);
  p.setPen(Qt::white);
  const QRect nameBox(x, box.top() + 12, nameW, 24);
  p.drawText(nameBox, Qt::AlignLeft | Qt::AlignVCenter, nm.elidedText(t.name, Qt::ElideRight, nameW));
  x += nameW + 6;
  if (c.pinned) {
    HomeGlyph::paint(p, QStringLiteral("pin"), QRectF(x, box.top() + 16, 15, 15), argb(ZrColors::accentLight));
    x += 20;
  }
  if (c.muted) {
    HomeGlyph::paint(p, QStringLiteral("bell_off"), QRectF(x, box.top() + 16, 15, 15), argb(ZrColors::textSecondary));
    x += 20;
  }
  if (pillW) {
    const QColor blue = QColor::fromRgba(0xFF82A4FF);
    const QRectF pill(x, box.top() + 15, pillW, 18);
    p.setPen(QPen(withOpacity(blue, 0.25), 1));
    p.setBrush(withOpacity(blue, 0.12));
    p.drawRoundedRect(pill, 4, 4);
    p.setPen(blue);
    p.setFont(pillFont);
    p.drawText(pill, Qt::AlignCenter, t.groupPill);
  }
  const QFont previewFont = ZrText::sans({.size = 12}).font();
  const QFontMetrics pm(previewFont);
  p.setFont(previewFont);
  int px = textLeft;
  const int lineTop = box.top() + 38;
  if (!t.prefix.isEmpty()) {
    const int w = std::min(pm.horizontalAdvance(t.prefix) + 2, std::max(0, textRight - px));
    p.setPen(QColor::fromRgba(0xFF00D7F4));
    p.drawText(QRect(px, lineTop, w, 20), Qt::AlignLeft | Qt::AlignVCenter,
               pm.elidedText(t.prefix, Qt::ElideRight, w));
    px += w;
  }
  const int previewW = std::max(0, textRight - px);
  QString preview = t.preview;
  preview.replace(QLatin1Char('\n'), QLatin1Char(' '));
  p.setPen(argb(ZrColors::textSecondary));
  p.drawText(QRect(px, lineTop, previewW, 20), Qt::AlignLeft | Qt::AlignVCenter,
             pm.elidedText(preview, Qt::ElideRight, previewW));

  // The separator starts where the text starts.
  if (row < _list.size() - 1) {
    p.setPen(QPen(withOpacity(ZrColors::outlineVariant, 0.6), 1));
    p.drawLine(QPointF(textLeft, box.bottom() + 0.5), QPointF(box.width(), box.bottom() + 0.5));
  }
}

void ConversationRows::mousePressEvent(QMouseEvent* e) {
  _held = false;
  _pressedRow = rowAt(e->position().toPoint());
  if (e->button() == Qt::LeftButton && _pressedRow >= 0) _hold.start();
}

void ConversationRows::mouseReleaseEvent(QMouseEvent* e) {
  _hold.stop();
  const int row = rowAt(e->position().toPoint());
  if (row < 0 || row != _pressedRow) return;
  const Conversation c = _list[row];
  if (e->button() == Qt::RightButton) {
    if (onActions) onActions(c);
    return;
  }
  if (e->button() == Qt::LeftButton && !_held && onOpen) onOpen(c);
}

QString ConversationRows::accessibleRowText(int row) const {
  const TileText t = tileText(row);
  QStringList parts{t.name, t.groupPill, t.prefix + t.preview, t.time, t.unread};
  parts.removeAll(QString());
  return parts.join(QStringLiteral(", "));
}

void ConversationRows::accessiblePressRow(int row) {
  if (row >= 0 && row < _list.size() && onOpen) onOpen(_list[row]);
}

ChatPage::~ChatPage() {
  _refreshTimer.stop();
  QObject::disconnect(_wsSub);
}

bool ChatPage::_moveToFront(QList<Conversation>& list, int index, const QJsonValue& payload,
                            std::optional<qint64> me) {
  if (!payload.isObject() || index < 0 || index >= list.size()) return false;
  const ChatMessage message = ChatMessage::fromJson(payload.toObject());
  const bool mine = me && message.senderId == *me;
  LastMessage last;
  last.id = message.id;
  last.content = message.content;
  last.senderName = message.senderName;
  last.msgType = message.msgType;
  last.createdAt = message.createdAt;
  last.isMine = mine;
  if (mine) last.read = false;
  const Conversation& current = list[index];
  Conversation updated = current.copyWith(
      {.lastMessage = last, .unreadCount = mine ? current.unreadCount : current.unreadCount + 1});
  list.removeAt(index);
  list.prepend(std::move(updated));
  return true;
}

int ChatPage::indexOf(qint64 id) const {
  for (int i = 0; i < _conversations.size(); ++i)
    if (_conversations[i].id == id) return i;
  return -1;
}

void ChatPage::removeConversation(qint64 id) {
  _conversations.removeIf([id](const Conversation& c) { return c.id == id; });
}

QCoro::Task<void> ChatPage::_load() {
  QPointer self = this;
  ++_loadCount;
  auto online = _loadOnline();  // not awaited
  try {
    const QList<Conversation> list = co_await ChatApi::conversations();
    if (!self) co_return;
    _applyList(list);
    co_return;
  } catch (...) {
    if (!self) co_return;
    _loading = false;
    _error = true;
    if (!_retryScheduled) {
      _retryScheduled = true;
      QTimer::singleShot(_retryDelayMs, this, [this] {
        if (_error) auto again = _load();
      });
    }
  }
  rebuild();
}

void ChatPage::_applyList(QList<Conversation> list) {
  _conversations = std::move(list);
  _loading = false;
  _error = false;
  rebuild();
}

QCoro::Task<void> ChatPage::_loadRequests() {
  QPointer self = this;
  try {
    const QList<Conversation> list = co_await ChatApi::messageRequests();
    if (!self) co_return;
    _requests = list;
    rebuild();
  } catch (...) {
    // The previous requests stay.
  }
}

QCoro::Task<void> ChatPage::_loadOnline() {
  QPointer self = this;
  const QSet<qint64> online = co_await ChatApi::friendsOnline();
  if (!self) co_return;
  _online = online;
  _buildSectionHeader();
  _rows->setConversations(_rows->shown(), _online);
}

QCoro::Task<void> ChatPage::_syncFriendRequests() {
  try {
    const FriendRequests requests = co_await ChatApi::friendRequests();
    Q_UNUSED(requests);
  } catch (...) {
    // The count stays.
  }
}

void ChatPage::_syncUnreadBadge() {
  qint64 sum = 0;
  for (const Conversation& c : std::as_const(_conversations)) sum += c.unreadCount;
  ChatApi::unreadCount().setValue(static_cast<int>(sum));
}

void ChatPage::_onWsEvent(const QJsonObject& event) {
  const QString type = event.value(QStringLiteral("type")).toString();
  if (type == QLatin1String("friend_request")) {
    // The shell raises friendRequestCount; the list only refreshes who is online.
    auto online = _loadOnline();
    return;
  }
  static const QSet<QString> handled{QStringLiteral("read"), QStringLiteral("group_updated"),
                                     QStringLiteral("member_removed"), QStringLiteral("member_added"),
                                     QStringLiteral("message")};
  if (!handled.contains(type)) return;
  // Events without a usable conversation id change nothing.
  const std::optional<qint64> convId = eventId(event.value(QStringLiteral("conversation_id")));
  if (!convId) return;
  const int index = indexOf(*convId);

  if (type == QLatin1String("message")) {
    if (index < 0) {
      auto reload = _load();
      return;
    }
    if (!_moveToFront(_conversations, index, event.value(QStringLiteral("message")), myId())) return;
    _syncUnreadBadge();
    _buildBody();
    return;
  }
  if (type == QLatin1String("member_added")) {
    if (index < 0) {
      auto reload = _load();
      return;
    }
    const QJsonValue count = event.value(QStringLiteral("member_count"));
    Conversation& c = _conversations[index];
    if (count.isNull() || count.isUndefined()) {
      c = c.copyWith({.memberCount = c.memberCount + 1});
    } else if (count.isDouble() && std::isfinite(count.toDouble())) {
      c = c.copyWith({.memberCount = static_cast<qint64>(std::trunc(count.toDouble()))});
    } else {
      return;
    }
    rebuild();
    return;
  }
  if (index < 0) return;
  Conversation& c = _conversations[index];
  if (type == QLatin1String("read")) {
    if (c.isGroup() || !c.lastMessage || !c.lastMessage->isMine || c.lastMessage->read == true) return;
    const std::optional<qint64> upTo = eventId(event.value(QStringLiteral("message_id")));
    if (upTo && *upTo < c.lastMessage->id) return;
    c = c.copyWith({.lastMessage = c.lastMessage->copyWith()});
    rebuild();
  } else if (type == QLatin1String("group_updated")) {
    const QJsonValue v = event.value(QStringLiteral("name"));
    const QString name = (v.isUndefined() || v.isNull()) ? QString() : jsonValueText(v);
    if (name.isEmpty()) return;
    c = c.copyWith({.name = name});
    rebuild();
  } else if (type == QLatin1String("member_removed")) {
    const std::optional<qint64> who = eventId(event.value(QStringLiteral("user_id")));
    if (!who) return;
    const std::optional<qint64> me = myId();
    if (me && *who == *me) {
      removeConversation(*convId);
      _syncUnreadBadge();
      ChatDb::clearConversation(*convId);
      showToast(this, zr::tr(QStringLiteral("chat_removed_from_group")));
    } else {
      c = c.copyWith({.memberCount = std::max<qint64>(0, c.memberCount - 1)});
    }
    rebuild();
  }
}

QCoro::Task<void> ChatPage::_conversationActions(Conversation conversation) {
  QPointer self = this;
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("conversationActions"));
  auto* v = new QVBoxLayout(content);
  v->setContentsMargins(12, 4, 12, 16);
  v->setSpacing(2);
  auto addRow = [content, v](const QString& key, const QString& glyph, const QString& text,
                             QColor color) {
    auto* row = new QPushButton(content);
    row->setObjectName(QStringLiteral("action_") + key);
    row->setAccessibleName(text);
    row->setCursor(Qt::PointingHandCursor);
    row->setFlat(true);
    row->setFixedHeight(52);
    row->setStyleSheet(QStringLiteral("QPushButton{border:none;text-align:left;}"
                                      "QPushButton:hover{background:rgba(255,255,255,10);border-radius:10px;}"));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(12, 0, 12, 0);
    h->setSpacing(14);
    h->addWidget(new ChatGlyph(glyph, 22, color));
    auto* label = new ZrLabel(text, ZrText::sans({.color = color, .size = 15}));
    label->setObjectName(QStringLiteral("actionText"));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    h->addWidget(label, 1);
    QObject::connect(row, &QPushButton::clicked, row, [row, key] { BottomSheet::close(row, key); });
    v->addWidget(row);
  };
  const QColor normal = argb(ZrColors::text);
  addRow(QStringLiteral("pin"), conversation.pinned ? QStringLiteral("pin") : QStringLiteral("pin_outline"),
         zr::tr(conversation.pinned ? QStringLiteral("chat_unpin") : QStringLiteral("chat_pin")), normal);
  addRow(QStringLiteral("mute"), conversation.muted ? QStringLiteral("bell") : QStringLiteral("bell_off"),
         zr::tr(conversation.muted ? QStringLiteral("chat_unmute") : QStringLiteral("chat_mute")), normal);
  addRow(QStringLiteral("delete"), QStringLiteral("delete"),
         zr::tr(conversation.isGroup() ? QStringLiteral("chat_leave_group")
                                       : QStringLiteral("chat_delete_conversation")),
         QColor::fromRgba(0xFFFF6363));
  BottomSheetOptions options;
  options.heightFactor = 0.3;
  const QVariant choice = co_await BottomSheet::showSheet(this, content, options);
  if (!self || !choice.isValid()) co_return;
  const QString picked = choice.toString();
  const qint64 id = conversation.id;
  if (picked == QLatin1String("delete")) {
    co_await _confirmDelete(conversation);
    co_return;
  }
  try {
    const bool pin = picked == QLatin1String("pin");
    QJsonObject answer;
    if (pin) {
      answer = co_await ChatApi::togglePin(id);
    } else {
      answer = co_await ChatApi::toggleMute(id);
    }
    if (!self) co_return;
    const int index = indexOf(id);
    if (index < 0) co_return;
    Conversation& c = _conversations[index];
    if (pin)
      c = c.copyWith({.pinned = answer.value(QStringLiteral("pinned")) == QJsonValue(true)});
    else
      c = c.copyWith({.muted = answer.value(QStringLiteral("muted")) == QJsonValue(true)});
    rebuild();
  } catch (...) {
    // Pin and mute fail silently.
  }
}

QCoro::Task<void> ChatPage::_confirmDelete(Conversation conversation) {
  QPointer self = this;
  const bool group = conversation.isGroup();
  auto* dialog = new ZrDialog(this, zr::tr(group ? QStringLiteral("chat_leave_group")
                                                 : QStringLiteral("chat_delete_conversation")));
  dialog->setObjectName(QStringLiteral("confirmDelete"));
  auto* hint = new ZrLabel(zr::tr(group ? QStringLiteral("chat_leave_group_hint")
                                        : QStringLiteral("chat_delete_conversation_hint")),
                           ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 14}));
  hint->setWordWrap(true);
  dialog->body()->addWidget(hint);
  QAbstractButton* cancel = dialog->addButton(zr::tr(QStringLiteral("cancel")), 0);
  cancel->setObjectName(QStringLiteral("cancelButton"));
  cancel->setStyleSheet(QStringLiteral("QPushButton{color:#9EA0B2;border:none;padding:8px 12px;}"
                                       "QPushButton:hover{background:rgba(255,255,255,12);border-radius:8px;}"));
  dialog->addButton(zr::tr(QStringLiteral("confirm")), 1, true)
      ->setObjectName(QStringLiteral("confirmButton"));
  const int answer = co_await ZrDialog::ask(dialog);
  if (!self || answer != 1) co_return;
  const qint64 id = conversation.id;
  try {
    const QJsonObject done = co_await ChatApi::deleteConversation(id);
    Q_UNUSED(done);
    if (!self) co_return;
    removeConversation(id);
    _syncUnreadBadge();
    ChatDb::clearConversation(id);
    rebuild();
  } catch (...) {
    if (!self) co_return;
    showToast(this, zr::tr(group ? QStringLiteral("chat_leave_failed") : QStringLiteral("chat_delete_failed")),
              true);
  }
}

QCoro::Task<void> ChatPage::_openConversation(Conversation conversation) {
  QPointer self = this;
  const int index = indexOf(conversation.id);
  if (index >= 0 && _conversations[index].unreadCount > 0) {
    _conversations[index] = _conversations[index].copyWith({.unreadCount = 0});
    _syncUnreadBadge();
    rebuild();
  }
  Navigator* nav = Navigator::instance();
  if (!nav) co_return;
  auto* page = new ChatConversationPage(conversation);
  const QVariant closed = co_await nav->push(page);
  Q_UNUSED(closed);
  if (self) co_await _load();
}

QCoro::Task<void> ChatPage::_openFriends() {
  QPointer self = this;
  ChatApi::friendRequestCount().setValue(0);
  Navigator* nav = Navigator::instance();
  if (!nav) co_return;
  auto* page = new FriendsPage;
  const QVariant closed = co_await nav->push(page);
  Q_UNUSED(closed);
  if (self) co_await _load();
}

QCoro::Task<void> ChatPage::_openCallHistory() {
  Navigator* nav = Navigator::instance();
  if (!nav) co_return;
  QWidget* page = Routes::build(QStringLiteral("CallHistoryPage"));
  const QVariant closed = co_await nav->push(page);
  Q_UNUSED(closed);
  auto refresh = CallApi::callsUnread();  // not awaited
}

QCoro::Task<void> ChatPage::_openSearch() {
  Navigator* nav = Navigator::instance();
  if (!nav) co_return;
  auto* page = new ChatSearchPage;
  const QVariant closed = co_await nav->push(page);
  Q_UNUSED(closed);
}

QCoro::Task<void> ChatPage::_openGroupCreate() {
  QPointer self = this;
  Navigator* nav = Navigator::instance();
  if (!nav) co_return;
  auto* page = new GroupCreatePage;
  const QVariant result = co_await nav->push(page);
  if (!self || !result.canConvert<Conversation>()) co_return;
  const Conversation created = result.value<Conversation>();
  auto reload = _load();  // not awaited
  co_await _openConversation(created);
}

QCoro::Task<void> ChatPage::_acceptRequest(Conversation request) {
  QPointer self = this;
  const qint64 id = request.id;
  try {
    const QJsonObject answer = co_await ChatApi::acceptRequest(id);
    Q_UNUSED(answer);
    if (!self) co_return;
    co_await _loadRequests();
    if (!self) co_return;
    co_await _load();
  } catch (...) {
    // The card stays as it was.
  }
}

QCoro::Task<void> ChatPage::_rejectRequest(Conversation request) {
  QPointer self = this;
  const qint64 id = request.id;
  try {
    const QJsonObject answer = co_await ChatApi::rejectRequest(id);
    Q_UNUSED(answer);
    if (!self) co_return;
    _requests.removeIf([id](const Conversation& c) { return c.id == id; });
    rebuild();
  } catch (...) {
    // The card stays as it was.
  }
}

void registerChatPage() {
  Routes::registerScreen(QStringLiteral("ChatPage"), [](const QVariant&) -> QWidget* { return new ChatPage; });
}

}  // namespace zr
