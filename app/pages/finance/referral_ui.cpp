/*
 * Draws line icons by name on a 24 by 24 grid that is scaled to the box given, and passes a name
 * it has no drawing for on to the finance icon painter. The icon widget adds no drawing of its
 * own: it hands this paint function to its `ZrGlyph` base together with the name, size and colour.
 * The notice helper only fills in options for `showNotice`. No state is kept beyond the constant
 * list of names.
 */
#include "pages/finance/referral_ui.h"

#include "core/tr.h"
#include "pages/finance/finance_ui.h"
#include "ui/theme.h"
#include "ui/toast.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace zr {

void paintReferralIcon(QPainter& p, const QString& name, const QRectF& box, const QColor& color) {
  static const QStringList own = {"share", "link",     "person",     "lock",  "group", "add_person",
                                  "refresh", "qr_scan", "line_chart", "voice", "close"};
  // This list and the branches below must agree. A listed name without a branch paints nothing,
  // and a branch whose name is not listed is never reached.
  if (!own.contains(name)) {
    paintFinanceIcon(p, name, box, color);
    return;
  }
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // Only the width sets the scale, so the box is taken as square. At 48 wide s is 2, and grid
  // point (12, 12) lands 24 right of and below the box's corner. Translating after scaling would
  // multiply the offset by s too.
  const qreal s = box.width() / 24.0;
  p.translate(box.topLeft());
  p.scale(s, s);
  p.setPen(QPen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  if (name == QLatin1String("share")) {
    p.drawEllipse(QPointF(18, 5), 2.6, 2.6);
    p.drawEllipse(QPointF(6, 12), 2.6, 2.6);
    p.drawEllipse(QPointF(18, 19), 2.6, 2.6);
    p.drawLine(QPointF(8.3, 10.7), QPointF(15.7, 6.3));
    p.drawLine(QPointF(8.3, 13.3), QPointF(15.7, 17.7));
  } else if (name == QLatin1String("link")) {
    p.drawRoundedRect(QRectF(2.5, 8.5, 10, 7), 3.5, 3.5);
    p.drawRoundedRect(QRectF(11.5, 8.5, 10, 7), 3.5, 3.5);
    p.drawLine(QPointF(8.5, 12), QPointF(15.5, 12));
  } else if (name == QLatin1String("person") || name == QLatin1String("add_person")) {
    const bool add = name == QLatin1String("add_person");
    // With the plus sign the figure moves left by 2.5, so its shoulders end at x = 16.5, where the
    // plus begins.
    const qreal cx = add ? 9.5 : 12;
    p.drawEllipse(QPointF(cx, 8), 4, 4);
    QPainterPath body;
    body.moveTo(cx - 7, 20);
    body.cubicTo(cx - 7, 14.5, cx + 7, 14.5, cx + 7, 20);
    p.drawPath(body);
    if (add) {
      p.drawLine(QPointF(19.5, 7), QPointF(19.5, 13));
      p.drawLine(QPointF(16.5, 10), QPointF(22.5, 10));
    }
  } else if (name == QLatin1String("group")) {
    p.drawEllipse(QPointF(9, 8), 3.5, 3.5);
    QPainterPath a;
    a.moveTo(3, 19);
    a.cubicTo(3, 14, 15, 14, 15, 19);
    p.drawPath(a);
    p.drawEllipse(QPointF(16.5, 8.5), 2.8, 2.8);
    QPainterPath b;
    b.moveTo(16.5, 14);
    b.cubicTo(19.5, 14, 21.5, 15.5, 21.5, 19);
    p.drawPath(b);
  } else if (name == QLatin1String("lock")) {
    p.drawRoundedRect(QRectF(5, 11, 14, 10), 2, 2);
    QPainterPath shackle;
    shackle.moveTo(8, 11);
    shackle.lineTo(8, 8);
    // Starts at the left end (8, 8) and sweeps clockwise over the top to (16, 8), so the next line
    // drops straight down.
    shackle.arcTo(QRectF(8, 4, 8, 8), 180, -180);
    shackle.lineTo(16, 11);
    p.drawPath(shackle);
  } else if (name == QLatin1String("refresh")) {
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock. The
    // arc runs from 60 to 350 degrees and leaves a gap of 70 at the upper right for the arrowhead.
    p.drawArc(QRectF(4.5, 4.5, 15, 15), 60 * 16, 290 * 16);
    p.drawPolyline(QPolygonF({QPointF(15, 3.5), QPointF(16.2, 6.3), QPointF(13.2, 7.6)}));
  } else if (name == QLatin1String("qr_scan")) {
    for (const QPointF& c : {QPointF(3, 3), QPointF(21, 3), QPointF(3, 21), QPointF(21, 21)}) {
      // Both arms point inwards from their corner: (21, 3) gives dx = -5 and dy = 5, so the line
      // runs (21, 8), (21, 3), (16, 3).
      const qreal dx = c.x() < 12 ? 5 : -5;
      const qreal dy = c.y() < 12 ? 5 : -5;
      p.drawPolyline(QPolygonF({QPointF(c.x(), c.y() + dy), c, QPointF(c.x() + dx, c.y())}));
    }
    p.drawLine(QPointF(6, 12), QPointF(18, 12));
  } else if (name == QLatin1String("line_chart")) {
    p.drawPolyline(QPolygonF({QPointF(3, 3), QPointF(3, 21), QPointF(21, 21)}));
    p.drawPolyline(QPolygonF({QPointF(6.5, 16), QPointF(11, 11), QPointF(14, 14), QPointF(20, 7)}));
  } else if (name == QLatin1String("voice")) {
    p.drawRoundedRect(QRectF(9, 3, 6, 11), 3, 3);
    QPainterPath cup;
    cup.moveTo(5.5, 11);
    cup.cubicTo(5.5, 19, 18.5, 19, 18.5, 11);
    p.drawPath(cup);
    p.drawLine(QPointF(12, 17.5), QPointF(12, 21));
  } else if (name == QLatin1String("close")) {
    p.drawLine(QPointF(6, 6), QPointF(18, 18));
    p.drawLine(QPointF(18, 6), QPointF(6, 18));
  }
  p.restore();
}

ReferralIcon::ReferralIcon(QString name, int size, QColor color, QWidget* parent)
    : ZrGlyph(&paintReferralIcon, std::move(name), size, std::move(color), parent) {
}

void showReferralNotice(QWidget* screen, const QString& text) {
  NoticeOptions options;
  options.background = QColor::fromRgba(ZrColors::surfaceHighest);
  options.durationMs = 1000;
  showNotice(screen, text, options);
}

}  // namespace zr
