/*
 * Shows a liquidation dashboard whose widgets are built once and then updated in place. The
 * constructor makes the board and the scrolling list, runs the _build functions, which leave
 * pointers to the changing widgets in Ui, and finally starts the board. Data flows one way: the
 * board emits changed, redraw() reads the board, and the _update functions write texts and rows
 * into the widgets held in Ui. User choices go the other way through the pick functions, which set
 * the board first and then redraw. Until the first load, skeletons stand in for the figures.
 */
#include "pages/intel/home_liquidation_page.h"

#include "core/format.h"
#include "core/tr.h"
#include "frame/routes.h"
#include "pages/intel/liquidation_views.h"
#include "services/intel/liquidation_board.h"
#include "ui/coin_icon.h"
#include "ui/pull_refresh_list.h"
#include "ui/text_styles.h"
#include "ui/theme.h"
#include "ui/zr_card.h"
#include "ui/zr_glow_dot.h"
#include "ui/zr_label.h"
#include "ui/zr_skeleton.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <QLabel>

namespace zr {

// These are the values given to the board's setAsset() and compared with asset(), not display
// texts. "全部" is therefore a key and has to stay untranslated here; _buildAssetFilter() translates
// what its chip shows.
const QStringList& HomeLiquidationPage::assets() {
  static const QStringList list{QStringLiteral("全部"), "BTC", "ETH", "SOL", "HYPE", "XRP"};
  return list;
}

// In US dollars, where 0 means no lower limit. The menu in _buildRealtimeFeed() picks a
// translation key for each value by hand and its last branch catches the rest, so a new value such
// as 500000 would be labelled liq_ge_100w unless it gets a branch there too.
const QList<double>& HomeLiquidationPage::minimums() {
  static const QList<double> list{0, 1000, 10000, 100000, 1000000};
  return list;
}

// The range is part of the translation key: "24h" looks up liq_range_24h. A new range key
// therefore needs a matching translation entry.
QString HomeLiquidationPage::rangeText(const QString& range) {
  return zr::tr(QStringLiteral("liq_range_") + range);
}

// The dollar sign is taken out of the formatted amount so that only the figure follows "≥". Zero
// and negative minimums both read as the "all" text.
QString HomeLiquidationPage::minText(double minUsd) {
  if (minUsd > 0) return QStringLiteral("≥ ") + liq::fmtUsdZh(minUsd).remove(QLatin1Char('$'));
  return zr::tr(QStringLiteral("liq_all"));
}

// Pointers to the widgets that redraw() changes. Ui owns none of them: they belong to the page's
// widget tree, so the plain pointers are good only for widgets that live as long as the page. The
// skeletons are deleted early, which is why they are held by QPointer.
struct HomeLiquidationPage::Ui {
  QList<QPair<QString, liquidation_views::Chip*>> chips;  // value, chip
  // The skeletons shown until the first load; they go then.
  QList<QPointer<QWidget>> skeletons;
  // Filled by the builders, which hide each widget themselves; redraw() shows them once and
  // nothing hides them again.
  QList<QWidget*> loadedOnly;  // hidden until the first load
  bool loadedShown = false;
  // Monitor.
  QList<QPair<QString, QPushButton*>> frames;  // range, button
  QLabel* monitorTotal = nullptr;
  QLabel* monitorPct = nullptr;
  liquidation_views::WeightBar* monitorBar = nullptr;
  QLabel* monitorLong = nullptr;
  QLabel* monitorShort = nullptr;
  // Totals.
  struct TimeRow {
    QString range;
    QLabel* total = nullptr;
    QLabel* longValue = nullptr;
    QLabel* shortValue = nullptr;
  };
  // An entry is appended with its range first, and _liqTimeRow() then fills the label pointers of
  // the last entry.
  QList<TimeRow> timeRows;
  QLabel* summary = nullptr;
  QLabel* largest = nullptr;
  // Heat map.
  liquidation_views::HeatMosaic* mosaic = nullptr;
  // Exchange statistics.
  QPushButton* rangeButton = nullptr;
  QLabel* statsEmpty = nullptr;
  QVBoxLayout* statColumn = nullptr;
  // Row i shows entry i of the board's stats; fitRows() adjusts the list to the current count.
  QList<liquidation_views::StatRow*> stats;
  // Feed.
  QPushButton* minButton = nullptr;
  QLabel* feedEmpty = nullptr;
  QVBoxLayout* feedColumn = nullptr;
  QList<liquidation_views::FeedRow*> feed;
};

// The order matters. Ui exists before the builders run because they write into it, the board
// before them because two menu buttons read its current range and minimum, and _list before
// _buildRealtimeFeed(), which captures it for the refresh button.
HomeLiquidationPage::HomeLiquidationPage(QWidget* parent) : QWidget(parent), _ui(std::make_unique<Ui>()) {
  setObjectName(QStringLiteral("HomeLiquidationPage"));
  _board = new LiquidationBoard(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The loader is kept by the list and may be called late, so it holds the board weakly and does
  // nothing once the board is gone.
  QPointer<LiquidationBoard> board(_board);
  _list = new PullRefreshList([board]() -> QCoro::Task<void> {
    if (board) co_await board->load();
  });
  _list->contentLayout()->setContentsMargins(24, 20, 24, 32);
  _list->contentLayout()->setSpacing(16);
  layout->addWidget(_list);
  QVBoxLayout* content = _list->contentLayout();
  content->addWidget(_buildAssetFilter());
  content->addWidget(_buildMonitorCard());
  content->addWidget(_buildTotalLiquidation());
  content->addWidget(_buildHeatmap());
  content->addWidget(_buildExchangeStats());
  content->addWidget(_buildRealtimeFeed());
  content->addStretch(1);
  // Connected before start(), so that no change the start brings about is missed. The redraw in
  // between marks the selected chip and leaves the rest to the skeletons.
  connect(_board, &LiquidationBoard::changed, this, &HomeLiquidationPage::redraw);
  redraw();
  _board->start();
}

// Defined here, where Ui is a complete type, because the unique_ptr needs that to delete it.
HomeLiquidationPage::~HomeLiquidationPage() = default;

// Can be called at any time and any number of times: the swap from skeletons to contents happens
// once, guarded by loadedShown, and the rest simply writes the board's present state again.
void HomeLiquidationPage::redraw() {
  using namespace liquidation_views;
  if (_board->loaded() && !_ui->loadedShown) {
    // The first load: the skeletons give way to the sections' contents.
    _ui->loadedShown = true;
    for (const QPointer<QWidget>& w : std::as_const(_ui->skeletons))
      if (w) {
        // deleteLater() acts only when control is back in the event loop, so the skeleton is
        // hidden first; otherwise it would still take up room beside the contents shown below.
        w->hide();
        w->deleteLater();
      }
    _ui->skeletons.clear();
    for (QWidget* w : std::as_const(_ui->loadedOnly)) w->show();
  }
  // The chips are visible from the start, so their selection is kept current even before the first
  // load.
  for (const auto& [value, chip] : std::as_const(_ui->chips)) chip->setSelected(value == _board->asset());
  // Without data the contents stay hidden or keep their "--" placeholders, and the "no match" text
  // of the feed must not appear yet.
  if (!_board->loaded()) return;
  _updateMonitor();
  _updateTotals();
  // The tiles follow the fixed venue list and not the stats, so a venue that the stats lack still
  // gets its tile, with "--" for amount and share. Two venues also get a subtitle.
  QList<HeatMosaic::Tile> tiles;
  for (const ExMeta& meta : liq::venues()) {
    HeatMosaic::Tile t{meta.name, {}, _find(meta.name, false), _find(meta.name, true)};
    if (meta.name == QLatin1String("Binance")) t.sub = zr::tr(QStringLiteral("liq_binance_sub"));
    if (meta.name == QLatin1String("OKX")) t.sub = zr::tr(QStringLiteral("liq_okx_sub"));
    tiles << t;
  }
  _ui->mosaic->setTiles(tiles);
  _updateStats();
  _updateFeed();
}

void HomeLiquidationPage::pickAsset(const QString& asset) {
  _board->setAsset(asset);
  redraw();
}
// Starts no load itself: _updateMonitor() looks the new range up among the sums the board holds.
void HomeLiquidationPage::pickMonitorRange(const QString& range) {
  _board->setMonitorRange(range);
  redraw();
}
// Redraws before the load is started, so the button shows the new range at once. Nothing here
// waits for the load, and the figures it brings appear with a later redraw.
void HomeLiquidationPage::pickStatsRange(const QString& range) {
  _board->setStatsRange(range);
  redraw();
  _board->loadRangeStats(range);  // not awaited
}
void HomeLiquidationPage::pickMinimum(double minUsd) {
  _board->setMinUsd(minUsd);
  redraw();
}

// Both extras are optional and become children of the row. A trailing widget takes precedence: if
// one is given, the trailing text is ignored.
QWidget* HomeLiquidationPage::_sectionHeader(const QString& title, QWidget* titleExtra,
                                             const QString& trailing, QWidget* trailingWidget) {
  using namespace liquidation_views;
  auto* row = new QWidget;
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(8);
  h->addWidget(label(title, ZrText::sans({.color = Qt::white, .size = 18, .weight = 700})));
  if (titleExtra) h->addWidget(titleExtra);
  h->addStretch(1);
  if (trailingWidget)
    h->addWidget(trailingWidget);
  else if (!trailing.isEmpty())
    h->addWidget(label(trailing, ZrText::sans({.color = argb(kHeading), .size = 12})));
  return row;
}

QWidget* HomeLiquidationPage::_buildAssetFilter() {
  using namespace liquidation_views;
  auto* scroll = new QScrollArea;
  scroll->setFocusPolicy(Qt::NoFocus);  // no Tab stop: the controls inside take focus
  scroll->setObjectName(QStringLiteral("AssetChips"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setFixedHeight(36);
  scroll->setStyleSheet(QStringLiteral("background: transparent;"));
  auto* row = new QWidget;
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 2, 0, 2);
  h->setSpacing(8);
  for (const QString& value : assets()) {
    const QString shown = value == QStringLiteral("全部") ? zr::tr(QStringLiteral("liq_all")) : value;
    auto* chip = new Chip(shown);
    // The object name carries the untranslated value, so it stays the same in every language.
    chip->setObjectName(QStringLiteral("chip:") + value);
    connect(chip, &QPushButton::clicked, this, [this, value] { pickAsset(value); });
    h->addWidget(chip);
    _ui->chips.append({value, chip});
  }
  h->addStretch(1);
  scroll->setWidget(row);
  // The row is stretched to the viewport's width but not squeezed below what the chips need. On a
  // narrow page it is wider than the viewport and can be scrolled, though no scroll bar is shown.
  scroll->setWidgetResizable(true);
  return scroll;
}

// Skeleton and card are placed in the same section, with the card hidden and listed in loadedOnly,
// so redraw() can swap them without touching the page layout. The other sections with a card use
// the same scheme, except the feed.
QWidget* HomeLiquidationPage::_buildMonitorCard() {
  using namespace liquidation_views;
  auto* section = new QWidget;
  auto* outer = new QVBoxLayout(section);
  outer->setContentsMargins(0, 0, 0, 0);
  QWidget* skeleton = ZrSkeleton::card(3, 16);
  outer->addWidget(skeleton);
  _ui->skeletons << skeleton;

  auto* body = new QWidget;
  body->setObjectName(QStringLiteral("MonitorCard"));
  auto* v = new QVBoxLayout(body);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(12);
  auto* head = new QHBoxLayout;
  head->setSpacing(8);
  head->addWidget(new ZrGlowDot(argb(kRed), 8));
  head->addWidget(label(zr::tr(QStringLiteral("liq_monitor_title")),
                        ZrText::sans({.color = Qt::white, .size = 14, .weight = 600})));
  head->addStretch(1);
  const QList<QPair<QString, QString>> frames{{"1H", "1h"}, {"4H", "4h"}, {"24H", "24h"}};
  for (const auto& [shown, range] : frames) {
    auto* b = new QPushButton(shown);
    b->setObjectName(QStringLiteral("tf:") + range);
    b->setAccessibleName(shown);
    b->setCursor(Qt::PointingHandCursor);
    b->setFlat(true);
    // The click handler outlives this function, while `range` refers to an element of the local
    // list, so it captures a copy.
    const QString r = range;
    connect(b, &QPushButton::clicked, this, [this, r] { pickMonitorRange(r); });
    head->addWidget(b);
    _ui->frames.append({range, b});
  }
  v->addLayout(head);

  auto* figures = new QHBoxLayout;
  _ui->monitorTotal = label(QStringLiteral("--"), ZrText::mono(28, {.color = argb(kRed), .weight = 700}));
  _ui->monitorTotal->setObjectName(QStringLiteral("MonitorTotal"));
  figures->addWidget(_ui->monitorTotal);
  figures->addStretch(1);
  _ui->monitorPct = label(QString(), ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 12}));
  _ui->monitorPct->setObjectName(QStringLiteral("MonitorPct"));
  figures->addWidget(_ui->monitorPct);
  v->addLayout(figures);

  _ui->monitorBar = new WeightBar(8, argb(ZrColors::surfaceLowest), {}, false, true);
  _ui->monitorBar->setObjectName(QStringLiteral("MonitorBar"));
  v->addWidget(_ui->monitorBar);

  auto* bottom = new QHBoxLayout;
  _ui->monitorLong = label(QString(), ZrText::sans({.color = argb(kRed), .size = 12, .weight = 600}));
  bottom->addWidget(_ui->monitorLong);
  bottom->addStretch(1);
  _ui->monitorShort = label(QString(), ZrText::sans({.color = argb(kGreen), .size = 12, .weight = 600}));
  bottom->addWidget(_ui->monitorShort);
  v->addLayout(bottom);
  QWidget* card = wrapCard(body);
  card->hide();
  _ui->loadedOnly << card;
  outer->addWidget(card);
  return section;
}

// Uses the sums of the selected range, or the 24h sums if that range has none. With neither, or
// with a total of zero, the amounts read "--" and the split is shown as 50 to 50.
void HomeLiquidationPage::_updateMonitor() {
  using namespace liquidation_views;
  std::optional<RangeSums> record;
  if (_board->rangeSums().contains(_board->monitorRange()))
    record = _board->rangeSums().value(_board->monitorRange());
  else if (_board->rangeSums().contains(QStringLiteral("24h")))
    record = _board->rangeSums().value(QStringLiteral("24h"));
  // Also guards the division below against a zero total.
  const bool valid = record && record->total > 0;
  // The long share as a whole percentage; the short share is taken as 100 - L, not rounded on its
  // own, so the two always add up to 100. Longs of 2 in a total of 3 give 67 and 33.
  const int L = valid ? int(std::round(record->longUsd / record->total * 100)) : 50;
  for (const auto& [range, b] : std::as_const(_ui->frames)) {
    const bool on = range == _board->monitorRange();
    // The "on" property remembers the state last drawn. It is not set on the first pass, so every
    // button is styled once; later only buttons whose state changes are. Going from 1h to 4h
    // restyles those two and skips 24h.
    if (b->property("on").isValid() && b->property("on").toBool() == on) continue;
    b->setProperty("on", on);
    b->setFont(ZrText::mono(12, {.weight = on ? 700 : 400}).font());
    b->setStyleSheet(on ? QStringLiteral("QPushButton { color: white; background: %1; border-radius: 6px; padding: 3px 10px; border: none; }")
                              .arg(cssColor(ZrColors::accent))
                        : QStringLiteral("QPushButton { color: %1; background: transparent; padding: 3px 10px; border: none; }")
                              .arg(cssColor(ZrColors::textSecondary)));
  }
  _ui->monitorTotal->setText(valid ? liq::fmtUsdZh(record->total) : QStringLiteral("--"));
  _ui->monitorPct->setText(zr::tr(QStringLiteral("liq_long_short_pct"))
                               .replace(QStringLiteral("{long}"), QString::number(L))
                               .replace(QStringLiteral("{short}"), QString::number(100 - L)));
  // Both parts keep a weight of at least 1, so neither side vanishes from the bar. With L at 100
  // the bar gets 99 and 1, while the text above still says 100 and 0.
  _ui->monitorBar->setParts({{argb(kRed), std::clamp(L, 1, 99)}, {argb(kGreen), std::clamp(100 - L, 1, 99)}});
  _ui->monitorLong->setText(zr::tr(QStringLiteral("liq_long_liq")) + QLatin1Char(' ') +
                            (valid ? liq::fmtUsdZh(record->longUsd) : QStringLiteral("--")));
  _ui->monitorShort->setText(zr::tr(QStringLiteral("liq_short_liq")) + QLatin1Char(' ') +
                             (valid ? liq::fmtUsdZh(record->shortUsd) : QStringLiteral("--")));
}

// Fills the label pointers of the last entry in timeRows, so the caller has to append that entry
// first. A core row gets a gradient background, a badge and larger figures.
QWidget* HomeLiquidationPage::_liqTimeRow(const QString& labelText, bool core) {
  using namespace liquidation_views;
  class RowBox : public QWidget {
   public:
    explicit RowBox(bool core) : _core(core) {}

   protected:
    void paintEvent(QPaintEvent*) override {
      QPainter p(this);
      p.setRenderHint(QPainter::Antialiasing);
      QPainterPath path;
      path.addRoundedRect(QRectF(rect()), 10, 10);
      if (_core) {
        // Made anew on each paint because it has to span the row's current width.
        QLinearGradient g(0, 0, width(), 0);
        g.setColorAt(0, alpha(kRowBg, 0.9));
        g.setColorAt(1, alpha(ZrColors::accent, 0.1));
        p.fillPath(path, g);
      } else {
        p.fillPath(path, alpha(kRowBg, 0.7));
      }
    }

   private:
    bool _core;
  };
  // A reference into the list: nothing may be appended to timeRows while it is in use, as that
  // could move the entries.
  Ui::TimeRow& out = _ui->timeRows.last();
  auto* row = new RowBox(core);
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(14, 10, 14, 10);
  auto* left = new QVBoxLayout;
  left->setSpacing(4);
  auto* labelRow = new QHBoxLayout;
  labelRow->setSpacing(6);
  labelRow->addWidget(label(labelText, ZrText::sans({.color = core ? QColor(Qt::white) : argb(ZrColors::textSecondary),
                                                     .size = 12, .weight = core ? 600 : 400})));
  if (core) {
    auto* badge = label(QStringLiteral("CORE"), ZrText::mono(12, {.color = argb(kHighlight), .weight = 700}));
    badge->setStyleSheet(QStringLiteral("background: rgba(46,92,255,0.3); border-radius: 4px; padding: 0 5px;"));
    labelRow->addWidget(badge);
  }
  labelRow->addStretch(1);
  left->addLayout(labelRow);
  out.total = label(QStringLiteral("--"), ZrText::mono(core ? 24 : 18, {.color = Qt::white, .weight = 700}));
  left->addWidget(out.total);
  // The left side has the only stretch factor, so spare width goes there and the two figure
  // columns stay at the right.
  h->addLayout(left, 1);
  // A column at least `width` wide that takes the room its heading needs;
  // where the row is too narrow the heading ends with an ellipsis (the
  // figure is never cut).
  auto col = [&](const QString& title, QLabel** value, QRgb colour, int width) {
    auto* box = new QWidget;
    if (width > 0) box->setMinimumWidth(width);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    auto* heading = elide(title, ZrText::sans({.color = argb(kHeading), .size = 12}));
    heading->setObjectName(QStringLiteral("liqColumnTitle"));
    heading->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    v->addWidget(heading);
    *value = label(QStringLiteral("--"), ZrText::mono(13, {.color = argb(colour), .weight = 600}));
    v->addWidget(*value);
    return box;
  };
  h->addWidget(col(zr::tr(QStringLiteral("liq_long_pos")), &out.longValue, kBarGreen, 0));
  h->addSpacing(24);
  h->addWidget(col(zr::tr(QStringLiteral("liq_short_pos")), &out.shortValue, kBarRed, 70));
  return row;
}

// Returns the whole row and hands its text label back through textOut, so that _updateTotals() can
// set it later. The label reads its text as HTML, so anything put into it must be escaped.
QWidget* HomeLiquidationPage::_bullet(QLabel** textOut) {
  auto* row = new QWidget;
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(8);
  auto* dot = new ZrGlowDot(argb(ZrColors::accent), 5);
  // Keeps the dot beside the first line when the text wraps.
  h->addWidget(dot, 0, Qt::AlignTop);
  auto* text = new QLabel;
  text->setTextFormat(Qt::RichText);
  text->setWordWrap(true);
  text->setFont(ZrText::sans({.size = 13}).font());
  text->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(ZrColors::textSecondary)));
  h->addWidget(text, 1);
  *textOut = text;
  return row;
}

QWidget* HomeLiquidationPage::_buildTotalLiquidation() {
  using namespace liquidation_views;
  auto* section = new QWidget;
  auto* v = new QVBoxLayout(section);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(12);
  auto* trailing = new QWidget;
  auto* th = new QHBoxLayout(trailing);
  th->setContentsMargins(0, 0, 0, 0);
  th->setSpacing(6);
  th->addWidget(new ZrGlowDot(argb(kGreen), 6));
  th->addWidget(label(zr::tr(QStringLiteral("liq_total_trailing")),
                      ZrText::sans({.color = argb(kHeading), .size = 12})));
  // The heading itself is visible during loading; just this note at its right end waits for the
  // data.
  trailing->hide();
  _ui->loadedOnly << trailing;
  v->addWidget(_sectionHeader(zr::tr(QStringLiteral("liq_total_title")), nullptr, {}, trailing));
  QWidget* skeleton = ZrSkeleton::card(5, 16);
  v->addWidget(skeleton);
  _ui->skeletons << skeleton;
  auto* body = new QWidget;
  body->setObjectName(QStringLiteral("TotalsCard"));
  auto* b = new QVBoxLayout(body);
  b->setContentsMargins(0, 0, 0, 0);
  b->setSpacing(10);
  // Pairs of translation key and range. The range is what _updateTotals() looks up in the board's
  // rangeTexts().
  const QList<QPair<QString, QString>> rows{{"liq_1h", "1h"}, {"liq_4h", "4h"}, {"liq_12h", "12h"}, {"liq_24h", "24h"}};
  for (const auto& [key, range] : rows) {
    _ui->timeRows.append({range});
    b->addWidget(_liqTimeRow(zr::tr(key), range == QLatin1String("24h")));
  }
  b->addWidget(hairline());
  b->addWidget(_bullet(&_ui->summary));
  b->addWidget(_bullet(&_ui->largest));
  QWidget* card = wrapCard(body);
  card->hide();
  _ui->loadedOnly << card;
  v->addWidget(card);
  return section;
}

void HomeLiquidationPage::_updateTotals() {
  for (const Ui::TimeRow& row : std::as_const(_ui->timeRows)) {
    // For a range the board has no texts for, value() gives a default RangeTexts, so the row is
    // still written.
    const RangeTexts t = _board->rangeTexts().value(row.range);
    row.total->setText(t.total);
    row.longValue->setText(t.longText);
    row.shortValue->setText(t.shortText);
  }
  // Outside texts are escaped before they go into the rich text.
  auto hi = [](const QString& s) {
    return QStringLiteral("<span style=\"color:%1; font-family:'JetBrains Mono'; font-weight:600;\">")
        .arg(cssColor(ZrColors::highlightBlue)) +
           s.toHtmlEscaped() + QStringLiteral("</span>");
  };
  const QString total24 = _board->rangeTexts().value(QStringLiteral("24h")).total;
  // hi() escapes its own argument, so the count and total are passed to it raw. Escaping them
  // before as well would show an ampersand as "&amp;" on screen.
  _ui->summary->setText(zr::tr(QStringLiteral("liq_summary_24h_pre")).toHtmlEscaped() + hi(_board->countText()) +
                        QLatin1Char(' ') + _board->countUnit().toHtmlEscaped() +
                        zr::tr(QStringLiteral("liq_summary_24h_mid")).toHtmlEscaped() + hi(total24));
  _ui->largest->setText(zr::tr(QStringLiteral("liq_largest_pre")).toHtmlEscaped() +
                        QStringLiteral("<span style=\"color:white;\">") + _board->largestSymbol().toHtmlEscaped() +
                        QStringLiteral("</span>") + zr::tr(QStringLiteral("liq_largest_mid")).toHtmlEscaped() +
                        hi(_board->largestText()));
}

// Looks a venue up by its exact name and returns its share text or its amount text. Both missing
// stats and an unlisted name give "--", so callers need no check of their own.
QString HomeLiquidationPage::_find(const QString& name, bool share) const {
  if (!_board->stats()) return QStringLiteral("--");
  for (const ExStat& s : *_board->stats())
    if (s.name == name) return share ? s.shareText : s.amountText;
  return QStringLiteral("--");
}

QWidget* HomeLiquidationPage::_buildHeatmap() {
  using namespace liquidation_views;
  auto* section = new QWidget;
  auto* v = new QVBoxLayout(section);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(12);
  v->addWidget(_sectionHeader(zr::tr(QStringLiteral("liq_heatmap_title")), nullptr,
                              zr::tr(QStringLiteral("liq_heatmap_trailing"))));
  // A single block 250 high, standing in for the mosaic and its legend.
  QWidget* skeleton = new ZrSkeleton(std::nullopt, 250, 16);
  v->addWidget(skeleton);
  _ui->skeletons << skeleton;
  auto* body = new QWidget;
  auto* b = new QVBoxLayout(body);
  b->setContentsMargins(0, 0, 0, 0);
  b->setSpacing(12);
  _ui->mosaic = new HeatMosaic;
  b->addWidget(_ui->mosaic);
  auto* legend = new QHBoxLayout;
  auto square = [](QRgb c) {
    auto* s = new QWidget;
    s->setFixedSize(8, 8);
    s->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(rgbHex(c)));
    return s;
  };
  legend->addWidget(square(kGreen));
  legend->addWidget(label(zr::tr(QStringLiteral("liq_long_dominant")), ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 12})));
  legend->addStretch(1);
  legend->addWidget(square(kRed));
  legend->addWidget(label(zr::tr(QStringLiteral("liq_short_dominant")), ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 12})));
  legend->addStretch(1);
  legend->addWidget(label(zr::tr(QStringLiteral("liq_realtime_note")), ZrText::sans({.color = argb(ZrColors::outline), .size = 12})));
  b->addLayout(legend);
  QWidget* card = wrapCard(body);
  card->hide();
  _ui->loadedOnly << card;
  v->addWidget(card);
  return section;
}

QWidget* HomeLiquidationPage::_buildExchangeStats() {
  using namespace liquidation_views;
  auto* section = new QWidget;
  auto* v = new QVBoxLayout(section);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(12);
  v->addWidget(_sectionHeader(zr::tr(QStringLiteral("liq_exchange_stats"))));
  QWidget* skeleton = ZrSkeleton::card(5, 16);
  v->addWidget(skeleton);
  _ui->skeletons << skeleton;
  auto* body = new QWidget;
  body->setObjectName(QStringLiteral("StatsCard"));
  auto* b = new QVBoxLayout(body);
  b->setContentsMargins(0, 0, 0, 0);
  b->setSpacing(6);
  auto* top = new QHBoxLayout;
  top->addStretch(1);
  _ui->rangeButton = menuButton(rangeText(_board->statsRange()));
  _ui->rangeButton->setObjectName(QStringLiteral("RangeMenu"));
  // The menu is built on each click, so its check mark follows the board's current range. The key
  // travels as the action's data, which keeps the choice independent of the translated label.
  connect(_ui->rangeButton, &QPushButton::clicked, this, [this] {
    QMenu menu;
    for (const QString& r : liq::rangeKeys()) {
      QAction* a = menu.addAction(rangeText(r));
      a->setCheckable(true);
      a->setChecked(r == _board->statsRange());
      a->setData(r);
    }
    // exec() runs its own event loop, in which the page can be destroyed; the guard is tested
    // before any member is used. The menu has no parent, so it and the picked action outlive the
    // page, and a dismissed menu returns null.
    QPointer self = this;
    QAction* picked = menu.exec(QCursor::pos());
    if (self && picked) pickStatsRange(picked->data().toString());
  });
  top->addWidget(_ui->rangeButton);
  b->addLayout(top);
  auto* heads = new QHBoxLayout;
  heads->addWidget(label(zr::tr(QStringLiteral("liq_col_exchange")), thStyle()), 4);
  auto* share = label(zr::tr(QStringLiteral("liq_col_share")), thStyle());
  share->setAlignment(Qt::AlignRight);
  heads->addWidget(share, 3);
  auto* ls = new QHBoxLayout;
  ls->setContentsMargins(12, 0, 0, 0);
  ls->addWidget(label(zr::tr(QStringLiteral("liq_long_pos")), thStyle()));
  ls->addStretch(1);
  ls->addWidget(label(zr::tr(QStringLiteral("liq_short_pos")), thStyle()));
  heads->addLayout(ls, 5);
  b->addLayout(heads);
  b->addWidget(hairline());
  _ui->statsEmpty = label(zr::tr(QStringLiteral("no_data")), ZrText::sans({.color = argb(ZrColors::textSecondary)}));
  _ui->statsEmpty->setObjectName(QStringLiteral("StatsEmpty"));
  _ui->statsEmpty->setAlignment(Qt::AlignCenter);
  _ui->statsEmpty->setMinimumHeight(60);
  b->addWidget(_ui->statsEmpty);
  // Stays empty here; _updateStats() has fitRows() put the rows in.
  _ui->statColumn = new QVBoxLayout;
  _ui->statColumn->setContentsMargins(0, 0, 0, 0);
  _ui->statColumn->setSpacing(6);
  b->addLayout(_ui->statColumn);
  QWidget* card = wrapCard(body);
  card->hide();
  _ui->loadedOnly << card;
  v->addWidget(card);
  return section;
}

// Missing stats and an empty list are treated alike: no rows, and the "no data" text appears.
void HomeLiquidationPage::_updateStats() {
  using namespace liquidation_views;
  const QString range = rangeText(_board->statsRange());
  _ui->rangeButton->setText(range + QStringLiteral("  ▾"));
  _ui->rangeButton->setAccessibleName(range);
  const int count = _board->stats() ? int(_board->stats()->size()) : 0;
  _ui->statsEmpty->setVisible(count == 0);
  // Has to come before the loop, which indexes the row list up to count.
  fitRows(_ui->stats, _ui->statColumn, count, QStringLiteral("stat:"));
  for (int i = 0; i < count; ++i) _ui->stats[i]->set((*_board->stats())[i]);
}

// Unlike the other sections, the card is shown from the start, so the minimum menu, the refresh
// button and the column heads are there during loading. Only the rows have skeletons.
QWidget* HomeLiquidationPage::_buildRealtimeFeed() {
  using namespace liquidation_views;
  auto* section = new QWidget;
  auto* v = new QVBoxLayout(section);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(12);
  auto* live = label(QStringLiteral("LIVE"), ZrText::mono(12, {.color = argb(kHighlight), .weight = 700}));
  live->setStyleSheet(QStringLiteral("background: rgba(46,92,255,0.2); border-radius: 4px; padding: 0 6px;"));
  v->addWidget(_sectionHeader(zr::tr(QStringLiteral("liq_realtime_title")), live));
  auto* body = new QWidget;
  body->setObjectName(QStringLiteral("FeedCard"));
  auto* b = new QVBoxLayout(body);
  b->setContentsMargins(0, 0, 0, 0);
  b->setSpacing(6);
  auto* top = new QHBoxLayout;
  _ui->minButton = menuButton(minText(_board->minUsd()));
  _ui->minButton->setObjectName(QStringLiteral("MinMenu"));
  connect(_ui->minButton, &QPushButton::clicked, this, [this] {
    QMenu menu;
    for (double m : minimums()) {
      // The exact comparisons with == work because the minimums are whole numbers that a double
      // holds exactly. For 10000 the key is liq_ge_1w.
      const QString key = m <= 0 ? QStringLiteral("liq_all")
                          : m == 1000 ? QStringLiteral("liq_ge_1k")
                          : m == 10000 ? QStringLiteral("liq_ge_1w")
                          : m == 100000 ? QStringLiteral("liq_ge_10w")
                                        : QStringLiteral("liq_ge_100w");
      QAction* a = menu.addAction(zr::tr(key));
      a->setCheckable(true);
      a->setChecked(m == _board->minUsd());
      a->setData(m);
    }
    // The same guard as in the range menu: the page may be gone by the time exec() returns.
    QPointer self = this;
    QAction* picked = menu.exec(QCursor::pos());
    if (self && picked) pickMinimum(picked->data().toDouble());
  });
  top->addWidget(_ui->minButton);
  top->addStretch(1);
  auto* refresh = new QToolButton;
  refresh->setObjectName(QStringLiteral("RefreshButton"));
  refresh->setAccessibleName(zr::tr(QStringLiteral("a11y_refresh")));
  refresh->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
  refresh->setAutoRaise(true);
  refresh->setCursor(Qt::PointingHandCursor);
  QPointer<PullRefreshList> list(_list);
  // The click only starts the refresh and does not wait for it to finish.
  connect(refresh, &QToolButton::clicked, this, [list] {
    if (list) auto running = list->refresh();
  });
  top->addWidget(refresh);
  b->addLayout(top);
  auto* heads = new QHBoxLayout;
  heads->addWidget(label(zr::tr(QStringLiteral("liq_col_exchange")), thStyle()), 4);
  auto* price = label(zr::tr(QStringLiteral("liq_col_price")), thStyle());
  price->setAlignment(Qt::AlignHCenter);
  heads->addWidget(price, 3);
  auto* amount = label(zr::tr(QStringLiteral("liq_col_amount")), thStyle());
  amount->setAlignment(Qt::AlignRight);
  heads->addWidget(amount, 3);
  auto* time = label(zr::tr(QStringLiteral("liq_col_time")), thStyle());
  time->setAlignment(Qt::AlignRight);
  heads->addWidget(time, 2);
  b->addLayout(heads);
  b->addWidget(hairline());
  for (int i = 0; i < 3; ++i) {
    QWidget* skeleton = new ZrSkeleton(std::nullopt, 40, 8);
    b->addWidget(skeleton);
    _ui->skeletons << skeleton;
  }
  _ui->feedEmpty = label(zr::tr(QStringLiteral("liq_no_match")), ZrText::sans({.color = argb(ZrColors::textSecondary)}));
  _ui->feedEmpty->setObjectName(QStringLiteral("FeedEmpty"));
  _ui->feedEmpty->setAlignment(Qt::AlignCenter);
  _ui->feedEmpty->setMinimumHeight(60);
  // Hidden until _updateFeed() first runs, or "no match" would stand under the skeletons before
  // anything was loaded.
  _ui->feedEmpty->hide();
  b->addWidget(_ui->feedEmpty);
  _ui->feedColumn = new QVBoxLayout;
  _ui->feedColumn->setContentsMargins(0, 0, 0, 0);
  _ui->feedColumn->setSpacing(6);
  b->addLayout(_ui->feedColumn);
  v->addWidget(wrapCard(body));
  return section;
}

void HomeLiquidationPage::_updateFeed() {
  using namespace liquidation_views;
  _ui->minButton->setText(minText(_board->minUsd()) + QStringLiteral("  ▾"));
  _ui->minButton->setAccessibleName(minText(_board->minUsd()));
  // Taken once, so the row count and the contents come from the same list, already filtered by the
  // board.
  const QList<FeedItem> visible = _board->visibleFeed();
  _ui->feedEmpty->setVisible(visible.isEmpty());
  fitRows(_ui->feed, _ui->feedColumn, int(visible.size()), QStringLiteral("feed:"));
  // The second argument tells a row whether another one follows: with three rows it is true, true,
  // false.
  for (int i = 0; i < visible.size(); ++i) _ui->feed[i]->set(visible[i], i + 1 < visible.size());
}

// The page takes no route arguments, so the variant is ignored. It is created without a parent,
// and whoever calls the factory has to take it over.
void registerLiquidationPage() {
  Routes::registerScreen(QStringLiteral("HomeLiquidationPage"),
                         [](const QVariant&) -> QWidget* { return new HomeLiquidationPage; });
}

}  // namespace zr
