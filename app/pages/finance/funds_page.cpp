/*
 * Shows the account's two balances above five ledger tabs. _load starts six reads together, waits
 * for them all, and then either holds an error text or passes the whole set to _apply, which
 * replaces the stored JSON and refreshes header and lists. The lists know only a row count: they
 * ask by index for a height and a widget, and row() turns the stored entry into a FundsRow that
 * LedgerRowView paints. The arrays, and for the balance tab the filtered positions, must therefore
 * be in place before a list gets its count.
 */
#include "pages/finance/funds_page.h"

#include "pages/finance/convert_sheet.h"

#include "core/money_text.h"
#include "core/tr.h"
#include "frame/routes.h"
#include "ui/zr_spinner.h"
#include "ui/zr_screen_frame.h"
#include "ui/zr_text_button.h"
#include "pages/finance/finance_ui.h"
#include "ui/lazy_row_list.h"
#include "ui/zr_states.h"
#include "services/finance/fin_labels.h"
#include "services/finance/finance_api.h"
#include "services/net/error_text.h"
#include "ui/navigator.h"
#include "ui/text_styles.h"
#include "ui/theme.h"
#include "ui/zr_label.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <QLabel>

namespace zr {

namespace {

constexpr QRgb kPageBackground = ZrColors::background;
constexpr QRgb kTabSelected = ZrColors::accentLight;
constexpr QRgb kDivider = ZrColors::outlineVariant;

// A key that is not in the object gives an undefined value, which is distinct from a JSON null;
// the two helpers below build on that.
QJsonValue entryValue(const QJsonObject& e, const char* key) { return e.value(QLatin1String(key)); }

// Missing and null both count as absent, so the optional part of a row is left out. An empty
// string counts as present.
bool entryHas(const QJsonObject& e, const char* key) {
  const QJsonValue v = entryValue(e, key);
  return !v.isUndefined() && !v.isNull();
}

// A missing key becomes the word "null" in the row, so optional fields are tested with entryHas
// before they are passed here.
QString received(const QJsonObject& e, const char* key) {
  const QJsonValue v = entryValue(e, key);
  return v.isUndefined() ? QStringLiteral("null") : FinanceApi::asReceived(v);
}

QString createdAt(const QJsonObject& e) { return FinanceApi::time(entryValue(e, "created_at")); }

QString principalOrIncome(bool principal) {
  return principal ? t("funds_principal_short") : t("funds_income_short");
}

// A ledger row: title, period, detail at the left; value (two lines) at the
// right; a round badge first on level rows; a divider at the bottom.
class LedgerRowView : public QWidget {
 public:
  // heightFor adds these heights up and paintEvent steps down by the same ones. A change to the
  // layout has to be made in both, or lines overlap or get cut off.
  static constexpr int kPadV = 12;
  static constexpr int kTitle = 20;
  static constexpr int kPeriod = 17;
  static constexpr int kDetail = 18;

  LedgerRowView(FundsRow row, bool lastRow) : _row(std::move(row)), _last(lastRow) {
    setObjectName(QStringLiteral("fundsRow"));
    // Read as painted: badge, title, period, detail, then the value.
    QStringList parts{_row.badge, _row.title, _row.period, _row.detail, _row.value, _row.valueSub};
    // Dropping the empty parts keeps stray commas out of the name a screen reader speaks.
    parts.removeAll(QString());
    setAccessibleName(parts.join(QStringLiteral(", ")));
  }
  const FundsRow& row() const { return _row; }

  // The 2 is the gap above the detail and the 1 the divider. Without a period a row is 24 + 20 + 0
  // + 2 + 18 + 1 = 65 high, with one 82.
  static int heightFor(const FundsRow& row) {
    return kPadV * 2 + kTitle + (row.period.isEmpty() ? 0 : kPeriod) + 2 + kDetail + 1;
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    int left = 16;
    const int right = width() - 16;
    if (!_row.badge.isEmpty()) {
      const QRectF circle(left, (height() - 34) / 2.0, 34, 34);
      p.setPen(Qt::NoPen);
      p.setBrush(_row.badgeVip ? withOpacity(ZrColors::accent, 0.15) : withOpacity(ZrColors::up, 0.15));
      p.drawEllipse(circle);
      p.setFont(ZrText::mono(13, {.weight = 700}).font());
      p.setPen(argb(_row.badgeVip ? kTabSelected : ZrColors::up));
      p.drawText(circle, Qt::AlignCenter, _row.badge);
      // Text beside a badge starts at 16 + 34 + 12 = 62 instead of 16.
      left += 34 + 12;
    }
    // Value column first: the text at the left gets what remains.
    int valueWidth = 0;
    const QFont valueFont = ZrText::mono(14, {.weight = 700}).font();
    const QFont subFont = ZrText::sans({.size = 12}).font();
    if (!_row.value.isEmpty() || !_row.valueSub.isEmpty()) {
      // Measured as painted on this device, with a little room for rounding.
      p.setFont(valueFont);
      const int valueAdvance = p.fontMetrics().horizontalAdvance(_row.value);
      p.setFont(subFont);
      const int subAdvance = p.fontMetrics().horizontalAdvance(_row.valueSub);
      // Capped at half the free width, so a long value is shortened before it can push out the
      // title. In a row 360 wide without a badge the cap is (344 - 16) / 2 = 164.
      valueWidth = std::min(std::max(valueAdvance, subAdvance) + 4, (right - left) / 2);
      // One line takes 20, two take 20 + 18 = 38; the block is centred in the row whatever stands
      // at the left.
      const int blockH = _row.valueSub.isEmpty() ? 20 : 38;
      int y = (height() - blockH) / 2;
      p.setFont(valueFont);
      p.setPen(argb(_row.valueColor));
      p.drawText(QRect(right - valueWidth, y, valueWidth, 20), Qt::AlignRight | Qt::AlignVCenter,
                 p.fontMetrics().elidedText(_row.value, Qt::ElideRight, valueWidth));
      if (!_row.valueSub.isEmpty()) {
        p.setFont(subFont);
        p.setPen(argb(_row.valueSubColor));
        p.drawText(QRect(right - valueWidth, y + 20, valueWidth, 18), Qt::AlignRight | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(_row.valueSub, Qt::ElideRight, valueWidth));
      }
      // The space between the two columns. It is added only when there is a value, so otherwise
      // the left text runs up to the right margin.
      valueWidth += 12;
    }
    // Held at zero or more, because a very narrow row could leave less than nothing for the text.
    const int textWidth = std::max(0, right - valueWidth - left);
    int y = kPadV;
    const QFont titleFont = ZrText::sans({.size = 14, .weight = 500}).font();
    p.setFont(titleFont);
    p.setPen(argb(ZrColors::text));
    p.drawText(QRect(left, y, textWidth, kTitle), Qt::AlignLeft | Qt::AlignVCenter,
               p.fontMetrics().elidedText(_row.title, Qt::ElideRight, textWidth));
    y += kTitle;
    // The same test as in heightFor: a row without a period is 17 lower, and its detail moves up
    // by as much.
    if (!_row.period.isEmpty()) {
      p.setFont(subFont);
      p.setPen(argb(kTabSelected));
      p.drawText(QRect(left, y, textWidth, kPeriod), Qt::AlignLeft | Qt::AlignVCenter,
                 p.fontMetrics().elidedText(_row.period, Qt::ElideRight, textWidth));
      y += kPeriod;
    }
    y += 2;
    p.setFont(subFont);
    p.setPen(argb(ZrColors::textSecondary));
    p.drawText(QRect(left, y, textWidth, kDetail), Qt::AlignLeft | Qt::AlignVCenter,
               p.fontMetrics().elidedText(_row.detail, Qt::ElideRight, textWidth));
    if (!_last) p.fillRect(QRect(0, height() - 1, width(), 1), argb(kDivider));
  }

 private:
  FundsRow _row;
  bool _last;
};

// A tab label with its indicator under it.
class FundsTabButton : public QPushButton {
 public:
  explicit FundsTabButton(const QString& text) : QPushButton(text) {
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(text);
    setCheckable(true);
    setFont(ZrText::sans({.size = 14, .weight = 600}).font());
    setMinimumHeight(42);
  }
  // The label with 16 on each side; the tab row scrolls sideways when these widths add up to more
  // than the page has.
  QSize sizeHint() const override {
    return {QFontMetrics(font()).horizontalAdvance(text()) + 32, 42};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setFont(font());
    p.setPen(isChecked() ? argb(kTabSelected) : argb(ZrColors::textSecondary));
    // The lowest 3 pixels are kept for the indicator, so the label is centred in the part above
    // it.
    p.drawText(rect().adjusted(0, 0, 0, -3), Qt::AlignCenter, text());
    if (isChecked()) {
      // The indicator is as wide as the label, not the button, and leaves one free pixel under it.
      const int w = QFontMetrics(font()).horizontalAdvance(text());
      p.fillRect(QRect((width() - w) / 2, height() - 3, w, 2), argb(kTabSelected));
    }
  }
};

// A choice chip of the balance tab's filter.
class FilterChip : public QPushButton {
 public:
  explicit FilterChip(const QString& text) : QPushButton(text) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(text);
    setFont(ZrText::sans({.size = 12, .weight = 500}).font());
    setFixedHeight(30);
  }
  QSize sizeHint() const override { return {QFontMetrics(font()).horizontalAdvance(text()) + 28, 30}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(isChecked() ? argb(kTabSelected) : argb(ZrColors::surfaceHigh), 1));
    p.setBrush(isChecked() ? withOpacity(ZrColors::accent, 0.2) : argb(ZrColors::surface));
    // The radius is half the fixed height of 30, which makes the ends full half circles.
    p.drawRoundedRect(box, 15, 15);
    p.setFont(font());
    p.setPen(isChecked() ? argb(kTabSelected) : argb(ZrColors::textSecondary));
    p.drawText(rect(), Qt::AlignCenter, text());
  }
};

// The result of one read: its value, or the failure.
template <typename T>
struct Read {
  // Stays a default value when the read failed, so it means something only after a success.
  T value{};
  bool ok = false;
};

// One object shared by the six reads of a load, so whichever fails first in time decides the
// message.
struct FirstFailure {
  std::exception_ptr error;
};

// Turns the outcome of a read into stored state, so awaiting this task does not throw and _load
// can wait for all six even when an early one fails. The results are held by shared pointers,
// which keep them alive for as long as either side still needs them.
template <typename T>
QCoro::Task<void> collect(QCoro::Task<T> read, std::shared_ptr<Read<T>> out, std::shared_ptr<FirstFailure> first) {
  try {
    T value = co_await std::move(read);
    out->value = value;
    out->ok = true;
  } catch (...) {
    // Later failures are dropped, as the page has room for a single error text.
    if (!first->error) first->error = std::current_exception();
  }
}

QString pendingNote(double x) { return t("funds_pending").replace(QStringLiteral("{n}"), shortestForm(x)); }

}  // namespace

// The product name and the period appear only in entries that carry them; the other parts are in
// each row. An account text other than "principal" is labelled as income.
FundsRow FundsPage::_logRow(const QJsonObject& e) {
  FundsRow r;
  r.title = FinLabels::changeType(entryValue(e, "change_type"));
  if (entryHas(e, "product_name")) r.title += QStringLiteral(" · ") + received(e, "product_name");
  if (entryHas(e, "period_no")) r.period = t("ord_period_n").replace(QStringLiteral("{n}"), received(e, "period_no"));
  r.detail = principalOrIncome(FinanceApi::text(entryValue(e, "account")) == QLatin1String("principal")) +
             QStringLiteral(" · ") + t("funds_balance") + QLatin1Char(' ') + received(e, "balance_after") +
             QStringLiteral(" · ") + createdAt(e);
  const double x = FinanceApi::d(entryValue(e, "amount"));
  if (x == 0) {
    r.value = QStringLiteral("0.00");
  } else {
    // A plus is put before gains only. A loss gets no sign here, since moneyFixed is handed the
    // signed number.
    r.value = (x > 0 ? QStringLiteral("+") : QString()) + moneyFixed(x, 2);
  }
  // Zero counts as a gain for the colour, so "0.00" has the colour of an incoming amount.
  r.valueColor = x >= 0 ? ZrColors::up : ZrColors::down;
  return r;
}

// The large value is the income alone. Principal paid back in the same settlement goes on a second
// line, and only when it is above zero, so the two sums are not mixed.
FundsRow FundsPage::_settlementRow(const QJsonObject& e) {
  FundsRow r;
  r.title = t("funds_order_period")
                .replace(QStringLiteral("{order}"), received(e, "order_id"))
                .replace(QStringLiteral("{period}"), received(e, "period_no"));
  r.detail = createdAt(e);
  r.value = QStringLiteral("+") + moneyFixed(FinanceApi::d(entryValue(e, "income_amount")), 2);
  r.valueColor = ZrColors::up;
  const double principal = FinanceApi::d(entryValue(e, "principal_amount"));
  if (principal > 0) {
    r.valueSub = t("funds_principal_return").replace(QStringLiteral("{n}"), moneyFixed(principal, 2));
    r.valueSubColor = ZrColors::warning;
  }
  return r;
}

// The translated text fixes the order of the parts through its named placeholders, so a language
// may arrange them differently without a change here. The base amount and the rate are formatted;
// generation, order and level are shown as received.
FundsRow FundsPage::_commissionRow(const QJsonObject& e) {
  FundsRow r;
  r.title = t("funds_gen_order")
                .replace(QStringLiteral("{gen}"), received(e, "gen"))
                .replace(QStringLiteral("{order}"), received(e, "order_id"));
  r.detail = t("funds_commission_meta")
                 .replace(QStringLiteral("{base}"), shortestForm(FinanceApi::d(entryValue(e, "base_amount"))))
                 .replace(QStringLiteral("{rate}"), FinanceApi::pct(entryValue(e, "rate")))
                 .replace(QStringLiteral("{level}"), received(e, "receiver_team_level"))
                 .replace(QStringLiteral("{time}"), createdAt(e));
  r.value = QStringLiteral("+") + moneyFixed(FinanceApi::d(entryValue(e, "amount")), 2);
  r.valueColor = ZrColors::warning;
  return r;
}

// The amounts stand in the title because the right side is taken by the state. The account test
// runs the other way round from _logRow: here everything but "income" is labelled as principal.
FundsRow FundsPage::_withdrawalRow(const QJsonObject& e) {
  FundsRow r;
  r.title = principalOrIncome(FinanceApi::text(entryValue(e, "account")) != QLatin1String("income")) +
            QStringLiteral(" · ") + received(e, "amount") + QStringLiteral(" USDT → ") + received(e, "arrive_amount");
  r.detail = t("funds_fee_line")
                 .replace(QStringLiteral("{service}"), received(e, "service_fee"))
                 .replace(QStringLiteral("{network_fee}"), received(e, "network_fee")) +
             QStringLiteral(" · ") + createdAt(e);
  // The payout's own transaction id goes first and the plain one is only a substitute, so a row
  // never shows two.
  if (entryHas(e, "payout_txid"))
    r.detail += QStringLiteral(" · txid ") + received(e, "payout_txid");
  else if (entryHas(e, "txid"))
    r.detail += QStringLiteral(" · txid ") + received(e, "txid");
  if (entryHas(e, "remark")) r.detail += QStringLiteral(" · ") + received(e, "remark");
  // Needs both statuses, as the label and its colour depend on the withdrawal and on its payout
  // together.
  const FinLabels::WithdrawalState state = FinLabels::withdrawalState(entryValue(e, "status"), entryValue(e, "payout_status"));
  r.value = state.label;
  r.valueColor = state.color;
  return r;
}

// These are the rows with a round badge, which holds the level and takes its colour from the kind.
// A kind other than "vip" reads as a team level, and a source other than "purchase" as a
// settlement.
FundsRow FundsPage::_levelLogRow(const QJsonObject& e) {
  FundsRow r;
  const bool vip = FinanceApi::text(entryValue(e, "kind")) == QLatin1String("vip");
  r.badge = received(e, "level");
  r.badgeVip = vip;
  r.title = vip ? t("funds_vip_level") : t("funds_team_level");
  r.detail = FinanceApi::text(entryValue(e, "source")) == QLatin1String("purchase") ? t("funds_src_purchase")
                                                                           : t("funds_src_settle");
  if (entryHas(e, "holding"))
    r.detail += QStringLiteral(" · ") + t("funds_holding") + QLatin1Char(' ') + received(e, "holding");
  if (entryHas(e, "member_count"))
    r.detail += QStringLiteral(" · ") + received(e, "member_count") + QLatin1Char(' ') + t("funds_people");
  r.detail += QStringLiteral(" · ") + createdAt(e);
  return r;
}

// Brings a number from a route into the range of tabs, so -1 opens tab 0 and 9 opens tab 4. What
// is stored in _tab goes through here and thus names a page that exists.
int FundsPage::clampTab(int tab) { return tab < 0 ? 0 : (tab > 4 ? 4 : tab); }

// Builds the whole widget tree first, then shows the state without data and starts the first load.
// The refresh calls at the end touch labels, chips, notices and lists, so they cannot move up.
FundsPage::FundsPage(int initialTab, QWidget* parent) : QWidget(parent), _tab(clampTab(initialTab)) {
  setObjectName(QStringLiteral("FundsPage"));
  QVBoxLayout* body = buildScreenFrame(this, t("funds_title"));
  QPalette pal = palette();
  pal.setColor(QPalette::Window, argb(kPageBackground));
  setPalette(pal);

  // Tab bar, scrollable sideways, aligned to the start.
  auto* tabRow = new QWidget;
  auto* tabs = new QHBoxLayout(tabRow);
  tabs->setContentsMargins(8, 0, 8, 0);
  tabs->setSpacing(0);
  // This order is the tab number used throughout: balance changes, settlements, commissions,
  // withdrawals, level logs. entries(), row(), the empty texts and the totals must keep to it.
  const char* tabKeys[5] = {"funds_tab_detail", "funds_tab_settle", "funds_tab_commission", "funds_tab_withdraw",
                            "funds_tab_level"};
  for (int n = 0; n < 5; ++n) {
    auto* b = new FundsTabButton(t(tabKeys[n]));
    b->setObjectName(QStringLiteral("fundsTab%1").arg(n));
    connect(b, &QPushButton::clicked, this, [this, n] { setTab(n); });
    _tabButtons[n] = b;
    tabs->addWidget(b);
  }
  tabs->addStretch(1);
  auto* tabScroll = new QScrollArea;
  tabScroll->setFocusPolicy(Qt::NoFocus);  // no Tab stop: the controls inside take focus
  tabScroll->setFrameShape(QFrame::NoFrame);
  tabScroll->setWidgetResizable(true);
  tabScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  tabScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  tabScroll->setFixedHeight(44);
  tabScroll->setWidget(tabRow);
  tabScroll->viewport()->setAutoFillBackground(false);
  // QScrollArea::setWidget switches this on for the widget it receives, so it has to be switched
  // off after that call for the page background to show through.
  tabRow->setAutoFillBackground(false);
  body->addWidget(tabScroll);
  auto* rule = new QWidget;
  rule->setFixedHeight(1);
  rule->setAutoFillBackground(true);
  QPalette rp = rule->palette();
  rp.setColor(QPalette::Window, argb(kDivider));
  rule->setPalette(rp);
  body->addWidget(rule);

  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(16, 12, 16, 0);
  column->setSpacing(12);
  body->addWidget(content, 1);

  // The header card.
  auto* card = new QWidget;
  card->setObjectName(QStringLiteral("fundsHeader"));
  card->setAttribute(Qt::WA_StyledBackground);
  // The id selector limits the border to the card; a rule without it would pass down to the labels
  // inside.
  card->setStyleSheet(QStringLiteral("#fundsHeader { background: %1; border: 1px solid %2; border-radius: 12px; }")
      .arg(cssColor(ZrColors::surface), cssColor(ZrColors::surfaceHigh)));
  auto* cardRow = new QHBoxLayout(card);
  cardRow->setContentsMargins(16, 14, 10, 14);
  cardRow->setSpacing(14);
  // Builds one side of the card and hands the new labels back through the two pointers, which the
  // calls below aim at members. Capturing by reference is fine since it is called only inside this
  // constructor; the link's own handler outlives it and captures just the page.
  auto half = [&](const char* titleKey, QLabel** value, QLabel** pend, QRgb valueColor, bool withLink) {
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    v->addWidget(new ZrLabel(t(titleKey), ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 12})));
    *value = new ZrLabel(QStringLiteral("0.00"), ZrText::mono(20, {.color = argb(valueColor), .weight = 700}));
    v->addWidget(*value);
    *pend = new ZrLabel(QString(), ZrText::sans({.color = argb(ZrColors::warning), .size = 12}));
    (*pend)->hide();
    v->addWidget(*pend);
    if (withLink) {
      QAbstractButton* link = makeTextButton(QStringLiteral("转本金 →"), argb(ZrColors::warning), kLinkLook);
      link->setObjectName(QStringLiteral("convertLink"));
      // The returned task is let go at once; a QCoro task starts when called and runs on without
      // being awaited.
      connect(link, &QAbstractButton::clicked, this, [this] { auto open = _openConvert(); });
      v->addWidget(link, 0, Qt::AlignLeft);
    }
    // Takes up the spare height, so the titles of both halves stay level although only the income
    // side has a link.
    v->addStretch(1);
    return w;
  };
  QWidget* principalHalf = half("funds_principal", &_principal, &_principalPending, ZrColors::text, false);
  _principal->setObjectName(QStringLiteral("principalValue"));
  _principalPending->setObjectName(QStringLiteral("principalPending"));
  cardRow->addWidget(principalHalf, 1);
  auto* split = new QWidget;
  split->setFixedWidth(1);
  split->setAutoFillBackground(true);
  QPalette sp = split->palette();
  sp.setColor(QPalette::Window, argb(ZrColors::surfaceHigh));
  split->setPalette(sp);
  cardRow->addWidget(split);
  QWidget* incomeHalf = half("funds_income", &_income, &_incomePending, ZrColors::up, true);
  _income->setObjectName(QStringLiteral("incomeValue"));
  _incomePending->setObjectName(QStringLiteral("incomePending"));
  cardRow->addWidget(incomeHalf, 1);
  auto* reload = new QPushButton(QStringLiteral("↻"));
  reload->setObjectName(QStringLiteral("reloadButton"));
  reload->setAccessibleName(zr::tr(QStringLiteral("a11y_refresh")));
  reload->setCursor(Qt::PointingHandCursor);
  reload->setFixedSize(36, 36);
  reload->setFont(ZrText::sans({.size = 20}).font());
  reload->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; background: transparent; }"
                                       "QPushButton:disabled { color: %2; }")
                                       .arg(cssColor(ZrColors::textSecondary), cssColor(ZrColors::outline)));
  connect(reload, &QPushButton::clicked, this, [this] { auto load = _load(); });
  // Kept so refreshHeader can disable the button while a load runs, which stops a second tap from
  // starting another one.
  _reload = reload;
  cardRow->addWidget(reload, 0, Qt::AlignTop);
  column->addWidget(card);

  // Empty and hidden until a load fails; refreshHeader fills and clears it.
  _errorSlot = new QWidget;
  auto* errorLayout = new QVBoxLayout(_errorSlot);
  errorLayout->setContentsMargins(0, 0, 0, 0);
  _errorSlot->hide();
  column->addWidget(_errorSlot);

  // The spinner is page 0 and the tabs are page 1. refreshHeader chooses by number, so the order
  // of the two additions counts.
  _area = new QStackedWidget;
  auto* progress = new QWidget;
  auto* pl = new QVBoxLayout(progress);
  pl->addStretch(1);
  auto* spinner = new ZrSpinner(28);
  spinner->setObjectName(QStringLiteral("fundsSpinner"));
  pl->addWidget(spinner, 0, Qt::AlignCenter);
  pl->addStretch(1);
  _area->addWidget(progress);
  _pages = new QStackedWidget;
  const char* emptyKeys[5] = {"funds_empty_detail", "funds_empty_settle", "funds_empty_commission",
                              "funds_empty_withdraw", "funds_empty_level"};
  for (int n = 0; n < 5; ++n) {
    auto* page = new QWidget;
    auto* pv = new QVBoxLayout(page);
    pv->setContentsMargins(0, 0, 0, 0);
    pv->setSpacing(8);
    // Filtering goes by the account field of balance changes, so the chips belong to this tab
    // alone.
    if (n == 0) {
      auto* chips = new QHBoxLayout;
      chips->setSpacing(8);
      // The words double as the values refreshTab compares with an entry's account, and styleTabs
      // lists them again in the same order.
      const QString values[3] = {QStringLiteral("all"), QStringLiteral("principal"), QStringLiteral("income")};
      const char* keys[3] = {"comm_filter_all", "funds_principal_short", "funds_income_short"};
      for (int c = 0; c < 3; ++c) {
        auto* chip = new FilterChip(t(keys[c]));
        chip->setObjectName(QStringLiteral("filter:") + values[c]);
        const QString value = values[c];
        connect(chip, &QPushButton::clicked, this, [this, value] { setFilter(value); });
        _chips[c] = chip;
        chips->addWidget(chip);
      }
      chips->addStretch(1);
      pv->addLayout(chips);
    }
    auto* stack = new QStackedWidget;
    auto* list = new LazyRowList;
    list->setObjectName(QStringLiteral("fundsList%1").arg(n));
    // Only a balance change can carry a period line.
    list->rowHeight = [this, n](int index, int) {
      // A bare shape will do instead of the full row: heightFor looks only at whether the period
      // is empty, so a dash stands for it.
      FundsRow shape;
      // The list counts visible rows, so the index goes through the filtered positions first. With
      // positions 0, 3 and 5, index 1 reads entry 3.
      if (n == 0 && entryHas(_logs[_filtered[index]].toObject(), "period_no")) shape.period = QStringLiteral("-");
      return LedgerRowView::heightFor(shape);
    };
    // Rows are made from the stored JSON at the moment the list asks, so they show what the arrays
    // hold then. Both numbers refer to filtered rows on tab 0, which makes the last visible row
    // the one without a divider.
    list->buildRow = [this, n](int index) -> QWidget* {
      return new LedgerRowView(row(n, index), index + 1 == rowCount(n));
    };
    // Says so above the rows when the answer held more entries than are kept.
    _leftOut[n] = makeLeftOutNotice();
    list->setHeader(_leftOut[n]);
    _lists[n] = list;
    stack->addWidget(list);
    auto* empty = new ZrLabel(t(emptyKeys[n]), ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 13}));
    empty->setObjectName(QStringLiteral("fundsEmpty%1").arg(n));
    empty->setAlignment(Qt::AlignCenter);
    _empties[n] = empty;
    stack->addWidget(empty);
    // Page 0 of this stack is the list and page 1 the empty text; refreshTab picks one by the row
    // count.
    _tabBodies[n] = stack;
    pv->addWidget(stack, 1);
    _pages->addWidget(page);
  }
  _area->addWidget(_pages);
  column->addWidget(_area, 1);

  styleTabs();
  refreshHeader();
  refreshTabs();
  auto load = _load();  // started, not awaited
}

FundsPage::~FundsPage() = default;

// Only changes what is in view. Nothing is read again, because one load fetches all five ledgers.
void FundsPage::setTab(int tab) {
  _tab = clampTab(tab);
  styleTabs();
}

// Works on the entries already in memory, so no request is made and entries left out of the answer
// are not found by it.
void FundsPage::setFilter(const QString& filter) {
  _filter = filter;
  refreshTab(0);
  styleTabs();
}

// Brings the buttons, chips and page in line with _tab and _filter. Each button is set, not just
// the one that changed: Qt toggles a checkable button on a click, so a click on the current tab
// would otherwise leave it unchecked.
void FundsPage::styleTabs() {
  for (int n = 0; n < 5; ++n) {
    _tabButtons[n]->setChecked(n == _tab);
    _tabButtons[n]->update();
  }
  _pages->setCurrentIndex(_tab);
  const QString values[3] = {QStringLiteral("all"), QStringLiteral("principal"), QStringLiteral("income")};
  for (int c = 0; c < 3; ++c) _chips[c]->setChecked(values[c] == _filter);
}

// Gives the stored array before any filtering; a number outside 1 to 4 falls to the balance
// changes.
const QJsonArray& FundsPage::entries(int tab) const {
  switch (tab) {
    case 1: return _settlements;
    case 2: return _commissions;
    case 3: return _withdrawals;
    case 4: return _levelLogs;
    default: return _logs;
  }
}

// The number of rows a list may ask for. On tab 0 that is what passed the filter, which can be
// less than entries() holds.
int FundsPage::rowCount(int tab) const { return tab == 0 ? int(_filtered.size()) : int(entries(tab).size()); }

FundsRow FundsPage::row(int tab, int index) const {
  // An index out of range gives an empty row, so the arrays below are read only within their
  // bounds.
  if (index < 0 || index >= rowCount(tab)) return {};
  switch (tab) {
    case 0: return _logRow(_logs[_filtered[index]].toObject());
    case 1: return _settlementRow(_settlements[index].toObject());
    case 2: return _commissionRow(_commissions[index].toObject());
    case 3: return _withdrawalRow(_withdrawals[index].toObject());
    default: return _levelLogRow(_levelLogs[index].toObject());
  }
}

// Redraws what depends on the account, the loading flag and the error, leaving the lists alone. It
// runs at the start of a load as well as at its end, so it must cope with having no account yet.
void FundsPage::refreshHeader() {
  const auto value = [this](const char* key) {
    // Until a load has succeeded there is no account, and each amount reads as zero: balances show
    // zero and the pending lines stay hidden.
    return _account ? FinanceApi::d(_account->value(QLatin1String(key))) : 0.0;
  };
  _principal->setText(moneyFixed(value("principal_balance"), 2));
  _income->setText(moneyFixed(value("income_balance"), 2));
  const double pp = value("principal_pending");
  const double ip = value("income_pending");
  setPlainText(_principalPending, pp > 0 ? pendingNote(pp) : QString());
  _principalPending->setVisible(pp > 0);
  setPlainText(_incomePending, ip > 0 ? pendingNote(ip) : QString());
  _incomePending->setVisible(ip > 0);
  _reload->setEnabled(!_loading);

  // The error box: first in the page under the header, while an error is held.
  QLayout* slot = _errorSlot->layout();
  // Taking an item out of a layout leaves its widget behind as a child of the slot. So the widget
  // is hidden and deleted later, the item is deleted here, and the loop ends when takeAt returns
  // null.
  while (QLayoutItem* item = slot->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  if (_error) slot->addWidget(new FinanceErrorBox(*_error));
  _errorSlot->setVisible(_error.has_value());
  // The spinner appears only while a load runs and no balance changes are held. A reload with rows
  // on hand leaves them in view, and a failed first load goes on to the tabs, with the error above
  // them.
  _area->setCurrentIndex(_loading && _logs.isEmpty() ? 0 : 1);
}

void FundsPage::refreshTab(int tab) {
  if (tab == 0) {
    // Holds positions in _logs, not copies. For accounts principal, income, income and the filter
    // "income" it becomes 1, 2. It has to be rebuilt whenever the logs or the filter change, or
    // old positions could lie past the end of a shorter array.
    _filtered.clear();
    _filtered.reserve(_logs.size());
    for (qsizetype n = 0; n < _logs.size(); ++n) {
      if (_filter == QLatin1String("all") ||
          FinanceApi::text(_logs[n].toObject().value(QLatin1String("account"))) == _filter)
        _filtered.append(int(n));
    }
  }
  const int count = rowCount(tab);
  // Compares the unfiltered number of entries with the total, so rows hidden by the filter are not
  // reported as left out. With no rows to show, the total is passed as 0.
  setLeftOut(_leftOut[tab], entries(tab).size(), count > 0 ? _totals[tab] : 0);
  // Comes after the positions are rebuilt, since the list's callbacks look up entries through
  // them.
  _lists[tab]->setCount(count);
  _tabBodies[tab]->setCurrentIndex(count == 0 ? 1 : 0);
}

void FundsPage::refreshTabs() {
  for (int n = 0; n < 5; ++n) refreshTab(n);
}

void FundsPage::_accountHeader() { refreshHeader(); }

// A set is applied whole or not at all: after a failure the earlier balances and rows stay as they
// were and only the error is added, so header and lists come from the same load.
QCoro::Task<void> FundsPage::_load() {
  // The page can be destroyed while the reads are under way. QPointer turns null then, and it is
  // tested after the last await, before a member is touched again.
  QPointer self = this;
  _loading = true;
  // An old error disappears as soon as a new attempt begins, not when it ends.
  _error.reset();
  refreshHeader();
  auto first = std::make_shared<FirstFailure>();
  auto account = std::make_shared<Read<QJsonObject>>();
  auto logs = std::make_shared<Read<KeptList>>();
  auto settlements = std::make_shared<Read<KeptList>>();
  auto commissions = std::make_shared<Read<KeptList>>();
  auto withdrawals = std::make_shared<Read<KeptList>>();
  auto levels = std::make_shared<Read<KeptList>>();
  using Ledger = FinanceApi::Ledger;
  // Each call starts its read at once, so the six run side by side. The awaits below only gather
  // them, and the wait is about as long as the slowest read.
  auto a = collect(FinanceApi::account(), account, first);
  auto b = collect(FinanceApi::ledger(Ledger::balanceLogs), logs, first);
  auto c = collect(FinanceApi::ledger(Ledger::settlements), settlements, first);
  auto d = collect(FinanceApi::ledger(Ledger::commissions), commissions, first);
  auto e = collect(FinanceApi::ledger(Ledger::withdrawals), withdrawals, first);
  auto f = collect(FinanceApi::ledger(Ledger::levelLogs), levels, first);
  // The order of these awaits does not matter, and none throws, because collect has already stored
  // what went wrong.
  co_await std::move(a);
  co_await std::move(b);
  co_await std::move(c);
  co_await std::move(d);
  co_await std::move(e);
  co_await std::move(f);
  if (!self) co_return;
  _loading = false;
  // One failed read is enough to discard the other five.
  if (first->error) {
    _error = errorText(first->error, ErrorWording::retryLater());
    refreshHeader();
  } else {
    // Reached only when the six reads succeeded, so no default value gets in. The totals are
    // listed in tab order, as _apply matches them to the arrays by position.
    _apply(account->value, logs->value.items, settlements->value.items, commissions->value.items,
           withdrawals->value.items, levels->value.items,
           {logs->value.total, settlements->value.total, commissions->value.total, withdrawals->value.total,
            levels->value.total});
  }
  // Sent after success and failure alike, once the widgets are up to date, but not when the page
  // is already gone.
  emit loadSettled();
}

void FundsPage::_apply(QJsonObject account, QJsonArray logs, QJsonArray settlements, QJsonArray commissions,
                       QJsonArray withdrawals, QJsonArray levelLogs, std::array<qsizetype, 5> totals) {
  const QJsonArray* kept[5] = {&logs, &settlements, &commissions, &withdrawals, &levelLogs};
  // Must run before the moves below, which take the contents out of the arrays these pointers
  // refer to. The total is never less than what is held: 0 with 20 entries becomes 20, while 500
  // with 200 entries stays 500.
  for (int n = 0; n < 5; ++n) _totals[n] = std::max(totals[n], kept[n]->size());
  _account = std::move(account);
  _logs = std::move(logs);
  _settlements = std::move(settlements);
  _commissions = std::move(commissions);
  _withdrawals = std::move(withdrawals);
  _levelLogs = std::move(levelLogs);
  // Refreshing starts when the last array is in place, so no tab mixes new positions with old
  // entries.
  refreshHeader();
  refreshTabs();
}

QCoro::Task<void> FundsPage::_openConvert() {
  QPointer self = this;
  // The amount is read when the sheet opens, from the last successful load, and is 0 when there
  // has been none.
  const double income = _account ? FinanceApi::d(_account->value(QStringLiteral("income_balance"))) : 0.0;
  // The conversion sheet over this screen; a conversion done reloads it.
  const bool converted = co_await showConvertSheet(this, income);
  // The page may have gone away while the sheet was open, so the pointer is tested before the
  // answer is acted on.
  if (!self || !converted) co_return;
  auto reload = _load();
  co_await std::move(reload);
}

void registerFundsPage() {
  Routes::registerScreen(QStringLiteral("FundsPage"), [](const QVariant& argument) {
    // Stays 0 for an argument that is neither a map nor convertible to a number. A map with
    // "initialTab" 3 opens the withdrawals, and a map without that key gives 0.
    int tab = 0;
    if (argument.typeId() == QMetaType::QVariantMap)
      tab = argument.toMap().value(QStringLiteral("initialTab")).toInt();
    else if (argument.canConvert<int>())
      tab = argument.toInt();
    // The number is passed on unchecked, as the constructor clamps it.
    return new FundsPage(tab);
  });
}

}  // namespace zr
