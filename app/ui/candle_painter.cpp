/*
 * Draws a candle chart in one pass: price grid, time labels, candles with volume bars, moving
 * averages, legend, high and low marks and the last price. paint first picks the visible candles
 * and their price range, then derives two mappings, xOf from index to x and yOf from price to y,
 * which the later steps share. The closes of the whole list are kept beside the visible rows,
 * because the averages need candles left of the window. Later steps paint over earlier ones, so
 * their order decides what stays visible.
 */
#include "ui/candle_painter.h"

#include "core/format.h"

#include <QDateTime>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPolygonF>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <limits>

namespace zr {

namespace {
QString priceText(double x) { return fmtPrice(x); }

// Replaces the colour's own alpha rather than multiplying it.
QColor withAlpha(QColor c, double alpha) {
  c.setAlphaF(static_cast<float>(alpha));
  return c;
}

// The fields have no defaults, and readRow leaves those without an entry untouched, so the caller
// must zero the row first.
struct Row {
  double ts, o, h, l, c, v;
};

// One walk over a candle's six entries (a missing one reads 0); with
// `closeOnly` just "c".
void readRow(const Candle& candle, Row& row, bool closeOnly) {
  if (closeOnly) {
    row.c = candle.value(QStringLiteral("c"));
    return;
  }
  for (auto it = candle.cbegin(); it != candle.cend(); ++it) {
    const QString& key = it.key();
    // One-letter keys are told apart by their character, which saves a separate lookup for each
    // field; unknown keys are skipped.
    if (key.size() == 1) {
      switch (key.at(0).unicode()) {
        case 'o': row.o = it.value(); break;
        case 'h': row.h = it.value(); break;
        case 'l': row.l = it.value(); break;
        case 'c': row.c = it.value(); break;
        case 'v': row.v = it.value(); break;
        default: break;
      }
    } else if (key == QLatin1String("ts")) {
      row.ts = it.value();
    }
  }
}


}  // namespace

// Fills a rectangle snapped to whole device pixels, so that thin lines stay sharp at fractional
// positions and scales. Both edges round the same way, halves upwards: 20.5 to 21.5 fills the one
// pixel from 21 to 22. The painter's antialiasing hint is the same afterwards as before.
void ZrCandlePainter::_fillRect(QPainter& canvas, const QRectF& rect, const QColor& colour) {
  const QTransform t = canvas.deviceTransform();
  const bool aa = canvas.testRenderHint(QPainter::Antialiasing);
  if (t.type() > QTransform::TxScale) {  // rotated or sheared: leave it to the rasterizer
    canvas.setRenderHint(QPainter::Antialiasing, true);
    canvas.fillRect(rect, colour);
    canvas.setRenderHint(QPainter::Antialiasing, aa);
    return;
  }
  const QRectF device = t.mapRect(rect.normalized());
  const double left = std::floor(device.left() + 0.5), right = std::floor(device.right() + 0.5);
  const double top = std::floor(device.top() + 0.5), bottom = std::floor(device.bottom() + 0.5);
  // A rectangle narrower than a pixel can round to nothing, such as 20.6 to 20.9, and is then not
  // drawn.
  if (right <= left || bottom <= top) return;
  const QRectF pixels(QPointF(left, top), QPointF(right, bottom));
  if (aa) canvas.setRenderHint(QPainter::Antialiasing, false);
  // fillRect expects logical coordinates, so the snapped device rectangle is mapped back through
  // the inverse transform.
  canvas.fillRect(t.isIdentity() ? pixels : t.inverted().mapRect(pixels), colour);
  if (aa) canvas.setRenderHint(QPainter::Antialiasing, true);
}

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
  // Lists with equal content but separate storage count as different, which costs one more repaint
  // but misses no change. A NaN last price is unequal to itself and so asks for a repaint each
  // time.
  return !sameList || !(lastPrice == previous.lastPrice) || bar != previous.bar ||
         startIndex != previous.startIndex || viewCount != previous.viewCount;
}

// Texts use the toolkit's default family, weight 400 or 700, left to right.
struct ZrCandlePainter::Fonts {
  // `font` must stay declared before `metrics`: members are initialised in that order, and the
  // metrics are taken from the font.
  struct Style {
    QFont font;
    QFontMetricsF metrics;
    Style(int pixelSize, bool bold) : font(makeFont(pixelSize, bold)), metrics(font) {}
    static QFont makeFont(int pixelSize, bool bold) {
      QFont f;
      f.setPixelSize(pixelSize);
      f.setWeight(bold ? QFont::Bold : QFont::Normal);
      return f;
    }
  };
  Style regular10{10, false};
  Style regular9{9, false};
  Style bold10{10, true};
  // Only three styles exist: bold is 10 pixels whatever size is asked for, and regular sizes below
  // 10 get the 9 pixel font.
  const Style& style(double size, bool bold) const {
    if (bold) return bold10;
    return size < 10 ? regular9 : regular10;
  }
};

void ZrCandlePainter::_text(QPainter& canvas, const Fonts& fonts, const QString& text,
                            QPointF offset, const QColor& colour, double size, bool bold) const {
  const Fonts::Style& style = fonts.style(size, bold);
  canvas.setFont(style.font);
  canvas.setPen(colour);
  // `offset` is the top left corner of the text, while drawText wants the baseline, hence the
  // added ascent.
  canvas.drawText(QPointF(offset.x(), offset.y() + style.metrics.ascent()), text);
}

// The number of decimals follows from the step and not from the price, so labels sharing a step
// are rounded alike. Grouping starts at 1000 in absolute value.
QString ZrCandlePainter::axisPriceText(double price, double step) {
  if (!std::isfinite(price)) return QStringLiteral("--");
  // Two significant digits of the step between lines keep neighbours apart.
  const int decimals = std::clamp(significantDecimals(step, 2), 0, 12);
  const QString text = fixedDecimals(price, decimals);
  return std::fabs(price) >= 1000 ? groupThousands(text) : text;
}

// Price labels need the gap to the plot and an outer margin, the bold tag its padding on both
// sides; the widest need wins and is rounded up to a whole pixel.
double ZrCandlePainter::_axisWidth(const Fonts& fonts, const QString (&labels)[5], const QString& tag) {
  double need = 0;
  for (const QString& label : labels)
    need = std::max(need, kAxisGap + fonts.regular10.metrics.horizontalAdvance(label) + kAxisMargin);
  if (!tag.isEmpty())
    need = std::max(need, kTagPadding + fonts.bold10.metrics.horizontalAdvance(tag) + kTagPadding);
  return std::max(52.0, std::ceil(need));
}

void ZrCandlePainter::_hiLoMark(QPainter& canvas, const Fonts& fonts, const QColor& colour,
                                double x, double y, double price, double plotWidth) const {
  const QString label = priceText(price);
  const QFontMetricsF& metrics = fonts.regular10.metrics;
  const double textWidth = metrics.horizontalAdvance(label);
  const double top = y - metrics.height() / 2;
  // A horizontal line of width 1 is the rectangle half a pixel either side.
  if (x >= plotWidth / 2) {
    _fillRect(canvas, QRectF(x - 20, y - 0.5, 20, 1), colour);
    _text(canvas, fonts, label, QPointF(x - 20 - 5 - textWidth, top), colour, 10);
  } else {
    _fillRect(canvas, QRectF(x, y - 0.5, 20, 1), colour);
    _text(canvas, fonts, label, QPointF(x + 25, top), colour, 10);
  }
}

void ZrCandlePainter::_maLine(QPainter& canvas, int period,
                              const std::function<double(double)>& yOf, const QColor& colour,
                              int first, double slotWidth, int end,
                              const std::vector<double>& closes) const {
  QPolygonF points;
  // An average needs `period` closes, so the 20 line cannot start before index 19. `closes` covers
  // the whole list: with first = 100 the first point averages 81 to 100, and the line begins at
  // the left edge.
  for (int i = std::max(period - 1, first); i < end; ++i) {
    double sum = 0;
    for (int j = i - period + 1; j <= i; ++j) sum += closes[j];
    points.append(QPointF((i - first) * slotWidth + slotWidth / 2, yOf(sum / period)));
  }
  if (points.size() < 2) return;  // a lone point draws no line
  canvas.setPen(QPen(withAlpha(colour, 0.9), 1.2));
  canvas.setBrush(Qt::NoBrush);
  // Stroked as separate segments: one polyline of this length goes through
  // Qt's general stroker, which is several times slower.
  QVarLengthArray<QLineF, 256> segments;
  for (qsizetype k = 1; k < points.size(); ++k) segments.append(QLineF(points[k - 1], points[k]));
  canvas.drawLines(segments.constData(), int(segments.size()));
}

QString ZrCandlePainter::_axisTime(double ts) const {
  // Labels are in the viewer's local time zone; only the bar "1D" shows dates, the others hours
  // and minutes.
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
  const int first = std::clamp(startIndex, 0, n - 1);
  // A viewCount of 0 or less means everything from `first` on. With 100 candles and startIndex 80,
  // a viewCount of 50 is cut to 20, and one of 0 also ends at 100, so `count` is corrected to 20
  // below.
  int count = viewCount > 0 ? std::clamp(viewCount, 1, n - first) : n;
  const int end = std::clamp(first + count, 0, n);
  count = end - first;

  // Every close (the moving averages reach left of the window) and the rows
  // of the window.
  std::vector<double> closes(n);
  std::vector<Row> rows(count);
  for (int i = 0; i < n; ++i) {
    const bool visible = i >= first && i < end;
    Row r{0, 0, 0, 0, 0, 0};
    readRow(candles[i], r, !visible);
    closes[i] = r.c;
    if (visible) rows[i - first] = r;
  }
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
  // The last price widens the range so its line fits, but loIndex and hiIndex stay on the candles:
  // the marks show traded extremes of the window.
  if (lastPrice > 0) {
    lo = std::min(lo, lastPrice);
    hi = std::max(hi, lastPrice);
  }
  const double range = hi - lo;
  // Written this way round, the test also stops on NaN. A flat range would make yOf divide by
  // zero, so nothing is drawn.
  if (!(range > 0)) return;

  // 3. Geometry. The price axis is as wide as its widest text (at least 52):
  // a low-priced coin's labels need more digits than a dollar price.
  const Fonts fonts;
  // This leaves 6 % of the range free below and above. For 100 to 200, L is 94 and R is 112, so
  // the axis ends at 206 and the five labels from the top are 206, 178, 150, 122 and 94.
  const double L = lo - 0.06 * range;
  const double R = range * 1.12;
  QString axisTexts[5];
  for (int j = 0; j <= 4; ++j) axisTexts[j] = axisPriceText(L + R * (1 - j / 4.0), R / 4);
  const QString tagText = lastPrice > 0 ? priceText(lastPrice) : QString();
  const double axisWidth = _axisWidth(fonts, axisTexts, tagText);
  if (W <= 52) return;
  const double P = W - axisWidth;
  if (P <= 0) return;
  // The height splits into 20 above for the legend, the price plot A, a gap of 4, the volume band
  // V and 16 for the time labels. With H = 416, A is 288, the volume band runs from S = 312 to
  // 400, and the time labels start at 402.
  const double A = 0.78 * (H - 16) - 4 - 20;
  const double B = 20 + A;
  const double S = B + 4;
  const double V = 0.22 * (H - 16);
  const std::function<double(double)> yOf = [=](double p) { return 20 + A - (p - L) / R * A; };
  // Each candle gets a slot of width u and sits in its middle. A body takes 62 % of the slot, at
  // least one pixel but no more than the slot: 60 candles on 600 pixels give u = 10 and b = 6.2.
  const double u = P / count;
  const auto xOf = [=](int i) { return (i - first) * u + u / 2; };
  const double b = std::min(std::max(0.62 * u, 1.0), u);

  // The early returns all lie above this line, so the save is matched by the restore at the end.
  canvas.save();
  // Rectangles are snapped to pixels (_fillRect); lines and the legend box
  // are drawn antialiased.
  canvas.setRenderHint(QPainter::Antialiasing, false);
  canvas.setRenderHint(QPainter::TextAntialiasing, true);

  // 4. Grid and price axis.
  const QColor grid = withAlpha(gridColor, 0.25);
  for (int j = 0; j <= 4; ++j) {
    const double y = 20 + A * j / 4;
    _fillRect(canvas, QRectF(0, y - 0.5, P, 1), grid);
    _text(canvas, fonts, axisTexts[j], QPointF(P + kAxisGap, y - 5), textColor, 10);
  }
  _fillRect(canvas, QRectF(0, S - 0.5, P, 1), grid);

  // 5. Time axis: the width of a label is estimated, not measured.
  for (int j = 0; j <= 3; ++j) {
    // Four labels spread from the first to the last visible candle, rounded down: 60 candles give
    // the offsets 0, 19, 39 and 59.
    const int k = first + (count - 1) * j / 3;
    const QString label = _axisTime(row(k).ts);
    const double E = 5.4 * label.size();
    double left = xOf(k) - E / 2;
    // The outer labels would stick out when centred on their candles, so they are pushed back
    // inside the plot.
    if (left < 0) left = 0;
    if (left + E > P) left = P - E;
    _text(canvas, fonts, label, QPointF(left, B + V + 6), textColor, 9);
  }

  // 6. Candles and volume. A wick of width 1 is the one-pixel-wide rectangle
  // around its centre line.
  const QColor upVolume = withAlpha(upColor, 0.35), downVolume = withAlpha(downColor, 0.35);
  for (int i = first; i < end; ++i) {
    const Row& r = row(i);
    // A candle that closes where it opened counts as up.
    const bool up = r.c >= r.o;
    const QColor& colour = up ? upColor : downColor;
    const double x = xOf(i);
    _fillRect(canvas, QRectF(QPointF(x - 0.5, yOf(r.h)), QPointF(x + 0.5, yOf(r.l))), colour);
    const double top = yOf(std::max(r.o, r.c));
    double bottom = yOf(std::min(r.o, r.c));
    // A body with equal open and close would have no height, so it gets one pixel to stay visible.
    if (bottom - top < 1) bottom = top + 1;
    _fillRect(canvas, QRectF(QPointF(x - b / 2, top), QPointF(x + b / 2, bottom)), colour);
    // Bars are scaled to the largest visible volume, which fills the band V; without volume the
    // division is skipped.
    if (maxVol > 0) {
      _fillRect(canvas, QRectF(QPointF(x - b / 2, S + V - r.v / maxVol * V), QPointF(x + b / 2, S + V)),
                up ? upVolume : downVolume);
    }
  }

  // 7. Moving averages over the whole list.
  canvas.setRenderHint(QPainter::Antialiasing, true);
  const int periods[3] = {5, 10, 20};
  const QColor maColours[3] = {QColor::fromRgba(kMa5), QColor::fromRgba(kMa10),
                               QColor::fromRgba(kMa20)};
  for (int m = 0; m < 3; ++m)
    _maLine(canvas, periods[m], yOf, maColours[m], first, u, end, closes);

  // 8. Legend.
  const QFontMetricsF& legendMetrics = fonts.regular10.metrics;
  QString entries[3];
  double widths[3];
  double total = 0;
  for (int m = 0; m < 3; ++m) {
    const int period = periods[m];
    entries[m] = QStringLiteral("MA%1").arg(period);
    // The value belongs to the last visible candle, so it changes as the chart is scrolled. With
    // end = 12, MA5 and MA10 show a value and MA20 only its name.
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
  // The box fits its texts: 6 pixels of padding at both ends and two gaps of 10 between the three
  // entries.
  canvas.drawRoundedRect(QRectF(0, 0, 6 + total + 10 * 2 + 6, 20), 4, 4);
  canvas.setBrush(Qt::NoBrush);
  double legendX = 6;
  for (int m = 0; m < 3; ++m) {
    _text(canvas, fonts, entries[m], QPointF(legendX, 4), maColours[m], 10);
    legendX += widths[m] + 10;
  }

  // 9. Marks at the visible high and low.
  canvas.setRenderHint(QPainter::Antialiasing, false);
  const QColor mark = withAlpha(QColor::fromRgba(kHiLoMark), 0.9);
  _hiLoMark(canvas, fonts, mark, xOf(hiIndex), yOf(row(hiIndex).h), row(hiIndex).h, P);
  _hiLoMark(canvas, fonts, mark, xOf(loIndex), yOf(row(loIndex).l), row(loIndex).l, P);

  // 10. The last price, coloured against the close of the whole list's last candle.
  if (lastPrice > 0 && lastPrice >= L && lastPrice <= L + R) {
    const double y = yOf(lastPrice);
    const QColor c = lastPrice >= closes[n - 1] ? upColor : downColor;
    const QColor dash = withAlpha(c, 0.7);
    // Dashes of 5 pixels with gaps of 4, drawn as filled rectangles so that they are snapped like
    // the grid lines.
    for (double x0 = 0; x0 < P; x0 += 9) _fillRect(canvas, QRectF(x0, y - 0.5, 5, 1), dash);
    // The tag fills the axis column from P to W, 16 pixels high, and covers an axis label that
    // lies beneath it.
    _fillRect(canvas, QRectF(QPointF(P, y - 8), QPointF(W, y + 8)), c);
    _text(canvas, fonts, tagText, QPointF(P + kTagPadding, y - 5), QColor::fromRgba(kTagText), 10, true);
  }

  canvas.restore();
}

}  // namespace zr
