/*
 * Lets the user edit the anti-phishing code and stores it through AuthStore. The field starts with
 * the code AuthStore holds; a click on the save button starts a coroutine that stores the new
 * code, refreshes the profile and then closes the screen, or shows a toast and keeps the screen
 * open on failure.
 */
#include "pages/account/anti_phishing_page.h"

#include "ui/char_limit.h"
#include "ui/theme.h"
#include "ui/toast.h"
#include "core/tr.h"
#include "ui/zr_label.h"
#include "frame/routes.h"
#include "services/net/api.h"
#include "services/account/auth_store.h"
#include "pages/account/auth_form.h"

#include <QPointer>
#include <QVBoxLayout>

namespace zr {

AntiPhishingPage::AntiPhishingPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("AntiPhishingPage"));
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, argb(ZrColors::surfaceLowest));
  setPalette(pal);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  _bar = new TitleBar(this, zr::tr(QStringLiteral("ap_title")), this);
  outer->addWidget(_bar);
  // centredColumn adds its scroll area to the page's layout, so that layout must exist by now and
  // hold the title bar already; in the other order the bar would end up below the form.
  QWidget* column = centredColumn(this, 560, ZrColors::surfaceLowest);
  auto* col = new QVBoxLayout(column);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);

  auto* hint = new ZrLabel(zr::tr(QStringLiteral("ap_hint")),
                           ZrText::sans({.color = argb(ZrColors::textSecondary), .height = 1.5, .size = 13}),
                           column);
  hint->setWordWrap(true);
  col->addWidget(hint);
  col->addSpacing(18);

  _ctrl = new AuthField(zr::tr(QStringLiteral("ap_input")), LineIcon::Shield, false, column);
  // With no code set the field starts empty and shows its hint.
  _ctrl->setText(AuthStore::instance().antiPhishingCode().value_or(QString()));
  col->addWidget(_ctrl);
  col->addSpacing(4);
  _counter = new ZrLabel({}, ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 12}), column);
  _counter->setAlignment(Qt::AlignRight);
  col->addWidget(_counter);
  // Counted in user-perceived characters; the field takes no more.
  new CharLimit(_ctrl, kMaxLength, _counter);
  col->addSpacing(20);

  _save = new FormButton(zr::tr(QStringLiteral("save")), FormButton::Kind::Save, column);
  connect(_save, &QPushButton::clicked, this, [this] { (void)_submit(); });
  col->addWidget(_save);
  col->addStretch(1);
}

void AntiPhishingPage::setBusy(bool busy) {
  _busy = busy;
  _save->setBusy(busy);
}

// A Save button stays enabled while busy, so the _busy test is what turns away a second click. The
// page can be destroyed during either wait; self tells whether its members may still be used.
QCoro::Task<void> AntiPhishingPage::_submit() {
  if (_busy) co_return;
  setBusy(true);
  QPointer<AntiPhishingPage> self = this;
  // Read before the first wait, so typing during the request changes nothing. " abc " is sent as
  // "abc", and a field of spaces is sent as an empty code.
  const QString code = _ctrl->text().trimmed();
  try {
    co_await AuthStore::instance().setAntiPhishing(code);
    co_await AuthStore::instance().refreshProfile();
    if (!self) co_return;
    showToast(this, zr::tr(QStringLiteral("ap_done")));
    setBusy(false);
    // Closing comes last, after the toast and the busy state, so that no member is used once the
    // screen has been popped.
    closeScreen(this);
    co_return;
  } catch (const ApiException& e) {
    if (self) showToast(this, e.message, true);
  } catch (...) {
    if (self) showToast(this, zr::tr(QStringLiteral("update_failed")), true);
  }
  if (self) setBusy(false);
}

void registerAntiPhishingPage() {
  Routes::registerScreen(QStringLiteral("AntiPhishingPage"),
                         [](const QVariant&) -> QWidget* { return new AntiPhishingPage; });
}

}  // namespace zr
