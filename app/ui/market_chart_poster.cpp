/*
 * Lays out and paints a fixed-width poster in four stacked rows: title and time, price and change,
 * candle chart, footer. The style helpers feed both the height methods and paintEvent, so text is
 * measured with the fonts it is drawn in. The constructor adds up the row heights to fix the
 * widget's size, and chartRect and paintEvent repeat the same paddings and gaps. A changed gap
 * must therefore be changed in all three places, or rows overlap or run off the bottom.
 */
#include "ui/market_chart_poster.h"

#include "core/format.h"
#include "ui/candle_painter.h"
#include "ui/text_styles.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace zr {

namespace {
constexpr qreal kPosterPadH = 18;
constexpr qreal kPadTop = 18;
constexpr qreal kPadBottom = 14;

ZrTextStyle posterTitleStyle() { return ZrText::sans({.color = QColor(0xFFE8EAF0), .size = 14, .weight = 700}); }
ZrTextStyle timeStyle() { return ZrText::mono(10, {.color = QColor::fromRgba(_ShareCardView::kMuted)}); }
ZrTextStyle priceStyle(const QColor& c) { return ZrText::display(28, {.color = c, .weight = 700}); }
ZrTextStyle changeStyle(const QColor& c) { return ZrText::mono(13, {.color = c, .weight = 700}); }
ZrTextStyle brandStyle() { return ZrText::display(12, {.color = QColor::fromRgba(_ShareCardView::kMuted), .weight = 600}); }
ZrTextStyle legendStyle() { return ZrText::mono(9, {.color = QColor::fromRgba(_ShareCardView::kMuted)}); }

qreal lineOf(const ZrTextStyle& style) { return QFontMetricsF(style.font()).height(); }

// TextSingleLine treats a line break in the text as a space, so a row can't grow beyond the one
// line that lineOf measured.
void drawStyledText(QPainter& p, const ZrTextStyle& style, const QRectF& box, int flags, const QString& text) {
  p.setFont(style.font());
  p.setPen(style.color);
  p.drawText(box, flags | Qt::TextSingleLine, text);
}
}  // namespace

_ShareCardView::_ShareCardView(QString symbol, double price, double change, QList<Candle> candles,
                               QString bar, QColor upColor, QColor downColor, QDateTime time,
                               QWidget* parent)
    : QWidget(parent),
      _symbol(std::move(symbol)),
      _price(price),
      _change(change),
      _candles(std::move(candles)),
      _bar(std::move(bar)),
      _up(std::move(upColor)),
      _down(std::move(downColor)),
      _time(std::move(time)) {
  // With row heights of 18, 36 and 14, this is 18 + 18 + 10 + 36 + 12 + 200 + 12 + 14 + 14 = 334.
  // Rounding up keeps a fractional height from cutting off the last row.
  const qreal height = kPadTop + headerHeight() + 10 + priceHeight() + 12 + kChartHeight + 12 +
                       footerHeight() + kPadBottom;
  setFixedSize(kWidth, qCeil(height));
}

QString _ShareCardView::changeText() const {
  // The value is already a percentage: 1.234 gives "+1.23%". A negative number brings its own
  // minus sign, so only the plus is added.
  return (_change >= 0 ? QStringLiteral("+") : QString()) + QString::number(_change, 'f', 2) +
         QStringLiteral("%");
}

qreal _ShareCardView::headerHeight() const { return std::max(lineOf(posterTitleStyle()), lineOf(timeStyle())); }
qreal _ShareCardView::priceHeight() const {
  // Colour has no effect on font metrics, so _up serves for a falling price too.
  return std::max(lineOf(priceStyle(_up)), lineOf(changeStyle(_up)));
}
qreal _ShareCardView::footerHeight() const { return std::max(lineOf(brandStyle()), lineOf(legendStyle())); }

QRectF _ShareCardView::chartRect() const {
  const qreal top = kPadTop + headerHeight() + 10 + priceHeight() + 12;
  return QRectF(kPosterPadH, top, kWidth - 2 * kPosterPadH, kChartHeight);
}

void _ShareCardView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  const QColor fill = QColor::fromRgba(kFill);
  p.fillRect(rect(), fill);
  QPainterPath card;
  // The half-pixel inset centres the 1-pixel border on whole pixels, which keeps it sharp and
  // inside the widget.
  card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
  p.setPen(QPen(QColor::fromRgba(kBorder), 1));
  p.setBrush(fill);
  p.drawPath(card);

  const qreal inner = kWidth - 2 * kPosterPadH;
  // Header: instrument and bar, local time at the right.
  const qreal h1 = headerHeight();
  const QRectF row1(kPosterPadH, kPadTop, inner, h1);
  drawStyledText(p, timeStyle(), row1, Qt::AlignRight | Qt::AlignVCenter,
           _time.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
  // The time is measured first because the title gets only what it leaves: with a 96-pixel time,
  // 324 - 96 - 8 = 220 pixels before eliding.
  const qreal timeWidth =
      QFontMetricsF(timeStyle().font()).horizontalAdvance(_time.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
  const QString title = _symbol + QStringLiteral("/USDT · ") + _bar;
  const QString shownTitle = QFontMetricsF(posterTitleStyle().font())
                                 .elidedText(title, Qt::ElideRight, inner - timeWidth - 8);
  drawStyledText(p, posterTitleStyle(), row1, Qt::AlignLeft | Qt::AlignVCenter, shownTitle);

  // Price and change on one baseline-ish bottom edge.
  const qreal top3 = kPadTop + h1 + 10;
  const QRectF row3(kPosterPadH, top3, inner, priceHeight());
  const QColor trend = trendColor();
  const QString priceText = fmtPrice(_price);
  const ZrTextStyle ps = priceStyle(trend);
  drawStyledText(p, ps, row3, Qt::AlignLeft | Qt::AlignBottom, priceText);
  const qreal priceWidth = QFontMetricsF(ps.font()).horizontalAdvance(priceText);
  const ZrTextStyle cs = changeStyle(trend);
  // Bottom alignment puts each baseline its own descent above the box's edge. Raising the smaller
  // text's box by the difference makes the baselines meet: with descents 7 and 3, the box rises 4
  // and both sit 7 above the row's bottom.
  const qreal descentGap = QFontMetricsF(ps.font()).descent() - QFontMetricsF(cs.font()).descent();
  drawStyledText(p, cs, row3.adjusted(priceWidth + 10, 0, 0, -descentGap), Qt::AlignLeft | Qt::AlignBottom,
           changeText());

  // The chart.
  const QRectF chart = chartRect();
  // The candle painter is given a size but no position, so the origin moves to the chart's corner;
  // restore brings back widget coordinates for the footer.
  p.save();
  p.translate(chart.topLeft());
  const ZrCandlePainter painter(_candles, _price, _bar, _up, _down, QColor::fromRgba(kBorder),
                                QColor::fromRgba(kMuted));
  painter.paint(p, chart.size());
  p.restore();

  // Footer.
  const QRectF row7(kPosterPadH, chart.bottom() + 12, inner, footerHeight());
  drawStyledText(p, brandStyle(), row7, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Tidewell"));
  drawStyledText(p, legendStyle(), row7, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("MA5 / MA10 / MA20"));
}

}  // namespace zr
