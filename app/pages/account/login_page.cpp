/*
 * Runs one form that serves both login and registration. The fields for both are created once, and
 * layoutFields() shows and orders those the current mode needs. Submitting and requesting an
 * e-mail code are coroutines that share one busy flag, so neither starts while the other is
 * running. After a successful submit the page may first offer to set an anti-phishing code, and
 * only then closes with the result true; the back control closes it without a result.
 */
#include "pages/account/login_page.h"

#include "core/completer.h"
#include "ui/zr_accessible_events.h"
#include "ui/navigator.h"
#include "core/prefs.h"
#include "ui/theme.h"
#include "core/tr.h"
#include "ui/zr_label.h"
#include "pages/account/anti_phishing_page.h"
#include "pages/account/legal_page.h"
#include "frame/routes.h"
#include "services/net/api.h"
#include "services/account/auth_store.h"
#include "services/account/invite_link_store.h"
#include "pages/account/auth_form.h"
#include "pages/account/phishing_notice.h"
#include "ui/zr_screen_frame.h"

#include <QCoroSignal>
#include <QDateTime>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QAbstractAnimation>

namespace zr {

namespace {

constexpr QRgb kLinkColor = ZrColors::primary;

// One of the two mode tabs.
class SegTab : public QPushButton {
 public:
  SegTab(const QString& label, QWidget* parent) : QPushButton(label, parent) {
    setAccessibleName(label);
    // A click on a checkable button flips it, even when it is the tab already chosen. The page's
    // click handler ends in layoutFields(), which sets both tabs again, so exactly one stays
    // checked.
    setCheckable(true);
    zrSetAccessibleRole(this, QAccessible::PageTab);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(40);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (isChecked()) {
      p.setPen(Qt::NoPen);
      p.setBrush(argb(ZrColors::accent));
      p.drawRoundedRect(QRectF(rect()), 8, 8);
    }
    QFont f = ZrText::sans({.size = 14, .weight = isChecked() ? 700 : 500}).font();
    p.setFont(f);
    p.setPen(isChecked() ? QColor(Qt::white) : argb(ZrColors::textSecondary));
    p.drawText(rect(), Qt::AlignCenter, text());
  }
};

}  // namespace

// ---------------------------------------------------------------------------

AgreeBox::AgreeBox(QWidget* parent) : QWidget(parent) {
  zrAccessibleInstall();
  setFixedSize(18, 18);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setAccessibleName(zr::tr(QStringLiteral("login_agree_prefix")) +
                    zr::tr(QStringLiteral("login_terms")) +
                    zr::tr(QStringLiteral("login_agree_and")) +
                    zr::tr(QStringLiteral("login_privacy")));
}

void AgreeBox::setTicked(bool ticked) {
  if (ticked == _ticked) return;
  // The logical state changes at once, while _t, the drawn opacity between 0 and 1, follows over
  // 150 ms. Code that needs the answer must not wait for the animation.
  _ticked = ticked;
  auto* anim = new QVariantAnimation(this);
  anim->setDuration(150);
  anim->setStartValue(_t);
  anim->setEndValue(ticked ? 1.0 : 0.0);
  connect(anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    _t = v.toReal();
    update();
  });
  // The animation deletes itself when it ends, so no member has to keep track of it.
  anim->start(QAbstractAnimation::DeleteWhenStopped);
  zrAccessibleCheckedChanged(this);
  emit toggled(ticked);
}

void AgreeBox::mouseReleaseEvent(QMouseEvent* e) {
  // Only the place of the release counts, so a press that is dragged off the box before letting go
  // changes nothing.
  if (rect().contains(e->position().toPoint())) setTicked(!_ticked);
}

void AgreeBox::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Space) {
    setTicked(!_ticked);
    return;
  }
  // The base class leaves other keys unhandled, so they travel on to the parent widget.
  QWidget::keyPressEvent(e);
}

void AgreeBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // A 1-pixel pen is centred on its path. Moving each edge in by half a pixel puts the 18-pixel
  // box's outline at 0.5 to 17.5, so it fills whole pixels and isn't cut off.
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QColor fill = argb(ZrColors::accent);
  fill.setAlphaF(_t);
  // The fill fades gradually but the border switches in one step: at 0.5 it is still the outline
  // colour, at 0.6 the accent.
  QColor border = _t > 0.5 ? argb(ZrColors::accent) : argb(ZrColors::outlineVariant);
  p.setPen(QPen(border, 1));
  p.setBrush(fill);
  p.drawRoundedRect(r, 4, 4);
  if (_t > 0) {
    QColor tick(Qt::white);
    tick.setAlphaF(_t);
    p.setPen(QPen(tick, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The points are fixed for the 18 by 18 size set in the constructor; another size would need
    // new ones.
    p.drawPolyline(QPolygonF({QPointF(4.5, 9.3), QPointF(7.7, 12.5), QPointF(13.5, 6)}));
  }
}

// ---------------------------------------------------------------------------

LoginPage::LoginPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("LoginPage"));
  fillBackground(this, argb(ZrColors::background));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  // On the desktop the form is a pushed screen like any other: a back control
  // (and Escape or Alt+Left) returns to where the user came from, without a
  // result.
  auto* bar = new QWidget(this);
  bar->setObjectName(QStringLiteral("loginBar"));
  bar->setFixedHeight(48);
  auto* barRow = new QHBoxLayout(bar);
  barRow->setContentsMargins(8, 4, 8, 0);
  _back = makeBackButton(bar);
  connect(_back, &QToolButton::clicked, this, [this] { closeScreen(this); });
  barRow->addWidget(_back);
  barRow->addStretch(1);
  outer->addWidget(bar);
  for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(QKeySequence::Back)}) {
    auto* shortcut = new QShortcut(keys, this);
    // The keys work while the focus is on this page or one of its children, so a screen elsewhere
    // in the window doesn't trigger them.
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, [this] {
      // The prompt and the legal screens above take their own keys.
      if (!_prompt) closeScreen(this);
    });
  }

  QWidget* column = centredColumn(this, 400, ZrColors::background);
  auto* col = new QVBoxLayout(column);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  // This stretch and the one after the agreement row share the spare height and keep the form
  // centred.
  col->addStretch(1);

  // Logo, name and subtitle.
  col->addWidget(makeLogo(column), 0, Qt::AlignHCenter);
  auto* name = new ZrLabel(QStringLiteral("Tidewell"), ZrText::display(20, {.weight = 700}), column);
  name->setAlignment(Qt::AlignCenter);
  col->addWidget(name);
  col->addSpacing(6);
  // Created empty, like the submit button: layoutFields() writes both texts, since they depend on
  // the mode.
  _subtitle = new ZrLabel({}, ZrText::sans({.color = argb(ZrColors::textSecondary)}), column);
  _subtitle->setAlignment(Qt::AlignCenter);
  col->addWidget(_subtitle);
  col->addSpacing(28);

  // The mode switch.
  auto* seg = new QFrame(column);
  seg->setObjectName(QStringLiteral("modeSwitch"));
  seg->setStyleSheet(QStringLiteral("#modeSwitch { background: %1; border-radius: 10px; }")
      .arg(cssColor(ZrColors::surfaceLowest)));
  auto* segRow = new QHBoxLayout(seg);
  segRow->setContentsMargins(4, 4, 4, 4);
  segRow->setSpacing(4);
  _loginTab = new SegTab(zr::tr(QStringLiteral("login_tab")), seg);
  _registerTab = new SegTab(zr::tr(QStringLiteral("login_register")), seg);
  segRow->addWidget(_loginTab);
  segRow->addWidget(_registerTab);
  connect(_loginTab, &QPushButton::clicked, this, [this] { _setMode(Mode::Login); });
  connect(_registerTab, &QPushButton::clicked, this, [this] { _setMode(Mode::Register); });
  col->addWidget(seg);
  col->addSpacing(20);

  // The fields (arranged per mode by layoutFields), all children of one box.
  auto* fieldsBox = new QWidget(column);
  _fields = new QVBoxLayout(fieldsBox);
  _fields->setContentsMargins(0, 0, 0, 0);
  _fields->setSpacing(12);
  _username = new AuthField(zr::tr(QStringLiteral("username")), LineIcon::Person, false, fieldsBox);
  _password = new AuthField(zr::tr(QStringLiteral("login_password")), LineIcon::Lock, true, fieldsBox);
  _confirm =
      new AuthField(zr::tr(QStringLiteral("login_confirm_password")), LineIcon::Lock, true, fieldsBox);
  _email = new AuthField(zr::tr(QStringLiteral("email")), LineIcon::Mail, false, fieldsBox);
  _email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
  _totp = new AuthField(zr::tr(QStringLiteral("login_totp_hint")), LineIcon::Shield, false, fieldsBox);
  _invite =
      new AuthField(zr::tr(QStringLiteral("login_invite_optional")), LineIcon::Gift, false, fieldsBox);

  // The code row with the notice right under it (the notice keeps its own
  // 10-pixel gap).
  _codeRow = new QWidget(fieldsBox);
  auto* codeBlock = new QVBoxLayout(_codeRow);
  codeBlock->setContentsMargins(0, 0, 0, 0);
  codeBlock->setSpacing(0);
  auto* codeRow = new QHBoxLayout;
  codeRow->setContentsMargins(0, 0, 0, 0);
  codeRow->setSpacing(10);
  codeBlock->addLayout(codeRow);
  _code = new AuthField(zr::tr(QStringLiteral("login_email_code")), LineIcon::Pin, false, _codeRow);
  _code->setInputMethodHints(Qt::ImhDigitsOnly);
  _codeBtn = new CodeButton(_codeRow);
  codeRow->addWidget(_code, 1);
  codeRow->addWidget(_codeBtn);
  // Dropping the returned task doesn't cancel it; the coroutine runs on and guards itself against
  // the page being deleted.
  connect(_codeBtn, &QPushButton::clicked, this, [this] { (void)_sendCode(); });

  _notice = new PhishingNotice(_codeRow);
  codeBlock->addWidget(_notice);

  _forgotRow = new QWidget(fieldsBox);
  auto* forgotRow = new QHBoxLayout(_forgotRow);
  forgotRow->setContentsMargins(0, 0, 0, 0);
  _forgot = new QPushButton(zr::tr(QStringLiteral("login_forgot")), _forgotRow);
  _forgot->setAccessibleName(_forgot->text());
  _forgot->setFlat(true);
  _forgot->setCursor(Qt::PointingHandCursor);
  _forgot->setFont(ZrText::sans({.size = 12}).font());
  _forgot->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent;"
                                        " color: %1; padding: 2px 0; }")
                             .arg(rgbHex(kLinkColor)));
  connect(_forgot, &QPushButton::clicked, this, [] {
    if (Navigator* nav = Navigator::instance())
      (void)nav->pushNamed(QStringLiteral("/forgot-password"));
  });
  forgotRow->addStretch(1);
  forgotRow->addWidget(_forgot);

  col->addWidget(fieldsBox);

  // Error box, submit button, agreement row.
  col->addSpacing(16);
  _error = new ErrorBox(column);
  col->addWidget(_error);
  col->addSpacing(16);
  _submitBtn = new FormButton({}, FormButton::Kind::Submit, column);
  connect(_submitBtn, &QPushButton::clicked, this, [this] { (void)_submit(); });
  col->addWidget(_submitBtn);
  col->addSpacing(18);

  auto* agreeRow = new QHBoxLayout;
  agreeRow->setSpacing(8);
  _agree = new AgreeBox(column);
  connect(_agree, &AgreeBox::toggled, this, [this](bool ticked) {
    _agreed = ticked;
    // Ticking clears whatever message is showing, not just the one about the agreement. Unticking
    // leaves it alone.
    if (ticked) setError({});
  });
  // The translations are placed in rich text, so characters such as & and < must be escaped or
  // they would be read as markup.
  const auto piece = [](const char* key) { return zr::tr(QString::fromLatin1(key)).toHtmlEscaped(); };
  // The link's target is just the document's name. linkActivated hands it to _openLegal(), and no
  // real address is involved.
  const QString link = QStringLiteral("<a href=\"%1\" style=\"color:%2; text-decoration:none\">%3</a>");
  _agreeText = new QLabel(column);
  _agreeText->setTextFormat(Qt::RichText);
  _agreeText->setWordWrap(true);
  _agreeText->setFont(ZrText::sans({.size = 12}).font());
  // %1, the plain text colour, is used twice. All five values go into one arg() call, so a percent
  // sign inside a translation is not taken for another placeholder.
  _agreeText->setText(QStringLiteral("<span style=\"color:%1\">%2</span>%3<span style=\"color:%1\">%4</span>%5")
                          .arg(rgbHex(ZrColors::textSecondary), piece("login_agree_prefix"),
                               link.arg(QStringLiteral("terms"), rgbHex(kLinkColor), piece("login_terms")),
                               piece("login_agree_and"),
                               link.arg(QStringLiteral("privacy"), rgbHex(kLinkColor), piece("login_privacy"))));
  _agreeText->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  _agreeText->setOpenExternalLinks(false);
  _agreeText->setAccessibleName(_agree->accessibleName());
  connect(_agreeText, &QLabel::linkActivated, this, [this](const QString& name) { _openLegal(name); });
  agreeRow->addWidget(_agree, 0, Qt::AlignTop);
  agreeRow->addWidget(_agreeText, 1);
  col->addLayout(agreeRow);
  col->addStretch(1);

  _timer = new QTimer(this);
  // One timeout a second, so _countdown counts seconds. The timer stays idle until a code has been
  // sent.
  _timer->setInterval(1000);
  connect(_timer, &QTimer::timeout, this, &LoginPage::_tick);

  // A pending invite code opens the registration form with it.
  if (std::optional<QString> invite = InviteLinkStore::instance().consume()) {
    _invite->setText(*invite);
    // Set directly instead of through _setMode(), because layoutFields() runs next in any case.
    _mode = Mode::Register;
  }
  layoutFields();
  refreshCodeButton();
}

LoginPage::~LoginPage() { _timer->stop(); }

QString LoginPage::errorText() const { return _error->message(); }

void LoginPage::layoutFields() {
  const bool login = _mode == Mode::Login;
  // Every row of either mode has to be in this list. A row left out would be neither hidden nor
  // taken from its old place when the mode changes.
  const QList<QWidget*> all = {_username, _password, _totp,   _forgotRow, _email,
                               _codeRow,  _invite,   _confirm};
  for (QWidget* w : all) _fields->removeWidget(w);
  QList<QWidget*> shown;
  if (login) {
    shown = {_username, _password};
    // The field for the second factor appears only after a login attempt was answered with a
    // demand for it.
    if (_secondFactor) shown << _totp;
    shown << _forgotRow;
  } else {
    shown = {_username, _email, _codeRow, _invite, _password, _confirm};
  }
  // Rows that aren't needed are hidden, not cleared, so a user name or password typed in one mode
  // is still there after switching to the other.
  for (QWidget* w : all) w->setVisible(shown.contains(w));
  for (QWidget* w : shown) _fields->addWidget(w);
  // Tab follows the fields as they stand, the code's button after its field.
  QList<QWidget*> order;
  for (QWidget* w : shown) {
    if (w == _codeRow)
      order << _code << _codeBtn;
    else if (w == _forgotRow)
      order << _forgot;
    else
      order << w;
  }
  // Qt sets the tab order pair by pair, so the loop links each widget to the one before it.
  // Registration has seven stops, as the code row counts as two, and makes six calls. A plain
  // login has three stops, user name, password and the forgot button, and makes two.
  for (qsizetype i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
  _fields->setSpacing(12);
  _loginTab->setChecked(login);
  _registerTab->setChecked(!login);
  setPlainText(_subtitle, zr::tr(login ? QStringLiteral("login_welcome_back")
                                       : QStringLiteral("login_create_account")));
  const QString label = zr::tr(login ? QStringLiteral("login_btn_login")
                                     : QStringLiteral("login_btn_register"));
  _submitBtn->setText(label);
  _submitBtn->setAccessibleName(label);
  setAccessibleName(zr::tr(login ? QStringLiteral("login_tab") : QStringLiteral("login_register")));
}

void LoginPage::_setMode(Mode mode) {
  _mode = mode;
  // A message about the other mode's fields would make no sense after the switch.
  setError({});
  layoutFields();
}

void LoginPage::setBusy(bool busy) {
  _busy = busy;
  _submitBtn->setBusy(busy);
  // The code button's state depends on the busy flag as well as the countdown, so it has to be
  // refreshed whenever either changes.
  refreshCodeButton();
}

void LoginPage::setError(const QString& text) { _error->setMessage(text); }

void LoginPage::refreshCodeButton() { _codeBtn->setState(_countdown, _busy); }

// Checks the input in a fixed order and stops at the first problem, so one message shows at a
// time: agreement, user name and password, then for registration the e-mail address with its code,
// and the repeated password. Only input that passes reaches the back-end.
QCoro::Task<void> LoginPage::_submit() {
  if (_busy) co_return;
  const bool registering = _mode == Mode::Register;
  // Spaces around the user name are dropped, but the password is taken exactly as typed, since
  // spaces may belong to it.
  const QString username = _username->text().trimmed();
  const QString password = _password->text();
  if (!_agreed) {
    setError(zr::tr(QStringLiteral("login_err_agree")));
    co_return;
  }
  if (username.isEmpty() || password.isEmpty()) {
    setError(zr::tr(QStringLiteral("login_err_empty")));
    co_return;
  }
  const QString email = _email->text().trimmed();
  const QString code = _code->text().trimmed();
  if (registering && (email.isEmpty() || code.isEmpty())) {
    setError(zr::tr(QStringLiteral("login_err_empty_code")));
    co_return;
  }
  if (registering && password != _confirm->text()) {
    setError(zr::tr(QStringLiteral("login_err_pwd_mismatch")));
    co_return;
  }
  // Set before the first co_await, so a second click during the request ends at the busy check
  // above.
  setBusy(true);
  setError({});
  // The page can be closed while the request runs. Each path after the await tests this pointer
  // before it uses a member.
  QPointer<LoginPage> self = this;
  // Carries success out of the try block. The prompt and the closing happen outside it, so an
  // exception from those steps isn't reported as a failed login.
  bool ok = false;
  try {
    if (registering) {
      const QString invite = _invite->text().trimmed();
      co_await AuthStore::instance().register_(username, password, email, code, invite);
    } else {
      const QString totp = _totp->text().trimmed();
      co_await AuthStore::instance().login(username, password, totp);
    }
    ok = true;
  } catch (const ApiException& e) {
    if (self) {
      setError(e.message);
      // The detail object is optional, and need_totp must be the JSON value true; a missing key or
      // the string "true" doesn't count.
      const bool needTotp = e.detail && e.detail->value(QStringLiteral("need_totp")) == QJsonValue(true);
      if (needTotp && !_secondFactor) {
        // Stays set after this attempt, so the field is still there when the user enters the code
        // and submits again. The test above avoids a second layout when it is already showing.
        _secondFactor = true;
        layoutFields();
      }
    }
  } catch (const SessionStoreException&) {
    // Accepted by the back-end but not kept on this device: logged out.
    if (self) setError(zr::tr(QStringLiteral("login_err_secure_store")));
  } catch (...) {
    if (self) setError(zr::tr(QStringLiteral("login_err_network")));
  }
  if (!self) co_return;
  if (ok) {
    // The form stays busy while the prompt is open, so nothing can be submitted again although the
    // login has already succeeded.
    co_await _maybePromptPhishing();
    if (!self) co_return;
    setBusy(false);
    closeScreen(this, true);
    co_return;
  }
  // Reached only after a failure: the form is usable again, with its fields and the error message
  // left in place.
  setBusy(false);
}

QCoro::Task<void> LoginPage::_sendCode() {
  // The button shows these two conditions too, but they are tested here so that the rule doesn't
  // depend on its look.
  if (_busy || _countdown > 0) co_return;
  const QString email = _email->text().trimmed();
  // This only catches obvious slips: "name" stops here, while "name@host" goes on to the request.
  if (email.isEmpty() || !email.contains(QLatin1Char('@'))) {
    setError(zr::tr(QStringLiteral("login_err_email")));
    co_return;
  }
  setBusy(true);
  setError({});
  QPointer<LoginPage> self = this;
  const QString purpose = QStringLiteral("register");
  // Named operands only (core/coro.h).
  QPointer<QWidget> screen(this);
  // Weak pointers, because the page and its field can both be deleted while the request is under
  // way.
  QPointer<QLineEdit> codeField(_code);
  const EmailCodeResult result = co_await requestEmailCode(screen, codeField, email, purpose);
  if (!self) co_return;
  // The countdown starts only when a code was really sent. After a failure it stays at 0, so the
  // user can try again at once.
  if (result.sent)
    _startCountdown();
  else
    setError(result.error);
  setBusy(false);
}

void LoginPage::_startCountdown() {
  _timer->stop();
  _countdown = 60;
  _timer->start();
  refreshCodeButton();
}

void LoginPage::_tick() {
  // From 60, the first 59 ticks count down to 1 and the 60th stops the timer and sets 0, so the
  // button is held back for 60 seconds in all.
  if (_countdown > 1) {
    --_countdown;
  } else {
    _timer->stop();
    _countdown = 0;
  }
  refreshCodeButton();
}

QCoro::Task<void> LoginPage::_maybePromptPhishing() {
  // An account that already has a code is not asked. The reference is read only here, before
  // anything is awaited.
  const std::optional<QString>& code = AuthStore::instance().antiPhishingCode();
  if (code && !code->isEmpty()) co_return;
  // With no snooze stored the value is 0, which lies in the past, so the prompt is shown.
  const qint64 snoozeUntil = Prefs::getInt(QString::fromLatin1(kSnoozeKey), 0);
  if (QDateTime::currentMSecsSinceEpoch() < snoozeUntil) co_return;

  QPointer<LoginPage> self = this;
  auto* dialog = new QDialog(this);
  // While this is set, the page's own Escape and Back shortcuts do nothing, so a key meant for the
  // prompt can't close the login page beneath it.
  _prompt = dialog;
  dialog->setObjectName(QStringLiteral("phishingPrompt"));
  dialog->setWindowTitle(zr::tr(QStringLiteral("phish_login_prompt_title")));
  dialog->setModal(true);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  fillBackground(dialog, argb(ZrColors::surface));
  dialog->setFixedWidth(360);
  auto* box = new QVBoxLayout(dialog);
  box->setContentsMargins(24, 22, 16, 12);
  box->setSpacing(12);
  auto* title = new ZrLabel(zr::tr(QStringLiteral("phish_login_prompt_title")),
                            ZrText::display(15, {.weight = 700}), dialog);
  title->setWordWrap(true);
  auto* body = new ZrLabel(zr::tr(QStringLiteral("phish_login_prompt_body")),
                           ZrText::sans({.height = 1.5, .size = 13}), dialog);
  body->setWordWrap(true);
  box->addWidget(title);
  box->addWidget(body);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  const auto textButton = [dialog](const QString& label, QRgb color, int weight) {
    auto* b = new QPushButton(label, dialog);
    b->setAccessibleName(label);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setFont(ZrText::sans({.size = 14, .weight = weight}).font());
    b->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; color: %1;"
                                    " padding: 8px 12px; }"
                                    "QPushButton:hover { background: rgba(255,255,255,16); border-radius: 6px; }")
                         .arg(rgbHex(color)));
    return b;
  };
  QPushButton* later = textButton(zr::tr(QStringLiteral("phish_later")), ZrColors::textSecondary, 500);
  QPushButton* setNow = textButton(zr::tr(QStringLiteral("phish_set_now")), ZrColors::up, 600);
  later->setObjectName(QStringLiteral("phishLater"));
  setNow->setObjectName(QStringLiteral("phishSetNow"));
  buttons->addWidget(later);
  buttons->addWidget(setNow);
  box->addLayout(buttons);
  QPointer<QDialog> guard = dialog;
  connect(later, &QPushButton::clicked, dialog, [guard] {
    // Only this button stores the snooze. Dismissing the dialog with Escape also counts as "no",
    // but the question comes back at the next login.
    Prefs::setInt(QString::fromLatin1(kSnoozeKey), QDateTime::currentMSecsSinceEpoch() + kSnoozeMs);
    if (guard) guard->done(0);
  });
  connect(setNow, &QPushButton::clicked, dialog, [guard] {
    if (guard) guard->done(1);
  });

  // open() shows the dialog and returns at once; the coroutine then waits on the completer instead
  // of running a nested event loop as exec() would.
  dialog->open();
  // Ends with the dialog's choice; a dialog destroyed without one means "no".
  auto closed = std::make_shared<Completer>();
  // Both handlers and the coroutine share ownership of the completer, so it lasts as long as any
  // of them. A normal close reports its choice here first; the deletion that follows then calls
  // complete(false) as well.
  connect(dialog, &QDialog::finished, dialog, [closed](int r) { closed->complete(r == 1); });
  connect(dialog, &QObject::destroyed, dialog, [closed] { closed->complete(false); });
  const QVariant choice = co_await closed->wait();
  // The dialog is a child of this page, so deleting the page destroys it too and ends the wait
  // with false. This check covers that case before anything else is touched.
  if (!self) co_return;
  if (!choice.toBool()) co_return;
  Navigator* nav = Navigator::instance();
  if (!nav) co_return;
  // Awaiting the pushed screen holds up _submit(), which closes the login page only once the user
  // has finished there.
  co_await nav->push(new AntiPhishingPage);
}

void LoginPage::_openLegal(const QString& name) { LegalPage::open(this, name); }

void registerLoginPage() {
  Routes::registerScreen(QStringLiteral("LoginPage"),
                         [](const QVariant&) -> QWidget* { return new LoginPage; });
}

}  // namespace zr
