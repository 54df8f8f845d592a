// The candle chart checked by its pixels on a transparent image: where each
// part lands, in which colour, what the window shows, and when nothing at
// all is drawn. Positions are worked out here from the chart's geometry: a
// price area from y = 20 to 0.78 (H - 16) - 4, the volume band below it, the
// price axis in the right 52 pixels (wider only when its texts need it), 6 %
// of the range added above and below.
#include "testing/candle_painter_testing.h"
#include "testing/zr_data_testing.h"
#include "ui/candle_painter.h"
#include "demo/market.h"
#include "services/market/zr_data.h"

#include <QDir>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QtTest>

#include <cmath>

using namespace zr;

namespace {

// Colours handed to the painter and then looked for in the image. They lie much further apart than
// the tolerances of sameRgb and countRgb, so a match on one cannot be a match on another.
const QColor kGreen = QColor::fromRgba(0xFF00E388);
const QColor kRed = QColor::fromRgba(0xFFFF6363);
const QColor kGrid = QColor::fromRgba(0xFF2B2E3A);
const QColor kLabel = QColor::fromRgba(0xFF9EA0B2);

// Arguments run open, high, low, close, so the high comes before the low. ts is in milliseconds
// since the epoch. Nothing checks that h and l enclose o and c, so the caller has to pass a
// consistent candle.
Candle candle(double ts, double o, double h, double l, double c, double v) {
  return {{"ts", ts}, {"o", o}, {"h", h}, {"l", l}, {"c", c}, {"v", v}};
}

// n candles opening at 10, closing at 12, between 9 and 13, an hour apart.
QList<Candle> steady(int n) {
  // Every candle rises, so charts made from this list have green as their one candle colour, and
  // any red in them comes from elsewhere. Any window of it has the same low 9 and high 13, which
  // lets tests reuse one price range whatever part is shown.
  QList<Candle> out;
  for (int i = 0; i < n; ++i) out << candle(1.7e12 + i * 3.6e6, 10, 13, 9, 12, 5);
  return out;
}

// A second, independent calculation of the layout, against which the painted pixels are compared.
// W, H, first and count must match what was painted, and count must not be zero. Tests that need
// just the horizontal layout or the area heights pass 0 for lo and hi; y() must not be called
// then, since R() is zero.
struct Geometry {
  double W, H;
  int first, count;
  double lo, hi;
  double P() const { return W - 52; }
  // For H = 240 the price area is 0.78 * 224 - 24 = 150.72 high, running from 20 to 170.72. S() is
  // 174.72, where the volume band starts, and V() is 49.28, so the band ends at 224, 16 pixels
  // above the bottom edge.
  double A() const { return 0.78 * (H - 16) - 4 - 20; }
  double S() const { return 0.78 * (H - 16); }
  double V() const { return 0.22 * (H - 16); }
  // Lowest price of the area, 6 % of the range under lo. With lo 80 and hi 160 it is 75.2 and R()
  // is 89.6, so the area ends at 164.8 and y(160) is about 28.1 rather than 20.
  double L() const { return lo - 0.06 * (hi - lo); }
  double R() const { return (hi - lo) * 1.12; }
  double y(double price) const { return 20 + A() - (price - L()) / R() * A(); }
  double u() const { return P() / count; }
  // Centre of the slot of candle i, where i counts from the start of the whole list, not of the
  // window. With first 3, count 4 and a slot of 87, candle 3 is centred at 43.5.
  double x(int i) const { return (i - first) * u() + u() / 2; }
  // Body width: 0.62 of the slot, but at least one pixel unless the slot itself is narrower. A
  // slot of 6.14 gives 3.8, one of 1.2 gives 1 and one of 0.8 gives 0.8.
  double b() const { return std::min(std::max(0.62 * u(), 1.0), u()); }
};

// Runs the painter over a canvas of exactly the chart's size. The fill is needed because a new
// QImage has undefined contents; starting transparent, the alpha of a pixel afterwards tells how
// strongly it was painted.
QImage paint(const ZrCandlePainter& painter, int w = 400, int h = 240) {
  QImage image(w, h, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  painter.paint(p, QSizeF(w, h));
  p.end();
  return image;
}

// The pixel that contains the point, so 199.36 reads row 199. The point has to lie inside the
// image.
QColor at(const QImage& image, double x, double y) {
  return image.pixelColor(int(std::floor(x)), int(std::floor(y)));
}

// Compares channel by channel and ignores alpha, so a faint pixel of the right hue matches too.
// Callers that care about coverage test alpha separately. The tolerance absorbs rounding when
// translucent colours are stored.
bool sameRgb(const QColor& a, const QColor& b, int tolerance = 3) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

// The most opaque pixel of column x within a pixel of y (lines on fractional rows).
QColor strongestNear(const QImage& image, double x, double y) {
  // Starts from full transparency, which is also the result when all three rows are empty. On
  // equal alpha the upper row wins. The row of y needs a neighbour above and below inside the
  // image.
  QColor best(0, 0, 0, 0);
  for (int row = int(std::floor(y)) - 1; row <= int(std::floor(y)) + 1; ++row) {
    const QColor c = image.pixelColor(int(std::floor(x)), row);
    if (c.alpha() > best.alpha()) best = c;
  }
  return best;
}

// Counts pixels within 6 per channel of the colour. QRect's bottom and right are inclusive, hence
// <= in both loops. A minAlpha of 1 finds even the faintest trace, while a high one leaves out
// antialiased edges.
int countRgb(const QImage& image, const QRect& area, const QColor& colour, int minAlpha) {
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.alpha() >= minAlpha && sameRgb(c, colour, 6)) ++n;
    }
  return n;
}

// Pixels of `colour` text over an opaque `background`, at least half covered:
// the colour blended with the background (an antialiased glyph is seldom
// fully covered at size 10), never a pixel of another hue.
int countInk(const QImage& image, const QRect& area, const QColor& colour, const QColor& background) {
  // Step from background to text colour per channel. Its sum is a divisor below, so the two
  // colours must differ in total brightness.
  const int d[3] = {colour.red() - background.red(), colour.green() - background.green(),
                    colour.blue() - background.blue()};
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      const QColor c = image.pixelColor(x, y);
      const int p[3] = {c.red() - background.red(), c.green() - background.green(), c.blue() - background.blue()};
      // Estimates coverage from the summed channels, then the loop checks that each channel moved
      // by that same share. With label (158,160,178) on (16,19,26) the steps are 142, 141, 152. A
      // green (0,227,136) gives cover 302 / 435 = 0.69, but its red moved by -16 instead of about
      // 99, so it is rejected.
      const double cover = double(p[0] + p[1] + p[2]) / (d[0] + d[1] + d[2]);
      bool blend = cover >= 0.5 && cover <= 1.05;
      for (int i = 0; i < 3 && blend; ++i) blend = std::abs(p[i] - cover * d[i]) <= 6;
      if (blend) ++n;
    }
  return n;
}

// Looks at alpha alone, so even a single barely visible pixel makes the image not blank.
bool blank(const QImage& image) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) != 0) return false;
  return true;
}

}  // namespace

// Qt Test calls the slots in order and runs a test once per row of the _data slot that shares its
// name; QFETCH variables must match the column names and types. The usual path is to build a
// painter, paint it into an image, set up a Geometry with the same size and window, and sample
// pixels where it says a part must or must not be. A failed check leaves the slot at once, so
// later checks rely on earlier ones.
class TestCandlePainter : public QObject {
  Q_OBJECT

 private slots:
  void oneCandle_data() {
    QTest::addColumn<QColor>("up");
    QTest::addColumn<QColor>("down");
    QTest::addColumn<double>("open");
    QTest::addColumn<double>("close");
    QTest::addColumn<QColor>("expected");
    QTest::newRow("rising in the up colour") << kGreen << kRed << 100.0 << 140.0 << kGreen;
    QTest::newRow("falling in the down colour") << kGreen << kRed << 140.0 << 100.0 << kRed;
    // Swapping the two colours shows that the painter takes them from its arguments and does not
    // tie green to rising.
    QTest::newRow("swapped: rising in red") << kRed << kGreen << 100.0 << 140.0 << kRed;
    QTest::newRow("swapped: falling in green") << kRed << kGreen << 140.0 << 100.0 << kGreen;
    QTest::newRow("unchanged counts as rising") << kGreen << kRed << 110.0 << 110.0 << kGreen;
  }
  void oneCandle() {
    QFETCH(QColor, up);
    QFETCH(QColor, down);
    QFETCH(double, open);
    QFETCH(double, close);
    QFETCH(QColor, expected);
    const ZrCandlePainter painter({candle(1.7e12, open, 160, 80, close, 42)}, 0, "1H", up, down, kGrid,
                                  kLabel);
    const QImage image = paint(painter);
    const Geometry g{400, 240, 0, 1, 80, 160};
    const double top = g.y(std::max(open, close));
    // A body is at least one pixel high. From 100 to 140 it spans about 67 pixels, but for open =
    // close = 110 both edges fall on the same y and the bottom becomes top + 1.
    const double bottom = std::max(g.y(std::min(open, close)), top + 1);
    const double bodyX = g.x(0) + g.b() / 4;  // off the wick, inside the body

    // A one-pixel body on a fractional row may be shared between two rows, so the unchanged candle
    // is searched for with strongestNear and its alpha is not checked. A tall body is read at its
    // middle, where it has to be opaque.
    const QColor body = open == close ? strongestNear(image, bodyX, top + 0.5) : at(image, bodyX, (top + bottom) / 2);
    QVERIFY2(sameRgb(body, expected), qPrintable(body.name(QColor::HexArgb)));
    if (open != close) QCOMPARE(body.alpha(), 255);
    // The body is 0.62 of the slot wide: beyond its edge the candle is not drawn.
    const QColor beside = at(image, g.x(0) + g.b() / 2 + 6, (top + bottom) / 2);
    QVERIFY(!(sameRgb(beside, expected) && beside.alpha() > 40));
    // The wick reaches the high.
    QVERIFY(sameRgb(strongestNear(image, g.x(0), g.y(150)), expected));

    // The volume bar fills the band (the only candle has the largest volume) at 35 %.
    const QColor volume = at(image, bodyX, g.S() + g.V() / 2);
    QVERIFY2(sameRgb(volume, expected, 4), qPrintable(volume.name(QColor::HexArgb)));
    // 35 % of 255 is 89.25.
    QVERIFY2(std::abs(volume.alpha() - 89) <= 2, qPrintable(QString::number(volume.alpha())));
  }

  void volumeBarsScaleToTheLargest() {
    QList<Candle> list{candle(1.7e12, 10, 13, 9, 12, 100), candle(1.7e12 + 3.6e6, 12, 13, 9, 11, 25)};
    const QImage image = paint(ZrCandlePainter(list, 0, "1H", kGreen, kRed, kGrid, kLabel));
    const Geometry g{400, 240, 0, 2, 9, 13};
    // The band's lower edge, y = 224, from which bars grow upwards. A quarter of 49.28 is 12.32,
    // so the second bar ends near 211.7; it is probed two pixels below and two above that edge.
    const double base = g.S() + g.V();
    // The second bar is a quarter of the band high.
    const double x1 = g.x(1) + g.b() / 4, x0 = g.x(0) + g.b() / 4;
    QVERIFY(at(image, x1, base - g.V() * 0.25 + 2).alpha() > 0);
    QCOMPARE(at(image, x1, base - g.V() * 0.25 - 2).alpha(), 0);
    QVERIFY(sameRgb(at(image, x1, base - 2), kRed, 4));
    QVERIFY(sameRgb(at(image, x0, base - g.V() + 2), kGreen, 4));
  }

  void noVolumeNoBars() {
    QList<Candle> list{candle(1.7e12, 10, 13, 9, 12, 0), candle(1.7e12 + 3.6e6, 12, 13, 9, 11, 0)};
    const QImage image = paint(ZrCandlePainter(list, 0, "1H", kGreen, kRed, kGrid, kLabel));
    const Geometry g{400, 240, 0, 2, 9, 13};
    // Stays about two pixels clear of the band's edges, so that body or wick colour from the price
    // area is not counted. A minAlpha of 1 would catch bars at 35 % as well.
    const QRect band(0, int(g.S() + 2), int(g.P()), int(g.V() - 4));
    QCOMPARE(countRgb(image, band, kGreen, 1) + countRgb(image, band, kRed, 1), 0);
  }

  void nothingDrawn_data() {
    QTest::addColumn<QList<Candle>>("candles");
    QTest::addColumn<double>("lastPrice");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("drawn");
    const QList<Candle> flat{candle(1.7e12, 50, 50, 50, 50, 3), candle(1.7e12 + 3.6e6, 50, 50, 50, 50, 4)};
    QTest::newRow("no candles") << QList<Candle>{} << 100.0 << 400 << false;
    // The axis takes 52 pixels, so this width leaves nothing for candles, while 53 leaves one
    // column and has to show something.
    QTest::newRow("52 pixels wide") << steady(5) << 0.0 << 52 << false;
    QTest::newRow("53 pixels wide") << steady(1) << 0.0 << 53 << true;
    QTest::newRow("flat without a last price") << flat << 0.0 << 400 << false;
    QTest::newRow("flat with the same last price") << flat << 50.0 << 400 << false;
    // Equal highs and lows give a range of zero and no scale. A last price of 51 widens the range
    // to 50..51 and the chart can be drawn.
    QTest::newRow("flat with another last price") << flat << 51.0 << 400 << true;
    // A last price of -5 counts as none, just as 0 does. If it were taken into the range, the
    // range would no longer be zero and the chart would appear.
    QTest::newRow("flat with a negative last price") << flat << -5.0 << 400 << false;
  }
  void nothingDrawn() {
    QFETCH(QList<Candle>, candles);
    QFETCH(double, lastPrice);
    QFETCH(int, width);
    QFETCH(bool, drawn);
    const QImage image = paint(ZrCandlePainter(candles, lastPrice, "1H", kGreen, kRed, kGrid, kLabel), width);
    QCOMPARE(!blank(image), drawn);
  }

  void window_data() {
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("view");
    QTest::addColumn<int>("first");  // the visible candles
    QTest::addColumn<int>("count");
    QTest::newRow("everything") << 10 << 0 << 0 << 0 << 10;
    QTest::newRow("a window") << 10 << 3 << 4 << 3 << 4;
    // Start is held within 0 and total - 1, so 25 becomes 9, and just one candle remains of the
    // four asked for.
    QTest::newRow("start past the end") << 10 << 25 << 4 << 9 << 1;
    QTest::newRow("negative start") << 10 << -5 << 3 << 0 << 3;
    QTest::newRow("view past the end") << 10 << 7 << 9 << 7 << 3;
    // A view count of 0 means everything from start to the end: 10 - 6 = 4 candles.
    QTest::newRow("no view count from the middle") << 10 << 6 << 0 << 6 << 4;
  }
  void window() {
    QFETCH(int, total);
    QFETCH(int, start);
    QFETCH(int, view);
    QFETCH(int, first);
    QFETCH(int, count);
    const ZrCandlePainter painter(steady(total), 0, "1H", kGreen, kRed, kGrid, kLabel, start, view);
    const QImage image = paint(painter);
    // Built from the expected window, not from start and view. If the painter showed another
    // number of candles, slots would have another width and the bodies and gaps probed below would
    // not line up.
    const Geometry g{400, 240, first, count, 9, 13};
    // The grid lines lie at 8.76, 9.88, 11, 12.12 and 13.24, the quarters of the padded range, and
    // the averages of these equal closes lie at 12. So 11.5 meets just bodies and empty gaps.
    const double mid = g.y(11.5);  // inside every body, off the grid lines
    for (int i = first; i < first + count; ++i) {
      QVERIFY2(sameRgb(at(image, g.x(i) + g.b() / 4, mid), kGreen), qPrintable(QString::number(i)));
      // Between two bodies, a gap of 0.38 of a slot.
      QVERIFY(at(image, g.x(i) - g.u() / 2 + 1, mid).alpha() == 0);
    }
  }

  void lastPriceLine_data() {
    QTest::addColumn<double>("lastPrice");
    QTest::addColumn<int>("view");
    QTest::addColumn<QColor>("expected");
    // The last close of the list is 12.
    QTest::newRow("at the last close") << 12.0 << 0 << kGreen;
    QTest::newRow("below it") << 11.5 << 0 << kRed;
    QTest::newRow("above every high") << 20.0 << 0 << kGreen;
    // The window of three ends on a close of 11, while the whole list ends on 12. 11.9 is above
    // the first and below the second, so red proves that the comparison uses the last candle of
    // the list, not of the window.
    QTest::newRow("window ends earlier") << 11.9 << 3 << kRed;
  }
  void lastPriceLine() {
    QFETCH(double, lastPrice);
    QFETCH(int, view);
    QFETCH(QColor, expected);
    QList<Candle> list = steady(6);
    list[2] = candle(list[2].value("ts"), 10, 13, 9, 11, 5);  // the window of three ends on a lower close
    // A blue grid cannot be taken for either candle colour when the line is sampled.
    const ZrCandlePainter painter(list, lastPrice, "1H", kGreen, kRed, QColor(Qt::blue), kLabel, 0, view);
    const QImage image = paint(painter);
    const int count = view > 0 ? view : 6;
    // The last price takes part in the range: 20 raises hi from 13 to 20. lo stays 9 because every
    // tested price is above it.
    const Geometry g{400, 240, 0, count, 9, std::max(13.0, lastPrice)};
    const double y = g.y(lastPrice);
    QVERIFY(y > 20 && y < g.S() - 4);  // the range grows to keep the line in the price area

    // Dashes of 5 pixels every 9, at 70 %.
    const QColor dash = strongestNear(image, 2, y);
    QVERIFY2(sameRgb(dash, expected, 4), qPrintable(dash.name(QColor::HexArgb)));
    // 70 % of 255 is about 179, the most a dash can have. On a fractional row it is split over two
    // rows, which leaves the stronger one at least about 89.
    QVERIFY(dash.alpha() > 60 && dash.alpha() <= 180);
    const QColor gap = strongestNear(image, 7, y);
    QVERIFY(!(sameRgb(gap, expected, 10) && gap.alpha() > 30));
    QVERIFY(sameRgb(strongestNear(image, 344, y), expected, 4));  // the last dash starts at 342
    // The tag: an opaque box of the same colour on the axis.
    const QColor tag = at(image, g.P() + 50, y + 6.5);
    QVERIFY2(sameRgb(tag, expected) && tag.alpha() == 255, qPrintable(tag.name(QColor::HexArgb)));
  }

  void noLastPriceNoLine() {
    const QImage image = paint(ZrCandlePainter(steady(6), 0, "1H", kGreen, kRed, QColor(Qt::blue), kLabel));
    const Geometry g{400, 240, 0, 6, 9, 13};
    // Nothing of a candle colour on the axis strip.
    QCOMPARE(countRgb(image, QRect(int(g.P()) + 1, 0, 50, int(g.S())), kGreen, 1), 0);
  }

  void highMark_data() {
    QTest::addColumn<int>("highest");
    QTest::addColumn<bool>("leaderLeft");
    QTest::newRow("right half: to the left") << 8 << true;
    QTest::newRow("left half: to the right") << 1 << false;
    // -1 stands for the case of two equal highs. Candle 1 has to get the mark; it lies in the left
    // half, so its leader goes right.
    QTest::newRow("equal highs: the earlier one") << -1 << false;
  }
  void highMark() {
    QFETCH(int, highest);
    QFETCH(bool, leaderLeft);
    QList<Candle> list = steady(10);
    if (highest >= 0) {
      // A high of 20 against 13 elsewhere lifts the mark's row clear of the other candles, so the
      // opposite side can be required to be fully empty.
      list[highest] = candle(list[highest].value("ts"), 10, 20, 9, 12, 5);
    } else {  // candles 1 and 8 share the highest high
      list[1] = candle(list[1].value("ts"), 10, 20, 9, 12, 5);
      list[8] = candle(list[8].value("ts"), 10, 20, 9, 12, 5);
      highest = 1;
    }
    const QImage image = paint(ZrCandlePainter(list, 0, "1H", kGreen, kRed, kGrid, kLabel));
    const Geometry g{400, 240, 0, 10, 9, 20};
    const double y = g.y(20);
    const QColor mark = QColor::fromRgba(ZrCandlePainter::kHiLoMark);
    const double side = leaderLeft ? -1 : 1;
    // The leader runs 20 pixels from the candle, past its body.
    const QColor leader = strongestNear(image, g.x(highest) + side * 15, y);
    QVERIFY2(sameRgb(leader, mark, 4) && leader.alpha() > 100, qPrintable(leader.name(QColor::HexArgb)));
    QCOMPARE(strongestNear(image, g.x(highest) - side * 15, y).alpha(), 0);
  }

  void movingAverages_data() {
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("view");
    QTest::addColumn<bool>("ma20");
    QTest::addColumn<bool>("fromFirstSlot");
    QTest::newRow("19 candles: no MA20") << 19 << 0 << 0 << false << false;
    // The first mean of 20 closes exists at index 19, here the last candle.
    QTest::newRow("20 candles: MA20 from the last") << 20 << 0 << 0 << true << false;
    // At index 25 the mean covers closes 6 to 25, most of them left of the window. If the mean
    // were taken from the ten visible candles alone, there would be no line.
    QTest::newRow("window from index 25: earlier candles count") << 40 << 25 << 10 << true << true;
    QTest::newRow("window ends before index 19") << 40 << 10 << 5 << false << false;
  }
  void movingAverages() {
    QFETCH(int, total);
    QFETCH(int, start);
    QFETCH(int, view);
    QFETCH(bool, ma20);
    QFETCH(bool, fromFirstSlot);
    QList<Candle> list;
    for (int i = 0; i < total; ++i) {  // a slow rise, so the line crosses no body colour
      const double c = 100 + i;
      // The mean of the last 20 closes trails the close by 9.5: at index 25 it is 115.5, while the
      // body lies between 124.5 and 125. Highs and lows 30 away keep the line well inside the
      // price range.
      list << candle(1.7e12 + i * 3.6e6, c - 0.5, c + 30, c - 30, c, 5);
    }
    const ZrCandlePainter painter(list, 0, "1H", kGreen, kRed, kGrid, kLabel, start, view);
    const QImage image = paint(painter, 800, 300);
    // lo and hi are left at 0 because just P(), A() and u() are used here. view goes in unclipped,
    // so rows with a view must fit within total.
    const Geometry g{800, 300, std::clamp(start, 0, total - 1), view > 0 ? view : total, 0, 0};
    const QColor colour = QColor::fromRgba(ZrCandlePainter::kMa20);
    const QRect plot(0, 21, int(g.P()), int(g.A()) - 2);  // below the legend
    const int pixels = countRgb(image, plot, colour, 90);
    if (!ma20) {
      QCOMPARE(pixels, 0);
      return;
    }
    if (total == 20) {
      // A single point draws no line.
      QCOMPARE(pixels, 0);
      return;
    }
    QVERIFY(pixels > 20);
    // The line has to be present already in the leftmost slot, which needs a value at the window's
    // first candle.
    if (fromFirstSlot) QVERIFY(countRgb(image, QRect(0, 21, int(g.u()), int(g.A())), colour, 90) > 0);
  }

  void legendWidth_data() {
    QTest::addColumn<int>("total");
    QTest::addColumn<QStringList>("entries");
    // Closes of 100 throughout, so every mean is 100.
    QTest::newRow("three values") << 25 << QStringList{"MA5 100", "MA10 100", "MA20 100"};
    // An average without enough closes keeps its name in the legend but has no number, so the box
    // gets narrower.
    QTest::newRow("MA20 without a value") << 12 << QStringList{"MA5 100", "MA10 100", "MA20"};
    QTest::newRow("none with a value") << 4 << QStringList{"MA5", "MA10", "MA20"};
  }
  void legendWidth() {
    QFETCH(int, total);
    QFETCH(QStringList, entries);
    QList<Candle> list;
    for (int i = 0; i < total; ++i) list << candle(1.7e12 + i * 3.6e6, 99, 130, 70, 100, 5);
    const QImage image = paint(ZrCandlePainter(list, 0, "1H", kGreen, kRed, kGrid, kLabel), 600);
    QFont font;
    font.setPixelSize(10);
    const QFontMetricsF metrics(font);
    // Six pixels at each end and ten between neighbouring entries, 32 in total, plus the widths of
    // the texts. The font size has to equal the legend's for the measured widths to agree.
    double width = 6 + 10 * 2 + 6;
    for (const QString& e : entries) width += metrics.horizontalAdvance(e);
    // The box is 0x660B0E14 at 40 % opacity; its right end is where it stops at row 10.
    int right = -1;
    // Keeps the last matching pixel, so glyphs in between do no harm. The box starts at x = 0,
    // which makes right + 1 its width; if no box is found, right stays -1 and the comparison fails
    // with 0.
    for (int x = 0; x < 600; ++x) {
      const QColor c = image.pixelColor(x, 10);
      if (c.alpha() > 0 && std::abs(c.alpha() - 0x66) <= 2 && sameRgb(c, QColor(0x0B, 0x0E, 0x14), 2)) right = x;
    }
    QVERIFY2(std::abs(right + 1 - width) <= 2.5, qPrintable(QStringLiteral("%1 vs %2").arg(right + 1).arg(width)));
  }

  // The price axis of any coin, from far below a cent to six figures: every
  // label (and the last-price tag) is drawn inside the chart's rectangle, on
  // an image wider than the chart so that anything past its edge shows.
  void axisLabelsInsideTheChart_data() {
    QTest::addColumn<double>("price");
    QTest::addColumn<int>("width");
    for (double price : {0.00000123, 0.0000123412, 0.000024125, 0.00123456, 0.0523, 1.2345, 142.1, 3456.78,
                         64213.5, 123456.7}) {
      for (int width : {400, 600}) {
        // Ten prices at two widths give twenty rows. Eight significant digits keep the row names
        // distinct.
        QTest::addRow("%s at %d", qPrintable(QString::number(price, 'g', 8)), width) << price << width;
      }
    }
  }
  void axisLabelsInsideTheChart() {
    QFETCH(double, price);
    QFETCH(int, width);
    QList<Candle> list;
    for (int i = 0; i < 40; ++i) {
      const double o = price * (1 + 0.01 * std::sin(i / 3.0));
      const double c = price * (1 + 0.01 * std::sin((i + 1) / 3.0));
      list << candle(1.7e12 + i * 3.6e6, o, std::max(o, c) * 1.004, std::min(o, c) * 0.996, c, 10 + i);
    }
    const int H = 240;
    // Passing price as the last price makes the tag appear too, so its text is covered by the same
    // check.
    const ZrCandlePainter painter(list, price, "1H", kGreen, kRed, kGrid, kLabel);
    // QPainter clips at the image edge, so on an image of the chart's own size overflowing text
    // would vanish unseen. The margin reveals overflow to the right and below; the chart's origin
    // is the image corner, so the left and top sides are not covered.
    QImage image(width + 200, H + 40, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    painter.paint(p, QSizeF(width, H));
    p.end();
    bool drawn = false;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        if (image.pixelColor(x, y).alpha() == 0) continue;
        drawn = true;
        QVERIFY2(x < width && y < H, qPrintable(QStringLiteral("ink at %1,%2").arg(x).arg(y)));
      }
    // Without this, a chart that drew nothing would pass.
    QVERIFY(drawn);
  }

  // Axis labels: plain decimals, enough of them to tell neighbouring lines apart.
  void axisPriceText_data() {
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("step");
    QTest::addColumn<QString>("text");
    // Each expected text has one decimal more than the place of the step's first digit, and none
    // for large steps. Here 0.00000006 starts at the eighth place, giving nine decimals; 0.5 gives
    // two, and 320 gives none, with the value rounded.
    QTest::newRow("PEPE") << 0.0000123412 << 0.00000006 << "0.000012341";
    QTest::newRow("far below a cent") << 0.00000123 << 0.000000007 << "0.0000012300";
    QTest::newRow("SHIB") << 0.000024125 << 0.000002 << "0.0000241";
    QTest::newRow("dollar coin") << 1.2346 << 0.01 << "1.235";
    QTest::newRow("BTC") << 64213.5 << 320.0 << "64,214";
    QTest::newRow("six figures") << 123456.7 << 600.0 << "123,457";
    QTest::newRow("fine steps on a large price") << 3456.78 << 0.5 << "3,456.78";
    // A grid line at zero can come out of the arithmetic as -0.0, and the label must not carry a
    // minus sign.
    QTest::newRow("negative zero") << -0.0 << 0.01 << "0.000";
  }
  void axisPriceText() {
    QFETCH(double, price);
    QFETCH(double, step);
    QFETCH(QString, text);
    QCOMPARE(ZrCandlePainter::axisPriceText(price, step), text);
  }

  void axisTime_data() {
    QTest::addColumn<QString>("bar");
    QTest::addColumn<double>("ts");
    QTest::addColumn<QString>("label");
    // Tokyo time (the tests run with TZ=Asia/Tokyo).
    QTest::newRow("4H at the epoch") << "4H" << 0.0 << "09:00";
    QTest::newRow("1D at the epoch") << "1D" << 0.0 << "01-01";
    QTest::newRow("15m") << "15m" << 1700000000000.0 << "07:13";
    // The same instant is 22:13 in UTC, so in Tokyo, nine hours ahead, it is already the next day.
    // Both this label and 07:13 depend on the time zone.
    QTest::newRow("1D") << "1D" << 1700000000000.0 << "11-15";
    QTest::newRow("fraction of a millisecond") << "1H" << 1700000000999.9 << "07:13";
  }
  void axisTime() {
    QFETCH(QString, bar);
    QFETCH(double, ts);
    QFETCH(QString, label);
    const ZrCandlePainter painter({}, 0, bar, kGreen, kRed, kGrid, kLabel);
    QCOMPARE(ZrCandlePainter::Testing::axisTime(painter, ts), label);
  }

  void fillRectSnapsToDevicePixels_data() {
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<QPointF>("shift");  // a translation of the painter
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<QRect>("pixels");  // device pixels filled
    QTest::newRow("whole pixels") << 1.0 << QPointF() << QRectF(10, 5, 4, 3) << QRect(10, 5, 4, 3);
    // Edges are rounded, not the size: x runs from 10.3 to 13.7, giving 10 to 14, and y from 5.6
    // to 7.8, giving 6 to 8.
    QTest::newRow("edges to the nearest boundary") << 1.0 << QPointF() << QRectF(10.3, 5.6, 3.4, 2.2) << QRect(10, 6, 4, 2);
    QTest::newRow("a line of width 1 at x.5") << 1.0 << QPointF() << QRectF(9.5 - 0.5, 2, 1, 6) << QRect(9, 2, 1, 6);
    QTest::newRow("twice the pixels") << 2.0 << QPointF() << QRectF(10.3, 5.6, 3.4, 2.2) << QRect(21, 11, 6, 5);
    // Translation comes before scaling and halves round up: (2 + 1.5) * 3 = 10.5 becomes 11 and (3
    // + 1.5) * 3 = 13.5 becomes 14.
    QTest::newRow("three times, translated") << 3.0 << QPointF(1.5, 0) << QRectF(2, 1, 1, 1) << QRect(11, 3, 3, 3);
    // Both edges, 10.2 and 10.4, round to 10, so no column is left. The empty QRect contains no
    // pixel, which makes the loop demand a blank image.
    QTest::newRow("too thin to cover a pixel") << 1.0 << QPointF() << QRectF(10.2, 5, 0.2, 3) << QRect();
  }
  void fillRectSnapsToDevicePixels() {
    QFETCH(qreal, ratio);
    QFETCH(QPointF, shift);
    QFETCH(QRectF, rect);
    QFETCH(QRect, pixels);
    QImage image(40, 30, QImage::Format_ARGB32);
    // Has to be set before the QPainter is opened, which takes its scale from the image. Width and
    // height of the image stay in device pixels.
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.translate(shift);
    ZrCandlePainter::Testing::fillRect(p, rect, kRed);
    p.end();
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, y);
        const bool inside = pixels.contains(x, y);
        // Full alpha and a colour tolerance of 0 rule out any antialiased edge.
        QVERIFY2(inside ? (c.alpha() == 255 && sameRgb(c, kRed, 0)) : c.alpha() == 0,
                 qPrintable(QStringLiteral("pixel %1,%2").arg(x).arg(y)));
      }
  }

  void chartOnAHighDensityImage() {
    QImage image(800, 480, QImage::Format_ARGB32);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    QPainter p(&image);
    ZrCandlePainter(steady(5), 0, "1H", kGreen, kRed, kGrid, kLabel).paint(p, QSizeF(400, 240));
    p.end();
    // The layout stays in logical units, 400 by 240; sample points are doubled to reach device
    // pixels. The offset of 2 below is therefore one logical pixel into the gap.
    const Geometry g{400, 240, 0, 5, 9, 13};
    for (int i = 0; i < 5; ++i) {
      QVERIFY(sameRgb(at(image, 2 * (g.x(i) + g.b() / 4), 2 * g.y(11.5)), kGreen));
      QCOMPARE(at(image, 2 * (g.x(i) - g.u() / 2) + 2, 2 * g.y(11.5)).alpha(), 0);
    }
  }

  void shouldRepaint_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("repaint");
    QTest::newRow("nothing") << "none" << false;
    QTest::newRow("a copy of the same list") << "copy" << false;
    // The lists are compared by identity, not by content, so equal candles in a separate list ask
    // for a repaint, while a copy that shares its data does not.
    QTest::newRow("an equal new list") << "equal list" << true;
    QTest::newRow("the list changed by its owner") << "edited" << true;
    QTest::newRow("last price") << "last" << true;
    // NaN is unequal to itself, so a plain comparison reports a change every time.
    QTest::newRow("last price NaN both times") << "nan" << true;
    QTest::newRow("interval") << "bar" << true;
    QTest::newRow("start") << "start" << true;
    QTest::newRow("view count") << "view" << true;
    // The colours take no part in the comparison, so a new colour scheme alone does not ask for a
    // repaint.
    QTest::newRow("colours only") << "colours" << false;
  }
  void shouldRepaint() {
    QFETCH(QString, change);
    QFETCH(bool, repaint);
    QList<Candle> list = steady(5);
    const double nan = std::nan("");
    const double lastBefore = change == QLatin1String("nan") ? nan : 12.0;
    const ZrCandlePainter before(list, lastBefore, "1H", kGreen, kRed, kGrid, kLabel, 1, 3);
    QList<Candle> next = list;
    if (change == QLatin1String("equal list")) next = steady(5);
    // The list is shared with the painter `before`, so writing to it detaches it and leaves that
    // painter's candles as they were. The comma keeps both steps under the if; next must be
    // assigned after the edit to get the new data.
    if (change == QLatin1String("edited")) list[0]["c"] = 11, next = list;  // the owner edits its copy
    const double last = change == QLatin1String("last") ? 12.5 : lastBefore;
    const QString bar = change == QLatin1String("bar") ? QStringLiteral("4H") : QStringLiteral("1H");
    const int start = change == QLatin1String("start") ? 2 : 1;
    const int view = change == QLatin1String("view") ? 4 : 3;
    const bool colours = change == QLatin1String("colours");
    const ZrCandlePainter after(next, last, bar, colours ? kRed : kGreen, colours ? kGreen : kRed,
                                colours ? QColor(Qt::white) : kGrid, kLabel, start, view);
    QCOMPARE(after.shouldRepaint(before), repaint);
  }

  void chartOf200Candles() {
    const QList<Candle> candles =
        ZrData::Testing::candlesFrom(test::demoCandlesAnswer(QStringLiteral("BTC-USDT-SWAP"), QStringLiteral("1H"), 200));
    QCOMPARE(candles.size(), 200);
    const double last = test::demoPrice(QStringLiteral("BTC-USDT-SWAP"));
    QImage image(1280, 240, QImage::Format_ARGB32);
    // An opaque background makes every alpha 255, so from here on colour alone tells the parts
    // apart. The same value is needed again for blending and for countInk.
    image.fill(QColor::fromRgba(0xFF10131A));
    QPainter p(&image);
    ZrCandlePainter(candles, last, "1H", kGreen, kRed, kGrid, kLabel).paint(p, QSizeF(1280, 240));
    p.end();

    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath("candle_chart_200.png");
    QVERIFY(image.save(path));
    qInfo("chart written to %s", qPrintable(path));
    // The checks run on the file as read back, so they cover the saved picture as well.
    const QImage back(path);
    QCOMPARE(back.size(), QSize(1280, 240));
    // Both candle colours, all three averages, and the axis labels are there.
    const QRect all(0, 0, 1280, 240);
    QVERIFY(countRgb(back, all, kGreen, 250) > 200);
    QVERIFY(countRgb(back, all, kRed, 250) > 200);
    // The averages are drawn at 90 % over the background.
    const auto over = [](QRgb line) {
      const QColor c = QColor::fromRgba(line), bg = QColor::fromRgba(0xFF10131A);
      return QColor(int(c.red() * 0.9 + bg.red() * 0.1), int(c.green() * 0.9 + bg.green() * 0.1),
                    int(c.blue() * 0.9 + bg.blue() * 0.1));
    };
    QVERIFY(countRgb(back, all, over(ZrCandlePainter::kMa10), 250) > 100);
    QVERIFY(countRgb(back, all, over(ZrCandlePainter::kMa20), 250) > 100);
    // The price axis is as wide as its texts: it starts where the last-price
    // tag does (the tag spans the axis), at least 52 pixels from the right.
    int tagRow = -1;
    // Finds the topmost row in which the rightmost column has exactly a candle colour. That is the
    // tag's upper edge, above its text, so the walk to the left is not stopped by a glyph.
    for (int y = 0; y < 240 && tagRow < 0; ++y)
      if (sameRgb(back.pixelColor(1279, y), kGreen, 0) || sameRgb(back.pixelColor(1279, y), kRed, 0)) tagRow = y;
    QVERIFY(tagRow >= 0);
    const QColor tag = back.pixelColor(1279, tagRow);
    int axis = 1279;
    while (axis > 0 && sameRgb(back.pixelColor(axis - 1, tagRow), tag, 0)) --axis;
    // Allows an axis from 52 to 119 pixels wide.
    QVERIFY2(axis <= 1280 - 52 && axis > 1280 - 120, qPrintable(QString::number(axis)));
    // Each of the five grid lines has its label beside it, in the axis.
    const Geometry g{1280, 240, 0, 200, 0, 0};
    const QColor background = QColor::fromRgba(0xFF10131A);
    for (int j = 0; j <= 4; ++j) {
      // Grid lines divide the price area into quarters: rows 20, 57, 95, 133 and 170. The label is
      // searched from five rows above to seven below, across the whole axis.
      const int y = int(std::floor(20 + g.A() * j / 4));
      const QRect label(axis, y - 5, 1280 - axis, 13);
      QVERIFY2(countInk(back, label, kLabel, background) > 10, qPrintable(QString::number(j)));
    }
  }
};

// Supplies main() with an application object, which fonts and text drawing need.
QTEST_MAIN(TestCandlePainter)
#include "test_candle_painter.moc"
