/*
 * Lets the user replace the login password: the old one, the new one and its repetition. A click
 * on the button starts a coroutine that checks the input locally, marks the page busy, sends both
 * passwords through the account store, and then either closes the page with a toast or shows the
 * error and gives the form back. The page may be destroyed during the request, so a QPointer is
 * tested before the page is touched again.
 */
#include "pages/account/change_password_page.h"

#include "ui/theme.h"
#include "ui/toast.h"
#include "core/tr.h"
#include "frame/routes.h"
#include "services/net/api.h"
#include "services/account/auth_store.h"
#include "pages/account/auth_form.h"

#include <QPointer>
#include <QVBoxLayout>

namespace zr {

ChangePasswordPage::ChangePasswordPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ChangePasswordPage"));
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, argb(ZrColors::surfaceLowest));
  setPalette(pal);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  _bar = new TitleBar(this, zr::tr(QStringLiteral("cp_title")), this);
  outer->addWidget(_bar);
  // The column has to exist before the fields and the button, which take it as their parent.
  _column = centredColumn(this, 560, ZrColors::surfaceLowest);
  auto* col = new QVBoxLayout(_column);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(14);
  _old = _field(zr::tr(QStringLiteral("cp_old")), int(LineIcon::Lock));
  _new = _field(zr::tr(QStringLiteral("cp_new")), int(LineIcon::LockReset));
  _confirm = _field(zr::tr(QStringLiteral("cp_confirm")), int(LineIcon::Lock));
  col->addWidget(_old);
  col->addWidget(_new);
  col->addWidget(_confirm);
  col->addSpacing(10);
  _button = new FormButton(zr::tr(QStringLiteral("cp_submit")), FormButton::Kind::Save, _column);
  connect(_button, &QPushButton::clicked, this, [this] { (void)_submit(); });
  col->addWidget(_button);
  col->addStretch(1);
}

// Takes the icon as an int because the header does not declare LineIcon. The fields made here are
// obscured.
AuthField* ChangePasswordPage::_field(const QString& hint, int icon) {
  return new AuthField(hint, LineIcon(icon), true, _column);
}

void ChangePasswordPage::setBusy(bool busy) {
  _busy = busy;
  _button->setBusy(busy);
}

QCoro::Task<void> ChangePasswordPage::_submit() {
  // The Save button still delivers clicks while busy, so this test is what prevents a second
  // request.
  if (_busy) co_return;
  const QString oldPassword = _old->text();
  const QString newPassword = _new->text();
  // Lengths count UTF-16 code units, as QString::size does.
  if (newPassword.size() < kMinLength) {
    showToast(this, zr::tr(QStringLiteral("cp_err_short")), true);
    co_return;
  }
  // An emoji of two code units counts twice above, so four of them reach the minimum of 8.
  if (newPassword != _confirm->text()) {
    showToast(this, zr::tr(QStringLiteral("cp_err_mismatch")), true);
    co_return;
  }
  setBusy(true);
  QPointer<ChangePasswordPage> self = this;
  try {
    co_await AuthStore::instance().changePassword(oldPassword, newPassword);
    if (!self) co_return;
    showToast(this, zr::tr(QStringLiteral("cp_done")));
    // This path returns before the last line of the method, so it has to end the busy state
    // itself.
    setBusy(false);
    closeScreen(this);
    co_return;
  } catch (const ApiException& e) {
    if (self) showToast(this, e.message, true);
  } catch (...) {
    if (self) showToast(this, zr::tr(QStringLiteral("update_failed")), true);
  }
  if (self) setBusy(false);
}

void registerChangePasswordPage() {
  Routes::registerScreen(QStringLiteral("ChangePasswordPage"),
                         [](const QVariant&) -> QWidget* { return new ChangePasswordPage; });
}

}  // namespace zr
