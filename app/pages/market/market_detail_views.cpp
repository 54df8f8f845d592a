/*
 * Turns already computed market values into painted widgets for an instrument's detail screen. The
 * chart funnels trackpad, touch and mouse input into one running gesture position and reports zoom
 * and pan through a callback, leaving it to its owner to hand back a new painter. The order book
 * and the trades list format their data once into drawn rows when it is set, and both painting and
 * the accessible texts read those rows, so what is seen and what is read aloud agree. The cards
 * and the badge likewise store values in their setters and build their texts from them. Setters
 * replace the stored state before they ask for a repaint, since sizes, texts and row positions are
 * derived from it.
 */
#include "pages/market/market_detail_views.h"

#include "core/format.h"
#include "core/tr.h"
#include "core/zr_data_fmt.h"
#include "pages/market/market_detail_page.h"
#include "ui/text_styles.h"
#include "ui/theme.h"
#include "ui/zr_label.h"

#include <QGestureEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPinchGesture>
#include <QTimer>
#include <QTouchEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace zr {

// ---- chart -------------------------------------------------------------------

CandleChartView::CandleChartView(OnScale onScale, QWidget* parent)
    : QWidget(parent), _onScale(std::move(onScale)) {
  setObjectName(QStringLiteral("candleChart"));
  setAccessibleName(zr::tr(QStringLiteral("mktd_kline_trend")));
  // Touch events and pinch gestures are opt-in in Qt; without this attribute and the grab below,
  // the touch and gesture branches of event() would not be reached.
  setAttribute(Qt::WA_AcceptTouchEvents);
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  grabGesture(Qt::PinchGesture);
  setCursor(Qt::OpenHandCursor);
}

// The comparison has to come before emplace, which destroys the painter it compares with. The new
// painter is stored even when nothing visible differs, so painter() returns the latest one.
void CandleChartView::setPainter(const ZrCandlePainter& painter) {
  const bool changed = !_painter || painter.shouldRepaint(*_painter);
  _painter.emplace(painter);
  // Qualified because this class's own update(scale, x) hides the QWidget one.
  if (changed) QWidget::update();
}

// Until the first setPainter nothing is drawn and the paint count stays put.
void CandleChartView::paintEvent(QPaintEvent*) {
  if (!_painter) return;
  ++_paints;
  QPainter p(this);
  _painter->paint(p, QSizeF(size()));
}

// Starts a drag or zoom at x. A filled _lastX also serves as the sign that a gesture is running;
// the handlers empty it when the gesture ends.
void CandleChartView::begin(double x) {
  _lastX = x;
  _nativeScale = 1;
}

// Reports one step of a gesture. The shift is measured from the previous call: after begin(100),
// update(1, 110) reports 10 and a following update(1, 107) reports -3. With no earlier position
// the shift is 0 and x becomes the new starting point, so the chart does not jump.
void CandleChartView::update(double scale, double x) {
  const double dx = _lastX ? x - *_lastX : 0;
  _lastX = x;
  if (_onScale) _onScale(scale, dx, plotWidth());
}

bool CandleChartView::event(QEvent* e) {
  switch (e->type()) {
    case QEvent::NativeGesture: {
      auto* g = static_cast<QNativeGestureEvent*>(e);
      const double x = g->position().x();
      if (g->gestureType() == Qt::BeginNativeGesture) {
        begin(x);
      } else if (g->gestureType() == Qt::ZoomNativeGesture) {
        // A zoom may arrive with no begin event before it; it then starts its own gesture here.
        if (!_lastX) begin(x);
        // Each event carries the change since the last one: accumulate.
        _nativeScale *= 1 + g->value();
        update(_nativeScale, x);
      } else if (g->gestureType() == Qt::EndNativeGesture) {
        _lastX.reset();
        _nativeScale = 1;
      }
      e->accept();
      return true;
    }
    case QEvent::Gesture: {
      auto* ge = static_cast<QGestureEvent*>(e);
      if (auto* pinch = static_cast<QPinchGesture*>(ge->gesture(Qt::PinchGesture))) {
        // The pinch centre is in global coordinates, while the callback works with the widget's
        // own.
        const double x = mapFromGlobal(pinch->centerPoint()).x();
        if (pinch->state() == Qt::GestureStarted) begin(x);
        // The last event of a pinch only clears the position; no further scale is reported for it.
        if (pinch->state() == Qt::GestureFinished || pinch->state() == Qt::GestureCanceled) {
          _lastX.reset();
        } else {
          // Touch events with several fingers empty _lastX while a pinch is running. Taking the
          // pinch's previous centre keeps the shift equal to the centre's own movement instead of
          // 0.
          if (!_lastX) _lastX = mapFromGlobal(pinch->lastCenterPoint()).x();
          // The total factor is already relative to the start of the pinch, so unlike the native
          // zoom it is passed on without accumulating.
          update(pinch->totalScaleFactor(), x);
        }
        ge->accept(pinch);
      }
      return true;
    }
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel: {
      auto* t = static_cast<QTouchEvent*>(e);
      // One finger drags; two or more are the pinch's (a gesture event).
      if (t->points().size() == 1) {
        const double x = t->points().first().position().x();
        // A scale of 1 means a pure drag. When a pinch drops to one finger, _lastX is empty, so
        // the first update reports no shift and the drag goes on from that finger.
        if (e->type() == QEvent::TouchBegin) begin(x);
        else if (e->type() == QEvent::TouchUpdate) update(1, x);
        else _lastX.reset();
      } else {
        // Forgets the single finger's position, so that a later one-finger drag does not measure
        // its shift from before the pinch.
        _lastX.reset();
      }
      // Accepting the touch begin is what makes Qt deliver the rest of the sequence, and it keeps
      // Qt from turning the touch into mouse events that would drag a second time.
      e->accept();
      return true;
    }
    default:
      return QWidget::event(e);
  }
}

void CandleChartView::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
  begin(e->position().x());
  setCursor(Qt::ClosedHandCursor);
}

void CandleChartView::mouseMoveEvent(QMouseEvent* e) {
  // Moves count only while the left button is held and a press on this widget has set the starting
  // point.
  if (!(e->buttons() & Qt::LeftButton) || !_lastX) return;
  update(1, e->position().x());
}

void CandleChartView::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(e);
  _lastX.reset();
  setCursor(Qt::OpenHandCursor);
}

// An ignored wheel event goes on to the parent widget, so a scrolling parent can still use it over
// the chart.
void CandleChartView::wheelEvent(QWheelEvent* e) { e->ignore(); }

// ---- book ----------------------------------------------------------------------

namespace {

// Converted once during static initialisation and shared by the painting code below.
const QColor kSecondary = argb(ZrColors::textSecondary);
const QColor kPrimaryText = argb(ZrColors::text);

// Draws one line of text, vertically centred and shortened with an ellipsis if it is wider than
// the box. The painter keeps the font and pen set here, so callers must not count on their earlier
// ones.
void drawText(QPainter& p, const QRectF& box, int flags, const QString& text, const QFont& font,
              const QColor& colour) {
  p.setFont(font);
  p.setPen(colour);
  const QString shown = QFontMetrics(font).elidedText(text, Qt::ElideRight, int(box.width()));
  p.drawText(box, flags | Qt::AlignVCenter, shown);
}

// The same from kept layouts: a text that plainly fits its box is drawn
// as it is without being measured for eliding again.
void drawText(QPainter& p, TextStamps& stamps, int slot, const QRectF& box, int flags, const QString& text,
              const QFont& font, const QColor& colour) {
  p.setPen(colour);
  // The margin of one pixel covers rounding: in a box 80 wide, an advance below 79 is drawn
  // directly. Anything wider goes through elidedText, which returns the text unchanged if it does
  // fit after all.
  const bool fits = stamps.advance(p, slot, text, font) < int(box.width()) - 1;
  const QString shown = fits ? text : QFontMetrics(font).elidedText(text, Qt::ElideRight, int(box.width()));
  stamps.draw(p, slot, box, flags | Qt::AlignVCenter, shown, font);
}

}  // namespace

// ---- rows read aloud ------------------------------------------------------------------

ReadRowsView::ReadRowsView(QWidget* parent) : QWidget(parent) {
  zrAccessibleInstall();
  // Tab reaches the list but a click does not take the focus, in keeping with rows that cannot be
  // pressed.
  setFocusPolicy(Qt::TabFocus);
}

void ReadRowsView::keyPressEvent(QKeyEvent* e) {
  // Keys the row handler does not use go to the base class, which leaves them for the parent
  // widget.
  if (!_keys.handleKey(e)) QWidget::keyPressEvent(e);
}

void ReadRowsView::focusInEvent(QFocusEvent* e) {
  QWidget::focusInEvent(e);
  _keys.focusIn();
}

void ReadRowsView::focusOutEvent(QFocusEvent* e) {
  QWidget::focusOutEvent(e);
  // Repaints so that the outline of the current row disappears along with the focus.
  QWidget::update();
}

// ---- order book -------------------------------------------------------------------

OrderBookView::OrderBookView(QWidget* parent) : ReadRowsView(parent) {
  setObjectName(QStringLiteral("orderBook"));
  setAccessibleName(zr::tr(QStringLiteral("mktd_tab_orderbook")));
}

// Rows are numbered as drawn, from the top: with 3 asks, rows 0 to 2 are asks, row 3 is the middle
// row and row 4 is the first bid. Any other number gives an empty string.
QString OrderBookView::accessibleRowText(int row) const {
  const int asks = int(_askRows.size());
  const auto level = [](const char* key, const DrawnRow& r) {
    return zr::tr(QString::fromLatin1(key)).replace(QStringLiteral("{price}"), r.left).replace(QStringLiteral("{amount}"), r.right);
  };
  if (row >= 0 && row < asks) return level("a11y_ask_level", _askRows[row]);
  if (row == asks) {
    QStringList parts{_middle.left, _middle.centre, _middle.right};
    // Drops empty parts so that no stray commas are read; before the first setBook all three are
    // empty.
    parts.removeAll(QString());
    return parts.join(QStringLiteral(", "));
  }
  if (row > asks && row - asks - 1 < _bidRows.size()) return level("a11y_bid_level", _bidRows[row - asks - 1]);
  return {};
}

// Must give the same positions as paintEvent and the height set in setBook. With 3 asks the middle
// row is at 3 * 26 + 4 = 82 and the first bid at 78 + 26 + 8 = 112, the 8 being the gaps of 4
// above and below the middle row.
QRect OrderBookView::accessibleRowRect(int row) const {
  const int asks = int(_askRows.size());
  if (row < 0 || row >= accessibleRowCount()) return {};
  if (row < asks) return QRect(0, row * kRowHeight, width(), kRowHeight);
  if (row == asks) return QRect(0, asks * kRowHeight + 4, width(), kRowHeight);
  return QRect(0, asks * kRowHeight + kRowHeight + 8 + (row - asks - 1) * kRowHeight, width(), kRowHeight);
}

// Rebuilds all rows from a full book. Both lists must come with the best price first, because the
// spread is taken from their first entries.
void OrderBookView::setBook(const QList<BookLevel>& bids, const QList<BookLevel>& asks,
                            double lastPrice, QColor direction, QColor up, QColor down) {
  double m = 0;
  // The largest size of both sides together scales the bars, so asks and bids can be compared:
  // with a largest size of 20, a level of 5 gets a bar of 0.25. If every size is 0, no bars are
  // drawn.
  for (const BookLevel& l : bids) m = std::max(m, l.size);
  for (const BookLevel& l : asks) m = std::max(m, l.size);
  const auto row = [m](const BookLevel& l, const QColor& c) {
    DrawnRow r;
    r.left = MarketDetailPage::formatNum(l.price);
    r.right = MarketDetailPage::formatSize(l.size);
    r.colour = c;
    r.bar = m > 0 ? std::clamp(l.size / m, 0.0, 1.0) : 0;
    return r;
  };
  _askRows.clear();
  // Walks the asks backwards, so that the best ask ends up last, directly above the middle row.
  for (auto it = asks.crbegin(); it != asks.crend(); ++it) _askRows.append(row(*it, down));
  _bidRows.clear();
  for (const BookLevel& l : bids) _bidRows.append(row(l, up));
  const double b = bids.isEmpty() ? 0 : bids.first().price;
  const double a = asks.isEmpty() ? 0 : asks.first().price;
  // An empty side or a non-positive price leaves the gap at 0. A gap of 0 or less, as when bid and
  // ask are equal, is shown as dashes further down.
  const double g = (a > 0 && b > 0) ? a - b : 0;
  _middle = DrawnRow{lastPrice > 0 ? MarketDetailPage::formatNum(lastPrice) : QStringLiteral("--"),
                     zr::tr(QStringLiteral("mktd_mark")),
                     zr::tr(QStringLiteral("mktd_spread")) + QLatin1Char(' ') +
                         (g > 0 ? MarketDetailPage::formatNum(g) : QStringLiteral("--")),
                     direction, 0};
  // The extra 1 is the middle row and the 8 its gaps. Three asks and three bids give 26 * 7 + 8 =
  // 190, exactly where the last bid ends.
  setFixedHeight(kRowHeight * int(_askRows.size() + _bidRows.size() + 1) + 8);
  // Comes after both lists are filled, because keeping the current row in range depends on the new
  // row count.
  rowsChanged();
  QWidget::update();
}

void OrderBookView::paintRow(QPainter& p, const DrawnRow& r, int y) {
  const QRectF box(0, y, width(), kRowHeight);
  if (r.bar > 0) {
    QColor bg = r.colour;
    bg.setAlphaF(0.10f);
    // The bar grows from the right edge: at a width of 200, a bar of 0.25 covers x 150 to 200. It
    // is drawn before the texts so that they stay on top.
    const double w = width() * r.bar;
    p.fillRect(QRectF(width() - w, y + 1, w, kRowHeight - 2), bg);
  }
  // Built on the first row painted and then kept, which avoids making fonts for every row.
  static const QFont priceFont = ZrText::mono(13, {.weight = 600}).font();
  static const QFont sizeFont = ZrText::mono(13).font();
  drawText(p, _stamps, 0, box.adjusted(6, 0, -6, 0), Qt::AlignLeft, r.left, priceFont, r.colour);
  drawText(p, _stamps, 1, box.adjusted(6, 0, -6, 0), Qt::AlignRight, r.right, sizeFont, kPrimaryText);
}

// Takes only fully opaque colours; a translucent one is stored as no background. The opaque
// attribute promises Qt that every pixel is painted here, so it has to be switched together with
// the fill in paintEvent.
void OrderBookView::setBackground(const QColor& colour) {
  _background = colour.alpha() == 255 ? colour : QColor();
  setAttribute(Qt::WA_OpaquePaintEvent, _background.isValid());
  QWidget::update();
}

void OrderBookView::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  if (_background.isValid()) p.fillRect(e->rect(), _background);
  int y = 0;
  for (const DrawnRow& r : _askRows) {
    paintRow(p, r, y);
    y += kRowHeight;
  }
  // Middle row on the lowest surface.
  const QRectF mid(0, y + 4, width(), kRowHeight);
  QPainterPath path;
  path.addRoundedRect(mid, 6, 6);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillPath(path, argb(ZrColors::surfaceLowest));
  p.setRenderHint(QPainter::Antialiasing, false);
  static const QFont bold = ZrText::mono(14, {.weight = 700}).font();
  static const QFont small = ZrText::sans({.size = 12}).font();
  // The price is measured again only when its text changes; the initial -1 forces the first
  // measurement. The width places the mark text to the right of the price.
  if (_middleWidthOf != _middle.left || _middleWidth < 0) {
    _middleWidthOf = _middle.left;
    _middleWidth = QFontMetrics(bold).horizontalAdvance(_middle.left);
  }
  const int priceWidth = _middleWidth;
  drawText(p, _stamps, 2, mid.adjusted(8, 0, 0, 0), Qt::AlignLeft, _middle.left, bold, _middle.colour);
  drawText(p, _stamps, 3, QRectF(mid.left() + 16 + priceWidth, mid.top(), 80, mid.height()), Qt::AlignLeft,
           _middle.centre, small, kSecondary);
  drawText(p, _stamps, 3, mid.adjusted(0, 0, -8, 0), Qt::AlignRight, _middle.right, small, kSecondary);
  y += kRowHeight + 8;
  for (const DrawnRow& r : _bidRows) {
    paintRow(p, r, y);
    y += kRowHeight;
  }
  // Comes last so that the row fills do not cover the outline.
  paintCurrent(p);
}

// ---- trades ----------------------------------------------------------------------

TradesView::TradesView(QWidget* parent) : ReadRowsView(parent) {
  setObjectName(QStringLiteral("tradesList"));
  setAccessibleName(zr::tr(QStringLiteral("mktd_tab_trades")));
}

QString TradesView::accessibleRowText(int row) const {
  // The texts come from _rows and the side from _shown, so the index has to be valid in both.
  if (row < 0 || row >= _rows.size() || row >= _shown.size()) return {};
  const DrawnRow& r = _rows[row];
  // Any side other than "buy" reads as a sell, the same split that picks the row colour in
  // setTrades.
  const bool buy = _shown[row].side == QLatin1String("buy");
  return zr::tr(buy ? QStringLiteral("a11y_trade_buy") : QStringLiteral("a11y_trade_sell"))
      .replace(QStringLiteral("{time}"), r.left)
      .replace(QStringLiteral("{price}"), r.centre)
      .replace(QStringLiteral("{amount}"), r.right);
}

namespace {
// Covers each trade field that a row's texts and colour are made from, so for unchanged up and
// down colours a match means the old row can be reused as it is.
bool sameTrade(const TradePush& a, const TradePush& b) {
  return a.ts == b.ts && a.price == b.price && a.size == b.size && a.side == b.side && a.instId == b.instId;
}
}  // namespace

void TradesView::setTrades(const QList<TradePush>& trades, QColor up, QColor down) {
  // New trades arrive at the head: rows of trades already shown are kept
  // rather than formatted again.
  qsizetype shift = -1;
  // Kept rows carry their colour, so a change of either colour has every row built again. The
  // search for the old first trade stops after 64 entries; if it is not found, shift stays -1 and
  // nothing is reused.
  if (up == _up && down == _down && !_shown.isEmpty())
    for (qsizetype k = 0; k < std::min<qsizetype>(trades.size(), 64); ++k)
      if (sameTrade(trades[k], _shown.first())) {
        shift = k;
        break;
      }
  QList<DrawnRow> rows;
  rows.reserve(trades.size());
  for (qsizetype i = 0; i < trades.size(); ++i) {
    const TradePush& t = trades[i];
    // Maps a new index to the old one. If the old list was A, B and the new one is C, A, B, shift
    // is 1: C maps to -1 and is formatted, while A and B map to 0 and 1 and are reused.
    const qsizetype old = shift < 0 ? -1 : i - shift;
    // Each row is compared again, so a list that differs further down only loses the reuse of the
    // rows that changed.
    if (old >= 0 && old < _shown.size() && sameTrade(t, _shown[old])) {
      rows.append(_rows[old]);
      continue;
    }
    rows.append(DrawnRow{MarketDetailPage::formatClock(t.ts), MarketDetailPage::formatNum(t.price),
                         MarketDetailPage::formatSize(t.size), t.side == QLatin1String("buy") ? up : down, 0});
  }
  // Replaced only after the loop, which still reads the old rows. From here _rows and _shown match
  // index by index again.
  _rows = std::move(rows);
  _shown = trades;
  _up = up;
  _down = down;
  setFixedHeight(kRowHeight * int(_rows.size()));
  rowsChanged();
  QWidget::update();
}

void TradesView::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  static const QFont timeFont = ZrText::mono(12).font();
  static const QFont priceFont = ZrText::mono(13, {.weight = 600}).font();
  static const QFont sizeFont = ZrText::mono(13).font();
  const double third = width() / 3.0;
  // Draws only the rows that touch the exposed area: top 60 and bottom 129 give rows 2 to 4. With
  // no trades the last index is -1 and the loop does not run.
  const int first = std::max(0, e->rect().top() / kRowHeight);
  const int last = std::min(int(_rows.size()) - 1, e->rect().bottom() / kRowHeight);
  for (int i = first; i <= last; ++i) {
    const DrawnRow& r = _rows.at(i);
    const int y = i * kRowHeight;
    drawText(p, _stamps, 0, QRectF(4, y, third, kRowHeight), Qt::AlignLeft, r.left, timeFont, kSecondary);
    drawText(p, _stamps, 1, QRectF(third, y, third, kRowHeight), Qt::AlignHCenter, r.centre, priceFont,
             r.colour);
    drawText(p, _stamps, 2, QRectF(2 * third, y, third - 4, kRowHeight), Qt::AlignRight, r.right, sizeFont,
             kPrimaryText);
  }
  paintCurrent(p);
}

// ---- imbalance --------------------------------------------------------------------

ImbalanceCard::ImbalanceCard(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("imbalanceCard"));
  setFixedHeight(98);
}

void ImbalanceCard::setValues(double bidRatio, double bidsUsd, double asksUsd) {
  _ratio = bidRatio;
  _bidsUsd = bidsUsd;
  _asksUsd = asksUsd;
  // Read as drawn: the title and ratio, then each side's amount.
  const QString name = zr::tr(QStringLiteral("mktd_imbalance")) + QLatin1Char(' ') + ratioText() +
                       QStringLiteral(", ") + bidsText() + QStringLiteral(", ") + asksText();
  // Setting an accessible name notifies assistive technology, so an unchanged one is not set
  // again.
  if (accessibleName() != name) setAccessibleName(name);
  QWidget::update();
}

// The ratio is a fraction, so 0.623 is shown as 62.3%.
QString ImbalanceCard::ratioText() const { return fixedDecimals(_ratio * 100, 1) + QLatin1Char('%'); }
QColor ImbalanceCard::ratioColour() const {
  return argb(_ratio >= 0.5 ? ZrColors::up : ZrColors::down);
}
// Each part is rounded by itself, so the sum can miss 1000: 0.0625 gives 63 and 938, together
// 1001. Painting therefore divides by the actual sum.
QPair<int, int> ImbalanceCard::barParts() const {
  return {int(std::lround(_ratio * 1000)), int(std::lround((1 - _ratio) * 1000))};
}
QString ImbalanceCard::bidsText() const {
  return zr::tr(QStringLiteral("mktd_bids")) + QLatin1Char(' ') + MarketDetailPage::formatZh(_bidsUsd);
}
QString ImbalanceCard::asksText() const {
  return zr::tr(QStringLiteral("mktd_asks")) + QLatin1Char(' ') + MarketDetailPage::formatZh(_asksUsd);
}

void ImbalanceCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Half a pixel inwards, so that the one-pixel border falls on whole pixels and is not cut off at
  // the widget's edge.
  const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(withOpacity(ZrColors::outlineVariant, 0.5));
  p.setBrush(argb(ZrColors::surfaceLow));
  p.drawRoundedRect(card, 12, 12);
  const double pad = 14;
  const double w = width() - 2 * pad;
  paintDetailGlyph(p, DetailGlyph::Balance, QRectF(pad, pad, 16, 16), argb(ZrColors::cyan));
  static const QFont title = ZrText::sans({.size = 13, .weight = 600}).font();
  static const QFont value = ZrText::mono(14, {.weight = 700}).font();
  static const QFont small = ZrText::mono(12).font();
  drawText(p, QRectF(pad + 22, pad - 2, w - 90, 20), Qt::AlignLeft,
           zr::tr(QStringLiteral("mktd_imbalance")), title, kPrimaryText);
  drawText(p, QRectF(pad, pad - 2, w, 20), Qt::AlignRight, ratioText(), value, ratioColour());
  const QRectF bar(pad, pad + 30, w, 8);
  const auto [green, red] = barParts();
  // At least 1, so that the division below cannot be by zero.
  const double total = std::max(1, green + red);
  QPainterPath clip;
  clip.addRoundedRect(bar, 4, 4);
  p.save();
  // The clip rounds the outer ends of the bar while the seam between the colours stays straight.
  // It is lifted by the restore before the amounts are drawn.
  p.setClipPath(clip);
  const double gw = bar.width() * green / total;
  p.fillRect(QRectF(bar.left(), bar.top(), gw, bar.height()), argb(ZrColors::up));
  // Red takes all the width that green leaves, so rounding cannot open a gap at the right end.
  p.fillRect(QRectF(bar.left() + gw, bar.top(), bar.width() - gw, bar.height()), argb(ZrColors::down));
  p.restore();
  drawText(p, QRectF(pad, pad + 48, w / 2 - 4, 20), Qt::AlignLeft, bidsText(), small, argb(ZrColors::up));
  drawText(p, QRectF(pad + w / 2 + 4, pad + 48, w / 2 - 4, 20), Qt::AlignRight, asksText(), small,
           argb(ZrColors::down));
}

// ---- funding ------------------------------------------------------------------------

namespace {
// Builds a caption above an empty value label. The label is handed out through value for later
// updates but belongs to the returned box, and through it to the parent, so the caller must not
// delete it.
QWidget* fundingItem(const QString& label, ZrLabel** value, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(4);
  col->addWidget(new ZrLabel(label, ZrText::sans({.color = kSecondary, .size = 12}), box));
  *value = new ZrLabel(QString(), ZrText::mono(15, {.weight = 700}), box);
  col->addWidget(*value);
  return box;
}
}  // namespace

FundingCountdownCard::FundingCountdownCard(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("fundingCard"));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(14, 14, 14, 14);
  col->setSpacing(12);
  auto* title = new QHBoxLayout;
  title->setSpacing(8);
  title->addWidget(new GlyphWidget(DetailGlyph::Percent, 16, argb(ZrColors::cyan), this));
  title->addWidget(new ZrLabel(zr::tr(QStringLiteral("mktd_funding_rate")),
                               ZrText::sans({.size = 13, .weight = 600}), this));
  title->addStretch(1);
  col->addLayout(title);
  auto* items = new QHBoxLayout;
  items->setSpacing(12);
  items->addWidget(fundingItem(zr::tr(QStringLiteral("mktd_current_rate")), &_rateValue, this), 1);
  items->addWidget(fundingItem(zr::tr(QStringLiteral("mktd_next_settle")), &_countdownValue, this), 1);
  col->addLayout(items);
  // Not started here: showEvent and hideEvent run the timer only while the card is visible.
  _timer = new QTimer(this);
  _timer->setInterval(1000);
  connect(_timer, &QTimer::timeout, this, &FundingCountdownCard::refresh);
  // Needs both value labels, so it has to follow the fundingItem calls that create them. With no
  // values set yet it fills in the dashes.
  refresh();
}

void FundingCountdownCard::setValues(std::optional<double> rate, std::optional<QDateTime> next,
                                     QColor up, QColor down) {
  _rate = rate;
  _next = std::move(next);
  _up = up;
  _down = down;
  // Shows the new values at once, also when the card is hidden and the timer stopped.
  refresh();
}

QString FundingCountdownCard::rateText() const {
  if (!_rate) return QStringLiteral("--");
  // The rate is a fraction: 0.0001 is passed on as 0.01 percent, with four decimals.
  return ZrDataFmt::fmtSignedPct(*_rate * 100, 4);
}

// A missing rate and a rate of zero both take the up colour.
QColor FundingCountdownCard::rateColour() const { return (!_rate || *_rate >= 0) ? _up : _down; }

// Whole seconds are cut, not rounded: 3,725,900 ms left shows 01:02:05. A settlement time in the
// past stays at 00:00:00, and hours do not wrap into days, so 90,000 seconds shows 25:00:00.
QString FundingCountdownCard::_countdown() const {
  if (!_next) return QStringLiteral("--:--:--");
  const qint64 left = std::max<qint64>(0, _next->toMSecsSinceEpoch() - _clock.nowMs());
  const qint64 secs = left / 1000;
  const auto two = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
  return two(secs / 3600) + QLatin1Char(':') + two(secs / 60 % 60) + QLatin1Char(':') + two(secs % 60);
}

bool FundingCountdownCard::ticking() const { return _timer->isActive(); }

// Runs every second while the card is shown, so each label is touched only if its colour or text
// really differs; usually just the countdown changes.
void FundingCountdownCard::refresh() {
  if (_rateValue->textStyle().color != rateColour())
    _rateValue->setTextStyle(ZrText::mono(15, {.color = rateColour(), .weight = 700}));
  if (_rateValue->text() != rateText()) _rateValue->setText(rateText());
  if (_countdownValue->text() != _countdown()) _countdownValue->setText(_countdown());
}

void FundingCountdownCard::showEvent(QShowEvent*) {
  // Brings the countdown up to date first, because the timer's first tick comes only a second
  // after the start.
  refresh();
  _timer->start();
}

void FundingCountdownCard::hideEvent(QHideEvent*) { _timer->stop(); }

// ---- badge -----------------------------------------------------------------------------

ChangeBadge::ChangeBadge(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("changeBadge"));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ChangeBadge::setValue(const QString& text, QColor colour) {
  if (text == _text && colour == _colour) return;
  // The layout around the badge is redone only when its width changes,
  // not for every tick.
  const bool resized = badgeSize(text) != badgeSize(_text);
  _text = text;
  _colour = colour;
  setAccessibleName(text);
  if (resized) updateGeometry();
  QWidget::update();
}

// Leaves 10 pixels on each side of the text at a fixed height. The font must stay the same as in
// paintEvent, or the text would no longer match the space reserved for it.
QSize ChangeBadge::badgeSize(const QString& text) {
  static const QFont font = ZrText::mono(13, {.weight = 700}).font();
  return {QFontMetrics(font).horizontalAdvance(text) + 20, 26};
}

QSize ChangeBadge::sizeHint() const { return badgeSize(_text); }

void ChangeBadge::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QColor fill = _colour;
  fill.setAlphaF(0.12f);
  QColor border = _colour;
  border.setAlphaF(0.30f);
  p.setPen(QPen(border, 1));
  p.setBrush(fill);
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
  static const QFont font = ZrText::mono(13, {.weight = 700}).font();
  p.setFont(font);
  p.setPen(_colour);
  p.drawText(rect(), Qt::AlignCenter, _text);
}

// ---- glyphs ------------------------------------------------------------------------------

void paintDetailGlyph(QPainter& p, DetailGlyph glyph, const QRectF& box, const QColor& colour) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const double s = std::min(box.width(), box.height());
  // Centres the square in the box: a 20 by 16 box gives a side of 16, moved right by 2.
  const QPointF o = box.topLeft() + QPointF((box.width() - s) / 2, (box.height() - s) / 2);
  const auto pt = [&](double x, double y) { return o + QPointF(x * s, y * s); };
  // The stroke grows with the glyph but stays at 1.4 or more: a side of 24 gives 2, while 16 would
  // give 1.33 and gets 1.4.
  QPen pen(colour, std::max(1.4, s / 12), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  switch (glyph) {
    case DetailGlyph::Ai: {  // a four-pointed spark and a small one
      QPainterPath path;
      path.moveTo(pt(0.42, 0.12));
      // The control points lie close to the centre of the spark, which pulls its sides inwards and
      // leaves the four tips sharp.
      path.quadTo(pt(0.46, 0.46), pt(0.78, 0.5));
      path.quadTo(pt(0.46, 0.54), pt(0.42, 0.88));
      path.quadTo(pt(0.38, 0.54), pt(0.06, 0.5));
      path.quadTo(pt(0.38, 0.46), pt(0.42, 0.12));
      p.drawPath(path);
      p.drawLine(pt(0.82, 0.1), pt(0.82, 0.3));
      p.drawLine(pt(0.72, 0.2), pt(0.92, 0.2));
      break;
    }
    case DetailGlyph::Watch: {  // a bell
      QPainterPath path;
      path.moveTo(pt(0.18, 0.72));
      path.lineTo(pt(0.82, 0.72));
      path.quadTo(pt(0.72, 0.6), pt(0.72, 0.44));
      path.quadTo(pt(0.72, 0.16), pt(0.5, 0.16));
      path.quadTo(pt(0.28, 0.16), pt(0.28, 0.44));
      path.quadTo(pt(0.28, 0.6), pt(0.18, 0.72));
      p.drawPath(path);
      p.drawLine(pt(0.42, 0.84), pt(0.58, 0.84));
      p.drawLine(pt(0.5, 0.08), pt(0.5, 0.16));
      break;
    }
    case DetailGlyph::Share: {  // three joined dots
      const QPointF a = pt(0.74, 0.2), b = pt(0.26, 0.5), c = pt(0.74, 0.8);
      p.drawLine(a, b);
      p.drawLine(b, c);
      p.setBrush(colour);
      for (const QPointF& q : {a, b, c}) p.drawEllipse(q, s * 0.1, s * 0.1);
      break;
    }
    case DetailGlyph::Balance: {  // a scale
      p.drawLine(pt(0.5, 0.12), pt(0.5, 0.86));
      p.drawLine(pt(0.3, 0.86), pt(0.7, 0.86));
      p.drawLine(pt(0.14, 0.26), pt(0.86, 0.26));
      // Qt counts arc angles in sixteenths of a degree, counter-clockwise from the right. Starting
      // at 180 degrees and turning another 180 draws the lower half, the bowl of a pan.
      p.drawArc(QRectF(pt(0.02, 0.34), QSizeF(s * 0.3, s * 0.24)), 180 * 16, 180 * 16);
      p.drawArc(QRectF(pt(0.68, 0.34), QSizeF(s * 0.3, s * 0.24)), 180 * 16, 180 * 16);
      p.drawLine(pt(0.14, 0.26), pt(0.06, 0.46));
      p.drawLine(pt(0.14, 0.26), pt(0.24, 0.46));
      p.drawLine(pt(0.86, 0.26), pt(0.76, 0.46));
      p.drawLine(pt(0.86, 0.26), pt(0.94, 0.46));
      break;
    }
    case DetailGlyph::Bars: {  // stacked bars
      p.setBrush(colour);
      // Filled without an outline, so that the stroke does not thicken the bars. All three end at
      // the same baseline, 0.88.
      p.setPen(Qt::NoPen);
      p.drawRoundedRect(QRectF(pt(0.12, 0.5), QSizeF(s * 0.18, s * 0.38)), 1, 1);
      p.drawRoundedRect(QRectF(pt(0.41, 0.28), QSizeF(s * 0.18, s * 0.6)), 1, 1);
      p.drawRoundedRect(QRectF(pt(0.7, 0.12), QSizeF(s * 0.18, s * 0.76)), 1, 1);
      break;
    }
    case DetailGlyph::Percent: {
      p.drawLine(pt(0.8, 0.18), pt(0.2, 0.82));
      p.drawEllipse(QRectF(pt(0.14, 0.14), QSizeF(s * 0.22, s * 0.22)));
      p.drawEllipse(QRectF(pt(0.64, 0.64), QSizeF(s * 0.22, s * 0.22)));
      break;
    }
    case DetailGlyph::Search: {
      p.drawEllipse(QRectF(pt(0.14, 0.14), QSizeF(s * 0.5, s * 0.5)));
      // Begins on the rim of the lens: its centre is 0.39 and its radius 0.25, which puts the
      // diagonal point at about 0.57.
      p.drawLine(pt(0.57, 0.57), pt(0.86, 0.86));
      break;
    }
    case DetailGlyph::ChevronDown: {
      p.drawPolyline(QPolygonF{pt(0.22, 0.38), pt(0.5, 0.66), pt(0.78, 0.38)});
      break;
    }
    case DetailGlyph::Check: {
      p.drawEllipse(QRectF(pt(0.08, 0.08), QSizeF(s * 0.84, s * 0.84)));
      p.drawPolyline(QPolygonF{pt(0.3, 0.52), pt(0.45, 0.66), pt(0.72, 0.38)});
      break;
    }
    case DetailGlyph::Delete: {  // a bin
      p.drawLine(pt(0.16, 0.24), pt(0.84, 0.24));
      p.drawLine(pt(0.4, 0.12), pt(0.6, 0.12));
      QPainterPath bin;
      bin.moveTo(pt(0.24, 0.24));
      // The outline is left open at the top, where the lid line already closes it.
      bin.lineTo(pt(0.3, 0.88));
      bin.lineTo(pt(0.7, 0.88));
      bin.lineTo(pt(0.76, 0.24));
      p.drawPath(bin);
      p.drawLine(pt(0.43, 0.4), pt(0.43, 0.74));
      p.drawLine(pt(0.57, 0.4), pt(0.57, 0.74));
      break;
    }
    case DetailGlyph::TrendUp:
    case DetailGlyph::TrendDown: {
      const bool up = glyph == DetailGlyph::TrendUp;
      // Screen y grows downwards, so the rising line starts at 0.78 and ends at 0.26. The falling
      // one is its mirror image about 0.5.
      const double y0 = up ? 0.78 : 0.22, y1 = up ? 0.26 : 0.74;
      p.drawPolyline(QPolygonF{pt(0.08, y0), pt(0.38, up ? 0.48 : 0.52), pt(0.56, up ? 0.62 : 0.38),
                               pt(0.9, y1)});
      p.drawPolyline(QPolygonF{pt(0.66, y1), pt(0.9, y1), pt(0.9, up ? 0.5 : 0.5)});
      break;
    }
    case DetailGlyph::PriceChange: {  // up and down arrows side by side
      p.drawLine(pt(0.32, 0.16), pt(0.32, 0.84));
      p.drawPolyline(QPolygonF{pt(0.16, 0.32), pt(0.32, 0.16), pt(0.48, 0.32)});
      p.drawLine(pt(0.68, 0.16), pt(0.68, 0.84));
      p.drawPolyline(QPolygonF{pt(0.52, 0.68), pt(0.68, 0.84), pt(0.84, 0.68)});
      break;
    }
    case DetailGlyph::Coin: {
      p.drawEllipse(QRectF(pt(0.1, 0.1), QSizeF(s * 0.8, s * 0.8)));
      p.drawEllipse(QRectF(pt(0.3, 0.3), QSizeF(s * 0.4, s * 0.4)));
      break;
    }
  }
  p.restore();
}

GlyphWidget::GlyphWidget(DetailGlyph glyph, int size, QColor colour, QWidget* parent)
    : QWidget(parent), _glyph(glyph), _colour(colour) {
  setFixedSize(size, size);
  // Clicks pass through to the widget underneath, so a glyph placed on a button does not block it.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void GlyphWidget::setColour(const QColor& colour) {
  _colour = colour;
  QWidget::update();
}

void GlyphWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintDetailGlyph(p, _glyph, QRectF(rect()), _colour);
}

}  // namespace zr
