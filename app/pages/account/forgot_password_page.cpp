/*
 * Resets a forgotten password with a code sent by e-mail. The user asks for the code, which starts
 * a 60-second countdown on its button, then enters it with the new password twice and submits.
 * Both requests share one busy flag, so neither can start while the other runs, and both report
 * through the same error box. Each is a coroutine that checks the input, sets the flag, waits, and
 * goes on only if the page still exists.
 */
#include "pages/account/forgot_password_page.h"

#include "ui/theme.h"
#include "core/tr.h"
#include "ui/zr_label.h"
#include "frame/routes.h"
#include "services/net/api.h"
#include "services/account/auth_store.h"
#include "pages/account/auth_form.h"
#include "pages/account/phishing_notice.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace zr {

ForgotPasswordPage::ForgotPasswordPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ForgotPasswordPage"));
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, argb(ZrColors::background));
  setPalette(pal);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  _bar = new TitleBar(this, {}, this);
  // The bar is given no title, so the page's name is set here for assistive tools.
  setAccessibleName(zr::tr(QStringLiteral("forgot_title")));
  outer->addWidget(_bar);
  QWidget* column = centredColumn(this, 400, ZrColors::background);
  auto* col = new QVBoxLayout(column);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  // This stretch and the one at the end share the spare height, which centres the form vertically.
  col->addStretch(1);

  col->addWidget(makeLogo(column), 0, Qt::AlignHCenter);
  auto* title = new ZrLabel(zr::tr(QStringLiteral("forgot_title")), ZrText::display(20, {.weight = 700}),
                            column);
  title->setAlignment(Qt::AlignCenter);
  col->addWidget(title);
  col->addSpacing(6);
  auto* subtitle = new ZrLabel(zr::tr(QStringLiteral("forgot_subtitle")),
                               ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 12}), column);
  subtitle->setAlignment(Qt::AlignCenter);
  subtitle->setWordWrap(true);
  col->addWidget(subtitle);
  col->addSpacing(28);

  auto* fields = new QVBoxLayout;
  fields->setSpacing(12);
  _email = new AuthField(zr::tr(QStringLiteral("email")), LineIcon::Mail, false, column);
  _email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
  fields->addWidget(_email);
  auto* codeRow = new QHBoxLayout;
  codeRow->setSpacing(10);
  _code = new AuthField(zr::tr(QStringLiteral("login_email_code")), LineIcon::Pin, false, column);
  // The hint merely advises on-screen keyboards; letters can still be typed or pasted.
  _code->setInputMethodHints(Qt::ImhDigitsOnly);
  _codeBtn = new CodeButton(column);
  connect(_codeBtn, &QPushButton::clicked, this, [this] { (void)_sendCode(); });
  codeRow->addWidget(_code, 1);
  codeRow->addWidget(_codeBtn);
  // The notice right under the code row, with its own 10-pixel gap.
  auto* codeBlock = new QVBoxLayout;
  codeBlock->setSpacing(0);
  codeBlock->addLayout(codeRow);
  _notice = new PhishingNotice(column);
  codeBlock->addWidget(_notice);
  fields->addLayout(codeBlock);
  _password = new AuthField(zr::tr(QStringLiteral("forgot_new_password")), LineIcon::Lock, true, column);
  _confirm = new AuthField(zr::tr(QStringLiteral("login_confirm_password")), LineIcon::Lock, true, column);
  fields->addWidget(_password);
  fields->addWidget(_confirm);
  col->addLayout(fields);

  col->addSpacing(16);
  _error = new ErrorBox(column);
  col->addWidget(_error);
  col->addSpacing(16);
  _submitBtn = new FormButton(zr::tr(QStringLiteral("forgot_btn_reset")), FormButton::Kind::Submit, column);
  connect(_submitBtn, &QPushButton::clicked, this, [this] { (void)_submit(); });
  col->addWidget(_submitBtn);
  col->addStretch(1);

  _timer = new QTimer(this);
  _timer->setInterval(1000);
  connect(_timer, &QTimer::timeout, this, &ForgotPasswordPage::_tick);
  // Gives the code button its first label and state; it needs `_codeBtn` to exist already.
  refreshCodeButton();
}

ForgotPasswordPage::~ForgotPasswordPage() { _timer->stop(); }

QString ForgotPasswordPage::errorText() const { return _error->message(); }

// Also refreshes the code button, since its state depends on the busy flag as well as on the
// countdown.
void ForgotPasswordPage::setBusy(bool busy) {
  _busy = busy;
  _submitBtn->setBusy(busy);
  refreshCodeButton();
}

void ForgotPasswordPage::setError(const QString& text) { _error->setMessage(text); }

void ForgotPasswordPage::refreshCodeButton() { _codeBtn->setState(_countdown, _busy); }

// Checks the fields from top to bottom and shows the first problem found. E-mail and code are
// trimmed, but the password is taken as typed, so spaces around it count.
QCoro::Task<void> ForgotPasswordPage::_submit() {
  if (_busy) co_return;
  const QString email = _email->text().trimmed();
  const QString code = _code->text().trimmed();
  const QString password = _password->text();
  // Just a rough check: "a@" passes and the server decides the rest.
  if (email.isEmpty() || !email.contains(QLatin1Char('@'))) {
    setError(zr::tr(QStringLiteral("login_err_email")));
    co_return;
  }
  if (code.isEmpty()) {
    setError(zr::tr(QStringLiteral("login_err_empty_code")));
    co_return;
  }
  // Lengths count UTF-16 code units, as QString::size does.
  if (password.size() < kMinLength) {
    setError(zr::tr(QStringLiteral("forgot_err_pwd_short")));
    co_return;
  }
  if (password != _confirm->text()) {
    setError(zr::tr(QStringLiteral("login_err_pwd_mismatch")));
    co_return;
  }
  setBusy(true);
  // Removes the message of an earlier attempt, so that it does not stand beside a running request.
  setError({});
  QPointer<ForgotPasswordPage> self = this;
  try {
    co_await AuthStore::instance().resetPassword(email, code, password);
    if (!self) co_return;
    showSnackBar(this, zr::tr(QStringLiteral("forgot_success")));
    // The early return skips the last line of the method, so the busy state is ended here before
    // the page closes.
    setBusy(false);
    closeScreen(this);
    co_return;
  } catch (const ApiException& e) {
    // The server's own message is shown when there is one to report; other exceptions get the
    // general network text.
    if (self) setError(e.message);
  } catch (...) {
    if (self) setError(zr::tr(QStringLiteral("login_err_network")));
  }
  if (self) setBusy(false);
}

QCoro::Task<void> ForgotPasswordPage::_sendCode() {
  // Tests the countdown too, so a call that does not come from the disabled button cannot send
  // early either.
  if (_busy || _countdown > 0) co_return;
  const QString email = _email->text().trimmed();
  if (email.isEmpty() || !email.contains(QLatin1Char('@'))) {
    setError(zr::tr(QStringLiteral("login_err_email")));
    co_return;
  }
  setBusy(true);
  setError({});
  QPointer<ForgotPasswordPage> self = this;
  const QString purpose = QStringLiteral("reset");
  // Named operands only (core/coro.h).
  QPointer<QWidget> screen(this);
  // Guarded pointers, because the request may finish after the page and its field are gone.
  QPointer<QLineEdit> codeField(_code);
  const EmailCodeResult result = co_await requestEmailCode(screen, codeField, email, purpose);
  if (!self) co_return;
  if (result.sent)
    _startCountdown();
  else
    setError(result.error);
  setBusy(false);
}

// Shows 60 at once; the first tick follows a full second later.
void ForgotPasswordPage::_startCountdown() {
  _timer->stop();
  _countdown = 60;
  _timer->start();
  refreshCodeButton();
}

// Runs once a second: the first tick gives 59, the 59th gives 1, and the 60th stops the timer and
// sets 0, which enables the button again unless the page is busy.
void ForgotPasswordPage::_tick() {
  if (_countdown > 1) {
    --_countdown;
  } else {
    _timer->stop();
    _countdown = 0;
  }
  refreshCodeButton();
}

void registerForgotPasswordPage() {
  Routes::registerScreen(QStringLiteral("ForgotPasswordPage"),
                         [](const QVariant&) -> QWidget* { return new ForgotPasswordPage; });
}

}  // namespace zr
