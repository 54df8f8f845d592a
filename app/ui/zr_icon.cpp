/*
 * Draws the named line icons as vector shapes and offers a flat button that shows one with an
 * optional label. ZrIcon::paint() is the shared drawing routine: the icon widget hands it to its
 * base class as the painter, and the button calls it directly. The button measures and paints with
 * the same label font, so its size hint fits what it draws. Icon names are matched exactly and
 * case matters.
 */
#include "ui/zr_icon.h"

#include "ui/text_styles.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <cmath>

namespace zr {

ZrIcon::ZrIcon(QString name, int size, QColor color, QWidget* parent)
    : ZrGlyph(&ZrIcon::paint, std::move(name), size, std::move(color), parent) {
}

void ZrIcon::paint(QPainter& p, const QString& name, const QRectF& box, const QColor& color) {
  // Saved because the scale, pen and brush set below would otherwise leak into the caller's later
  // drawing.
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // Drawn on a 16 x 16 grid, scaled to the box.
  p.translate(box.topLeft());
  // The pen scales as well: in a 24 pixel box the factor is 1.5, so the 1.4 stroke becomes 2.1
  // pixels wide. A box that is not square stretches the icon.
  p.scale(box.width() / 16.0, box.height() / 16.0);
  QPen pen(color, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  // Shapes are outlines by default; a branch that wants a solid shape sets the brush itself.
  p.setBrush(Qt::NoBrush);
  if (name == QLatin1String("dashboard")) {
    p.drawRoundedRect(QRectF(1.5, 1.5, 5.5, 7), 1, 1);
    p.drawRoundedRect(QRectF(9, 1.5, 5.5, 4), 1, 1);
    p.drawRoundedRect(QRectF(1.5, 10.5, 5.5, 4), 1, 1);
    p.drawRoundedRect(QRectF(9, 7.5, 5.5, 7), 1, 1);
  } else if (name == QLatin1String("candles")) {
    p.drawLine(QPointF(4, 1.5), QPointF(4, 14.5));
    p.drawLine(QPointF(12, 1.5), QPointF(12, 14.5));
    // Set after the two wicks, so only the bodies are filled, and they cover the middle of each
    // wick.
    p.setBrush(color);
    p.drawRect(QRectF(2.5, 4, 3, 6));
    p.drawRect(QRectF(10.5, 6, 3, 5));
  } else if (name == QLatin1String("grid")) {
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < 2; ++c) p.drawRoundedRect(QRectF(1.5 + c * 7, 1.5 + r * 7, 5.5, 5.5), 1, 1);
  } else if (name == QLatin1String("fire")) {
    QPainterPath path;
    path.moveTo(8, 1.2);
    path.cubicTo(9, 5, 13.5, 6.5, 13, 10.5);
    path.cubicTo(12.6, 13.5, 10.5, 15, 8, 15);
    path.cubicTo(5.5, 15, 3.2, 13.4, 3, 10.5);
    path.cubicTo(2.8, 8, 4.5, 6.5, 5.5, 5.5);
    path.cubicTo(5.6, 7.5, 6.5, 8.5, 7.3, 8.5);
    // Ends on the starting point, which closes the outline without closeSubpath().
    path.cubicTo(7, 6, 7, 3.5, 8, 1.2);
    p.drawPath(path);
  } else if (name == QLatin1String("waves")) {
    for (int i = 0; i < 3; ++i) {
      QPainterPath path;
      // Baselines at 4, 8 and 12. Control points 2 above and below them bend each line up, down
      // and up again.
      const double y = 4 + i * 4;
      path.moveTo(1.5, y);
      path.cubicTo(3.5, y - 2, 4.5, y - 2, 5.8, y);
      path.cubicTo(7, y + 2, 9, y + 2, 10.2, y);
      path.cubicTo(11.5, y - 2, 12.5, y - 2, 14.5, y);
      p.drawPath(path);
    }
  } else if (name == QLatin1String("percent")) {
    p.drawLine(QPointF(13, 3), QPointF(3, 13));
    p.drawEllipse(QPointF(4.5, 4.5), 2, 2);
    p.drawEllipse(QPointF(11.5, 11.5), 2, 2);
  } else if (name == QLatin1String("newspaper")) {
    p.drawRoundedRect(QRectF(1.5, 2.5, 13, 11), 1.5, 1.5);
    p.drawLine(QPointF(4.5, 6), QPointF(11.5, 6));
    p.drawLine(QPointF(4.5, 8.5), QPointF(11.5, 8.5));
    p.drawLine(QPointF(4.5, 11), QPointF(9, 11));
  } else if (name == QLatin1String("globe")) {
    p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
    // A narrow ellipse of the same height as the circle reads as a meridian.
    p.drawEllipse(QPointF(8, 8), 2.8, 6.5);
    p.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
  } else if (name == QLatin1String("sparkles")) {
    QPainterPath path;
    // Four curves bend in towards the centre at 7, 7 and meet in points 5.5 away from it.
    path.moveTo(7, 1.5);
    path.quadTo(7.6, 6.4, 12.5, 7);
    path.quadTo(7.6, 7.6, 7, 12.5);
    path.quadTo(6.4, 7.6, 1.5, 7);
    path.quadTo(6.4, 6.4, 7, 1.5);
    p.drawPath(path);
    p.drawLine(QPointF(13, 11.5), QPointF(13, 15));
    p.drawLine(QPointF(11.2, 13.2), QPointF(14.8, 13.2));
  } else if (name == QLatin1String("chat")) {
    QPainterPath path;
    path.addRoundedRect(QRectF(1.5, 2, 13, 9.5), 2.5, 2.5);
    p.drawPath(path);
    // The two strokes start and end on the bubble's bottom edge, y = 2 + 9.5 = 11.5, and form its
    // tail.
    p.drawLine(QPointF(5, 11.5), QPointF(4, 14.5));
    p.drawLine(QPointF(4, 14.5), QPointF(8, 11.5));
  } else if (name == QLatin1String("savings")) {
    p.drawEllipse(QPointF(8, 8.5), 6, 5.5);
    p.drawLine(QPointF(6, 1.5), QPointF(10, 1.5));
    p.drawLine(QPointF(8, 6), QPointF(8, 11));
    p.drawLine(QPointF(6.5, 7), QPointF(9.5, 7));
  } else if (name == QLatin1String("arrow_down_left")) {
    p.drawLine(QPointF(13, 3), QPointF(3.5, 12.5));
    p.drawLine(QPointF(3.5, 12.5), QPointF(3.5, 6));
    p.drawLine(QPointF(3.5, 12.5), QPointF(10, 12.5));
  } else if (name == QLatin1String("arrow_up_right")) {
    p.drawLine(QPointF(3, 13), QPointF(12.5, 3.5));
    p.drawLine(QPointF(12.5, 3.5), QPointF(6, 3.5));
    p.drawLine(QPointF(12.5, 3.5), QPointF(12.5, 10));
  } else if (name == QLatin1String("tree")) {
    p.drawRoundedRect(QRectF(5.5, 1.5, 5, 4), 1, 1);
    p.drawRoundedRect(QRectF(1.5, 10.5, 5, 4), 1, 1);
    p.drawRoundedRect(QRectF(9.5, 10.5, 5, 4), 1, 1);
    // Connectors run from the upper box's bottom edge at 5.5 to a bar at 8, then down to the lower
    // boxes at 10.5.
    p.drawLine(QPointF(8, 5.5), QPointF(8, 8));
    p.drawLine(QPointF(4, 8), QPointF(12, 8));
    p.drawLine(QPointF(4, 8), QPointF(4, 10.5));
    p.drawLine(QPointF(12, 8), QPointF(12, 10.5));
  } else if (name == QLatin1String("wallet")) {
    p.drawRoundedRect(QRectF(1.5, 3.5, 13, 10), 2, 2);
    p.drawRoundedRect(QRectF(9.5, 7, 5, 3.5), 1, 1);
    p.drawLine(QPointF(3, 3.5), QPointF(11, 1.5));
  } else if (name == QLatin1String("person")) {
    p.drawEllipse(QPointF(8, 5), 3, 3);
    QPainterPath path;
    path.moveTo(2.5, 14.5);
    path.cubicTo(2.5, 10.5, 5, 9.5, 8, 9.5);
    path.cubicTo(11, 9.5, 13.5, 10.5, 13.5, 14.5);
    p.drawPath(path);
  } else if (name == QLatin1String("radar")) {
    p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
    p.drawEllipse(QPointF(8, 8), 3.2, 3.2);
    // The hand ends on the outer ring: 4.6 across and 4.6 up is a length of about 6.5, the ring's
    // radius.
    p.drawLine(QPointF(8, 8), QPointF(12.6, 3.4));
  } else if (name == QLatin1String("chart")) {
    p.drawLine(QPointF(1.5, 14.5), QPointF(14.5, 14.5));
    p.drawLine(QPointF(4, 12), QPointF(4, 8));
    p.drawLine(QPointF(8, 12), QPointF(8, 3));
    p.drawLine(QPointF(12, 12), QPointF(12, 6));
  } else if (name == QLatin1String("thumb") || name == QLatin1String("thumb_filled")) {
    // Both variants share one outline, and the filled one differs only by this brush, which also
    // fills the cuff drawn last.
    if (name == QLatin1String("thumb_filled")) p.setBrush(color);
    QPainterPath hand;
    hand.moveTo(5.2, 7);
    hand.lineTo(7.6, 1.8);
    hand.cubicTo(8.9, 1.8, 9.7, 2.8, 9.3, 4.2);
    hand.lineTo(8.8, 6.2);
    hand.lineTo(12.8, 6.2);
    hand.cubicTo(14, 6.2, 14.6, 7.2, 14.3, 8.3);
    hand.lineTo(13, 13.2);
    hand.cubicTo(12.8, 14, 12.2, 14.5, 11.4, 14.5);
    hand.lineTo(5.2, 14.5);
    hand.closeSubpath();
    p.drawPath(hand);
    p.drawRoundedRect(QRectF(1.5, 7, 2.4, 7.5), 0.6, 0.6);
  } else if (name == QLatin1String("star") || name == QLatin1String("star_filled")) {
    if (name == QLatin1String("star_filled")) p.setBrush(color);
    QPolygonF star;
    for (int i = 0; i < 10; ++i) {
      // Ten corners, 36 degrees apart, alternate between the outer radius 6.8 and the inner 2.9.
      const double r = i % 2 ? 2.9 : 6.8;
      // Starts straight up, as y grows downwards: corner 0 is at 8, 1.8 and corner 1 at about 9.7,
      // 6.25.
      const double a = -M_PI / 2 + i * M_PI / 5;
      // The centre sits at 8.6 because a five-pointed star reaches less far down than up: it spans
      // about 1.8 to 14.1, close to the middle of the grid.
      star << QPointF(8 + r * std::cos(a), 8.6 + r * std::sin(a));
    }
    p.drawPolygon(star);
  } else if (name == QLatin1String("bell") || name == QLatin1String("bell_filled")) {
    if (name == QLatin1String("bell_filled")) p.setBrush(color);
    QPainterPath body;
    body.moveTo(2.5, 12.2);
    body.cubicTo(3.8, 11, 4, 9.5, 4, 7.5);
    body.cubicTo(4, 4.6, 5.8, 2.6, 8, 2.6);
    body.cubicTo(10.2, 2.6, 12, 4.6, 12, 7.5);
    body.cubicTo(12, 9.5, 12.2, 11, 13.5, 12.2);
    body.closeSubpath();
    p.drawPath(body);
    p.drawLine(QPointF(8, 1.2), QPointF(8, 2.6));
    // Without this reset the filled bell would also fill the open curve of the clapper.
    p.setBrush(Qt::NoBrush);
    QPainterPath clapper;
    clapper.moveTo(6.4, 13.8);
    clapper.quadTo(8, 15.6, 9.6, 13.8);
    p.drawPath(clapper);
  } else if (name == QLatin1String("share")) {
    p.drawLine(QPointF(8, 1.8), QPointF(8, 10));
    p.drawLine(QPointF(5, 4.8), QPointF(8, 1.8));
    p.drawLine(QPointF(8, 1.8), QPointF(11, 4.8));
    QPainterPath tray;
    // Left open at the top, so the arrow passes between the two sides.
    tray.moveTo(3.5, 7.5);
    tray.lineTo(3.5, 14);
    tray.lineTo(12.5, 14);
    tray.lineTo(12.5, 7.5);
    p.drawPath(tray);
  } else {
    // An unknown or empty name draws a plain circle, so a misspelt name shows up as one rather
    // than as an empty box.
    p.drawEllipse(QPointF(8, 8), 5, 5);
  }
  p.restore();
}

ZrIconButton::ZrIconButton(QString icon, int iconSize, QColor color, QWidget* parent)
    : QPushButton(parent), _icon(std::move(icon)), _iconSize(iconSize), _color(std::move(color)) {
  setCursor(Qt::PointingHandCursor);
  // Reached with the Tab key only; a click does not move the focus here.
  setFocusPolicy(Qt::TabFocus);
}

void ZrIconButton::setLook(const QString& icon, const QColor& color, const QString& text, bool bold) {
  // Callers can pass the full look on every refresh, since an unchanged one costs no layout or
  // repaint.
  if (icon == _icon && color == _color && text == this->text() && bold == _bold) return;
  // Worked out before the fields are overwritten, as the comparison would otherwise always find
  // them equal. Weight counts too, because bold text is usually wider; icon and colour leave the
  // size as it is.
  const bool resized = text != this->text() || bold != _bold;
  _icon = icon;
  _color = color;
  _bold = bold;
  setText(text);
  if (resized) updateGeometry();
  update();
}

QFont ZrIconButton::labelFont() const {
  // sizeHint() and paintEvent() both take the font from here, not from font(), so the measured and
  // the drawn text agree.
  return ZrText::sans({.size = 13, .weight = _bold ? 700 : 500}).font();
}

QSize ZrIconButton::sizeHint() const {
  const int pad = 6;
  int w = _iconSize + pad * 2;
  // A 16 pixel icon with a label 40 wide asks for 16 + 12 + 6 + 40 = 74; without a label it asks
  // for 28.
  if (!text().isEmpty()) w += 6 + QFontMetrics(labelFont()).horizontalAdvance(text());
  // The label's height counts even when there is no text, so buttons with and without a label get
  // the same height.
  const int h = std::max(_iconSize, QFontMetrics(labelFont()).height()) + pad * 2;
  return QSize(w, h);
}

void ZrIconButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QFont font = labelFont();
  const QFontMetrics fm(font);
  const int gap = text().isEmpty() ? 0 : 6;
  // The 12 is the padding of 6 on both sides, as in sizeHint(). At 60 wide with a 16 pixel icon,
  // 60 - 12 - 16 - 6 = 26 is left for the text; a very narrow button gets 0, not a negative width.
  const int avail = std::max(0, width() - 12 - _iconSize - gap);
  const QString shown = text().isEmpty() ? QString() : fm.elidedText(text(), Qt::ElideRight, avail);
  const int total = _iconSize + gap + (shown.isEmpty() ? 0 : fm.horizontalAdvance(shown));
  // Centres icon and text as one block. For a 16 pixel icon and a text 30 wide in a 100 pixel
  // button the total is 52, so x is 24. The lower limit of 0 keeps the icon's left edge visible
  // when the block is too wide.
  const int x = std::max(0, (width() - total) / 2);
  const QRectF box(x, (height() - _iconSize) / 2.0, _iconSize, _iconSize);
  QColor colour = _color;
  // Pressing scales the colour's own alpha, so one at 0.5 drops to 0.35; icon and label dim
  // together.
  if (isDown()) colour.setAlphaF(colour.alphaF() * 0.7);
  ZrIcon::paint(p, _icon, box, colour);
  if (!shown.isEmpty()) {
    p.setFont(font);
    p.setPen(colour);
    p.drawText(QRect(x + _iconSize + gap, 0, width() - x - _iconSize - gap, height()),
               Qt::AlignLeft | Qt::AlignVCenter, shown);
  }
}

}  // namespace zr
