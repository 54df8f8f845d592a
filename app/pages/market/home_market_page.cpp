/*
 * Builds the market home screen: headline figures, category chips, a sort bar, a live list of
 * contracts and a sector heat map. Loads, pushes and user choices change plain state (_rows,
 * _pushed, _vitals, _category, _sortMode) and then ask for a redraw through one short timer;
 * _redraw turns that state into widgets. Loads are coroutines on the page's thread that hold a
 * QPointer to the page and test it after a wait before they touch members. The list load must
 * store its rows before it subscribes to pushes or asks for sparklines and missing sector coins,
 * since those steps look rows up by instId. Rows and heat tiles paint themselves, and a row
 * repaints only the columns whose values differ.
 */
#include "pages/market/home_market_page.h"

#include "core/color_pref.h"
#include "core/format.h"
#include "core/tr.h"
#include "frame/routes.h"
#include "pages/market/market_row_list.h"
#include "pages/market/market_widgets.h"
#include "services/market/zr_data.h"
#include "ui/coin_icon.h"
#include "ui/pull_refresh_list.h"
#include "ui/text_stamps.h"
#include "ui/theme.h"
#include "ui/zr_card.h"
#include "ui/zr_glow_dot.h"
#include "ui/zr_icon.h"
#include "ui/zr_skeleton.h"
#include "ui/zr_sparkline.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <vector>

namespace zr {

using board::RowData;

namespace {

constexpr QRgb kRiseBadge = 0xFF007E49;   // one-off: behind a rising row's change badge (at 30 %)
constexpr QRgb kFallBadge = 0xFF93000A;   // one-off: behind a falling row's change badge (at 40 %)
constexpr QRgb kChipText = 0xFFC4C5D9;    // one-off: labels of the idle category chips

ZrTextStyle marketCaption(qreal size = 12) {
  return ZrText::sans({.color = argb(ZrColors::textSecondary), .size = size});
}

// Asks the preference on each call and keeps nothing, so a painted row picks up a changed colour
// choice at its next paint.
QColor dirColor(bool positive) {
  return positive ? ColorPref::instance().upColor() : ColorPref::instance().downColor();
}

// One list row, painted whole (a push changes its texts many times a second,
// and painting them costs no layout pass); only the coin icon is a child.
class RowView : public QWidget {
 public:
  // The icon position, the column boxes and the fixed height all derive from this value.
  static constexpr int kHeight = 58;

  // Stores the first values but not the row's place: stripe and divider stay at their defaults
  // until setRow is called, which _redraw does for each shown row right after creating the views.
  explicit RowView(const RowData& row) : _row(row) {
    setObjectName(QStringLiteral("row_") + row.instId);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The row fills its whole rectangle: nothing under it is painted again.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Vertically centred: (58 - 36) / 2 = 11. The icon ends at x = 50, and the texts begin at x =
    // 60.
    auto* icon = new CoinIcon(row.symbol, 36, this);
    icon->setGeometry(14, (kHeight - 36) / 2, 36, 36);
  }

  // Takes the new values and marks for repaint only the strips that differ. At a width of 404 the
  // strips are names 56 to 168, price and note 168 to 266, and trend from 266 to the edge. They
  // meet without overlapping, so a price change does not make paintEvent draw the names again.
  void setRow(const RowData& row, bool even, bool isLast) {
    const bool samePlace = even == _even && isLast == _last;
    // Only the columns whose texts changed are painted again (a push mostly
    // moves the price and the change); the coin icon never changes.
    const bool names = row.symbol != _row.symbol || row.vol != _row.vol;
    // The direction colours the note, the badge and the sparkline, so a change of it repaints all
    // three even when their texts are equal.
    const bool direction = row.positive != _row.positive || row.hasChange != _row.hasChange;
    const bool price = row.price != _row.price;
    const bool note = direction || row.note != _row.note;
    const bool sparkChanged = row.spark != _row.spark;
    const bool trend = direction || row.delta != _row.delta || sparkChanged;
    // Must be read before _row is replaced: the badge width follows from the delta text, and the
    // old extent is needed to erase a sparkline that moves.
    const qreal oldTrendLeft = trendLeft();
    _row = row;
    _even = even;
    _last = isLast;
    // A different stripe colour or divider touches the whole width, so the column strips are not
    // enough here.
    if (!samePlace) {
      update();
      return;
    }
    const Columns c = columns();
    const qreal half = kGap / 2;
    // Starts at 56, four pixels before the text at 60, which matches the margin that paintEvent
    // adds when it tests whether a box is needed. The icon to the left is left alone.
    if (names) update(QRectF(56, 0, c.c2.left() - half - 56, height()).toAlignedRect());
    // The price and the high below it are painted again on their own.
    const qreal split = c.c2.top() + c.c2.height() / 2;
    if (price) update(QRectF(c.c2.left() - half, 0, c.c2.width() + kGap, split).toAlignedRect());
    if (note) update(QRectF(c.c2.left() - half, split, c.c2.width() + kGap, height() - split).toAlignedRect());
    if (trend) {
      // The badge grows with its text and the sparkline sits left of it:
      // the old and the new extent both. A change of the text alone in a
      // badge of the same width leaves the sparkline as it is.
      const bool badgeOnly = !direction && !sparkChanged && oldTrendLeft == trendLeft();
      // Example at width 404: a badge 62 wide puts the sparkline's left edge at 275, inside the
      // third column. A badge 84 wide moves it to 253, left of the strip's usual start at 266, so
      // the minimum is what covers it.
      const qreal left = badgeOnly ? c.c3.right() - badgeWidth()
                                   : std::min({c.c3.left() - half, oldTrendLeft, trendLeft()});
      update(QRectF(left, 0, width() - left, height()).toAlignedRect());
    }
  }
  const RowData& row() const { return _row; }

 protected:
  // Draws from _row and the place flags alone. The background must cover the full rectangle,
  // because the opaque-paint attribute tells Qt not to clear anything beneath the row.
  void paintEvent(QPaintEvent* e) override {
    // Fonts are made once; texts, their widths and the sparkline are kept
    // from one paint to the next and made again only when they change.
    // Texts and shapes outside the part being painted again are not drawn
    // at all (a push mostly repaints the price and the change only); the
    // margin keeps glyph edges that reach sideways past their boxes.
    const QRegion& dirty = e->region();
    auto needed = [&dirty](const QRectF& box) { return dirty.intersects(box.adjusted(-4, 0, 4, 0).toAlignedRect()); };
    static const QFont symFont = ZrText::sans({.size = 14, .weight = 700}).font();
    static const QFont smallFont = ZrText::sans({.size = 12}).font();
    static const QFont basePriceFont = ZrText::mono(13, {.weight = 600}).font();
    const QFont& badgeFont = RowView::badgeFont();
    // The quote suffix, the volume and the note share one slot as they share smallFont. The price
    // has its own slot, since its font size can differ from row to row.
    enum Slot { Symbol, Small, Price, Badge };
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor background = argb(_even ? ZrColors::surface : ZrColors::surfaceLow);
    p.fillRect(rect(), background);
    if (!_last) p.fillRect(QRect(0, height() - 1, width(), 1), withOpacity(ZrColors::outlineVariant, 0.5));
    // A row without a known change is drawn in the neutral text colour, whatever its positive flag
    // says.
    const QColor dir = _row.hasChange ? dirColor(_row.positive) : argb(ZrColors::textSecondary);
    const auto [c1, c2, c3] = columns();
    const qreal half = c1.height() / 2;

    // pair and volume
    const QRectF names(c1.left() + 46, c1.top(), c1.width() - 46, half);
    // Tests the full column height although names is only the upper half, because the volume line
    // below is drawn in the same block.
    if (needed(QRectF(names.left(), c1.top(), names.width(), c1.height()))) {
      p.setPen(argb(ZrColors::text));
      _stamps.draw(p, Symbol, names, Qt::AlignLeft | Qt::AlignVCenter, _row.symbol, symFont);
      // The suffix starts where the symbol ends, so this advance has to be measured with the same
      // font the symbol was drawn in.
      const qreal symW = _symbolWidth.of(symFont, _row.symbol);
      p.setPen(argb(ZrColors::textSecondary));
      _stamps.draw(p, Small, names.adjusted(symW, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("/USDT"), smallFont);
      _stamps.draw(p, Small, QRectF(names.left(), c1.top() + half, names.width(), half),
                   Qt::AlignLeft | Qt::AlignVCenter, _row.vol, smallFont);
    }

    // price and high
    const QRectF priceBox(c2.left(), c2.top(), c2.width(), half);
    if (needed(priceBox)) {
      // Works on a copy, because basePriceFont is static and shared by the rows; resizing it would
      // shrink the prices of the others too.
      QFont priceFont = basePriceFont;
      // Measured in the base font, not the shrunk one, so the cached width depends on the text
      // alone and the scale does not build up over repaints.
      const qreal priceW = _priceWidth.of(basePriceFont, _row.price);
      // A price too wide for its column is scaled to fit instead of being cut: 120 pixels of text
      // in a 90 pixel column gives a factor of 0.75. The test for a width above zero guards the
      // division.
      if (priceW > c2.width() && priceW > 0) priceFont.setPointSizeF(priceFont.pointSizeF() * c2.width() / priceW);
      p.setPen(argb(ZrColors::text));
      _stamps.draw(p, Price, priceBox, Qt::AlignRight | Qt::AlignVCenter, _row.price, priceFont);
    }
    const QRectF noteBox(c2.left(), c2.top() + half, c2.width(), half);
    if (needed(noteBox)) {
      p.setPen(dir);
      _stamps.draw(p, Small, noteBox, Qt::AlignRight | Qt::AlignVCenter, _row.note, smallFont);
    }

    // sparkline and change badge
    const qreal badgeW = badgeWidth();
    // Anchored to the right edge of the third column, so a longer change text grows to the left
    // and pushes the sparkline with it.
    const QRectF badge(c3.right() - badgeW, c3.center().y() - 12, badgeW, 24);
    if (needed(badge)) {
      p.setPen(Qt::NoPen);
      p.setBrush(!_row.hasChange ? withOpacity(ZrColors::surfaceHigh, 0.60)
                 : _row.positive ? withOpacity(kRiseBadge, 0.30) : withOpacity(kFallBadge, 0.40));
      p.drawRoundedRect(badge, 6, 6);
      p.setPen(dir);
      _stamps.draw(p, Badge, badge, Qt::AlignCenter, _row.delta, badgeFont);
    }
    // Ten pixels of gap, then 40 of sparkline. trendLeft repeats these numbers plus 3 for the
    // stroke; if one changes, the other must too, or setRow leaves old strokes behind.
    const QRectF spark(badge.left() - 10 - 40, c3.center().y() - 10, 40, 20);
    if (needed(spark)) paintSpark(p, spark, dir, background);
  }
  // Opens on release, and only if the pointer is still inside the row, so a press can be called
  // off by dragging away before letting go.
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
      HomeMarketPage::openDetail(_row);
  }

 private:
  // The three columns: pair and volume, price and high, sparkline and change.
  static constexpr qreal kGap = 8;
  struct Columns {
    QRectF c1, c2, c3;
  };
  // Splits the width into twelfths, 5:3:4, after 14 pixels of margin on each side and two gaps.
  // For a width of 404: inner 376, unit 30, columns at 14 to 164, 172 to 262 and 270 to 390. The
  // header row in the page constructor uses the same margins and stretch factors, so change them
  // together.
  Columns columns() const {
    const qreal inner = width() - 28.0;
    const qreal unit = (inner - 2 * kGap) / 12.0;
    const QRectF c1(14, 10, unit * 5, kHeight - 20);
    const QRectF c2(c1.right() + kGap, 10, unit * 3, kHeight - 20);
    const QRectF c3(c2.right() + kGap, 10, unit * 4, kHeight - 20);
    return {c1, c2, c3};
  }

  static const QFont& badgeFont() {
    static const QFont font = ZrText::mono(12, {.weight = 600}).font();
    return font;
  }
  // Seven pixels of padding on each side with a floor of 62: a text 40 wide gives 62, one 55 wide
  // gives 69. The floor keeps badges of short texts aligned from row to row. Not const, because
  // measuring updates the cache.
  qreal badgeWidth() { return std::max<qreal>(62, _deltaWidth.of(badgeFont(), _row.delta) + 14); }
  // Where the sparkline's stroke may begin, left of the badge.
  qreal trendLeft() { return columns().c3.right() - badgeWidth() - 10 - 40 - 3; }

  // The sparkline, drawn once on the row's background into a pixmap that
  // covers whole pixels, so a copy of it is the very same pixels.
  void paintSpark(QPainter& p, const QRectF& area, const QColor& colour, const QColor& background) {
    const qreal dpr = devicePixelRatioF();
    const QList<qreal> values(_row.spark.begin(), _row.spark.end());
    // At a fractional scale such as 1.5 a logical pixel edge need not fall on a device pixel, so a
    // copied pixmap could blur; the line is drawn directly each time instead.
    if (dpr != std::floor(dpr)) {
      ZrSparklinePainter::paint(p, area, values, colour, 1.75);
      return;
    }
    // Three extra pixels on each side hold the part of the 1.75 wide stroke that reaches past the
    // area.
    const QRect box = area.adjusted(-3, -3, 3, 3).toAlignedRect();
    // The part of the position lost by rounding to whole pixels. With the area's left at 278.5 the
    // box starts at 275 and the offset is 3.5, so the line lands in the pixmap exactly where it
    // would on the row.
    const QPointF offset = area.topLeft() - QPointF(box.topLeft());
    // The pixmap depends on these inputs but not on where the box sits: a sparkline moved by a
    // whole number of pixels is copied again without being redrawn. The background is among them
    // because the pixmap is filled with it, and it changes with the stripe.
    if (_sparkValues != _row.spark || _sparkColour != colour || _sparkBackground != background ||
        _sparkOffset != offset || _spark.size() != box.size() * dpr || _spark.devicePixelRatio() != dpr) {
      _spark = QPixmap(box.size() * dpr);
      // Set before painting, so that the painter below works in logical units like the row's own
      // painter.
      _spark.setDevicePixelRatio(dpr);
      _spark.fill(background);
      QPainter sp(&_spark);
      sp.setRenderHint(QPainter::Antialiasing);
      ZrSparklinePainter::paint(sp, QRectF(offset, area.size()), values, colour, 1.75);
      _sparkValues = _row.spark;
      _sparkColour = colour;
      _sparkBackground = background;
      _sparkOffset = offset;
    }
    p.drawPixmap(box.topLeft(), _spark);
  }

  // A text's advance in a font, measured again only when the text changes.
  struct Width {
    QString text;
    qreal width = -1;
    // Only the text is compared, not the font: one Width must be used with a single font
    // throughout, or it returns a stale measure. A negative width means not yet measured, so an
    // empty text is measured once too.
    qreal of(const QFont& font, const QString& t) {
      if (width < 0 || t != text) {
        text = t;
        width = QFontMetricsF(font).horizontalAdvance(t);
      }
      return width;
    }
  };

  RowData _row;
  bool _even = true;
  bool _last = false;
  // Kept per row, so the stamps live and go with the view.
  TextStamps _stamps{64};
  Width _symbolWidth;
  Width _priceWidth;
  Width _deltaWidth;
  QPixmap _spark;
  QList<double> _sparkValues;
  QColor _sparkColour;
  QColor _sparkBackground;
  QPointF _sparkOffset;
};

// One sector tile of the heat map, painted whole.
class HeatTileView : public QWidget {
 public:
  // The fixed vertical policy makes the hint's 78 the actual height, while the width stretches to
  // share the line with the neighbouring tile.
  HeatTileView() {
    setMinimumHeight(78);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }
  // No value means an empty place. Two empty states count as equal, and the test of tile before
  // the comparison keeps it from dereferencing a missing value.
  void setTile(const std::optional<board::HeatTile>& tile) {
    const auto same = [](const board::HeatTile& a, const board::HeatTile& b) {
      return a.name == b.name && a.change == b.change && a.leader == b.leader && a.tagKey == b.tagKey &&
             a.hot == b.hot && a.down == b.down && a.intensity == b.intensity;
    };
    if (tile.has_value() == _tile.has_value() && (!tile || same(*tile, *_tile))) return;
    _tile = tile;
    update();
  }
  QSize sizeHint() const override { return {200, 78}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    // An empty tile paints nothing but still takes its half of the line, so a lone last tile keeps
    // the width of the others.
    if (!_tile) return;
    const board::HeatTile& t = *_tile;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor trend = t.down ? ColorPref::instance().downColor() : ColorPref::instance().upColor();
    // Half a pixel inward puts the centre of the one pixel border on a pixel centre, which keeps
    // the straight edges sharp and inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, 10, 10);
    p.fillPath(path, argb(ZrColors::surfaceHigh));
    QColor tint = trend;
    // The tint goes over the base fill rather than replacing it, so its opacity sets how strongly
    // the trend colour shows on the tile.
    tint.setAlphaF(board::tileOpacity(t));
    p.fillPath(path, tint);
    QColor border = t.hot ? trend : argb(ZrColors::outline);
    border.setAlphaF(t.hot ? t.glow + 0.15 : 0.20);
    p.setPen(QPen(border, 1));
    p.drawPath(path);

    const QRectF inner = box.adjusted(12, 12, -12, -12);
    const QFont nameFont = ZrText::sans({.size = 13, .weight = 600}).font();
    const QFont changeFont = ZrText::mono(12, {.weight = 700}).font();
    const QFont leaderFont = ZrText::sans({.size = 12}).font();
    p.setFont(nameFont);
    p.setPen(argb(ZrColors::text));
    p.drawText(inner, Qt::AlignLeft | Qt::AlignTop, t.name);
    p.setFont(changeFont);
    p.setPen(trend);
    p.drawText(inner, Qt::AlignRight | Qt::AlignTop, t.change);
    p.setFont(leaderFont);
    p.setPen(argb(ZrColors::textSecondary));
    p.drawText(inner, Qt::AlignLeft | Qt::AlignBottom, t.leader);
    const QString tag = zr::tr(t.tagKey);
    // The weight depends on hot, and the chip is sized from this very font; measuring with another
    // weight would leave the text off its padding.
    const QFont tagFont = ZrText::sans({.size = 12, .weight = t.hot ? 600 : 500}).font();
    p.setFont(tagFont);
    const QFontMetricsF fm(tagFont);
    const qreal tw = fm.horizontalAdvance(tag) + 12;
    const qreal th = fm.height() + 4;
    // Sized from its text, with 6 pixels at each side and 2 above and below, and pinned to the
    // lower right corner so it grows towards the leader text.
    const QRectF chip(inner.right() - tw, inner.bottom() - th, tw, th);
    QColor chipBg = t.hot ? trend : argb(ZrColors::surfaceLowest);
    if (t.hot) chipBg.setAlphaF(0.22);
    p.setPen(Qt::NoPen);
    p.setBrush(chipBg);
    p.drawRoundedRect(chip, 6, 6);
    p.setPen(t.hot ? trend : argb(ZrColors::textSecondary));
    p.drawText(chip, Qt::AlignCenter, tag);
  }

 private:
  std::optional<board::HeatTile> _tile;
};

}  // namespace

// Pointers to the widgets a redraw touches. The widgets belong to their Qt parents, not to this
// struct. The plain pointers have no initial value, so the constructor has to run the builders
// before the first _redraw.
struct HomeMarketPage::Views {
  ZrGlowDot* liveDot;
  ZrLabel* liveText;
  ZrLabel* capValue;
  ZrIcon* changeIcon;
  ZrLabel* changeText;
  ZrLabel* volValue;
  ZrLabel* longValue;
  SplitBar* longBar;
  // Kept with their keys, since _redrawControls needs the key to rebuild the label and to tell
  // whether the chip is the chosen one.
  QList<QPair<QString, ChoiceLabel*>> chips;
  // The position in this list is the sort mode the label stands for.
  QList<ChoiceLabel*> sorts;
  QWidget* skeleton;
  ZrLabel* hint;
  QWidget* listCard;
  QVBoxLayout* listBox;
  MarketRowList* rowList;
  // Holds a view for each row that has been shown and still exists in _rows, including those
  // hidden by the current category.
  QHash<QString, RowView*> rowViews;
  // The instIds now in the layout, in order; _redraw compares against it to decide whether the
  // layout must be filled again.
  QStringList shownOrder;
  ZrLabel* heatLoading;
  QWidget* heatGrid;
  QList<HeatTileView*> tiles;
  QList<QWidget*> tileRows;
  // What the chips, the sort bar and the figure card last showed.
  QString chipsFor;
  int sortsFor = -1;
  bool vitalsShown = false;
};

// The order matters: the timer exists before a load can ask for a redraw, the widgets exist before
// the first _redraw fills them, and the loads start last.
HomeMarketPage::HomeMarketPage(QWidget* parent) : QWidget(parent), _v(new Views) {
  setObjectName(QStringLiteral("HomeMarketPage"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  // Weak, because the refresh callback is held by the list widget; it tests the page before using
  // it.
  QPointer<HomeMarketPage> self = this;
  _list = new PullRefreshList([self]() -> QCoro::Task<void> {
    if (self) {
      QCoro::Task<void> load = self->_load();
      co_await std::move(load);
    }
  });
  // The rows, chips and sorts inside take the keyboard: the scroll area
  // itself is no stop of its own.
  _list->setFocusPolicy(Qt::NoFocus);
  outer->addWidget(_list);
  _redrawTimer = new QTimer(this);
  _redrawTimer->setSingleShot(true);
  _redrawTimer->setInterval(16);  // at most one redraw per frame
  connect(_redrawTimer, &QTimer::timeout, this, &HomeMarketPage::_redraw);

  QVBoxLayout* col = _list->contentLayout();
  col->setContentsMargins(20, 16, 20, 24);
  col->setSpacing(16);
  col->addWidget(_buildVitals());
  col->addWidget(_buildSortBar());
  _v->skeleton = ZrSkeleton::card(6, 16);
  col->addWidget(_v->skeleton);
  _v->hint = marketLabel(QString(), marketCaption(13));
  _v->hint->setAlignment(Qt::AlignCenter);
  _v->hint->setContentsMargins(0, 32, 0, 32);
  col->addWidget(_v->hint);
  {
    auto* body = new QWidget;
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto* head = new QWidget;
    auto* hh = new QHBoxLayout(head);
    hh->setContentsMargins(14, 10, 14, 10);
    auto* c1 = marketLabel(zr::tr("mkt_col_pair_vol"), marketCaption(12));
    auto* c2 = marketLabel(zr::tr("mkt_col_price"), marketCaption(12));
    c2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* c3 = marketLabel(zr::tr("mkt_col_trend"), marketCaption(12));
    c3->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The stretch factors repeat the 5:3:4 split of RowView::columns, so the captions stand above
    // their columns.
    hh->addWidget(c1, 5);
    hh->addWidget(c2, 3);
    hh->addWidget(c3, 4);
    v->addWidget(head);
    auto* rows = new MarketRowList;
    // Opening through the list takes the same path as a mouse click on a row.
    rows->onOpen = [](const RowData& row) { openDetail(row); };
    _v->rowList = rows;
    _v->listBox = new QVBoxLayout(rows);
    _v->listBox->setContentsMargins(0, 0, 0, 0);
    _v->listBox->setSpacing(0);
    v->addWidget(rows);
    ZrCard::Options o;
    o.padding = QMargins(0, 0, 0, 4);
    _v->listCard = new ZrCard(body, o);
    col->addWidget(_v->listCard);
  }
  col->addWidget(_buildHeatmap());
  {
    auto* foot = new QWidget;
    auto* h = new QHBoxLayout(foot);
    h->setContentsMargins(4, 0, 4, 0);
    h->setSpacing(8);
    _v->liveDot = new ZrGlowDot(argb(ZrColors::up), 6);
    h->addWidget(_v->liveDot);
    h->addWidget(marketLabel(zr::tr("mkt_data_source"), ZrText::mono(11, {.color = argb(ZrColors::textSecondary)})));
    h->addStretch(1);
    _v->liveText = marketLabel(zr::tr("mkt_heartbeat_right"), ZrText::mono(11, {.color = argb(ZrColors::textSecondary)}));
    _v->liveText->setObjectName(QStringLiteral("liveMarker"));
    h->addWidget(_v->liveText);
    col->addWidget(foot);
    // The live marker: while the quote feed is down the prices shown are old.
    const auto showLive = [this](bool stale) {
      _v->liveDot->setColor(argb(stale ? ZrColors::warning : ZrColors::up));
      _v->liveText->setText(zr::tr(stale ? "mkt_feed_stale" : "mkt_heartbeat_right"));
    };
    connect(&_lease.feed(), &TickerWs::staleChanged, this, showLive);
    // The signal reports changes only, so the present state has to be applied once by hand;
    // otherwise a feed already stale when the page opens would look live.
    showLive(_lease.feed().isStale());
  }
  col->addStretch(1);
  // Runs directly instead of through the timer, so the page has its skeleton in place before it is
  // first shown.
  _redraw();

  auto loading = _load();  // started, not awaited
  auto global = _loadGlobal();
  auto longShort = _loadLongShort();
}

// Frees only the table of pointers. The widgets in it are destroyed afterwards by the QWidget
// base, as children of the page.
HomeMarketPage::~HomeMarketPage() { delete _v; }

QWidget* HomeMarketPage::_buildVitals() {
  auto* body = new QWidget;
  auto* v = new QVBoxLayout(body);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(12);
  auto* head = new QHBoxLayout;
  head->setSpacing(8);
  head->addWidget(new ZrIcon(QStringLiteral("chart"), 15, argb(ZrColors::accent)));
  head->addWidget(marketLabel(zr::tr("mkt_market_heat"), ZrText::sans({.color = argb(ZrColors::text), .size = 14, .weight = 600})));
  head->addStretch(1);
  auto* pill = new QWidget;
  pill->setStyleSheet(QStringLiteral("background:%1;border-radius:10px;").arg(withOpacity(ZrColors::up, 0.12).name(QColor::HexArgb)));
  auto* ph = new QHBoxLayout(pill);
  ph->setContentsMargins(8, 3, 8, 3);
  ph->setSpacing(6);
  ph->addWidget(new ZrGlowDot(argb(ZrColors::up), 6));
  auto* bull = marketLabel(QStringLiteral("BULL DOMINANT"), ZrText::mono(11, {.color = argb(ZrColors::up), .letterSpacing = 1, .weight = 700}));
  // The pill's style sheet has no selector and so reaches its children too; without this the label
  // would paint the translucent tint a second time.
  bull->setStyleSheet(QStringLiteral("background:transparent;"));
  ph->addWidget(bull);
  head->addWidget(pill);
  v->addLayout(head);

  auto* tiles = new QHBoxLayout;
  tiles->setSpacing(10);
  // Hands the new value label back through the pointer so that later redraws can fill it. The
  // detail widget is made by the caller and becomes a child of the tile through its layout.
  auto tile = [&tiles](const QString& label, ZrLabel** value, QWidget* detail) {
    auto* w = new QWidget;
    w->setMinimumHeight(76);
    w->setObjectName(QStringLiteral("vital"));
    // The id selector limits background and radius to the tile itself; a bare rule would also
    // apply to the labels inside.
    w->setStyleSheet(QStringLiteral("#vital{background:%1;border-radius:10px;}").arg(argb(ZrColors::surface).name()));
    auto* c = new QVBoxLayout(w);
    c->setContentsMargins(12, 10, 12, 10);
    c->setSpacing(4);
    c->addWidget(marketLabel(label, marketCaption(12)));
    *value = marketLabel(QStringLiteral("--"), ZrText::display(18, {.color = argb(ZrColors::text), .weight = 700}));
    c->addWidget(*value);
    c->addWidget(detail);
    tiles->addWidget(w, 1);
  };
  auto* changeLine = new QWidget;
  auto* cl = new QHBoxLayout(changeLine);
  cl->setContentsMargins(0, 0, 0, 0);
  cl->setSpacing(4);
  _v->changeIcon = new ZrIcon(QStringLiteral("arrow_up_right"), 12, dirColor(true));
  _v->changeText = marketLabel(QStringLiteral("--"), ZrText::mono(12, {.color = argb(ZrColors::textSecondary), .weight = 600}));
  cl->addWidget(_v->changeIcon);
  cl->addWidget(_v->changeText);
  cl->addStretch(1);
  tile(zr::tr("ov_mcap_24h"), &_v->capValue, changeLine);
  tile(zr::tr("mkt_volume_24h"), &_v->volValue,
       marketLabel(zr::tr("mkt_very_active"), ZrText::sans({.color = argb(ZrColors::outline), .size = 12})));
  _v->longBar = new SplitBar(6, dirColor(true), argb(ZrColors::surfaceHighest));
  tile(zr::tr("ov_long_index"), &_v->longValue, _v->longBar);
  v->addLayout(tiles);

  // Lets the chips exceed the card's width by scrolling sideways, with both scroll bars hidden.
  auto* chipsArea = new QScrollArea;
  chipsArea->setFrameShape(QFrame::NoFrame);
  chipsArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  chipsArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  chipsArea->setWidgetResizable(true);
  chipsArea->setStyleSheet(QStringLiteral("background:transparent;"));
  chipsArea->setFocusPolicy(Qt::NoFocus);  // the chips take the keyboard, not their strip
  auto* chipsRow = new QWidget;
  auto* ch = new QHBoxLayout(chipsRow);
  ch->setContentsMargins(0, 0, 0, 0);
  ch->setSpacing(8);
  QPointer<HomeMarketPage> self = this;
  for (const QString& key : board::categories()) {
    // The chip keeps no selected state of its own: it gets one callback that sets the category and
    // one that asks the page whether its key is current. The key is captured by value because the
    // loop variable is gone when they run.
    auto* chip = new ChoiceLabel(
        board::mktCatLabel(key),
        [self, key] {
          if (self) self->setCategory(key);
        },
        [self, key] { return self && self->category() == key; });
    chip->setObjectName(QStringLiteral("chip_") + key);
    chip->setContentsMargins(12, 5, 12, 5);
    ch->addWidget(chip);
    _v->chips.append({key, chip});
  }
  ch->addStretch(1);
  chipsArea->setWidget(chipsRow);
  // A scroll area does not take its height from its content by itself, so it is fixed to the row's
  // height, with 2 pixels to spare.
  chipsArea->setFixedHeight(chipsRow->sizeHint().height() + 2);
  v->addWidget(chipsArea);
  return new ZrCard(body);
}

QWidget* HomeMarketPage::_buildSortBar() {
  auto* bar = new QWidget;
  auto* h = new QHBoxLayout(bar);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(6);
  auto* capsules = new QWidget;
  capsules->setObjectName(QStringLiteral("capsules"));
  capsules->setStyleSheet(QStringLiteral("#capsules{background:%1;border-radius:14px;}").arg(argb(ZrColors::surfaceLow).name()));
  auto* ch = new QHBoxLayout(capsules);
  ch->setContentsMargins(3, 3, 3, 3);
  ch->setSpacing(2);
  QPointer<HomeMarketPage> self = this;
  const char* keys[3] = {"mkt_sort_volume", "mkt_sort_gainers", "mkt_sort_losers"};
  // The mode number ties three things together: the caption in keys, the value given to
  // setSortMode and the index in _v->sorts that _redrawControls compares with _sortMode.
  for (int mode = 0; mode < 3; ++mode) {
    auto* s = new ChoiceLabel(
        zr::tr(keys[mode]),
        [self, mode] {
          if (self) self->setSortMode(mode);
        },
        [self, mode] { return self && self->sortMode() == mode; });
    s->setObjectName(QStringLiteral("sort_%1").arg(mode));
    s->setContentsMargins(12, 4, 12, 4);
    ch->addWidget(s);
    _v->sorts.append(s);
  }
  h->addWidget(capsules);
  h->addStretch(1);
  h->addWidget(marketLabel(QStringLiteral("24H"), ZrText::mono(12, {.color = argb(ZrColors::textSecondary), .weight = 600})));
  return bar;
}

QWidget* HomeMarketPage::_buildHeatmap() {
  auto* body = new QWidget;
  auto* v = new QVBoxLayout(body);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(12);
  auto* head = new QHBoxLayout;
  head->setSpacing(8);
  head->addWidget(new ZrIcon(QStringLiteral("grid"), 15, argb(ZrColors::accent)));
  head->addWidget(marketLabel(zr::tr("mkt_heatmap_title"), ZrText::sans({.color = argb(ZrColors::text), .size = 14, .weight = 600})));
  head->addStretch(1);
  head->addWidget(marketLabel(zr::tr("mkt_okx_realtime"), marketCaption(12)));
  v->addLayout(head);
  _v->heatLoading = marketLabel(zr::tr("mkt_sector_loading"), marketCaption(13));
  _v->heatLoading->setAlignment(Qt::AlignCenter);
  _v->heatLoading->setMinimumHeight(60);
  v->addWidget(_v->heatLoading);
  _v->heatGrid = new QWidget;
  auto* g = new QVBoxLayout(_v->heatGrid);
  g->setContentsMargins(0, 0, 0, 0);
  g->setSpacing(12);
  const int n = int(board::heatSectors().size());
  // Rounds up to whole lines of two: five sectors give (5 + 1) / 2 = 3 lines and six tiles, the
  // last of which stays empty. Tiles are made once here; _redraw only fills and hides them.
  for (int r = 0; r < (n + 1) / 2; ++r) {
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    for (int c = 0; c < 2; ++c) {
      auto* t = new HeatTileView;
      h->addWidget(t, 1);
      _v->tiles.append(t);
    }
    g->addWidget(row);
    _v->tileRows.append(row);
  }
  v->addWidget(_v->heatGrid);
  return new ZrCard(body);
}

// The order of the tests decides: before the first load ends it is skeleton, with no rows at all
// it is failed, and with rows but none in the chosen category it is empty. A refresh that fails
// while older rows exist therefore still reports list.
QString HomeMarketPage::bodyState() const {
  if (!_loaded) return QStringLiteral("skeleton");
  if (_rows.isEmpty()) return QStringLiteral("failed");
  // The order does not change whether any row is shown.
  if (board::categorized(_rows, _category).isEmpty()) return QStringLiteral("empty");
  return QStringLiteral("list");
}

// Works on a sorted copy, so _rows keeps its own order and switching the sort mode back and forth
// loses nothing.
QList<RowData> HomeMarketPage::shownRows() const {
  return board::categorized(board::sorted(_rows, _sortMode), _category);
}

// Only records the choice. The next _redraw sees that it differs from sortsFor, restyles the bar
// and reorders the rows.
void HomeMarketPage::setSortMode(int mode) {
  _sortMode = mode;
  _scheduleRedraw();
}

void HomeMarketPage::setCategory(const QString& key) {
  _category = key;
  _scheduleRedraw();
}

// A row without an instId falls back to the perpetual swap of its symbol: BTC becomes
// BTC-USDT-SWAP. The detail page receives both values by name in the map.
void HomeMarketPage::openDetail(const RowData& row) {
  QVariantMap arg;
  arg.insert(QStringLiteral("instId"), row.instId.isEmpty() ? row.symbol + QStringLiteral("-USDT-SWAP") : row.instId);
  arg.insert(QStringLiteral("symbol"), row.symbol);
  pushScreenNamed(QStringLiteral("MarketDetailPage"), arg);
}

// Does not restart a running timer. Requests at 0, 5 and 12 ms end in one redraw at about 16 ms,
// and a steady stream of pushes cannot keep putting it off.
void HomeMarketPage::_scheduleRedraw() {
  if (!_redrawTimer->isActive()) _redrawTimer->start();
}

// Notes what it is about to show first, so that _redraw can skip this work while the figures,
// category and sort mode stay the same. New figures force it by clearing vitalsShown.
void HomeMarketPage::_redrawControls() {
  _v->vitalsShown = true;
  _v->chipsFor = _category;
  _v->sortsFor = _sortMode;
  setLabel(_v->capValue, _vitals.capText.value_or(QStringLiteral("--")));
  setLabel(_v->volValue, _vitals.volumeText.value_or(QStringLiteral("--")));
  // Without a known change the arrow is hidden, as it would otherwise suggest a direction; the
  // label beside it keeps its text.
  _v->changeIcon->setVisible(_vitals.changeText.has_value());
  if (_vitals.changeText) {
    const QColor c = dirColor(_vitals.changePositive);
    setLabel(_v->changeText, *_vitals.changeText);
    _v->changeText->setTextStyle(ZrText::mono(12, {.color = c, .weight = 600}));
    _v->changeIcon->setColor(c);
  }
  setLabel(_v->longValue, _vitals.longText.value_or(QStringLiteral("--")));
  if (_vitals.longText)
    _v->longValue->setTextStyle(ZrText::display(18, {.color = ColorPref::instance().upColor(), .weight = 700}));
  _v->longBar->setLeftColor(ColorPref::instance().upColor());
  // A missing share is passed on as no value rather than as 0, which would claim that there are no
  // longs at all.
  _v->longBar->setRatio(_vitals.longFraction ? std::optional<qreal>(*_vitals.longFraction) : std::nullopt);
  for (const auto& [key, chip] : std::as_const(_v->chips)) {
    const bool on = key == _category;
    const QString fg = on ? argb(ZrColors::white).name()
                          : (key == QLatin1String("AI Agent") ? argb(ZrColors::primary).name() : argb(kChipText).name());
    chip->setTextStyle(ZrText::sans({.color = QColor(fg), .size = 12, .weight = on ? 600 : 500}));
    chip->setStyleSheet(QStringLiteral("background:%1;border-radius:12px;")
                            .arg(argb(on ? ZrColors::accent : ZrColors::surfaceHigh).name()));
    const QString label = board::mktCatLabel(key) + (key == QLatin1String("AI Agent") ? QStringLiteral(" ●") : QString());
    setLabel(chip, label);
  }
  for (int mode = 0; mode < _v->sorts.size(); ++mode) {
    const bool on = mode == _sortMode;
    _v->sorts[mode]->setTextStyle(ZrText::sans(
        {.color = on ? argb(ZrColors::text) : argb(ZrColors::textSecondary), .size = 12, .weight = on ? 600 : 500}));
    _v->sorts[mode]->setStyleSheet(on ? QStringLiteral("background:%1;border-radius:11px;").arg(argb(ZrColors::surfaceHighest).name())
                                      : QStringLiteral("background:transparent;"));
  }
}

// Brings the widgets in line with the state. Waiting pushes are merged first, because the body
// state, the sort order and the heat map below are all computed from _rows.
void HomeMarketPage::_redraw() {
  ++_redraws;
  _applyPushes();
  // The figure card, chips and sort bar only when they changed.
  if (!_v->vitalsShown || _v->chipsFor != _category || _v->sortsFor != _sortMode) _redrawControls();

  // body
  const QString state = bodyState();
  _v->skeleton->setVisible(state == QLatin1String("skeleton"));
  _v->hint->setVisible(state == QLatin1String("failed") || state == QLatin1String("empty"));
  if (state == QLatin1String("failed")) setLabel(_v->hint, zr::tr("mkt_load_failed"));
  if (state == QLatin1String("empty")) setLabel(_v->hint, zr::tr("mkt_sector_empty"));
  _v->listCard->setVisible(state == QLatin1String("list"));

  const QList<RowData> shown = shownRows();
  QStringList order;
  for (const RowData& r : shown) order.append(r.instId);
  // Row views live as long as their row; the layout is redone only when the
  // order or the set shown changes.
  QSet<QString> alive;
  // Built from all rows and not just the shown ones: a row filtered out by the category keeps its
  // view, with its cached texts and sparkline, for when the category changes back.
  for (const RowData& r : std::as_const(_rows)) alive.insert(r.instId);
  for (auto it = _v->rowViews.begin(); it != _v->rowViews.end();) {
    if (!alive.contains(it.key())) {
      // The view is dropped from the map at once, so no later lookup finds it, while the widget
      // itself goes when control is back in the event loop.
      it.value()->deleteLater();
      it = _v->rowViews.erase(it);
    } else {
      ++it;
    }
  }
  if (order != _v->shownOrder) {
    while (QLayoutItem* item = _v->listBox->takeAt(0)) delete item;
    // Taking the layout items away leaves the widgets in place and visible. All are hidden first,
    // and the loop below shows those that belong to the new order.
    for (RowView* view : std::as_const(_v->rowViews)) view->hide();
    for (const RowData& r : shown) {
      // A reference into the hash, where an unknown id has just been inserted as null; assigning
      // through it stores the new view. It must not be used after the next insertion, which may
      // move the entries.
      RowView*& view = _v->rowViews[r.instId];
      if (!view) view = new RowView(r);
      _v->listBox->addWidget(view);
      view->show();
    }
    _v->shownOrder = order;
  }
  // Runs even when the order is unchanged, since this is how new prices reach the views. The
  // stripe and the last-row flag come from the shown position: of three rows, the first and third
  // are even and the third draws no divider.
  for (int i = 0; i < shown.size(); ++i)
    _v->rowViews.value(shown[i].instId)->setRow(shown[i], i % 2 == 0, i == shown.size() - 1);

  // heat map
  const QList<board::HeatTile> tiles = board::heatTiles(_rows);
  _v->heatLoading->setVisible(tiles.isEmpty());
  _v->heatGrid->setVisible(!tiles.isEmpty());
  // Places beyond the computed tiles are cleared, so a sector that drops out does not leave its
  // old figures behind.
  for (int i = 0; i < _v->tiles.size(); ++i)
    _v->tiles[i]->setTile(i < tiles.size() ? std::optional<board::HeatTile>(tiles[i]) : std::nullopt);
  for (int r = 0; r < _v->tileRows.size(); ++r) _v->tileRows[r]->setVisible(r * 2 < tiles.size());
  // Lay out what changed now, so the frame that follows never shows a
  // label clipped to its old size.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  // Parallel to shown: the same index must mean the same row in both lists.
  QList<QWidget*> views;
  for (const RowData& r : shown) views << _v->rowViews.value(r.instId);
  _v->rowList->setShown(shown, views);
  emit redrawn();
}

// ---- loads -------------------------------------------------------------------

QCoro::Task<void> HomeMarketPage::_load() {
  QPointer<HomeMarketPage> self = this;
  QList<OkxTicker> kept;
  // An error is not told apart from an answer without usable tickers: both leave kept empty.
  try {
    const QString type = QStringLiteral("SWAP");
    const QList<OkxTicker> tickers = co_await ZrData::tickers(type);
    kept = board::pickMajors(tickers);
  } catch (...) {
  }
  // The page may have been closed during the wait. Up to this point only locals are used.
  if (!self) co_return;
  _loaded = true;
  // Keeps the rows of an earlier load. Marking the page loaded still matters, because it ends the
  // skeleton and lets the failure text appear when there are no rows.
  if (kept.isEmpty()) {
    _scheduleRedraw();
    co_return;
  }
  QList<RowData> rows;
  QStringList ids;
  for (const OkxTicker& t : std::as_const(kept)) {
    rows.append(board::buildRow(t));
    ids.append(t.instId);
  }
  _rows = rows;
  _pushed.clear();  // the loaded rows replace what was pushed before
  _scheduleRedraw();
  _subscribeLive(ids);
  auto sparks = _loadSparks(ids);  // started, not awaited
  auto fill = _fillSectorGaps();
}

namespace {

// Asks for the perpetual swap first and then for the spot pair, so PEPE is tried as PEPE-USDT-SWAP
// and then PEPE-USDT. Errors do not leave this function: if both requests fail, the answer is
// empty. The symbol is taken by value so that the coroutine owns it across the waits.
QCoro::Task<std::optional<OkxTicker>> fetchOne(QString symbol) {
  try {
    const QString swap = symbol + QStringLiteral("-USDT-SWAP");
    OkxTicker t = co_await ZrData::ticker(swap);
    co_return t;
  } catch (...) {
  }
  try {
    const QString spot = symbol + QStringLiteral("-USDT");
    OkxTicker t = co_await ZrData::ticker(spot);
    co_return t;
  } catch (...) {
  }
  co_return std::nullopt;
}

}  // namespace

// Adds rows for sector coins that the main list lacks, so the heat map has figures for them. It
// reads _rows to find what is missing and must therefore run after _load has stored them.
QCoro::Task<void> HomeMarketPage::_fillSectorGaps() {
  QPointer<HomeMarketPage> self = this;
  QSet<QString> have;
  for (const RowData& r : std::as_const(_rows)) have.insert(r.symbol);
  const QStringList coins = board::fillCoins(have);
  if (coins.isEmpty()) co_return;
  std::vector<QCoro::Task<std::optional<OkxTicker>>> asks;
  asks.reserve(coins.size());
  // The tasks start as they are created, so the requests run side by side; awaiting them in turn
  // below takes about as long as the slowest one and not the sum.
  for (const QString& c : coins) asks.push_back(fetchOne(c));
  QList<std::optional<OkxTicker>> answers;
  for (auto& ask : asks) {
    std::optional<OkxTicker> t = co_await std::move(ask);
    answers.append(t);
  }
  if (!self) co_return;
  // Collected afresh after the waits, since a refresh may have replaced _rows in the meantime; the
  // set made before would be out of date.
  QSet<QString> ids;
  for (const RowData& r : std::as_const(_rows)) ids.insert(r.instId);
  QList<RowData> added;
  QStringList addedIds;
  for (const std::optional<OkxTicker>& t : answers) {
    if (!t || ids.contains(t->instId)) continue;
    // Recording the id at once also catches the same instrument arriving twice among the answers.
    // Views are keyed by instId, so a duplicate would make two rows share one view.
    ids.insert(t->instId);
    added.append(board::buildRow(*t));
    addedIds.append(t->instId);
  }
  if (added.isEmpty()) co_return;
  _rows.append(added);
  _scheduleRedraw();
  // The added rows stream like the majors (the live listener covers every
  // row); unsubscribed, PEPE or WIF would show their first price for ever.
  _lease.addTickers(addedIds);
  auto sparks = _loadSparks(addedIds);  // started, not awaited
}

// The ids are taken by value, because the callers do not wait and their lists may be gone before
// the answer comes.
QCoro::Task<void> HomeMarketPage::_loadSparks(QStringList instIds) {
  if (instIds.isEmpty()) co_return;
  QPointer<HomeMarketPage> self = this;
  QMap<QString, QList<double>> series;
  try {
    series = co_await ZrData::sparklines(instIds);
  } catch (...) {
    // Sparklines are an extra: on failure the rows stay as they are and no message is shown.
    co_return;
  }
  if (!self || series.isEmpty()) co_return;
  for (auto it = series.cbegin(); it != series.cend(); ++it) {
    // Rows are looked up by id in the current list, not by position, as rows may have been
    // replaced or added during the wait. A series whose row is gone is ignored.
    for (RowData& r : _rows) {
      if (r.instId != it.key()) continue;
      r.spark = board::scaleSpark(it.value());
      break;
    }
  }
  _scheduleRedraw();
}

// Runs again at each successful load. Without the disconnect, every refresh would add one more
// connection and each push would be handled several times.
void HomeMarketPage::_subscribeLive(const QStringList& instIds) {
  if (_live) disconnect(_live);
  _lease.set(instIds);
  _live = connect(&_lease.feed(), &TickerWs::stream, this, &HomeMarketPage::_onPush);
}

// Only stores the push; nothing is recomputed here. A later push for the same instrument
// overwrites the waiting one, so a redraw sees just the newest, and pushes for instruments without
// a row are dropped.
void HomeMarketPage::_onPush(const TickerPush& push) {
  for (const RowData& r : std::as_const(_rows)) {
    if (r.instId != push.instId) continue;
    _pushed.insert(r.instId, push);
    _scheduleRedraw();
    return;
  }
}

// Merges what has gathered since the last redraw into the rows, one push at most per row, and then
// empties the store so that nothing is applied twice.
void HomeMarketPage::_applyPushes() {
  if (_pushed.isEmpty()) return;
  for (RowData& r : _rows) {
    const auto it = _pushed.constFind(r.instId);
    if (it != _pushed.cend()) r = board::applyPush(r, *it);
  }
  _pushed.clear();
}

QCoro::Task<void> HomeMarketPage::_loadGlobal() {
  QPointer<HomeMarketPage> self = this;
  GlobalStats g;
  try {
    g = co_await ZrData::globalStats();
  } catch (...) {
    co_return;
  }
  if (!self) co_return;
  // With none of the three figures there is nothing new to show. Otherwise each one present is
  // taken by itself, and a missing one leaves the earlier text standing.
  if (!g.totalMarketCapUsd && !g.totalVolumeUsd && !g.marketCapChangePct24h) co_return;
  if (g.totalMarketCapUsd) _vitals.capText = ZrData::fmtUsdCompact(*g.totalMarketCapUsd);
  if (g.totalVolumeUsd) _vitals.volumeText = ZrData::fmtUsdCompact(*g.totalVolumeUsd);
  if (g.marketCapChangePct24h) {
    // A change of exactly zero counts as rising and gets the up colour.
    _vitals.changePositive = *g.marketCapChangePct24h >= 0;
    _vitals.changeText = board::fmtDelta(*g.marketCapChangePct24h);
  }
  // The figure card is otherwise redrawn only when the category or sort mode changes, so without
  // this the new figures would not appear.
  _v->vitalsShown = false;
  _scheduleRedraw();
}

QCoro::Task<void> HomeMarketPage::_loadLongShort() {
  QPointer<HomeMarketPage> self = this;
  LongShortRatio r;
  try {
    r = co_await ZrData::longShortRatio();
  } catch (...) {
    co_return;
  }
  if (!self || !r.longPct) co_return;
  // The ratio is a percentage: 53.4 gives a text without decimals and a bar fraction of 0.534.
  // Only the fraction is clamped to 0 to 1; the text shows the value as received.
  _vitals.longText = fixedDecimals(*r.longPct, 0) + QStringLiteral("%");
  _vitals.longFraction = std::clamp(*r.longPct / 100, 0.0, 1.0);
  _v->vitalsShown = false;
  _scheduleRedraw();
}

// The factory ignores its argument and makes a new page at each call. The page has no parent yet,
// so the caller takes it over.
void registerHomeMarketPage() {
  Routes::registerScreen(QStringLiteral("HomeMarketPage"),
                         [](const QVariant&) -> QWidget* { return new HomeMarketPage; });
}

}  // namespace zr
