/*
 * Draws small line icons by name, using shapes on a 24-unit grid scaled to the wanted box. A
 * ChatGlyph hands the static paint() to its ZrGlyph base together with the name, size and colour,
 * so the same drawing can also be called directly with another painter. A name without a branch
 * draws nothing.
 */
#include "pages/chat/chat_ui.h"

#include "core/tr.h"
#include "services/net/api.h"
#include "ui/text_styles.h"
#include "ui/theme.h"
#include "ui/zr_label.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace zr {

ChatGlyph::ChatGlyph(QString name, int size, QColor color, QWidget* parent)
    : ZrGlyph(&ChatGlyph::paint, std::move(name), size, std::move(color), parent) {
  // The name has been moved into the base by now, so it is read back from there rather than from
  // the parameter.
  setObjectName(QStringLiteral("glyph_") + ZrGlyph::name());
}

void ChatGlyph::paint(QPainter& p, const QString& name, const QRectF& box, const QColor& color) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // Drawn on a 24 x 24 grid, scaled to the box.
  p.translate(box.topLeft());
  // Line widths are scaled with the shapes: in a 48-pixel box the 1.8 pen draws 3.6 wide. A box
  // that isn't square stretches the drawing.
  p.scale(box.width() / 24.0, box.height() / 24.0);
  QPen pen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  auto bell = [&p] {
    QPainterPath path;
    path.moveTo(6, 17);
    path.lineTo(6, 11);
    path.cubicTo(6, 7, 8.5, 4.5, 12, 4.5);
    path.cubicTo(15.5, 4.5, 18, 7, 18, 11);
    path.lineTo(18, 17);
    path.closeSubpath();
    p.drawPath(path);
    p.drawLine(QPointF(4.5, 17), QPointF(19.5, 17));
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock. Start
    // 180 and span 180 give the lower half of the ellipse, the clapper under the bell.
    p.drawArc(QRectF(10, 17.5, 4, 3.5), 180 * 16, 180 * 16);
  };
  auto pin = [&p](bool filled, const QColor& c) {
    QPainterPath head;
    head.moveTo(9, 4);
    head.lineTo(15, 4);
    head.lineTo(14, 10);
    head.lineTo(17, 14);
    head.lineTo(7, 14);
    head.lineTo(10, 10);
    head.closeSubpath();
    if (filled) p.setBrush(c);
    p.drawPath(head);
    // The brush is cleared again so that what follows a filled head is drawn as an outline.
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(12, 14), QPointF(12, 20.5));
  };
  if (name == QLatin1String("pin")) {
    pin(true, color);
  } else if (name == QLatin1String("pin_outline")) {
    pin(false, color);
  } else if (name == QLatin1String("bell")) {
    bell();
    // From 100 degrees, a span of 80 ends at 180, an arc at the upper left; the next line mirrors
    // it on the right with 0 to 80.
    p.drawArc(QRectF(2, 5, 5, 8), 100 * 16, 80 * 16);
    p.drawArc(QRectF(17, 5, 5, 8), 0, 80 * 16);
  } else if (name == QLatin1String("bell_off")) {
    bell();
    p.drawLine(QPointF(4, 4), QPointF(20, 20));
  } else if (name == QLatin1String("delete")) {
    p.drawLine(QPointF(5, 7), QPointF(19, 7));
    p.drawLine(QPointF(10, 7), QPointF(10, 4.5));
    p.drawLine(QPointF(10, 4.5), QPointF(14, 4.5));
    p.drawLine(QPointF(14, 4.5), QPointF(14, 7));
    p.drawRoundedRect(QRectF(7, 7, 10, 13), 1.5, 1.5);
    p.drawLine(QPointF(10.5, 10.5), QPointF(10.5, 16.5));
    p.drawLine(QPointF(13.5, 10.5), QPointF(13.5, 16.5));
  } else if (name == QLatin1String("people")) {
    p.drawEllipse(QPointF(9, 8.5), 3.2, 3.2);
    p.drawArc(QRectF(3, 13.5, 12, 10), 0, 180 * 16);
    p.drawEllipse(QPointF(16.5, 9), 2.6, 2.6);
    p.drawArc(QRectF(13.5, 14, 8.5, 8), 0, 160 * 16);
  } else if (name == QLatin1String("phone")) {
    QPainterPath path;
    path.moveTo(6.5, 3.5);
    path.lineTo(9.5, 3.5);
    path.lineTo(11, 8);
    path.lineTo(9, 9.5);
    path.cubicTo(10, 12, 12, 14, 14.5, 15);
    path.lineTo(16, 13);
    path.lineTo(20.5, 14.5);
    path.lineTo(20.5, 17.5);
    path.cubicTo(20.5, 19, 19, 20.5, 17.5, 20.5);
    path.cubicTo(10, 20, 4, 14, 3.5, 6.5);
    path.cubicTo(3.5, 5, 5, 3.5, 6.5, 3.5);
    p.drawPath(path);
  } else if (name == QLatin1String("broken_image")) {
    QPainterPath frame;
    frame.moveTo(4, 12);
    frame.lineTo(4, 4);
    frame.lineTo(20, 4);
    frame.lineTo(20, 10);
    frame.lineTo(16, 13);
    frame.lineTo(12, 10);
    frame.lineTo(8, 13);
    frame.closeSubpath();
    p.drawPath(frame);
    QPainterPath lower;
    lower.moveTo(4, 16);
    lower.lineTo(8, 18);
    lower.lineTo(12, 15);
    lower.lineTo(16, 18);
    lower.lineTo(20, 15);
    lower.lineTo(20, 20);
    lower.lineTo(4, 20);
    lower.closeSubpath();
    p.drawPath(lower);
  } else if (name == QLatin1String("videocam_off")) {
    p.drawRoundedRect(QRectF(3, 7, 12, 10), 2, 2);
    // The lens path stays open on the side that touches the body, whose edge closes it.
    QPainterPath lens;
    lens.moveTo(15, 10.5);
    lens.lineTo(21, 7);
    lens.lineTo(21, 17);
    lens.lineTo(15, 13.5);
    p.drawPath(lens);
    p.drawLine(QPointF(3, 3), QPointF(21, 21));
  } else if (name == QLatin1String("close")) {
    p.drawLine(QPointF(6, 6), QPointF(18, 18));
    p.drawLine(QPointF(18, 6), QPointF(6, 18));
  } else if (name == QLatin1String("play")) {
    QPainterPath tri;
    tri.moveTo(8.5, 5.5);
    tri.lineTo(19, 12);
    tri.lineTo(8.5, 18.5);
    tri.closeSubpath();
    // This triangle is solid, so it needs a brush; restore() below gives the caller's brush back.
    p.setBrush(color);
    p.drawPath(tri);
  }
  p.restore();
}

}  // namespace zr
