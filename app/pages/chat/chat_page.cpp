/*
 * Builds the messenger's home and redraws it from the page's own state. The lists, the online set,
 * the loading and error flags and the chosen filter are the state; rebuild() turns them into
 * widgets through three builders that replace what they drew before. Typing in the search box or
 * choosing a chip changes only what is shown, so both go straight to _buildBody(). The constructor
 * makes all the widgets before it starts the loads, the timer and the socket events, so whatever
 * these bring finds its widgets in place.
 */
#include "pages/chat/chat_page.h"

#include "core/tr.h"
#include "frame/routes.h"
#include "ui/zr_chip.h"
#include "ui/zr_spinner.h"
#include "ui/zr_states.h"
#include "ui/zr_text_button.h"
#include "pages/chat/chat_home_ui.h"
#include "services/account/auth_store.h"
#include "services/chat/chat_api.h"
#include "services/chat/chat_ws.h"
#include "ui/pull_refresh_list.h"
#include "ui/shell_page.h"
#include "ui/text_styles.h"
#include "ui/theme.h"
#include "ui/zr_card.h"
#include "ui/plain_tool_tip.h"
#include "ui/zr_label.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace zr {

namespace {

// Empties a layout but keeps the layout itself with its margins, ready to be filled again.
// Deleting a layout item does not delete its widget, so widgets are handled on their own, and
// nested layouts are emptied first by recursion.
void clearLayout(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      // Hidden at once, deleted later: the old widgets must not show beside the new ones, and one
      // of them may be the button whose click led here.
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
  // _topTabs and _pages must both be set before _buildChatList() runs, because it ends with
  // selectTopTab(0), which uses them.
  _topTabs = _buildTopTabs();
  outer->addWidget(_topTabs);
  _pages = new QStackedWidget(this);
  _pages->addWidget(_buildChatList());
  // The AI page is built with the list and lives as long as the screen.
  _aiPage = Routes::build(QStringLiteral("HomeAiPage"));
  _aiPage->setObjectName(QStringLiteral("aiTab"));
  _pages->addWidget(_aiPage);
  outer->addWidget(_pages, 1);
  // _loading starts out true, so this first pass shows the spinner and an empty requests card
  // stays hidden.
  rebuild();

  // Opening, in this order: the socket, the loads, the online refresh, the
  // live events, the badge counters.
  ChatWs::instance().connect();
  // Nothing is awaited here. Each task runs to its first suspension and goes on from the event
  // loop, so the constructor returns while the loads are still under way.
  auto loading = _load();
  auto requests = _loadRequests();
  auto online = _loadOnline();
  _refreshTimer.setInterval(kOnlineRefreshMs);
  QObject::connect(&_refreshTimer, &QTimer::timeout, this, [this] { auto o = _loadOnline(); });
  _refreshTimer.start();
  // The socket object is shared and can outlive this page, so the connection is kept for the
  // destructor to cut.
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
  // The id selector keeps the line on the strip; a rule without one would also put the border on
  // the tab buttons inside.
  strip->setStyleSheet(QStringLiteral("#topTabs{border-bottom:1px solid rgba(43,46,58,200);}"));
  auto* h = new QHBoxLayout(strip);
  h->setContentsMargins(20, 0, 20, 0);
  h->setSpacing(24);
  // The order here is the order of the pages in _pages: 0 is the conversations, 1 the AI chat.
  const QString keys[] = {QStringLiteral("nav_chat"), QStringLiteral("ai_title")};
  for (int i = 0; i < 2; ++i) {
    auto* tab = new QPushButton(zr::tr(keys[i]), strip);
    // selectTopTab() finds the buttons by these names, so the two patterns must stay alike.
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
  // Any value other than 1 means the conversations, so the index is valid for both the stack and
  // the buttons.
  _topTab = tab == 1 ? 1 : 0;
  _pages->setCurrentIndex(_topTab);
  for (int i = 0; i < 2; ++i) {
    auto* b = _topTabs->findChild<QPushButton*>(QStringLiteral("topTab%1").arg(i));
    const bool on = i == _topTab;
    b->setFont(ZrText::sans({.size = 15, .weight = on ? 700 : 500}).font());
    // The selected tab: light accent with a short bar under it.
    b->setStyleSheet(on ? QStringLiteral("QPushButton{color:%1;border:none;border-bottom:2px solid %1;"
                                         "padding:0 2px;background:transparent;}").arg(cssColor(ZrColors::accentLight))
                        : QStringLiteral("QPushButton{color:%1;border:none;border-bottom:2px solid "
                                         "transparent;padding:0 2px;background:transparent;}")
                                         .arg(cssColor(ZrColors::textSecondary)));
  }
}

void ChatPage::selectFilter(int filter) {
  // A number outside 0 to 2 falls back to 0, which shows everything. _filter is set before the
  // chips are refreshed: a chip turned on there then reports the value already held, and its
  // callback stops instead of calling back here.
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
  // The button watches the counter in ChatApi directly, so its badge follows without a rebuild of
  // this page. The counter is not owned by the button and must outlive it.
  _friendsButton = new HeaderAction(QStringLiteral("person_add"), zr::tr(QStringLiteral("frd_title")),
                                    &ChatApi::friendRequestCount());
  _friendsButton->setObjectName(QStringLiteral("friendsButton"));
  QObject::connect(_friendsButton, &QAbstractButton::clicked, this, [self] {
    // The task object is dropped at the end of this statement; the coroutine it started goes on
    // without it. The other buttons work the same way.
    if (self) auto opening = self->_openFriends();
  });
  _callsButton = new HeaderAction(QStringLiteral("phone"), zr::tr(QStringLiteral("call_history")),
                                  &ChatApi::missedCalls());
  _callsButton->setObjectName(QStringLiteral("callsButton"));
  QObject::connect(_callsButton, &QAbstractButton::clicked, this, [self] {
    if (self) auto opening = self->_openCallHistory();
  });
  // No counter: search and new group never carry a badge.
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
  // Only the stretch is put in here. _refreshChips() inserts the chips in front of it, which keeps
  // them together at the left.
  h->addStretch(1);
  return chips;
}

// Makes the fixed frame of the conversations tab once. The requests card and the section header
// are lasting holders whose contents are replaced by their builders, while the body is a stack
// that switches between spinner and list. Widgets made without a parent get one from the layout
// they join.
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
  // The callbacks of the list and the rows are plain functions, not connections tied to the page,
  // so the QPointer is what tells them whether the page still exists.
  QPointer self = this;
  _list = new PullRefreshList([self]() -> QCoro::Task<void> {
    // Awaited, unlike the clicks: the pull-to-refresh task finishes only when the load does.
    if (self) co_await self->_load();
  });
  _list->setObjectName(QStringLiteral("conversationList"));
  // The rows inside take the keyboard (and scroll it along): the scroll area
  // itself is no stop of its own.
  _list->setFocusPolicy(Qt::NoFocus);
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
  // Holds the rows at the top when they are fewer than fill the view. _buildBody() inserts the
  // empty-state panel at index 0, above both.
  _list->contentLayout()->addStretch(1);
  _body->addWidget(_list);
  v->addWidget(_body, 1);
  selectTopTab(0);
  _refreshChips();
  return tab;
}

// Redraws everything that depends on loaded data and only then emits rebuilt(), so a listener sees
// all three parts up to date. Filtering and searching call _buildBody() alone and emit nothing.
void ChatPage::rebuild() {
  _buildRequests();
  _buildSectionHeader();
  _buildBody();
  emit rebuilt();
}

void ChatPage::_refreshChips() {
  const QString chipKeys[] = {QStringLiteral("chat_tab_all"), QStringLiteral("chat_tab_private"),
                              QStringLiteral("chat_tab_group")};
  auto* ch = static_cast<QHBoxLayout*>(_chips->layout());
  // The chips are made once: a choice keeps the keyboard's place. A chip's
  // turning on is what filters.
  if (_filterChips.isEmpty()) {
    QStringList texts;
    for (const QString& key : chipKeys) texts << zr::tr(key);
    _filterChips = makeChoiceChipSet(_chips, texts, _filter, QStringLiteral("filterChip"), [this](int i) {
      // Skips the chip that is already chosen; without this test, showing the choice could start
      // another round of filtering.
      if (i != _filter) selectFilter(i);
    });
    // Inserted by index, not appended: the stretch moves along and stays last.
    for (int i = 0; i < _filterChips.size(); ++i) ch->insertWidget(i, _filterChips[i]);
  }
  showChosenChip(_filterChips, _filter);
}

void ChatPage::_buildRequests() {
  QLayout* holder = _requestsCard->layout();
  clearLayout(holder);
  // The holder has margins of its own, so it is hidden when there are no requests; otherwise it
  // would leave a gap above the list.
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
  // The count is of all requests, not of the rows shown: with five requests it says 5 above three
  // rows.
  auto* count = new ZrLabel(QString::number(_requests.size()),
                            ZrText::mono(13, {.color = argb(ZrColors::accentLight), .weight = 700}));
  count->setObjectName(QStringLiteral("requestCount"));
  top->addWidget(count);
  v->addLayout(top);
  QPointer self = this;
  for (int i = 0; i < std::min<int>(kRequestRows, _requests.size()); ++i) {
    // A copy, which the two buttons also capture by value: a click answers the request that was
    // drawn, even if _requests has changed since.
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
    // With the width ignored and a minimum of 1, a long message cannot widen the row or push the
    // buttons out. The tooltip holds the whole line, such as "Ann · hello".
    text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setPlainToolTip(text, line);
    h->addWidget(text, 1);
    QPushButton* accept = makeTextButton(zr::tr(QStringLiteral("chat_accept")), argb(ZrColors::accentLight), {.size = 13});
    accept->setObjectName(QStringLiteral("acceptRequest"));
    // Whose request each button answers: "Accept, Ann".
    accept->setAccessibleName(accept->text() + QStringLiteral(", ") + r.displayName());
    QObject::connect(accept, &QPushButton::clicked, this, [self, r] {
      if (self) auto a = self->_acceptRequest(r);
    });
    QPushButton* reject = makeTextButton(zr::tr(QStringLiteral("chat_reject")), argb(ZrColors::textSecondary), {.size = 13});
    reject->setObjectName(QStringLiteral("rejectRequest"));
    reject->setAccessibleName(reject->text() + QStringLiteral(", ") + r.displayName());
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
  // With nobody online the label is left out altogether, so a count of 0 is never shown. The
  // translated text carries a {n} that the number replaces.
  if (!_online.isEmpty()) {
    QString text = zr::tr(QStringLiteral("chat_friends_online"));
    text.replace(QStringLiteral("{n}"), QString::number(_online.size()));
    auto* online = new ZrLabel(text, ZrText::sans({.color = argb(ZrColors::up), .size = 12, .weight = 500}));
    online->setObjectName(QStringLiteral("onlineCount"));
    h->addWidget(online);
  }
}

// Applies the chip first and then the search, and returns copies, leaving _conversations as it
// was. Filter 1 drops groups, 2 keeps only groups, 0 keeps both. The query is trimmed and
// lower-cased: " AN " becomes "an" and matches "Ann" and "Joanna", and a query of blanks matches
// every name.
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

// Picks one of four views: spinner, failure with a retry button, empty message, or rows. While
// loading it returns early and leaves the list as it was behind the spinner.
void ChatPage::_buildBody() {
  if (_loading) {
    _body->setCurrentWidget(_spinner);
    return;
  }
  _body->setCurrentWidget(_list);
  // The old panel goes first in every case, and the pointer is cleared because the end of this
  // method uses it to tell whether a panel is shown. Deletion is put off since the panel may hold
  // the retry button whose click is still being handled.
  if (_empty) {
    _empty->hide();
    _empty->deleteLater();
    _empty = nullptr;
  }
  const QList<Conversation> shown = _filtered();
  // A failure takes over the view only when there is nothing to show: after a failed refresh the
  // conversations already loaded stay. It is tested before the search case, so the retry button is
  // offered even with text in the box.
  if (_error && _conversations.isEmpty()) {
    QPointer self = this;
    _empty = makeEmptyState(new HomeGlyph(QStringLiteral("forum"), 56, argb(ZrColors::outline)), zr::tr(QStringLiteral("chat_empty")));
    _empty->setObjectName(QStringLiteral("failure"));
    auto* retry = new QPushButton(zr::tr(QStringLiteral("chat_reload")));
    retry->setObjectName(QStringLiteral("retryButton"));
    retry->setAccessibleName(retry->text());
    retry->setCursor(Qt::PointingHandCursor);
    retry->setFont(ZrText::sans({.size = 14, .weight = 600}).font());
    retry->setStyleSheet(QStringLiteral("QPushButton{color:%1;background:%2;border:none;"
                                        "border-radius:16px;padding:7px 22px;}")
                                        .arg(cssColor(ZrColors::white), cssColor(ZrColors::accent)));
    QObject::connect(retry, &QPushButton::clicked, this, [self] {
      if (self) auto reload = self->_load();
    });
    // The cast relies on makeEmptyState() giving its panel a vertical box layout; a change of
    // layout there has to be followed here.
    static_cast<QVBoxLayout*>(_empty->layout())->addWidget(retry, 0, Qt::AlignHCenter);
  } else if (shown.isEmpty()) {
    // Any text at all in the box (blanks too) means nothing matched it.
    const bool searching = !_search->text().isEmpty();
    _empty = makeEmptyState(new HomeGlyph(QStringLiteral("forum"), 56, argb(ZrColors::outline)),
                            zr::tr(searching ? QStringLiteral("chat_no_match") : QStringLiteral("chat_empty")));
  }
  if (_empty) _list->contentLayout()->insertWidget(0, _empty);
  // With a panel up, the rows get an empty list, so no old conversation stays below the message.
  // The online set goes along each time, so a change in who is online reaches the rows through
  // this call too.
  _rows->setConversations(_empty ? QList<Conversation>() : shown, _online);
}

ChatPage::~ChatPage() {
  _refreshTimer.stop();
  // Cut here, while the members are still whole: QObject would drop the connection only in its own
  // destructor, after they are gone, and _onWsEvent() works on them.
  QObject::disconnect(_wsSub);
}

void registerChatPage() {
  // The route argument is ignored. Each call makes a new page without a parent, so whoever asked
  // for the screen has to take it over.
  Routes::registerScreen(QStringLiteral("ChatPage"), [](const QVariant&) -> QWidget* { return new ChatPage; });
}

}  // namespace zr
