/*
 * Lists the instruments of one kind, SWAP or SPOT, and hands the id of a tapped row to the
 * callback. Tickers go from _load through a sort into _tickers; _rebuild then makes a row widget
 * per ticker, and _filter hides those the query doesn't match and picks the page of the stack.
 * _tickers without a value means an answer is awaited, while an empty list means there is nothing
 * to show. A type change advances _loadGen so that late answers are dropped. Typing just runs
 * _filter, with no request and no new rows.
 */
#include "pages/market/symbol_switcher_sheet.h"

#include "core/color_pref.h"
#include "core/format.h"
#include "core/tr.h"
#include "core/zr_data_fmt.h"
#include "ui/zr_spinner.h"
#include "pages/market/market_detail_views.h"
#include "services/market/market_board.h"
#include "services/market/zr_data.h"
#include "ui/coin_icon.h"
#include "ui/text_styles.h"
#include "ui/theme.h"
#include "ui/zr_label.h"
#include "ui/zr_tap_row.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace zr {

namespace {

// Takes the part before the first dash: "BTC-USDT-SWAP" gives "BTC". An id without a dash comes
// back whole.
QString baseOf(const QString& instId) { return instId.section(QLatin1Char('-'), 0, 0); }

void styleTypeButton(QAbstractButton* b, bool on) {
  b->setStyleSheet(
      on ? QStringLiteral("QPushButton{background:%1;color:%2;border:none;border-radius:8px;"
                          "font-weight:600;padding:8px;}").arg(cssColor(ZrColors::accent), cssColor(ZrColors::white))
         : QStringLiteral("QPushButton{background:%1;color:%2;border:1px solid "
                          "rgba(43,46,58,153);border-radius:8px;padding:8px;}")
                          .arg(cssColor(ZrColors::surface), cssColor(ZrColors::textSecondary)));
}

}  // namespace

SymbolSwitcherSheet::SymbolSwitcherSheet(QString currentId,
                                         std::function<void(const QString&)> onSelect, QWidget* parent)
    : QWidget(parent), _currentId(std::move(currentId)), _onSelect(std::move(onSelect)) {
  setObjectName(QStringLiteral("SymbolSwitcherSheet"));
  // The kind comes from the id's suffix, so an empty id, like any without "-SWAP", starts on SPOT.
  _type = _currentId.endsWith(QLatin1String("-SWAP")) ? QStringLiteral("SWAP") : QStringLiteral("SPOT");
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(16, 4, 16, 8);
  col->setSpacing(12);

  auto* searchBox = new QWidget(this);
  auto* searchRow = new QHBoxLayout(searchBox);
  searchRow->setContentsMargins(12, 0, 12, 0);
  searchRow->setSpacing(8);
  searchRow->addWidget(new GlyphWidget(DetailGlyph::Search, 16, argb(ZrColors::textSecondary), searchBox));
  _search = new QLineEdit(searchBox);
  _search->setObjectName(QStringLiteral("switcherSearch"));
  _search->setPlaceholderText(zr::tr(QStringLiteral("mktd_search_coin")));
  _search->setAccessibleName(zr::tr(QStringLiteral("mktd_search_coin")));
  _search->setFrame(false);
  _search->setFont(ZrText::sans({.size = 14}).font());
  _search->setStyleSheet(QStringLiteral("QLineEdit{background:transparent;color:%1;border:none;}")
      .arg(cssColor(ZrColors::text)));
  searchRow->addWidget(_search, 1);
  searchBox->setFixedHeight(42);
  searchBox->setStyleSheet(QStringLiteral("background:%1;border-radius:10px;").arg(cssColor(ZrColors::surfaceLowest)));
  col->addWidget(searchBox);
  // _query keeps the text as typed; _filter trims and uppercases its own copy.
  connect(_search, &QLineEdit::textChanged, this, [this](const QString& text) {
    _query = text;
    _filter();
  });

  auto* types = new QHBoxLayout;
  types->setSpacing(10);
  for (const auto& [key, value] : {QPair<const char*, QString>{"mktd_contract", QStringLiteral("SWAP")},
                                   QPair<const char*, QString>{"mktd_spot", QStringLiteral("SPOT")}}) {
    auto* b = new QPushButton(zr::tr(QString::fromLatin1(key)), this);
    b->setCursor(Qt::PointingHandCursor);
    // _selectType reads this property back to tell which button to highlight.
    b->setProperty("instType", value);
    styleTypeButton(b, value == _type);
    const QString t = value;
    connect(b, &QPushButton::clicked, this, [this, t] { _selectType(t); });
    types->addWidget(b, 1);
    _typeButtons.append(b);
  }
  col->addLayout(types);

  // The order of addWidget calls matters: the spinner is page 0, the no-match label 1 and the
  // scrolling list 2, and _filter and shownIds use these numbers.
  _area = new QStackedWidget(this);
  _spinner = new QWidget(_area);
  auto* sl = new QVBoxLayout(_spinner);
  sl->addStretch(1);
  sl->addWidget(new ZrSpinner(24), 0, Qt::AlignHCenter);
  sl->addStretch(2);
  _area->addWidget(_spinner);
  _noMatch = new ZrLabel(zr::tr(QStringLiteral("mktd_no_match")),
                         ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 14}), _area);
  _noMatch->setAlignment(Qt::AlignCenter);
  _area->addWidget(_noMatch);
  auto* scroll = new QScrollArea(_area);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
  _list = new QWidget;
  _list->setAutoFillBackground(false);
  _rows = new QVBoxLayout(_list);
  _rows->setContentsMargins(0, 0, 0, 0);
  _rows->setSpacing(0);
  // The stretch stays the last item and keeps a short list at the top; _rebuild inserts its rows
  // in front of it.
  _rows->addStretch(1);
  scroll->setWidget(_list);
  scroll->viewport()->setAutoFillBackground(false);
  _area->addWidget(scroll);
  col->addWidget(_area, 1);
  _area->setCurrentWidget(_spinner);
  (void)_load();
}

// NaN, infinite, zero and negative prices give "--". That test comes first because NaN fails both
// comparisons below and would reach the last line. From 10 up to 1000 there are two decimals, so
// 43.2 gives "$43.20".
QString SymbolSwitcherSheet::_priceText(double last) {
  if (!std::isfinite(last) || last <= 0) return QStringLiteral("--");
  if (last >= 1000) return QStringLiteral("$") + ZrData::fmtComma(last);
  if (last >= 10) return QStringLiteral("$") + fixedDecimals(last, 2);
  // At least 4 decimals, and 4 significant digits for coins priced far
  // below a cent ("$0.00001235").
  return QStringLiteral("$") + fixedDecimals(last, std::max(4, significantDecimals(last, 4)));
}

// The change is relative to the 24 h open: last 110 and open 100 give 10 percent. An open of 0
// counts as no change, which avoids dividing by zero.
QString SymbolSwitcherSheet::_changeText(double last, double open24h) {
  const double p = open24h != 0 ? (last - open24h) / open24h * 100 : 0;
  return ZrDataFmt::fmtSignedPct(p, 2);
}

QCoro::Task<void> SymbolSwitcherSheet::_load() {
  // The sheet can be closed during the await, so after it self is tested before any member is
  // touched, _loadGen included. The generation and type are copied now because _selectType may
  // change both meanwhile.
  QPointer<SymbolSwitcherSheet> self = this;
  const quint64 gen = _loadGen;
  const QString type = _type;
  QList<OkxTicker> list;
  bool ok = true;
  try {
    list = co_await ZrData::tickers(type);
  } catch (...) {
    // The failure is only noted here and dealt with after the generation test, so a failed request
    // for an earlier type can't empty the present list.
    ok = false;
  }
  // Only the answer of the type still selected fills the list.
  if (!self || gen != _loadGen) co_return;
  if (!ok) {
    // An empty list, not an absent one: without a value _filter would keep the spinner up, whereas
    // this leads to the no-match page.
    _tickers = QList<OkxTicker>{};
  } else {
    // Rows print a fixed "/USDT" after the coin, so spot pairs quoted in something else are left
    // out: BTC-USDT stays, BTC-USDC goes.
    if (type == QLatin1String("SPOT"))
      list.removeIf([](const OkxTicker& t) { return !t.instId.endsWith(QLatin1String("-USDT")); });
    // Largest turnover first; instruments with equal turnover keep the order they arrived in.
    std::stable_sort(list.begin(), list.end(), [](const OkxTicker& a, const OkxTicker& b) {
      return board::turnoverOf(a.instId, a.volCcy24h, a.last) > board::turnoverOf(b.instId, b.volCcy24h, b.last);
    });
    _tickers = list;
  }
  _rebuild();
}

void SymbolSwitcherSheet::_selectType(const QString& type) {
  if (type == _type) return;
  _type = type;
  // Must come before _load, which copies the new value. Going SWAP, SPOT, SWAP uses generations 0,
  // 1 and 2, so the first SWAP answer is dropped although its type is selected again.
  ++_loadGen;
  for (QAbstractButton* b : _typeButtons) styleTypeButton(b, b->property("instType").toString() == _type);
  // Clearing the value before _rebuild removes the old type's rows and brings the spinner back
  // until the new answer comes.
  _tickers.reset();
  _rebuild();
  (void)_load();
}

void SymbolSwitcherSheet::_rebuild() {
  // Deleting a widget also takes it out of the _rows layout, so only the stretch is left there.
  for (auto& [id, w] : _rowWidgets) delete w;
  _rowWidgets.clear();
  if (_tickers) {
    for (const OkxTicker& t : *_tickers) {
      QWidget* row = _row(t);
      // Index count() - 1 is just before the stretch: with three rows in place the count is 4 and
      // the new row goes in at 3.
      _rows->insertWidget(_rows->count() - 1, row);
      _rowWidgets.append({t.instId, row});
    }
  }
  // Applies the query already typed to the new rows and chooses the page to show.
  _filter();
}

void SymbolSwitcherSheet::_filter() {
  if (!_tickers) {
    _area->setCurrentWidget(_spinner);
    return;
  }
  const QString q = _query.trimmed().toUpper();
  int shown = 0;
  for (auto& [id, w] : _rowWidgets) {
    // Only the coin is searched: " btc " becomes "BTC" and finds BTC-USDT-SWAP, but "SWAP"
    // doesn't. The coin's case is left alone, so this relies on uppercase ids.
    const bool match = q.isEmpty() || baseOf(id).contains(q);
    w->setVisible(match);
    shown += match;
  }
  _area->setCurrentIndex(shown == 0 ? 1 : 2);
}

QStringList SymbolSwitcherSheet::shownIds() const {
  QStringList out;
  // On the other two pages no row counts as shown. The loop tests isHidden, which is the row's own
  // flag, so the result holds even while the sheet itself isn't on screen.
  if (_area->currentIndex() != 2) return out;
  for (const auto& [id, w] : _rowWidgets)
    if (!w->isHidden()) out.append(id);
  return out;
}

// Also finds rows the search has hidden; null means that the loaded list has no such id.
QWidget* SymbolSwitcherSheet::rowOf(const QString& instId) const {
  for (const auto& [id, w] : _rowWidgets)
    if (id == instId) return w;
  return nullptr;
}

bool SymbolSwitcherSheet::spinnerShown() const { return _area->currentWidget() == _spinner; }

QWidget* SymbolSwitcherSheet::_row(const OkxTicker& t) {
  // The tap handler holds its own copy of the id, so it doesn't depend on the ticker in _tickers.
  const QString id = t.instId;
  auto* row = new ZrTapRow([this, id] { if (_onSelect) _onSelect(id); }, withOpacity(ZrColors::surfaceHigh, 0.6), _list);
  row->setObjectName(QStringLiteral("switcherRow"));
  row->setFixedHeight(56);
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(4, 0, 4, 0);
  h->setSpacing(10);
  const QString base = baseOf(id);
  h->addWidget(new CoinIcon(base, 28, row));
  h->addWidget(new ZrLabel(base, ZrText::sans({.size = 15, .weight = 700}), row));
  h->addWidget(new ZrLabel(QStringLiteral("/USDT"),
                           ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 12}), row));
  if (id.endsWith(QLatin1String("-SWAP"))) {
    auto* perp = new ZrLabel(zr::tr(QStringLiteral("mktd_perp")),
                             ZrText::sans({.color = argb(ZrColors::primary), .size = 12}), row);
    perp->setContentsMargins(6, 1, 6, 1);
    perp->setStyleSheet(QStringLiteral("background:rgba(184,195,255,31);border-radius:4px;"));
    h->addWidget(perp, 0, Qt::AlignVCenter);
  }
  if (id == _currentId) h->addWidget(new GlyphWidget(DetailGlyph::Check, 16, argb(ZrColors::primary), row));
  h->addStretch(1);
  auto* right = new QVBoxLayout;
  right->setSpacing(2);
  auto* price = new ZrLabel(_priceText(t.last), ZrText::mono(14, {.weight = 600}), row);
  price->setObjectName(QStringLiteral("rowPrice"));
  price->setAlignment(Qt::AlignRight);
  // The same formula as in _changeText, needed here as a number to pick the colour. No change, or
  // an open of 0, takes the up colour.
  const double p = t.open24h != 0 ? (t.last - t.open24h) / t.open24h * 100 : 0;
  const QColor c = p >= 0 ? ColorPref::instance().upColor() : ColorPref::instance().downColor();
  auto* change = new ZrLabel(_changeText(t.last, t.open24h), ZrText::mono(12, {.color = c}), row);
  change->setObjectName(QStringLiteral("rowChange"));
  change->setAlignment(Qt::AlignRight);
  right->addWidget(price);
  right->addWidget(change);
  h->addLayout(right);
  // Read as shown (the pair, its kind, price and change), not by its id.
  QStringList said{base + QStringLiteral("/USDT")};
  // The word joins the pair's own entry, so the join below puts no comma between the two.
  if (id.endsWith(QLatin1String("-SWAP"))) said.last() += QLatin1Char(' ') + zr::tr(QStringLiteral("mktd_perp"));
  said << price->text() << change->text();
  row->setAccessibleName(said.join(QStringLiteral(", ")));
  return row;
}

}  // namespace zr
