/*
 * Runs the friends screen: a row of tab chips over three stacked pages for the friends, the
 * requests and the user search. The constructor builds the widgets once and starts both loads.
 * After that, coroutines call ChatApi, keep the answer in the page's fields and call the matching
 * _build method, which draws its page from those fields. A coroutine can outlive the page, so it
 * looks at a QPointer after waiting before it touches a field. _acting holds the users being acted
 * on and turns a second action on them away, while _searchGeneration marks which search answer
 * still counts.
 */
#include "pages/chat/friends_page.h"

#include "core/tr.h"
#include "ui/zr_chip.h"
#include "ui/zr_spinner.h"
#include "ui/zr_screen_frame.h"
#include "ui/zr_states.h"
#include "pages/chat/chat_conversation_page.h"
#include "pages/chat/chat_home_ui.h"
#include "ui/lazy_row_list.h"
#include "ui/navigator.h"
#include "ui/pull_refresh_list.h"
#include "ui/text_styles.h"
#include "ui/theme.h"
#include "ui/toast.h"
#include "ui/zr_avatar.h"
#include "ui/zr_label.h"
#include "ui/zr_pill.h"
#include "ui/zr_sheets.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <memory>

namespace zr {

namespace {

// Empties a layout before its page is drawn again. takeAt hands over the item, so it is deleted
// here; spacers and stretches have no widget and need no more. The widgets go through deleteLater,
// as one of them may still be in the middle of an event, and are hidden at once so that they do
// not show beside the new rows until then.
void clearRows(QVBoxLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
}

// A row that opens on a click and offers deletion on a right click or a
// press held for half a second.
class FriendRow : public QWidget {
 public:
  std::function<void()> onOpen;
  std::function<void()> onHold;

  FriendRow() {
    setCursor(Qt::PointingHandCursor);
    _hold.setSingleShot(true);
    _hold.setInterval(500);
    // Sets _held before the callback, so the release that ends a long press does not also open the
    // friend.
    QObject::connect(&_hold, &QTimer::timeout, this, [this] {
      _held = true;
      if (onHold) onHold();
    });
  }

 protected:
  // The base class is not called: QWidget's own handler ignores a press and passes it to the
  // parent, and then this row would not receive the release.
  void mousePressEvent(QMouseEvent* e) override {
    _held = false;
    if (e->button() == Qt::LeftButton) _hold.start();
  }
  // Stopping the timer first keeps a short press from turning into a hold afterwards. A left press
  // opens only when let go inside the row, so dragging off it cancels.
  void mouseReleaseEvent(QMouseEvent* e) override {
    _hold.stop();
    if (e->button() == Qt::RightButton) {
      if (onHold) onHold();
    } else if (e->button() == Qt::LeftButton && !_held && rect().contains(e->position().toPoint()) && onOpen) {
      onOpen();
    }
  }
  void paintEvent(QPaintEvent*) override {
    // The hairline under the row.
    QPainter p(this);
    p.setPen(QPen(withOpacity(ZrColors::outlineVariant, 0.6), 1));
    p.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));
  }

 private:
  QTimer _hold;
  bool _held = false;
};

// The plain counterpart of FriendRow for requests and search results: the same line, but no
// handling of presses, as the controls inside it do the acting.
class HairlineRow : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(QPen(withOpacity(ZrColors::outlineVariant, 0.6), 1));
    p.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));
  }
};

QScrollArea* plainScroll(QVBoxLayout** rows) {
  QScrollArea* area = makeScrollList(QMargins(16, 4, 16, 16), rows);
  (*rows)->setSpacing(0);
  area->setFocusPolicy(Qt::NoFocus);  // its rows' buttons take the keyboard, not the area
  return area;
}

}  // namespace

// The pages go into _pages in the order of the tabs, friends 0, requests 1 and search 2, because
// selectTab uses the tab's number as the page index.
FriendsPage::FriendsPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("FriendsPage"));
  QVBoxLayout* body = buildScreenFrame(this, zr::tr(QStringLiteral("frd_title")));
  _tabRow = new QWidget;
  _tabRow->setObjectName(QStringLiteral("friendTabs"));
  auto* tabs = new QHBoxLayout(_tabRow);
  tabs->setContentsMargins(16, 6, 16, 8);
  tabs->setSpacing(8);
  body->addWidget(_tabRow);

  _pages = new QStackedWidget;
  QPointer self = this;
  // The task ends when _loadFriends does, and that catches its own errors, so a failed load also
  // brings the task to its end.
  _friendsList = new PullRefreshList([self]() -> QCoro::Task<void> {
    if (self) co_await self->_loadFriends();
  });
  _friendsList->setObjectName(QStringLiteral("friendsState"));
  _friendsList->setFocusPolicy(Qt::NoFocus);
  _friendsList->contentLayout()->setContentsMargins(16, 0, 16, 16);
  _friendsList->contentLayout()->setSpacing(0);
  // The friends themselves: only the rows in view are built.
  _friendRows = new LazyRowList;
  _friendRows->setObjectName(QStringLiteral("friendsList"));
  _friendRows->setInsets(QMargins(16, 0, 16, 16));
  // Rows get one common height, measured on a throwaway row for an empty user and kept until the
  // width changes. Measuring each friend would mean building each row, which the lazy list is
  // there to avoid.
  _friendRows->rowHeight = [this](int, int width) {
    if (width != _friendRowWidth) {
      std::unique_ptr<QWidget> probe(_friendRow(ChatUser{}));
      _friendRowHeight = LazyRowList::heightOf(probe.get(), width);
      _friendRowWidth = width;
    }
    return _friendRowHeight;
  };
  // The index is good as long as the count given in _buildFriends matches _friends, so a change to
  // the list has to be followed by _buildFriends before rows are built.
  _friendRows->buildRow = [this](int index) { return _friendRow(_friends.at(index)); };
  _friendRows->setOnRefresh([self]() -> QCoro::Task<void> {
    if (self) co_await self->_loadFriends();
  });
  // Says so above the rows when the answer held more friends than are kept.
  _friendsLeftOut = makeLeftOutNotice();
  _friendRows->setHeader(_friendsLeftOut);
  // Two widgets share the friends tab: _friendsList shows the spinner or the empty message,
  // _friendRows the friends, and _buildFriends chooses between them.
  _friendsPage = new QStackedWidget;
  _friendsPage->addWidget(_friendsList);
  _friendsPage->addWidget(_friendRows);
  _pages->addWidget(_friendsPage);

  auto* requestsPage = plainScroll(&_requestRows);
  requestsPage->setObjectName(QStringLiteral("requestsList"));
  _pages->addWidget(requestsPage);

  auto* addPage = new QWidget;
  addPage->setObjectName(QStringLiteral("addPage"));
  auto* addLayout = new QVBoxLayout(addPage);
  addLayout->setContentsMargins(0, 0, 0, 0);
  addLayout->setSpacing(0);
  auto* fieldRow = new QWidget;
  auto* fr = new QHBoxLayout(fieldRow);
  fr->setContentsMargins(16, 4, 16, 8);
  _search = makeChatField(zr::tr(QStringLiteral("frd_search_hint")), QStringLiteral("search"));
  _search->setObjectName(QStringLiteral("userSearch"));
  fr->addWidget(_search);
  addLayout->addWidget(fieldRow);
  addLayout->addWidget(plainScroll(&_resultRows), 1);
  _pages->addWidget(addPage);
  body->addWidget(_pages, 1);

  _searchDebounce.setSingleShot(true);
  _searchDebounce.setInterval(kSearchDelayMs);
  // Runs once typing has paused for kSearchDelayMs. The local variable does not keep the search
  // alive: a QCoro task starts at once and runs on after its handle is gone. The same holds for
  // the other unused task variables here.
  QObject::connect(&_searchDebounce, &QTimer::timeout, this, [this] {
    auto searching = _doSearch(_pendingText);
  });
  QObject::connect(_search, &QLineEdit::textChanged, this, [this](const QString& t) { _onSearchChanged(t); });

  rebuild();
  auto friends = _loadFriends();
  auto requests = _loadRequests();
}

// Waiting coroutines are not cancelled here; they find their QPointer null when they resume and
// stop.
FriendsPage::~FriendsPage() { _searchDebounce.stop(); }

// A number outside 0 to 2, such as -1 or 3, falls back to the friends tab. _tab is set before the
// chips are updated, so the chip callback sees an unchanged tab and does not call back in here.
void FriendsPage::selectTab(int tab) {
  _tab = (tab >= 0 && tab <= 2) ? tab : 0;
  _pages->setCurrentIndex(_tab);
  _buildTabs();
}

QCoro::Task<void> FriendsPage::_loadFriends() {
  QPointer self = this;
  try {
    const KeptItems<ChatUser> list = co_await ChatApi::friendsKept();
    if (!self) co_return;
    _friends = list.items;
    _friendsTotal = list.total;
  } catch (...) {
    if (!self) co_return;
  }
  // Reached after a failure too: the spinner goes and whatever list was there before stays.
  _friendsLoading = false;
  _buildFriends();
  emit rebuilt();
}

QCoro::Task<void> FriendsPage::_loadRequests() {
  QPointer self = this;
  try {
    const FriendRequests requests = co_await ChatApi::friendRequests();
    if (!self) co_return;
    _requests = requests;
  } catch (...) {
    if (!self) co_return;
  }
  _requestsLoading = false;
  // The tabs are drawn again as well, because the badge and the name of the requests chip come
  // from the same answer.
  _buildTabs();
  _buildRequests();
  emit rebuilt();
}

// Each change of the text starts the wait again, so only the last one is searched. Spaces at the
// ends are cut: " ann " asks for "ann", and a field of spaces counts as empty.
void FriendsPage::_onSearchChanged(const QString& text) {
  _searchDebounce.stop();
  const QString trimmed = text.trimmed();
  if (!trimmed.isEmpty()) {
    _pendingText = trimmed;
    _searchDebounce.start();
    return;
  }
  // An emptied field shows the prompt again; replies still on their way
  // are dropped.
  ++_searchGeneration;
  _results.clear();
  _searching = false;
  _searched = false;
  _buildResults();
  emit rebuilt();
}

QCoro::Task<void> FriendsPage::_doSearch(QString text) {
  QPointer self = this;
  // If this search is number 4 and a later one or an emptied field makes the counter 5, the answer
  // to 4 is dropped when it comes. It then leaves _searching alone too, since that flag now
  // belongs to whoever raised the counter.
  const quint64 mine = ++_searchGeneration;
  _searching = true;
  _buildResults();
  try {
    const QList<ChatUser> found = co_await ChatApi::searchUsers(text);
    if (!self || mine != _searchGeneration) co_return;
    _results = found;
  } catch (...) {
    // The earlier rows stay.
    if (!self || mine != _searchGeneration) co_return;
  }
  _searching = false;
  _searched = true;
  _buildResults();
  emit rebuilt();
}

QCoro::Task<void> FriendsPage::_sendRequest(ChatUser user) {
  QPointer self = this;
  const qint64 id = user.id;
  // While the id is in _acting, another request, answer or deletion for the same user returns at
  // once, whichever method started the first.
  if (_acting.contains(id)) co_return;
  _acting.insert(id);
  // Takes the id out again on each way out of the coroutine, early return and failure included;
  // without it the user's buttons would stay dead.
  auto done = qScopeGuard([self, id = id] {
    if (self) self->_acting.remove(id);
  });
  try {
    const QJsonObject answer = co_await ChatApi::sendFriendRequest(id);
    Q_UNUSED(answer);
    if (!self) co_return;
    showToast(this, zr::tr(QStringLiteral("frd_request_sent")));
    // Changes the relation in the results at hand instead of searching again, and _buildResults
    // then shows the sent pill in place of the button. If newer results lack the user, nothing is
    // marked.
    for (ChatUser& u : _results)
      if (u.id == id) u.relation = QStringLiteral("outgoing");
    _buildResults();
    emit rebuilt();
  } catch (...) {
    if (!self) co_return;
    showToast(this, zr::tr(QStringLiteral("frd_send_failed")));
  }
}

QCoro::Task<void> FriendsPage::_accept(qint64 userId) {
  QPointer self = this;
  if (_acting.contains(userId)) co_return;
  _acting.insert(userId);
  auto done = qScopeGuard([self, id = userId] {
    if (self) self->_acting.remove(id);
  });
  try {
    const QJsonObject answer = co_await ChatApi::acceptFriend(userId);
    Q_UNUSED(answer);
    if (!self) co_return;
    showToast(this, zr::tr(QStringLiteral("frd_accepted")));
    // The user moves from one list to the other, so both are fetched anew. The loads are not
    // awaited and each deals with its own errors, so a failed one does not end up in the toast
    // below.
    auto requests = _loadRequests();
    auto friends = _loadFriends();
  } catch (...) {
    if (!self) co_return;
    showToast(this, zr::tr(QStringLiteral("frd_op_failed")));
  }
}

QCoro::Task<void> FriendsPage::_reject(qint64 userId) {
  QPointer self = this;
  if (_acting.contains(userId)) co_return;
  _acting.insert(userId);
  auto done = qScopeGuard([self, id = userId] {
    if (self) self->_acting.remove(id);
  });
  try {
    const QJsonObject answer = co_await ChatApi::rejectFriend(userId);
    Q_UNUSED(answer);
    if (!self) co_return;
    showToast(this, zr::tr(QStringLiteral("frd_rejected")));
    auto requests = _loadRequests();
  } catch (...) {
    if (!self) co_return;
    showToast(this, zr::tr(QStringLiteral("frd_op_failed")));
  }
}

QCoro::Task<void> FriendsPage::_confirmDeleteFriend(ChatUser user) {
  QPointer self = this;
  if (_acting.contains(user.id)) co_return;
  // The id is taken before the question is shown, so holding the same row again cannot open a
  // second one.
  _acting.insert(user.id);
  auto done = qScopeGuard([self, id = user.id] {
    if (self) self->_acting.remove(id);
  });
  const QString title = zr::tr(QStringLiteral("frd_delete_friend"));
  const QString text = zr::tr(QStringLiteral("frd_delete_friend_hint")).replace(QStringLiteral("{name}"), user.username);
  const QString action = zr::tr(QStringLiteral("delete"));
  const QString name = QStringLiteral("deleteFriend");
  const bool go = co_await confirmDanger(this, name, title, text, action);
  // Covers both a refusal and a page that was closed while the question stood open.
  if (!self || !go) co_return;
  const qint64 id = user.id;
  try {
    const QJsonObject answer = co_await ChatApi::deleteFriend(id);
    Q_UNUSED(answer);
    if (!self) co_return;
    _friends.removeIf([id](const ChatUser& u) { return u.id == id; });
    _buildFriends();
    emit rebuilt();
    showToast(this, zr::tr(QStringLiteral("frd_deleted")));
  } catch (...) {
    if (!self) co_return;
    showToast(this, zr::tr(QStringLiteral("frd_delete_failed")));
  }
}

// Gets the direct conversation with the user and pushes its page. Only the request is inside the
// try, so an error from opening the page is not reported as a failed request.
QCoro::Task<void> FriendsPage::_openDirect(ChatUser user) {
  QPointer self = this;
  const qint64 id = user.id;
  Conversation conversation;
  try {
    conversation = co_await ChatApi::openDirect(id);
  } catch (...) {
    if (self) showToast(this, zr::tr(QStringLiteral("frd_open_failed")));
    co_return;
  }
  if (!self) co_return;
  Navigator* nav = Navigator::instance();
  if (!nav) co_return;
  auto* page = new ChatConversationPage(conversation);
  const QVariant closed = co_await nav->push(page);
  Q_UNUSED(closed);
}

void FriendsPage::rebuild() {
  _buildTabs();
  _buildFriends();
  _buildRequests();
  _buildResults();
  emit rebuilt();
}

void FriendsPage::_buildTabs() {
  const QString keys[] = {QStringLiteral("frd_tab_friends"), QStringLiteral("frd_tab_requests"),
                          QStringLiteral("frd_tab_add")};
  auto* h = static_cast<QHBoxLayout*>(_tabRow->layout());
  // The tab chips are made once (a choice keeps the keyboard's place); a
  // chip's turning on selects its tab.
  if (_tabChips.isEmpty()) {
    QStringList texts;
    for (const QString& key : keys) texts << zr::tr(key);
    _tabChips = makeChoiceChipSet(_tabRow, texts, _tab, QStringLiteral("friendTab"), [this](int i) {
      if (i != _tab) selectTab(i);
    });
    // Each chip gets a holder with its own small layout, which leaves a place right beside the
    // requests chip for the badge that comes and goes.
    for (QPushButton* chip : std::as_const(_tabChips)) {
      auto* holder = new QWidget;
      auto* hl = new QHBoxLayout(holder);
      hl->setContentsMargins(0, 0, 0, 0);
      hl->setSpacing(4);
      hl->addWidget(chip);
      h->addWidget(holder);
    }
    h->addStretch(1);
  }
  // The requests chip counts the incoming requests, without a cap, on its
  // badge and in its name ("Requests, 2").
  const qsizetype incoming = _requests.incoming.size();
  // The badge exists only while there are incoming requests: made at the first, renumbered while
  // it stays, deleted at zero. Deleting turns the guarded pointer null, so the check that sets the
  // number skips it.
  if (incoming > 0 && !_requestsBadge) {
    _requestsBadge = new ZrLabel(QString(), ZrText::mono(12, {.color = Qt::white, .weight = 700}));
    _requestsBadge->setObjectName(QStringLiteral("requestsBadge"));
    _requestsBadge->setAlignment(Qt::AlignCenter);
    _requestsBadge->setMinimumWidth(20);
    _requestsBadge->setStyleSheet(QStringLiteral("background:%1;border-radius:9px;padding:0 6px;")
        .arg(cssColor(ZrColors::down)));
    _tabChips[1]->parentWidget()->layout()->addWidget(_requestsBadge);
  } else if (incoming == 0 && _requestsBadge) {
    delete _requestsBadge.data();
  }
  if (_requestsBadge) setPlainText(_requestsBadge, QString::number(incoming));
  showChosenChip(_tabChips, _tab);
  for (int i = 0; i < _tabChips.size(); ++i) {
    QPushButton* chip = _tabChips[i];
    const QString name = i == 1 && incoming > 0 ? chip->text() + QStringLiteral(", ") + QString::number(incoming)
                                                : chip->text();
    if (chip->accessibleName() != name) chip->setAccessibleName(name);
  }
}

// Builds a row for the requests and the results, with trailing as the optional control at the
// right end; null leaves it out. Half the avatar size as radius makes it a circle: 40 gives 20.
QWidget* FriendsPage::_userRow(const ChatUser& user, QWidget* trailing, int avatarSize) {
  auto* row = new HairlineRow;
  row->setObjectName(QStringLiteral("userRow"));
  row->setProperty("userId", user.id);
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 8, 0, 8);
  h->setSpacing(12);
  auto* avatar = new ZrAvatar(user.displayName(), user.avatarUrl.value_or(QString()),
                              ZrAvatarOptions{.size = qreal(avatarSize), .radius = avatarSize / 2.0});
  h->addWidget(avatar);
  auto* name = new ZrLabel(user.displayName(), ZrText::sans({.size = 15, .weight = 500}));
  name->setObjectName(QStringLiteral("userName"));
  h->addWidget(name, 1);
  if (trailing) h->addWidget(trailing);
  return row;
}

void FriendsPage::_buildFriends() {
  // The rows show only when loading is over and there are friends; otherwise the count and the
  // total go out as 0 and the other widget takes the tab. _loadFriends does not raise
  // _friendsLoading, so the rows stay in view during a refresh.
  const bool listed = !_friendsLoading && !_friends.isEmpty();
  setLeftOut(_friendsLeftOut, _friends.size(), listed ? _friendsTotal : 0);
  _friendRows->setCount(listed ? int(_friends.size()) : 0);
  _friendsPage->setCurrentWidget(listed ? static_cast<QWidget*>(_friendRows) : _friendsList);
  QVBoxLayout* rows = _friendsList->contentLayout();
  _friendsList->clearContent();
  if (_friendsLoading) {
    rows->addSpacing(60);
    rows->addWidget(new ZrSpinner(22), 0, Qt::AlignHCenter);
  } else if (_friends.isEmpty()) {
    rows->addWidget(makeEmptyState(new HomeGlyph(QStringLiteral("people"), 56, argb(ZrColors::outline)), zr::tr(QStringLiteral("frd_no_friends"))));
  }
  rows->addStretch(1);
}

// The avatar and the name let mouse events through, so a press on them reaches the FriendRow
// behind. The callbacks hold a copy of the user, because u refers into _friends, which a reload
// replaces while the row may still be on screen.
QWidget* FriendsPage::_friendRow(const ChatUser& u) {
  QPointer self = this;
  auto* row = new FriendRow;
  row->setObjectName(QStringLiteral("friendRow"));
  row->setProperty("userId", u.id);
  row->setAccessibleName(u.displayName());
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 8, 0, 8);
  h->setSpacing(12);
  auto* avatar =
      new ZrAvatar(u.displayName(), u.avatarUrl.value_or(QString()), ZrAvatarOptions{.size = 42, .radius = 21});
  avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
  h->addWidget(avatar);
  auto* name = new ZrLabel(u.displayName(), ZrText::sans({.size = 15, .weight = 500}));
  name->setAttribute(Qt::WA_TransparentForMouseEvents);
  h->addWidget(name, 1);
  h->addWidget(new HomeGlyph(QStringLiteral("chat_bubble"), 20, argb(ZrColors::accentLight)));
  row->onOpen = [self, u] {
    if (self) auto opening = self->_openDirect(u);
  };
  row->onHold = [self, u] {
    if (self) auto deleting = self->_confirmDeleteFriend(u);
  };
  return row;
}

void FriendsPage::_buildRequests() {
  clearRows(_requestRows);
  if (_requestsLoading) {
    _requestRows->addSpacing(60);
    _requestRows->addWidget(new ZrSpinner(22), 0, Qt::AlignHCenter);
    _requestRows->addStretch(1);
    return;
  }
  if (_requests.incoming.isEmpty() && _requests.outgoing.isEmpty()) {
    _requestRows->addWidget(makeEmptyState(new HomeGlyph(QStringLiteral("people"), 56, argb(ZrColors::outline)), zr::tr(QStringLiteral("frd_no_requests"))));
    _requestRows->addStretch(1);
    return;
  }
  QPointer self = this;
  // A request is turned into a user by id and name alone so that _userRow can draw it; the other
  // fields keep their defaults.
  auto asUser = [](const FriendRequest& r) {
    ChatUser u;
    u.id = r.id;
    u.username = r.username;
    return u;
  };
  if (!_requests.incoming.isEmpty()) {
    auto* title = makeSectionTitle(zr::tr(QStringLiteral("frd_incoming")));
    title->setObjectName(QStringLiteral("incomingTitle"));
    _requestRows->addWidget(title);
    for (const FriendRequest& r : std::as_const(_requests.incoming)) {
      auto* buttons = new QWidget;
      auto* bh = new QHBoxLayout(buttons);
      bh->setContentsMargins(0, 0, 0, 0);
      bh->setSpacing(8);
      // Copied for the two click handlers, since r belongs to a list that the next load replaces.
      const qint64 id = r.id;
      QPushButton* accept = makeSmallButton(zr::tr(QStringLiteral("frd_accept")), argb(ZrColors::up));
      accept->setObjectName(QStringLiteral("acceptFriend"));
      // Whose request each button answers: "Accept, Ann".
      const QString who = asUser(r).displayName();
      accept->setAccessibleName(accept->text() + QStringLiteral(", ") + who);
      QObject::connect(accept, &QPushButton::clicked, this, [self, id] {
        if (self) auto a = self->_accept(id);
      });
      QPushButton* reject = makeSmallButton(zr::tr(QStringLiteral("frd_reject")), argb(ZrColors::down));
      reject->setObjectName(QStringLiteral("rejectFriend"));
      reject->setAccessibleName(reject->text() + QStringLiteral(", ") + who);
      QObject::connect(reject, &QPushButton::clicked, this, [self, id] {
        if (self) auto a = self->_reject(id);
      });
      bh->addWidget(accept);
      bh->addWidget(reject);
      QWidget* row = _userRow(asUser(r), buttons, 40);
      row->setObjectName(QStringLiteral("incomingRow"));
      _requestRows->addWidget(row);
    }
    _requestRows->addSpacing(12);
  }
  if (!_requests.outgoing.isEmpty()) {
    auto* title = makeSectionTitle(zr::tr(QStringLiteral("frd_outgoing")));
    title->setObjectName(QStringLiteral("outgoingTitle"));
    _requestRows->addWidget(title);
    for (const FriendRequest& r : std::as_const(_requests.outgoing)) {
      auto* pending = new ZrLabel(zr::tr(QStringLiteral("frd_pending")),
                                  ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 13}));
      QWidget* row = _userRow(asUser(r), pending, 40);
      row->setObjectName(QStringLiteral("outgoingRow"));
      _requestRows->addWidget(row);
    }
  }
  _requestRows->addStretch(1);
}

// The order of the cases matters. A running search hides earlier results, and _searched tells an
// empty result apart from not having searched: both have no rows, but one says nothing was found
// and the other shows the prompt.
void FriendsPage::_buildResults() {
  clearRows(_resultRows);
  if (_searching) {
    _resultRows->addSpacing(60);
    _resultRows->addWidget(new ZrSpinner(22), 0, Qt::AlignHCenter);
  } else if (!_searched) {
    _resultRows->addWidget(makeEmptyState(new HomeGlyph(QStringLiteral("search"), 56, argb(ZrColors::outline)), zr::tr(QStringLiteral("frd_search_prompt"))));
  } else if (_results.isEmpty()) {
    _resultRows->addWidget(makeEmptyState(new HomeGlyph(QStringLiteral("search"), 56, argb(ZrColors::outline)), zr::tr(QStringLiteral("frd_not_found"))));
  } else {
    QPointer self = this;
    for (const ChatUser& u : std::as_const(_results)) {
      QWidget* control = nullptr;
      // The relation decides the control at the end of the row. Any value other than the four
      // named ones, an empty one included, gets the add button.
      const QString& relation = u.relation;
      if (relation == QLatin1String("self")) {
        control = new ZrLabel(zr::tr(QStringLiteral("frd_self")),
                              ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 13}));
      } else if (relation == QLatin1String("friend")) {
        control = new ZrPill(zr::tr(QStringLiteral("frd_tab_friends")), argb(ZrColors::up));
      } else if (relation == QLatin1String("outgoing")) {
        control = new ZrPill(zr::tr(QStringLiteral("frd_sent")), argb(ZrColors::textSecondary));
      } else if (relation == QLatin1String("incoming")) {
        QPushButton* accept = makeSmallButton(zr::tr(QStringLiteral("frd_accept")), argb(ZrColors::up));
        accept->setAccessibleName(accept->text() + QStringLiteral(", ") + u.displayName());
        const qint64 id = u.id;
        QObject::connect(accept, &QPushButton::clicked, this, [self, id] {
          if (self) auto a = self->_accept(id);
        });
        control = accept;
      } else {
        QPushButton* add = makeSmallButton(zr::tr(QStringLiteral("frd_add_friend")), argb(ZrColors::accentLight));
        add->setAccessibleName(add->text() + QStringLiteral(", ") + u.displayName());
        QObject::connect(add, &QPushButton::clicked, this, [self, u] {
          if (self) auto a = self->_sendRequest(u);
        });
        control = add;
      }
      control->setObjectName(QStringLiteral("relation_") + relation);
      _resultRows->addWidget(_userRow(u, control, 42));
    }
  }
  // The stretch takes up the spare height, so a short list stays at the top.
  _resultRows->addStretch(1);
}

}  // namespace zr
