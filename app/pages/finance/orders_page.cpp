/*
 * Shows a user's finance orders as a scrolling list and, on a tap, one order's detail in a bottom
 * sheet, both read from JSON. The list page loads the orders into _items, and rebuild turns them
 * into a flat table of row descriptions; the lazy list then asks for heights and widgets by index
 * into that table. The sheet gets an order id, loads that order itself and swaps its whole content
 * between spinner, error and body. Both loads are coroutines that outlive the call that starts
 * them, so they check a QPointer after the await before touching members. A load that settles
 * rebuilds first and emits loadSettled last.
 */
#include "pages/finance/orders_page.h"

#include "core/money_text.h"
#include "core/tr.h"
#include "frame/routes.h"
#include "ui/zr_spinner.h"
#include "ui/zr_screen_frame.h"
#include "pages/finance/finance_ui.h"
#include "services/finance/fin_labels.h"
#include "services/finance/finance_api.h"
#include "services/net/error_text.h"
#include "ui/bottom_sheet.h"
#include "ui/lazy_row_list.h"
#include "ui/text_styles.h"
#include "ui/theme.h"
#include "ui/zr_card.h"
#include "ui/zr_label.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace zr {

namespace {

// Both colours belong to the progress bar of the detail sheet.
constexpr QRgb kTrack = ZrColors::surfaceHigh;
constexpr QRgb kBar = ZrColors::accentLight;

// A key that is absent reads as an undefined value, so callers need no check that the field
// exists.
QJsonValue orderValue(const QJsonObject& e, const char* key) { return e.value(QLatin1String(key)); }
// Null and absent count as empty; an empty string or a zero is a value and does not.
bool orderFieldEmpty(const QJsonObject& e, const char* key) {
  const QJsonValue v = orderValue(e, key);
  return v.isNull() || v.isUndefined();
}
QString orderText(const QJsonObject& e, const char* key) { return FinanceApi::text(orderValue(e, key)); }
QString orderTime(const QJsonObject& e, const char* key) { return FinanceApi::time(orderValue(e, key)); }

ZrTextStyle orderCaption(qreal size = 12) {
  return ZrText::sans({.color = argb(ZrColors::textSecondary), .size = size});
}

// Returns the label it was given, so that a label can be created, named and added to a layout in
// one expression.
ZrLabel* named(ZrLabel* l, const char* name) {
  l->setObjectName(QString::fromLatin1(name));
  return l;
}

// A small chip: text on the raised surface at 60 %, corners of 4.
QWidget* _chip(const QString& text) {
  auto* chip = new ZrLabel(text, orderCaption(11));
  chip->setObjectName(QStringLiteral("orderChip"));
  chip->setContentsMargins(6, 2, 6, 2);
  // A widget may ignore a style sheet background unless this attribute is set; the pill and the
  // boxes below set it for the same reason.
  chip->setAttribute(Qt::WA_StyledBackground);
  // The alpha counts to 255 here: 0.6 * 255 = 153.
  chip->setStyleSheet(QStringLiteral("background: rgba(39, 42, 49, 153); border-radius: 4px;"));
  return chip;
}

// The status pill: green on green at 14 % while effective, else grey.
QWidget* statusPill(const QJsonObject& order) {
  // The match is exact, so a missing or unknown status gets the grey pill.
  const bool effective = orderText(order, "status") == QLatin1String("effective");
  const QRgb color = effective ? ZrColors::up : ZrColors::textSecondary;
  auto* pill = new ZrLabel(FinLabels::orderStatus(orderValue(order, "status")),
                           ZrText::sans({.color = argb(color), .size = 11, .weight = 600}));
  pill->setObjectName(QStringLiteral("statusPill"));
  pill->setContentsMargins(8, 2, 8, 2);
  pill->setAttribute(Qt::WA_StyledBackground);
  const QColor tint = withOpacity(color, 0.14);
  // alpha() gives the opacity on the 0 to 255 scale, the same one the chip's style sheet uses.
  pill->setStyleSheet(QStringLiteral("background: rgba(%1, %2, %3, %4); border-radius: 10px;")
                          .arg(tint.red())
                          .arg(tint.green())
                          .arg(tint.blue())
                          .arg(tint.alpha()));
  return pill;
}

// A wrapping row is more than these screens need: chips sit on one or two
// lines of at most `perLine` chips.
QWidget* chipRows(const QStringList& chips, int perLine = 6) {
  // An empty list gives a widget without lines. perLine must be above zero, as it divides below.
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(6);
  QHBoxLayout* line = nullptr;
  for (int n = 0; n < chips.size(); ++n) {
    // n = 0 passes this test, so a line exists before the first chip is added. With 7 chips and 6
    // to a line, lines start at n = 0 and n = 6.
    if (n % perLine == 0) {
      line = new QHBoxLayout;
      line->setSpacing(6);
      v->addLayout(line);
    }
    line->addWidget(_chip(chips[n]));
    // The stretch closes a line and keeps its chips at the left in their natural width. With 7
    // chips it is added at n = 5, where the line is full, and at n = 6, the last chip.
    if (n % perLine == perLine - 1 || n + 1 == chips.size()) line->addStretch(1);
  }
  return w;
}

// The object name goes to the value, not to the label below it or the box around both.
QWidget* valueOverLabel(const QString& value, const ZrTextStyle& style, const QString& label, const char* name) {
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(2);
  v->addWidget(named(new ZrLabel(value, style), name));
  v->addWidget(new ZrLabel(label, orderCaption(11)));
  return w;
}

// A 6-pixel bar with rounded ends on its track.
class ThinBar : public QWidget {
 public:
  // The fraction is drawn as given, so the caller has to keep it within 0 to 1.
  ThinBar(double fraction, QColor track, QColor bar) : _fraction(fraction), _track(track), _bar(bar) {
    setObjectName(QStringLiteral("progressBar"));
    setFixedHeight(6);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(_track);
    p.drawRoundedRect(QRectF(rect()), 3, 3);
    // At zero just the track shows. A fraction of 0.25 on a bar 300 wide fills 75 pixels.
    if (_fraction > 0) {
      p.setBrush(_bar);
      p.drawRoundedRect(QRectF(0, 0, width() * _fraction, height()), 3, 3);
    }
  }

 private:
  double _fraction;
  QColor _track, _bar;
};

}  // namespace

// ---- Orders screen ------------------------------------------------------

OrdersPage::OrdersPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("OrdersPage"));
  QVBoxLayout* body = buildScreenFrame(this, t("ord_title"));
  QPalette pal = palette();
  pal.setColor(QPalette::Window, argb(ZrColors::background));
  setPalette(pal);
  // A container with stretches above and below centres the spinner; rebuild shows either this
  // container or the list.
  _spinner = new QWidget;
  auto* sv = new QVBoxLayout(_spinner);
  sv->addStretch(1);
  auto* spin = new ZrSpinner(28);
  spin->setObjectName(QStringLiteral("ordersSpinner"));
  sv->addWidget(spin, 0, Qt::AlignCenter);
  sv->addStretch(1);
  body->addWidget(_spinner, 1);
  QPointer self = this;
  // Only the rows in view are built: a long answer costs a screenful.
  _list = new LazyRowList;
  _list->setObjectName(QStringLiteral("ordersList"));
  _list->setInsets(QMargins(16, 8, 16, 24));
  _list->setSpacing(10);
  // The list addresses rows by index alone, and both callbacks look the index up in _rows. The two
  // must therefore agree on what a row contains, which is why the height is measured on widgets
  // from the same builders.
  _list->rowHeight = [this](int index, int width) { return _rowHeight(index, width); };
  _list->buildRow = [this](int index) { return _buildRow(_rows.at(index)); };
  // The captured pointer lives in the closure, not in the coroutine's frame, so it is read before
  // the await and not after it. Awaiting the load makes the refresh last until the new rows are in
  // place; a failed request is caught inside _load and ends the refresh normally.
  _list->setOnRefresh([self]() -> QCoro::Task<void> {
    if (!self) co_return;
    auto load = self->_load();
    co_await std::move(load);
  });
  body->addWidget(_list, 1);
  // The spinner and the list must exist by now, since rebuild uses both, and so does _load, which
  // runs up to its first suspension within this constructor.
  rebuild();
  auto load = _load();  // started, not awaited
}

OrdersPage::~OrdersPage() = default;

// The rate arrives as a fraction: 0.0045 is multiplied to 0.45 and shown as a percentage. A
// missing rate gives a dash rather than a zero.
QString OrdersPage::rateText(const QJsonObject& order) {
  if (orderFieldEmpty(order, "actual_daily_rate")) return QStringLiteral("-");
  return moneyFixed(FinanceApi::d(orderValue(order, "actual_daily_rate")) * 100, 3) + QStringLiteral("%");
}

// Simple interest over the whole term: an amount of 1000 at a daily rate of 0.005 for 30 days
// gives 150. An order that is not effective, or has no rate, gives an empty string, which the card
// takes as a sign to leave the figure out.
QString OrdersPage::expectedTotalText(const QJsonObject& order) {
  if (orderText(order, "status") != QLatin1String("effective") || orderFieldEmpty(order, "actual_daily_rate")) return {};
  const double total = FinanceApi::d(orderValue(order, "amount")) * FinanceApi::d(orderValue(order, "actual_daily_rate")) *
                       FinanceApi::d(orderValue(order, "duration_days"));
  return QStringLiteral("≈") + moneyFixed(total, 2);
}

// Gives three chips without a VIP level, five with one, and six with a team level as well. A team
// level without a VIP level is not shown. The number of chips matters beyond the text, since
// _rowHeight derives the card's height class from it.
QStringList OrdersPage::chipTexts(const QJsonObject& order) {
  QStringList chips;
  chips << FinLabels::returnMethod(orderValue(order, "return_method"));
  chips << t("ord_period").replace(QStringLiteral("{n}"), orderText(order, "duration_days"));
  if (!orderFieldEmpty(order, "vip_level")) {
    chips << t("ord_vip_at").replace(QStringLiteral("{n}"), orderText(order, "vip_level"));
    if (!orderFieldEmpty(order, "team_level"))
      chips << t("ord_team_at").replace(QStringLiteral("{n}"), orderText(order, "team_level"));
    // The bonus is a fraction too: 0.05 is shown as 5.
    chips << t("ord_lock_bonus")
                 .replace(QStringLiteral("{n}"), moneyFixed(FinanceApi::d(orderValue(order, "lock_bonus_rate")) * 100, 0));
  }
  chips << t("ord_rule_ver").replace(QStringLiteral("{n}"), orderText(order, "rule_version"));
  return chips;
}

// Reloads the list. Starting a load keeps the orders already held, so a refresh leaves them on
// screen, and a failure adds its message above them instead of clearing them.
QCoro::Task<void> OrdersPage::_load() {
  QPointer self = this;
  _loading = true;
  _error.reset();
  // Runs before the request so that the spinner appears at once when there are no orders, and an
  // earlier error message goes away.
  rebuild();
  try {
    auto read = FinanceApi::orders();
    // The answer goes into a local first, because the page may have been destroyed during the wait
    // and _items must not be written before the check below.
    const QJsonArray list = co_await std::move(read);
    if (!self) co_return;
    _items = list;
  } catch (...) {
    // A failure can also arrive after the page is gone, so this path needs the same check.
    if (!self) co_return;
    _error = errorText(std::current_exception(), ErrorWording::retryLater());
  }
  _loading = false;
  rebuild();
  // Emitted after success and failure alike, once the rows match the new state; a page destroyed
  // meanwhile emits nothing.
  emit loadSettled();
}

// Derives the rows from _loading, _error and _items. Card rows hold an index into _items and the
// others hold -1, so _items must not change without a rebuild following before the list asks for a
// row again.
void OrdersPage::rebuild() {
  // The spinner replaces the list just for a load with nothing to show; with orders present the
  // list stays visible while loading.
  const bool spinner = _loading && _items.isEmpty();
  _spinner->setVisible(spinner);
  _list->setVisible(!spinner);
  _rows.clear();
  if (_error) _rows.append({Row::failure, -1, *_error});
  // The empty notice needs a settled load without an error, so it does not claim there are no
  // orders while that is still unknown.
  if (!_loading && _items.isEmpty() && !_error) _rows.append({Row::empty, -1, {}});
  QList<int> active, done;
  // Splits the indices by status and keeps the order of the answer within both groups. For
  // effective, finished, effective, active becomes 0, 2 and done becomes 1, giving the rows:
  // title, card 0, card 2, title, card 1.
  for (int n = 0; n < _items.size(); ++n)
    (orderText(_items.at(n).toObject(), "status") == QLatin1String("effective") ? active : done).append(n);
  if (!active.isEmpty()) {
    _rows.append({Row::section, -1, t("ord_active").replace(QStringLiteral("{n}"), QString::number(active.size()))});
    for (int n : std::as_const(active)) _rows.append({Row::card, n, {}});
  }
  if (!done.isEmpty()) {
    _rows.append({Row::section, -1, t("ord_done").replace(QStringLiteral("{n}"), QString::number(done.size()))});
    for (int n : std::as_const(done)) _rows.append({Row::card, n, {}});
  }
  // Comes last, because the list's callbacks index into _rows and the count must match the
  // finished table.
  _list->setCount(int(_rows.size()));
}

// Builds a fresh widget without a parent, so whoever calls it has to take it over; _rowHeight does
// so with a unique_ptr.
QWidget* OrdersPage::_buildRow(const Row& row) {
  switch (row.kind) {
    case Row::failure: {
      auto* w = new QWidget;
      auto* v = new QVBoxLayout(w);
      v->setContentsMargins(0, 0, 0, 4);
      v->addWidget(new FinanceErrorBox(row.text));
      return w;
    }
    case Row::empty: {
      auto* w = new QWidget;
      auto* v = new QVBoxLayout(w);
      v->setContentsMargins(0, 80, 0, 0);
      auto* empty = named(new ZrLabel(t("ord_empty"), orderCaption(14)), "ordersEmpty");
      empty->setAlignment(Qt::AlignHCenter);
      v->addWidget(empty);
      return w;
    }
    case Row::section:
      return _section(row.text);
    case Row::card:
      // The card reads its order from _items at the moment it is built, not from a copy in the
      // row.
      return _orderCard(_items.at(row.item).toObject());
  }
  // The cases above all return, so this is reached just for a kind that has no case.
  return nullptr;
}

// Tells the list how high a row will be before the row exists, by measuring a throwaway widget or
// reusing an earlier measurement.
int OrdersPage::_rowHeight(int index, int width) {
  const Row& row = _rows.at(index);
  // These two are measured afresh at each call: an error text may have any length, and such rows
  // are few.
  if (row.kind == Row::failure || row.kind == Row::empty) {
    std::unique_ptr<QWidget> probe(_buildRow(row));
    return LazyRowList::heightOf(probe.get(), width);
  }
  // Section titles share one height, and so do the order cards with as many
  // lines of chips: one sample of each is measured per width.
  int lines = 0;
  QJsonObject sample;
  if (row.kind == Row::card) {
    const QJsonObject order = _items.at(row.item).toObject();
    // Rounds up to whole lines of six, the default of chipRows: 3 or 6 chips give 1, and 7 would
    // give 2. The two sixes have to change together.
    lines = int((chipTexts(order).size() + 5) / 6);
    sample = order;
  }
  // Bit 0 tells a card from a title, bits 1 to 7 hold the chip lines and the width starts at bit
  // 8. A card with one line at width 400 gives 400 * 256 + 2 + 1 = 102403, a title at that width
  // 102400. Anything further that is made to vary the height of cards must enter the key, or they
  // would share one cached height.
  const quint64 key = (quint64(quint32(width)) << 8) | quint64(lines & 0x7F) << 1 | (row.kind == Row::card ? 1 : 0);
  if (const auto found = _heights.constFind(key); found != _heights.constEnd()) return *found;
  // The sample is built on a cache miss only, and the unique_ptr deletes it once it has been
  // measured.
  std::unique_ptr<QWidget> probe(row.kind == Row::card ? _orderCard(sample) : _section(row.text));
  const int height = LazyRowList::heightOf(probe.get(), width);
  _heights.insert(key, height);
  return height;
}

QWidget* OrdersPage::_section(const QString& title) {
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(2, 12, 0, 2);
  v->addWidget(named(new ZrLabel(title, ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 12, .weight = 600})),
                     "sectionTitle"));
  w->setObjectName(QStringLiteral("section"));
  return w;
}

QWidget* OrdersPage::_orderCard(const QJsonObject& order) {
  auto* inner = new QWidget;
  auto* v = new QVBoxLayout(inner);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(10);
  auto* top = new QHBoxLayout;
  auto* name = named(new ZrLabel(orderText(order, "product_name"), ZrText::sans({.size = 15, .weight = 600})),
                     "orderName");
  // The stretch gives the name all the width the pill leaves over.
  top->addWidget(name, 1);
  top->addWidget(statusPill(order), 0, Qt::AlignVCenter);
  v->addLayout(top);
  auto* figures = new QHBoxLayout;
  figures->setSpacing(16);
  figures->addWidget(valueOverLabel(orderText(order, "amount") + QStringLiteral(" USDT"),
                                    ZrText::mono(14, {.weight = 700}), t("ord_amount"), "orderAmount"),
                     1);
  figures->addWidget(valueOverLabel(rateText(order), ZrText::mono(14, {.color = argb(ZrColors::warning), .weight = 700}),
                                    t("ord_actual_rate"), "orderRate"),
                     1);
  // Without an expected total a stretch takes the third column's place, so the first two figures
  // keep the same width on all cards.
  const QString expected = expectedTotalText(order);
  if (!expected.isEmpty())
    figures->addWidget(valueOverLabel(expected, ZrText::mono(14, {.color = argb(ZrColors::up), .weight = 700}),
                                      t("ord_expected_total"), "orderExpected"),
                       1);
  else
    figures->addStretch(1);
  v->addLayout(figures);
  v->addWidget(chipRows(chipTexts(order)));
  auto* dates = new QHBoxLayout;
  const ZrTextStyle mono = ZrText::mono(11, {.color = argb(ZrColors::textSecondary)});
  dates->addWidget(named(new ZrLabel(t("ord_effective_at").replace(QStringLiteral("{time}"), orderTime(order, "effective_at")), mono),
                         "orderEffective"),
                   1);
  dates->addWidget(named(new ZrLabel(t("ord_expires_at").replace(QStringLiteral("{time}"), orderTime(order, "expires_at")), mono),
                         "orderExpires"),
                   1);
  v->addLayout(dates);

  ZrCard::Options o;
  o.padding = {16, 14, 16, 14};
  o.color = argb(ZrColors::surface);
  o.borderColor = argb(ZrColors::surfaceHigh);
  o.radius = 12;
  // The tap handler keeps the id and not the order; the sheet loads the details itself.
  const qint64 id = FinanceApi::i(orderValue(order, "id"));
  QPointer self = this;
  o.onTap = [self, id] {
    // The task object ends with the handler, but the coroutine runs on by itself until the sheet
    // is done. The check covers a tap delivered after the page is gone.
    if (self) auto shown = showOrderDetailSheet(self, id);  // the list stays as it is
  };
  auto* card = new ZrCard(inner, o);
  card->setObjectName(QStringLiteral("orderCard"));
  card->setAccessibleName(orderText(order, "product_name"));
  return card;
}

// ---- Order detail sheet -------------------------------------------------

OrderDetailSheet::OrderDetailSheet(qint64 orderId, QWidget* parent) : QWidget(parent), _orderId(orderId) {
  // Handle, title row and rule are built once here; later changes of state touch nothing but
  // _content.
  setObjectName(QStringLiteral("OrderDetailSheet"));
  setAccessibleName(t("ord_detail_title"));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 10, 0, 0);
  v->setSpacing(0);
  auto* handle = new QWidget;
  handle->setObjectName(QStringLiteral("dragHandle"));
  handle->setFixedSize(36, 4);
  handle->setAttribute(Qt::WA_StyledBackground);
  handle->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(cssColor(ZrColors::outlineVariant)));
  v->addWidget(handle, 0, Qt::AlignHCenter);
  auto* titleRow = new QHBoxLayout;
  titleRow->setContentsMargins(20, 10, 12, 10);
  titleRow->addWidget(new ZrLabel(t("ord_detail_title"), ZrText::sans({.size = 17, .weight = 700})), 1);
  auto* close = new QPushButton(QStringLiteral("✕"));
  close->setObjectName(QStringLiteral("sheetClose"));
  close->setAccessibleName(zr::tr(QStringLiteral("a11y_close")));
  close->setFlat(true);
  close->setCursor(Qt::PointingHandCursor);
  close->setFixedSize(32, 32);
  close->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; font-size: 16px; }")
      .arg(cssColor(ZrColors::textSecondary)));
  connect(close, &QPushButton::clicked, this, [this] { BottomSheet::close(this); });
  titleRow->addWidget(close);
  v->addLayout(titleRow);
  auto* rule = new QWidget;
  rule->setFixedHeight(1);
  rule->setAttribute(Qt::WA_StyledBackground);
  rule->setStyleSheet(QStringLiteral("background: %1;").arg(cssColor(ZrColors::outlineVariant)));
  v->addWidget(rule);
  // _content needs its layout before the first rebuild, which fetches that layout and fills it.
  _content = new QWidget;
  auto* cv = new QVBoxLayout(_content);
  cv->setContentsMargins(0, 0, 0, 0);
  v->addWidget(_content, 1);
  rebuild();
  auto load = _load();  // started, not awaited
}

OrderDetailSheet::~OrderDetailSheet() = default;

// Paints the sheet's own background: the top corners are rounded by 20, the bottom ones stay
// square.
void OrderDetailSheet::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  const QRectF r = rect();
  // For a QRectF, bottom() is the true lower edge, not the last pixel row as for a QRect. At a
  // height of 600 the path runs to 601, one pixel past the widget, where it is clipped.
  path.moveTo(r.left(), r.bottom() + 1);
  path.lineTo(r.left(), r.top() + 20);
  // The control point is the corner itself, so the curve bends from the side into the top edge;
  // the right side mirrors it.
  path.quadTo(r.left(), r.top(), r.left() + 20, r.top());
  path.lineTo(r.right() - 20, r.top());
  path.quadTo(r.right(), r.top(), r.right(), r.top() + 20);
  path.lineTo(r.right(), r.bottom() + 1);
  path.closeSubpath();
  p.fillPath(path, argb(ZrColors::background));
}

// Follows the list's load, except that the content gives way to a spinner while the request runs.
QCoro::Task<void> OrderDetailSheet::_load() {
  QPointer self = this;
  _loading = true;
  _error.reset();
  rebuild();
  try {
    auto read = FinanceApi::orderDetail(_orderId);
    const QJsonObject order = co_await std::move(read);
    // The sheet can be closed and destroyed while the request is under way; nothing of it may be
    // touched then.
    if (!self) co_return;
    _order = order;
  } catch (...) {
    if (!self) co_return;
    _error = errorText(std::current_exception(), ErrorWording::retryLater());
  }
  _loading = false;
  rebuild();
  emit loadSettled();
}

// Empties the content and fills it for the current state. Loading goes before an error and an
// error before an order, so an order from an earlier load stays hidden behind either; with none of
// the three the content remains empty.
void OrderDetailSheet::rebuild() {
  QLayout* l = _content->layout();
  while (QLayoutItem* item = l->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      // Taking an item out of the layout leaves its widget a visible child of _content, and
      // deleteLater acts only when control is back in the event loop. Hiding it keeps the old
      // content from showing together with the new.
      w->hide();
      w->deleteLater();
    }
    // takeAt hands over the layout item, which is separate from the widget and has to be deleted
    // on its own.
    delete item;
  }
  if (_loading) {
    auto* spin = new ZrSpinner(20);
    spin->setObjectName(QStringLiteral("detailSpinner"));
    // QLayout::addWidget takes neither stretch nor alignment, hence the cast; the constructor gave
    // _content a QVBoxLayout, and it must stay one.
    static_cast<QVBoxLayout*>(l)->addWidget(spin, 1, Qt::AlignCenter);
  } else if (_error) {
    auto* message = named(new ZrLabel(*_error, orderCaption(14)), "detailError");
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);
    l->addWidget(message);
  } else if (_order) {
    l->addWidget(_body(*_order));
  }
}

// Builds the whole scrolling detail for one order and sets _progress on the way.
QWidget* OrderDetailSheet::_body(const QJsonObject& order) {
  auto* scroll = new QScrollArea;
  scroll->setFocusPolicy(Qt::NoFocus);  // no Tab stop: the controls inside take focus
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  auto* inner = new QWidget;
  inner->setAutoFillBackground(false);
  auto* v = new QVBoxLayout(inner);
  v->setContentsMargins(20, 16, 20, 24);
  v->setSpacing(14);
  // QScrollArea wants the widget's layout in place before setWidget, so this follows the creation
  // of v; rows added to v later still appear.
  scroll->setWidget(inner);

  auto _stat = [](const QString& label, const QString& value, QRgb color, const char* name) {
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("statBox"));
    box->setAttribute(Qt::WA_StyledBackground);
    // The selector limits border and background to the box. Without it the labels inside would
    // inherit the rule and get borders of their own.
    box->setStyleSheet(QStringLiteral("#statBox { background: %1; border: 1px solid %2; border-radius: 10px; }")
        .arg(cssColor(ZrColors::surface), cssColor(ZrColors::surfaceHigh)));
    auto* bv = new QVBoxLayout(box);
    bv->setContentsMargins(14, 12, 14, 12);
    bv->setSpacing(4);
    bv->addWidget(new ZrLabel(label, orderCaption(12)));
    bv->addWidget(named(new ZrLabel(value, ZrText::mono(16, {.color = argb(color), .weight = 700})), name));
    return box;
  };
  auto _kv = [](const QString& label, const QString& value, const char* name) {
    auto* w = new QWidget;
    auto* bv = new QVBoxLayout(w);
    bv->setContentsMargins(0, 0, 0, 0);
    bv->setSpacing(3);
    bv->addWidget(new ZrLabel(label, orderCaption(12)));
    bv->addWidget(named(new ZrLabel(value, ZrText::mono(13, {.weight = 600})), name));
    return w;
  };

  auto* top = new QHBoxLayout;
  top->addWidget(named(new ZrLabel(orderText(order, "product_name"), ZrText::sans({.size = 17, .weight = 700})),
                       "detailName"),
                 1);
  top->addWidget(statusPill(order), 0, Qt::AlignVCenter);
  v->addLayout(top);

  // Progress card.
  const qint64 totalDays = FinanceApi::i(orderValue(order, "total_days"));
  const double progressDays = FinanceApi::d(orderValue(order, "progress_days"));
  // 7.5 of 30 days gives 0.25, and 33 of 30 is held at 1. A total of zero or less gives 0 without
  // dividing.
  _progress = totalDays > 0 ? std::clamp(progressDays / double(totalDays), 0.0, 1.0) : 0.0;
  // std::clamp returns NaN unchanged, since its comparisons with NaN are false, so a NaN has to be
  // caught here; an infinite value was already brought to 0 or 1.
  if (!std::isfinite(_progress)) _progress = 0;
  auto* card = new QWidget;
  card->setObjectName(QStringLiteral("progressCard"));
  card->setAttribute(Qt::WA_StyledBackground);
  card->setStyleSheet(QStringLiteral("#progressCard { background: %1; border: 1px solid %2; border-radius: 12px; }")
      .arg(cssColor(ZrColors::surface), cssColor(ZrColors::surfaceHigh)));
  auto* cv = new QVBoxLayout(card);
  cv->setContentsMargins(16, 14, 16, 14);
  cv->setSpacing(10);
  auto* head = new QHBoxLayout;
  head->addWidget(new ZrLabel(t("ord_progress"), ZrText::sans({.size = 13, .weight = 600})), 1);
  // The text uses the day count from before the clamp, to one decimal, while the bar uses the
  // clamped fraction.
  head->addWidget(named(new ZrLabel(t("ord_day_of")
                                        .replace(QStringLiteral("{d}"), moneyFixed(progressDays, 1))
                                        .replace(QStringLiteral("{t}"), QString::number(totalDays)),
                                    orderCaption(12)),
                        "dayOf"));
  cv->addLayout(head);
  cv->addWidget(new ThinBar(_progress, argb(kTrack), argb(kBar)));
  auto* halves = new QHBoxLayout;
  halves->addWidget(_kv(t("ord_periods_done"),
                        t("ord_period_count")
                            .replace(QStringLiteral("{n}"), orderText(order, "settled_periods"))
                            .replace(QStringLiteral("{t}"), orderText(order, "total_periods")),
                        "periodCount"),
                    1);
  halves->addWidget(_kv(t("ord_next_settle"), orderTime(order, "next_settle_at"), "nextSettle"), 1);
  cv->addLayout(halves);
  v->addWidget(card);

  auto* stats1 = new QHBoxLayout;
  stats1->setSpacing(10);
  stats1->addWidget(_stat(t("ord_amount"), orderText(order, "amount") + QStringLiteral(" USDT"), ZrColors::text,
                          "detailAmount"),
                    1);
  stats1->addWidget(_stat(t("ord_paid_income"),
                          QStringLiteral("+") + moneyFixed(FinanceApi::d(orderValue(order, "paid_income")), 2), ZrColors::up,
                          "detailPaid"),
                    1);
  v->addLayout(stats1);
  auto* stats2 = new QHBoxLayout;
  stats2->setSpacing(10);
  // This total is a field of the detail answer, unlike the list's figure, which expectedTotalText
  // works out from amount, rate and days.
  stats2->addWidget(_stat(t("ord_expected_total"),
                          QStringLiteral("≈") + moneyFixed(FinanceApi::d(orderValue(order, "expected_total_income")), 2), ZrColors::up,
                          "detailExpected"),
                    1);
  stats2->addWidget(_stat(t("ord_actual_rate"),
                          moneyFixed(FinanceApi::d(orderValue(order, "actual_daily_rate")) * 100, 3) + QStringLiteral("%"),
                          ZrColors::warning, "detailRate"),
                    1);
  v->addLayout(stats2);

  QStringList chips;
  chips << FinLabels::returnMethod(orderValue(order, "return_method"));
  // The term comes from total_days here and from duration_days on the list's card.
  chips << t("ord_period").replace(QStringLiteral("{n}"), QString::number(totalDays));
  const double floatPct = FinanceApi::d(orderValue(order, "float_pct"));
  // A missing or zero value adds no chip; 0.05 is shown as 5.
  if (floatPct > 0) chips << t("ord_float").replace(QStringLiteral("{n}"), moneyFixed(floatPct * 100, 0));
  chips << t("ord_rule_ver").replace(QStringLiteral("{n}"), orderText(order, "rule_version"));
  v->addWidget(chipRows(chips));

  auto* dates = new QHBoxLayout;
  const ZrTextStyle mono = ZrText::mono(11, {.color = argb(ZrColors::textSecondary)});
  dates->addWidget(named(new ZrLabel(t("ord_effective_at").replace(QStringLiteral("{time}"), orderTime(order, "effective_at")), mono),
                         "detailEffective"),
                   1);
  dates->addWidget(named(new ZrLabel(t("ord_expires_at").replace(QStringLiteral("{time}"), orderTime(order, "expires_at")), mono),
                         "detailExpires"),
                   1);
  v->addLayout(dates);

  v->addWidget(new ZrLabel(t("ord_settlement_list"), ZrText::sans({.size = 14, .weight = 600})));
  // toArray gives an empty array when the field is absent or not an array, so those cases also end
  // in the notice below.
  const QJsonArray settlements = orderValue(order, "settlements").toArray();
  if (settlements.isEmpty()) {
    v->addWidget(named(new ZrLabel(t("ord_no_settlement"), orderCaption(12)), "noSettlement"));
  } else {
    auto* list = new QWidget;
    auto* lv = new QVBoxLayout(list);
    lv->setContentsMargins(0, 0, 0, 0);
    lv->setSpacing(0);
    for (const QJsonValue& s : settlements) {
      const QJsonObject e = s.toObject();
      auto* row = new QWidget;
      row->setObjectName(QStringLiteral("settlementRow"));
      row->setAttribute(Qt::WA_StyledBackground);
      // The selector keeps the dividing line to the row; the labels in it would otherwise draw one
      // too.
      row->setStyleSheet(QStringLiteral("#settlementRow { border-bottom: 1px solid %1; }")
          .arg(cssColor(ZrColors::outlineVariant)));
      auto* rh = new QHBoxLayout(row);
      rh->setContentsMargins(0, 10, 0, 10);
      auto* left = new QVBoxLayout;
      left->setSpacing(3);
      left->addWidget(named(new ZrLabel(t("ord_period_n").replace(QStringLiteral("{n}"), orderText(e, "period_no")),
                                        ZrText::sans({.size = 13, .weight = 600})),
                            "settlePeriod"));
      // The rate shown is the one stored with this settlement, not the order's own daily rate.
      left->addWidget(named(new ZrLabel(t("ord_settle_meta")
                                            .replace(QStringLiteral("{rate}"),
                                                     moneyFixed(FinanceApi::d(orderValue(e, "applied_rate")) * 100, 3) +
                                                         QStringLiteral("%"))
                                            .replace(QStringLiteral("{time}"), orderTime(e, "created_at")),
                                        orderCaption(12)),
                            "settleMeta"));
      rh->addLayout(left, 1);
      rh->addWidget(named(new ZrLabel(QStringLiteral("+") + moneyFixed(FinanceApi::d(orderValue(e, "income_amount")), 2),
                                      ZrText::mono(14, {.color = argb(ZrColors::up), .weight = 700})),
                          "settleIncome"));
      lv->addWidget(row);
    }
    v->addWidget(list);
  }
  // Takes up spare height, so that a short order stays at the top instead of being spread over the
  // sheet.
  v->addStretch(1);
  return scroll;
}

// Completes when the sheet's task does and drops its result, so a caller learns nothing of how the
// sheet was closed. The options live in the coroutine's frame and so last through the wait.
QCoro::Task<void> showOrderDetailSheet(QWidget* context, qint64 orderId) {
  auto* sheet = new OrderDetailSheet(orderId);
  BottomSheetOptions options;
  options.heightFactor = 0.9;
  options.maxFactor = 1.0;
  // The sheet draws a drag handle of its own, and a second one would appear above it.
  options.showHandle = false;
  auto shown = BottomSheet::showSheet(context, sheet, options);
  (void)co_await std::move(shown);
}

// Ties the screen name to a factory that makes a new page for each request and ignores the
// argument passed along.
void registerOrdersPage() {
  Routes::registerScreen(QStringLiteral("OrdersPage"), [](const QVariant&) { return new OrdersPage; });
}

}  // namespace zr
