/*
 * Draws line icons by name with QPainter, without image files. paintCallIcon sets up a pen scaled
 * to the box and picks the strokes for the name; handset and arrow supply the shapes that several
 * icons share. Coordinates are fractions of the box width measured from its edges or centre, so a
 * square box is expected. CallIcon wraps the same function as a widget, and an unknown name draws
 * nothing.
 */
#include "pages/call/call_icons.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace zr {

namespace {
// A handset lying on its back, in a unit box; `tilt` turns it (degrees).
void handset(QPainter& p, const QRectF& b, qreal tilt) {
  p.save();
  p.translate(b.center());
  p.rotate(tilt);
  const qreal s = b.width();
  QPen pen = p.pen();
  // The handset needs a heavier stroke than the other icons, so the pen only ever grows: in a
  // 16-wide box 16 * 0.13 = 2.08 replaces a caller's 1.67.
  pen.setWidthF(std::max<qreal>(pen.widthF(), s * 0.13));
  p.setPen(pen);
  p.setBrush(pen.color());
  QPainterPath path;
  path.moveTo(-0.42 * s, 0.05 * s);
  path.cubicTo(-0.42 * s, -0.25 * s, 0.42 * s, -0.25 * s, 0.42 * s, 0.05 * s);
  // strokePath ignores the brush set above; drawPath would also fill the area under the arc. The
  // two end pieces below do use that brush.
  p.strokePath(path, pen);
  p.drawRoundedRect(QRectF(-0.46 * s, 0.0, 0.22 * s, 0.16 * s), 0.05 * s, 0.05 * s);
  p.drawRoundedRect(QRectF(0.24 * s, 0.0, 0.22 * s, 0.16 * s), 0.05 * s, 0.05 * s);
  p.restore();
}

void arrow(QPainter& p, QPointF from, QPointF to, qreal head) {
  p.drawLine(from, to);
  const QPointF d = to - from;
  const qreal len = std::hypot(d.x(), d.y());
  // With both ends on one point there is no direction, and the division below would be by zero.
  if (len <= 0) return;
  const QPointF u = d / len;
  // u points along the shaft and n across it, so each barb leaves the tip at 45 degrees. From
  // (6,8) to (14,2) the length is 10, u is (0.8,-0.6) and n is (0.6,0.8); a head of 2.4 puts the
  // barb ends at (13.52,5.36) and (10.64,1.52).
  const QPointF n(-u.y(), u.x());
  p.drawLine(to, to - u * head + n * head);
  p.drawLine(to, to - u * head - n * head);
}
}  // namespace

void paintCallIcon(QPainter& p, const QString& name, const QRectF& box, const QColor& color) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const qreal s = box.width();
  // One twelfth of the width, but at least 1.5 so small icons stay legible: 24 gives 2, while 16
  // would give 1.33 and gets 1.5.
  QPen pen(color, std::max<qreal>(1.5, s / 12.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  const QPointF c = box.center();
  if (name == QLatin1String("call")) {
    handset(p, QRectF(box.x() + s * 0.1, box.y() + s * 0.15, s * 0.8, s * 0.8), -45);
  } else if (name == QLatin1String("hangup")) {
    handset(p, QRectF(box.x() + s * 0.05, box.y() + s * 0.2, s * 0.9, s * 0.9), 0);
  } else if (name == QLatin1String("mic") || name == QLatin1String("mic_off")) {
    p.drawRoundedRect(QRectF(c.x() - s * 0.14, box.y() + s * 0.1, s * 0.28, s * 0.46), s * 0.14,
                      s * 0.14);
    QPainterPath cup;
    cup.moveTo(c.x() - s * 0.27, box.y() + s * 0.42);
    cup.cubicTo(c.x() - s * 0.27, box.y() + s * 0.8, c.x() + s * 0.27, box.y() + s * 0.8,
                c.x() + s * 0.27, box.y() + s * 0.42);
    p.drawPath(cup);
    p.drawLine(QPointF(c.x(), box.y() + s * 0.7), QPointF(c.x(), box.y() + s * 0.88));
    if (name == QLatin1String("mic_off"))
      p.drawLine(QPointF(box.x() + s * 0.15, box.y() + s * 0.12),
                 QPointF(box.right() - s * 0.15, box.bottom() - s * 0.12));
  } else if (name == QLatin1String("volume_up") || name == QLatin1String("volume_down")) {
    QPainterPath sp;
    sp.moveTo(box.x() + s * 0.12, c.y() - s * 0.12);
    sp.lineTo(box.x() + s * 0.28, c.y() - s * 0.12);
    sp.lineTo(box.x() + s * 0.48, c.y() - s * 0.3);
    sp.lineTo(box.x() + s * 0.48, c.y() + s * 0.3);
    sp.lineTo(box.x() + s * 0.28, c.y() + s * 0.12);
    sp.lineTo(box.x() + s * 0.12, c.y() + s * 0.12);
    sp.closeSubpath();
    p.drawPath(sp);
    // Qt counts arc angles in sixteenths of a degree from three o'clock, so this runs from -50 to
    // +50 degrees and opens to the right.
    p.drawArc(QRectF(c.x() - s * 0.12, c.y() - s * 0.18, s * 0.36, s * 0.36), -50 * 16, 100 * 16);
    if (name == QLatin1String("volume_up"))
      p.drawArc(QRectF(c.x() - s * 0.22, c.y() - s * 0.34, s * 0.68, s * 0.68), -50 * 16, 100 * 16);
  } else if (name == QLatin1String("down")) {
    p.drawLine(QPointF(box.x() + s * 0.2, c.y() - s * 0.12), QPointF(c.x(), c.y() + s * 0.12));
    p.drawLine(QPointF(c.x(), c.y() + s * 0.12), QPointF(box.right() - s * 0.2, c.y() - s * 0.12));
  } else if (name == QLatin1String("info")) {
    p.drawEllipse(box.adjusted(s * 0.1, s * 0.1, -s * 0.1, -s * 0.1));
    p.drawLine(QPointF(c.x(), c.y() - s * 0.04), QPointF(c.x(), c.y() + s * 0.2));
    // The pen's round cap turns this single point into a dot as wide as the stroke.
    p.drawPoint(QPointF(c.x(), c.y() - s * 0.2));
  } else if (name == QLatin1String("copy")) {
    p.drawRoundedRect(QRectF(box.x() + s * 0.3, box.y() + s * 0.3, s * 0.5, s * 0.55), 2, 2);
    p.drawRoundedRect(QRectF(box.x() + s * 0.15, box.y() + s * 0.12, s * 0.5, s * 0.55), 2, 2);
  } else if (name == QLatin1String("missed") || name == QLatin1String("outgoing") ||
             name == QLatin1String("incoming")) {
    handset(p, QRectF(box.x() + s * 0.2, box.y() + s * 0.45, s * 0.6, s * 0.6), 0);
    // a is the lower left end and b the upper right one; outgoing points from a to b, and incoming
    // swaps them.
    const QPointF a(box.x() + s * 0.3, box.y() + s * 0.4), b(box.x() + s * 0.7, box.y() + s * 0.1);
    if (name == QLatin1String("outgoing"))
      arrow(p, a, b, s * 0.12);
    else if (name == QLatin1String("incoming"))
      arrow(p, b, a, s * 0.12);
    else {
      // A missed call comes down to the middle and bounces off to the upper right, where the arrow
      // head sits.
      p.drawLine(QPointF(box.x() + s * 0.2, box.y() + s * 0.12), QPointF(c.x(), box.y() + s * 0.35));
      arrow(p, QPointF(c.x(), box.y() + s * 0.35), QPointF(box.right() - s * 0.2, box.y() + s * 0.12),
            s * 0.1);
    }
  }
  p.restore();
}

CallIcon::CallIcon(QString name, int size, QColor color, QWidget* parent)
    : ZrGlyph(&paintCallIcon, std::move(name), size, std::move(color), parent) {
}

}  // namespace zr
