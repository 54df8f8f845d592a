/*
 * Builds the market overview screen: a column of cards for market size, sentiment, liquidations,
 * majors, whale alerts, funding and alt season. Loads and live ticker pushes write their results
 * into the shared state _s and ask for a redraw; _redraw then copies _s into the widgets, whose
 * pointers are kept in Views. Sentiment and tickers are loaded first and decide when the skeletons
 * give way to the cards, and the slower figures follow on their own. The load coroutines hold a
 * QPointer to the page and test it after their awaits, because the page can be destroyed while
 * they are suspended. A failed or empty read leaves the earlier value in _s, so a refresh does not
 * blank a figure already shown.
 */
#include "pages/market/home_overview_page.h"

#include "core/color_pref.h"
#include "core/first_frame.h"
#include "core/format.h"
#include "core/prefs.h"
#include "core/tr.h"
#include "core/zr_data_fmt.h"
#include "frame/routes.h"
#include "pages/market/market_widgets.h"
#include "services/market/market_overview_reads.h"
#include "services/market/zr_data.h"
#include "ui/coin_icon.h"
#include "ui/pull_refresh_list.h"
#include "ui/theme.h"
#include "ui/zr_card.h"
#include "ui/zr_delta_badge.h"
#include "ui/zr_divider.h"
#include "ui/zr_glow_dot.h"
#include "ui/zr_icon.h"
#include "ui/zr_pill.h"
#include "ui/zr_progress_bar.h"
#include "ui/zr_section_header.h"
#include "ui/zr_skeleton.h"
#include "ui/zr_sparkline.h"

#include <QDateTime>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace zr {

using overview::AssetRow;

namespace {

// These two do not follow the user's choice of rise and fall colours. The liquidation and funding
// cards use them, while price changes and the long index take their colours from ColorPref.
constexpr QRgb kFixedGreen = ZrColors::up;
constexpr QRgb kFixedRed = ZrColors::down;

ZrTextStyle secondary(qreal size = 12) {
  return ZrText::sans({.color = argb(ZrColors::textSecondary), .size = size});
}

ZrCard* card(QWidget* child) {
  ZrCard::Options o;
  o.color = argb(ZrColors::surfaceLow);
  o.radius = 12;
  return new ZrCard(child, o);
}

// A row that runs `onTap` on a click.
class TapRow : public QWidget {
 public:
  // The callback is owned by the row, so whatever it captures must stay valid for as long as the
  // row exists. Capture values, not references to page state.
  explicit TapRow(std::function<void()> onTap) : _onTap(std::move(onTap)) {
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  // Acts on release, not on press: moving the pointer off the row before letting go cancels the
  // click. An empty callback is tolerated.
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && _onTap) _onTap();
  }

 private:
  std::function<void()> _onTap;
};

// The header line of a small card: an icon (or a glow dot) and a title cut
// with an ellipsis.
QWidget* cardTitle(QWidget* mark, const QString& title) {
  auto* w = new QWidget;
  auto* h = new QHBoxLayout(w);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(6);
  h->addWidget(mark);
  auto* l = marketLabel(title, ZrText::sans({.color = argb(ZrColors::text), .size = 13, .weight = 600}));
  l->setMinimumWidth(10);
  // With the Ignored policy the layout disregards the width the text asks for, so a long title can
  // shrink inside a narrow card instead of widening it. The minimum of 10 set above is then the
  // only lower limit.
  l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  h->addWidget(l, 1);
  return w;
}

// A major's trend: its direction, none while its change is not known.
std::optional<bool> direction(const AssetRow& r) {
  if (!r.hasChange) return std::nullopt;
  return r.up;
}

// The sparkline's colour: the user's rise or fall colour, else neutral.
QColor trendColor(const AssetRow& r) {
  if (!r.hasChange) return argb(ZrColors::textSecondary);
  return r.up ? ColorPref::instance().upColor() : ColorPref::instance().downColor();
}

// Opens the detail screen of the perpetual swap, not of the spot pair: symbol BTC is sent as
// instId BTC-USDT-SWAP together with the bare symbol.
void openDetail(const QString& symbol) {
  QVariantMap arg;
  arg.insert(QStringLiteral("instId"), symbol + QStringLiteral("-USDT-SWAP"));
  arg.insert(QStringLiteral("symbol"), symbol);
  pushScreenNamed(QStringLiteral("MarketDetailPage"), arg);
}

}  // namespace

// Pointers to the widgets that _redraw updates. The widgets belong to their Qt parents, so
// deleting this struct frees none of them. Apart from assetsHeader the pointers have no initial
// value; _buildCards must set them before anything reads them.
struct HomeOverviewPage::Views {
  ZrSectionHeader* assetsHeader = nullptr;
  // banner
  ZrLabel* capValue;
  ZrLabel* capSub;
  ZrLabel* volValue;
  ZrLabel* longValue;
  ZrProgressBar* longBar;
  // sentiment
  ZrLabel* sentiScore;
  ZrLabel* sentiLabel;
  ZrLabel* sentiSub;
  // liquidation
  ZrLabel* liqTotal;
  SplitBar* liqBar;
  ZrLabel* liqNoData;
  QWidget* liqSplit;
  ZrLabel* liqLong;
  ZrLabel* liqShort;
  // funding
  ZrLabel* fundText;
  ZrProgressBar* fundBar;
  ZrLabel* fundCaption;
  // alt season
  ZrLabel* altValue;
  ZrProgressBar* altBar;
  ZrLabel* altCaption;
  // majors and whales
  QVBoxLayout* assetsBox;
  QVBoxLayout* whalesBox;
  // The changing parts of one majors row. Entry i of assetViews belongs to _s.assets[i];
  // _rebuildAssets keeps the two lists in the same order.
  struct AssetViews {
    ZrSparkline* spark;
    ZrLabel* price;
    ZrDeltaBadge* badge;
  };
  QList<AssetViews> assetViews;
};

HomeOverviewPage::HomeOverviewPage(QWidget* parent) : QWidget(parent), _v(new Views) {
  setObjectName(QStringLiteral("HomeOverviewPage"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  QPointer<HomeOverviewPage> self = this;
  // The refresh lasts as long as _load, which waits for sentiment and tickers only. The captured
  // pointer is read before the first suspension and not after it, so the coroutine does not depend
  // on the lambda object later on.
  _list = new PullRefreshList([self]() -> QCoro::Task<void> {
    if (self) {
      QCoro::Task<void> load = self->_load();
      co_await std::move(load);
    }
  });
  outer->addWidget(_list);
  _redrawTimer = new QTimer(this);
  _redrawTimer->setSingleShot(true);
  _redrawTimer->setInterval(16);  // at most one redraw per frame
  connect(_redrawTimer, &QTimer::timeout, this, &HomeOverviewPage::_redraw);
  // The order matters from here on: _redraw and _subscribeTickers use pointers that _buildCards
  // sets. The direct _redraw gives the page a complete first state without waiting for the timer.
  _buildCards();
  _redraw();

  // Cached rows fill the majors card but do not set _loaded, so they stay behind the skeleton
  // until _load has finished its first two reads. If the ticker request fails, they are what the
  // card then shows.
  _restoreCache();
  // The first screen of the app: its figures are asked for once the app's
  // first frame is drawn (at once when the app is up already).
  firstFrame::whenDrawn(this, [this] { auto loading = _load(); });  // started, not awaited
  _subscribeTickers();
}

// Frees only the struct of pointers; the widgets go with the page as its children. Loads still
// suspended find their QPointer null and stop before they touch _v or _s.
HomeOverviewPage::~HomeOverviewPage() { delete _v; }

// ---- views -------------------------------------------------------------------

void HomeOverviewPage::_buildCards() {
  QVBoxLayout* col = _list->contentLayout();
  col->setContentsMargins(20, 16, 20, 24);
  col->setSpacing(0);
  auto gap = [col](int px) { col->addSpacing(px); };
  // Puts a skeleton and its real content next to each other in the column and records both.
  // _redraw shows one set and hides the other, and a hidden widget takes no room in the layout, so
  // the pair occupies a single place.
  auto block = [this, col](QWidget* placeholder, QWidget* real) {
    // Blocks keep their natural height: the list scrolls rather than
    // squeezing them into the view.
    placeholder->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    real->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    col->addWidget(placeholder);
    col->addWidget(real);
    _placeholders.append(placeholder);
    _cards.append(real);
  };
  // Two equal halves under one fixed height. The skeleton pair and the real pair both go through
  // here, so the column does not jump when they are swapped.
  auto band = [](QWidget* a, QWidget* b) {
    auto* w = new QWidget;
    w->setFixedHeight(156);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(10);
    h->addWidget(a, 1);
    h->addWidget(b, 1);
    return w;
  };
  // Lets a card grow to the full height of its band, so that neighbours with different amounts of
  // text still end at the same edge.
  auto stretchCard = [](QWidget* c) {
    c->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    return c;
  };

  // 1. market banner
  {
    auto* body = new QWidget;
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(12);
    auto* title = new QWidget;
    auto* th = new QHBoxLayout(title);
    th->setContentsMargins(0, 0, 0, 0);
    th->setSpacing(8);
    auto* t = marketLabel(zr::tr("ov_market_banner"), ZrText::sans({.color = argb(ZrColors::text), .size = 14, .weight = 600}));
    t->setMinimumWidth(10);
    t->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    th->addWidget(t, 1);
    th->addWidget(new ZrGlowDot(argb(kFixedGreen), 6));
    th->addWidget(marketLabel(QStringLiteral("BULL DOMINANT"),
                              ZrText::mono(11, {.color = argb(kFixedGreen), .letterSpacing = 1, .weight = 700})));
    v->addWidget(title);
    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    // Makes one column of the banner and hands its labels back through the pointers. A null sub or
    // bar means that the column has none: market cap has a sub line, volume has neither, and the
    // long index has a bar.
    auto vital = [&row](const QString& label, ZrLabel** value, ZrLabel** sub, ZrProgressBar** bar) {
      auto* w = new QWidget;
      auto* c = new QVBoxLayout(w);
      c->setContentsMargins(0, 0, 0, 0);
      c->setSpacing(4);
      c->addWidget(marketLabel(label, secondary(12)));
      *value = marketLabel(QStringLiteral("--"), ZrText::display(18, {.color = argb(ZrColors::text), .weight = 700}));
      c->addWidget(*value);
      if (sub) {
        *sub = marketLabel(QString(), ZrText::mono(12, {.weight = 600}));
        c->addWidget(*sub);
      }
      if (bar) {
        *bar = new ZrProgressBar(0, ColorPref::instance().upColor(), 4);
        c->addWidget(*bar);
      }
      c->addStretch(1);
      row->addWidget(w, 1);
    };
    vital(zr::tr("ov_mcap_24h"), &_v->capValue, &_v->capSub, nullptr);
    vital(zr::tr("ov_volume_24h"), &_v->volValue, nullptr, nullptr);
    vital(zr::tr("ov_long_index"), &_v->longValue, nullptr, &_v->longBar);
    // The columns were added while the row had no parent widget. Attaching the row here makes Qt
    // reparent them to body, which then owns them.
    v->addLayout(row);
    block(ZrSkeleton::card(3), card(body));
  }
  gap(16);

  // 2. sentiment | liquidation
  {
    auto* senti = new QWidget;
    auto* v = new QVBoxLayout(senti);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);
    v->addWidget(cardTitle(new ZrIcon(QStringLiteral("chart"), 15, argb(ZrColors::accent)), zr::tr("ov_sentiment_index")));
    auto* line = new QHBoxLayout;
    line->setSpacing(8);
    _v->sentiScore = marketLabel(QStringLiteral("--"), ZrText::display(24, {.color = argb(ZrColors::text), .weight = 700}));
    _v->sentiLabel = marketLabel(QString(), ZrText::sans({.size = 13, .weight = 600}));
    line->addWidget(_v->sentiScore);
    line->addWidget(_v->sentiLabel, 0, Qt::AlignBottom);
    line->addStretch(1);
    v->addLayout(line);
    v->addWidget(new SentimentScale({argb(ZrColors::down, 0x66), argb(ZrColors::down, 0xB3),
                                     argb(ZrColors::amber, 0x99), argb(ZrColors::accent),
                                     withOpacity(ZrColors::surfaceHighest, 0.4)}));
    _v->sentiSub = marketLabel(zr::tr("no_data"), secondary(12));
    v->addWidget(_v->sentiSub);
    v->addStretch(1);

    auto* liq = new QWidget;
    auto* l = new QVBoxLayout(liq);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(8);
    l->addWidget(cardTitle(new ZrGlowDot(argb(kFixedRed), 6), zr::tr("ov_liq_24h")));
    _v->liqTotal = marketLabel(QStringLiteral("--"), ZrText::display(20, {.color = argb(kFixedRed), .weight = 700}));
    l->addWidget(_v->liqTotal);
    _v->liqBar = new SplitBar(6, argb(kFixedRed), withOpacity(ZrColors::surfaceHighest, 0.4));
    l->addWidget(_v->liqBar);
    // This label and liqSplit below are alternatives: _redraw shows the label until a long sum is
    // known, and the split line from then on.
    _v->liqNoData = marketLabel(zr::tr("no_data"), secondary(12));
    l->addWidget(_v->liqNoData);
    _v->liqSplit = new QWidget;
    auto* sh = new QHBoxLayout(_v->liqSplit);
    sh->setContentsMargins(0, 0, 0, 0);
    sh->setSpacing(10);
    _v->liqLong = marketLabel(QString(), ZrText::mono(12, {.color = argb(kFixedRed), .weight = 600}));
    _v->liqShort = marketLabel(QString(), ZrText::mono(12, {.color = argb(kFixedGreen), .weight = 600}));
    sh->addWidget(_v->liqLong);
    sh->addWidget(_v->liqShort);
    sh->addStretch(1);
    l->addWidget(_v->liqSplit);
    l->addStretch(1);
    block(band(ZrSkeleton::card(3), ZrSkeleton::card(3)), band(stretchCard(card(senti)), stretchCard(card(liq))));
  }
  gap(16);

  // 3. majors
  {
    ZrSectionHeader::Options o;
    o.trailing = QStringLiteral("24H");
    o.trailingColor = argb(ZrColors::textSecondary);
    _v->assetsHeader = new ZrSectionHeader(zr::tr("ov_section_assets"), o);
    _v->assetsHeader->setObjectName(QStringLiteral("assetsHeader"));
    // Added to the column directly and not through block, so the heading is visible during loading
    // too. Its trailing text is where _subscribeTickers reports a stale feed.
    col->addWidget(_v->assetsHeader);
    gap(10);
    auto* holder = new QWidget;
    _v->assetsBox = new QVBoxLayout(holder);
    _v->assetsBox->setContentsMargins(0, 0, 0, 0);
    // The holder is empty at this point. _rebuildAssets fills it on the first _redraw and replaces
    // its content when the set of coins changes.
    block(ZrSkeleton::card(4), holder);
  }
  gap(16);

  // 4. whales
  {
    ZrSectionHeader::Options o;
    o.trailing = zr::tr("ov_whale_syncing");
    o.trailingColor = argb(kFixedGreen);
    col->addWidget(new ZrSectionHeader(zr::tr("ov_section_whale"), o));
    gap(10);
    auto* holder = new QWidget;
    _v->whalesBox = new QVBoxLayout(holder);
    _v->whalesBox->setContentsMargins(0, 0, 0, 0);
    _v->whalesBox->setSpacing(8);
    block(ZrSkeleton::card(2), holder);
  }
  gap(16);

  // 5. funding | alt season
  {
    auto* fund = new QWidget;
    auto* f = new QVBoxLayout(fund);
    f->setContentsMargins(0, 0, 0, 0);
    f->setSpacing(8);
    f->addWidget(cardTitle(new ZrIcon(QStringLiteral("percent"), 15, argb(ZrColors::accent)), zr::tr("ov_funding_weighted")));
    _v->fundText = marketLabel(QStringLiteral("--"), ZrText::mono(20, {.weight = 700}));
    f->addWidget(_v->fundText);
    _v->fundBar = new ZrProgressBar(0, argb(kFixedGreen), 6);
    f->addWidget(_v->fundBar);
    _v->fundCaption = marketLabel(zr::tr("no_data"), secondary(12));
    f->addWidget(_v->fundCaption);
    f->addStretch(1);

    auto* alt = new QWidget;
    auto* a = new QVBoxLayout(alt);
    a->setContentsMargins(0, 0, 0, 0);
    a->setSpacing(8);
    a->addWidget(cardTitle(new ZrIcon(QStringLiteral("grid"), 15, argb(ZrColors::accent)), zr::tr("ov_alt_season")));
    auto* line = new QHBoxLayout;
    line->setSpacing(0);
    _v->altValue = marketLabel(QStringLiteral("--"), ZrText::mono(20, {.color = argb(ZrColors::text), .weight = 700}));
    line->addWidget(_v->altValue);
    line->addWidget(marketLabel(QStringLiteral(" /100"), secondary(12)), 0, Qt::AlignBottom);
    line->addStretch(1);
    a->addLayout(line);
    _v->altBar = new ZrProgressBar(0, argb(ZrColors::accent), 6);
    a->addWidget(_v->altBar);
    _v->altCaption = marketLabel(zr::tr("no_data"), secondary(12));
    a->addWidget(_v->altCaption);
    a->addStretch(1);
    block(band(ZrSkeleton::card(3), ZrSkeleton::card(3)), band(stretchCard(card(fund)), stretchCard(card(alt))));
  }
  // Takes up the spare height when the view is taller than the content, so the cards stay at the
  // top.
  col->addStretch(1);
}

// Rebuilds the majors card only when the symbols or their order change. Prices, badges and
// sparklines are left to _redraw, so a ticker push does not recreate widgets: BTC, ETH with a new
// BTC price returns early, while ETH, BTC builds again.
void HomeOverviewPage::_rebuildAssets() {
  QStringList symbols;
  for (const AssetRow& r : _s.assets) symbols.append(r.symbol);
  // _shownAssets has no value before the first build. That is why an empty list still gets its "no
  // assets" card once, although there is nothing to compare it with.
  if (_shownAssets && symbols == *_shownAssets) return;
  _shownAssets = symbols;
  // takeAt hands over the layout item but not the widget, which its parent still owns, so both
  // have to be disposed of. deleteLater puts off the widget's end until control is back in the
  // event loop.
  while (QLayoutItem* item = _v->assetsBox->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  // The labels these entries point to go away with the old card. The list has to be emptied before
  // the early return below, or _redraw would write to deleted widgets.
  _v->assetViews.clear();
  if (_s.assets.isEmpty()) {
    auto* l = marketLabel(zr::tr("ov_no_assets"), secondary(13));
    l->setAlignment(Qt::AlignCenter);
    l->setMinimumHeight(40);
    _v->assetsBox->addWidget(card(l));
    return;
  }
  auto* body = new QWidget;
  auto* v = new QVBoxLayout(body);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  for (int i = 0; i < _s.assets.size(); ++i) {
    const AssetRow& r = _s.assets[i];
    // Divider lines go between rows only: three rows get two lines, and a single row gets none.
    if (i > 0) {
      auto* line = new QWidget;
      line->setFixedHeight(1);
      line->setAutoFillBackground(true);
      QPalette pal = line->palette();
      pal.setColor(QPalette::Window, withOpacity(ZrColors::outlineVariant, 0.3));
      line->setPalette(pal);
      v->addWidget(line);
    }
    // A copy for the click handler. The reference r points into _s.assets, which a later load
    // replaces while the row and its handler live on.
    const QString symbol = r.symbol;
    auto* row = new TapRow([symbol] { openDetail(symbol); });
    row->setObjectName(QStringLiteral("asset_") + symbol);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 10, 0, 10);
    h->setSpacing(10);
    h->addWidget(new CoinIcon(r.symbol, 32));
    auto* name = new QHBoxLayout;
    name->setSpacing(0);
    name->addWidget(marketLabel(r.symbol, ZrText::sans({.color = argb(ZrColors::text), .size = 14, .weight = 700})));
    name->addWidget(marketLabel(r.pair, secondary(12)));
    h->addLayout(name);
    h->addStretch(1);
    Views::AssetViews av;
    // Starts without points. The loop in _redraw that follows _rebuildAssets gives it the values
    // the row already has.
    av.spark = new ZrSparkline({}, trendColor(r), 56, 22, 2);
    h->addWidget(av.spark);
    h->addSpacing(12);
    auto* right = new QVBoxLayout;
    right->setSpacing(4);
    av.price = marketLabel(r.price, ZrText::mono(14, {.color = argb(ZrColors::text), .weight = 700}));
    av.price->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Prices narrower than this share one column width, so the sparkline to the left does not
    // shift as digits change.
    av.price->setMinimumWidth(110);
    right->addWidget(av.price);
    av.badge = new ZrDeltaBadge(r.delta, direction(r));
    right->addWidget(av.badge, 0, Qt::AlignRight);
    h->addLayout(right);
    v->addWidget(row);
    // One entry per row, in row order; the divider lines are not counted. _redraw relies on this
    // to match entry i with asset i.
    _v->assetViews.append(av);
  }
  ZrCard::Options o;
  o.padding = QMargins(14, 4, 14, 4);
  _v->assetsBox->addWidget(new ZrCard(body, o));
}

// Rebuilds the alerts only when their number, or the body or time text of one of them, differs
// from what is shown. Unlike the majors, these cards have no parts that _redraw updates, so a
// change means building them all again.
void HomeOverviewPage::_rebuildWhales() {
  // A negative _shownWhales stands for "nothing built yet". Without that test two empty lists
  // would count as equal and the "no whales" card would not be made.
  bool same = _whalesShown.size() == _s.whales.size() && _shownWhales >= 0;
  for (int i = 0; same && i < _s.whales.size(); ++i)
    same = _whalesShown[i].body == _s.whales[i].body && _whalesShown[i].time == _s.whales[i].time;
  if (same) return;
  _whalesShown = _s.whales;
  _shownWhales = int(_s.whales.size());
  while (QLayoutItem* item = _v->whalesBox->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  if (_s.whales.isEmpty()) {
    auto* l = marketLabel(zr::tr("ov_no_whale"), secondary(13));
    l->setAlignment(Qt::AlignCenter);
    l->setMinimumHeight(40);
    _v->whalesBox->addWidget(card(l));
    return;
  }
  for (const overview::WhaleItem& w : _s.whales) {
    auto* body = new QWidget;
    auto* h = new QHBoxLayout(body);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    auto* icon = marketLabel(w.icon, ZrText::sans({.size = 15}));
    icon->setFixedSize(32, 32);
    icon->setAlignment(Qt::AlignCenter);
    QColor fill = w.tagColor;
    fill.setAlphaF(0.12);
    QColor border = w.tagColor;
    border.setAlphaF(0.30);
    // HexArgb keeps the alpha channel in the colour name. The default form of QColor::name drops
    // it, and the faint fill and border would come out solid.
    icon->setStyleSheet(QStringLiteral("background:%1;border:1px solid %2;border-radius:8px;")
                            .arg(fill.name(QColor::HexArgb), border.name(QColor::HexArgb)));
    h->addWidget(icon, 0, Qt::AlignTop);
    auto* right = new QVBoxLayout;
    right->setSpacing(6);
    auto* top = new QHBoxLayout;
    top->addWidget(new ZrPill(w.tag, w.tagColor, {.bold = true}));
    top->addStretch(1);
    top->addWidget(marketLabel(w.time, secondary(12)));
    right->addLayout(top);
    auto* text = marketLabel(w.body, ZrText::sans({.color = argb(ZrColors::text), .height = 1.5, .size = 12}));
    text->setWordWrap(true);
    right->addWidget(text);
    h->addLayout(right, 1);
    _v->whalesBox->addWidget(card(body));
  }
}

// A running timer is left alone, not restarted. A burst of pushes therefore ends in one redraw,
// and a steady stream cannot keep putting it off.
void HomeOverviewPage::_scheduleRedraw() {
  if (!_redrawTimer->isActive()) _redrawTimer->start();
}

// Writes the whole of _s to the widgets, so callers need not say what changed. It can be run again
// at no risk of adding up: labels are set, not appended to, and the two rebuild methods return
// early when their lists are unchanged.
void HomeOverviewPage::_redraw() {
  for (QWidget* w : std::as_const(_placeholders)) w->setVisible(!_loaded);
  for (QWidget* w : std::as_const(_cards)) w->setVisible(_loaded);
  const QColor up = ColorPref::instance().upColor();
  const QColor down = ColorPref::instance().downColor();

  // banner
  setLabel(_v->capValue, _s.capText.value_or(QStringLiteral("--")));
  // The change line is hidden, not shown as "--", while no change is known. Its colour is read
  // from ColorPref on each redraw, so a new choice of colours shows at the next one.
  _v->capSub->setVisible(_s.capChange.has_value());
  if (_s.capChange) {
    setLabel(_v->capSub, *_s.capChange);
    _v->capSub->setTextStyle(ZrText::mono(12, {.color = _s.capUp ? up : down, .weight = 600}));
  }
  setLabel(_v->volValue, _s.volumeText.value_or(QStringLiteral("--")));
  setLabel(_v->longValue, _s.longIndexText.value_or(QStringLiteral("--")));
  _v->longBar->setVisible(_s.longIndexRatio.has_value());
  _v->longBar->setValue(_s.longIndexRatio.value_or(0));
  _v->longBar->setColor(up);

  // sentiment
  setLabel(_v->sentiScore, _s.sentiScore.value_or(QStringLiteral("--")));
  setLabel(_v->sentiLabel, _s.sentiLabel.value_or(QString()));
  _v->sentiLabel->setTextStyle(ZrText::sans({.color = _s.sentiColor, .size = 13, .weight = 600}));
  setLabel(_v->sentiSub, _s.sentiSub.value_or(zr::tr("no_data")));

  // liquidation
  setLabel(_v->liqTotal, _s.liqTotal.value_or(QStringLiteral("--")));
  // Without a ratio the bar is left as it is. The ratio is a share of the total, so a value of 0.6
  // gives the left, red part to the longs.
  if (_s.liqLongRatio) {
    _v->liqBar->setLeftColor(argb(kFixedRed));
    _v->liqBar->setRatio(*_s.liqLongRatio);
  }
  _v->liqNoData->setVisible(!_s.liqLong);
  _v->liqSplit->setVisible(_s.liqLong.has_value());
  if (_s.liqLong) {
    setLabel(_v->liqLong, zr::tr("ov_long_label") + QLatin1Char(' ') + *_s.liqLong);
    setLabel(_v->liqShort, zr::tr("ov_short_label") + QLatin1Char(' ') + _s.liqShort.value_or(QString()));
  }

  // funding
  const bool negative = _s.fundingText && _s.fundingText->startsWith(QLatin1Char('-'));
  const QColor fundColor = argb(negative ? kFixedRed : kFixedGreen);
  setLabel(_v->fundText, _s.fundingText.value_or(QStringLiteral("--")));
  _v->fundText->setTextStyle(ZrText::mono(20, {.color = fundColor, .weight = 700}));
  _v->fundBar->setColor(fundColor);
  _v->fundBar->setValue(_s.fundingPos.value_or(0));
  setLabel(_v->fundCaption,
           _s.fundingText ? zr::tr(negative ? "ov_short_pays" : "ov_long_pays") + QStringLiteral(" · ") + zr::tr("ov_settle_8h")
                          : zr::tr("no_data"));

  // alt season
  setLabel(_v->altValue, _s.altValue ? fixedDecimals(*_s.altValue, 0) : QStringLiteral("--"));
  // The bar runs from 0 to 1 and the index from 0 to 100: a value of 63 gives 0.63, and one of 104
  // is held at 1.
  _v->altBar->setValue(_s.altValue ? std::clamp(*_s.altValue / 100, 0.0, 1.0) : 0);
  setLabel(_v->altCaption, overview::altCaption(_s.altValue));

  // majors
  _rebuildAssets();
  for (int i = 0; i < _v->assetViews.size() && i < _s.assets.size(); ++i) {
    const AssetRow& r = _s.assets[i];
    const Views::AssetViews& av = _v->assetViews[i];
    QList<qreal> spark(r.spark.begin(), r.spark.end());
    // The points are handed over only if they differ, so a price push does not set an unchanged
    // line again. The badge below is treated the same way.
    if (av.spark->values() != spark) av.spark->setValues(spark);
    av.spark->setColor(trendColor(r));
    setLabel(av.price, r.price);
    if (av.badge->text() != r.delta || av.badge->direction() != direction(r))
      av.badge->setDelta(r.delta, direction(r));
  }
  _rebuildWhales();
  // Lay out what changed now, so the frame that follows never shows a
  // label clipped to its old size.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  emit redrawn();
}

// ---- loads -------------------------------------------------------------------

void HomeOverviewPage::_restoreCache() {
  const QString text = Prefs::getString(QString::fromLatin1(kCacheKey));
  if (text.isEmpty() || !_s.assets.isEmpty()) return;
  const std::optional<QList<AssetRow>> rows = overview::decodeCache(text.toUtf8());
  if (!rows || rows->isEmpty()) return;
  _s.assets = *rows;
  _scheduleRedraw();
}

// Called by _loadAssets alone, once per successful ticker load, so live pushes do not write to the
// preferences.
void HomeOverviewPage::_persistCache() {
  Prefs::setString(QString::fromLatin1(kCacheKey), QString::fromUtf8(overview::encodeCache(_s.assets)));
}

// Runs the loads in two stages. The first two start together and are both awaited; _loaded is set
// even if both fail, so the skeletons give way to "--" and "no data" instead of staying for good.
QCoro::Task<void> HomeOverviewPage::_load() {
  QPointer<HomeOverviewPage> self = this;
  QCoro::Task<void> senti = _loadSentiment();
  QCoro::Task<void> assets = _loadAssets();
  co_await std::move(senti);
  // Both tasks are locals of this coroutine, so awaiting the second one needs nothing from the
  // page. The page is tested once, before its members are used again.
  co_await std::move(assets);
  if (!self) co_return;
  if (!_loaded) {
    _loaded = true;
    _scheduleRedraw();
  }
  // Started in this order, not awaited.
  auto liq = _loadLiquidation();
  auto fund = _loadFunding();
  auto ls = _loadLongShort();
  auto alt = _loadAltSeason();
  auto banner = _loadGlobalBanner();
  auto whales = _loadWhales();
}

// Replaces all rows at once, and only with a non-empty result. A failed request, or tickers that
// yield no rows, keeps the current rows and the cache.
QCoro::Task<void> HomeOverviewPage::_loadAssets() {
  QPointer<HomeOverviewPage> self = this;
  QList<OkxTicker> tickers;
  try {
    const QString type = QStringLiteral("SWAP");
    tickers = co_await ZrData::tickers(type);
  } catch (...) {
    co_return;
  }
  if (!self) co_return;
  const QList<AssetRow> rows = overview::rowsFromTickers(tickers);
  if (rows.isEmpty()) co_return;
  _s.assets = rows;
  _scheduleRedraw();
  _persistCache();
  // The rows must be in _s.assets by now, because _loadSpark looks its coin up there. The loop
  // walks the local copy, which the sparkline loads do not modify.
  for (const AssetRow& r : rows) auto spark = _loadSpark(r.symbol);  // started, not awaited
}

// The symbol is taken by value: _loadAssets does not wait for this coroutine, so a reference into
// its row list would dangle once that method ends.
QCoro::Task<void> HomeOverviewPage::_loadSpark(QString symbol) {
  QPointer<HomeOverviewPage> self = this;
  QList<double> values;
  try {
    const QString instId = symbol + QStringLiteral("-USDT-SWAP");
    values = co_await ZrData::sparkline(instId);
  } catch (...) {
    co_return;
  }
  // A line needs at least two points, so an answer with none or one is dropped.
  if (!self || values.size() <= 1) co_return;
  // The row is searched for again after the await, since another load may have replaced or
  // reordered the list. If the coin is gone, its points are discarded.
  for (AssetRow& r : _s.assets) {
    if (r.symbol != symbol) continue;
    r.spark = values;
    _scheduleRedraw();
    break;
  }
}

// Fills the score, the label, the colour and the sub line together, so they describe the same
// reading. The colour comes from ColorPref at this moment and stays until the next sentiment load.
QCoro::Task<void> HomeOverviewPage::_loadSentiment() {
  QPointer<HomeOverviewPage> self = this;
  const std::optional<overview_reads::Sentiment> read = co_await overview_reads::sentiment();
  if (!self || !read || !read->fearGreed) co_return;
  const double value = *read->fearGreed;
  const overview::FearGreedLabel label =
      overview::fearGreedLabel(value, ColorPref::instance().upColor(), ColorPref::instance().downColor());
  _s.sentiScore = fixedDecimals(value, 0);
  _s.sentiLabel = zr::tr(label.key);
  _s.sentiColor = label.color;
  // Uses the label stored just above, so that assignment has to come first. The translated
  // sentence carries a {label} mark which is replaced by it.
  _s.sentiSub = zr::tr("ov_senti_sub").replace(QStringLiteral("{label}"), *_s.sentiLabel);
  _scheduleRedraw();
}

// The instruments come from overview::majors() and not from the loaded rows, so the page can
// subscribe before the first answer arrives. A push for a coin without a row finds no match in
// _onTicker and is dropped.
void HomeOverviewPage::_subscribeTickers() {
  QStringList ids;
  for (const QString& s : overview::majors()) ids.append(overview::rowInstId(s));
  _lease.set(ids);
  connect(&_lease.feed(), &TickerWs::stream, this, &HomeOverviewPage::_onTicker);
  // The live marker: while the quote feed is down the prices shown are old.
  const auto showLive = [this](bool stale) {
    _v->assetsHeader->setTrailing(stale ? zr::tr("mkt_feed_stale") : QStringLiteral("24H"));
  };
  connect(&_lease.feed(), &TickerWs::staleChanged, this, showLive);
  // staleChanged reports changes only, so the state at the time of subscribing has to be read once
  // by hand.
  showLive(_lease.feed().isStale());
}

// Updates one row of _s and leaves the drawing to the timer. The symbol stays the same, so
// _rebuildAssets keeps the widgets and only their texts change.
void HomeOverviewPage::_onTicker(const TickerPush& push) {
  // Only the row's own instrument: BTC-USDT spot or BTC-USD-SWAP pushes
  // (other screens' subscriptions) are other prices of the same coin.
  for (AssetRow& r : _s.assets) {
    if (overview::rowInstId(r.symbol) != push.instId) continue;
    r = overview::applyPush(r, push.last, push.open24h);
    _scheduleRedraw();
    return;
  }
}

// The three figures are independent: one missing from the answer keeps its earlier value, and if
// all three are missing no redraw is asked for.
QCoro::Task<void> HomeOverviewPage::_loadGlobalBanner() {
  QPointer<HomeOverviewPage> self = this;
  GlobalStats g;
  try {
    g = co_await ZrData::globalStats();
  } catch (...) {
    co_return;
  }
  if (!self) co_return;
  if (!g.totalMarketCapUsd && !g.totalVolumeUsd && !g.marketCapChangePct24h) co_return;
  if (g.totalMarketCapUsd) _s.capText = ZrData::fmtUsdCompact(*g.totalMarketCapUsd);
  if (g.totalVolumeUsd) _s.volumeText = ZrData::fmtUsdCompact(*g.totalVolumeUsd);
  if (g.marketCapChangePct24h) {
    // A change of exactly 0 counts as a rise and gets the rise colour.
    _s.capUp = *g.marketCapChangePct24h >= 0;
    _s.capChange = overview::deltaText(*g.marketCapChangePct24h);
  }
  _scheduleRedraw();
}

QCoro::Task<void> HomeOverviewPage::_loadLongShort() {
  QPointer<HomeOverviewPage> self = this;
  LongShortRatio r;
  try {
    r = co_await ZrData::longShortRatio();
  } catch (...) {
    co_return;
  }
  if (!self || !r.longPct) co_return;
  _s.longIndexText = overview::wholePercent(*r.longPct);
  // Turns a percentage into the bar's 0 to 1 range: 54 becomes 0.54, and anything outside 0 to 100
  // is held at the ends.
  _s.longIndexRatio = std::clamp(*r.longPct / 100, 0.0, 1.0);
  _scheduleRedraw();
}

// Sets the total, the ratio and both sums from one reading, so the bar and the figures agree.
// _redraw uses the presence of liqLong to decide whether the split line is shown.
QCoro::Task<void> HomeOverviewPage::_loadLiquidation() {
  QPointer<HomeOverviewPage> self = this;
  const std::optional<overview_reads::Liquidations> read = co_await overview_reads::liquidations24h();
  if (!self || !read || !read->sums) co_return;
  const overview::LiqSums& sums = *read->sums;
  _s.liqTotal = overview::fmtUsdZh(sums.total);
  _s.liqLongRatio = overview::liqLongRatio(sums);
  _s.liqLong = overview::fmtUsdZh(sums.longSum);
  _s.liqShort = overview::fmtUsdZh(sums.shortSum);
  _scheduleRedraw();
}

QCoro::Task<void> HomeOverviewPage::_loadFunding() {
  QPointer<HomeOverviewPage> self = this;
  const QString btc = QStringLiteral("BTC");
  const std::optional<overview_reads::Funding> read = co_await overview_reads::funding(btc);
  if (!self || !read || !read->listMean) co_return;
  // Besides being shown, this text tells _redraw the direction of the funding through its leading
  // sign. A change of format here also affects the colour and the caption.
  _s.fundingText = ZrDataFmt::fmtSignedPct(*read->listMean, 4);
  _s.fundingPos = overview::fundingPos(*read->listMean);
  _scheduleRedraw();
}

QCoro::Task<void> HomeOverviewPage::_loadAltSeason() {
  QPointer<HomeOverviewPage> self = this;
  const std::optional<overview_reads::AltSeason> read = co_await overview_reads::altSeason();
  if (!self || !read) co_return;
  _s.altValue = read->value;
  _scheduleRedraw();
}

QCoro::Task<void> HomeOverviewPage::_loadWhales() {
  QPointer<HomeOverviewPage> self = this;
  const std::optional<QList<overview::WhaleItem>> items = co_await overview_reads::whaleAlerts(
      ColorPref::instance().upColor(), ColorPref::instance().downColor(), QDateTime::currentMSecsSinceEpoch());
  // An empty answer is handled like a failed one: alerts already on screen stay. The "no whales"
  // card is therefore seen only until the first alerts arrive.
  if (!self || !items || items->isEmpty()) co_return;
  _s.whales = *items;
  _scheduleRedraw();
}

// Makes the page available by name. The factory ignores its argument and returns a new page
// without a parent on each call, so the caller has to take ownership.
void registerHomeOverviewPage() {
  Routes::registerScreen(QStringLiteral("HomeOverviewPage"),
                         [](const QVariant&) -> QWidget* { return new HomeOverviewPage; });
}

}  // namespace zr
