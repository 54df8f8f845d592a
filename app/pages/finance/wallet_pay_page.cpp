/*
 * Runs a deposit from an outside wallet as a sequence of phases: idle, connecting, connected,
 * paying, then done or walletActed. _connect or _restore supplies the address; _pay has a transfer
 * prepared, hands it to the wallet and passes the wallet's result to _submitResultOf, which
 * broadcasts it if needed and claims the deposit. Before the wallet has acted, a failure leads
 * back to a new payment; afterwards the result is kept in _held and only its submission is
 * repeated. Each step sets _phase, _status and _error and calls rebuild, which draws the matching
 * card.
 */
#include "pages/finance/wallet_pay_page.h"

#include "core/money_text.h"
#include "core/tr.h"
#include "core/url_encode.h"
#include "frame/routes.h"
#include "ui/zr_spinner.h"
#include "ui/zr_screen_frame.h"
#include "platform/url_launcher.h"
#include "services/finance/wallet_deposit_calls.h"
#include "services/finance/wallet_service.h"
#include "services/net/api.h"
#include "ui/qr_image.h"
#include "ui/secret_clipboard.h"
#include "ui/text_styles.h"
#include "ui/theme.h"
#include "ui/toast.h"
#include "ui/zr_card.h"
#include "ui/zr_icon.h"
#include "ui/zr_label.h"

#include <QHBoxLayout>
#include <QJsonObject>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>
#include <QLabel>

namespace zr {

namespace {

constexpr QRgb kPrimaryPressed = 0xFF274ED9;  // one-off: the primary button while pressed
constexpr QRgb kDismissText = 0xFFC4C6D0;   // one-off: label of the result's dismiss button

// The few line glyphs of this screen: link, check, payment, error.
class PayGlyph : public QWidget {
 public:
  // Mouse events pass through the glyph, so that a click on it reaches the button it lies on.
  PayGlyph(QString kind, int size, QColor color, QWidget* parent = nullptr)
      : QWidget(parent), _kind(std::move(kind)), _color(std::move(color)) {
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = width();
    // The line grows with the glyph but never falls below 1.5 pixels: 16 / 11 is 1.45 and becomes
    // 1.5, while a size of 20 gives 1.82.
    QPen pen(_color, std::max<qreal>(1.5, s / 11.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // All coordinates are fractions of the side length, so one drawing serves each size. A kind
    // that matches no branch is drawn as the error sign.
    if (_kind == QLatin1String("check")) {
      QPainterPath path;
      path.moveTo(s * 0.2, s * 0.52);
      path.lineTo(s * 0.42, s * 0.74);
      path.lineTo(s * 0.82, s * 0.3);
      p.drawPath(path);
    } else if (_kind == QLatin1String("check_circle")) {
      p.drawEllipse(QRectF(s * 0.1, s * 0.1, s * 0.8, s * 0.8));
      QPainterPath path;
      path.moveTo(s * 0.3, s * 0.52);
      path.lineTo(s * 0.45, s * 0.66);
      path.lineTo(s * 0.7, s * 0.38);
      p.drawPath(path);
    } else if (_kind == QLatin1String("link")) {
      // Two capsules, each half the side long, are laid along one axis and overlap by a tenth
      // around the centre, then turned by 45 degrees. Drawing about the origin keeps the turn
      // centred; restore undoes it.
      p.save();
      p.translate(s / 2, s / 2);
      p.rotate(-45);
      p.drawRoundedRect(QRectF(-s * 0.45, -s * 0.15, s * 0.5, s * 0.3), s * 0.15, s * 0.15);
      p.drawRoundedRect(QRectF(-s * 0.05, -s * 0.15, s * 0.5, s * 0.3), s * 0.15, s * 0.15);
      p.restore();
    } else if (_kind == QLatin1String("payment")) {
      p.drawRoundedRect(QRectF(s * 0.1, s * 0.22, s * 0.8, s * 0.56), s * 0.08, s * 0.08);
      p.drawLine(QPointF(s * 0.1, s * 0.4), QPointF(s * 0.9, s * 0.4));
      p.drawLine(QPointF(s * 0.22, s * 0.62), QPointF(s * 0.4, s * 0.62));
    } else {  // error
      p.drawEllipse(QRectF(s * 0.1, s * 0.1, s * 0.8, s * 0.8));
      p.drawLine(QPointF(s * 0.5, s * 0.3), QPointF(s * 0.5, s * 0.55));
      // A single point drawn with the round pen cap shows as a dot as wide as the line.
      p.drawPoint(QPointF(s * 0.5, s * 0.7));
    }
  }

 private:
  QString _kind;
  QColor _color;
};

// One line of text cut with an ellipsis to the width it gets.
class ElidedText : public QWidget {
 public:
  // The Ignored policy keeps a long text from widening the layout; the widget takes the width it
  // is given, at least 40 pixels. The accessible name holds the full text, even when the painted
  // one is cut.
  ElidedText(QString text, ZrTextStyle style) : _text(std::move(text)), _style(std::move(style)) {
    setFont(_style.font());
    setMinimumWidth(40);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setFixedHeight(QFontMetrics(font()).height());
    setAccessibleName(_text);
  }
  const QString& text() const { return _text; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(_style.color);
    p.setFont(font());
    // The text is cut at each paint and not once in the constructor, so it follows a change of
    // width.
    p.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(font()).elidedText(_text, Qt::ElideRight, width()));
  }

 private:
  QString _text;
  ZrTextStyle _style;
};

ZrTextStyle secondary12() { return ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 12}); }

}  // namespace

WalletConnectPage::WalletConnectPage(const QVariant& argument, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("WalletConnectPage"));
  QVBoxLayout* body = buildScreenFrame(this, zr::tr(QStringLiteral("wc_title")));
  QVBoxLayout* content = nullptr;
  QScrollArea* scroll = makeScrollList(QMargins(16, 16, 16, 24), &content);
  body->addWidget(scroll, 1);
  _column = content;
  // rebuild inserts the content at index 0, above this stretch, which takes up the free height.
  _column->addStretch(1);  // cards keep their own height

  // One field serves the whole life of the screen. rebuild moves it from card to card, so the
  // typed amount outlasts the many redraws of a payment.
  _amount = new QLineEdit;
  _amount->setObjectName(QStringLiteral("amountField"));
  _amount->setAccessibleName(zr::tr(QStringLiteral("wc_amount_label")));
  _amount->setPlaceholderText(zr::tr(QStringLiteral("wc_amount_hint")));
  _amount->setFont(ZrText::mono(16).font());
  _amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  _amount->setFrame(false);
  _amount->setStyleSheet(QStringLiteral(
      "QLineEdit{background:transparent;color:%1;border:none;padding:0;}"
      "QLineEdit:disabled{color:%2;}").arg(cssColor(ZrColors::text), cssColor(ZrColors::textSecondary)));
  QObject::connect(_amount, &QLineEdit::returnPressed, this, [this] {
    // The field can have the focus in phases where no payment may start, so the Return key is
    // bound to the same phase as the pay button.
    if (_phase == Phase::connected) auto paying = _pay();  // started, not awaited
  });

  // Comes last, because it calls rebuild, which needs both the column and the amount field.
  didChangeDependencies(argument);
}

// In phases whose card has no amount form the field has no parent, so no widget tree would delete
// it. With a parent it goes with that parent, and deleting it here as well is not needed.
WalletConnectPage::~WalletConnectPage() {
  if (_amount && !_amount->parent()) delete _amount;
}

void WalletConnectPage::didChangeDependencies(const QVariant& argument) {
  // Only the first call counts; a later one would start a second restore and could change the
  // network under a running connection.
  if (_argumentTaken) return;
  _argumentTaken = true;
  if (argument.isValid() && !argument.isNull()) {
    const QString key = argument.toString();
    // An unknown key is ignored and the network keeps its initial value. The check matters because
    // _network decides in _pay between the sending and the signing path.
    if (key == QLatin1String("trc20") || WalletService::isEvm(key)) _network = key;
  }
  rebuild();
  auto restoring = _restore();  // started, not awaited
}

// Any key other than the three named ones reads as TRC20.
QString WalletConnectPage::_networkLabel(const QString& network) {
  if (network == QLatin1String("erc20")) return QStringLiteral("ERC20");
  if (network == QLatin1String("bep20")) return QStringLiteral("BEP20");
  if (network == QLatin1String("arbitrum")) return QStringLiteral("Arbitrum");
  return QStringLiteral("TRC20");
}

bool WalletConnectPage::_isEvm() const { return WalletService::isEvm(_network); }

void WalletConnectPage::_toast(const QString& text) {
  NoticeOptions options;
  options.durationMs = 4000;
  showNotice(this, text, options);
}

// ---- steps ----

QCoro::Task<void> WalletConnectPage::_restore() {
  // The screen can close during any wait. Each step therefore keeps a guarded pointer and checks
  // it after a wait before it touches a member.
  QPointer<WalletConnectPage> self = this;
  const QString network = _network;
  const std::optional<QString> found = co_await WalletService::connectedAddress(network);
  // Nothing found is no error: the connect card simply stays.
  if (!self || !found) co_return;
  if (_phase != Phase::idle) co_return;  // a connection or payment started meanwhile
  _address = *found;
  _phase = Phase::connected;
  rebuild();
}

// Waits twice: first for the pairing link, which is shown as a code, then for the user's approval
// in the wallet. The phase is set before the first wait, so the redraw takes the connect button
// away and _restore, if it ends later, sees that it must not interfere.
QCoro::Task<void> WalletConnectPage::_connect() {
  QPointer<WalletConnectPage> self = this;
  _phase = Phase::connecting;
  _error.reset();
  _status = zr::tr(QStringLiteral("wc_generating"));
  rebuild();
  const QString network = _network;
  try {
    const WalletService::Connection connection = co_await WalletService::connect(network);
    if (!self) co_return;
    _pairingLink = connection.uri;
    _status = zr::tr(QStringLiteral("wc_waiting"));
    rebuild();
    // The approval and the limit are copied into locals, so the wait does not depend on the
    // screen's members.
    const std::shared_ptr<WalletReply> approval = connection.approval;
    const int limit = _approvalLimitMs;
    const QJsonValue record = co_await WalletReply::wait(approval, limit);
    // A record that yields no session is treated like a session without accounts, so both end in
    // the same message below.
    const std::optional<WalletSession> session = WalletSession::fromRecord(record.toObject());
    const QStringList accounts =
        session ? WalletService::accountsFor(*session, network) : QStringList();
    if (!self) co_return;
    // The wallet approved but offers no account on the chosen network, so there is nothing to pay
    // from and the connect button returns with an error that names the network.
    if (accounts.isEmpty()) {
      _phase = Phase::idle;
      _error = tWith("wc_no_account", {{"network", _networkLabel(network)}});
    } else {
      // When the wallet offers several accounts, the first is the one that pays. The pairing link
      // has done its work and is dropped.
      _address = accountAddress(accounts.first());
      _phase = Phase::connected;
      _pairingLink.reset();
      _status.clear();
    }
    rebuild();
  } catch (...) {
    if (!self) co_return;
    // Any failure, whether no link came or the approval did not, ends in idle with one general
    // message; the old link goes, so that a new attempt does not show it.
    _phase = Phase::idle;
    _pairingLink.reset();
    _error = zr::tr(QStringLiteral("wc_connect_failed"));
    rebuild();
  }
}

// The prefix is taken by value because the coroutine may still run after the caller's text is
// gone. Before a link exists the call does nothing.
QCoro::Task<void> WalletConnectPage::_openWallet(QString prefix) {
  if (!_pairingLink) co_return;
  QPointer<WalletConnectPage> self = this;
  // The link is encoded as one component. Otherwise an "&" or "=" inside it would end the uri
  // parameter early and the wallet would get only a part of it.
  const QUrl url(prefix + encComponent(*_pairingLink));
  const bool opened = co_await UrlLauncher::launch(url);
  if (!self) co_return;
  if (!opened) _toast(zr::tr(QStringLiteral("wc_no_wallet")));
}

void WalletConnectPage::_copyLink() {
  SecretClipboard::copy(_pairingLink.value_or(QString()));
  _toast(zr::tr(QStringLiteral("wc_link_copied")));
}

// For failures before a wallet result is held. The phase goes back to connected, where the amount
// form and the pay button are shown again. The typed amount stays unless the caller has cleared
// it.
void WalletConnectPage::_payFail(const QString& message) {
  _phase = Phase::connected;
  _error = message;
  rebuild();
}

// For failures after the wallet has acted. The phase walletActed shows the retry and dismiss
// buttons, and _held is left alone because the retry needs it.
void WalletConnectPage::_resultFail(const QString& message) {
  _phase = Phase::walletActed;
  _error = message;
  rebuild();
}

// Works only in walletActed, so a result cannot be dropped while its submission is running. The
// amount is cleared as well, so the same payment is not one click away; the connection stays.
void WalletConnectPage::_dismissResult() {
  if (_phase != Phase::walletActed) return;
  _held.reset();
  _error.reset();
  _status.clear();
  _amount->clear();
  _phase = Phase::connected;
  rebuild();
}

// Setting the phase to paying before the first wait is what bars a second payment, as the check on
// entry then fails. The amount stays a text all the way to the back-end and is not rounded through
// a floating-point number.
QCoro::Task<void> WalletConnectPage::_pay() {
  if (_phase != Phase::connected) co_return;  // one payment at a time
  const QString amount = _amount->text().trimmed();
  if (!isPlainDecimalAboveZero(amount, Blanks::refused)) {
    _toast(zr::tr(QStringLiteral("wc_err_amount")));
    co_return;
  }
  if (!_address) co_return;
  QPointer<WalletConnectPage> self = this;
  // Network and address are copied, so the whole payment uses the same pair even if the members
  // change during a wait.
  const QString network = _network;
  const QString address = *_address;
  const std::shared_ptr<WalletDepositCalls> deposits = _deposits;  // outlives the screen
  const bool evm = _isEvm();
  _phase = Phase::paying;
  _error.reset();
  _status = zr::tr(QStringLiteral("wc_building"));
  rebuild();
  // Holds self by reference, which is sound because self lives in the coroutine's frame as long as
  // the lambda. With the screen closed it does nothing.
  auto setStatus = [&self](const QString& text) {
    if (!self) return;
    self->_status = text;
    self->rebuild();
  };
  WalletResult result;
  try {
    const QJsonObject prepared =
        co_await deposits->prepareDepositTransfer(amount, network, address);
    // The wallet has not been asked yet, so a closed screen can stop here without leaving a
    // transfer behind.
    if (!self) co_return;
    const QJsonObject transaction = prepared.value(QStringLiteral("transaction")).toObject();
    if (evm) {
      setStatus(zr::tr(QStringLiteral("wc_confirm_send")));
      // On this path the wallet both signs and sends, and its answer is the transaction hash.
      // Nothing is left to broadcast, so signedTx stays empty.
      result.txid = co_await WalletService::sendEvmTransaction(network, transaction);
      result.shownHash = result.txid;
    } else {
      setStatus(zr::tr(QStringLiteral("wc_confirm_sign")));
      // Here the wallet may only sign, or sign and send as well; the shape of the answer decides.
      // An answer that is not an object leaves the result empty and fails the check after the
      // branches.
      const QJsonValue answer = co_await WalletService::signTransaction(address, transaction);
      if (answer.isObject()) {
        QJsonObject signedMap = answer.toObject();
        // Wallets made for the older dapp adapters wrap the signed transaction.
        if (signedMap.value(QStringLiteral("result")).isObject())
          signedMap = signedMap.value(QStringLiteral("result")).toObject();
        // A "txid" at the top, or else a "txID" inside "transaction", is taken as the sign that
        // the wallet has already sent the transfer. A "txID" at the top is only the id of the
        // signed transaction and is read in the next step.
        const QJsonValue own = signedMap.value(QStringLiteral("txid"));
        const QJsonValue inner =
            signedMap.value(QStringLiteral("transaction")).toObject().value(QStringLiteral("txID"));
        if (!own.isUndefined() && !own.isNull())
          result.txid = jsonValueText(own);
        else if (!inner.isUndefined() && !inner.isNull())
          result.txid = jsonValueText(inner);
        if (result.txid.isEmpty()) {  // only signed: the back-end broadcasts it
          const QJsonValue id = signedMap.value(QStringLiteral("txID"));
          const QString shown = id.isString() ? id.toString() : QString();
          // Nothing to broadcast without a signature and the transaction's id.
          if (shown.isEmpty() || signedMap.value(QStringLiteral("signature")).toArray().isEmpty())
            throw WalletStateError(zr::tr(QStringLiteral("wc_bad_signed")));
          // The whole signed object is kept for the broadcast, with txid left empty. That empty
          // txid is what later tells _submitResultOf to broadcast before it claims.
          result.signedTx = signedMap;
          result.shownHash = shown;
        } else {
          result.shownHash = result.txid;
        }
      }
    }
    // From here on a result holds a transaction id or a signed transaction. The submission relies
    // on that.
    if (result.txid.isEmpty() && result.signedTx.isEmpty())
      throw WalletStateError(zr::tr(QStringLiteral("wc_no_result")));
  } catch (const ApiException& e) {
    if (self) self->_payFail(e.message);
    co_return;
  } catch (const WalletStateError& e) {
    if (self) self->_payFail(e.message);
    co_return;
  } catch (const WalletClientError& e) {
    if (!self) co_return;
    // Without the wallet's answer nobody knows whether it sent the
    // transfer: no "retry" here, and a new payment starts from a new amount.
    if (e.code == WalletClientError::kSessionEnded) {
      // With the session gone the address is of no use, so the screen returns to idle and the user
      // has to connect again.
      self->_amount->clear();
      self->_address.reset();
      self->_phase = Phase::idle;
      self->_error = zr::tr(QStringLiteral("wc_session_ended"));
      self->rebuild();
    } else if (e.code == WalletClientError::kUnfitTransaction) {
      // The amount stays in the field here, unlike after a timeout, where a transfer may be under
      // way and a ready-filled form would invite a second one.
      self->_payFail(tWith("wc_unfit_tx", {{"network", _networkLabel(network)}}));
    } else if (e.code == WalletClientError::kTimedOut) {
      self->_amount->clear();
      self->_payFail(zr::tr(QStringLiteral("wc_pay_unknown")));
    } else {
      self->_payFail(zr::tr(QStringLiteral("wc_pay_failed")));
    }
    co_return;
  } catch (...) {
    if (self) self->_payFail(zr::tr(QStringLiteral("wc_pay_failed")));
    co_return;
  }
  // From here on the wallet has acted: the screen holds its result until the
  // claim is answered, and broadcast and claim run to the end even when the
  // screen closes (the deposit screen's poll finds the deposit).
  if (self) self->_held = result;
  // Called even when self is null. The result, the network and the calls object are passed along,
  // so the submission needs nothing from the screen.
  co_await _submitResultOf(self, result, network, deposits);
}

// The retry after a failed broadcast or claim. It works on a copy of _held, because the submission
// replaces or resets the member while it runs.
QCoro::Task<void> WalletConnectPage::_submitResult() {
  if (_phase != Phase::walletActed || !_held) co_return;  // one attempt at a time
  const WalletResult result = *_held;
  const QString network = _network;
  co_await _submitResultOf(QPointer<WalletConnectPage>(this), result, network, _deposits);
}

// Broadcasts if there is no transaction id yet, then claims the deposit under that id. All
// parameters are taken by value, so the coroutine owns them when the screen closes. If a broadcast
// yields an id and the claim then times out, the id is already in _held and the retry goes
// straight to the claim.
QCoro::Task<void> WalletConnectPage::_submitResultOf(QPointer<WalletConnectPage> self,
                                                    WalletResult result, QString network,
                                                    std::shared_ptr<WalletDepositCalls> calls) {
  // Besides the text it sets the phase to paying, which hides the retry button and makes a second
  // _submitResult return at once.
  auto show = [&self](const QString& status) {
    if (!self) return;
    self->_phase = Phase::paying;
    self->_error.reset();
    self->_status = status;
    self->rebuild();
  };
  try {
    if (result.txid.isEmpty()) {
      show(zr::tr(QStringLiteral("wc_broadcasting")));
      QString txid;
      try {
        txid = co_await calls->broadcastDeposit(result.signedTx);
      } catch (const ApiException& e) {
        // A server fault: the same transaction is broadcast again on retry.
        if (e.statusCode >= 500) throw;
        // Refused, most often as a duplicate: a wallet that also broadcast
        // what it signed. The transfer is then under way: the claim with
        // the transaction's own id is offered, not a second broadcast.
        result.txid = jsonValueText(result.signedTx.value(QStringLiteral("txID")));
        result.shownHash = result.txid;
        if (self) {
          // Stored before _resultFail redraws, since the card picks the retry button's label from
          // the txid in _held.
          self->_held = result;
          self->_resultFail(tWith("wc_broadcast_refused", {{"message", e.message}}));
        }
        co_return;
      }
      // Without an id there is nothing to claim; the held result is unchanged and the retry
      // broadcasts once more.
      if (txid.isEmpty()) throw WalletStateError(zr::tr(QStringLiteral("wc_no_result")));
      result.txid = txid;
      result.shownHash = txid;
      if (self) self->_held = result;  // a retry now claims this id, it does not broadcast again
    }
    show(zr::tr(QStringLiteral("wc_claiming")));
    const QJsonObject claim = co_await calls->claimDeposit(result.txid, network);
    // The claim is answered, and what remains only concerns the display.
    if (!self) co_return;
    self->_held.reset();
    self->_phase = Phase::done;
    // Only the status "credited" counts as finished. Any other status gives the text with the
    // transaction id, by which the user can follow the transfer.
    self->_status = claim.value(QStringLiteral("status")).toString() == QLatin1String("credited")
                        ? zr::tr(QStringLiteral("wc_pay_success"))
                        : tWith("wc_pay_onchain", {{"txid", result.txid}});
    self->rebuild();
  } catch (const ApiException& e) {
    if (self) self->_resultFail(e.message);
  } catch (const WalletStateError& e) {
    if (self) self->_resultFail(e.message);
  } catch (const TimeoutException&) {
    // The back-end may have taken it: the retry (same transaction) reads it back.
    if (self) self->_resultFail(zr::tr(QStringLiteral("wc_outcome_unknown")));
  } catch (const NetworkException&) {
    // A lost connection leaves the outcome as open as a timeout does, so it gets the same text and
    // the same retry.
    if (self) self->_resultFail(zr::tr(QStringLiteral("wc_outcome_unknown")));
  } catch (...) {
    if (self) self->_resultFail(zr::tr(QStringLiteral("wc_pay_failed")));
  }
}

// The address is kept until the service has answered; only then does the connect card come back.
QCoro::Task<void> WalletConnectPage::_disconnect() {
  QPointer<WalletConnectPage> self = this;
  co_await WalletService::disconnect();
  if (!self) co_return;
  _phase = Phase::idle;
  _address.reset();
  rebuild();
}

// ---- the view ----

void WalletConnectPage::rebuild() {
  // The amount field must leave the old content before that is deleted, or it would be deleted
  // with it. _payCard takes it in again when it shows the form; in the other cases it waits
  // without a parent and hidden.
  if (_amount->parentWidget()) _amount->setParent(nullptr);
  if (_content) {
    _column->removeWidget(_content);
    delete _content;
  }
  _content = new QWidget;
  auto* col = new QVBoxLayout(_content);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(12);
  if (_phase == Phase::idle || _phase == Phase::connecting)
    col->addWidget(_connectCard());
  else
    col->addWidget(_payCard());
  if (_error) col->addWidget(_errorBar(*_error));
  // Index 0 keeps the content above the stretch added in the constructor.
  _column->insertWidget(0, _content);
  if (isVisible()) _content->show();  // now, not on the next turn of the event loop
  emit rebuilt();
}

// The button has no text of its own: glyph and label lie in a layout inside it. That is why the
// accessible name is set by hand and why the label lets mouse events through, so that the whole
// area can be clicked.
QWidget* WalletConnectPage::_primaryBtn(const QString& label, const QString& icon,
                                        std::function<void()> action) {
  auto* button = new QPushButton;
  button->setObjectName(QStringLiteral("primaryButton"));
  button->setAccessibleName(label);
  button->setCursor(Qt::PointingHandCursor);
  button->setMinimumHeight(44);
  button->setStyleSheet(QStringLiteral(
      "QPushButton{background:%1;border:none;border-radius:10px;}"
      "QPushButton:pressed{background:%2;}")
      .arg(cssColor(ZrColors::accent), cssColor(kPrimaryPressed)));
  auto* row = new QHBoxLayout(button);
  row->setContentsMargins(12, 0, 12, 0);
  row->setSpacing(8);
  row->addStretch(1);
  row->addWidget(new PayGlyph(icon, 18, argb(ZrColors::textBright)));
  auto* text = new ZrLabel(label, ZrText::sans({.color = argb(ZrColors::textBright), .size = 14, .weight = 600}));
  text->setAttribute(Qt::WA_TransparentForMouseEvents);
  row->addWidget(text);
  row->addStretch(1);
  QObject::connect(button, &QPushButton::clicked, this, std::move(action));
  return button;
}

QWidget* WalletConnectPage::_walletBtn(const QString& label, std::function<void()> action) {
  auto* button = new QPushButton(label);
  button->setObjectName(QStringLiteral("walletButton"));
  button->setAccessibleName(label);
  button->setCursor(Qt::PointingHandCursor);
  button->setFont(ZrText::sans({.size = 12, .weight = 500}).font());
  button->setStyleSheet(QStringLiteral(
      "QPushButton{background:%1;color:%2;border:none;border-radius:8px;padding:8px 12px;}")
      .arg(cssColor(ZrColors::surfaceHigh), cssColor(ZrColors::text)));
  QObject::connect(button, &QPushButton::clicked, this, std::move(action));
  return button;
}

QWidget* WalletConnectPage::_errorBar(const QString& message) {
  auto* bar = new QWidget;
  bar->setObjectName(QStringLiteral("errorBar"));
  bar->setAttribute(Qt::WA_StyledBackground);
  // The selector limits the tint to the bar itself; without it the label inside would take on the
  // same translucent fill.
  bar->setStyleSheet(QStringLiteral("#errorBar{background:rgba(255,99,99,31);border-radius:8px;}"));
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(12, 10, 12, 10);
  row->setSpacing(8);
  row->addWidget(new PayGlyph(QStringLiteral("error"), 16, argb(ZrColors::down)), 0, Qt::AlignTop);
  auto* text = new ZrLabel({}, ZrText::sans({.color = argb(ZrColors::down), .height = 1.4, .size = 12}));
  text->setObjectName(QStringLiteral("errorText"));
  text->setWordWrap(true);
  // The message can be the back-end's own text, so it is set through setPlainText and not handed
  // to the constructor.
  setPlainText(text, message);
  row->addWidget(text, 1);
  return bar;
}

QWidget* WalletConnectPage::_connectCard() {
  auto* inner = new QWidget;
  auto* col = new QVBoxLayout(inner);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(14);
  auto* supported = new ZrLabel(zr::tr(QStringLiteral("wc_supported")), secondary12());
  supported->setAlignment(Qt::AlignHCenter);
  col->addWidget(supported);
  // In idle there is only the connect button. While connecting, the card shows the status and the
  // wallet buttons, with the code added once the pairing link has arrived.
  if (_phase == Phase::idle) {
    col->addWidget(_primaryBtn(zr::tr(QStringLiteral("wc_connect")), QStringLiteral("link"), [this] {
      auto connecting = _connect();  // started, not awaited
    }));
  } else {
    if (_pairingLink) {
      auto* frame = new QWidget;
      frame->setObjectName(QStringLiteral("qrFrame"));
      frame->setAttribute(Qt::WA_StyledBackground);
      frame->setStyleSheet(QStringLiteral("#qrFrame{background:%1;border-radius:12px;}")
          .arg(cssColor(ZrColors::white)));
      auto* frameLayout = new QVBoxLayout(frame);
      // A code needs a light margin to be read. The white frame adds 10 pixels on each side, which
      // makes 200 by 200 with the 180-pixel code.
      frameLayout->setContentsMargins(10, 10, 10, 10);
      auto* qr = new QLabel;
      qr->setObjectName(QStringLiteral("qrCode"));
      qr->setFixedSize(180, 180);
      qr->setPixmap(QPixmap::fromImage(
          qrCodeImage(*_pairingLink, 180, QrErrorCorrection::medium, 0)));
      frameLayout->addWidget(qr);
      col->addWidget(frame, 0, Qt::AlignHCenter);
    }
    auto* status = new ZrLabel({}, secondary12());
    status->setObjectName(QStringLiteral("statusText"));
    status->setAlignment(Qt::AlignHCenter);
    setPlainText(status, _status);
    col->addWidget(status);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addStretch(1);
    // Each wallet has its own address scheme, and _openWallet appends the encoded pairing link to
    // it.
    row->addWidget(_walletBtn(QStringLiteral("Trust"), [this] {
      auto opening = _openWallet(QStringLiteral("trust://wc?uri="));  // started, not awaited
    }));
    row->addStretch(1);
    row->addWidget(_walletBtn(QStringLiteral("SafePal"), [this] {
      auto opening = _openWallet(QStringLiteral("safepal://wc?uri="));  // started, not awaited
    }));
    row->addStretch(1);
    row->addWidget(_walletBtn(zr::tr(QStringLiteral("wc_copy_link")), [this] { _copyLink(); }));
    row->addStretch(1);
    col->addLayout(row);
  }
  auto* card = new ZrCard(inner, ZrCardOptions{.padding = QMargins(16, 18, 16, 18)});
  card->setObjectName(QStringLiteral("connectCard"));
  return card;
}

// Shows one of three bodies under the address line: the final result when done, the held wallet
// result while one exists, or else the amount form. The order matters, since a first submission
// runs in the phase paying with _held set and must show the result, not the form.
QWidget* WalletConnectPage::_payCard() {
  auto* inner = new QWidget;
  auto* col = new QVBoxLayout(inner);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(14);

  auto* head = new QHBoxLayout;
  head->setSpacing(8);
  head->addWidget(new ZrIcon(QStringLiteral("wallet"), 18, argb(ZrColors::up)));
  auto* address = new ElidedText(_address.value_or(QString()), ZrText::mono(12));
  address->setObjectName(QStringLiteral("addressText"));
  head->addWidget(address, 1);
  auto* disconnect = new QPushButton(zr::tr(QStringLiteral("wc_disconnect")));
  disconnect->setObjectName(QStringLiteral("disconnectButton"));
  disconnect->setAccessibleName(disconnect->text());
  disconnect->setCursor(Qt::PointingHandCursor);
  disconnect->setFont(ZrText::sans({.size = 12, .weight = 500}).font());
  disconnect->setStyleSheet(QStringLiteral("QPushButton{color:%1;background:transparent;border:none;}")
      .arg(cssColor(ZrColors::down)));
  QObject::connect(disconnect, &QPushButton::clicked, this, [this] {
    auto leaving = _disconnect();  // started, not awaited
  });
  // While a wallet result is held, the claim is all that is left to do.
  disconnect->setVisible(!_held);
  head->addWidget(disconnect);
  col->addLayout(head);

  if (_phase == Phase::done) {
    auto* result = new QHBoxLayout;
    result->setSpacing(8);
    result->addWidget(new PayGlyph(QStringLiteral("check_circle"), 20, argb(ZrColors::up)), 0, Qt::AlignTop);
    // A transaction id in the result reads best in monospace ("0x" stays "0x").
    const bool withId = _status != zr::tr(QStringLiteral("wc_pay_success"));
    // The status text itself tells the two outcomes apart. A credited deposit has exactly the text
    // of wc_pay_success; anything else is the text with the id. A change of that key in
    // _submitResultOf has to be made here too.
    auto* status = new ZrLabel({}, withId ? ZrText::mono(12) : ZrText::sans({.size = 13}));
    status->setObjectName(QStringLiteral("statusText"));
    status->setWordWrap(true);
    status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setPlainText(status, _status);
    result->addWidget(status, 1);
    col->addLayout(result);
    col->addWidget(_primaryBtn(zr::tr(QStringLiteral("wc_done")), QStringLiteral("check"),
                               [this] { popScreen(this); }));
  } else if (_held) {
    col->addWidget(_resultBlock());
    // Retry and dismiss are offered only when no submission is running; during one the spinner
    // takes their place.
    if (_phase == Phase::walletActed) {
      // Without a txid the transaction is only signed, so the next attempt begins with the
      // broadcast; with one it is only the claim. The label follows the same test as
      // _submitResultOf.
      const bool broadcast = _held->txid.isEmpty();
      col->addWidget(_primaryBtn(
          zr::tr(broadcast ? QStringLiteral("wc_retry_broadcast") : QStringLiteral("wc_retry_claim")),
          QStringLiteral("payment"), [this] {
            auto submitting = _submitResult();  // started, not awaited
          }));
      auto* dismiss = new QPushButton(zr::tr(QStringLiteral("wc_dismiss")));
      dismiss->setObjectName(QStringLiteral("dismissButton"));
      dismiss->setAccessibleName(dismiss->text());
      dismiss->setCursor(Qt::PointingHandCursor);
      dismiss->setMinimumHeight(40);
      dismiss->setFont(ZrText::sans({.size = 13, .weight = 500}).font());
      dismiss->setStyleSheet(QStringLiteral(
          "QPushButton{background:transparent;color:%1;border:1px solid %2;border-radius:10px;}")
          .arg(cssColor(kDismissText), cssColor(ZrColors::outline)));
      QObject::connect(dismiss, &QPushButton::clicked, this, [this] { _dismissResult(); });
      col->addWidget(dismiss);
    } else {
      auto* row = new QHBoxLayout;
      row->setSpacing(8);
      row->addStretch(1);
      row->addWidget(new ZrSpinner(16));
      auto* status = new ElidedText(_status, secondary12());
      status->setObjectName(QStringLiteral("payingStatus"));
      // Limits the status to the width of its text, so that the stretches on both sides can centre
      // it with the spinner. The 2 extra pixels keep rounding from cutting off the end.
      status->setMaximumWidth(QFontMetrics(status->font()).horizontalAdvance(_status) + 2);
      row->addWidget(status, 1);
      row->addStretch(1);
      col->addLayout(row);
    }
  } else {
    auto* label = new ZrLabel(zr::tr(QStringLiteral("wc_amount_label")), secondary12());
    col->addWidget(label);
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("amountBox"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#amountBox{border:1px solid %1;border-radius:8px;}")
        .arg(cssColor(ZrColors::outline)));
    auto* boxRow = new QHBoxLayout(box);
    boxRow->setContentsMargins(12, 10, 12, 10);
    // Adding the field to the layout gives it the box as its parent again. It was hidden when
    // rebuild took its parent away, so it has to be shown explicitly.
    boxRow->addWidget(_amount, 1);
    _amount->show();
    auto* suffix = new ZrLabel(QStringLiteral("USDT"), ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 13}));
    boxRow->addWidget(suffix);
    // During a payment the field stays visible but locked, so the amount on the screen remains the
    // one that was sent to be prepared.
    _amount->setEnabled(_phase != Phase::paying);
    col->addWidget(box);
    auto* note = new ZrLabel({}, secondary12());
    note->setObjectName(QStringLiteral("transferNote"));
    note->setWordWrap(true);
    setPlainText(note, tWith("wc_transfer_note", {{"network", _networkLabel(_network)}}));
    col->addWidget(note);
    if (_phase == Phase::connected) {
      col->addWidget(_primaryBtn(zr::tr(QStringLiteral("wc_confirm_pay")), QStringLiteral("payment"), [this] {
        auto paying = _pay();  // started, not awaited
      }));
    } else {
      auto* row = new QHBoxLayout;
      row->setSpacing(8);
      row->addStretch(1);
      row->addWidget(new ZrSpinner(16));
      auto* status = new ElidedText(_status, secondary12());
      status->setObjectName(QStringLiteral("payingStatus"));
      status->setMaximumWidth(QFontMetrics(status->font()).horizontalAdvance(_status) + 2);
      row->addWidget(status, 1);
      row->addStretch(1);
      col->addLayout(row);
    }
  }
  auto* card = new ZrCard(inner, ZrCardOptions{.padding = QMargins(16, 16, 16, 16)});
  card->setObjectName(QStringLiteral("payCard"));
  return card;
}

// The wallet's transaction: its hash and what it means for the user.
QWidget* WalletConnectPage::_resultBlock() {
  // Called only while _held has a value, as it reads the result directly.
  auto* block = new QWidget;
  block->setObjectName(QStringLiteral("resultBlock"));
  auto* col = new QVBoxLayout(block);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(6);
  col->addWidget(new ZrLabel(zr::tr(QStringLiteral("wc_tx_hash")), secondary12()));
  auto* hash = new ZrLabel({}, ZrText::mono(12));
  hash->setObjectName(QStringLiteral("heldHash"));
  hash->setWordWrap(true);
  hash->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // For a transaction that is only signed this is its own id, known before any broadcast. A dash
  // is shown when there is no hash.
  const QString shown = _held->shownHash.isEmpty() ? QStringLiteral("—") : _held->shownHash;
  setPlainText(hash, shown);
  hash->setAccessibleName(shown);
  col->addWidget(hash);
  auto* note = new ZrLabel({}, secondary12());
  note->setObjectName(QStringLiteral("resultNote"));
  note->setWordWrap(true);
  setPlainText(note, zr::tr(QStringLiteral("wc_acted_note")));
  col->addWidget(note);
  return block;
}

// The route's argument goes to the constructor, which takes it as the network key, for example
// "bep20".
void registerWalletConnectPage() {
  Routes::registerScreen(QStringLiteral("WalletConnectPage"),
                         [](const QVariant& argument) -> QWidget* { return new WalletConnectPage(argument); });
}

}  // namespace zr
