// A complete candlestick chart painted onto any canvas: price grid with the
// price axis on the right, candles with wicks, a volume band, MA5/10/20 with a
// legend, marks at the visible high and low, a dashed last-price line with
// its tag, and a time axis. A painter is immutable and keeps nothing between
// paints; the owner builds a new one per build and asks shouldRepaint.
#pragma once

#include "core/candle.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <vector>

class QPainter;

namespace zr {

class ZrCandlePainter {
 public:
  struct Testing;  // the access tests have, defined under tests/support/testing
  friend struct Testing;

  // `candles` oldest first (ZrData::candles); the list is shared with its
  // owner and never changed here. `lastPrice` 0 or less means none. Only
  // `bar` "1D" changes the drawing (month-day time labels). The visible
  // window starts at `startIndex` and holds `viewCount` candles (0: all the
  // rest). The caller keeps at least one pixel of plot width per visible
  // candle.
  ZrCandlePainter(QList<Candle> candles, double lastPrice, QString bar, QColor upColor,
                  QColor downColor, QColor gridColor, QColor textColor, int startIndex = 0,
                  int viewCount = 0);

  // Draws into the rectangle (0, 0)-(size); every text stays inside it, the
  // price axis taking the width its labels need. Degenerate input (no
  // candles, a canvas 52 px wide or narrower or narrower than the axis, a
  // flat price range) draws nothing at all.
  void paint(QPainter& canvas, const QSizeF& size) const;

  // True when the candle list object, the last price (NaN always differs),
  // the interval or the window differ. Colours are not compared.
  bool shouldRepaint(const ZrCandlePainter& previous) const;

  const QList<Candle> candles;
  const double lastPrice;
  const QString bar;
  const QColor upColor;
  const QColor downColor;
  const QColor gridColor;
  const QColor textColor;
  const int startIndex;
  const int viewCount;

  // Fixed colours of the chart.
  static constexpr QRgb kMa5 = 0xFFE8EAF0;
  static constexpr QRgb kMa10 = 0xFFF0B90B;
  static constexpr QRgb kMa20 = 0xFFB877DB;
  static constexpr QRgb kLegendBackground = 0x660B0E14;
  static constexpr QRgb kHiLoMark = 0xFFE8EAF0;
  static constexpr QRgb kTagText = 0xFF0B0E14;

  // A price-axis label: plain decimals, as many as the step between grid
  // lines needs to tell them apart (0.0000123 with a step of 0.0000001 gives
  // "0.00001230"), grouped from 1000 on; never an exponent.
  static QString axisPriceText(double price, double step);

  // Space left of an axis label, right of the widest one, and around the
  // last-price tag's text.
  static constexpr double kAxisGap = 6;
  static constexpr double kAxisMargin = 4;
  static constexpr double kTagPadding = 4;

 private:
  // Fills `rect` with its edges moved to the nearest device-pixel boundary:
  // crisp rectangles, and many times faster on Qt's raster engine than
  // antialiased or partly covered ones. Lines of width 1 along the axes are
  // drawn as the rectangle half a pixel either side of them.
  static void _fillRect(QPainter& canvas, const QRectF& rect, const QColor& colour);

  // A time-axis label of an open time (ms since the epoch, local time):
  // "MM-dd" for "1D" candles, else "HH:mm".
  QString _axisTime(double ts) const;

  // The chart's text styles (size 10, size 9, size 10 bold), laid out once
  // per paint.
  struct Fonts;
  // The width of the price axis: its widest label or the last-price tag with
  // their spacing, at least 52.
  static double _axisWidth(const Fonts& fonts, const QString (&labels)[5], const QString& tag);
  void _text(QPainter& canvas, const Fonts& fonts, const QString& text, QPointF offset,
             const QColor& colour, double size, bool bold = false) const;
  void _hiLoMark(QPainter& canvas, const Fonts& fonts, const QColor& colour, double x, double y,
                 double price, double plotWidth) const;
  // `closes` holds "c" of every candle of the list.
  void _maLine(QPainter& canvas, int period, const std::function<double(double)>& yOf,
               const QColor& colour, int first, double slotWidth, int end,
               const std::vector<double>& closes) const;
};

}  // namespace zr
