/*
 * Lists the user's appeals and lets them file a new one through a dialog. _load fetches the
 * records and redraw shows them; the floating button leads through _createOnce, which admits one
 * filing at a time, to _create, which asks, sends and then either reloads the list or opens the
 * dialog again. Since the page can be closed during any wait, the coroutines hold a QPointer to it
 * and test that before touching members again.
 */
#include "pages/community/community_appeals_page.h"

#include "core/tr.h"
#include "frame/routes.h"
#include "ui/zr_dialog.h"
#include "ui/zr_fab.h"
#include "ui/zr_screen_frame.h"
#include "pages/community/community_kit.h"
#include "pages/community/community_ui.h"
#include "services/community/community_api.h"
#include "services/net/api.h"
#include "services/net/error_text.h"
#include "ui/text_styles.h"
#include "ui/theme.h"
#include "ui/zr_card.h"
#include "ui/zr_label.h"

#include <QJsonObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QDialog>

namespace zr {

namespace {

// Result code of the submit button; it has to differ from the 0 given to cancel.
constexpr int kSubmitAppeal = 1;

}  // namespace

// The decision is added only when it has text: a status of "closed" with the decision "upheld"
// ends in "closed · upheld", without one just in "closed".
QString CommunityAppealsPage::statusLine(const QJsonObject& appeal) {
  QString line = zr::tr(QStringLiteral("svc_status")) + QStringLiteral(": ") + cm::text(appeal.value(QStringLiteral("status")));
  const QString decision = cm::text(appeal.value(QStringLiteral("decision")));
  if (!decision.isEmpty()) line += QStringLiteral(" · ") + decision;
  return line;
}

CommunityAppealsPage::CommunityAppealsPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("CommunityAppealsPage"));
  QVBoxLayout* outer = buildScreenFrame(this, zr::tr(QStringLiteral("cm_appeals")), true);
  _body = new CmBody(this);
  // The 96 px at the bottom let the last card scroll clear of the floating button.
  _body->setInsets(QMargins(16, 12, 16, 96), 8);
  outer->addWidget(_body, 1);
  _newButton = makeFab(this, &paintCmGlyph, QStringLiteral("gavel"), zr::tr(QStringLiteral("cm_appeal_new")), QStringLiteral("newAppeal"));
  QPointer<CommunityAppealsPage> self(this);
  connect(_newButton, &QPushButton::clicked, this, [self] {
    if (self) auto t = self->_createOnce();
  });
  // Has to follow the creation of _newButton, which redraw raises.
  redraw();
  auto start = _load();
}

namespace {

QWidget* appealCard(const QJsonObject& a) {
  auto* inner = new QWidget;
  auto* c = new QVBoxLayout(inner);
  c->setContentsMargins(0, 0, 0, 0);
  c->setSpacing(6);
  auto* reason = new CmClampText(cm::text(a.value(QStringLiteral("reason"))), ZrText::sans({.height = 1.4, .size = 13}), 3, inner);
  reason->setObjectName(QStringLiteral("appealReason"));
  c->addWidget(reason);
  auto* status = new ZrLabel(CommunityAppealsPage::statusLine(a), ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 12}), inner);
  status->setObjectName(QStringLiteral("appealStatus"));
  status->setWordWrap(true);
  c->addWidget(status);
  ZrCardOptions o;
  o.padding = QMargins(14, 12, 14, 12);
  auto* card = new ZrCard(inner, o);
  card->setObjectName(QStringLiteral("appealCard"));
  return card;
}

}  // namespace

void CommunityAppealsPage::redraw() {
  if (_loading) {
    _body->showLoading();
  } else if (_appeals.isEmpty()) {
    _body->showText(zr::tr(QStringLiteral("cm_no_appeals")), QStringLiteral("emptyText"));
  } else {
    QList<CmRow> rows;
    for (const QJsonValue& v : std::as_const(_appeals)) {
      const QJsonObject a = v.toObject();
      rows.append({cmRecordKey(a), cmRecordStamp(a), [a] { return appealCard(a); }, {}});
    }
    _body->showRows(rows);
    _body->scrollArea()->setObjectName(QStringLiteral("appealList"));
  }
  // Keeps the button above the body in the stacking order after the content has changed.
  _newButton->raise();
}

QCoro::Task<void> CommunityAppealsPage::_load() {
  QPointer<CommunityAppealsPage> self(this);
  try {
    const QJsonArray reply = co_await CommunityApi::appeals();
    if (!self) co_return;
    _appeals = reply;
  } catch (...) {
    // Errors are swallowed and the earlier appeals stay. This matters after a filing too, where a
    // failed reload must not empty the list.
    if (!self) co_return;
  }
  _loading = false;
  redraw();
}

// Holds _creating and the disabled button over the whole of _create, including dialogs reopened
// after a refusal, so a second click can't open a second dialog.
QCoro::Task<void> CommunityAppealsPage::_createOnce() {
  if (_creating) co_return;
  QPointer<CommunityAppealsPage> self(this);
  _creating = true;
  _newButton->setEnabled(false);
  QCoro::Task<void> creating = _create();
  co_await std::move(creating);
  if (!self) co_return;
  _creating = false;
  _newButton->setEnabled(true);
}

QCoro::Task<void> CommunityAppealsPage::_create() {
  QPointer<CommunityAppealsPage> self(this);
  auto* dialog = new ZrDialog(this, zr::tr(QStringLiteral("cm_appeal_new")));
  dialog->setObjectName(QStringLiteral("appealDialog"));
  dialog->setMinimumWidth(440);
  CmField reason = makeCmField(dialog, QStringLiteral("appealField"), zr::tr(QStringLiteral("cm_appeal_hint")), kReasonLimit, 5);
  dialog->body()->addWidget(reason.box);
  // The kept text serves one reopening and is cleared at once, so the next new appeal starts with
  // an empty field.
  if (_keptReason) {
    reason.setText(*_keptReason);
    _keptReason.reset();
  }
  QAbstractButton* cancel = dialog->addButton(zr::tr(QStringLiteral("cancel")), 0);
  cancel->setObjectName(QStringLiteral("appealCancel"));
  cancel->setStyleSheet(cancel->styleSheet() + QStringLiteral("QPushButton{color:%1;}")
      .arg(cssColor(ZrColors::textSecondary)));
  QAbstractButton* submit = dialog->addButton(zr::tr(QStringLiteral("submit")), kSubmitAppeal);
  submit->setObjectName(QStringLiteral("appealSubmit"));
  QString typed;
  // The text is copied out as the dialog finishes, so nothing has to be read from the field after
  // the wait. typed lives in the coroutine's frame, which keeps the reference valid while it is
  // suspended.
  connect(dialog, &QDialog::finished, this, [&typed, reason] { typed = reason.text(); });
  const int result = co_await ZrDialog::ask(dialog);
  // self is tested first, as the page may have gone while the dialog was open. Cancelling drops
  // the text.
  if (!self || result != kSubmitAppeal) co_return;
  const QString text = typed.trimmed();
  // An entry of nothing but blanks is treated like a cancel: nothing is sent and no message
  // appears.
  if (text.isEmpty()) co_return;
  // The exception is carried out of the handler because C++ doesn't allow co_await inside a catch
  // block, and both ways of dealing with it have to wait.
  std::exception_ptr failure;
  try {
    co_await CommunityApi::createAppeal(text);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure) {
    showSubmissionMessage(this, errorText(failure, ErrorWording::retryLater()));
    // A refusal brings the dialog back with what was typed. Without an
    // answer the request may have gone through: the list is read back
    // instead of offering to send it again.
    if (!cm::refusedByServer(failure)) {
      co_await _load();
      co_return;
    }
    // The text is kept as typed, not trimmed. _create is called directly because _createOnce would
    // return at once with _creating still set; each refusal nests one more round until the appeal
    // is sent or cancelled.
    _keptReason = typed;
    co_await _create();
    co_return;
  }
  // Reads the list back so that it includes the new appeal as the server holds it.
  co_await _load();
}

void registerCommunityAppealsPage() {
  Routes::registerScreen(QStringLiteral("CommunityAppealsPage"),
                         [](const QVariant&) -> QWidget* { return new CommunityAppealsPage; });
}

}  // namespace zr
