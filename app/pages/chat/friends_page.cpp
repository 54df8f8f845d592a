#include "pages/chat/friends_page.h"

#include "core/tr.h"
#include "pages/account/account_ui.h"
#include "ui/text_styles.h"
#include "ui/zr_avatar.h"
#include "ui/zr_label.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zr {

FriendsPage::FriendsPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("FriendsPage"));
  QVBoxLayout* body = buildScreenFrame(this, zr::tr(QStringLiteral("frd_title")));
  QScrollArea* area = makeScrollList(QMargins(16, 12, 16, 24), &_rows);
  _rows->setSpacing(6);
  body->addWidget(area, 1);
  _searchDebounce.setSingleShot(true);
  _searchDebounce.setInterval(300);
  rebuild();
  auto friends = _loadFriends();
  auto requests = _loadRequests();
}

FriendsPage::~FriendsPage() { _searchDebounce.stop(); }

QCoro::Task<void> FriendsPage::_loadFriends() {
  QPointer self = this;
  try {
    const QList<ChatUser> list = co_await ChatApi::friends();
    if (!self) co_return;
    _friends = list;
  } catch (...) {
    if (!self) co_return;
  }
  _friendsLoading = false;
  rebuild();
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
  rebuild();
}

void FriendsPage::rebuild() {
  while (QLayoutItem* item = _rows->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  const ZrTextStyle nameStyle = ZrText::sans({.color = argb(ZrColors::text), .size = 14, .weight = 600});
  const ZrTextStyle faint = ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 13});
  if (!_requests.incoming.isEmpty()) {
    _rows->addWidget(makeSectionTitle(zr::tr(QStringLiteral("frd_incoming"))));
    for (const FriendRequest& r : std::as_const(_requests.incoming)) {
      auto* label = new ZrLabel(r.username, nameStyle);
      label->setObjectName(QStringLiteral("requestName"));
      _rows->addWidget(label);
    }
    _rows->addSpacing(12);
  }
  _rows->addWidget(makeSectionTitle(zr::tr(QStringLiteral("frd_tab_friends"))));
  if (_friendsLoading) {
    _rows->addWidget(new ZrSpinner(20), 0, Qt::AlignHCenter);
  } else if (_friends.isEmpty()) {
    _rows->addWidget(new ZrLabel(zr::tr(QStringLiteral("frd_no_friends")), faint));
  }
  for (const ChatUser& u : std::as_const(_friends)) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("friendRow"));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 4, 0, 4);
    h->setSpacing(10);
    h->addWidget(new ZrAvatar(u.displayName(), u.avatarUrl.value_or(QString()), ZrAvatarOptions{.size = 36, .radius = 18}));
    h->addWidget(new ZrLabel(u.displayName(), nameStyle), 1);
    _rows->addWidget(row);
  }
  _rows->addStretch(1);
  emit rebuilt();
}

}  // namespace zr
