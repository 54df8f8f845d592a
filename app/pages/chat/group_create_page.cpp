/*
 * Builds a screen that takes a name and a choice of friends and asks the server for a new group.
 * The constructor lays out the fixed parts, shows the loading state and starts _load(), which
 * fills _friends. A tap on a row goes through toggle() into _selected, and rebuild() redraws the
 * count, the create button and the list from that state. _create() checks the input, sends it and
 * closes the screen with the new conversation. Both requests are coroutines that can outlive the
 * page, so they check a QPointer after the wait.
 */
#include "pages/chat/group_create_page.h"

#include "core/tr.h"
#include "ui/zr_spinner.h"
#include "ui/zr_screen_frame.h"
#include "ui/zr_text_button.h"
#include "pages/chat/chat_home_ui.h"
#include "ui/navigator.h"
#include "ui/text_styles.h"
#include "ui/toast.h"
#include "ui/zr_avatar.h"
#include "ui/zr_label.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zr {

namespace {

// A tappable row that knows nothing of the friend it shows; _buildList() puts the meaning of the
// tap into onTap.
class PickRow : public QWidget {
 public:
  std::function<void()> onTap;
  PickRow() { setCursor(Qt::PointingHandCursor); }

 protected:
  // The tap counts on release and only inside the row, so dragging off before letting go cancels
  // it. An unset onTap is skipped, since calling an empty std::function throws.
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap) onTap();
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(QPen(withOpacity(ZrColors::outlineVariant, 0.6), 1));
    // Half a pixel up from the bottom edge centres the 1-pixel line on the last pixel row: at
    // height 56 it lies at y 55.5.
    p.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));
  }
};

}  // namespace

// rebuild() touches the count, the button, the spinner and _rows, so it may run only once these
// are made. It runs before _load() so that the loading row is in place during the request.
GroupCreatePage::GroupCreatePage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("GroupCreatePage"));
  QVBoxLayout* body = buildScreenFrame(this, zr::tr(QStringLiteral("grp_create_title")));
  auto* bar = findChild<QWidget*>(QStringLiteral("appBar"));
  _createButton = makeTextButton(zr::tr(QStringLiteral("grp_create")), argb(ZrColors::accentLight), {.size = 15});
  _createButton->setObjectName(QStringLiteral("createButton"));
  QPointer self = this;
  QObject::connect(_createButton, &QPushButton::clicked, this, [self] {
    // Dropping the returned task does not stop the coroutine: QCoro lets it run on to its end.
    if (self) auto creating = self->_create();
  });
  bar->layout()->addWidget(_createButton);
  _createSpinner = new ZrSpinner(18, argb(ZrColors::accentLight));
  _createSpinner->setObjectName(QStringLiteral("createSpinner"));
  _createSpinner->hide();
  bar->layout()->addWidget(_createSpinner);

  auto* fieldRow = new QWidget;
  auto* fr = new QVBoxLayout(fieldRow);
  fr->setContentsMargins(16, 8, 16, 4);
  fr->setSpacing(12);
  _name = makeChatField(zr::tr(QStringLiteral("grp_name_hint")), QStringLiteral("group"));
  _name->setObjectName(QStringLiteral("groupName"));
  fr->addWidget(_name);
  auto* line = new QHBoxLayout;
  line->addWidget(new ZrLabel(zr::tr(QStringLiteral("grp_select_members")),
                              ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 13, .weight = 600})));
  line->addStretch(1);
  _count = new ZrLabel(QString(), ZrText::sans({.color = argb(ZrColors::accentLight), .size = 13, .weight = 600}));
  _count->setObjectName(QStringLiteral("selectedCount"));
  line->addWidget(_count);
  fr->addLayout(line);
  body->addWidget(fieldRow);
  QScrollArea* area = makeScrollList(QMargins(16, 4, 16, 16), &_rows);
  _rows->setSpacing(0);
  body->addWidget(area, 1);
  rebuild();
  auto loading = _load();
}

// A failed request raises no message: _friends keeps what it had, which is nothing on this first
// load, and the list shows its empty line.
QCoro::Task<void> GroupCreatePage::_load() {
  QPointer self = this;
  try {
    const QList<ChatUser> list = co_await ChatApi::friends();
    // The page may have been closed during the wait, so no member may be touched before this
    // check.
    if (!self) co_return;
    _friends = list;
  } catch (...) {
    if (!self) co_return;
  }
  _loading = false;
  rebuild();
}

// With 5 and 8 selected, tapping 5 twice leaves the order 8, 5.
void GroupCreatePage::toggle(qint64 id) {
  // A friend selected again counts from the new selection.
  if (_selected.contains(id)) _selected.removeAll(id);
  else _selected << id;
  rebuild();
}

QCoro::Task<void> GroupCreatePage::_create() {
  // A second call during a request would ask for a second group.
  if (_creating) co_return;
  QPointer self = this;
  const QString name = _name->text().trimmed();
  if (name.isEmpty()) {
    showToast(this, zr::tr(QStringLiteral("grp_enter_name")));
    co_return;
  }
  if (_selected.isEmpty()) {
    showToast(this, zr::tr(QStringLiteral("grp_select_member")));
    co_return;
  }
  _creating = true;
  _refreshButton();
  // A copy, because rows can still be toggled while the request is under way.
  const QList<qint64> members = _selected;
  try {
    const Conversation created = co_await ChatApi::createGroup(name, members);
    if (!self) co_return;
    // _creating stays true on this path, so the button does not come back while the screen closes.
    popScreenWith(created);
  } catch (...) {
    if (!self) co_return;
    _creating = false;
    _refreshButton();
    showToast(this, zr::tr(QStringLiteral("grp_create_failed")));
  }
}

void GroupCreatePage::popScreenWith(const Conversation& created) {
  if (Navigator* nav = Navigator::instance()) nav->pop(this, QVariant::fromValue(created));
}

// Exactly one of the button and the spinner is set visible, chosen by _creating.
void GroupCreatePage::_refreshButton() {
  _createButton->setVisible(!_creating);
  _createButton->setEnabled(!_creating);
  _createSpinner->setVisible(_creating);
}

void GroupCreatePage::rebuild() {
  _count->setText(zr::tr(QStringLiteral("grp_selected")).replace(QStringLiteral("{n}"), QString::number(_selected.size())));
  _refreshButton();
  _buildList();
  emit rebuilt();
}

void GroupCreatePage::_buildList() {
  while (QLayoutItem* item = _rows->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      // A tap reaches here from the row's own mouse handler, so the row is hidden at once but
      // deleted only after that handler has returned.
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  if (_loading) {
    _rows->addSpacing(60);
    _rows->addWidget(new ZrSpinner(22), 0, Qt::AlignHCenter);
  } else if (_friends.isEmpty()) {
    _rows->addSpacing(80);
    auto* none = new ZrLabel(zr::tr(QStringLiteral("grp_no_friends")),
                             ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 14}));
    none->setObjectName(QStringLiteral("noFriends"));
    none->setAlignment(Qt::AlignCenter);
    _rows->addWidget(none);
  } else {
    QPointer self = this;
    for (const ChatUser& u : std::as_const(_friends)) {
      const bool on = _selected.contains(u.id);
      auto* row = new PickRow;
      row->setObjectName(QStringLiteral("friendRow"));
      row->setProperty("userId", u.id);
      row->setProperty("selected", on);
      row->setAccessibleName(u.username);
      auto* h = new QHBoxLayout(row);
      h->setContentsMargins(0, 8, 0, 8);
      h->setSpacing(12);
      // The user name's initial, no picture.
      auto* avatar = new ZrAvatar(u.username, QString(), ZrAvatarOptions{.size = 40, .radius = 20});
      // Lets presses fall through to the row, which holds the tap handler.
      avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
      h->addWidget(avatar);
      auto* name = new ZrLabel(u.username, ZrText::sans({.size = 15, .weight = 500}));
      name->setAttribute(Qt::WA_TransparentForMouseEvents);
      h->addWidget(name, 1);
      h->addWidget(new HomeGlyph(on ? QStringLiteral("check_circle") : QStringLiteral("circle"), 22,
                                 on ? argb(ZrColors::accent) : argb(ZrColors::outline)));
      const qint64 id = u.id;
      row->onTap = [self, id] {
        if (self) self->toggle(id);
      };
      _rows->addWidget(row);
    }
  }
  _rows->addStretch(1);
}

}  // namespace zr
