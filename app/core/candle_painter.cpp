/*
 * Draws a candlestick chart in a fixed sequence: paint() picks the visible window, finds its price
 * and volume range, derives the geometry, then draws from back to front. Two mappings tie the
 * steps together: yOf turns a price into a height, and xOf turns a list index into the centre of
 * its slot. The drawing helpers leave their pen and font set on the canvas, so a later step sets
 * its own pen first. Painting reads the members and changes none of them.
 */
#include "core/candle_painter.h"

#include <QDateTime>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <limits>

namespace zr {

namespace {

// Price text by magnitude, without the dollar sign: 2 decimals grouped from
// 1000, 2 trimmed from 100, 4 trimmed from 0.01, 6 trimmed from 0.0001, else
// 10 trimmed or 4 significant digits.
// The shared fmtPrice (core/format.h) replaces this once it is in.
QString trimmed(QString s) {
  // Without a point the zeros are part of the number: "100" must not shrink to "1".
  if (!s.contains(QLatin1Char('.'))) return s;
  while (s.endsWith(QLatin1Char('0'))) s.chop(1);
  if (s.endsWith(QLatin1Char('.'))) s.chop(1);
  return s;
}

QString priceText(double x) {
  if (std::isnan(x)) return QStringLiteral("--");
  if (x == 0) return QStringLiteral("0");
  const double a = std::fabs(x);
  if (a >= 1000) {
    // Grouping works on the absolute value, because a minus sign would count as a digit: "-123456"
    // would become "-,123,456". For 1234567.891 the whole part "1234567" gets a comma at 4, then
    // at 1, giving "1,234,567.89".
    const QString fixed = QString::number(a, 'f', 2);
    const qsizetype dot = fixed.indexOf(QLatin1Char('.'));
    QString whole = fixed.left(dot);
    for (qsizetype i = whole.size() - 3; i > 0; i -= 3) whole.insert(i, QLatin1Char(','));
    return (x < 0 ? QStringLiteral("-") : QString()) + whole + fixed.mid(dot);
  }
  if (a >= 100) return trimmed(QString::number(x, 'f', 2));
  if (a >= 0.01) return trimmed(QString::number(x, 'f', 4));
  if (a >= 0.0001) return trimmed(QString::number(x, 'f', 6));
  const QString ten = trimmed(QString::number(x, 'f', 10));
  // Ten decimals show nothing of 1.234e-11, so it falls through to the significant-digit form
  // "1.234e-11". A tiny negative value trims to "-0", hence the second comparison.
  if (ten.isEmpty() || ten == QLatin1String("0") || ten == QLatin1String("-0"))
    return QString::number(x, 'g', 4);
  return ten;
}

QColor withAlpha(QColor c, double alpha) {
  c.setAlphaF(static_cast<float>(alpha));
  return c;
}

// A candle's map values copied out once, so that the loops in paint() read plain fields instead of
// repeating string lookups.
struct Row {
  double ts, o, h, l, c, v;
};

}  // namespace

ZrCandlePainter::ZrCandlePainter(QList<Candle> candles_, double lastPrice_, QString bar_,
                                 QColor upColor_, QColor downColor_, QColor gridColor_,
                                 QColor textColor_, int startIndex_, int viewCount_)
    : candles(std::move(candles_)),
      lastPrice(lastPrice_),
      bar(std::move(bar_)),
      upColor(upColor_),
      downColor(downColor_),
      gridColor(gridColor_),
      textColor(textColor_),
      startIndex(startIndex_),
      viewCount(viewCount_) {}

bool ZrCandlePainter::shouldRepaint(const ZrCandlePainter& previous) const {
  // The list is compared as an object: copies of one list share their data.
  const bool sameList = candles.constData() == previous.candles.constData() &&
                        candles.size() == previous.candles.size();
  // A separately built list with equal candles counts as changed. So does a NaN last price, which
  // never equals itself.
  return !sameList || !(lastPrice == previous.lastPrice) || bar != previous.bar ||
         startIndex != previous.startIndex || viewCount != previous.viewCount;
}

// `offset` is the top left corner of the text; drawText() wants the baseline, so the ascent is
// added. The font and pen stay changed on the canvas afterwards.
void ZrCandlePainter::_text(QPainter& canvas, const QString& text, QPointF offset,
                            const QColor& colour, double size, bool bold) const {
  QFont font;
  font.setPixelSize(static_cast<int>(size));
  font.setWeight(bold ? QFont::Bold : QFont::Normal);
  const QFontMetricsF metrics(font);
  canvas.setFont(font);
  canvas.setPen(colour);
  canvas.drawText(QPointF(offset.x(), offset.y() + metrics.ascent()), text);
}

void ZrCandlePainter::_hiLoMark(QPainter& canvas, const QColor& colour, double x, double y,
                                double price, double plotWidth) const {
  const QString label = priceText(price);
  QFont font;
  font.setPixelSize(10);
  const QFontMetricsF metrics(font);
  const double textWidth = metrics.horizontalAdvance(label);
  const double top = y - metrics.height() / 2;
  canvas.setPen(QPen(colour, 1));
  if (x >= plotWidth / 2) {
    canvas.drawLine(QPointF(x - 20, y), QPointF(x, y));
    _text(canvas, label, QPointF(x - 20 - 5 - textWidth, top), colour, 10);
  } else {
    canvas.drawLine(QPointF(x, y), QPointF(x + 20, y));
    _text(canvas, label, QPointF(x + 25, top), colour, 10);
  }
}

void ZrCandlePainter::_maLine(QPainter& canvas, int period,
                              const std::function<double(double)>& yOf, const QColor& colour,
                              int first, double slotWidth, int end,
                              const std::vector<double>& closes) const {
  QPolygonF points;
  // The first point needs `period` closes behind it. For period 5 and a window from 0 the line
  // starts at index 4; for a window from 80 it starts at 80 and averages closes 76 to 80.
  for (int i = std::max(period - 1, first); i < end; ++i) {
    double sum = 0;
    for (int j = i - period + 1; j <= i; ++j) sum += closes[j];
    points.append(QPointF((i - first) * slotWidth + slotWidth / 2, yOf(sum / period)));
  }
  if (points.size() < 2) return;  // a lone point draws no line
  canvas.setPen(QPen(withAlpha(colour, 0.9), 1.2));
  canvas.setBrush(Qt::NoBrush);
  canvas.drawPolyline(points);
}

QString ZrCandlePainter::_axisTime(double ts) const {
  const QDateTime t = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(ts), Qt::LocalTime);
  return bar == QLatin1String("1D") ? t.toString(QStringLiteral("MM-dd"))
                                    : t.toString(QStringLiteral("HH:mm"));
}

void ZrCandlePainter::paint(QPainter& canvas, const QSizeF& size) const {
  const double W = size.width();
  const double H = size.height();

  // 1. The visible window.
  const int n = static_cast<int>(candles.size());
  if (n == 0) return;
  // The empty list has already returned, so the upper bound n - 1 is never below 0, as std::clamp
  // requires.
  const int first = std::clamp(startIndex, 0, n - 1);
  // A view count of 0 or less asks for everything from `first` on. With 100 candles and a start of
  // 80, both 0 and 50 end up as 20 visible candles, since `end` stops at the list's size.
  int count = viewCount > 0 ? std::clamp(viewCount, 1, n - first) : n;
  const int end = std::clamp(first + count, 0, n);
  count = end - first;

  // Every close (the moving averages reach left of the window) and the rows
  // of the window.
  std::vector<double> closes(n);
  for (int i = 0; i < n; ++i) closes[i] = candles[i].value(QStringLiteral("c"));
  std::vector<Row> rows(count);
  for (int i = first; i < end; ++i) {
    const Candle& c = candles[i];
    rows[i - first] = {c.value(QStringLiteral("ts")), c.value(QStringLiteral("o")),
                       c.value(QStringLiteral("h")),  c.value(QStringLiteral("l")),
                       closes[i],                     c.value(QStringLiteral("v"))};
  }
  // Takes an index into the whole list, like xOf, and not a position in the window.
  const auto row = [&](int i) -> const Row& { return rows[i - first]; };

  // 2. Price and volume range; the earliest of equal extremes wins.
  double lo = std::numeric_limits<double>::infinity();
  double hi = -std::numeric_limits<double>::infinity();
  double maxVol = 0;
  int loIndex = first, hiIndex = first;
  for (int i = first; i < end; ++i) {
    const Row& r = row(i);
    if (r.l < lo) {
      lo = r.l;
      loIndex = i;
    }
    if (r.h > hi) {
      hi = r.h;
      hiIndex = i;
    }
    if (r.v > maxVol) maxVol = r.v;
  }
  // The last price widens the range so that its line fits in the plot. loIndex and hiIndex stay
  // with the candles, as the marks of step 9 need. A last price of 0 or less counts as absent.
  if (lastPrice > 0) {
    lo = std::min(lo, lastPrice);
    hi = std::max(hi, lastPrice);
  }
  const double range = hi - lo;
  // Written as a negation so that NaN returns too. A flat window has no range to divide by and
  // draws nothing.
  if (!(range > 0)) return;

  // 3. Geometry.
  const double P = W - 52;
  if (P <= 0) return;
  // From top to bottom: 20 for the legend, the price area A, a gap of 4, the volume area V, and 16
  // for the time labels. A height of 316 gives A 210, S 234 and V 66, so the volume ends at 300.
  const double A = 0.78 * (H - 16) - 4 - 20;
  const double B = 20 + A;
  const double S = B + 4;
  const double V = 0.22 * (H - 16);
  // Adds 6% of the range below and above. Prices from 100 to 200 give L 94 and R 112, so the plot
  // spans 94 to 206.
  const double L = lo - 0.06 * range;
  const double R = range * 1.12;
  const std::function<double(double)> yOf = [=](double p) { return 20 + A - (p - L) / R * A; };
  const double u = P / count;
  const auto xOf = [=](int i) { return (i - first) * u + u / 2; };
  // The body takes 62% of its slot, at least 1 wide but never wider than the slot: a slot of 5
  // gives 3.1, a slot of 0.5 gives 0.5.
  const double b = std::min(std::max(0.62 * u, 1.0), u);

  // The early returns all come before this, so each save() meets the restore() at the end.
  canvas.save();
  canvas.setRenderHint(QPainter::Antialiasing, true);
  canvas.setRenderHint(QPainter::TextAntialiasing, true);

  // 4. Grid and price axis.
  const QPen gridPen(withAlpha(gridColor, 0.25), 1);
  for (int j = 0; j <= 4; ++j) {
    const double y = 20 + A * j / 4;
    // Set again on every pass, because _text() leaves the text colour in the pen.
    canvas.setPen(gridPen);
    canvas.drawLine(QPointF(0, y), QPointF(P, y));
    // The inverse of yOf at this line: with L 94 and R 112 the labels read 206, 178, 150, 122 and
    // 94.
    _text(canvas, priceText(L + R * (1 - j / 4.0)), QPointF(P + 6, y - 5), textColor, 10);
  }
  canvas.setPen(gridPen);
  canvas.drawLine(QPointF(0, S), QPointF(P, S));

  // 5. Time axis: the width of a label is estimated, not measured.
  for (int j = 0; j <= 3; ++j) {
    // Integer division spreads the labels from the first to the last visible candle: ten candles
    // give offsets 0, 3, 6 and 9. A single candle gets all four at the same place.
    const int k = first + (count - 1) * j / 3;
    const QString label = _axisTime(row(k).ts);
    const double E = 5.4 * label.size();
    double left = xOf(k) - E / 2;
    if (left < 0) left = 0;
    if (left + E > P) left = P - E;
    _text(canvas, label, QPointF(left, B + V + 6), textColor, 9);
  }

  // 6. Candles and volume.
  const QPen upPen(upColor, 1), downPen(downColor, 1);
  const QColor upVolume = withAlpha(upColor, 0.35), downVolume = withAlpha(downColor, 0.35);
  canvas.setBrush(Qt::NoBrush);
  for (int i = first; i < end; ++i) {
    const Row& r = row(i);
    const bool up = r.c >= r.o;
    const double x = xOf(i);
    canvas.setPen(up ? upPen : downPen);
    canvas.drawLine(QPointF(x, yOf(r.h)), QPointF(x, yOf(r.l)));
    const double top = yOf(std::max(r.o, r.c));
    double bottom = yOf(std::min(r.o, r.c));
    // Heights grow downwards, so `bottom` is the larger value. Equal open and close would leave a
    // body of no height; it gets 1.
    if (bottom - top < 1) bottom = top + 1;
    canvas.fillRect(QRectF(QPointF(x - b / 2, top), QPointF(x + b / 2, bottom)),
                    up ? upColor : downColor);
    // Without any volume in the window the division below would be 0 / 0.
    if (maxVol > 0) {
      canvas.fillRect(QRectF(QPointF(x - b / 2, S + V - r.v / maxVol * V), QPointF(x + b / 2, S + V)),
                      up ? upVolume : downVolume);
    }
  }

  // 7. Moving averages over the whole list.
  const int periods[3] = {5, 10, 20};
  const QColor maColours[3] = {QColor::fromRgba(kMa5), QColor::fromRgba(kMa10),
                               QColor::fromRgba(kMa20)};
  for (int m = 0; m < 3; ++m)
    _maLine(canvas, periods[m], yOf, maColours[m], first, u, end, closes);

  // 8. Legend.
  QFont legendFont;
  legendFont.setPixelSize(10);
  const QFontMetricsF legendMetrics(legendFont);
  QString entries[3];
  double widths[3];
  double total = 0;
  for (int m = 0; m < 3; ++m) {
    const int period = periods[m];
    entries[m] = QStringLiteral("MA%1").arg(period);
    // The legend shows the average at the last visible candle. With `end` at 12, MA10 averages
    // closes 2 to 11, while MA20 lacks closes and shows its name alone.
    if (end - 1 >= period - 1) {
      double sum = 0;
      for (int j = end - period; j < end; ++j) sum += closes[j];
      entries[m] += QLatin1Char(' ') + priceText(sum / period);
    }
    widths[m] = legendMetrics.horizontalAdvance(entries[m]);
    total += widths[m];
  }
  canvas.setPen(Qt::NoPen);
  canvas.setBrush(QColor::fromRgba(kLegendBackground));
  // The texts are measured before this point because the background must lie beneath them. Its
  // width is the padding of 6 on both sides, the three texts and two gaps of 10.
  canvas.drawRoundedRect(QRectF(0, 0, 6 + total + 10 * 2 + 6, 20), 4, 4);
  canvas.setBrush(Qt::NoBrush);
  double legendX = 6;
  for (int m = 0; m < 3; ++m) {
    _text(canvas, entries[m], QPointF(legendX, 4), maColours[m], 10);
    legendX += widths[m] + 10;
  }

  // 9. Marks at the visible high and low.
  const QColor mark = withAlpha(QColor::fromRgba(kHiLoMark), 0.9);
  // Takes the price from the candle and not from `hi` or `lo`, which the last price may have
  // moved.
  _hiLoMark(canvas, mark, xOf(hiIndex), yOf(row(hiIndex).h), row(hiIndex).h, P);
  _hiLoMark(canvas, mark, xOf(loIndex), yOf(row(loIndex).l), row(loIndex).l, P);

  // 10. The last price, coloured against the close of the whole list's last candle.
  if (lastPrice > 0 && lastPrice >= L && lastPrice <= L + R) {
    const double y = yOf(lastPrice);
    const QColor c = lastPrice >= closes[n - 1] ? upColor : downColor;
    canvas.setPen(QPen(withAlpha(c, 0.7), 1));
    // Dashes of 5 with gaps of 4.
    for (double x0 = 0; x0 < P; x0 += 9) canvas.drawLine(QPointF(x0, y), QPointF(x0 + 5, y));
    canvas.fillRect(QRectF(QPointF(P, y - 8), QPointF(P + 52, y + 8)), c);
    _text(canvas, priceText(lastPrice), QPointF(P + 4, y - 5), QColor::fromRgba(kTagText), 10,
          true);
  }

  canvas.restore();
}

}  // namespace zr
