#include "pages/chat/group_create_page.h"

#include "core/tr.h"
#include "pages/account/account_ui.h"
#include "ui/text_styles.h"
#include "ui/zr_label.h"

#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zr {

GroupCreatePage::GroupCreatePage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("GroupCreatePage"));
  QVBoxLayout* body = buildScreenFrame(this, zr::tr(QStringLiteral("grp_create_title")));
  QScrollArea* area = makeScrollList(QMargins(16, 12, 16, 24), &_rows);
  _rows->setSpacing(6);
  body->addWidget(area, 1);
  rebuild();
  auto loading = _load();
}

QCoro::Task<void> GroupCreatePage::_load() {
  QPointer self = this;
  try {
    const QList<ChatUser> list = co_await ChatApi::friends();
    if (!self) co_return;
    _friends = list;
  } catch (...) {
    if (!self) co_return;
  }
  _loading = false;
  rebuild();
}

void GroupCreatePage::rebuild() {
  while (QLayoutItem* item = _rows->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  if (_loading) {
    _rows->addWidget(new ZrSpinner(20), 0, Qt::AlignHCenter);
  } else if (_friends.isEmpty()) {
    _rows->addWidget(new ZrLabel(zr::tr(QStringLiteral("grp_no_friends")),
                                 ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 13})));
  }
  for (const ChatUser& u : std::as_const(_friends)) {
    auto* label = new ZrLabel(u.displayName(), ZrText::sans({.color = argb(ZrColors::text), .size = 14}));
    label->setObjectName(QStringLiteral("friendRow"));
    _rows->addWidget(label);
  }
  _rows->addStretch(1);
  emit rebuilt();
}

}  // namespace zr
