/*
 * Loads the account's blocked users and shows them as a list, or one of three views in its place:
 * a spinner, a failure with a retry, or an empty text. _load sets the fields and calls rebuild,
 * which works out from _loading, _failed and _blocked alone what to show. A successful unblock
 * doesn't edit the list itself but ends in a new _load, so the rows come from the service's
 * answers.
 */
#include "pages/chat/blocked_users_page.h"

#include "core/tr.h"
#include "frame/routes.h"
#include "ui/zr_spinner.h"
#include "ui/zr_screen_frame.h"
#include "pages/chat/chat_ui.h"
#include "services/chat/chat_api.h"
#include "services/net/error_text.h"
#include "ui/lazy_row_list.h"
#include "ui/text_styles.h"
#include "ui/theme.h"
#include "ui/toast.h"
#include "ui/zr_card.h"
#include "ui/zr_label.h"
#include "ui/zr_states.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace zr {

BlockedUsersPage::BlockedUsersPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("BlockedUsersPage"));
  QVBoxLayout* body = buildScreenFrame(this, zr::tr(QStringLiteral("blocked_users")));
  _body = new QStackedWidget(this);
  body->addWidget(_body, 1);
  // The list is built once; a change of the users updates it in place
  // (rows in view only), keeping the scroll position and the focus.
  _list = new LazyRowList;
  _list->setObjectName(QStringLiteral("blockedList"));
  _list->setInsets(QMargins(16, 16, 16, 24));
  _list->setSpacing(8);
  _list->rowHeight = [this](int, int width) {
    // Every row is taken to be as tall as one built for an empty user, so a row's height must not
    // depend on its user. The measure is kept until the width changes; the initial width of -1
    // makes the first call measure.
    if (width != _rowHeightWidth) {
      std::unique_ptr<QWidget> probe(_row(BlockedUser{}));
      _rowHeight = LazyRowList::heightOf(probe.get(), width);
      _rowHeightWidth = width;
    }
    return _rowHeight;
  };
  _list->buildRow = [this](int index) { return _row(_blocked.at(index)); };
  _body->addWidget(_list);
  rebuild();
  auto loading = _load();  // started, not awaited
}

BlockedUsersPage::~BlockedUsersPage() = default;

QCoro::Task<void> BlockedUsersPage::_load() {
  QPointer self = this;
  // Each load takes a new number, and after the wait only the newest may write. If load 1 is still
  // out when an unblock starts load 2, the answer to 1 finds 2 in _generation and is dropped,
  // leaving _loading set for load 2 to clear.
  const quint64 generation = ++_generation;
  _loading = true;
  rebuild();
  QList<BlockedUser> list;
  bool failed = false;
  try {
    list = co_await ChatApi::blockedUsers();
  } catch (...) {
    failed = true;
  }
  // self comes first: _generation is a member and can't be read once the page is gone.
  if (!self || generation != _generation) co_return;
  _loading = false;
  _failed = failed;
  // A failed read keeps nothing from before: the failure view replaces the list.
  _blocked = failed ? QList<BlockedUser>() : list;
  rebuild();
}

QCoro::Task<void> BlockedUsersPage::_unblock(BlockedUser user) {
  QPointer self = this;
  const qint64 id = user.userId;
  if (_unblocking.contains(id)) co_return;
  // Entered before the first wait, so a second tap finds it. A failure takes it out again to let
  // the user retry; a success keeps it until the reload below has returned.
  _unblocking.insert(id);
  std::exception_ptr error;
  try {
    const QJsonObject answer = co_await ChatApi::unblockUser(id);
    Q_UNUSED(answer);
  } catch (...) {
    error = std::current_exception();
  }
  if (!self) co_return;
  if (error) {
    _unblocking.remove(id);
    showToast(this, errorText(error, ErrorWording::detailedMessages()), true);
    co_return;
  }
  showToast(this, zr::tr(QStringLiteral("unblock_done")));
  co_await _load();
  if (self) _unblocking.remove(id);
}

void BlockedUsersPage::rebuild() {
  // A reload keeps the rows shown until its answer replaces them; the
  // spinner shows only while there is nothing to list yet.
  const bool listed = !_failed && !_blocked.isEmpty();
  _list->setCount(listed ? int(_blocked.size()) : 0);
  QString state;
  // Loading wins over failed: during a retry _failed is still true from the last load, yet the
  // spinner shows.
  if (!listed) state = _loading ? QStringLiteral("loading") : _failed ? QStringLiteral("failed") : QStringLiteral("empty");
  if (_state && _state->property("state").toString() != state) {
    _body->removeWidget(_state);
    _state->hide();
    // The retry button lives in this view and its click leads here through _load, so the view
    // can't be deleted on the spot.
    _state->deleteLater();
    _state = nullptr;
  }
  if (!listed && !_state) {
    if (_loading) {
      _state = new QWidget;
      auto* l = new QVBoxLayout(_state);
      l->addWidget(new ZrSpinner(24), 0, Qt::AlignCenter);
      _state->setObjectName(QStringLiteral("loading"));
    } else if (_failed) {
      QPointer self = this;
      _state = makeFailureView(zr::tr(QStringLiteral("load_failed")), zr::tr(QStringLiteral("common_retry")), [self] {
        if (self) auto reload = self->_load();  // started, not awaited
      });
    } else {
      auto* empty = new ZrLabel(zr::tr(QStringLiteral("blocked_empty")),
                                ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 14}));
      empty->setAlignment(Qt::AlignCenter);
      empty->setObjectName(QStringLiteral("emptyText"));
      _state = empty;
    }
    _state->setProperty("state", state);
    _body->addWidget(_state);
  }
  _body->setCurrentWidget(listed ? static_cast<QWidget*>(_list) : _state);
  emit rebuilt();
}

QWidget* BlockedUsersPage::_row(const BlockedUser& user) {
  auto* inner = new QWidget;
  auto* h = new QHBoxLayout(inner);
  h->setContentsMargins(4, 0, 0, 0);
  auto* name =
      new ZrLabel(user.displayName(), ZrText::sans({.color = argb(ZrColors::text), .size = 14, .weight = 600}));
  name->setObjectName(QStringLiteral("blockedName"));
  h->addWidget(name, 1);
  const QString label = zr::tr(QStringLiteral("unblock"));
  auto* button = new QPushButton(label);
  button->setObjectName(QStringLiteral("unblockButton"));
  button->setAccessibleName(label);
  button->setCursor(Qt::PointingHandCursor);
  button->setFlat(true);
  button->setFont(ZrText::sans({.size = 13, .weight = 600}).font());
  button->setStyleSheet(QStringLiteral(
      "QPushButton{color:%1;border:none;padding:6px 10px;}"
      "QPushButton:hover{background:rgba(255,255,255,12);border-radius:8px;}").arg(cssColor(ZrColors::accentLight)));
  QPointer self = this;
  // The user is copied, as _blocked may be replaced while the row stands; the button as context
  // ends the connection with the row.
  QObject::connect(button, &QPushButton::clicked, button, [self, user] {
    if (self) auto unblocking = self->_unblock(user);  // started, not awaited
  });
  h->addWidget(button);
  auto* card = new ZrCard(inner, {.padding = QMargins(16, 6, 6, 6)});
  card->setObjectName(QStringLiteral("blockedRow"));
  card->setAccessibleName(user.displayName());
  return card;
}

void registerBlockedUsersPage() {
  Routes::registerScreen(QStringLiteral("BlockedUsersPage"),
                         [](const QVariant&) -> QWidget* { return new BlockedUsersPage; });
}

}  // namespace zr
