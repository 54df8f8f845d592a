/*
 * Shows a list of announcements as cards and loads it again when the list is pulled. Both the
 * constructor and the pull run _load, which stores the reply in _announcements and calls redraw;
 * redraw then picks between the loading view, a text for an empty list and the cards. _loading
 * starts true and is only ever cleared, so a later refresh leaves the present cards in place until
 * the answer comes.
 */
#include "pages/community/community_announcements_page.h"

#include "core/tr.h"
#include "frame/routes.h"
#include "ui/zr_screen_frame.h"
#include "pages/community/community_kit.h"
#include "pages/community/community_ui.h"
#include "services/community/community_api.h"
#include "ui/pull_refresh_list.h"
#include "ui/text_styles.h"
#include "ui/theme.h"
#include "ui/zr_card.h"
#include "ui/zr_label.h"

#include <QHBoxLayout>
#include <QJsonObject>
#include <QVBoxLayout>
#include <QLabel>

namespace zr {

namespace {


}  // namespace

PullRefreshList* CommunityAnnouncementsPage::list() const { return _list; }

CommunityAnnouncementsPage::CommunityAnnouncementsPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("CommunityAnnouncementsPage"));
  QVBoxLayout* outer = buildScreenFrame(this, zr::tr(QStringLiteral("cm_announcements")), true);
  if (QLabel* title = cmBarTitle(this)) title->setFont(ZrText::display(16, {.weight = 700}).font());
  QPointer<CommunityAnnouncementsPage> self(this);
  // The page may be gone when the body calls this, hence the check before it is used.
  _body = new CmBody(this, [self]() -> QCoro::Task<void> {
    if (self) co_await self->_load();
  });
  _body->setInsets(QMargins(16, 12, 16, 24), 10);
  outer->addWidget(_body, 1);
  redraw();
  // A QCoro task starts running when called and goes on after its handle is destroyed, so start
  // need not be kept.
  auto start = _load();
}

namespace {

// The card is returned without a parent, so the caller has to take it over. Only the body text can
// be selected with the mouse.
QWidget* announcementCard(const QJsonObject& a) {
  auto* inner = new QWidget;
  auto* col = new QVBoxLayout(inner);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(8);
  auto* head = new QHBoxLayout;
  head->setSpacing(8);
  head->addWidget(new CmGlyph(QStringLiteral("megaphone"), 18, argb(ZrColors::accentLight), inner));
  auto* title = new ZrLabel(cm::text(a.value(QStringLiteral("title"))), ZrText::sans({.size = 14, .weight = 700}), inner);
  title->setObjectName(QStringLiteral("announcementTitle"));
  title->setWordWrap(true);
  head->addWidget(title, 1);
  col->addLayout(head);
  auto* body = new ZrLabel(cm::text(a.value(QStringLiteral("body"))), ZrText::sans({.height = 1.5, .size = 13}), inner);
  body->setObjectName(QStringLiteral("announcementBody"));
  body->setWordWrap(true);
  body->setTextInteractionFlags(Qt::TextSelectableByMouse);
  col->addWidget(body);
  ZrCardOptions o;
  o.padding = QMargins(14, 12, 14, 14);
  o.color = argb(ZrColors::surface);
  o.borderColor = withOpacity(ZrColors::accent, 0.3);
  o.radius = 10;
  auto* card = new ZrCard(inner, o);
  card->setObjectName(QStringLiteral("announcementCard"));
  return card;
}

}  // namespace

void CommunityAnnouncementsPage::redraw() {
  // Tested before emptiness, because the list is also empty until the first answer and would
  // otherwise be announced as having no entries.
  if (_loading) {
    _body->showLoading();
    return;
  }
  if (_announcements.isEmpty()) {
    // No pull on the empty text.
    _body->showText(zr::tr(QStringLiteral("cm_no_announcements")), QStringLiteral("emptyText"));
    return;
  }
  QList<CmRow> rows;
  for (const QJsonValue& v : std::as_const(_announcements)) {
    const QJsonObject a = v.toObject();
    // The builder holds its own copy of the record, so it can still run after _announcements has
    // been replaced.
    rows.append({cmRecordKey(a), cmRecordStamp(a), [a] { return announcementCard(a); }, {}});
  }
  _body->showRows(rows);
  // Fetched after showRows, as the scroll area belongs to what is shown at that moment. It must be
  // a PullRefreshList here, since the result is used without a test.
  _list = qobject_cast<PullRefreshList*>(_body->scrollArea());
  _list->setObjectName(QStringLiteral("announcementList"));
}

QCoro::Task<void> CommunityAnnouncementsPage::_load() {
  QPointer<CommunityAnnouncementsPage> self(this);
  try {
    const QJsonArray reply = co_await CommunityApi::announcements();
    if (!self) co_return;
    _announcements = reply;
  } catch (...) {
    // A failed load is silent and keeps the earlier announcements; if the first one fails, the
    // page shows the empty text.
    if (!self) co_return;
  }
  _loading = false;
  redraw();
}

void registerCommunityAnnouncementsPage() {
  Routes::registerScreen(QStringLiteral("CommunityAnnouncementsPage"),
                         [](const QVariant&) -> QWidget* { return new CommunityAnnouncementsPage; });
}

}  // namespace zr
