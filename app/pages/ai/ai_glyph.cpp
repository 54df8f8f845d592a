/*
 * Paints the named glyphs of the AI screens. The constructor hands the static paint() to ZrGlyph
 * as its drawing function, and code with a painter of its own can call it directly. Shapes are
 * given as fractions of a square, so they scale with the requested size.
 */
#include "pages/ai/ai_glyph.h"

#include "ui/zr_icon.h"

#include <QPainter>
#include <QPainterPath>

namespace zr {

AiGlyph::AiGlyph(QString name, int size, QColor color, QWidget* parent)
    : ZrGlyph(&AiGlyph::paint, std::move(name), size, std::move(color), parent) {
}

void AiGlyph::paint(QPainter& p, const QString& name, const QRectF& box, const QColor& color) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // The glyph fills the largest centred square: a 24 by 14 box at the origin gives s = 14 and o =
  // (5, 0), so at(0.5, 0.5) lands on (12, 7).
  const qreal s = qMin(box.width(), box.height());
  const QPointF o = box.center() - QPointF(s / 2, s / 2);
  auto at = [&](qreal x, qreal y) { return o + QPointF(x * s, y * s); };
  // The stroke is a twelfth of the size: 1.5 at 18 px, while 14 px would give 1.17 and is raised
  // to 1.2.
  QPen pen(color, qMax(1.2, s / 12.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  if (name == QLatin1String("lock")) {
    p.drawRoundedRect(QRectF(at(0.2, 0.45), at(0.8, 0.9)), s * 0.08, s * 0.08);
    QPainterPath shackle;
    shackle.moveTo(at(0.32, 0.45));
    shackle.lineTo(at(0.32, 0.32));
    // The arc starts at the left end (180 degrees), and the negative sweep runs clockwise over the
    // top.
    shackle.arcTo(QRectF(at(0.32, 0.12), at(0.68, 0.48)), 180, -180);
    shackle.lineTo(at(0.68, 0.45));
    p.drawPath(shackle);
  } else if (name == QLatin1String("sparkle")) {
    ZrIcon::paint(p, QStringLiteral("sparkles"), QRectF(o, QSizeF(s, s)), color);
  } else if (name == QLatin1String("robot")) {
    p.drawRoundedRect(QRectF(at(0.18, 0.3), at(0.82, 0.82)), s * 0.12, s * 0.12);
    p.drawLine(at(0.5, 0.3), at(0.5, 0.16));
    p.setBrush(color);
    p.drawEllipse(at(0.5, 0.13), s * 0.045, s * 0.045);
    p.drawEllipse(at(0.38, 0.52), s * 0.055, s * 0.055);
    p.drawEllipse(at(0.62, 0.52), s * 0.055, s * 0.055);
    p.setBrush(Qt::NoBrush);
    p.drawLine(at(0.4, 0.68), at(0.6, 0.68));
  } else if (name == QLatin1String("bolt")) {
    QPolygonF bolt{at(0.58, 0.08), at(0.25, 0.55), at(0.48, 0.55), at(0.42, 0.92), at(0.75, 0.42),
                   at(0.52, 0.42)};
    p.setBrush(color);
    // Without a pen the filled shape keeps its exact outline, not widened by half a stroke.
    p.setPen(Qt::NoPen);
    p.drawPolygon(bolt);
  } else if (name == QLatin1String("send")) {
    QPolygonF plane{at(0.12, 0.2), at(0.88, 0.5), at(0.12, 0.8), at(0.24, 0.5)};
    p.drawPolygon(plane);
    p.drawLine(at(0.24, 0.5), at(0.55, 0.5));
  } else if (name == QLatin1String("stop")) {
    p.setBrush(color);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(at(0.25, 0.25), at(0.75, 0.75)), s * 0.06, s * 0.06);
  } else if (name == QLatin1String("share")) {
    p.setBrush(color);
    p.drawEllipse(at(0.72, 0.22), s * 0.09, s * 0.09);
    p.drawEllipse(at(0.28, 0.5), s * 0.09, s * 0.09);
    p.drawEllipse(at(0.72, 0.78), s * 0.09, s * 0.09);
    p.drawLine(at(0.28, 0.5), at(0.72, 0.22));
    p.drawLine(at(0.28, 0.5), at(0.72, 0.78));
  } else if (name == QLatin1String("close")) {
    p.drawLine(at(0.25, 0.25), at(0.75, 0.75));
    p.drawLine(at(0.75, 0.25), at(0.25, 0.75));
  }
  // Gives the caller its pen, brush and hints back; an unknown name has drawn nothing.
  p.restore();
}

}  // namespace zr
