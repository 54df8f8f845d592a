#include "pages/chat/blocked_users_page.h"

#include "core/tr.h"
#include "frame/routes.h"
#include "pages/account/account_ui.h"
#include "pages/chat/chat_ui.h"
#include "services/chat/chat_api.h"
#include "ui/text_styles.h"
#include "ui/toast.h"
#include "ui/zr_card.h"
#include "ui/zr_label.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace zr {

BlockedUsersPage::BlockedUsersPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("BlockedUsersPage"));
  QVBoxLayout* body = buildScreenFrame(this, zr::tr(QStringLiteral("blocked_users")));
  _body = new QStackedWidget(this);
  body->addWidget(_body, 1);
  rebuild();
  auto loading = _load();  // started, not awaited
}

BlockedUsersPage::~BlockedUsersPage() = default;

QCoro::Task<void> BlockedUsersPage::_load() {
  QPointer self = this;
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
  std::exception_ptr error;
  try {
    const QJsonObject answer = co_await ChatApi::unblockUser(id);
    Q_UNUSED(answer);
  } catch (...) {
    error = std::current_exception();
  }
  if (!self) co_return;
  if (error) {
    showToast(this, chatErrorText(error), true);
    co_return;
  }
  showToast(this, zr::tr(QStringLiteral("unblock_done")));
  co_await _load();
}

void BlockedUsersPage::rebuild() {
  while (_body->count() > 0) {
    QWidget* w = _body->widget(0);
    _body->removeWidget(w);
    w->hide();
    w->deleteLater();
  }
  QWidget* shown = nullptr;
  if (_loading) {
    shown = new QWidget;
    auto* l = new QVBoxLayout(shown);
    l->addWidget(new ZrSpinner(24), 0, Qt::AlignCenter);
    shown->setObjectName(QStringLiteral("loading"));
  } else if (_failed) {
    QPointer self = this;
    shown = makeFailureView(zr::tr(QStringLiteral("load_failed")),
                            zr::tr(QStringLiteral("common_retry")), [self] {
                              if (self) auto reload = self->_load();  // started, not awaited
                            });
  } else if (_blocked.isEmpty()) {
    auto* empty = new ZrLabel(zr::tr(QStringLiteral("blocked_empty")),
                              ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 14}));
    empty->setAlignment(Qt::AlignCenter);
    empty->setObjectName(QStringLiteral("emptyText"));
    shown = empty;
  } else {
    QVBoxLayout* rows = nullptr;
    QScrollArea* area = makeScrollList(QMargins(16, 16, 16, 24), &rows);
    rows->setSpacing(8);
    area->setObjectName(QStringLiteral("blockedList"));
    QPointer self = this;
    for (const BlockedUser& user : std::as_const(_blocked)) {
      auto* inner = new QWidget;
      auto* h = new QHBoxLayout(inner);
      h->setContentsMargins(4, 0, 0, 0);
      auto* name = new ZrLabel(user.displayName(),
                               ZrText::sans({.color = argb(ZrColors::text), .size = 14, .weight = 600}));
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
          "QPushButton{color:#82A4FF;border:none;padding:6px 10px;}"
          "QPushButton:hover{background:rgba(255,255,255,12);border-radius:8px;}"));
      QObject::connect(button, &QPushButton::clicked, button, [self, user] {
        if (self) auto unblocking = self->_unblock(user);  // started, not awaited
      });
      h->addWidget(button);
      auto* card = new ZrCard(inner, {.padding = QMargins(16, 6, 6, 6)});
      card->setObjectName(QStringLiteral("blockedRow"));
      rows->addWidget(card);
    }
    rows->addStretch(1);
    shown = area;
  }
  _body->addWidget(shown);
  _body->setCurrentWidget(shown);
  emit rebuilt();
}

void registerBlockedUsersPage() {
  Routes::registerScreen(QStringLiteral("BlockedUsersPage"),
                         [](const QVariant&) -> QWidget* { return new BlockedUsersPage; });
}

}  // namespace zr
