// The instrument screen's layout and drawing: its formats, the views built
// once, and the redraws that bring them up to date. Its steps (reads, live
// pushes, switching, actions) are in market_detail_steps.cpp.
#include "pages/market/market_detail_page.h"

#include "core/color_pref.h"
#include "core/format.h"
#include "core/tr.h"
#include "core/zr_data_fmt.h"
#include "ui/zr_spinner.h"
#include "ui/zr_screen_frame.h"
#include "pages/market/market_detail_views.h"
#include "platform/live_activity_service.h"
#include "services/market/market_board.h"
#include "services/market/zr_data.h"
#include "ui/text_styles.h"
#include "ui/theme.h"
#include "ui/zr_card.h"
#include "ui/zr_label.h"

#include <QButtonGroup>
#include <QDateTime>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace zr {


namespace {

constexpr QRgb kGrid = ZrColors::outlineVariant;
constexpr QRgb kAxisText = ZrColors::textSecondary;
// These strings are both the captions of the interval chips and the values handed to _selectBar,
// and _refreshChart finds the chip to check by comparing its text with _bar. Keep them
// untranslated and in the spelling _bar uses, or no chip shows as chosen.
const QStringList kBars = {QStringLiteral("15m"), QStringLiteral("1H"), QStringLiteral("4H"),
                           QStringLiteral("1D")};

// One monotonic clock for the process, started on first use because a fresh QElapsedTimer is
// invalid until then. Its absolute reading means nothing; _markDirty works with the difference
// from _lastRedrawAt, so changes to the system time do not disturb the frame spacing.
QElapsedTimer& frameClock() {
  static QElapsedTimer clock;
  if (!clock.isValid()) clock.start();
  return clock;
}


// Sets a label's text and colour, touching only what changed (each change
// lays the label out again).
void setShown(ZrLabel* label, const QString& text, const ZrTextStyle& style) {
  // Of the style, the colour alone is compared: a new size or weight with the same colour would
  // not be applied. It suits labels whose font stays fixed while their colour follows the market.
  if (label->textStyle().color != style.color) label->setTextStyle(style);
  if (label->text() != text) label->setText(text);
}

// A value that changes many times a second: the label is held at exactly
// the size its layout gives it (its size hint, at least `floor`), so a new
// text asks the window for a new layout only when it needs another size.
// Its cell must be its size hint (the label sits left-aligned in a column,
// or beside a stretch in a row).
void setLiveShown(ZrLabel* label, const QString& text, const ZrTextStyle& style, QSize floor = {}) {
  // The text goes in first, so that the hints read below belong to the new text and not to the one
  // it replaces.
  setShown(label, text, style);
  // expandedTo takes the larger width and the larger height separately: a hint of 80x20 with a
  // floor of 120x0 gives 120x20.
  const QSize size = label->sizeHint().expandedTo(label->minimumSizeHint()).expandedTo(floor);
  // setFixedSize sets both the minimum and the maximum, hence the test of both. While the size
  // stays the same nothing is set, and the window is not asked for a new layout.
  if (label->minimumSize() != size || label->maximumSize() != size) label->setFixedSize(size);
}

// A clickable row (the switcher trigger): a button that reads as what it
// shows (the pair), its accessible press being the click.
class TapArea : public QWidget, public ZrAccessibleControl {
 public:
  // The callback is called without a check by the mouse, the keyboard and the accessible press, so
  // it must not be empty.
  TapArea(std::function<void()> onTap, QWidget* parent) : QWidget(parent), _onTap(std::move(onTap)) {
    zrAccessibleInstall();
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
  }
  QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
  void accessiblePress() override { _onTap(); }

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override {
    // Acts on release, and only with the pointer still inside, so a press can be called off by
    // dragging away before letting go.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) _onTap();
  }
  void keyPressEvent(QKeyEvent* e) override {
    // Other keys go to QWidget, which leaves them unaccepted, so they travel up to the parents.
    // That is how Escape pressed here can still reach the page's own keyPressEvent and go back.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Space) _onTap();
    else QWidget::keyPressEvent(e);
  }

 private:
  std::function<void()> _onTap;
};

// An icon button of the header: a painted glyph, dimmed while disabled.
class GlyphButton : public QToolButton {
 public:
  GlyphButton(DetailGlyph glyph, const QString& tip, QWidget* parent) : QToolButton(parent), _glyph(glyph) {
    setToolTip(tip);
    // The button paints a glyph and has no text, so the tip doubles as the name a screen reader
    // speaks.
    setAccessibleName(tip);
    setFixedSize(36, 36);
    // With auto-raise on, QToolButton repaints when the pointer enters or leaves, which brings the
    // hover disc of paintEvent in and out.
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  // Replaces the QToolButton drawing altogether: the style adds no frame, pressed look or focus
  // mark, so whatever state should be visible has to be painted here.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    if (underMouse() && isEnabled()) {
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(Qt::NoPen);
      p.setBrush(withOpacity(ZrColors::surfaceHigh, 0.8));
      // Drawn one pixel inside the edge, so the smoothed rim of the circle is not cut off by the
      // widget's bounds.
      p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
    const QColor c = isEnabled() ? argb(ZrColors::text) : argb(ZrColors::outline);
    // An 18 pixel glyph in the 36 pixel button: (36 - 18) / 2 = 9 on each side centres it.
    paintDetailGlyph(p, _glyph, QRectF(9, 9, 18, 18), c);
  }

 private:
  DetailGlyph _glyph;
};

// The padding belongs to the card, so content passed in should keep zero margins of its own, as
// the tiles and boxes below do, or the two add up.
ZrCard* cardOf(QWidget* child, QMargins padding = {14, 14, 14, 14}) {
  ZrCard::Options o;
  o.padding = padding;
  return new ZrCard(child, o);
}

}  // namespace

// ---- formats ---------------------------------------------------------------------

QString MarketDetailPage::formatPrice(double x) {
  // From 1000 on the "$" is put in front here; below that fmtPrice is asked for it through its
  // second argument, so the sign must not be added again.
  return x >= 1000 ? QStringLiteral("$") + ZrData::fmtComma(x) : fmtPrice(x, true);
}
QString MarketDetailPage::formatNum(double x) { return x >= 1000 ? ZrData::fmtComma(x) : fmtPrice(x); }
QString MarketDetailPage::formatSize(double x) { return x >= 1000 ? ZrData::fmtComma(x) : fmtQty(x); }
QString MarketDetailPage::formatZh(double x) { return usdWanYi(x); }
QString MarketDetailPage::formatChange(double d) {
  // The sign before the "$", cents from a dollar on: "+$1,000.00", "-$413.30".
  const double a = std::fabs(d);
  // Works on the absolute value, so the minus never lands between the "$" and the digits. A change
  // of exactly zero is written with a plus.
  const QString digits = a >= 1 ? QStringLiteral("$") + ZrData::fmtComma(a) : fmtPrice(a, true);
  return (d >= 0 ? QStringLiteral("+") : QStringLiteral("-")) + digits;
}
QString MarketDetailPage::formatClock(qint64 ms) {
  if (ms < 1) return QStringLiteral("--:--:--");
  // Trades come many to a second: the local time of a second is worked out
  // once (each conversion consults the time zone).
  static qint64 second = -1;
  static QString shown;
  // The cache holds one second: 1500 and 1999 both divide to 1 and share a string, 2000 gives 2
  // and converts anew. The starting value -1 can't match, since ms is at least 1 here and the
  // quotient at least 0.
  if (ms / 1000 != second) {
    second = ms / 1000;
    shown = QDateTime::fromMSecsSinceEpoch(ms).toLocalTime().toString(QStringLiteral("HH:mm:ss"));
  }
  return shown;
}

// ---- construction -------------------------------------------------------------------

MarketDetailPage::MarketDetailPage(QString instId, QString symbol, QWidget* parent)
    : QWidget(parent), _instId(std::move(instId)), _symbol(std::move(symbol)) {
  setObjectName(QStringLiteral("MarketDetailPage"));
  QVBoxLayout* body = buildScreenFrame(this, QString());
  // The frame has to exist first, because the header goes into the app bar found in it by object
  // name. _refreshHeader uses the labels and buttons made there without a check, so this must also
  // come before the first redraw.
  if (auto* bar = findChild<QWidget*>(QStringLiteral("appBar"))) _buildHeader(bar);

  auto* centre = new QHBoxLayout;
  centre->setContentsMargins(0, 0, 0, 0);
  auto* content = new QWidget(this);
  // Past 1040 pixels the content stops growing, and the layout leaves the rest of a wide window
  // empty at its sides.
  content->setMaximumWidth(1040);
  centre->addWidget(content, 1);
  body->addLayout(centre, 1);
  auto* col = new QVBoxLayout(content);
  col->setContentsMargins(16, 4, 16, 0);
  col->setSpacing(12);

  // Price row.
  auto* priceRow = new QHBoxLayout;
  priceRow->setSpacing(12);
  _price = new ZrLabel(QStringLiteral("--"), ZrText::display(30, {.weight = 700}), content);
  _price->setObjectName(QStringLiteral("lastPrice"));
  // The same floor _refreshHeader passes to setLiveShown, which fixes the size from then on. It
  // keeps the badge beside it from shifting while the price is narrower than this.
  _price->setMinimumWidth(kPriceMinWidth);
  priceRow->addWidget(_price);
  _badge = new ChangeBadge(content);
  priceRow->addWidget(_badge, 0, Qt::AlignVCenter);
  priceRow->addStretch(1);
  // Shown while the figures are not live: the feed is down, or the
  // exchange refused the instrument.
  _liveNote = new ZrLabel(QString(), ZrText::sans({.color = argb(ZrColors::warning), .size = 12}), content);
  _liveNote->setObjectName(QStringLiteral("liveNote"));
  _liveNote->hide();
  priceRow->addWidget(_liveNote, 0, Qt::AlignVCenter);
  col->addLayout(priceRow);

  // Statistics.
  auto* stats = new QGridLayout;
  stats->setHorizontalSpacing(10);
  stats->setVerticalSpacing(10);
  // The order is a contract with _refreshHeader, which fills _statValues by index: 0 high, 1 low,
  // 2 change, 3 turnover.
  const char* statKeys[] = {"mktd_high_24h", "mktd_low_24h", "mktd_change_24h", "mktd_turnover_24h"};
  for (int i = 0; i < 4; ++i) {
    auto* tile = new QWidget;
    auto* tl = new QVBoxLayout(tile);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->setSpacing(4);
    tl->addWidget(new ZrLabel(zr::tr(QString::fromLatin1(statKeys[i])),
                              ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 12}), tile));
    auto* value = new ZrLabel(QStringLiteral("--"), ZrText::mono(14, {.weight = 700}), tile);
    value->setObjectName(QStringLiteral("statValue"));
    tl->addWidget(value, 0, Qt::AlignLeft);  // its text's width, at the left as before
    _statValues.append(value);
    // Two tiles to a row: index 2 lands at row 1, column 0, and index 3 to its right.
    stats->addWidget(cardOf(tile, {12, 10, 12, 10}), i / 2, i % 2);
  }
  col->addLayout(stats);

  // Open interest (swaps, once loaded).
  auto* oi = new QWidget;
  auto* oiRow = new QHBoxLayout(oi);
  oiRow->setContentsMargins(0, 0, 0, 0);
  oiRow->setSpacing(8);
  oiRow->addWidget(new GlyphWidget(DetailGlyph::Bars, 16, argb(ZrColors::cyan), oi));
  oiRow->addWidget(new ZrLabel(zr::tr(QStringLiteral("mktd_open_interest")),
                               ZrText::sans({.size = 13, .weight = 600}), oi));
  oiRow->addStretch(1);
  _oiValue = new ZrLabel(QString(), ZrText::mono(14, {.weight = 700}), oi);
  oiRow->addWidget(_oiValue);
  _oiCard = cardOf(oi, {14, 10, 14, 10});
  _oiCard->setObjectName(QStringLiteral("openInterestCard"));
  _oiCard->hide();
  col->addWidget(_oiCard);

  // Tab bar.
  auto* tabBar = new QHBoxLayout;
  tabBar->setSpacing(20);
  auto* group = new QButtonGroup(this);
  // A tab's position here is its button id, its index in _tabButtons and its page in _tabStack.
  // The three widgets added to the stack below must therefore follow the same order.
  const char* tabKeys[] = {"mktd_tab_kline", "mktd_tab_orderbook", "mktd_tab_trades"};
  for (int i = 0; i < 3; ++i) {
    auto* b = new QPushButton(zr::tr(QString::fromLatin1(tabKeys[i])), content);
    b->setCheckable(true);
    b->setAutoExclusive(true);  // read as one of a set, with its selected state
    b->setCursor(Qt::PointingHandCursor);
    b->setFont(ZrText::sans({.size = 14, .weight = 600}).font());
    b->setStyleSheet(QStringLiteral(
        "QPushButton{color:%1;background:transparent;border:none;border-bottom:2px solid "
        "transparent;padding:8px 2px;}QPushButton:checked{color:%2;border-bottom:2px solid %3;}")
        .arg(cssColor(ZrColors::textSecondary), cssColor(ZrColors::text), cssColor(ZrColors::accent)));
    group->addButton(b, i);
    tabBar->addWidget(b);
    _tabButtons.append(b);
  }
  tabBar->addStretch(1);
  col->addLayout(tabBar);
  _tabStack = new QStackedWidget(content);
  _tabStack->addWidget(_buildKlineTab());
  _tabStack->addWidget(_buildBookTab());
  _tabStack->addWidget(_buildTradesTab());
  col->addWidget(_tabStack, 1);
  // A tab's turning on selects it: a click, the arrows and an assistive
  // toggle alike.
  connect(group, &QButtonGroup::idToggled, this, [this](int id, bool on) {
    if (on) selectTab(id);
  });
  // Called after the connection is made and all pages are in the stack; it also checks the first
  // button, which starts out unchecked like the others.
  selectTab(0);

  // Must exist before the live subscription and the loads start: _markDirty and _flushRedraw use
  // this timer without a null check.
  _redrawTimer = new QTimer(this);
  _redrawTimer->setSingleShot(true);
  // A coarse timer may fire up to 5 % early, which is a frame too many a second.
  _redrawTimer->setTimerType(Qt::PreciseTimer);
  connect(_redrawTimer, &QTimer::timeout, this, &MarketDetailPage::_flushRedraw);

  // The two direction colours go into the header, chart, book, trades and extras alike, so a new
  // preference marks the lot.
  connect(&ColorPref::instance(), &ColorPref::changed, this, [this] { _markDirty(0xFF); });
  connect(&LiveActivityService::instance().changes(), &IntNotifier::changed, this,
          [this] { _watchButton->update(); });

  // Start, in this order.
  _subscribeLive();
  (void)_fillOnce();
  _refillTimer = new QTimer(this);
  _refillTimer->setInterval(kRefillPeriodMs);
  connect(_refillTimer, &QTimer::timeout, this, &MarketDetailPage::_refillCheck);
  _refillTimer->start();
  (void)_loadCandles();
  if (isSwap()) _startExtras();
  // Draws the first state at once instead of leaving it to the timer, so the page opens with its
  // placeholders and hidden cards already in order.
  _markDirty(0xFF);
  _flushRedraw();
}

MarketDetailPage::~MarketDetailPage() {
  // The child widgets and timers are deleted later, by the base class destructors. Cutting the
  // live pushes first means none of them can call into a page whose own members are already gone.
  _disconnectLive();
  _refillTimer->stop();
  // This timer isn't made in the constructor, so it may still be null here, as
  // imbalanceTimerRunning also allows for.
  if (_imbalanceTimer) _imbalanceTimer->stop();
}

void MarketDetailPage::setClock(Clock clock) {
  // The parameter is empty after the move, so the card is given the member. The card has its own
  // setter and must be told again whenever the page's clock is replaced.
  _clock = std::move(clock);
  if (_funding) _funding->setClock(_clock);
}

void MarketDetailPage::_buildHeader(QWidget* bar) {
  auto* layout = qobject_cast<QHBoxLayout*>(bar->layout());
  if (!layout) return;
  if (auto* title = bar->findChild<QWidget*>(QStringLiteral("appBarTitle"))) {
    // removeWidget ends the layout's hold on the title but leaves it a visible child of the bar,
    // so it is hidden as well; otherwise it would stay painted where it was, under the switcher.
    layout->removeWidget(title);
    title->hide();
  }
  _trigger = new TapArea([this] { (void)_openSwitcher(); }, bar);
  _trigger->setObjectName(QStringLiteral("switcherTrigger"));
  _trigger->setAccessibleDescription(zr::tr(QStringLiteral("a11y_switch_pair")));
  auto* t = new QHBoxLayout(_trigger);
  t->setContentsMargins(4, 0, 4, 0);
  // No spacing, so the symbol and the "/USDT" text that follows it read as one word although they
  // are two labels in different styles.
  t->setSpacing(0);
  _symbolLabel = new ZrLabel(_symbol, ZrText::sans({.size = 18, .weight = 700}), _trigger);
  t->addWidget(_symbolLabel);
  // Left empty because _refreshHeader writes it: the text depends on whether the instrument is a
  // swap, which can change when the pair is switched.
  _kindLabel = new ZrLabel(QString(), ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 13}), _trigger);
  t->addWidget(_kindLabel);
  t->addSpacing(4);
  t->addWidget(new GlyphWidget(DetailGlyph::ChevronDown, 16, argb(ZrColors::textSecondary), _trigger));
  layout->addWidget(_trigger);
  // Takes up the free width, holding the switcher at the left and the three buttons at the right.
  layout->addStretch(1);
  _aiButton = new GlyphButton(DetailGlyph::Ai, zr::tr(QStringLiteral("ai_analysis")), bar);
  _aiButton->setObjectName(QStringLiteral("aiButton"));
  connect(_aiButton, &QToolButton::clicked, this, &MarketDetailPage::_openAiReport);
  _watchButton = new GlyphButton(DetailGlyph::Watch, zr::tr(QStringLiteral("live_watch")), bar);
  _watchButton->setObjectName(QStringLiteral("watchButton"));
  connect(_watchButton, &QToolButton::clicked, this, [this] { (void)_toggleWatch(); });
  _shareButton = new GlyphButton(DetailGlyph::Share, zr::tr(QStringLiteral("share")), bar);
  _shareButton->setObjectName(QStringLiteral("shareButton"));
  connect(_shareButton, &QToolButton::clicked, this, [this] { (void)_shareCard(); });
  layout->addWidget(_aiButton);
  layout->addWidget(_watchButton);
  layout->addWidget(_shareButton);
}

QWidget* MarketDetailPage::_buildKlineTab() {
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setFocusPolicy(Qt::NoFocus);  // its chips take the keyboard, not the area
  auto* inner = new QWidget;
  auto* col = new QVBoxLayout(inner);
  col->setContentsMargins(0, 8, 0, 16);
  col->setSpacing(12);

  auto* chartBox = new QWidget;
  auto* cb = new QVBoxLayout(chartBox);
  cb->setContentsMargins(0, 0, 0, 0);
  cb->setSpacing(10);
  auto* titleRow = new QHBoxLayout;
  titleRow->setSpacing(6);
  titleRow->addWidget(new ZrLabel(zr::tr(QStringLiteral("mktd_kline_trend")),
                                  ZrText::sans({.size = 14, .weight = 600}), chartBox));
  titleRow->addStretch(1);
  for (const QString& b : kBars) {
    auto* chip = new QPushButton(b, chartBox);
    chip->setCheckable(true);
    // Auto-exclusion works among the buttons of one parent. The chips share chartBox, so another
    // auto-exclusive button placed there would join their set.
    chip->setAutoExclusive(true);
    chip->setCursor(Qt::PointingHandCursor);
    chip->setFont(ZrText::mono(12, {.weight = 600}).font());
    chip->setStyleSheet(QStringLiteral(
        "QPushButton{color:%1;background:%2;border:1px solid rgba(43,46,58,153);"
        "border-radius:6px;padding:4px 10px;}QPushButton:checked{color:%3;"
        "background:rgba(46,92,255,46);border:1px solid rgba(184,195,255,179);}")
        .arg(cssColor(ZrColors::textSecondary), cssColor(ZrColors::surface), cssColor(ZrColors::white)));
    // A change of chip emits twice, off for the old one and on for the new one; acting on the
    // latter alone gives one selection per change.
    connect(chip, &QPushButton::toggled, this, [this, b](bool on) {
      if (on) _selectBar(b);
    });
    titleRow->addWidget(chip);
    _chips.append(chip);
  }
  cb->addLayout(titleRow);
  _chartStack = new QStackedWidget(chartBox);
  // The spinner, the empty note and the chart take turns in a box of one height, so the funding
  // card below does not jump when a load ends.
  _chartStack->setFixedHeight(kChartHeight);
  auto* spinBox = new QWidget;
  auto* sl = new QVBoxLayout(spinBox);
  sl->addWidget(new ZrSpinner(22), 0, Qt::AlignCenter);
  _chartSpinner = spinBox;
  _noChart = new ZrLabel(zr::tr(QStringLiteral("mktd_no_kline")),
                         ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 13}));
  _noChart->setAlignment(Qt::AlignCenter);
  // The page owns the visible window and the view reports scaling back through this callback. What
  // the view shows next arrives with the painter set in _refreshChart.
  _chart = new CandleChartView([this](double s, double dx, double w) { _onChartScale(s, dx, w); });
  _chartStack->addWidget(_chartSpinner);
  _chartStack->addWidget(_noChart);
  _chartStack->addWidget(_chart);
  cb->addWidget(_chartStack);
  col->addWidget(cardOf(chartBox));

  _funding = new FundingCountdownCard;
  // Hands over the clock the page holds at this moment; a later one reaches the card through
  // setClock.
  _funding->setClock(_clock);
  auto* fundingCard = cardOf(_funding, {0, 0, 0, 0});
  fundingCard->setObjectName(QStringLiteral("fundingCardBox"));
  col->addWidget(fundingCard);
  col->addStretch(1);
  scroll->setWidget(inner);
  return scroll;
}

QWidget* MarketDetailPage::_buildBookTab() {
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setFocusPolicy(Qt::NoFocus);  // the book takes the keyboard, not the area
  auto* inner = new QWidget;
  auto* col = new QVBoxLayout(inner);
  col->setContentsMargins(0, 8, 0, 16);
  col->setSpacing(12);
  _imbalance = new ImbalanceCard;
  // Stays hidden until _refreshExtras finds a bid ratio, so no empty figures are shown.
  _imbalance->hide();
  col->addWidget(_imbalance);

  auto* book = new QWidget;
  auto* bl = new QVBoxLayout(book);
  bl->setContentsMargins(0, 0, 0, 0);
  bl->setSpacing(6);
  // This label and the titles with the book below it are alternatives: _refreshBook shows one or
  // the other, depending on whether there are any levels.
  _bookWaiting = new ZrLabel(zr::tr(QStringLiteral("mktd_waiting_orderbook")),
                             ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 13}), book);
  _bookWaiting->setAlignment(Qt::AlignCenter);
  _bookWaiting->setMinimumHeight(80);
  bl->addWidget(_bookWaiting);
  _bookTitles = new QWidget(book);
  auto* titles = new QHBoxLayout(_bookTitles);
  titles->setContentsMargins(6, 0, 6, 0);
  titles->addWidget(new ZrLabel(zr::tr(QStringLiteral("mktd_price_usdt")),
                                ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 12}), _bookTitles));
  titles->addStretch(1);
  _bookAmountTitle = new ZrLabel(QString(), ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 12}), _bookTitles);
  titles->addWidget(_bookAmountTitle);
  bl->addWidget(_bookTitles);
  _book = new OrderBookView(book);
  bl->addWidget(_book);
  ZrCard* bookCard = cardOf(book);
  // The view is told the colour it lies on. It is read from the finished card, not repeated here,
  // so the two cannot drift apart when the card's colour changes.
  _book->setBackground(bookCard->options().color);
  _bookCard = bookCard;
  col->addWidget(_bookCard);
  col->addStretch(1);
  scroll->setWidget(inner);
  return scroll;
}

QWidget* MarketDetailPage::_buildTradesTab() {
  auto* box = new QWidget;
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(0, 8, 0, 0);
  col->setSpacing(6);
  auto* titles = new QHBoxLayout;
  titles->setContentsMargins(4, 0, 4, 0);
  auto* timeTitle = new ZrLabel(zr::tr(QStringLiteral("mktd_time")),
                                ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 12}), box);
  auto* priceTitle = new ZrLabel(zr::tr(QStringLiteral("mktd_price_usdt")),
                                 ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 12}), box);
  priceTitle->setAlignment(Qt::AlignHCenter);
  _tradesAmountTitle = new ZrLabel(QString(), ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 12}), box);
  _tradesAmountTitle->setAlignment(Qt::AlignRight);
  // The three titles get equal stretch, so each takes a third of the width whatever its text or
  // language.
  titles->addWidget(timeTitle, 1);
  titles->addWidget(priceTitle, 1);
  titles->addWidget(_tradesAmountTitle, 1);
  col->addLayout(titles);
  auto* divider = new QWidget(box);
  divider->setFixedHeight(1);
  // A plain widget paints no background by itself. With this set, Qt fills it from the palette's
  // Window role, which is why that role is the one changed below.
  divider->setAutoFillBackground(true);
  QPalette pal = divider->palette();
  pal.setColor(QPalette::Window, withOpacity(ZrColors::outlineVariant, 0.5));
  divider->setPalette(pal);
  col->addWidget(divider);
  _tradesWaiting = new ZrLabel(zr::tr(QStringLiteral("mktd_waiting_trades")),
                               ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 13}), box);
  _tradesWaiting->setAlignment(Qt::AlignCenter);
  _tradesWaiting->setMinimumHeight(80);
  col->addWidget(_tradesWaiting);
  // The scroll area holds just the list, so the column titles and the divider above stay in place
  // while the trades scroll.
  _tradesScroll = new QScrollArea(box);
  _tradesScroll->setFocusPolicy(Qt::NoFocus);  // the trades list takes the keyboard
  _tradesScroll->setWidgetResizable(true);
  _tradesScroll->setFrameShape(QFrame::NoFrame);
  _tradesView = new TradesView;
  _tradesScroll->setWidget(_tradesView);
  col->addWidget(_tradesScroll, 1);
  col->addStretch(0);
  return box;
}

void MarketDetailPage::selectTab(int index) {
  // Checking a button emits idToggled, which calls this method again with the same index. The
  // second pass finds the page and the buttons already set and changes nothing, so the loop ends
  // there.
  _tabStack->setCurrentIndex(index);
  // An exclusive group refuses to uncheck its current button directly; the old tab goes off when
  // the new one is checked.
  for (int i = 0; i < _tabButtons.size(); ++i) _tabButtons[i]->setChecked(i == index);
}

void MarketDetailPage::keyPressEvent(QKeyEvent* event) {
  if (event->key() != Qt::Key_Escape) return QWidget::keyPressEvent(event);
  popScreen(this);  // as the back arrow
}

void MarketDetailPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Draws what is still marked before the page is seen, without waiting for the timer. With
  // nothing marked it returns early and counts no redraw.
  _flushRedraw();
}

// ---- derived values -----------------------------------------------------------------

double MarketDetailPage::turnover() const { return board::turnoverOf(_instId, _vol24h, _lastPrice); }

// The factor from a quoted size to coins: 1 for spot, the contract value for a swap. It is empty
// while the feed has no such value; sizes then stay in contracts and _refreshHeader changes the
// column titles to say so.
std::optional<double> MarketDetailPage::coinsPerSize() const {
  if (!isSwap()) return 1.0;
  return _lease.feed().contractValue(_instId);
}

double MarketDetailPage::changePercent() const {
  // With no opening price yet the result is 0, which also avoids dividing by zero. An open of 200
  // and a last price of 210 give 10 / 200 * 100 = 5.
  return _open24h > 0 ? (_lastPrice - _open24h) / _open24h * 100 : 0;
}

QColor MarketDetailPage::directionColor() const {
  // Zero counts as up, so the up colour is also what shows while the opening price is unknown.
  return changePercent() >= 0 ? ColorPref::instance().upColor() : ColorPref::instance().downColor();
}

int MarketDetailPage::chartStartIndex() const {
  const int n = int(_candles.size());
  // A count below 1 means no window has been chosen, so the chart starts at the first candle. The
  // test for an empty list must come before the clamp, whose upper bound would otherwise be -1,
  // below its lower one.
  if (_viewCount < 1 || n == 0) return 0;
  // The start is kept as a fraction and rounded for drawing: with 100 candles, 99.7 rounds to 100
  // and is held at 99, the last index.
  return std::clamp(int(std::lround(_viewStart)), 0, n - 1);
}

int MarketDetailPage::chartViewCount() const {
  const int n = int(_candles.size());
  if (_viewCount < 1 || n == 0) return n;
  // A window may be wider than the data after a reload with fewer candles: 80 wanted out of 50
  // gives 50.
  return std::clamp(_viewCount, 1, n);
}

bool MarketDetailPage::imbalanceTimerRunning() const {
  return _imbalanceTimer && _imbalanceTimer->isActive();
}

// ---- redraws -----------------------------------------------------------------------------

void MarketDetailPage::_markDirty(int parts) {
  // Requests add up as bits, so several pushes within a frame end in one redraw covering all their
  // parts. If the timer is already running, it will pick up the new bits.
  _dirty |= parts;
  if (_redrawTimer->isActive()) return;
  // At most one redraw per frame of a 60 Hz screen, however fast the pushes
  // come: 17 ms apart, since the clock counts whole milliseconds and 16 ms
  // would allow 62 a second.
  constexpr qint64 kFrameMs = 17;
  const qint64 since = frameClock().elapsed() - _lastRedrawAt;
  // A redraw 5 ms ago leaves a wait of 12 ms. One 40 ms ago would give -23, which is held at 0:
  // the redraw then runs on the next turn of the event loop, not inside this call.
  _redrawTimer->start(int(std::clamp<qint64>(kFrameMs - since, 0, kFrameMs)));
}

void MarketDetailPage::_flushRedraw() {
  // The constructor and showEvent call this directly, so a pending shot is cancelled; it would
  // have nothing left to draw.
  _redrawTimer->stop();
  const int parts = _dirty;
  // Cleared before the refreshes run, so a part marked during one of them is kept for the next
  // frame instead of being wiped at the end.
  _dirty = 0;
  if (!parts) return;
  _lastRedrawAt = frameClock().elapsed();
  ++_redraws;
  if (parts & Header) _refreshHeader();
  if (parts & Chart) _refreshChart();
  if (parts & Book) _refreshBook();
  if (parts & Trades) _refreshTrades();
  if (parts & Extras) _refreshExtras();
}

void MarketDetailPage::_refreshHeader() {
  const QColor up = ColorPref::instance().upColor();
  const QColor down = ColorPref::instance().downColor();
  const QColor dir = directionColor();
  if (_symbolLabel->text() != _symbol) _symbolLabel->setText(_symbol);
  const QString kind = QStringLiteral("/USDT ") +
                       zr::tr(isSwap() ? QStringLiteral("mktd_perp") : QStringLiteral("mktd_spot"));
  if (_kindLabel->text() != kind) _kindLabel->setText(kind);
  // A price of zero or less stands for "not known yet" and shows as dashes; the high, low, open
  // and turnover below follow the same rule.
  setLiveShown(_price, _lastPrice > 0 ? formatPrice(_lastPrice) : QStringLiteral("--"),
               ZrText::display(30, {.color = dir, .weight = 700}), QSize(kPriceMinWidth, 0));
  const double pct = changePercent();
  _badge->setValue(ZrDataFmt::fmtSignedPct(pct, 2), dir);
  const auto stat = [this](int i, const QString& text, const QColor& c) {
    setLiveShown(_statValues[i], text, ZrText::mono(14, {.color = c, .weight = 700}));
  };
  stat(0, _high24h > 0 ? formatPrice(_high24h) : QStringLiteral("--"), up);
  stat(1, _low24h > 0 ? formatPrice(_low24h) : QStringLiteral("--"), down);
  const double d = _lastPrice - _open24h;
  stat(2, _open24h > 0 ? formatChange(d) : QStringLiteral("--"), d >= 0 ? up : down);
  // The local variable hides the method of the same name, hence the explicit this.
  const double turnover = this->turnover();
  stat(3, turnover > 0 ? formatZh(turnover) : QStringLiteral("--"), argb(ZrColors::text));
  // Depends on the candles as well as the price, so a change to _candles has to mark the Header
  // part too, not just Chart.
  _shareButton->setEnabled(!_candles.isEmpty() && _lastPrice > 0);
  // Sizes in coins where they can be, else named as contracts, never
  // contracts under a coin's name.
  const QString amount = coinsPerSize()
                             ? zr::tr(QStringLiteral("mktd_amount")).replace(QStringLiteral("{symbol}"), _symbol)
                             : zr::tr(QStringLiteral("mktd_amount_cont"));
  // Both amount titles are set together here and nowhere else in this layout, so comparing one of
  // them is enough.
  if (_bookAmountTitle->text() != amount) {
    _bookAmountTitle->setText(amount);
    _tradesAmountTitle->setText(amount);
  }
  const TickerWs& feed = _lease.feed();
  // A refusal concerns this instrument and takes precedence over a stale feed, so its note stays
  // even when both are true.
  const QString note = feed.isRefused(_instId) ? zr::tr(QStringLiteral("mktd_no_live"))
                       : feed.isStale()        ? zr::tr(QStringLiteral("mkt_feed_stale"))
                                               : QString();
  if (_liveNote->text() != note) _liveNote->setText(note);
  _liveNote->setVisible(!note.isEmpty());
}

void MarketDetailPage::_refreshChart() {
  // Checking the chip of the current interval emits toggled, and so calls _selectBar with the
  // value _bar already has.
  for (QAbstractButton* chip : _chips) chip->setChecked(chip->text() == _bar);
  // Tested before the empty list, so a load in progress shows the spinner and not the note that
  // there is no chart.
  if (_candlesLoading) {
    _chartStack->setCurrentWidget(_chartSpinner);
    return;
  }
  if (_candles.isEmpty()) {
    _chartStack->setCurrentWidget(_noChart);
    return;
  }
  _chartStack->setCurrentWidget(_chart);
  // The painter is given the last price, colours and window as they are now. A change to any of
  // these appears only after Chart is marked again.
  _chart->setPainter(ZrCandlePainter(_candles, _lastPrice, _bar, ColorPref::instance().upColor(),
                                     ColorPref::instance().downColor(), argb(kGrid), argb(kAxisText),
                                     chartStartIndex(), chartViewCount()));
}

void MarketDetailPage::_refreshBook() {
  // One side is enough to show the book; the waiting note returns only when both are empty.
  const bool empty = _asks.isEmpty() && _bids.isEmpty();
  _bookWaiting->setVisible(empty);
  _bookTitles->setVisible(!empty);
  _book->setVisible(!empty);
  if (empty) return;
  const double unit = coinsPerSize().value_or(1);
  // Spot sizes, and contracts of unknown or unit value, go through as they are, which spares
  // copying the lists on each redraw.
  if (unit == 1) {
    _book->setBook(_bids, _asks, _lastPrice, directionColor(), ColorPref::instance().upColor(),
                   ColorPref::instance().downColor());
    return;
  }
  // The levels are taken by value, so the scaling works on a copy. The members must keep their
  // original sizes, or each redraw would multiply them again.
  const auto inCoins = [unit](QList<BookLevel> levels) {
    // With a contract value of 0.1, a level of 30 contracts becomes 3 coins.
    for (BookLevel& l : levels) l.size *= unit;
    return levels;
  };
  _book->setBook(inCoins(_bids), inCoins(_asks), _lastPrice, directionColor(), ColorPref::instance().upColor(),
                 ColorPref::instance().downColor());
}

void MarketDetailPage::_refreshTrades() {
  const bool empty = _trades.isEmpty();
  _tradesWaiting->setVisible(empty);
  _tradesScroll->setVisible(!empty);
  const double unit = coinsPerSize().value_or(1);
  if (unit == 1) {
    _tradesView->setTrades(_trades, ColorPref::instance().upColor(), ColorPref::instance().downColor());
    return;
  }
  // Scaled in a copy for the same reason as the book: _trades keeps the sizes as they came, and a
  // contract value learnt later applies to the whole list on the next redraw.
  QList<TradePush> trades = _trades;
  for (TradePush& t : trades) t.size *= unit;
  _tradesView->setTrades(trades, ColorPref::instance().upColor(), ColorPref::instance().downColor());
}

void MarketDetailPage::_refreshExtras() {
  // Without a value the old text may remain, since the next line hides the card that holds it.
  if (_openInterest) _oiValue->setText(formatZh(*_openInterest));
  _oiCard->setVisible(_openInterest.has_value());
  // The widget around the funding view is shown or hidden, not the view itself, so that a spot
  // pair leaves no empty card behind.
  if (QWidget* box = _funding->parentWidget()) box->setVisible(isSwap());
  _funding->setValues(_fundingRate, _nextFundingTime, ColorPref::instance().upColor(),
                      ColorPref::instance().downColor());
  // The optional decides visibility and guards the read below; the two dollar sums are shown only
  // together with the ratio.
  _imbalance->setVisible(_bidRatio.has_value());
  if (_bidRatio) _imbalance->setValues(*_bidRatio, _bidsUsd, _asksUsd);
}

}  // namespace zr
