/*
 * Builds the screen that binds or unbinds the account's second factor, driven by _settingUp,
 * _submitting, _secret and _setupError. Which of the two it does is asked of AuthStore::has2fa()
 * anew on each rebuild. The coroutines change those fields and then call rebuild(), which replaces
 * the widgets wholesale and carries over just the code field. While unbound, _setup() has to
 * deliver a key before _submit() will send a code; a successful _submit() refreshes the profile
 * and leaves the screen.
 */
#include "pages/account/totp_page.h"

#include "ui/qr_image.h"
#include "ui/secret_clipboard.h"
#include "ui/text_styles.h"
#include "ui/theme.h"
#include "ui/toast.h"
#include "core/tr.h"
#include "ui/zr_card.h"
#include "ui/zr_label.h"
#include "frame/routes.h"
#include "services/net/api.h"
#include "services/account/auth_store.h"
#include "ui/zr_spinner.h"
#include "ui/zr_screen_frame.h"
#include "pages/account/load_error_view.h"
#include "services/net/error_text.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QLabel>

namespace zr {

namespace {

// Paints one image into a fixed square; with rect() as the target, drawImage scales an image of
// another size to fit.
class QrView : public QWidget {
 public:
  QrView(QImage image, QWidget* parent = nullptr) : QWidget(parent), _image(std::move(image)) {
    setFixedSize(TotpPage::kQrSize, TotpPage::kQrSize);
  }
  const QImage& image() const { return _image; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.drawImage(rect(), _image);
  }

 private:
  QImage _image;
};

}  // namespace

TotpPage::TotpPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("TotpPage"));
  QVBoxLayout* body = buildScreenFrame(this, zr::tr(QStringLiteral("totp_title")));
  _code = new QLineEdit(this);
  _code->setObjectName(QStringLiteral("totpCodeField"));
  _code->setPlaceholderText(zr::tr(QStringLiteral("totp_code")));
  _code->setAccessibleName(zr::tr(QStringLiteral("totp_code")));
  _code->setInputMethodHints(Qt::ImhDigitsOnly);
  _code->setFont(ZrText::mono(13).font());
  _code->setMinimumHeight(48);
  _code->setStyleSheet(QStringLiteral(
      "QLineEdit{background:%1;color:%2;border:1px solid rgba(43,46,58,153);"
      "border-radius:10px;padding:0 12px;}"
      "QLineEdit:focus{border:1.5px solid %3;}"
      "QLineEdit:disabled{color:%4;}")
      .arg(cssColor(ZrColors::surfaceLowest), cssColor(ZrColors::text), cssColor(ZrColors::accent),
           cssColor(ZrColors::textSecondary)));
  {
    // Draws the field's leading mark: three dots centred at x = 4, 9 and 14 on an 18 px square.
    QImage pin(18, 18, QImage::Format_ARGB32_Premultiplied);
    pin.fill(Qt::transparent);
    QPainter p(&pin);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(argb(ZrColors::textSecondary));
    for (int i = 0; i < 3; ++i) p.drawEllipse(QPointF(4 + i * 5, 9), 1.8, 1.8);
    p.end();
    QAction* pinMark = _code->addAction(QIcon(QPixmap::fromImage(pin)), QLineEdit::LeadingPosition);
    pinMark->setText(_code->accessibleName());  // its button reads as the field
  }
  QVBoxLayout* list = nullptr;
  body->addWidget(makeScrollList(QMargins(16, 24, 16, 32), &list), 1);
  _list = list;
  // The stretch stays last because rebuild() inserts the content at index 0, so spare height
  // collects below it.
  _list->addStretch(1);
  rebuild();
  // QCoro tasks start at the call and keep running when the returned object is dropped, so
  // _setup() has already redrawn the page with its spinner when the constructor returns.
  if (!AuthStore::instance().has2fa()) auto setup = _setup();  // started, not awaited
}

TotpPage::~TotpPage() = default;

// Replaces _content with widgets made from the current fields. The code field is unhooked first,
// because as a child it would be deleted along with the old content. Callers set the fields before
// calling, since the new widgets don't follow later changes.
void TotpPage::rebuild() {
  // The field survives rebuilds with its text; everything else is new.
  _code->setParent(nullptr);
  if (_content) {
    _list->removeWidget(_content);
    // Hidden now but deleted later: a tap on the submit card inside _content leads here, and an
    // immediate delete would destroy the card while its own handler is still running.
    _content->hide();
    _content->deleteLater();
  }
  _content = new QWidget;
  auto* v = new QVBoxLayout(_content);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  const bool bound = AuthStore::instance().has2fa();
  if (!bound) {
    auto* hint = new ZrLabel(zr::tr(QStringLiteral("totp_scan_hint")),
                             ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 13}));
    hint->setWordWrap(true);
    v->addWidget(hint);
    v->addSpacing(16);
    // The order of these tests matters: during a retry _setupError still holds the old message,
    // and the spinner must win over it. In the constructor's first pass none of the three applies,
    // so just the hint shows.
    if (_settingUp) {
      auto* spinner = new ZrSpinner(24);
      spinner->setObjectName(QStringLiteral("setupSpinner"));
      v->addSpacing(24);
      v->addWidget(spinner, 0, Qt::AlignHCenter);
      v->addSpacing(24);
    } else if (!_setupError.isEmpty()) {
      // Without a key there is nothing to scan: say why and offer another read.
      QPointer self = this;
      // The _settingUp test keeps a second tap from starting a second read.
      v->addWidget(makeLoadError(_setupError, [self] {
        if (self && !self->_settingUp) auto setup = self->_setup();  // started, not awaited
      }));
      v->addSpacing(20);
    } else if (_secret) {
      // The key below is shown even without a URL, so it can still be typed into the authenticator
      // by hand.
      if (_otpauthUrl) {
        auto* qr = new QrView(qrCodeImage(*_otpauthUrl, kQrSize, QrErrorCorrection::medium, 2));
        qr->setObjectName(QStringLiteral("qrCode"));
        ZrCard::Options o;
        o.color = Qt::white;
        o.borderColor = Qt::white;
        o.padding = QMargins(12, 12, 12, 12);
        auto* card = new ZrCard(qr, o);
        card->setObjectName(QStringLiteral("qrCard"));
        v->addWidget(card, 0, Qt::AlignHCenter);
        v->addSpacing(14);
      }
      auto* inner = new QWidget;
      auto* kv = new QVBoxLayout(inner);
      kv->setContentsMargins(0, 0, 0, 0);
      kv->setSpacing(0);
      auto* key = new ZrLabel(QString(), ZrText::mono(15, {.color = argb(ZrColors::primary),
                                                           .letterSpacing = 1, .weight = 600}));
      key->setObjectName(QStringLiteral("secretText"));
      key->setText(*_secret);
      key->setWordWrap(true);
      key->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
      kv->addWidget(key);
      kv->addSpacing(10);
      auto* copyText = new QWidget;
      auto* ch = new QHBoxLayout(copyText);
      ch->setContentsMargins(0, 0, 0, 0);
      ch->setSpacing(6);
      QPixmap icon(16, 16);
      icon.fill(Qt::transparent);
      {
        // The inner block ends the painter before the label takes the pixmap. The second sheet
        // lies 4 px left of and 3 px below the first.
        QPainter p(&icon);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(argb(ZrColors::accentLight), 1.5));
        p.drawRoundedRect(QRectF(5.5, 1.5, 9, 10), 2, 2);
        p.drawRoundedRect(QRectF(1.5, 4.5, 9, 10), 2, 2);
      }
      auto* iconLabel = new QLabel;
      iconLabel->setPixmap(icon);
      ch->addWidget(iconLabel);
      ch->addWidget(new ZrLabel(zr::tr(QStringLiteral("totp_copy")),
                                ZrText::sans({.color = argb(ZrColors::accentLight), .size = 13,
                                              .weight = 600})));
      ZrCard::Options co;
      co.color = Qt::transparent;
      co.borderColor = Qt::transparent;
      co.padding = QMargins(0, 2, 0, 2);
      QPointer self = this;
      co.onTap = [self] {
        if (self) self->_copy();
      };
      auto* copy = new ZrCard(copyText, co);
      copy->setObjectName(QStringLiteral("copyButton"));
      copy->setAccessibleName(zr::tr(QStringLiteral("totp_copy")));
      kv->addWidget(copy, 0, Qt::AlignLeft);
      ZrCard::Options ko;
      ko.padding = QMargins(14, 16, 14, 16);
      auto* keyCard = new ZrCard(inner, ko);
      keyCard->setObjectName(QStringLiteral("keyCard"));
      v->addWidget(keyCard);
      v->addSpacing(20);
    }
  }
  // Binding confirms a key the user was shown: without one (set-up running
  // or failed) there is nothing a code could confirm.
  const bool ready = _ready();
  _code->setEnabled(ready);
  v->addWidget(_code);
  v->addSpacing(28);
  QPointer self = this;
  ZrCard::Options bo;
  bo.padding = QMargins(14, 14, 14, 14);
  bo.borderColor = Qt::transparent;
  QWidget* content = nullptr;
  QString name;
  // The button has three looks: greyed when not ready, a spinner while submitting, and coloured
  // otherwise. Only the last gets a tap handler. Not ready implies unbound, so the first look can
  // use the bind label without asking.
  if (!ready) {
    bo.color = argb(ZrColors::surfaceHigh);
    name = zr::tr(QStringLiteral("totp_bind"));
    auto* label = new ZrLabel(name, ZrText::sans({.color = argb(ZrColors::textSecondary),
                                                  .size = 14, .weight = 700}));
    label->setAlignment(Qt::AlignCenter);
    content = label;
  } else if (_submitting) {
    bo.color = argb(ZrColors::surfaceHigh);
    auto* holder = new QWidget;
    auto* hh = new QHBoxLayout(holder);
    hh->setContentsMargins(0, 0, 0, 0);
    hh->addWidget(new ZrSpinner(20, Qt::white), 0, Qt::AlignCenter);
    content = holder;
    name = zr::tr(bound ? QStringLiteral("totp_unbind") : QStringLiteral("totp_bind"));
  } else {
    bo.color = bound ? argb(ZrColors::down) : argb(ZrColors::accent);
    name = zr::tr(bound ? QStringLiteral("totp_unbind") : QStringLiteral("totp_bind"));
    auto* label = new ZrLabel(name, ZrText::sans({.color = argb(ZrColors::textOnFill), .size = 14,
                                                  .weight = 700}));
    label->setAlignment(Qt::AlignCenter);
    content = label;
    bo.onTap = [self] {
      if (self) auto submit = self->_submit();  // started, not awaited
    };
  }
  auto* button = new ZrCard(content, bo);
  button->setObjectName(QStringLiteral("submitButton"));
  button->setAccessibleName(name);
  button->setEnabled(ready);
  v->addWidget(button);
  _list->insertWidget(0, _content);
  emit rebuilt();
}

// Fetches a key, rebuilding before the call to show the spinner and after it to show the outcome.
// Success stores the key and clears the old error; failure stores the message and leaves _secret
// as it was.
QCoro::Task<void> TotpPage::_setup() {
  QPointer self = this;
  _settingUp = true;
  rebuild();
  // The handler just stores the exception, so the one liveness check after it covers success and
  // failure before a member is touched.
  std::exception_ptr error;
  QJsonObject answer;
  try {
    answer = co_await AuthStore::instance().totpSetup();
  } catch (...) {
    error = std::current_exception();
  }
  if (!self) co_return;
  if (error) {
    _setupError = errorText(error, ErrorWording::updateFailed());
    showToast(this, _setupError, true);
  } else {
    _setupError.clear();
    const QJsonValue secret = answer.value(QStringLiteral("secret"));
    // A secret sent as a JSON number still becomes text this way; toString() on a non-string value
    // would give an empty string.
    _secret = secret.isString() ? secret.toString() : secret.toVariant().toString();
    // A missing, null or empty URL ends as nullopt, so no QR code is built from it.
    const QString url = answer.value(QStringLiteral("otpauth_url")).toVariant().toString();
    if (url.isEmpty()) _otpauthUrl.reset();
    else _otpauthUrl = url;
  }
  _settingUp = false;
  rebuild();
}

bool TotpPage::_ready() const { return AuthStore::instance().has2fa() || _secret.has_value(); }

// Sends the typed code to bind or unbind, whichever has2fa() calls for. The guard also covers
// direct calls, which don't pass through the button. After a failure the page stays open with the
// typed text.
QCoro::Task<void> TotpPage::_submit() {
  if (_submitting || !_ready()) co_return;
  QPointer self = this;
  const QString code = _code->text().trimmed();
  // Outer spaces are cut first: " 123456 " counts as 6 and passes, while "123 456" counts as 7 and
  // gets the toast instead of a request.
  if (code.size() != 6) {
    showToast(this, zr::tr(QStringLiteral("totp_code")), true);
    co_return;
  }
  _submitting = true;
  rebuild();
  // Noted before the request, since has2fa() may answer differently after the refresh and the
  // final toast must name what was done.
  const bool unbind = AuthStore::instance().has2fa();
  std::exception_ptr error;
  try {
    if (unbind) co_await AuthStore::instance().totpDisable(code);
    else co_await AuthStore::instance().totpEnable(code);
  } catch (...) {
    error = std::current_exception();
  }
  // Comes before the liveness check and touches no member, so the profile is refreshed even if the
  // page was closed during the request.
  if (!error) co_await AuthStore::instance().refreshProfile();
  if (!self) co_return;
  _submitting = false;
  if (error) {
    showToast(this, errorText(error, ErrorWording::updateFailed()), true);
    rebuild();
    co_return;
  }
  showToast(this, zr::tr(unbind ? QStringLiteral("totp_unbound") : QStringLiteral("totp_bound")));
  rebuild();
  // Kept as the last step, so nothing here uses the page once its screen is popped.
  popScreen(this);
}

// Without a key, neither the clipboard nor the toast is touched.
void TotpPage::_copy() {
  if (!_secret || _secret->isEmpty()) return;
  SecretClipboard::copy(*_secret);
  showToast(this, zr::tr(QStringLiteral("totp_copied")));
}

void registerTotpPage() {
  Routes::registerScreen(QStringLiteral("TotpPage"),
                         [](const QVariant&) -> QWidget* { return new TotpPage; });
}

}  // namespace zr
