// Test access to `ZrCandlePainter`: the class names `Testing` as a
// friend and only tests define it, here, to reach what the app keeps private.
#pragma once

#include "ui/candle_painter.h"

namespace zr {

struct ZrCandlePainter::Testing {
  static void fillRect(QPainter& canvas, const QRectF& rect, const QColor& colour) {
    ZrCandlePainter::_fillRect(canvas, rect, colour);
  }
  static QString axisTime(const ZrCandlePainter& o, double ts) { return o._axisTime(ts); }
};

}  // namespace zr
