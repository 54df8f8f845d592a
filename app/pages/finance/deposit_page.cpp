/*
 * Shows the screen where the user picks a network and gets an address to pay USDT to, with the
 * latest deposits below. _load() asks for the address, the records and the account at the same
 * time, copies the answers into the page's fields and calls rebuild(), which draws the scrolling
 * content anew from those fields. A timer runs _pollRecords() beside it, which compares a fresh
 * records answer with the one held, announces new credits and then loads again. A load counter
 * makes a late answer give way to a newer load. Requests can outlive the page, so the coroutines
 * check a QPointer before they touch a member after an await.
 */
#include "pages/finance/deposit_page.h"

#include "core/money_text.h"
#include "core/refresh_signals.h"
#include "core/settings.h"
#include "core/tr.h"
#include "frame/routes.h"
#include "ui/zr_accessible.h"
#include "ui/zr_accessible_events.h"
#include "ui/pull_refresh_list.h"
#include "ui/zr_dialog.h"
#include "ui/zr_spinner.h"
#include "ui/zr_screen_frame.h"
#include "ui/zr_text_button.h"
#include "pages/finance/finance_ui.h"
#include "platform/url_launcher.h"
#include "services/finance/finance_api.h"
#include "services/net/error_text.h"
#include "ui/shell_page.h"
#include "ui/navigator.h"
#include "ui/qr_image.h"
#include "ui/text_styles.h"
#include "ui/theme.h"
#include "ui/toast.h"
#include "ui/zr_card.h"
#include "ui/zr_chip.h"
#include "ui/zr_glow_dot.h"
#include "ui/zr_label.h"
#include "ui/zr_pill.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <QLabel>

namespace zr {

namespace {

constexpr QRgb kCredited = ZrColors::up;
constexpr QRgb kConfirming = ZrColors::warning;
constexpr QRgb kUnmatched = ZrColors::down;
constexpr QRgb kAnnouncement = ZrColors::surfaceHighest;
constexpr QRgb kDialog = ZrColors::surface;
constexpr QRgb kTether = 0xFF26A17B;  // one-off: the USDT badge

// Creates the label without a parent, so the layout it is added to has to place it under a widget.
// Without a name the object name stays empty.
ZrLabel* depositLabel(const QString& text, const ZrTextStyle& style, const char* name = nullptr) {
  auto* l = new ZrLabel(text, style);
  if (name) l->setObjectName(QString::fromLatin1(name));
  return l;
}

ZrTextStyle depositCaption(qreal size = 12) {
  return ZrText::sans({.color = argb(ZrColors::textSecondary), .size = size});
}

ZrCard* depositCard(QWidget* child, QMargins padding = {16, 16, 16, 16}, QColor color = argb(ZrColors::surfaceLow)) {
  ZrCard::Options o;
  o.padding = padding;
  o.color = color;
  o.borderColor = Qt::transparent;
  o.radius = 12;
  return new ZrCard(child, o);
}

// A box painted with a fill, an optional border and a radius.
class Box : public QWidget {
 public:
  // A border colour with alpha 0 means no outline at all, which is how callers pass
  // Qt::transparent.
  Box(QColor fill, QColor border, qreal radius) : _fill(fill), _border(border), _radius(radius) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(_border.alpha() ? QPen(_border, 1) : Qt::NoPen);
    p.setBrush(_fill);
    // The half pixel inset keeps a 1 pixel outline inside the widget: at a width of 100 the path
    // runs from 0.5 to 99.5 and the stroke covers 0 to 1 and 99 to 100. Without it the outer half
    // of the stroke would be clipped.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), _radius, _radius);
  }

 private:
  QColor _fill, _border;
  qreal _radius;
};

// A tappable box: the network tiles.
// A network tile (its "selected" property set) reads as a radio button,
// checked while selected.
class TapBox : public Box, public ZrAccessibleControl {
 public:
  // The handler may be empty; each way of pressing tests it first. StrongFocus accepts focus by
  // Tab as well as by click, which the key handler needs to receive anything.
  TapBox(QColor fill, QColor border, qreal radius, std::function<void()> onTap)
      : Box(fill, border, radius), _onTap(std::move(onTap)) {
    zrAccessibleInstall();
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
  }

  QAccessible::Role accessibleRole() const override {
    // Tests whether the property exists, not its value: a tile with "selected" set to false is
    // still a radio button, just an unchecked one. A box on which it was never set is a plain
    // button.
    return property("selected").isValid() ? QAccessible::RadioButton : QAccessible::Button;
  }
  bool accessibleCheckable() const override { return property("selected").isValid(); }
  bool accessibleChecked() const override { return property("selected").toBool(); }
  void accessiblePress() override {
    if (_onTap) _onTap();
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override {
    // Acts on release and only inside the box, so a press can be taken back by dragging off before
    // letting go.
    if (e->button() == Qt::LeftButton && rect().contains(e->pos()) && _onTap) _onTap();
  }
  void keyPressEvent(QKeyEvent* e) override {
    if ((e->key() == Qt::Key_Space || e->key() == Qt::Key_Return) && _onTap) _onTap();
  }

 private:
  std::function<void()> _onTap;
};

// A circle with an icon in it.
class Badge : public QWidget {
 public:
  // With a glyph given, the icon name is not used and may be empty, as the USDT badge in
  // assetCard() does.
  Badge(int size, QColor fill, QString icon, QColor iconColor, QString glyph = {})
      : _fill(fill), _icon(std::move(icon)), _iconColor(iconColor), _glyph(std::move(glyph)) {
    setFixedSize(size, size);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(_fill);
    p.drawEllipse(QRectF(rect()));
    if (!_glyph.isEmpty()) {
      p.setPen(_iconColor);
      // The glyph is half as high as the circle: a badge of 40 gives a font size of 20.
      p.setFont(ZrText::sans({.size = height() * 0.5, .weight = 700}).font());
      p.drawText(rect(), Qt::AlignCenter, _glyph);
      return;
    }
    // A quarter of the width is left free on each side, so a badge of 36 has margins of 9 and an
    // icon of 18.
    const qreal m = width() * 0.25;
    paintFinanceIcon(p, _icon, QRectF(rect()).adjusted(m, m, -m, -m), _iconColor);
  }

 private:
  QColor _fill;
  QString _icon;
  QColor _iconColor;
  QString _glyph;
};

// The QR code on its white rounded frame; blank without an address.
QWidget* qrFrame(const QString& address) {
  constexpr int kSize = 160;
  auto* frame = new Box(Qt::white, Qt::transparent, 12);
  auto* v = new QVBoxLayout(frame);
  v->setContentsMargins(10, 10, 10, 10);
  auto* code = new QLabel;
  code->setObjectName(QStringLiteral("qrCode"));
  // The size is fixed even when no code is drawn, so the card keeps its layout without an address.
  code->setFixedSize(kSize, kSize);
  if (!address.isEmpty()) {
    // The conversion gives 32 bits per pixel, which the cast of each scan line to QRgb below
    // depends on. In another format the loop would read and write the wrong bytes.
    QImage image = qrCodeImage(address, kSize, QrErrorCorrection::medium, 2)
                       .convertToFormat(QImage::Format_ARGB32);
    const QRgb dark = ZrColors::surfaceLowest;
    for (int y = 0; y < image.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < image.width(); ++x)
        if (qGray(line[x]) < 128) line[x] = dark;
    }
    code->setPixmap(QPixmap::fromImage(image));
  }
  code->setAccessibleName(t("dep_receive_addr"));
  v->addWidget(code);
  return frame;
}

// Expects the status exactly as the server spells it. A status not listed here gets the neutral
// outline colour, and recordTile() then shows its raw text.
QColor statusColor(const QString& status) {
  if (status == QLatin1String("credited")) return argb(kCredited);
  if (status == QLatin1String("confirming")) return argb(kConfirming);
  if (status == QLatin1String("unmatched")) return argb(kUnmatched);
  return argb(ZrColors::outline);
}

}  // namespace

// The order matters: the list has to exist before the first _load(), because that call reaches
// rebuild() before it waits for anything, and rebuild() fills the list.
DepositPage::DepositPage(const QVariant& argument, Options options, QWidget* parent)
    : QWidget(parent), _options(options) {
  setObjectName(QStringLiteral("DepositPage"));
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, argb(ZrColors::background));
  setPalette(pal);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // The bar sits outside the list and is built once; rebuild() replaces the content below it and
  // leaves the bar alone.
  column->addWidget(appBar());
  _list = new SwapPullList(this);
  _list->setObjectName(QStringLiteral("depositList"));
  QPointer self = this;
  // Awaits the load, so the refresh ends when the answers are in and not when the requests start.
  _list->setOnRefresh([self]() -> QCoro::Task<void> {
    if (self) co_await self->_load();
  });
  column->addWidget(_list, 1);

  // A QCoro task starts running at once and carries on when its handle is dropped, so keeping the
  // result in an unused local is enough.
  auto first = _load();  // started, not awaited
  _poll = new QTimer(this);
  _poll->setInterval(_options.pollIntervalMs);
  // The timer is a child of the page and the page is the connection's context, so no tick arrives
  // once the page is destroyed.
  connect(_poll, &QTimer::timeout, this, [this] { auto tick = _pollRecords(); });
  _poll->start();

  // The route's argument, looked at once: a known key other than the
  // selected one selects it and loads again.
  if (argument.isValid() && !argument.isNull()) {
    const QString key = argument.toString();
    // An unknown key is ignored and the default selection stays. A key equal to the default needs
    // nothing, since the load started above is already for it.
    if (FinanceApi::isNetworkKey(key) && key != _selected) {
      _selected = key;
      // Takes the next generation number, so the answers of the first load are dropped when they
      // arrive, whichever of the two finishes first.
      auto second = _load();  // started, not awaited
    }
  }
}

DepositPage::~DepositPage() = default;

// Reads a number of confirmations, with 12 as the fallback for null, missing or unreadable values.
// Text reading " 20 " gives 20 and "abc" gives 12, but "0" is a valid number and stays 0.
int DepositPage::_toInt(const QJsonValue& value) {
  if (value.isNull() || value.isUndefined()) return 12;
  bool ok = false;
  const int n = FinanceApi::text(value).trimmed().toInt(&ok, 10);
  return ok ? n : 12;
}

QString DepositPage::_shortTxid(const QString& txid) {
  // The short form is 6 + 3 + 4 = 13 characters long, so anything shorter is shown whole. A text
  // of 16 such as "abcdef0123456789" becomes "abcdef...6789".
  if (txid.size() < 13) return txid;
  return txid.left(6) + QStringLiteral("...") + txid.right(4);
}

// A key missing from the network table is shown as it is, so the label is not blank for it.
QString DepositPage::_networkLabel(const QString& key) {
  const DepositNetwork* n = depositNetwork(key);
  return n ? n->label : key;
}

// Replaces the whole list and marks that a baseline exists. _pollRecords() compares its next
// answer with whatever was stored here last, whether a load or a poll read it. An empty array
// counts as read too.
void DepositPage::applyRecords(const QJsonArray& records) {
  _records = records;
  _recordsRead = true;
}

// Loads everything the page shows for the selected network. The part before the first await runs
// inside the caller, so the spinner is drawn and the selection is read before the call returns.
QCoro::Task<void> DepositPage::_load() {
  QPointer self = this;
  // Each load takes a new number and remembers it; after the awaits a different number in the
  // member means that another load has started since.
  const quint64 generation = ++_generation;
  _loading = true;
  _error.reset();
  rebuild();

  // Copied because the user can select another network while the requests run. The figures read
  // are later tagged with this copy.
  const QString network = _selected;
  // All three requests are started before the first is awaited, so the wait is about that of the
  // slowest one and not the sum of the three.
  auto addressTask = FinanceApi::depositAddress(network);
  auto recordsTask = FinanceApi::depositRecords();
  auto accountTask = FinanceApi::account();
  QJsonObject addressAnswer;
  QJsonArray recordsAnswer;
  QJsonObject accountAnswer;
  std::exception_ptr failure;
  bool recordsRead = false;
  // Each task is awaited in its own try block, so a failed one does not stop the others from being
  // collected. A failed address or account read fails the load; a failed records read does not.
  try {
    addressAnswer = co_await std::move(addressTask);
  } catch (...) {
    failure = std::current_exception();
  }
  try {
    recordsAnswer = co_await std::move(recordsTask);
    recordsRead = true;
  } catch (...) {
  }
  try {
    accountAnswer = co_await std::move(accountTask);
  } catch (...) {
    // Keeps the first failure: if both the address and the account fail, the user sees the error
    // of the address request.
    if (!failure) failure = std::current_exception();
  }
  // Has to come before the generation test, which already reads a member of the page.
  if (!self) co_return;
  // A newer load (another network, a refresh) owns the screen now.
  if (generation != _generation) {
    // An overtaken load stores nothing and leaves _loading to the newer one, but still reports its
    // end, so a listener gets a signal for it too.
    emit loadSettled();
    co_return;
  }
  if (failure) {
    _loading = false;
    // The address and figures of an earlier load stay in their fields. rebuild() puts the error
    // card in place of the QR card while _error is set, so the old address is not shown.
    _error = errorText(failure, ErrorWording::retryLater());
  } else {
    const QJsonValue address = addressAnswer.value(QStringLiteral("address"));
    // A null or missing address becomes an empty optional instead of some text. qrCard() then
    // draws a blank code, and copying does nothing.
    _address = (address.isNull() || address.isUndefined()) ? std::nullopt
                                                          : std::optional<QString>(FinanceApi::text(address));
    _requiredConfirmations = _toInt(addressAnswer.value(QStringLiteral("required_confirmations")));
    _minimumDeposit = FinanceApi::d(addressAnswer.value(QStringLiteral("min_deposit")));
    // Records which network the minimum and the confirmations belong to. It has to be set together
    // with them, since after a switch the selection moves on before the new figures arrive.
    _paramsNetwork = network;
    // A failed records read keeps the records held.
    if (recordsRead) applyRecords(recordsAnswer);
    _principalBalance = FinanceApi::d(accountAnswer.value(QStringLiteral("principal_balance")));
    _loading = false;
  }
  rebuild();
  emit loadSettled();
}

void DepositPage::_switchNetwork(const QString& key) {
  // Tapping the tile already selected does not load again; pull to refresh does that.
  if (key == _selected) return;
  // Must be set before _load(), which reads the selection as soon as it is called.
  _selected = key;
  auto load = _load();  // started, not awaited
}

// One tick of the timer: reads the records quietly, without spinner or error card, and looks for
// deposits credited since the last answer held.
QCoro::Task<void> DepositPage::_pollRecords() {
  QPointer self = this;
  QJsonArray fresh;
  try {
    auto task = FinanceApi::depositRecords();
    fresh = co_await std::move(task);
  } catch (...) {
    // A failed poll changes nothing on screen; the next tick asks again.
    if (self) emit pollSettled();
    co_return;
  }
  if (!self) co_return;
  // Without records read before, this answer is only the baseline: credits
  // in it are not news.
  if (!_recordsRead) {
    applyRecords(fresh);
    rebuild();
    emit pollSettled();
    co_return;
  }
  // Collects the ids that were credited already. With 1 credited and 2 confirming held, and 1, 2
  // and 3 all credited in the new answer, 2 and 3 are news: one changed its status, the other was
  // not known before.
  QJsonArray held;
  for (const QJsonValue& v : std::as_const(_records)) {
    const QJsonObject r = v.toObject();
    if (FinanceApi::text(r.value(QStringLiteral("status"))) == QLatin1String("credited"))
      held.append(r.value(QStringLiteral("id")));
  }
  QList<QJsonObject> newlyCredited;
  for (const QJsonValue& v : std::as_const(fresh)) {
    const QJsonObject r = v.toObject();
    if (FinanceApi::text(r.value(QStringLiteral("status"))) != QLatin1String("credited")) continue;
    // The ids are compared as JSON values, so the number 7 and the string "7" would count as
    // different records.
    if (!held.contains(r.value(QStringLiteral("id")))) newlyCredited.append(r);
  }
  // Stored after the comparison, which needs the old list, and before the notices, so the next
  // tick finds these credits already held and does not announce them again.
  applyRecords(fresh);
  rebuild();
  if (newlyCredited.isEmpty()) {
    emit pollSettled();
    co_return;
  }
  for (const QJsonObject& r : std::as_const(newlyCredited)) {
    NoticeOptions options;
    options.background = argb(kAnnouncement);
    options.durationMs = 4000;
    const QString amount = moneyFixed(FinanceApi::d(r.value(QStringLiteral("amount"))), 2);
    showNotice(this, t("dep_credited_toast").replace(QStringLiteral("{amount}"), amount), options);
  }
  // Raised once per poll, however many deposits were credited, while the loop above shows one
  // notice for each.
  WalletRefresh::instance().raise();
  // The records answer carries no balance, so a full load follows to bring the principal balance
  // up to date with the new credit.
  auto reload = _load();
  co_await std::move(reload);
  if (self) emit pollSettled();
}

void DepositPage::_copyAddress() {
  // Covers both a missing address and an empty one, so the clipboard is not overwritten with
  // nothing and no success notice appears.
  if (!_address || _address->isEmpty()) return;
  QGuiApplication::clipboard()->setText(*_address);
  showPlainNotice(this, t("dep_addr_copied"));
}

QCoro::Task<void> DepositPage::_showRules() {
  const QString network = _networkLabel(_selected);
  // The texts are filled in once, before the dialog opens. Without figures for the selected
  // network they show "--" and not those of another one.
  const bool known = hasNetworkParams();
  const QString minimum = known ? moneyExact(_minimumDeposit) : QStringLiteral("--");
  const QString confirmations = known ? QString::number(_requiredConfirmations) : QStringLiteral("--");
  auto* dialog = new ZrDialog(this, t("dep_rules_title"));
  dialog->setObjectName(QStringLiteral("depositRulesDialog"));
  const QStringList paragraphs = {
      t("dep_rules_1").replace(QStringLiteral("{network}"), network),
      t("dep_rules_2").replace(QStringLiteral("{min}"), minimum),
      t("dep_rules_3").replace(QStringLiteral("{conf}"), confirmations),
      t("dep_rules_4"),
  };
  auto* body = depositLabel(paragraphs.join(QStringLiteral("\n\n")),
                     ZrText::sans({.color = argb(ZrColors::textSecondary), .height = 1.5, .size = 13}),
                     "rulesText");
  body->setWordWrap(true);
  body->setMinimumWidth(360);
  dialog->body()->addWidget(body);
  dialog->addButton(t("dep_got_it"), 1);
  (void)co_await ZrDialog::ask(dialog);
}

QCoro::Task<void> DepositPage::_showClaim() {
  // One claim at a time: the link does nothing until the claim has answered.
  if (_claiming) co_return;
  QPointer self = this;
  _claiming = true;
  // Clears the flag on each way out: cancel, a page that is gone, or a finished claim. The
  // QPointer is needed because this coroutine can end after the page has been destroyed.
  auto done = qScopeGuard([self] {
    if (self) self->_claiming = false;
  });
  auto* dialog = new ZrDialog(this, t("dep_claim_title"));
  dialog->setObjectName(QStringLiteral("depositClaimDialog"));
  // Held weakly because the field belongs to the dialog and may be gone when the answer arrives.
  // In that case there is no text to read and nothing is claimed.
  QPointer field = new QPlainTextEdit;
  field->setObjectName(QStringLiteral("claimField"));
  field->setPlaceholderText(t("dep_claim_hint"));
  field->setAccessibleName(t("dep_claim_hint"));
  field->setFont(ZrText::mono(12).font());
  field->setFixedHeight(58);
  field->setMinimumWidth(360);
  styleField(field);
  dialog->body()->addWidget(field);
  dialog->addButton(t("cancel"), 0);
  dialog->addButton(t("dep_claim_submit"), 1);
  const int result = co_await ZrDialog::ask(dialog);
  // 1 is the value given to the submit button; any other result counts as a cancel.
  if (!self || result != 1 || !field) co_return;
  const QString txid = field->toPlainText().trimmed();
  auto claim = _doClaim(txid);
  // Awaited so that _claiming stays set until the server has answered. _doClaim() does not wait
  // for the reload it starts, so the link works again before that has finished.
  co_await std::move(claim);
}

// Takes the text by value, since a reference could dangle once the coroutine is suspended. An
// empty text ends here without a request or a notice.
QCoro::Task<void> DepositPage::_doClaim(QString txid) {
  if (txid.isEmpty()) co_return;
  QPointer self = this;
  // The claim goes to the network selected at this moment; a later switch does not affect it.
  const QString network = _selected;
  QJsonObject answer;
  try {
    auto task = FinanceApi::claimDeposit(txid, network);
    answer = co_await std::move(task);
  } catch (...) {
    if (self) showPlainNotice(this, errorText(std::current_exception(), ErrorWording::retryLater()));
    co_return;
  }
  if (!self) co_return;
  const QString status = FinanceApi::text(answer.value(QStringLiteral("status")));
  QString notice;
  if (status == QLatin1String("credited")) {
    notice = t("dep_claim_credited");
  } else if (status == QLatin1String("confirming")) {
    // The counts are put in as the server sent them, without the fallback of 12 that _toInt()
    // would apply.
    notice = t("dep_claim_confirming")
                 .replace(QStringLiteral("{conf}"), FinanceApi::asReceived(answer.value(QStringLiteral("confirmations"))))
                 .replace(QStringLiteral("{req}"),
                          FinanceApi::asReceived(answer.value(QStringLiteral("required_confirmations"))));
  } else if (status == QLatin1String("unmatched")) {
    notice = t("dep_claim_unmatched");
  } else {
    // A status not known here is shown by its raw name, so the user still learns that the claim
    // was taken in.
    notice = t("dep_claim_submitted").replace(QStringLiteral("{status}"), status);
  }
  showPlainNotice(this, notice);
  // Fetches the records again, so a deposit the claim has brought in can appear in the list.
  auto reload = _load();  // started, not awaited
}

void DepositPage::_openWalletPay() {
  // Without a navigator the button does nothing. The selected network goes along as the argument
  // of the route.
  if (Navigator* nav = Navigator::instance()) {
    auto shown = nav->pushNamed(QStringLiteral("/wallet-connect"), _selected);  // not awaited
  }
}

void DepositPage::_openExplorer() {
  // A selection missing from the network table falls back to the TRC20 explorer.
  const QString key = depositNetwork(_selected) ? _selected : QStringLiteral("trc20");
  const QUrl url(Settings::explorerUrl(key));
  auto launched = UrlLauncher::launch(url);  // not awaited; the result is not looked at
}

// ---- views ----

QWidget* DepositPage::appBar() {
  auto* bar = new QWidget;
  bar->setObjectName(QStringLiteral("depositAppBar"));
  bar->setFixedHeight(56);
  auto* h = new QHBoxLayout(bar);
  h->setContentsMargins(12, 0, 16, 0);
  h->setSpacing(10);
  auto* back = new QToolButton;
  back->setObjectName(QStringLiteral("backButton"));
  zrSetAccessibleNameKey(back, QStringLiteral("a11y_back"));
  back->setFixedSize(36, 36);
  back->setCursor(Qt::PointingHandCursor);
  back->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 18px; background: %1; }")
      .arg(cssColor(ZrColors::surface)));
  auto* backIcon = new FinanceIcon(QStringLiteral("back"), 18, argb(ZrColors::text), back);
  // Centres the icon by hand: (36 - 18) / 2 = 9. It is a child of the button and not in a layout.
  backIcon->move(9, 9);
  connect(back, &QToolButton::clicked, this, [this] { popScreen(this); });
  h->addWidget(back);
  auto* title = depositLabel(t("dep_title"), ZrText::sans({.size = 16, .weight = 600}), "appBarTitle");
  h->addWidget(title);
  hideInShellPageArea(this, {back, title});
  h->addWidget(new ZrPill(QStringLiteral("WEB3"), QColor::fromRgba(ZrColors::primary)));
  h->addStretch(1);
  auto* rules = new QToolButton;
  rules->setObjectName(QStringLiteral("rulesButton"));
  rules->setText(t("dep_rules"));
  rules->setAccessibleName(t("dep_rules"));
  rules->setCursor(Qt::PointingHandCursor);
  rules->setToolButtonStyle(Qt::ToolButtonTextOnly);
  rules->setFont(ZrText::sans({.size = 13, .weight = 500}).font());
  // The left padding of 32 makes room for the help icon, which starts at 11 and is 16 wide, so it
  // ends at 27 and leaves a gap of 5 before the text.
  rules->setStyleSheet(QStringLiteral(
      "QToolButton { color: %1; background: %2; border: none; border-radius: 16px;"
      " padding: 6px 14px 6px 32px; }").arg(cssColor(ZrColors::text), cssColor(ZrColors::surface)));
  auto* help = new FinanceIcon(QStringLiteral("help"), 16, argb(ZrColors::primary), rules);
  help->move(11, 8);
  connect(rules, &QToolButton::clicked, this, [this] { auto shown = _showRules(); });
  h->addWidget(rules);
  return bar;
}

QWidget* DepositPage::securityBar() {
  auto* bar = new Box(withOpacity(ZrColors::up, 0.08), withOpacity(ZrColors::up, 0.2), 18);
  bar->setObjectName(QStringLiteral("securityBar"));
  auto* h = new QHBoxLayout(bar);
  h->setContentsMargins(14, 8, 14, 8);
  h->setSpacing(8);
  h->addWidget(new FinanceIcon(QStringLiteral("shield"), 16, argb(ZrColors::up)));
  auto* note = depositLabel(t("dep_security_note"), depositCaption());
  note->setMinimumWidth(10);
  // Ignored makes the layout disregard the width the text asks for, so a long translation cannot
  // widen the page. The label takes whatever space is left in the row.
  note->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  h->addWidget(note, 1);
  return bar;
}

QWidget* DepositPage::assetCard() {
  auto* inner = new QWidget;
  auto* v = new QVBoxLayout(inner);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(12);
  auto* head = new QHBoxLayout;
  head->addWidget(depositLabel(t("dep_asset_title"), ZrText::sans({.size = 14, .weight = 600})));
  head->addStretch(1);
  head->addWidget(depositLabel(t("dep_principal_balance"), depositCaption()));
  head->addSpacing(6);
  // Shows the balance of the last load that succeeded; it stays visible while a new load runs or
  // after one fails.
  head->addWidget(depositLabel(moneyFixed(_principalBalance, 2) + QStringLiteral(" USDT"),
                        ZrText::sans({.size = 13, .weight = 600}), "principalBalance"));
  v->addLayout(head);
  auto* box = new Box(argb(ZrColors::surface), Qt::transparent, 10);
  auto* h = new QHBoxLayout(box);
  h->setContentsMargins(12, 12, 12, 12);
  h->setSpacing(12);
  h->addWidget(new Badge(40, QColor::fromRgba(kTether), {}, Qt::white, QStringLiteral("₮")));
  auto* lines = new QVBoxLayout;
  lines->setSpacing(2);
  auto* top = new QHBoxLayout;
  top->setSpacing(8);
  top->addWidget(depositLabel(QStringLiteral("USDT"), ZrText::sans({.size = 18, .weight = 600})));
  top->addWidget(new ZrChip(QStringLiteral("Tether USD")));
  top->addStretch(1);
  lines->addLayout(top);
  lines->addWidget(depositLabel(t("dep_asset_sub"), depositCaption()));
  h->addLayout(lines, 1);
  v->addWidget(box);
  return depositCard(inner);
}

// The key must be in the network table, because the entry is used without a null test.
// networkCard() takes its keys from that same table.
QWidget* DepositPage::networkTile(const QString& key) {
  const DepositNetwork* n = depositNetwork(key);
  const bool selected = key == _selected;
  const QColor fill = selected ? withOpacity(ZrColors::accent, 0.15) : argb(ZrColors::surface);
  const QColor border = selected ? argb(ZrColors::accent) : QColor(Qt::transparent);
  QPointer self = this;
  auto* tile = new TapBox(fill, border, 10, [self, key] {
    if (self) self->_switchNetwork(key);
  });
  tile->setObjectName(QStringLiteral("networkTile_") + key);
  // Set on unselected tiles too: the mere presence of the property makes TapBox report a radio
  // button.
  tile->setProperty("selected", selected);
  tile->setAccessibleName(n->label);
  tile->setMinimumHeight(76);
  auto* v = new QVBoxLayout(tile);
  v->setContentsMargins(12, 10, 12, 10);
  v->setSpacing(8);
  auto* top = new QHBoxLayout;
  top->setSpacing(6);
  top->addWidget(depositLabel(n->label, ZrText::sans({.size = 15, .weight = selected ? 700 : 500})));
  if (key == QLatin1String("trc20")) {
    auto* badge = new ZrPill(t("dep_recommended"), argb(kCredited));
    badge->setObjectName(QStringLiteral("recommendedBadge"));
    top->addWidget(badge);
  }
  top->addStretch(1);
  if (selected) top->addWidget(new FinanceIcon(QStringLiteral("check"), 16, argb(ZrColors::primary)));
  v->addLayout(top);
  auto* rule = new QFrame;
  rule->setFixedHeight(1);
  rule->setStyleSheet(QStringLiteral("background: rgba(67, 70, 86, 0.5); border: none;"));
  v->addWidget(rule);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(depositLabel(zr::tr(n->chainKey), depositCaption()));
  bottom->addStretch(1);
  const QColor speedColor = key == QLatin1String("erc20") ? argb(ZrColors::textSecondary) : argb(ZrColors::primary);
  auto* speed = depositLabel(zr::tr(n->speedKey), ZrText::sans({.color = speedColor, .size = 12, .weight = 600}));
  speed->setObjectName(QStringLiteral("tileSpeed"));
  bottom->addWidget(speed);
  v->addLayout(bottom);
  return tile;
}

QWidget* DepositPage::networkCard() {
  auto* inner = new QWidget;
  auto* v = new QVBoxLayout(inner);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(12);
  auto* head = new QHBoxLayout;
  head->setSpacing(6);
  head->addWidget(depositLabel(t("dep_network_title"), ZrText::sans({.size = 14, .weight = 600})));
  head->addWidget(new FinanceIcon(QStringLiteral("info"), 14, argb(ZrColors::textSecondary)));
  head->addStretch(1);
  v->addLayout(head);
  auto* grid = new QGridLayout;
  grid->setSpacing(10);
  int n = 0;
  for (const DepositNetwork& net : depositNetworks()) {
    // Fills two columns row by row: tile 0 goes to row 0, column 0, and tile 3 to row 1, column 1.
    grid->addWidget(networkTile(net.key), n / 2, n % 2);
    ++n;
  }
  v->addLayout(grid);
  auto* strip = new Box(argb(ZrColors::surfaceLowest), Qt::transparent, 10);
  auto* h = new QHBoxLayout(strip);
  h->setContentsMargins(8, 10, 8, 10);
  const DepositNetwork* selected = depositNetwork(_selected);
  // Adds one cell of the strip, with the title above the value. The equal stretch of 1 shares the
  // width evenly between the cells.
  const auto param = [&](const QString& title, const QString& value, const char* name, QColor color) {
    auto* cell = new QVBoxLayout;
    cell->setSpacing(4);
    auto* top = depositLabel(title, depositCaption());
    top->setAlignment(Qt::AlignCenter);
    cell->addWidget(top);
    auto* val = depositLabel(value, ZrText::sans({.color = color, .size = 12, .weight = 600}), name);
    val->setAlignment(Qt::AlignCenter);
    cell->addWidget(val);
    h->addLayout(cell, 1);
  };
  // A selection without a table entry shows the fast speed text in place of an empty value.
  param(t("dep_eta"), zr::tr(selected ? selected->speedKey : QStringLiteral("dep_speed_fast")), "speedValue",
        argb(ZrColors::text));
  // The minimum exactly: a rounded figure would invite deposits that are not
  // credited. Another network's figures are never shown beside this one.
  const bool known = hasNetworkParams();
  param(t("dep_min_deposit"), known ? moneyExact(_minimumDeposit) + QStringLiteral(" USDT") : QStringLiteral("--"),
        "minDepositValue", argb(ZrColors::text));
  param(t("dep_confirmations"),
        known ? t("dep_conf_blocks").replace(QStringLiteral("{n}"), QString::number(_requiredConfirmations))
              : QStringLiteral("--"),
        "confirmationsValue", argb(kCredited));
  v->addWidget(strip);
  return depositCard(inner);
}

// rebuild() adds this card only when no load is running and the last one did not fail, so the
// address shown belongs to the selected network.
QWidget* DepositPage::qrCard() {
  const QString address = _address.value_or(QString());
  const QString networkLabel = _networkLabel(_selected);
  auto* inner = new QWidget;
  inner->setObjectName(QStringLiteral("qrCard"));
  auto* v = new QVBoxLayout(inner);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(12);
  auto* head = new QHBoxLayout;
  head->setSpacing(8);
  head->addWidget(depositLabel(t("dep_receive_addr"), ZrText::sans({.size = 14, .weight = 600})));
  head->addWidget(new ZrPill(networkLabel, QColor::fromRgba(ZrColors::primary)));
  head->addStretch(1);
  head->addWidget(new ZrGlowDot(argb(ZrColors::up), 8));
  head->addWidget(depositLabel(t("dep_long_term"), ZrText::sans({.color = argb(ZrColors::up), .size = 12})));
  v->addLayout(head);
  v->addWidget(qrFrame(address), 0, Qt::AlignHCenter);
  auto* hint = new QHBoxLayout;
  hint->addStretch(1);
  hint->addWidget(new FinanceIcon(QStringLiteral("touch"), 14, argb(ZrColors::textSecondary)));
  hint->addWidget(depositLabel(t("dep_scan_hint"), depositCaption()));
  hint->addStretch(1);
  v->addLayout(hint);
  auto* box = new Box(argb(ZrColors::surfaceLowest), Qt::transparent, 10);
  auto* bv = new QVBoxLayout(box);
  bv->setContentsMargins(12, 10, 12, 10);
  bv->setSpacing(6);
  bv->addWidget(depositLabel(networkLabel + QLatin1Char(' ') + t("dep_receive_suffix"), depositCaption()));
  auto* text = depositLabel(address, ZrText::mono(12, {.height = 1.5, .letterSpacing = 0.5, .weight = 500}), "addressText");
  text->setWordWrap(true);
  text->setTextInteractionFlags(Qt::TextSelectableByMouse);
  bv->addWidget(text);
  v->addWidget(box);
  auto* copy = makeFinanceButton(t("dep_copy_addr"), true, QStringLiteral("copy"));
  copy->setObjectName(QStringLiteral("copyAddressButton"));
  connect(copy, &QAbstractButton::clicked, this, [this] { _copyAddress(); });
  v->addWidget(copy);
  auto* warn = new Box(withOpacity(QColor::fromRgba(ZrColors::error), 0.15), Qt::transparent, 10);
  auto* wh = new QHBoxLayout(warn);
  wh->setContentsMargins(12, 10, 12, 10);
  wh->setSpacing(8);
  wh->addWidget(new FinanceIcon(QStringLiteral("info"), 16, QColor::fromRgba(ZrColors::error)), 0, Qt::AlignTop);
  // The network label stands out inside the sentence; the texts are our own tables'.
  auto* sentence = new QLabel;
  sentence->setObjectName(QStringLiteral("networkWarning"));
  sentence->setWordWrap(true);
  sentence->setTextFormat(Qt::RichText);
  sentence->setFont(ZrText::sans({.size = 12}).font());
  // The parts are escaped because the label reads rich text, where a "<" or "&" in a translation
  // would be taken as markup. Passing all values in one arg() call replaces the markers in a
  // single pass, so a "%1" inside a text is not filled in again.
  sentence->setText(QStringLiteral("<span style='color:%4'>%1</span><span style='color:%5; font-weight:600'>%2</span>"
                                   "<span style='color:%4'>%3</span>")
                        .arg(t("dep_warn_prefix").toHtmlEscaped(), networkLabel.toHtmlEscaped(),
                             t("dep_warn_suffix").toHtmlEscaped(), cssColor(ZrColors::errorPale),
                             cssColor(ZrColors::error)));
  wh->addWidget(sentence, 1);
  v->addWidget(warn);
  return depositCard(inner);
}

QWidget* DepositPage::radarBar() {
  auto* inner = new QWidget;
  auto* h = new QHBoxLayout(inner);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(12);
  h->addWidget(new Badge(36, withOpacity(ZrColors::up, 0.15), QStringLiteral("radar"), argb(ZrColors::up)));
  auto* lines = new QVBoxLayout;
  lines->setSpacing(2);
  lines->addWidget(depositLabel(t("dep_radar_title"), ZrText::sans({.size = 13, .weight = 600})));
  lines->addWidget(depositLabel(t("dep_radar_sub"), depositCaption()));
  h->addLayout(lines, 1);
  h->addWidget(new FinanceIcon(QStringLiteral("sensor"), 20, argb(ZrColors::up)));
  return depositCard(inner, {16, 12, 16, 12});
}

QWidget* DepositPage::recordTile(const QJsonObject& record) {
  auto* tile = new Box(argb(ZrColors::surface), Qt::transparent, 10);
  tile->setObjectName(QStringLiteral("recordTile"));
  auto* h = new QHBoxLayout(tile);
  h->setContentsMargins(12, 10, 12, 10);
  h->setSpacing(10);
  h->addWidget(new Badge(32, withOpacity(ZrColors::up, 0.15), QStringLiteral("incoming"), argb(ZrColors::up)));
  auto* middle = new QVBoxLayout;
  middle->setSpacing(4);
  auto* first = new QHBoxLayout;
  first->setSpacing(8);
  first->addWidget(depositLabel(QStringLiteral("+") + moneyFixed(FinanceApi::d(record.value(QStringLiteral("amount"))), 2) +
                             QStringLiteral(" USDT"),
                         ZrText::sans({.size = 14, .weight = 600}), "recordAmount"));
  const QString networkKey = FinanceApi::text(record.value(QStringLiteral("network")));
  const DepositNetwork* n = depositNetwork(networkKey);
  // A network missing from the table is still shown, by its key in capitals.
  auto* chip = new ZrChip(n ? n->label : networkKey.toUpper());
  chip->setObjectName(QStringLiteral("recordNetwork"));
  first->addWidget(chip);
  first->addStretch(1);
  middle->addLayout(first);
  auto* second = depositLabel(FinanceApi::time(record.value(QStringLiteral("block_time"))) + QStringLiteral(" · TXID: ") +
                           _shortTxid(FinanceApi::text(record.value(QStringLiteral("txid")))),
                       depositCaption().literalGlyphs(), "recordLine");
  // Lets the line with time and transaction id shrink, so the status column on the right keeps its
  // width.
  second->setMinimumWidth(10);
  second->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  middle->addWidget(second);
  h->addLayout(middle, 1);

  const QString status = FinanceApi::text(record.value(QStringLiteral("status")));
  const QColor color = statusColor(status);
  // The raw status is the default text. An unknown status keeps it and gets no second line.
  QString badgeText = status;
  QString sub;
  const int required = _toInt(record.value(QStringLiteral("required_confirmations")));
  if (status == QLatin1String("credited")) {
    badgeText = t("dep_status_credited");
    sub = t("dep_conf_only").replace(QStringLiteral("{n}"), QString::number(required));
  } else if (status == QLatin1String("confirming")) {
    badgeText = t("dep_status_confirming");
    bool ok = false;
    // An unreadable count is shown as 0, so the line always has two numbers: 3 seen with no
    // required count in the record reads as 3 and 12.
    const int seen = FinanceApi::text(record.value(QStringLiteral("confirmations"))).toInt(&ok, 10);
    sub = t("dep_conf_progress")
              .replace(QStringLiteral("{c}"), QString::number(ok ? seen : 0))
              .replace(QStringLiteral("{r}"), QString::number(required));
  } else if (status == QLatin1String("unmatched")) {
    badgeText = t("dep_status_unmatched");
    sub = t("dep_below_min");
  }
  auto* right = new QVBoxLayout;
  right->setSpacing(4);
  ZrTextBox::Look look;
  look.style = ZrText::sans({.color = color, .size = 12, .weight = 600});
  // The badge background is the status colour at an alpha of 51 out of 255, that is 20 percent.
  look.background = QColor(color.red(), color.green(), color.blue(), 51);
  look.radius = 4;
  look.padH = 6;
  look.padV = 2;
  auto* badge = new ZrTextBox(badgeText, look);
  badge->setObjectName(QStringLiteral("recordStatus"));
  right->addWidget(badge, 0, Qt::AlignRight);
  if (!sub.isEmpty()) {
    auto* subLabel = depositLabel(sub, ZrText::sans({.color = argb(ZrColors::outline), .size = 12}), "recordSub");
    subLabel->setAlignment(Qt::AlignRight);
    right->addWidget(subLabel);
  }
  h->addLayout(right);
  return tile;
}

QWidget* DepositPage::recordsCard() {
  auto* inner = new QWidget;
  auto* v = new QVBoxLayout(inner);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(8);
  auto* head = new QHBoxLayout;
  head->addWidget(depositLabel(t("dep_recent_records"), ZrText::sans({.size = 14, .weight = 600})));
  head->addStretch(1);
  ZrTextBox::Look look;
  look.style = ZrText::mono(12, {.color = argb(ZrColors::textSecondary)});
  look.background = argb(ZrColors::surface);
  look.radius = 10;
  look.padH = 8;
  look.padV = 2;
  // Counts all records held, not the tiles drawn: with 23 records the badge says 23 and ten tiles
  // follow.
  auto* count = new ZrTextBox(QString::number(_records.size()), look);
  count->setObjectName(QStringLiteral("recordsCount"));
  head->addWidget(count);
  v->addLayout(head);
  if (_records.isEmpty()) {
    auto* none = depositLabel(t("dep_no_records"), depositCaption(13), "noRecords");
    none->setAlignment(Qt::AlignCenter);
    none->setContentsMargins(0, 16, 0, 16);
    v->addWidget(none);
  } else {
    // Takes the first ten in the order the server sent them; nothing is sorted here. The template
    // argument gives std::min the same type for both values.
    const qsizetype shown = std::min<qsizetype>(10, _records.size());
    for (qsizetype n = 0; n < shown; ++n) v->addWidget(recordTile(_records[n].toObject()));
  }
  return depositCard(inner);
}

QWidget* DepositPage::footerActions() {
  auto* inner = new QWidget;
  auto* v = new QVBoxLayout(inner);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(8);
  auto* pay = makeFinanceButton(t("dep_wallet_pay"), false, QStringLiteral("wallet"),
                                withOpacity(ZrColors::accent, 0.5));
  pay->setObjectName(QStringLiteral("walletPayButton"));
  connect(pay, &QAbstractButton::clicked, this, [this] { _openWalletPay(); });
  v->addWidget(pay);
  auto* links = new QHBoxLayout;
  links->setSpacing(16);
  links->addStretch(1);
  auto* claim = makeTextButton(t("dep_claim_link"), argb(ZrColors::primary), kLinkLook);
  claim->setObjectName(QStringLiteral("claimLink"));
  connect(claim, &QAbstractButton::clicked, this, [this] { auto shown = _showClaim(); });
  links->addWidget(claim);
  auto* explorer = makeTextButton(t("dep_explorer"), argb(ZrColors::textSecondary), kLinkLook);
  explorer->setObjectName(QStringLiteral("explorerLink"));
  connect(explorer, &QAbstractButton::clicked, this, [this] { _openExplorer(); });
  links->addWidget(explorer);
  links->addStretch(1);
  v->addLayout(links);
  return inner;
}

QWidget* DepositPage::errorCard() {
  auto* inner = new QWidget;
  inner->setObjectName(QStringLiteral("errorCard"));
  auto* v = new QVBoxLayout(inner);
  v->setContentsMargins(0, 8, 0, 0);
  auto* message = depositLabel(_error.value_or(QString()), depositCaption(13), "errorText");
  message->setAlignment(Qt::AlignCenter);
  message->setWordWrap(true);
  v->addWidget(message);
  auto* retry = makeTextButton(t("news_retry"), argb(ZrColors::primary), kLinkLook);
  retry->setObjectName(QStringLiteral("retryButton"));
  // The retry keeps the selected network. _load() clears the error first, so this card gives way
  // to the spinner at once.
  connect(retry, &QAbstractButton::clicked, this, [this] { auto reload = _load(); });
  v->addWidget(retry, 0, Qt::AlignHCenter);
  return depositCard(inner);
}

// Draws the content from the fields, with new widgets on each call, so a pointer to a tile or
// label must not be kept across it. Whoever changes a field shown here has to call this
// afterwards. The loads and polls both do, and _list must exist by then.
void DepositPage::rebuild() {
  QVBoxLayout* v = _list->beginContent({16, 8, 16, 24}, 12);
  v->addWidget(securityBar());
  v->addWidget(assetCard());
  v->addWidget(networkCard());
  // Loading is tested before the error, and just one of spinner, error card and QR card is shown.
  // The other cards stay in each state, so the user can switch network during a load or after a
  // failure.
  if (_loading) {
    auto* spinner = new QWidget;
    spinner->setObjectName(QStringLiteral("addressSpinner"));
    spinner->setMinimumHeight(120);
    auto* l = new QVBoxLayout(spinner);
    l->addWidget(new ZrSpinner(28), 0, Qt::AlignCenter);
    v->addWidget(spinner);
  } else if (_error) {
    v->addWidget(errorCard());
  } else {
    v->addWidget(qrCard());
  }
  v->addWidget(radarBar());
  v->addWidget(recordsCard());
  v->addWidget(footerActions());
  // Takes up spare height at the bottom, so the cards are not stretched when the content is
  // shorter than the view.
  v->addStretch(1);
  _list->endContent();
  emit rebuilt();
}

void registerDepositPage() {
  // The route's argument is passed on unchanged, and the constructor decides whether it names a
  // network. The page is made with its default options and without a parent.
  Routes::registerScreen(QStringLiteral("DepositPage"),
                         [](const QVariant& argument) { return new DepositPage(argument); });
}

}  // namespace zr
