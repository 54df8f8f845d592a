/*
 * Builds the withdrawal screen and carries a withdrawal from typed input to the request sent to
 * the back-end. The constructor makes the fixed frame once; _refresh then remakes the account
 * cards and network chips from the members and sets the texts and the button state. A change of
 * amount or network runs _doQuote, which asks for the fees and shows them below the fields, with a
 * sequence number and a tag of the inputs to drop late replies. A tap on submit runs _submit,
 * which works from a snapshot of the inputs through checks, quote, confirmation and optional fund
 * password to the request. The coroutines hold a QPointer to the page and test it after an await
 * before they touch members, because the page may be closed meanwhile.
 */
#include "pages/finance/withdraw_page.h"

#include "pages/finance/withdraw_boxes.h"

#include "core/json_writer.h"
#include "core/money_text.h"
#include "core/tr.h"
#include "frame/routes.h"
#include "ui/zr_accessible.h"
#include "ui/zr_accessible_events.h"
#include "ui/zr_dialog.h"
#include "ui/zr_spinner.h"
#include "ui/zr_screen_frame.h"
#include "ui/zr_text_button.h"
#include "pages/finance/finance_ui.h"
#include "services/account/auth_store.h"
#include "services/finance/finance_api.h"
#include "services/net/api.h"
#include "ui/discard.h"
#include "ui/shell_page.h"
#include "ui/navigator.h"
#include "ui/text_styles.h"
#include "ui/theme.h"
#include "ui/toast.h"
#include "ui/zr_label.h"

#include <QAbstractButton>
#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <QRegularExpression>

#include <algorithm>
#include <functional>

namespace zr {

namespace {

constexpr QRgb kPage = ZrColors::background;
constexpr QRgb kBorder = ZrColors::surfaceHigh;
constexpr QRgb kIncome = ZrColors::up;
constexpr QRgb kPrincipal = ZrColors::accentLight;
constexpr QRgb kChipBorder = ZrColors::accentLight;
constexpr QRgb kChipFill = ZrColors::accent;
// The argument given to the "/funds" route, both from the app bar link and from the lasting
// message after a submission, so the two open the same tab.
constexpr int kFundsWithdrawalsTab = 3;

ZrTextStyle withdrawCaption(qreal size = 13) {
  return ZrText::sans({.color = argb(ZrColors::textSecondary), .size = size});
}

ZrLabel* sectionLabel(const QString& text) {
  return new ZrLabel(text, ZrText::sans({.size = 14, .weight = 600}));
}

// The line under a field that says what is wrong with it; hidden when empty.
ZrLabel* fieldError(const char* name) {
  auto* label = new ZrLabel(QString(), ZrText::sans({.color = argb(ZrColors::down), .size = 12}));
  label->setObjectName(QLatin1String(name));
  label->setWordWrap(true);
  label->setContentsMargins(4, 6, 4, 0);
  // The explicit hidden flag is also the state: amountError() and addressError() read it to tell
  // whether an error stands.
  label->hide();
  return label;
}

// The look of the two text fields.
void styleInput(QLineEdit* field, bool mono) {
  field->setMinimumHeight(48);
  field->setFont(mono ? ZrText::mono(15).font() : ZrText::sans({.size = 14}).font());
  field->setStyleSheet(QStringLiteral(
      "QLineEdit{background:%1;color:%2;border:1px solid %3;border-radius:12px;padding:0 14px;}"
      "QLineEdit:focus{border:1px solid %4;}")
      .arg(cssColor(ZrColors::surface),
           cssColor(ZrColors::text),
           cssColor(ZrColors::surfaceHigh),
           cssColor(ZrColors::accent)));
}

// The dialogs of the screen: the dialog look on ZrColors::surface.
class WithdrawDialog : public ZrDialog {
 public:
  using ZrDialog::ZrDialog;

 protected:
  void paintEvent(QPaintEvent*) override {
    // The base class's painting is not called, so this fill is the whole background of the dialog.
    QPainter p(this);
    p.fillRect(rect(), argb(ZrColors::surface));
  }
};

void makeGold(QAbstractButton* button) {
  // The rules name QPushButton, so a button of another class passed here would keep its own look.
  button->setStyleSheet(QStringLiteral("QPushButton{color:%1;border:none;padding:8px 12px;}"
                                       "QPushButton:hover{background:rgba(255,255,255,12);border-radius:8px;}")
                                       .arg(cssColor(ZrColors::warning)));
}

}  // namespace

WithdrawPage::WithdrawPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("WithdrawPage"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(_appBar());

  auto* scroll = new QScrollArea;
  scroll->setFocusPolicy(Qt::NoFocus);  // no Tab stop: the controls inside take focus
  scroll->setObjectName(QStringLiteral("withdrawScroll"));
  // The content takes the width of the viewport, which the centring below relies on: without it
  // the stretches would have no spare room to share.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  auto* content = new QWidget;
  content->setAutoFillBackground(false);
  auto* outer = new QHBoxLayout(content);
  outer->setContentsMargins(16, 8, 16, 32);
  auto* inner = new QWidget;
  // With 1000 pixels between the margins the column stops at 640 and the two stretches share the
  // other 360, 180 on each side. On a narrow window the factors 1:100:1 give the column nearly all
  // of the width.
  inner->setMaximumWidth(640);
  auto* v = new QVBoxLayout(inner);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  // A centred column, at most 640 wide.
  outer->addStretch(1);
  outer->addWidget(inner, 100);
  outer->addStretch(1);
  scroll->setWidget(content);
  column->addWidget(scroll, 1);

  // Accounts and their rule.
  _cards = new QWidget;
  auto* cards = new QHBoxLayout(_cards);
  cards->setContentsMargins(0, 0, 0, 0);
  cards->setSpacing(12);
  v->addWidget(_cards);
  v->addSpacing(10);
  _rule = new ZrLabel(QString(), withdrawCaption(12));
  _rule->setObjectName(QStringLiteral("accountRule"));
  v->addWidget(_rule);
  v->addSpacing(22);

  // Networks.
  v->addWidget(sectionLabel(t("wd_network")));
  v->addSpacing(10);
  _chips = new QWidget;
  _chips->setLayout(new QVBoxLayout);
  _chips->layout()->setContentsMargins(0, 0, 0, 0);
  v->addWidget(_chips);
  v->addSpacing(22);

  // Amount.
  v->addWidget(sectionLabel(t("wd_amount")));
  v->addSpacing(10);
  _amount = new QLineEdit;
  _amount->setObjectName(QStringLiteral("amountField"));
  _amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  _amount->setAccessibleName(t("wd_amount"));
  styleInput(_amount, true);
  auto* all = makeTextButton(t("wd_all"), argb(kPrincipal), kLinkLook);
  all->setObjectName(QStringLiteral("allButton"));
  // The layout sits on the field itself, so the link is drawn inside its right end.
  auto* amountRow = new QHBoxLayout(_amount);
  amountRow->setContentsMargins(0, 0, 10, 0);
  amountRow->addStretch(1);
  amountRow->addWidget(all);
  // Keeps typed text clear of the link: the margin is the link's width plus 8, so a link 40 wide
  // reserves 48.
  _amount->setTextMargins(0, 0, all->sizeHint().width() + 8, 0);
  connect(all, &QAbstractButton::clicked, this, [this] { fillAll(); });
  // Runs for typed text and for setText() alike, so fillAll() and the clearing after a submission
  // also come through here. The returned task is held in a local just to name it; the quote runs
  // on after the handler has returned.
  connect(_amount, &QLineEdit::textChanged, this, [this] {
    _showFieldError(_amountError, QString());
    auto quote = _doQuote();
  });
  v->addWidget(_amount);
  _amountError = fieldError("amountError");
  v->addWidget(_amountError);
  v->addSpacing(22);

  // Address.
  _addressLabel = sectionLabel(QString());
  _addressLabel->setObjectName(QStringLiteral("addressLabel"));
  v->addWidget(_addressLabel);
  v->addSpacing(10);
  _address = new QLineEdit;
  _address->setObjectName(QStringLiteral("addressField"));
  styleInput(_address, false);
  // An address is drawn as typed: "0x9d…" never takes the face's "0×".
  _address->setFont(ZrText::sans({.size = 14}).literalGlyphs().font());
  // Asks for no quote, unlike the amount: the address is not part of a QuoteTag, so a quote stays
  // valid when the address changes.
  connect(_address, &QLineEdit::textChanged, this, [this] { _showFieldError(_addressError, QString()); });
  v->addWidget(_address);
  _addressError = fieldError("addressError");
  v->addWidget(_addressError);
  v->addSpacing(18);

  // Quote.
  _quoteArea = new QWidget;
  _quoteArea->setObjectName(QStringLiteral("quoteArea"));
  _quoteLayout = new QVBoxLayout(_quoteArea);
  _quoteLayout->setContentsMargins(0, 0, 0, 0);
  v->addWidget(_quoteArea);
  v->addSpacing(18);

  // Submit and the note.
  auto* submit = new QPushButton(t("wd_submit"));
  submit->setObjectName(QStringLiteral("submitButton"));
  submit->setAccessibleName(t("wd_submit"));
  submit->setMinimumHeight(50);
  submit->setCursor(Qt::PointingHandCursor);
  submit->setFont(ZrText::sans({.size = 15, .weight = 600}).font());
  submit->setStyleSheet(QStringLiteral(
      "QPushButton { color: white; background: %1; border: none; border-radius: 12px; }"
      "QPushButton:disabled { background: rgba(46,92,255,128); }").arg(cssColor(ZrColors::accent)));
  // The spinner lies in the middle of the button. _refresh blanks the button's text while the
  // spinner shows, so the two do not overlap.
  auto* spin = new QHBoxLayout(submit);
  spin->setContentsMargins(0, 0, 0, 0);
  _submitSpinner = new ZrSpinner(20, Qt::white);
  spin->addWidget(_submitSpinner, 0, Qt::AlignCenter);
  connect(submit, &QPushButton::clicked, this, [this] { auto run = _submit(); });
  _submitButton = submit;
  v->addWidget(submit);
  v->addSpacing(16);
  auto* note = new ZrLabel(t("wd_note"), withdrawCaption(12));
  note->setObjectName(QStringLiteral("withdrawNote"));
  note->setWordWrap(true);
  v->addWidget(note);
  v->addStretch(1);

  // Comes after all widgets exist, since it writes to the cards, the fields, the quote area and
  // the button. It also comes before the loads, so the page first appears with the built-in
  // networks and no balances, and each load refreshes it again.
  _refresh();
  auto account = _loadAccount();    // started, not awaited
  auto networks = _loadNetworks();  // started, not awaited
}

WithdrawPage::~WithdrawPage() = default;

void WithdrawPage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), argb(kPage));
}

// ---- derived values ----

double WithdrawPage::available() const {
  // Zero stands for "not loaded" here as well as for an empty account. Code that must tell them
  // apart tests _balances itself, as _overBalance does.
  if (!_balances) return 0;
  return FinanceApi::d(_balances->value(_account == QLatin1String("income") ? QStringLiteral("income_balance")
                                                                            : QStringLiteral("principal_balance")));
}

QList<WithdrawPage::NetworkEntry> WithdrawPage::networkEntries() const {
  QList<NetworkEntry> out;
  // The built-in choice, used until _loadNetworks has brought a list that is not empty, and kept
  // when that load fails.
  if (_networks.isEmpty()) {
    out << NetworkEntry{QStringLiteral("trc20"), t("wd_net_trc20")}
        << NetworkEntry{QStringLiteral("erc20"), t("wd_net_erc20")}
        << NetworkEntry{QStringLiteral("bep20"), t("wd_net_bep20")}
        << NetworkEntry{QStringLiteral("arbitrum"), t("wd_net_arb")};
    return out;
  }
  for (const QJsonValue& v : _networks) {
    const QJsonObject item = v.toObject();
    const QJsonValue key = item.value(QStringLiteral("network"));
    // An entry without a network key counts as "trc20", so it still yields a chip that can be
    // chosen. Entries keep the order of the answer, and duplicates are not removed.
    out << NetworkEntry{(key.isNull() || key.isUndefined()) ? QStringLiteral("trc20") : FinanceApi::asReceived(key),
                        FinanceApi::text(item.value(QStringLiteral("label")))};
  }
  return out;
}

// Every key but "trc20" counts as EVM, a network new to this code included. isAddressOfNetwork
// draws the same line, so the hint in the field and the check agree.
bool WithdrawPage::_isEvm() const { return _network != QLatin1String("trc20"); }

QString WithdrawPage::_networkLabel() const {
  // The first entry with the chosen key decides. An entry without a label gives the bare key, and
  // when no entry matches, as before the list has loaded, the key is put in capitals: "trc20"
  // becomes "TRC20".
  for (const QJsonValue& v : _networks) {
    if (!v.isObject()) continue;
    const QJsonObject item = v.toObject();
    if (FinanceApi::text(item.value(QStringLiteral("network"))) != _network) continue;
    const QJsonValue label = item.value(QStringLiteral("label"));
    return (label.isNull() || label.isUndefined()) ? _network : FinanceApi::asReceived(label);
  }
  return _network.toUpper();
}

WithdrawPage::QuoteTag WithdrawPage::currentInputs() const {
  // The amount is trimmed so that blanks around it do not make a held quote look outdated: " 50"
  // and "50" give equal tags.
  return {_account, _network, _amount->text().trimmed()};
}

QString WithdrawPage::allAmountText(const QJsonValue& balance) {
  // The empty text leads fillAll() to clear the field when there is nothing to withdraw.
  if (FinanceApi::d(balance) <= 0) return {};
  // Working on the text avoids a trip through double, which would lose digits of a long balance,
  // and cuts instead of rounding, so the result cannot exceed the balance. "0012.349" loses its
  // leading zeros to give "12", the fraction "349" is cut to "34", and the result is "12.34"; "7"
  // has no fraction and becomes "7.00".
  if (balance.isString() && isPlainDecimal(balance.toString())) {
    // Cut on the digits as written.
    const QString text = balance.toString().trimmed();
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    QString whole = point < 0 ? text : text.left(point);
    QString fraction = point < 0 ? QString() : text.mid(point + 1);
    while (whole.size() > 1 && whole.startsWith(QLatin1Char('0'))) whole.remove(0, 1);
    if (whole.isEmpty()) whole = QStringLiteral("0");
    fraction = fraction.left(2).leftJustified(2, QLatin1Char('0'));
    return whole + QLatin1Char('.') + fraction;
  }
  // Reached for a balance sent as a number, or as text that is not a plain decimal.
  return moneyCut(FinanceApi::d(balance), 2);
}

QString WithdrawPage::shortAddress(const QString& address) {
  // A 34-character TRON address keeps its first 12 and last 8 characters and hides the 14 between
  // them. The result is for display; the request carries the full address.
  if (address.size() <= 20) return address;
  return address.left(12) + QStringLiteral("...") + address.right(8);
}

// ---- views ----

QWidget* WithdrawPage::_appBar() {
  auto* bar = new QWidget;
  bar->setObjectName(QStringLiteral("withdrawAppBar"));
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
  // Centres the 18-pixel icon in the 36-pixel button: (36 - 18) / 2 = 9.
  backIcon->move(9, 9);
  connect(back, &QToolButton::clicked, this, [this] { popScreen(this); });
  h->addWidget(back);
  auto* title = new ZrLabel(t("wd_title"), ZrText::sans({.size = 16, .weight = 600}));
  title->setObjectName(QStringLiteral("appBarTitle"));
  h->addWidget(title);
  hideInShellPageArea(this, {back, title});
  h->addStretch(1);
  auto* records = makeTextButton(t("funds_tab_withdraw"), argb(kPrincipal), kLinkLook);
  records->setObjectName(QStringLiteral("recordsButton"));
  connect(records, &QAbstractButton::clicked, this, [this] { _openFunds(); });
  h->addWidget(records);
  return bar;
}

QWidget* WithdrawPage::_accountCard(const QString& account) {
  const bool income = account == QLatin1String("income");
  const QColor accent = QColor::fromRgba(income ? kIncome : kPrincipal);
  const bool chosen = _account == account;
  // The click handler belongs to the card, not to the page, so it holds the page weakly. The click
  // leads through selectAccount to _refresh, which discards the very card that was clicked.
  QPointer self = this;
  auto* card = new FramedBox(chosen ? withOpacity(accent, 0.14) : QColor::fromRgba(ZrColors::surface),
                       chosen ? accent : QColor::fromRgba(kBorder), 12, [self, account] {
                         if (self) self->selectAccount(account);
                       });
  card->setObjectName(income ? QStringLiteral("incomeCard") : QStringLiteral("principalCard"));
  // Being present at all marks a widget as one of the choices: _refresh looks for this property,
  // whatever its value, to find cards and chips for the focus and the Tab order.
  card->setProperty("chosen", chosen);
  auto* v = new QVBoxLayout(card);
  v->setContentsMargins(14, 12, 14, 12);
  v->setSpacing(6);
  v->addWidget(new ZrLabel(t(income ? "wd_acct_income_full" : "wd_acct_principal_full"), withdrawCaption(12)));
  const QJsonValue balance =
      _balances ? _balances->value(income ? QStringLiteral("income_balance") : QStringLiteral("principal_balance"))
                : QJsonValue();
  auto* amount = new ZrLabel(moneyFixed(FinanceApi::d(balance), 2), ZrText::mono(18, {.color = accent, .weight = 700}));
  amount->setObjectName(QStringLiteral("balance"));
  v->addWidget(amount);
  // Read as shown: the account and its balance.
  card->setAccessibleName(t(income ? "wd_acct_income_full" : "wd_acct_principal_full") + QStringLiteral(", ") +
                          amount->text());
  return card;
}

// The value is shown as it was received, with no reformatting; callers put the minus sign before
// fees themselves.
QWidget* WithdrawPage::_quoteRow(const QString& label, const QString& value, bool highlight) {
  auto* row = new QWidget;
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(8);
  h->addWidget(new ZrLabel(label, withdrawCaption(13)), 1);
  auto* v = new ZrLabel(value + QStringLiteral(" USDT"),
                        highlight ? ZrText::mono(17, {.color = argb(ZrColors::warning), .weight = 700}) : ZrText::mono(13));
  v->setObjectName(QStringLiteral("quoteValue"));
  v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  h->addWidget(v);
  return row;
}

void WithdrawPage::_refreshNetworks() {
  QLayout* holder = _chips->layout();
  // takeAt() hands over the layout item but not the widget in it, so the two are released
  // separately.
  while (QLayoutItem* item = holder->takeAt(0)) {
    if (QWidget* w = item->widget()) discard(w);
    delete item;
  }
  auto* row = new WrapRow;
  row->setObjectName(QStringLiteral("networkChips"));
  QPointer self = this;
  for (const NetworkEntry& entry : networkEntries()) {
    // When the chosen network is missing from the loaded list, no chip is marked, though _network
    // still holds it and requests still use it.
    const bool chosen = entry.network == _network;
    auto* chip = new FramedBox(chosen ? withOpacity(kChipFill, 0.18) : QColor::fromRgba(ZrColors::surface),
                         QColor::fromRgba(chosen ? kChipBorder : kBorder), 10, [self, key = entry.network] {
                           if (self) self->selectNetwork(key);
                         });
    chip->setObjectName(QStringLiteral("networkChip"));
    // The chips share one object name, so this key is what tells them apart when _refresh gives
    // the focus back.
    chip->setProperty("network", entry.network);
    chip->setProperty("chosen", chosen);
    chip->setAccessibleName(entry.label);
    auto* h = new QHBoxLayout(chip);
    h->setContentsMargins(14, 9, 14, 9);
    h->addWidget(new ZrLabel(entry.label, chosen ? ZrText::sans({.color = argb(kChipBorder), .size = 13, .weight = 700})
                                                 : withdrawCaption(13)));
    row->add(chip);
  }
  holder->addWidget(row);
}

void WithdrawPage::_refreshQuote() {
  // The area is rebuilt to one of three states: a spinner while a quote is under way, the box with
  // the held quote, or nothing. The spinner comes first, so an older quote is not shown while a
  // new one is awaited.
  while (QLayoutItem* item = _quoteLayout->takeAt(0)) {
    if (QWidget* w = item->widget()) discard(w);
    delete item;
  }
  if (_quoting) {
    auto* spinner = new ZrSpinner(22);
    spinner->setObjectName(QStringLiteral("quoteSpinner"));
    _quoteLayout->addWidget(spinner, 0, Qt::AlignHCenter);
  } else if (_quote && !(_quoteTag && _overBalance(_quoteTag->amount))) {
    // (A balance read after the quote may refuse its amount.)
    const QJsonObject& q = *_quote;
    auto* box = new FramedBox(QColor::fromRgba(ZrColors::surface), QColor::fromRgba(kBorder), 12);
    box->setObjectName(QStringLiteral("quoteBox"));
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(16, 14, 16, 14);
    v->setSpacing(10);
    v->addWidget(_quoteRow(t("wd_quote_amount"), FinanceApi::asReceived(q.value(QStringLiteral("amount")))));
    v->addWidget(_quoteRow(t("wd_quote_service"),
                           QLatin1Char('-') + FinanceApi::asReceived(q.value(QStringLiteral("service_fee")))));
    v->addWidget(_quoteRow(tWith("wd_quote_network", {{"network", _networkLabel()}}),
                           QLatin1Char('-') + FinanceApi::asReceived(q.value(QStringLiteral("network_fee")))));
    auto* divider = new QWidget;
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    QPalette line = divider->palette();
    line.setColor(QPalette::Window, QColor::fromRgba(kBorder));
    divider->setPalette(line);
    v->addWidget(divider);
    v->addWidget(_quoteRow(t("wd_quote_arrive"), FinanceApi::asReceived(q.value(QStringLiteral("arrive_amount"))), true));
    _quoteLayout->addWidget(box);
  }
  // With neither spinner nor box the area is hidden, so it takes no room of its own in the column.
  _quoteArea->setVisible(_quoteLayout->count() > 0);
}

void WithdrawPage::_refresh() {
  // The cards and chips are made anew: the one the keyboard was on keeps it.
  QWidget* had = focusWidget();
  const bool hadChoice = had && had->hasFocus() && had->property("chosen").isValid();
  const QString hadName = hadChoice ? had->objectName() : QString();
  const QVariant hadNetwork = hadChoice ? had->property("network") : QVariant();
  auto* cards = static_cast<QHBoxLayout*>(_cards->layout());
  while (QLayoutItem* item = cards->takeAt(0)) {
    if (QWidget* w = item->widget()) discard(w);
    delete item;
  }
  cards->addWidget(_accountCard(QStringLiteral("income")), 1);
  cards->addWidget(_accountCard(QStringLiteral("principal")), 1);
  setPlainText(_rule, t(_account == QLatin1String("income") ? "wd_income_rule" : "wd_principal_rule"));
  _refreshNetworks();
  // Tab runs as the screen reads: the cards, the networks, then the fields.
  QList<QWidget*> order;
  if (auto* records = findChild<QWidget*>(QStringLiteral("recordsButton"))) order << records;
  for (QWidget* w : _cards->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    if (w->property("chosen").isValid()) order << w;
  for (QWidget* w : _chips->findChildren<QWidget*>(QStringLiteral("networkChip")))
    if (w->parentWidget() && w->parentWidget()->parentWidget() == _chips) order << w;
  order << _amount;
  if (auto* all = _amount->findChild<QWidget*>(QStringLiteral("allButton"))) order << all;
  order << _address << _submitButton;
  for (qsizetype i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
  if (hadChoice)
    for (QWidget* w : order)
      if (w->objectName() == hadName && w->property("network") == hadNetwork) w->setFocus(Qt::OtherFocusReason);
  _amount->setPlaceholderText(tWith("wd_available", {{"n", moneyFixed(available(), 2)}}));
  setPlainText(_addressLabel, tWith("wd_addr_label", {{"network", _networkLabel()}}));
  _address->setPlaceholderText(t(_isEvm() ? "wd_addr_hint_evm" : "wd_addr_hint_tron"));
  _address->setAccessibleName(_addressLabel->text());
  _refreshQuote();
  // The two flags differ on purpose: _submitting keeps the button disabled through the dialogs
  // too, while _waiting swaps its text for the spinner just while a request is out.
  _submitButton->setEnabled(!_submitting);
  _submitButton->setText(_waiting ? QString() : t("wd_submit"));
  _submitSpinner->setVisible(_waiting);
}

// ---- actions ----

void WithdrawPage::selectAccount(const QString& account) {
  // No new quote is started here. The quote area stays empty until the amount or the network
  // changes, or until _submit fetches a quote for itself.
  _account = account;
  _showFieldError(_amountError, QString());
  _quote.reset();
  _quoteTag.reset();
  // A quote under way was for the other account.
  ++_quoteSeq;
  // Must be cleared here, since a stale reply returns from _doQuote without touching the flag and
  // the spinner would stay.
  _quoting = false;
  _refresh();
}

void WithdrawPage::selectNetwork(const QString& network) {
  _network = network;
  _showFieldError(_addressError, QString());
  _quote.reset();
  _quoteTag.reset();
  _refresh();
  // Comes after the refresh so that the new chip is already marked. _doQuote raises the sequence
  // number on both of its paths, so a reply for the previous network is dropped without a step
  // here.
  auto quote = _doQuote();  // started, not awaited
}

void WithdrawPage::fillAll() {
  const QJsonValue balance =
      _balances ? _balances->value(_account == QLatin1String("income") ? QStringLiteral("income_balance")
                                                                       : QStringLiteral("principal_balance"))
                : QJsonValue();
  const QString text = allAmountText(balance);
  // Setting the text runs the quote when it changed; the link asks again
  // when it did not.
  const bool same = _amount->text() == text;
  // setText() emits textChanged only for a different text, hence the comparison before it.
  // Otherwise a second tap with "12.34" already in the field would ask for nothing.
  _amount->setText(text);
  if (same) auto quote = _doQuote();  // started, not awaited
}

void WithdrawPage::_notice(const QString& text) {
  showNotice(this, text, {.background = QColor::fromRgba(ZrColors::surfaceHighest), .durationMs = 2000, .queued = true});
}

void WithdrawPage::_openFunds() {
  if (Navigator* nav = Navigator::instance())
    auto shown = nav->pushNamed(QStringLiteral("/funds"), QVariant(kFundsWithdrawalsTab));  // not awaited
}

QCoro::Task<void> WithdrawPage::_loadAccount() {
  QPointer self = this;
  try {
    auto read = FinanceApi::account();
    QJsonObject answer = co_await std::move(read);
    // The page may have been destroyed during the await. Members and signals may be used only past
    // this test.
    if (!self) co_return;
    _balances = std::move(answer);
    // Besides the cards, this judges the shown quote against the new balance, and an amount now
    // too high loses its quote box.
    _refresh();
  } catch (...) {
    // A failed load keeps the balances held and says nothing.
  }
  // Emitted after a failed load as well, so it tells that the attempt has ended, not that balances
  // are there.
  if (self) emit accountLoaded();
}

QCoro::Task<void> WithdrawPage::_loadNetworks() {
  QPointer self = this;
  try {
    auto read = FinanceApi::withdrawNetworks();
    QJsonArray answer = co_await std::move(read);
    if (!self) co_return;
    // An empty answer is treated like a failed load: the list held so far stays in use.
    if (answer.isEmpty()) co_return;
    // The chosen network stays, even when the list lacks it.
    _networks = std::move(answer);
    _refresh();
  } catch (...) {
  }
}

QCoro::Task<void> WithdrawPage::_doQuote() {
  QPointer self = this;
  // A snapshot, because the fields can change during the await. It is what gets sent and what the
  // reply is later compared with.
  const QuoteTag tag = currentInputs();
  // An amount the field refuses gets no quote: nothing would arrive.
  if (!isPlainDecimalAboveZero(tag.amount, Blanks::refused) || _overBalance(tag.amount)) {
    _quote.reset();
    _quoteTag.reset();
    ++_quoteSeq;  // replies to earlier amounts are superseded
    _quoting = false;
    // The quote area alone is rebuilt, not the whole page, since this runs at each keystroke and
    // the cards and chips do not depend on the amount.
    _refreshQuote();
    emit quoteSettled();
    co_return;
  }
  // Typing "1", "12", "120" starts three requests with rising numbers, and only the reply to the
  // last still matches _quoteSeq, in whatever order they arrive.
  const quint64 seq = ++_quoteSeq;
  _quoting = true;
  _refreshQuote();
  std::optional<QJsonObject> answer;
  std::exception_ptr failure;
  try {
    auto request = FinanceApi::withdrawQuote(tag.account, tag.amount, tag.network);
    answer = co_await std::move(request);
  } catch (...) {
    // Kept for later instead of handled here, so that success and failure both pass the tests for
    // a living page and current inputs first. A failure for outdated inputs thus shows no notice.
    failure = std::current_exception();
  }
  if (!self) co_return;
  // A reply to superseded inputs changes nothing.
  if (seq != _quoteSeq || currentInputs() != tag) {
    // _quoting is left as it is: it belongs to the newer request, whose spinner must go on.
    emit quoteSettled();
    co_return;
  }
  if (answer) {
    _quote = std::move(answer);
    // Stored together with the quote, so that _submit can tell whether the quote fits the inputs
    // of the tap.
    _quoteTag = tag;
  } else {
    _quote.reset();
    _quoteTag.reset();
    try {
      std::rethrow_exception(failure);
    } catch (const ApiException& e) {
      _notice(e.message);
    } catch (...) {
    }
  }
  _quoting = false;
  _refreshQuote();
  emit quoteSettled();
}

// Both references must outlive the await. _submit meets this by keeping the quote and the
// submission in its own coroutine frame, which stays suspended until the answer is in.
QCoro::Task<bool> WithdrawPage::_confirm(const QJsonObject& quote, const Submission& submission) {
  QPointer self = this;
  auto* dialog = new WithdrawDialog(this, t("wd_confirm_title"));
  dialog->setObjectName(QStringLiteral("withdrawConfirm"));
  // The submission's values, never the screen's current ones.
  const QString& network = submission.networkLabel;
  const QString& address = submission.address;
  const QStringList lines = {
      t(submission.inputs.account == QLatin1String("income") ? "wd_acct_income_full" : "wd_acct_principal_full"),
      tWith("wd_confirm_line1",
            {{"amount", FinanceApi::asReceived(quote.value(QStringLiteral("amount")))}, {"network", network}}),
      tWith("wd_confirm_line2", {{"service", FinanceApi::asReceived(quote.value(QStringLiteral("service_fee")))},
                                 {"network_fee", FinanceApi::asReceived(quote.value(QStringLiteral("network_fee")))}}),
      tWith("wd_confirm_line3", {{"arrive", FinanceApi::asReceived(quote.value(QStringLiteral("arrive_amount")))}}),
      t("wd_confirm_addr") + QLatin1Char(' ') + shortAddress(address),
  };
  auto* text = new ZrLabel(lines.join(QLatin1Char('\n')), ZrText::mono(13, {.height = 1.6}));
  text->setObjectName(QStringLiteral("confirmText"));
  text->setWordWrap(true);
  dialog->body()->addWidget(text);
  dialog->addButton(t("cancel"), 0);
  makeGold(dialog->addButton(t("wd_confirm_submit"), 1));
  _dialog = dialog;
  // Sent before the dialog is run by ask(), so a listener already holds the dialog when the wait
  // begins.
  emit dialogShown(dialog);
  auto asking = ZrDialog::ask(dialog);
  const int code = co_await std::move(asking);
  if (!self) co_return false;
  // Only the code of the confirm button counts as a yes; any other way of closing is a refusal.
  co_return code == 1;
}

// Gives no value on cancel, on an empty entry and when the page is gone. The caller ends the
// submission in the first two cases alike and just returns in the last.
QCoro::Task<std::optional<QString>> WithdrawPage::_askFundPassword() {
  QPointer self = this;
  auto* dialog = new WithdrawDialog(this, t("sec_fund_password"));
  dialog->setObjectName(QStringLiteral("fundPasswordDialog"));
  auto* field = new QLineEdit;
  field->setObjectName(QStringLiteral("fundPasswordField"));
  zrMakeSecretField(field);
  field->setMaxLength(6);
  field->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhHiddenText | Qt::ImhSensitiveData);
  field->setAccessibleName(t("sec_fund_password"));
  styleInput(field, true);
  // Appended to the sheet already set, since setStyleSheet() replaces the old one and the look
  // from styleInput would be lost. The number is the Unicode code point of the bullet that masks
  // each character.
  field->setStyleSheet(field->styleSheet() + QStringLiteral("QLineEdit{lineedit-password-character:8226;}"));
  dialog->body()->addWidget(field);
  dialog->addButton(t("cancel"), 0);
  QPointer<QLineEdit> guard = field;
  makeGold(dialog->addButton(t("confirm"), 1));
  // Enter closes with the same code as the confirm button.
  connect(field, &QLineEdit::returnPressed, dialog, [dialog] { dialog->done(1); });
  _dialog = dialog;
  field->setFocus();
  emit dialogShown(dialog);
  // The text is read when the dialog closes, before it is released.
  QString entered;
  // Connected before ask() so that closing cannot be missed. The captured reference points into
  // this coroutine's frame, which stays alive while it waits for the dialog.
  connect(dialog, &QDialog::finished, dialog, [guard, &entered](int) {
    if (guard) entered = guard->text().trimmed();
  });
  auto asking = ZrDialog::ask(dialog);
  const int code = co_await std::move(asking);
  if (!self) co_return std::nullopt;
  if (code != 1 || entered.isEmpty()) co_return std::nullopt;
  co_return entered;
}

// isHidden() is used and not isVisible(), which would also be false while the page itself is not
// on screen, although an error had been set.
QString WithdrawPage::amountError() const { return _amountError->isHidden() ? QString() : _amountError->text(); }

QString WithdrawPage::addressError() const { return _addressError->isHidden() ? QString() : _addressError->text(); }

bool WithdrawPage::isAddressOfNetwork(const QString& address, const QString& network) {
  static const QRegularExpression tron(QStringLiteral("^T[1-9A-HJ-NP-Za-km-z]{33}$"));
  static const QRegularExpression evm(QStringLiteral("^0x[0-9a-fA-F]{40}$"));
  return (network == QLatin1String("trc20") ? tron : evm).match(address).hasMatch();
}

void WithdrawPage::_showFieldError(ZrLabel* label, const QString& text) {
  // The error is also its field's description, spoken when it appears.
  zrSetFieldError(label == _amountError ? _amount : _address, text);
  if (label->text() == text && label->isHidden() == text.isEmpty()) return;
  setPlainText(label, text);
  label->setVisible(!text.isEmpty());
}

bool WithdrawPage::_checkFields(const QuoteTag& inputs, const QString& address) {
  // Both checks run even when the first fails, so the user sees both errors at once.
  bool ok = true;
  if (_overBalance(inputs.amount)) {
    _showFieldError(_amountError, tWith("wd_err_over_balance", {{"n", moneyFixed(available(), 2)}}));
    ok = false;
  }
  if (!isAddressOfNetwork(address, inputs.network)) {
    _showFieldError(_addressError, tWith("wd_err_addr", {{"network", _networkLabel()}}));
    ok = false;
  }
  return ok;
}

bool WithdrawPage::_overBalance(const QString& amount) const {
  // The balance is known only once loaded; before that the back-end judges.
  return _balances && amount.toDouble() > available();
}

void WithdrawPage::_setWaiting(bool waiting) {
  _waiting = waiting;
  _refresh();
}

void WithdrawPage::_endSubmit() {
  // Once _submitting is set, each way out of _submit with the page still alive goes through here.
  // A new exit that skipped it would leave the button disabled.
  _submitting = false;
  _waiting = false;
  _refresh();
  emit submitSettled();
}

QCoro::Task<void> WithdrawPage::_submit() {
  QPointer self = this;
  // This early exit emits no submitSettled: the submission already running will do that.
  if (_submitting) co_return;
  // Everything after this works from the snapshot. The two references below point into it, and as
  // a local of the coroutine it survives the awaits.
  const Submission submission{currentInputs(), _address->text().trimmed(), _networkLabel()};
  const QuoteTag& inputs = submission.inputs;
  const QString& address = submission.address;
  if (!isPlainDecimalAboveZero(inputs.amount, Blanks::refused)) {
    _notice(t("wd_err_amount"));
    emit submitSettled();
    co_return;
  }
  // An empty address gets a passing notice, while a wrongly formed one gets the lasting line under
  // its field from _checkFields.
  if (address.isEmpty()) {
    _notice(tWith("wd_err_addr", {{"network", _networkLabel()}}));
    emit submitSettled();
    co_return;
  }
  if (!_checkFields(inputs, address)) {
    emit submitSettled();
    co_return;
  }

  // Busy from here until the request has answered; spinning while the
  // network is asked.
  _submitting = true;
  _refresh();
  // Whether the inputs are still those of the tap; changed ones end the
  // submission without a request.
  auto unchanged = [this, &submission] {
    return currentInputs() == submission.inputs && _address->text().trimmed() == submission.address;
  };

  // The held quote serves only when it was asked for exactly these inputs.
  std::optional<QJsonObject> quote;
  // Copied, so that an edit which resets _quote while the dialog is open does not take away the
  // quote being confirmed.
  if (_quote && _quoteTag && *_quoteTag == inputs) quote = _quote;
  if (!quote) {
    std::exception_ptr failure;
    _setWaiting(true);
    try {
      auto request = FinanceApi::withdrawQuote(inputs.account, inputs.amount, inputs.network);
      quote = co_await std::move(request);
    } catch (...) {
      failure = std::current_exception();
    }
    if (!self) co_return;
    // Stops the spinner before a notice or the dialog appears. _submitting stays set, so the
    // button remains disabled.
    _setWaiting(false);
    if (failure) {
      try {
        std::rethrow_exception(failure);
      } catch (const ApiException& e) {
        _notice(e.message);
      } catch (...) {
      }
      _endSubmit();
      co_return;
    }
    // Tested before the dialog, so the user is not asked to confirm values that the screen no
    // longer shows.
    if (!unchanged()) {
      _endSubmit();
      co_return;
    }
  }

  auto confirming = _confirm(*quote, submission);
  const bool confirmed = co_await std::move(confirming);
  if (!self) co_return;
  if (!confirmed) {
    _endSubmit();
    co_return;
  }
  std::optional<QString> fundPassword;
  // Without a fund password on the account this step is skipped and the request has no such field.
  if (AuthStore::instance().hasFundPassword()) {
    auto asking = _askFundPassword();
    fundPassword = co_await std::move(asking);
    if (!self) co_return;
    if (!fundPassword) {
      _endSubmit();
      co_return;
    }
  }
  // The request carries exactly what was confirmed.
  if (!unchanged()) {
    _endSubmit();
    co_return;
  }

  OrderedJson body;
  body.add(QStringLiteral("account"), inputs.account);
  body.add(QStringLiteral("network"), inputs.network);
  body.add(QStringLiteral("address"), address);
  // Passed on as the text from the field, so no conversion to a number can alter the amount.
  body.add(QStringLiteral("amount"), inputs.amount);
  if (fundPassword) body.add(QStringLiteral("fund_password"), *fundPassword);
  std::exception_ptr failure;
  _setWaiting(true);
  try {
    auto request = FinanceApi::withdrawCreate(body);
    co_await std::move(request);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  bool answered = true;  // false: sent, but no answer came (time-out, connection lost)
  if (failure) {
    try {
      std::rethrow_exception(failure);
    } catch (const ApiException& e) {
      _notice(e.message);
    } catch (...) {
      answered = false;
    }
  }
  // True after success, where failure is empty, and after a failure without an answer. False after
  // an ApiException, where failure is set and answered is still true.
  if (!failure || !answered) {
    // Sent, or perhaps sent: the lasting message leads to the records, and
    // the form starts over, so that nothing is sent twice by a second tap.
    clearNotices(this);
    NoticeOptions options;
    options.background = QColor::fromRgba(ZrColors::surfaceHighest);
    options.durationMs = 0;  // stays until its action is used or it is tapped away
    options.actionLabel = t("wd_view_records");
    options.actionColor = QColor::fromRgba(kPrincipal);
    options.tapToDismiss = true;
    // Captures nothing of the page, so the action still works when the message outlasts it.
    options.onAction = [] {
      if (Navigator* nav = Navigator::instance())
        auto shown = nav->pushNamed(QStringLiteral("/funds"), QVariant(kFundsWithdrawalsTab));  // not awaited
    };
    showNotice(this, t(answered ? "wd_submitted" : "wd_outcome_unknown"), std::move(options));
    // Clearing runs the textChanged handler, whose _doQuote raises the sequence number, so a quote
    // still under way cannot reappear in the emptied form.
    _amount->clear();
    _address->clear();
    _quote.reset();
    _quoteTag.reset();
    // Reads the balance again, so the cards and the over-balance check do not go on with the
    // amount from before the submission.
    auto reload = _loadAccount();  // started, not awaited
  }
  _endSubmit();
}

void registerWithdrawPage() {
  // The route's argument is ignored, and each call makes a new page without a parent, which
  // whoever opened the route has to take over.
  Routes::registerScreen(QStringLiteral("WithdrawPage"), [](const QVariant&) { return new WithdrawPage; });
}

}  // namespace zr
