/*
 * Fetches the user's drafts and shows each as a card with a publish and a delete button. Loading
 * fills _drafts and clears _loading, and redraw() turns those two into a loading state, an empty
 * text or rows for the body widget. Publishing and deleting change nothing locally: they call the
 * back-end and, once that succeeded, load the whole list again. The requests are coroutines that
 * can outlast the page, so each holds a guarded pointer and tests it after every wait before using
 * members.
 */
#include "pages/community/community_drafts_page.h"

#include "core/tr.h"
#include "frame/routes.h"
#include "ui/zr_screen_frame.h"
#include "pages/community/community_kit.h"
#include "pages/community/community_ui.h"
#include "services/community/community_api.h"
#include "services/net/error_text.h"
#include "ui/text_styles.h"
#include "ui/theme.h"
#include "ui/zr_card.h"
#include "ui/zr_label.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QLabel>

namespace zr {

namespace {


}  // namespace

// Keeps "no title" apart from an empty one: a missing or null value gives nullopt, while a title
// of "" still gives an optional that holds a value.
std::optional<QString> CommunityDraftsPage::publishTitle(const QJsonObject& draft) {
  const QJsonValue t = draft.value(QStringLiteral("title"));
  if (t.isUndefined() || t.isNull()) return std::nullopt;
  return cm::text(t);
}

CommunityDraftsPage::CommunityDraftsPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("CommunityDraftsPage"));
  QVBoxLayout* outer = buildScreenFrame(this, zr::tr(QStringLiteral("cm_drafts")), true);
  if (QLabel* title = cmBarTitle(this)) title->setFont(ZrText::display(16, {.weight = 700}).font());
  _body = new CmBody(this);
  _body->setInsets(QMargins(16, 12, 16, 24), 10);
  outer->addWidget(_body, 1);
  // _loading starts as true, so this first call shows the loading state until _load() has its
  // reply. It needs _body, which is why it follows the layout.
  redraw();
  auto start = _load();
}

// Returns a card without a parent; redraw() hands this method to the body as a row's builder, and
// whoever runs it takes the widget over.
QWidget* CommunityDraftsPage::_card(const QJsonObject& draft) {
  auto* inner = new QWidget;
  auto* col = new QVBoxLayout(inner);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(6);
  const QString title = cm::text(draft.value(QStringLiteral("title")));
  if (!title.isEmpty()) {
    auto* t = new ZrLabel(title, ZrText::sans({.size = 13.5, .weight = 600}), inner);
    t->setObjectName(QStringLiteral("draftTitle"));
    t->setWordWrap(true);
    col->addWidget(t);
  }
  auto* body = new CmClampText(cm::text(draft.value(QStringLiteral("body"))), ZrText::sans({.height = 1.4, .size = 13}), 4, inner);
  body->setObjectName(QStringLiteral("draftBody"));
  col->addWidget(body);
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 2, 0, 0);
  QPointer<CommunityDraftsPage> self(this);
  auto* publish = new QPushButton(zr::tr(QStringLiteral("cm_publish")), inner);
  publish->setObjectName(QStringLiteral("draftPublish"));
  publish->setAccessibleName(publish->text());
  publish->setCursor(Qt::PointingHandCursor);
  publish->setFlat(true);
  publish->setFont(ZrText::sans({.size = 13, .weight = 600}).font());
  {
    QPixmap icon(16, 16);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    paintCmGlyph(p, QStringLiteral("send"), QRectF(0, 0, 16, 16), argb(ZrColors::accentLight));
    p.end();
    publish->setIcon(QIcon(icon));
  }
  publish->setStyleSheet(QStringLiteral("QPushButton{color:%1;border:none;padding:6px 8px;text-align:left;}"
                                        "QPushButton:hover{background:rgba(255,255,255,12);border-radius:8px;}")
                                        .arg(cssColor(ZrColors::accentLight)));
  // The draft is captured by value, so the button acts on the record its card was built from, even
  // after a reload has replaced _drafts.
  connect(publish, &QPushButton::clicked, this, [self, draft] {
    if (self) auto t = self->_publish(draft);
  });
  row->addWidget(publish);
  row->addStretch(1);
  auto* del = new CmGlyphButton(QStringLiteral("delete"), 18, argb(ZrColors::textSecondary), inner);
  del->setObjectName(QStringLiteral("draftDelete"));
  del->setAccessibleName(zr::tr(QStringLiteral("delete")));
  del->setToolTip(zr::tr(QStringLiteral("delete")));
  del->setFixedSize(36, 36);
  connect(del, &QAbstractButton::clicked, this, [self, draft] {
    if (self) auto t = self->_delete(draft);
  });
  row->addWidget(del);
  col->addLayout(row);
  ZrCardOptions o;
  o.padding = QMargins(14, 12, 8, 6);
  auto* card = new ZrCard(inner, o);
  card->setObjectName(QStringLiteral("draftCard"));
  return card;
}

// Loading is tested before emptiness, because _drafts is also empty before the first reply and the
// page would otherwise claim there are no drafts.
void CommunityDraftsPage::redraw() {
  if (_loading) {
    _body->showLoading();
    return;
  }
  if (_drafts.isEmpty()) {
    _body->showText(zr::tr(QStringLiteral("cm_no_drafts")), QStringLiteral("emptyText"));
    return;
  }
  QList<CmRow> rows;
  for (const QJsonValue& v : std::as_const(_drafts)) {
    const QJsonObject draft = v.toObject();
    // The builder holds its own copy of the draft, since the loop's variable ends with this pass
    // and the builder may run later.
    rows.append({cmRecordKey(draft), cmRecordStamp(draft), [this, draft] { return _card(draft); }, {}});
  }
  _body->showRows(rows);
  _body->scrollArea()->setObjectName(QStringLiteral("draftList"));
}

// Does not set _loading again, so a reload after publishing or deleting leaves the old rows on
// screen until the reply is there. If the request fails, _drafts keeps its former content.
QCoro::Task<void> CommunityDraftsPage::_load() {
  QPointer<CommunityDraftsPage> self(this);
  try {
    const QJsonArray reply = co_await CommunityApi::drafts();
    if (!self) co_return;
    _drafts = reply;
  } catch (...) {
    if (!self) co_return;
  }
  _loading = false;
  redraw();
}

// Takes the draft by value because the coroutine goes on after the click handler that called it
// has returned.
QCoro::Task<void> CommunityDraftsPage::_publish(QJsonObject draft) {
  QPointer<CommunityDraftsPage> self(this);
  // A draft without a numeric id cannot be published.
  if (!draft.value(QStringLiteral("id")).isDouble()) co_return;
  const qint64 id = cm::id(draft.value(QStringLiteral("id")));
  const QString body = cm::text(draft.value(QStringLiteral("body")));
  const QJsonValue kindValue = draft.value(QStringLiteral("kind"));
  // A draft without a kind, or with null, is published as "short"; any other value is passed on as
  // text.
  const QString kind = kindValue.isUndefined() || kindValue.isNull() ? QStringLiteral("short") : cm::text(kindValue);
  const std::optional<QString> title = publishTitle(draft);
  try {
    co_await CommunityApi::updatePost(id, body, kind, title);
  } catch (...) {
    const std::exception_ptr e = std::current_exception();
    if (!self) co_return;
    showSubmissionMessage(this, errorText(e, ErrorWording::retryLater()));
    // A failed publish shows its error and stops here, leaving the list untouched so the user can
    // try again.
    co_return;
  }
  if (!self) co_return;
  showSubmissionMessage(this, zr::tr(QStringLiteral("cm_pending_review")));
  // The list is asked for again instead of dropping the card here, so it shows what the back-end
  // now holds.
  co_await _load();
}

QCoro::Task<void> CommunityDraftsPage::_delete(QJsonObject draft) {
  QPointer<CommunityDraftsPage> self(this);
  // An id that is no JSON number, such as the string "12", ends the call with no request and no
  // message.
  if (!draft.value(QStringLiteral("id")).isDouble()) co_return;
  const qint64 id = cm::id(draft.value(QStringLiteral("id")));
  try {
    co_await CommunityApi::deletePost(id);
  } catch (...) {
    const std::exception_ptr e = std::current_exception();
    if (!self) co_return;
    showSubmissionMessage(this, errorText(e, ErrorWording::retryLater()));
    co_return;
  }
  if (!self) co_return;
  co_await _load();
}

// The route's argument is ignored, and each call builds a new page that starts its own load.
void registerCommunityDraftsPage() {
  Routes::registerScreen(QStringLiteral("CommunityDraftsPage"),
                         [](const QVariant&) -> QWidget* { return new CommunityDraftsPage; });
}

}  // namespace zr
