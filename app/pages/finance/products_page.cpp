/*
 * Lists the earn products as cards and takes a purchase of one through a bottom sheet. A load
 * fills the item array, rebuild() gives the lazy list new callbacks for it, and a tapped card
 * opens the sheet; the amount text the sheet returns starts a reload and the success dialog.
 * Products travel as JSON objects copied by value, so an open card or sheet keeps the data it was
 * made from while the list reloads. The coroutines are mostly started without being awaited, and
 * check a QPointer before they touch their widget again, since it can be destroyed during a wait.
 */
#include "pages/finance/products_page.h"

#include "core/money_text.h"
#include "core/refresh_signals.h"
#include "core/tr.h"
#include "frame/routes.h"
#include "ui/zr_accessible_events.h"
#include "ui/zr_dialog.h"
#include "ui/zr_spinner.h"
#include "ui/zr_screen_frame.h"
#include "pages/finance/finance_ui.h"
#include "ui/lazy_row_list.h"
#include "services/account/invite_api.h"
#include "services/finance/fin_labels.h"
#include "services/finance/finance_api.h"
#include "services/net/api.h"
#include "services/net/error_text.h"
#include "ui/bottom_sheet.h"
#include "ui/text_styles.h"
#include "ui/theme.h"
#include "ui/toast.h"
#include "ui/zr_card.h"
#include "ui/plain_tool_tip.h"
#include "ui/zr_clamp_text.h"
#include "ui/zr_label.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QUuid>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <optional>
#include <QLabel>

namespace zr {

namespace {

constexpr QRgb kSheetSurface = ZrColors::surface;

QJsonValue productValue(const QJsonObject& e, const char* key) { return e.value(QLatin1String(key)); }

// True for a missing key (undefined) and for a JSON null alike. An empty text or a 0 counts as
// filled, so a "vip_level_req" of 0 still gets its own VIP chip and not the "no requirement" one.
bool productFieldEmpty(const QJsonObject& e, const char* key) {
  const QJsonValue v = productValue(e, key);
  return v.isNull() || v.isUndefined();
}

QString productText(const QJsonObject& e, const char* key) { return FinanceApi::text(productValue(e, key)); }

// A number above 0, as a JSON number (a text does not count).
bool positiveNumber(const QJsonValue& v) { return v.isDouble() && v.toDouble() > 0; }

ZrTextStyle productCaption(qreal size = 12) {
  return ZrText::sans({.color = argb(ZrColors::textSecondary), .size = size});
}

// A small requirement chip: mono text on the raised surface at 60 %.
QWidget* _reqChip(const QString& text, std::optional<QRgb> color = std::nullopt) {
  auto* chip = new ZrLabel(text, ZrText::mono(12, {.color = argb(color.value_or(ZrColors::textSecondary))}));
  chip->setObjectName(QStringLiteral("reqChip"));
  chip->setContentsMargins(6, 2, 6, 2);
  chip->setAttribute(Qt::WA_StyledBackground);
  chip->setStyleSheet(QStringLiteral("background: rgba(39, 42, 49, 153); border-radius: 4px;"));
  return chip;
}

// The value-above-label column of a card.
QWidget* figureColumn(const QString& value, const ZrTextStyle& style, const QString& label, const char* name) {
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(2);
  auto* valueLabel = new ZrLabel(value, style);
  valueLabel->setObjectName(QString::fromLatin1(name));
  v->addWidget(valueLabel);
  auto* caption = new ZrLabel(label, productCaption(11));
  // The caption's object name derives from the value's: "rateValue" gives "rateValueLabel".
  caption->setObjectName(QString::fromLatin1(name) + QStringLiteral("Label"));
  v->addWidget(caption);
  // The stretch keeps value and caption at the top, so columns of different font sizes standing
  // side by side start at the same height.
  v->addStretch(1);
  return w;
}

// The accent confirm button of the sheet: a text, or a spinner while busy.
class ConfirmButton : public QPushButton {
 public:
  ConfirmButton() {
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(46);
    setFont(ZrText::sans({.size = 15, .weight = 600}).font());
    _spinner = new ZrSpinner(18, QColor(Qt::white), this);
    _spinner->hide();
  }
  // Changes the drawing only. Whether the button takes clicks is set apart from this, by
  // setEnabled() in PurchaseSheet::refresh().
  void setBusy(bool busy) {
    _busy = busy;
    _spinner->setVisible(busy);
    update();
  }
  void setTextColor(QColor c) {
    _textColor = c;
    update();
  }
  bool busy() const { return _busy; }

 protected:
  // The spinner sits in no layout, so it is centred by hand at each resize. The 18 must match the
  // size given to it in the constructor.
  void resizeEvent(QResizeEvent*) override { _spinner->move((width() - 18) / 2, (height() - 18) / 2); }
  // Paints the whole button without calling the base class, so the text colour comes from
  // setTextColor() and not from the palette.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = argb(ZrColors::accent);
    if (!isEnabled()) fill = withOpacity(ZrColors::accent, 0.35);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()), 10, 10);
    // The spinner is a child widget and draws itself on top of the fill; leaving here keeps the
    // text from showing beneath it.
    if (_busy) return;
    p.setFont(font());
    p.setPen(_textColor);
    p.drawText(rect(), Qt::AlignCenter, text());
  }

 private:
  ZrSpinner* _spinner;
  bool _busy = false;
  QColor _textColor = argb(ZrColors::textOnFill);
};

}  // namespace

// ---- Product figures ----------------------------------------------------

double rateFloat(const QJsonObject& product) {
  // The half-width of the band around the base rate, read as a fraction: 0.2 means 20 % either
  // way. A missing or null value gives 0, meaning a fixed rate. The clamp to 0 .. 0.5 keeps the
  // lower end at half the rate or more, so a range can't turn negative; a value of 5 is used as
  // 0.5.
  const QJsonValue v = productValue(product, "rate_float_pct");
  const double f = (v.isNull() || v.isUndefined()) ? 0.0 : FinanceApi::d(v);
  return std::clamp(f, 0.0, 0.5);
}

QString _rateRange(const QJsonObject& product, double rate) {
  const double f = rateFloat(product);
  if (f > 0)
    return moneyFixed((1 - f) * rate * 100, 2) + QStringLiteral("%–") + moneyFixed((1 + f) * rate * 100, 2) +
           QStringLiteral("%");
  return moneyFixed(rate * 100, 2) + QStringLiteral("%");
}

// Simple interest over the whole term, with no compounding and whatever the return method: 30 days
// at 0.01 make 30.0 %, or 24.0 to 36.0 % with a band of 0.2.
QString expectedReturnText(const QJsonObject& product) {
  const double r = FinanceApi::d(productValue(product, "duration_days")) * FinanceApi::d(productValue(product, "base_daily_rate")) * 100;
  const double f = rateFloat(product);
  if (f > 0)
    return moneyFixed((1 - f) * r, 1) + QStringLiteral("%–") + moneyFixed((1 + f) * r, 1) + QStringLiteral("%");
  return moneyFixed(r, 1) + QStringLiteral("%");
}

// The term in whole days for the income estimate, with 1 as the fallback when it is missing, not a
// number or not whole: "7" gives 7, "7.5" gives 1. Zero and negative terms pass through unchanged;
// the estimate line then stays empty because the income isn't above 0.
int estimateDays(const QJsonObject& product) {
  const QJsonValue v = productValue(product, "duration_days");
  if (v.isNull() || v.isUndefined()) return 1;
  bool ok = false;
  const double days = FinanceApi::text(v).trimmed().toDouble(&ok);
  // The bound of 1e9 keeps the value within an int, as converting a double that doesn't fit is
  // undefined behaviour.
  if (!ok || !std::isfinite(days) || std::floor(days) != days || std::fabs(days) > 1e9) return 1;
  return int(days);
}

// What an amount earns at the base rate, before the float band is applied; how much time that
// covers depends on the return method. For 1000 at 0.01 over 90 days, "expiry" gives the whole
// term, 900, while "period_7d" gives 70 and "period_30d" gives 300 from their own fixed lengths. A
// method not named here gives one day's income, 10.
double expectedPeriodIncome(const QJsonObject& product, double amount) {
  const double rate = FinanceApi::d(productValue(product, "base_daily_rate"));
  const QString method = productText(product, "return_method");
  const int days = estimateDays(product);
  if (method == QLatin1String("expiry")) return amount * rate * days;
  if (method == QLatin1String("period_1h")) return amount * rate * days / 24.0;
  if (method == QLatin1String("period_7d")) return amount * rate * 7;
  if (method == QLatin1String("period_30d")) return amount * rate * 30;
  return amount * rate;
}

// The line under the product details while an amount is typed. An empty result means there is
// nothing to show, and refresh() hides the label for it. An income of 10 with a band of 0.2 fills
// the range text with 8.00 and 12.00.
QString _estimateText(const QJsonObject& product, const QString& typed) {
  const QString trimmed = typed.trimmed();
  if (!isPlainDecimalAboveZero(trimmed)) return {};
  const double income = expectedPeriodIncome(product, trimmed.toDouble());
  // Written as a negated comparison so that NaN ends here too, along with zero and negative
  // incomes.
  if (!(income > 0)) return {};
  const double f = rateFloat(product);
  if (f > 0)
    return t("prod_estimate_range")
        .replace(QStringLiteral("{min}"), moneyFixed((1 - f) * income, 2))
        .replace(QStringLiteral("{max}"), moneyFixed((1 + f) * income, 2));
  return t("prod_estimate_one").replace(QStringLiteral("{amount}"), moneyFixed(income, 2));
}

// Computes the same figures as the estimate in the sheet, but gives a text in every case, also for
// an income of 0. The caller adds the currency.
QString buySuccessIncome(const QJsonObject& product, double amount) {
  const double income = expectedPeriodIncome(product, amount);
  const double f = rateFloat(product);
  if (f > 0) return moneyFixed((1 - f) * income, 2) + QStringLiteral(" – ") + moneyFixed((1 + f) * income, 2);
  return moneyFixed(income, 2);
}

// Tidies the typed amount as text, so no digit is lost by going through a double. Leading zeros go
// and the fraction is filled up to two digits, but longer fractions stay whole: "007.5" becomes
// "7.50", "12" becomes "12.00" and "1.23456" is unchanged. Expects an amount that is already
// trimmed and checked to be a plain decimal.
QString boughtAmountText(const QString& trimmed) {
  QString whole = trimmed.section(QLatin1Char('.'), 0, 0);
  QString fraction = trimmed.contains(QLatin1Char('.')) ? trimmed.section(QLatin1Char('.'), 1) : QString();
  while (whole.size() > 1 && whole.startsWith(QLatin1Char('0'))) whole.remove(0, 1);
  // Covers a text that starts with the point: ".5" has no whole part and becomes "0.50".
  if (whole.isEmpty()) whole = QStringLiteral("0");
  while (fraction.size() < 2) fraction += QLatin1Char('0');
  return whole + QLatin1Char('.') + fraction;
}

// ---- Products screen ----------------------------------------------------

ProductsPage::ProductsPage(bool embedded, QWidget* parent) : QWidget(parent), _embedded(embedded) {
  setObjectName(QStringLiteral("ProductsPage"));
  QVBoxLayout* body = nullptr;
  // Embedded, the page is only its content in a layout without margins, leaving title and
  // background to its host. Otherwise the screen frame supplies the title and the layout to fill.
  if (embedded) {
    body = new QVBoxLayout(this);
    body->setContentsMargins(0, 0, 0, 0);
  } else {
    body = buildScreenFrame(this, t("prod_title"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, argb(ZrColors::background));
    setPalette(pal);
  }
  _stack = new QStackedWidget;
  auto* spinnerPage = new QWidget;
  auto* sv = new QVBoxLayout(spinnerPage);
  sv->addStretch(1);
  auto* spinner = new ZrSpinner(28);
  spinner->setObjectName(QStringLiteral("productsSpinner"));
  sv->addWidget(spinner, 0, Qt::AlignCenter);
  sv->addStretch(1);
  // The order of the two pages matters: rebuild() picks them by index, the spinner as 0 and the
  // list as 1.
  _stack->addWidget(spinnerPage);
  _list = new LazyRowList;
  _list->setObjectName(QStringLiteral("productsList"));
  _list->setInsets({16, 12, 16, 24});
  _list->setSpacing(12);
  QPointer<ProductsPage> pulled(this);
  // A pull runs the loud kind of load, which clears an old error and shows a new one. The task
  // handed to the list ends when that load has settled.
  _list->setOnRefresh([pulled]() -> QCoro::Task<void> {
    if (pulled) co_await pulled->_load();
  });
  _stack->addWidget(_list);
  body->addWidget(_stack, 1);

  _timer = new QTimer(this);
  _timer->setInterval(kRefreshMs);
  connect(_timer, &QTimer::timeout, this, [this] { _tick(); });
  _timer->start();
  connect(&AppRefresh::instance(), &AppRefresh::changed, this, [this] { _onExternalRefresh(); });
  rebuild();
  // The coroutine runs up to its first wait before the constructor returns, and goes on by itself
  // after the task object is dropped.
  auto load = _load();  // started, not awaited
}

ProductsPage::~ProductsPage() { _timer->stop(); }

// Skips its turn while a loud load is running. Silent loads don't set the flag, so they don't hold
// back a tick.
void ProductsPage::_tick() {
  if (!_loading) auto load = _load(true);
}

// Doesn't look at the loading flag as the timer does: a load already under way may have asked for
// the data before the change.
void ProductsPage::_onExternalRefresh() { auto load = _load(true); }

// Reads the products anew. A loud load shows its progress and its failure; a silent one touches
// neither the flag nor the error, so a failed background read leaves the page as it was.
QCoro::Task<void> ProductsPage::_load(bool silent) {
  QPointer self = this;
  if (!silent) {
    _loading = true;
    _error.reset();
    rebuild();
  }
  try {
    auto read = FinanceApi::products();
    const QJsonArray list = co_await std::move(read);
    // The page may have been closed while the reply was on its way; from here on its members may
    // be used only if it still exists.
    if (!self) co_return;
    _items = list;
  } catch (...) {
    if (!self) co_return;
    // The old items are kept on failure, so the error row appears above the cards already there.
    // The exception has to be read inside the handler, where it is still the current one.
    if (!silent) _error = errorText(std::current_exception(), ErrorWording::retryLater());
  }
  if (!silent) _loading = false;
  rebuild();
  // Emitted after success and failure, loud or silent, once the rows are up to date. Only a
  // destroyed page leaves without it.
  emit loadSettled();
}

// Rows of the list: the error box, the empty text, then the cards.
void ProductsPage::rebuild() {
  // The spinner page is for a load with nothing to show yet. A reload with cards present keeps
  // them in view.
  _stack->setCurrentIndex(_loading && _items.isEmpty() ? 0 : 1);
  const bool errorRow = _error.has_value();
  const bool emptyRow = !_loading && _items.isEmpty() && !_error;
  // An error rules out the empty text, so there is at most one row ahead of the cards. With an
  // error and three products the count is 4: index 0 is the error box and index 1 is items[0].
  const int head = (errorRow ? 1 : 0) + (emptyRow ? 1 : 0);
  const QString message = _error.value_or(QString());
  const QJsonArray items = _items;
  // Both callbacks hold copies of the items, the message and the two flags, because the list calls
  // them later, as rows come into view. They then still agree with the count set below even if the
  // members have changed since. The copy of the array is cheap, as Qt shares the data until one
  // side is modified.
  _list->rowHeight = [this, errorRow, emptyRow, items, message](int index, int width) {
    if (errorRow && index == 0) {
      const QFontMetrics fm(ZrText::sans({.size = 12}).font());
      // Measures the wrapped message to find the number of lines; the maximum calls keep a very
      // narrow width and an empty message from giving a zero or negative size.
      const int lines = std::max(1, fm.boundingRect(QRect(0, 0, std::max(1, width - 56), 1000),
                                                     Qt::TextWordWrap, message).height() / fm.height());
      // The closing 8 is the bottom margin that buildRow gives the holder of the box.
      return 24 + lines * fm.height() + 8;
    }
    // Has to leave room for the 80 pixels of top margin in the matching row below, plus the text.
    if (emptyRow && index == (errorRow ? 1 : 0)) return 120;
    const int n = index - (errorRow ? 1 : 0) - (emptyRow ? 1 : 0);
    return cardHeight(items[n].toObject(), width);
  };
  // Must tell the rows apart in the same order as rowHeight, or a row would be built into a space
  // measured for another.
  _list->buildRow = [this, errorRow, emptyRow, items, message](int index) -> QWidget* {
    if (errorRow && index == 0) {
      auto* holder = new QWidget;
      auto* v = new QVBoxLayout(holder);
      v->setContentsMargins(0, 0, 0, 8);
      v->addWidget(new FinanceErrorBox(message));
      return holder;
    }
    if (emptyRow && index == (errorRow ? 1 : 0)) {
      auto* holder = new QWidget;
      auto* v = new QVBoxLayout(holder);
      v->setContentsMargins(0, 80, 0, 0);
      auto* empty = new ZrLabel(t("prod_empty"), productCaption(14));
      empty->setObjectName(QStringLiteral("productsEmpty"));
      empty->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
      v->addWidget(empty);
      v->addStretch(1);
      return holder;
    }
    const int n = index - (errorRow ? 1 : 0) - (emptyRow ? 1 : 0);
    return _productCard(items[n].toObject());
  };
  // Comes last, when both callbacks are in place, because count and callbacks have to describe the
  // same set of rows.
  _list->setCount(head + int(items.size()));
}

// Finds the height without building the card, by adding up what _productCard() stacks: 146 without
// a description, being 40 for padding and name, 56 for the figures, 34 for the bottom row and 16
// of padding. A change to a spacing, a fixed height or a font there needs the same change here.
int ProductsPage::cardHeight(const QJsonObject& product, int width) const {
  int h = 16 + 24;  // padding, name row
  if (!productFieldEmpty(product, "description")) {
    // The 32 is the card's left and right padding of 16 each. The wrapping depends on it, and so
    // does the choice between one line and two.
    const int inner = std::max(1, width - 32);
    h += 6 + ZrClampText::heightFor(productText(product, "description"), productCaption(12), 2, inner);
  }
  h += 12 + 44;  // figures
  h += 12 + 22;  // amount row with chips
  return h + 16;
}

QWidget* ProductsPage::_productCard(const QJsonObject& product) {
  auto* inner = new QWidget;
  auto* v = new QVBoxLayout(inner);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  auto* top = new QHBoxLayout;
  top->setSpacing(8);
  auto* name = new ZrLabel(QString(), ZrText::sans({.size = 16, .weight = 700}));
  name->setObjectName(QStringLiteral("productName"));
  name->setFixedHeight(24);
  name->setMinimumWidth(40);
  // With its size hint ignored, a long name is cut off at the space left over instead of pushing
  // the tag out of the card; the tooltip holds the full name.
  name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  const QString nameText = productText(product, "name");
  setPlainToolTip(name, nameText);
  setPlainText(name, nameText);
  top->addWidget(name, 1);
  auto* tag = new ZrLabel(FinLabels::returnMethod(productValue(product, "return_method")),
                          ZrText::sans({.color = argb(ZrColors::up), .size = 11, .weight = 600}));
  tag->setObjectName(QStringLiteral("methodTag"));
  tag->setContentsMargins(8, 2, 8, 2);
  tag->setAttribute(Qt::WA_StyledBackground);
  tag->setStyleSheet(QStringLiteral("background: rgba(0, 227, 136, 36); border-radius: 4px;"));
  top->addWidget(tag, 0, Qt::AlignVCenter);
  v->addLayout(top);
  if (!productFieldEmpty(product, "description")) {
    v->addSpacing(6);
    // At most two lines, the second ending in "…" when the text goes on.
    auto* desc = new ZrClampText(productText(product, "description"), productCaption(12), 2);
    desc->setObjectName(QStringLiteral("productDescription"));
    v->addWidget(desc);
  }
  v->addSpacing(12);
  auto* figures = new QHBoxLayout;
  figures->setSpacing(8);
  // Decides the look of the rate figure as well: a range is about twice as long as a single rate,
  // so it gets size 16 in place of 22 and a caption of its own.
  const double f = rateFloat(product);
  figures->addWidget(figureColumn(_rateRange(product, FinanceApi::d(productValue(product, "base_daily_rate"))),
                            ZrText::mono(f > 0 ? 16 : 22, {.color = argb(ZrColors::warning), .weight = 700}),
                            f > 0 ? t("prod_float_daily") : t("prod_base_daily"), "rateValue"),
                     1);
  figures->addWidget(figureColumn(productText(product, "duration_days") + QLatin1Char(' ') + t("prod_days"),
                            ZrText::mono(16, {.color = argb(ZrColors::text), .weight = 700}), t("prod_period"),
                            "termValue"),
                     1);
  figures->addWidget(figureColumn(expectedReturnText(product), ZrText::mono(16, {.color = argb(ZrColors::up), .weight = 700}),
                            t("prod_expected_return"), "returnValue"),
                     1);
  v->addLayout(figures);
  v->addSpacing(12);
  auto* bottom = new QHBoxLayout;
  bottom->setSpacing(6);
  auto* coin = new ZrLabel(QStringLiteral("$"), ZrText::mono(12, {.color = argb(ZrColors::textSecondary), .weight = 700}));
  bottom->addWidget(coin);
  auto* range = new ZrLabel(productText(product, "min_amount") + QStringLiteral(" ~ ") + productText(product, "max_amount") +
                                QStringLiteral(" USDT"),
                            ZrText::mono(12, {.color = argb(ZrColors::textSecondary)}));
  range->setObjectName(QStringLiteral("amountRange"));
  // As with the name, the amounts give way to the chips, down to 60 pixels.
  range->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  range->setMinimumWidth(60);
  bottom->addWidget(range, 1);
  // A missing level still gets a chip saying that none is required. The purchase limit below
  // differs: without a positive number it has no chip at all.
  QWidget* vip = _reqChip(productFieldEmpty(product, "vip_level_req") ? t("prod_no_vip")
                                                           : QStringLiteral("VIP") + productText(product, "vip_level_req"));
  // Replaces the general name "reqChip" set by _reqChip().
  vip->setObjectName(QStringLiteral("vipChip"));
  bottom->addWidget(vip);
  QWidget* team = _reqChip(productFieldEmpty(product, "team_level_req")
                               ? t("prod_no_team")
                               : t("prod_team_req").replace(QStringLiteral("{n}"), productText(product, "team_level_req")));
  team->setObjectName(QStringLiteral("teamChip"));
  bottom->addWidget(team);
  if (positiveNumber(productValue(product, "max_purchases"))) {
    QWidget* limit =
        _reqChip(t("prod_limit_times").replace(QStringLiteral("{n}"), productText(product, "max_purchases")), ZrColors::warning);
    limit->setObjectName(QStringLiteral("limitChip"));
    bottom->addWidget(limit);
  }
  v->addLayout(bottom);
  v->addStretch(1);

  ZrCard::Options o;
  o.padding = {16, 16, 16, 16};
  o.color = argb(ZrColors::surface);
  o.borderColor = argb(ZrColors::surfaceHigh);
  o.radius = 12;
  QPointer self = this;
  // The card keeps its own copy of the product, so a tap opens what the card shows. The purchase
  // then runs on by itself, without holding up the click.
  o.onTap = [self, product] {
    if (self) auto open = self->_openDetail(product);
  };
  auto* card = new ZrCard(inner, o);
  card->setObjectName(QStringLiteral("productCard"));
  card->setAccessibleName(nameText);
  return card;
}

// The product is taken by value because a coroutine outlives the call that started it; a reference
// could dangle after the first wait.
QCoro::Task<void> ProductsPage::_openDetail(QJsonObject product) {
  QPointer self = this;
  auto shown = showPurchaseSheet(this, product);
  const std::optional<QString> bought = co_await std::move(shown);
  // No value means the sheet was closed without a purchase.
  if (!self || !bought) co_return;
  // Runs beside the dialog, so fresh purchase counts can arrive while it is open. The cards stay
  // visible, as the list isn't empty.
  auto reload = _load();  // not awaited
  auto dialog = _showBuySuccess(product, *bought);
  co_await std::move(dialog);
}

QCoro::Task<void> ProductsPage::_showBuySuccess(QJsonObject product, QString amount) {
  QPointer self = this;
  auto* dialog = new ZrDialog(this, QString());
  dialog->setObjectName(QStringLiteral("buySuccessDialog"));
  // The dialog is created with an empty title and its label hidden, because this one has its title
  // in the body, below the check mark.
  if (auto* title = dialog->findChild<QLabel*>(QStringLiteral("dialogTitle"))) title->hide();
  QVBoxLayout* b = dialog->body();
  b->setSpacing(10);
  auto* check = new FinanceIcon(QStringLiteral("check"), 30, argb(ZrColors::up));
  auto* ring = new QWidget;
  // Half of 54 is the corner radius of 27, which makes the square a circle. Margins of 12 leave 30
  // for the icon, its own size.
  ring->setFixedSize(54, 54);
  ring->setAttribute(Qt::WA_StyledBackground);
  ring->setStyleSheet(QStringLiteral("background: rgba(0, 227, 136, 40); border-radius: 27px;"));
  auto* rl = new QVBoxLayout(ring);
  rl->setContentsMargins(12, 12, 12, 12);
  rl->addWidget(check);
  b->addWidget(ring, 0, Qt::AlignHCenter);
  auto* title = new ZrLabel(t("prod_buy_ok_title"), ZrText::sans({.size = 18, .weight = 700}));
  title->setObjectName(QStringLiteral("buyOkTitle"));
  title->setAlignment(Qt::AlignHCenter);
  b->addWidget(title);
  auto* text = new ZrLabel(t("prod_buy_ok_body")
                               .replace(QStringLiteral("{name}"), FinanceApi::text(product.value(QStringLiteral("name"))))
                               .replace(QStringLiteral("{amount}"), boughtAmountText(amount)),
                           productCaption(13));
  text->setObjectName(QStringLiteral("buyOkBody"));
  text->setWordWrap(true);
  text->setAlignment(Qt::AlignHCenter);
  b->addWidget(text);
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("buyOkBox"));
  box->setAttribute(Qt::WA_StyledBackground);
  // The selector by name limits the background to the box; a bare rule would be applied to the
  // labels inside as well.
  box->setStyleSheet(QStringLiteral("#buyOkBox { background: %1; border-radius: 10px; }")
      .arg(cssColor(ZrColors::surfaceHigh)));
  auto* bh = new QHBoxLayout(box);
  bh->setContentsMargins(14, 12, 14, 12);
  bh->addWidget(new ZrLabel(t("prod_buy_ok_expected"), productCaption(13)));
  bh->addStretch(1);
  auto* expected = new ZrLabel(buySuccessIncome(product, amount.toDouble()) + QStringLiteral(" USDT"),
                               ZrText::mono(14, {.color = argb(ZrColors::up), .weight = 700}));
  expected->setObjectName(QStringLiteral("buyOkExpected"));
  bh->addWidget(expected);
  b->addWidget(box);
  b->addSpacing(6);
  QAbstractButton* go = makeFinanceButton(t("prod_buy_ok_go"), true);
  go->setObjectName(QStringLiteral("buyOkButton"));
  connect(go, &QAbstractButton::clicked, dialog, [dialog] { dialog->done(1); });
  b->addWidget(go);
  // A timer of 0 fires when control is back in the event loop, which is after ask() below has been
  // called. Emitting directly here would announce the dialog before it is asked.
  QTimer::singleShot(0, this, [self] {
    if (self) emit self->buySuccessShown();
  });
  auto asked = ZrDialog::ask(dialog);
  (void)co_await std::move(asked);
}

// ---- Purchase sheet -----------------------------------------------------

PurchaseSheet::PurchaseSheet(QJsonObject product, QWidget* parent)
    : QWidget(parent), _product(std::move(product)),
      _idemKey(QUuid::createUuid().toString(QUuid::WithoutBraces)) {
  setObjectName(QStringLiteral("PurchaseSheet"));
  setAccessibleName(productText(_product, "name"));
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, argb(kSheetSurface));
  setPalette(pal);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(20, 12, 20, 20);
  v->setSpacing(10);

  auto* top = new QHBoxLayout;
  auto* name = new ZrClampText(productText(_product, "name"), ZrText::sans({.size = 18, .weight = 700}), 2);
  name->setObjectName(QStringLiteral("sheetProductName"));
  top->addWidget(name, 1);
  auto* close = new QPushButton(QStringLiteral("✕"));
  close->setObjectName(QStringLiteral("sheetClose"));
  close->setAccessibleName(zr::tr(QStringLiteral("a11y_close")));
  close->setFlat(true);
  close->setCursor(Qt::PointingHandCursor);
  close->setFixedSize(32, 32);
  close->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; font-size: 16px; }")
      .arg(cssColor(ZrColors::textSecondary)));
  // Closes without a value, which showPurchaseSheet() reports as no purchase.
  connect(close, &QPushButton::clicked, this, [this] { BottomSheet::close(this); });
  top->addWidget(close, 0, Qt::AlignTop);
  v->addLayout(top);

  auto* detail = new ZrLabel(t("prod_detail_line")
                                 .replace(QStringLiteral("{rate}"),
                                          moneyFixed(FinanceApi::d(productValue(_product, "base_daily_rate")) * 100, 2))
                                 .replace(QStringLiteral("{days}"), productText(_product, "duration_days"))
                                 .replace(QStringLiteral("{method}"),
                                          FinLabels::returnMethod(productValue(_product, "return_method"))),
                             productCaption(13));
  detail->setObjectName(QStringLiteral("detailLine"));
  v->addWidget(detail);
  // A missing level clears its placeholder in the range line, so that part of the sentence
  // disappears.
  const QString vip = productFieldEmpty(_product, "vip_level_req")
                          ? QString()
                          : t("prod_need_vip").replace(QStringLiteral("{n}"), productText(_product, "vip_level_req"));
  const QString team = productFieldEmpty(_product, "team_level_req")
                           ? QString()
                           : t("prod_need_team").replace(QStringLiteral("{n}"), productText(_product, "team_level_req"));
  auto* range = new ZrLabel(t("prod_range_line")
                                .replace(QStringLiteral("{min}"), productText(_product, "min_amount"))
                                .replace(QStringLiteral("{max}"), productText(_product, "max_amount"))
                                .replace(QStringLiteral("{vip}"), vip)
                                .replace(QStringLiteral("{team}"), team),
                            productCaption(13));
  range->setObjectName(QStringLiteral("rangeLine"));
  range->setWordWrap(true);
  v->addWidget(range);

  // This label and the ones for balance, limit and error start out blank; refresh() fills them and
  // decides whether they show.
  _estimateLabel = new ZrLabel(QString(), ZrText::sans({.color = argb(ZrColors::up), .size = 14, .weight = 600}));
  _estimateLabel->setObjectName(QStringLiteral("estimateLine"));
  v->addWidget(_estimateLabel);

  _infoRow = new QWidget;
  auto* info = new QHBoxLayout(_infoRow);
  info->setContentsMargins(0, 0, 0, 0);
  info->setSpacing(14);
  _availableLabel = new ZrLabel(QString(), ZrText::sans({.color = argb(ZrColors::accentLight), .size = 13}));
  _availableLabel->setObjectName(QStringLiteral("availableLine"));
  info->addWidget(_availableLabel);
  _limitLabel = new ZrLabel(QString(), ZrText::sans({.color = argb(ZrColors::warning), .size = 13}));
  _limitLabel->setObjectName(QStringLiteral("limitLine"));
  info->addWidget(_limitLabel);
  info->addStretch(1);
  v->addWidget(_infoRow);

  v->addSpacing(4);
  v->addWidget(new ZrLabel(t("prod_amount"), ZrText::sans({.size = 14, .weight = 600})));
  _fieldBox = new QWidget;
  _fieldBox->setObjectName(QStringLiteral("amountBox"));
  _fieldBox->setAttribute(Qt::WA_StyledBackground);
  auto* fh = new QHBoxLayout(_fieldBox);
  fh->setContentsMargins(14, 4, 14, 4);
  _amountCtrl = new QLineEdit;
  _amountCtrl->setObjectName(QStringLiteral("amountField"));
  _amountCtrl->setAccessibleName(t("prod_amount"));
  _amountCtrl->setPlaceholderText(productText(_product, "min_amount") + QStringLiteral(" ~ ") + productText(_product, "max_amount"));
  _amountCtrl->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  _amountCtrl->setFont(ZrText::mono(16).font());
  _amountCtrl->setFrame(false);
  _amountCtrl->setMinimumHeight(40);
  _amountCtrl->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: %1; border: none; }")
      .arg(cssColor(ZrColors::text)));
  fh->addWidget(_amountCtrl, 1);
  fh->addWidget(new ZrLabel(QStringLiteral("USDT"), productCaption(13)));
  v->addWidget(_fieldBox);
  _errorLabel = new ZrLabel(QString(), ZrText::sans({.color = argb(ZrColors::down), .size = 12}));
  _errorLabel->setObjectName(QStringLiteral("amountError"));
  _errorLabel->setWordWrap(true);
  v->addWidget(_errorLabel);
  auto* note = new ZrLabel(t("prod_note"), productCaption(12));
  note->setWordWrap(true);
  v->addWidget(note);
  v->addStretch(1);
  auto* confirm = new ConfirmButton;
  confirm->setObjectName(QStringLiteral("confirmBuy"));
  connect(confirm, &QPushButton::clicked, this, [this] { auto submit = _submit(); });
  _confirm = confirm;
  v->addWidget(confirm);

  // The first edit after a failed attempt removes its error, and the estimate follows each change
  // of the text.
  connect(_amountCtrl, &QLineEdit::textChanged, this, [this] {
    _error.reset();
    _estimate = _estimateText(_product, _amountCtrl->text());
    refresh();
  });
  // Brings the blank labels and the button into their starting state, and needs all of these
  // widgets to exist already.
  refresh();
  // The form can be used before the balance arrives, and without it.
  auto balance = _loadBalance();  // started, not awaited
}

PurchaseSheet::~PurchaseSheet() = default;

// True only for a JSON number equal to 0. A missing, null or text value means no known limit, and
// buying stays possible.
bool PurchaseSheet::_limitReached() const {
  const QJsonValue v = productValue(_product, "remaining_purchases");
  return v.isDouble() && v.toDouble() == 0;
}

// Tells whether the user still has the sheet open. A sheet that is closing can still exist as an
// object, so the QPointer checks alone don't answer this. The cast is there because of() is called
// with a non-const widget.
bool PurchaseSheet::shown() const {
  const BottomSheet* sheet = BottomSheet::of(const_cast<PurchaseSheet*>(this));
  return sheet && !sheet->closing();
}

// The one place that carries the sheet's state into its widgets. Code that changes the balance,
// the estimate, the error or the submitting flag calls it afterwards; it only reads that state, so
// calling it again does no harm.
void PurchaseSheet::refresh() {
  setPlainText(_estimateLabel, _estimate);
  _estimateLabel->setVisible(!_estimate.isEmpty());
  const bool limited = positiveNumber(productValue(_product, "max_purchases"));
  const bool remainingSet = !productFieldEmpty(_product, "remaining_purchases");
  _infoRow->setVisible(_available.has_value() || remainingSet);
  _availableLabel->setVisible(_available.has_value());
  if (_available) setPlainText(_availableLabel, t("prod_available").replace(QStringLiteral("{amount}"), *_available));
  _limitLabel->setVisible(limited);
  if (limited) {
    // A product without a purchase count is shown as bought 0 times.
    const QString used = productFieldEmpty(_product, "purchased_count") ? QStringLiteral("0") : productText(_product, "purchased_count");
    setPlainText(_limitLabel, t("prod_limit_detail")
                                  .replace(QStringLiteral("{n}"), productText(_product, "max_purchases"))
                                  .replace(QStringLiteral("{used}"), used));
    _limitLabel->setTextStyle(ZrText::sans({.color = argb(_limitReached() ? ZrColors::down : ZrColors::warning), .size = 13}));
  }
  setPlainText(_errorLabel, _error.value_or(QString()));
  _errorLabel->setVisible(_error.has_value());
  zrSetFieldError(_amountCtrl, _error.value_or(QString()));  // spoken as it appears
  // The normal state has a transparent border of the same width, so the box keeps its size when
  // the red one appears.
  _fieldBox->setStyleSheet(_error ? QStringLiteral("#amountBox { background: rgba(39, 42, 49, 128); border-radius: 10px; "
                                                   "border: 1px solid %1; }").arg(cssColor(ZrColors::down))
                                  : QStringLiteral("#amountBox { background: rgba(39, 42, 49, 128); border-radius: 10px; "
                                                   "border: 1px solid transparent; }"));
  // The constructor puts a ConfirmButton here and nothing in this code replaces it, so the cast
  // holds.
  auto* confirm = static_cast<ConfirmButton*>(_confirm);
  confirm->setEnabled(!_submitting && !_limitReached());
  confirm->setBusy(_submitting);
  // The text is set even while the spinner hides it, which gives the accessible name on the next
  // line its words during a purchase too.
  confirm->setText(_limitReached() ? t("prod_limit_reached") : t("prod_confirm_buy"));
  confirm->setAccessibleName(confirm->text());
  confirm->setTextColor(_limitReached() ? argb(ZrColors::textSecondary) : argb(ZrColors::textOnFill));
}

// Failure is silent on purpose of the layout: the balance stays unset and refresh() keeps its
// label hidden. The signal comes in both cases, as long as the sheet exists.
QCoro::Task<void> PurchaseSheet::_loadBalance() {
  QPointer self = this;
  try {
    auto read = FinanceApi::account();
    const QJsonObject account = co_await std::move(read);
    if (!self) co_return;
    _available = moneyFixed(FinanceApi::d(account.value(QStringLiteral("principal_balance"))), 2);
    refresh();
  } catch (...) {
  }
  if (self) emit balanceSettled();
}

void PurchaseSheet::_toast(const QString& text) {
  NoticeOptions options;
  options.background = argb(ZrColors::surfaceHighest);
  options.durationMs = 2000;
  showNotice(this, text, options);
}

// Takes a purchase through its steps: check the amount, look up the inviter, perhaps ask, buy,
// then announce and close. The sheet can be closed or destroyed at each wait, so the code checks
// both afterwards; every way out with the sheet still alive and a submission begun clears the
// submitting flag and emits submitSettled().
QCoro::Task<void> PurchaseSheet::_submit() {
  QPointer self = this;
  // Read once before the waits, so a later edit can't change what is bought. It goes to the server
  // call and back to the page as text, without rounding.
  const QString amount = _amountCtrl->text().trimmed();
  if (!isPlainDecimalAboveZero(amount)) {
    _error = QStringLiteral("请输入有效金额");
    refresh();
    _toast(t("prod_err_amount"));
    emit submitSettled();
    co_return;
  }
  // The button is disabled during a submission, and this also stops a second run that gets here in
  // another way.
  if (_submitting) co_return;
  _submitting = true;
  refresh();
  const qint64 productId = FinanceApi::i(productValue(_product, "id"));
  // The key is made once for each sheet, so a second attempt after a failure carries the same one
  // and can be recognised as the same purchase. A newly opened sheet has a new key.
  const QString key = _idemKey;
  bool bought = false;
  try {
    // Inviter check: a user without an inviter who may still bind one is
    // asked first. A refusal of the check itself does not stop the purchase.
    std::optional<InviteInfo> invite;
    // Only an ApiException is dropped here, leaving no invite data and so no question. Another
    // kind of exception goes to the outer handler and ends the attempt before the purchase.
    try {
      auto read = InviteApi::me();
      invite = co_await std::move(read);
    } catch (const ApiException&) {
    }
    if (!self) co_return;
    // The sheet closed meanwhile: the user is no longer confirming.
    if (!shown()) {
      _submitting = false;
      emit submitSettled();
      co_return;
    }
    if (invite && !invite->inviterId && invite->canBind) {
      auto* dialog = new ZrDialog(this, t("prod_prebuy_title"));
      dialog->setObjectName(QStringLiteral("prebuyDialog"));
      auto* body = new ZrLabel(t("prod_prebuy_body"), productCaption(13));
      body->setWordWrap(true);
      dialog->body()->addWidget(body);
      QAbstractButton* bind = dialog->addButton(t("prod_go_bind"), 1);
      bind->setObjectName(QStringLiteral("goBind"));
      bind->setStyleSheet(QStringLiteral("QPushButton{color:%1;border:none;padding:8px 12px;}")
          .arg(cssColor(ZrColors::textSecondary)));
      QAbstractButton* go = dialog->addButton(t("prod_continue_buy"), 2);
      go->setObjectName(QStringLiteral("continueBuy"));
      go->setStyleSheet(QStringLiteral("QPushButton{color:%1;border:none;padding:8px 12px;font-weight:600;}")
          .arg(cssColor(ZrColors::warning)));
      auto asked = ZrDialog::ask(dialog);
      const int answer = co_await std::move(asked);
      if (!self) co_return;
      // Only 2, the button to continue, goes on to buy. The other button gives 1 and ends the
      // attempt, as does every other answer; refresh() makes the confirm button usable again.
      if (answer != 2 || !shown()) {
        _submitting = false;
        refresh();
        emit submitSettled();
        co_return;
      }
    }
    auto buy = FinanceApi::buy(productId, amount, key);
    (void)co_await std::move(buy);
    // Reached only if the call didn't throw. With the flag, the steps after a purchase can stand
    // outside the try block, where an exception from them can't be mistaken for a failed purchase.
    bought = true;
  } catch (...) {
    if (self && shown()) {
      try {
        // Thrown again to sort it by type: a message from the API goes under the amount field
        // through the refresh() at the end, other failures become a passing notice. With the sheet
        // closed neither is shown.
        std::rethrow_exception(std::current_exception());
      } catch (const ApiException& e) {
        _error = e.message;
      } catch (...) {
        _toast(t("net_error_retry"));
      }
    }
  }
  if (bought) {
    // The balances changed whatever became of the sheet.
    WalletRefresh::instance().raise();
    // ProductsPage is connected to this signal and answers with a silent load.
    AppRefresh::instance().raise();
    // The pointer is tested again after the signals, whose receivers run code of their own. The
    // amount passed along is what marks the closing as a purchase.
    if (self && shown()) BottomSheet::close(this, amount);
  }
  if (!self) co_return;
  _submitting = false;
  refresh();
  emit submitSettled();
}

// Waits until the sheet closes and returns the amount bought as typed, or nothing. The type of the
// result decides: only a purchase closes the sheet with a string.
QCoro::Task<std::optional<QString>> showPurchaseSheet(QWidget* context, QJsonObject product) {
  auto* sheet = new PurchaseSheet(std::move(product));
  BottomSheetOptions options;
  options.heightFactor = 0.64;
  options.maxFactor = 1.0;
  auto shown = BottomSheet::showSheet(context, sheet, options);
  const QVariant result = co_await std::move(shown);
  if (result.typeId() == QMetaType::QString) co_return result.toString();
  co_return std::nullopt;
}

void registerProductsPage() {
  Routes::registerScreen(QStringLiteral("ProductsPage"), [](const QVariant& argument) {
    // An argument that is no map, or lacks the key, gives false and so the full screen with its
    // frame.
    const bool embedded = argument.toMap().value(QStringLiteral("embedded"), false).toBool();
    return new ProductsPage(embedded);
  });
}

}  // namespace zr
