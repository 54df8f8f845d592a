#include "pages/chat/group_info_page.h"

#include "core/tr.h"
#include "pages/account/account_ui.h"
#include "services/account/auth_store.h"
#include "ui/text_styles.h"
#include "ui/zr_label.h"

#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zr {

GroupInfoPage::GroupInfoPage(Conversation conversation, QWidget* parent)
    : QWidget(parent), _conversation(std::move(conversation)) {
  setObjectName(QStringLiteral("GroupInfoPage"));
  _name = _conversation.displayName();
  QVBoxLayout* body = buildScreenFrame(this, zr::tr(QStringLiteral("grp_info_title")));
  QScrollArea* area = makeScrollList(QMargins(16, 12, 16, 24), &_rows);
  _rows->setSpacing(6);
  body->addWidget(area, 1);
  rebuild();
  auto loading = _load();
}

bool GroupInfoPage::_isAdmin() const {
  const qint64 me = AuthStore::instance().id().value_or(-1);
  for (const GroupMember& m : _members)
    if (m.id == me && (m.role == QLatin1String("owner") || m.role == QLatin1String("admin"))) return true;
  return false;
}

QCoro::Task<void> GroupInfoPage::_load() {
  QPointer self = this;
  const qint64 id = _conversation.id;
  try {
    const QList<GroupMember> list = co_await ChatApi::members(id);
    if (!self) co_return;
    _members = list;
    _loading = false;
    _error = false;
    rebuild();
    if (_isAdmin()) auto joins = _loadJoinRequests();  // not awaited
  } catch (...) {
    if (!self) co_return;
    _loading = false;
    _error = true;
    rebuild();
  }
}

QCoro::Task<void> GroupInfoPage::_loadJoinRequests() {
  QPointer self = this;
  const qint64 id = _conversation.id;
  try {
    const QJsonArray list = co_await ChatApi::joinRequests(id);
    if (!self) co_return;
    _joinRequests = list;
    rebuild();
  } catch (...) {
    // Ignored.
  }
}

void GroupInfoPage::rebuild() {
  while (QLayoutItem* item = _rows->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  auto* title = new ZrLabel(_name, ZrText::sans({.color = argb(ZrColors::text), .size = 18, .weight = 700}));
  title->setObjectName(QStringLiteral("groupName"));
  _rows->addWidget(title);
  _rows->addSpacing(8);
  if (_loading) {
    _rows->addWidget(new ZrSpinner(20), 0, Qt::AlignHCenter);
  } else if (_error) {
    _rows->addWidget(new ZrLabel(zr::tr(QStringLiteral("load_failed")),
                                 ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 13})));
  } else {
    _rows->addWidget(makeSectionTitle(zr::tr(QStringLiteral("grp_members"))));
    for (const GroupMember& m : std::as_const(_members)) {
      QString line = m.displayName();
      if (m.isOwner()) line += QStringLiteral("  · ") + zr::tr(QStringLiteral("grp_owner"));
      auto* label = new ZrLabel(line, ZrText::sans({.color = argb(ZrColors::text), .size = 14}));
      label->setObjectName(QStringLiteral("memberRow"));
      _rows->addWidget(label);
    }
    if (!_joinRequests.isEmpty()) {
      _rows->addSpacing(12);
      _rows->addWidget(makeSectionTitle(zr::tr(QStringLiteral("grp_join_requests"))));
      for (const QJsonValue& r : std::as_const(_joinRequests)) {
        const QJsonObject user = r.toObject().value(QStringLiteral("user")).toObject();
        const QString nick = user.value(QStringLiteral("nickname")).toString();
        auto* label = new ZrLabel(nick.isEmpty() ? user.value(QStringLiteral("username")).toString() : nick,
                                  ZrText::sans({.color = argb(ZrColors::text), .size = 14}));
        label->setObjectName(QStringLiteral("joinRequestRow"));
        _rows->addWidget(label);
      }
    }
  }
  _rows->addStretch(1);
  emit rebuilt();
}

}  // namespace zr
