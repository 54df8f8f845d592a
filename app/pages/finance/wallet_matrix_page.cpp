/*
 * Shows a card for each deposit network with the user's address and the sum credited there. _load
 * reads all addresses and the deposit records side by side, then either replaces the stored
 * addresses and totals together or, after any failure, leaves both as they were and shows a
 * notice. rebuild draws the cards from these two tables, which are keyed by network. The copy and
 * deposit buttons carry the same key to _copy and _deposit.
 */
#include "pages/finance/wallet_matrix_page.h"

#include "core/money_text.h"
#include "core/tr.h"
#include "frame/routes.h"
#include "ui/pull_refresh_list.h"
#include "ui/zr_spinner.h"
#include "ui/zr_screen_frame.h"
#include "pages/finance/finance_ui.h"
#include "services/finance/finance_api.h"
#include "services/net/error_text.h"
#include "ui/navigator.h"
#include "ui/text_styles.h"
#include "ui/theme.h"
#include "ui/zr_card.h"
#include "ui/zr_label.h"
#include "ui/zr_pill.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <vector>

namespace zr {

namespace {

class AddressBox : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(argb(ZrColors::surfaceLowest));
    p.drawRoundedRect(QRectF(rect()), 10, 10);
  }
};

}  // namespace

WalletMatrixPage::WalletMatrixPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("WalletMatrixPage"));
  QVBoxLayout* body = buildScreenFrame(this, t("wm_title"));
  // The list has to exist before _load starts, because _load calls rebuild before its first wait.
  _list = new SwapPullList(this);
  _list->setObjectName(QStringLiteral("matrixList"));
  QPointer self = this;
  _list->setOnRefresh([self]() -> QCoro::Task<void> {
    if (self) co_await self->_load();
  });
  body->addWidget(_list, 1);
  auto first = _load();  // started, not awaited
}

WalletMatrixPage::~WalletMatrixPage() = default;

// Only local values are touched between the first and the last read, so a single check of self
// after all of them is enough. loadSettled follows both outcomes, unless the page has gone.
QCoro::Task<void> WalletMatrixPage::_load() {
  QPointer self = this;
  _loading = true;
  rebuild();
  // A QCoro task starts when it is created, so all the requests are under way before the first is
  // awaited, and the waiting time is about that of the slowest one and not the sum.
  std::vector<QCoro::Task<QJsonObject>> reads;
  for (const DepositNetwork& n : depositNetworks()) reads.push_back(FinanceApi::depositAddress(n.key));
  auto recordsTask = FinanceApi::depositRecords();
  QList<QJsonObject> answers;
  QJsonArray records;
  std::exception_ptr failure;
  for (auto& read : reads) {
    try {
      answers.append(co_await std::move(read));
    } catch (...) {
      if (!failure) failure = std::current_exception();
      // An empty object keeps the answers in step with depositNetworks(), as they are matched by
      // index further down. The loop goes on after a failure so that the remaining reads are
      // awaited too; the first failure is the one reported.
      answers.append(QJsonObject());
    }
  }
  try {
    records = co_await std::move(recordsTask);
  } catch (...) {
    if (!failure) failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure) {
    // All or nothing: the last addresses and totals stay.
    _loading = false;
    showPlainNotice(this, errorText(failure, ErrorWording::retryLater()));
    rebuild();
    emit loadSettled();
    co_return;
  }
  // Sums the credited records by network; a record without a network counts as trc20. Credited
  // amounts of 100 without a network and 50 on trc20, with 30 on erc20 in another status, give
  // trc20 150 and no entry for erc20, which then reads as 0.
  QHash<QString, double> totals;
  for (const QJsonValue& v : std::as_const(records)) {
    const QJsonObject r = v.toObject();
    if (FinanceApi::text(r.value(QStringLiteral("status"))) != QLatin1String("credited")) continue;
    const QJsonValue network = r.value(QStringLiteral("network"));
    const QString key = (network.isNull() || network.isUndefined()) ? QStringLiteral("trc20")
                                                                  : FinanceApi::text(network);
    totals[key] += FinanceApi::d(r.value(QStringLiteral("amount")));
  }
  // The table is replaced as a whole, so a network without credited records any more falls back to
  // 0.
  _totals = totals;
  // Relies on the answers having the order of depositNetworks(). A null or missing address is
  // stored as none, not as an empty text.
  for (qsizetype n = 0; n < depositNetworks().size(); ++n) {
    const QJsonValue a = answers[n].value(QStringLiteral("address"));
    _addresses[depositNetworks()[n].key] =
        (a.isNull() || a.isUndefined()) ? std::nullopt : std::optional<QString>(FinanceApi::text(a));
  }
  _loading = false;
  rebuild();
  emit loadSettled();
}

// Does nothing while the address is unknown or empty, so the clipboard keeps its content and no
// notice claims a copy. A key without a network entry is shown as it is.
void WalletMatrixPage::_copy(const QString& key) {
  const std::optional<QString> a = _addresses.value(key);
  if (!a || a->isEmpty()) return;
  QGuiApplication::clipboard()->setText(*a);
  const DepositNetwork* n = depositNetwork(key);
  showPlainNotice(this, t("wm_addr_copied").replace(QStringLiteral("{network}"), n ? n->label : key));
}

// Opens the deposit route with the network key as its argument. Without a navigator the click has
// no effect.
void WalletMatrixPage::_deposit(const QString& key) {
  if (Navigator* nav = Navigator::instance()) {
    auto shown = nav->pushNamed(QStringLiteral("/deposit"), key);  // not awaited
  }
}

// The key has to be one of depositNetworks(), because the entry found for it is used directly;
// rebuild passes only such keys. A network without a stored total shows 0.
QWidget* WalletMatrixPage::networkCard(const QString& key) {
  const DepositNetwork* n = depositNetwork(key);
  auto* inner = new QWidget;
  auto* v = new QVBoxLayout(inner);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(10);
  auto* top = new QHBoxLayout;
  top->setSpacing(8);
  top->addWidget(new ZrPill(n->label, argb(ZrColors::primary)));
  top->addWidget(new ZrLabel(zr::tr(n->chainKey), ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 12})));
  top->addStretch(1);
  auto* total = new ZrLabel(
      t("wm_total_deposit").replace(QStringLiteral("{n}"), moneyFixed(_totals.value(key), 2)),
      ZrText::sans({.color = argb(ZrColors::up), .size = 12, .weight = 600}));
  total->setObjectName(QStringLiteral("totalLabel"));
  top->addWidget(total);
  v->addLayout(top);
  auto* box = new AddressBox;
  auto* bl = new QVBoxLayout(box);
  bl->setContentsMargins(12, 10, 12, 10);
  const std::optional<QString> a = _addresses.value(key);
  auto* address = new ZrLabel(a ? *a : t("loading"),
                              a ? ZrText::mono(12, {.letterSpacing = 0.5})
                                : ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 12}));
  address->setObjectName(QStringLiteral("addressText"));
  address->setWordWrap(true);
  address->setTextInteractionFlags(Qt::TextSelectableByMouse);
  bl->addWidget(address);
  v->addWidget(box);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(10);
  auto* copy = makeFinanceButton(t("wm_copy_addr"), false, QStringLiteral("copy"));
  copy->setObjectName(QStringLiteral("copyButton"));
  QPointer self = this;
  // The key is captured by value, as the button outlives this call and its reference parameter.
  connect(copy, &QAbstractButton::clicked, this, [self, key] {
    if (self) self->_copy(key);
  });
  buttons->addWidget(copy, 1);
  auto* deposit = makeFinanceButton(t("wm_go_deposit"), true);
  deposit->setObjectName(QStringLiteral("depositButton"));
  connect(deposit, &QAbstractButton::clicked, this, [self, key] {
    if (self) self->_deposit(key);
  });
  buttons->addWidget(deposit, 1);
  v->addLayout(buttons);
  ZrCard::Options o;
  o.padding = {16, 14, 16, 14};
  auto* card = new ZrCard(inner, o);
  card->setObjectName(QStringLiteral("networkCard_") + key);
  return card;
}

// Builds the content anew between beginContent and endContent; widgets for the list are added
// between the two.
void WalletMatrixPage::rebuild() {
  QVBoxLayout* v = _list->beginContent({16, 12, 16, 24}, 12);
  auto* intro = new ZrLabel(t("wm_intro"), ZrText::sans({.color = argb(ZrColors::textSecondary), .height = 1.5, .size = 13}));
  intro->setWordWrap(true);
  v->addWidget(intro);
  bool anyAddress = false;
  for (const auto& a : std::as_const(_addresses)) anyAddress = anyAddress || a.has_value();
  // The spinner replaces the cards only on a load with no address known yet. A refresh keeps the
  // earlier cards in view.
  if (_loading && !anyAddress) {
    auto* spinner = new QWidget;
    spinner->setObjectName(QStringLiteral("matrixSpinner"));
    spinner->setMinimumHeight(160);
    auto* l = new QVBoxLayout(spinner);
    l->addWidget(new ZrSpinner(28), 0, Qt::AlignCenter);
    v->addWidget(spinner);
  } else {
    for (const DepositNetwork& n : depositNetworks()) v->addWidget(networkCard(n.key));
  }
  v->addStretch(1);
  _list->endContent();
  emit rebuilt();
}

void registerWalletMatrixPage() {
  Routes::registerScreen(QStringLiteral("WalletMatrixPage"), [](const QVariant&) { return new WalletMatrixPage; });
}

}  // namespace zr
