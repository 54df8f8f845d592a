/*
 * Draws the conversation icons by name and provides widgets around them. paintConversationIcon()
 * works on a 24-unit grid; ConversationIcon passes it to ZrGlyph, and ConversationIconButton calls
 * it from paintEvent() with its stored name and colour, so setIcon() only has to change these and
 * ask for a repaint. ElideLabel stands apart: it keeps the full text and works out the shortened
 * one again when the text or the size changes.
 */
#include "pages/chat/conversation_icons.h"
#include "ui/theme.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace zr {

// The branches may change pen and brush freely, as save() and restore() enclose them. An unknown
// name leaves the box empty.
void paintConversationIcon(QPainter& p, const QString& name, const QRectF& box, const QColor& color) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // The shorter side sets the scale, so the icon keeps its proportions and sits centred in an
  // oblong box.
  const qreal s = std::min(box.width(), box.height());
  const QPointF c = box.center();
  const qreal u = s / 24.0;  // drawn on a 24-unit grid
  // Maps a grid point around the centre: in a 48 by 48 box at the origin u is 2 and the centre is
  // (24, 24), so pt(5, 12) becomes (10, 24).
  auto pt = [&](qreal x, qreal y) { return QPointF(c.x() + (x - 12) * u, c.y() + (y - 12) * u); };
  // The painter itself isn't scaled, so the line width is computed here. In a 12-pixel box 1.8 *
  // 0.5 would be 0.9, and the floor raises it to 1.2.
  QPen pen(color, std::max(1.2, 1.8 * u), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  // fillPath() takes the colour directly and draws no outline, so a filled shape doesn't depend on
  // the current pen or brush.
  auto poly = [&](std::initializer_list<QPointF> points, bool closed = false, bool filled = false) {
    QPainterPath path;
    bool first = true;
    for (const QPointF& q : points) {
      if (first) path.moveTo(q);
      else path.lineTo(q);
      first = false;
    }
    if (closed) path.closeSubpath();
    if (filled) p.fillPath(path, color);
    else p.drawPath(path);
  };
  auto rect = [&](qreal x, qreal y, qreal w, qreal h) { return QRectF(pt(x, y), pt(x + w, y + h)); };
  if (name == QLatin1String("play")) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(rect(2, 2, 20, 20));
    poly({pt(10, 7.5), pt(16.5, 12), pt(10, 16.5)}, true, true);
    QPainterPath tri;
    tri.moveTo(pt(10, 7.5));
    tri.lineTo(pt(16.5, 12));
    tri.lineTo(pt(10, 16.5));
    tri.closeSubpath();
    // Filling with the background colour makes the triangle look cut out of the disc, so it has to
    // come after the ellipse.
    p.fillPath(tri, argb(ZrColors::background));
  } else if (name == QLatin1String("pause")) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(rect(2, 2, 20, 20));
    p.setBrush(argb(ZrColors::background));
    p.drawRect(rect(8.5, 7.5, 2.5, 9));
    p.drawRect(rect(13, 7.5, 2.5, 9));
  } else if (name == QLatin1String("check")) {
    poly({pt(5, 12.5), pt(10, 17), pt(19, 7)});
  } else if (name == QLatin1String("check_double")) {
    poly({pt(2, 12.5), pt(7, 17), pt(16, 7)});
    poly({pt(11, 16), pt(12, 17), pt(21, 7)});
  } else if (name == QLatin1String("clock")) {
    p.drawEllipse(rect(3, 3, 18, 18));
    poly({pt(12, 7), pt(12, 12), pt(15.5, 14)});
  } else if (name == QLatin1String("error")) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(rect(2, 2, 20, 20));
    p.setPen(QPen(argb(ZrColors::background), 2.2 * u, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(pt(12, 7), pt(12, 13));
    // A point drawn with a round cap is a dot as wide as the pen, here 2.2 grid units.
    p.drawPoint(pt(12, 16.8));
  } else if (name == QLatin1String("image") || name == QLatin1String("album")) {
    p.drawRoundedRect(rect(3, 4, 18, 16), 2 * u, 2 * u);
    poly({pt(5, 17), pt(10, 11), pt(13.5, 15), pt(15.5, 13), pt(19, 17)});
    p.drawEllipse(pt(16, 8.5), 1.5 * u, 1.5 * u);
  } else if (name == QLatin1String("broken_image")) {
    poly({pt(3, 13), pt(3, 4), pt(21, 4), pt(21, 11)});
    poly({pt(21, 15), pt(21, 20), pt(3, 20), pt(3, 17)});
    poly({pt(3, 13), pt(8, 16), pt(12, 12), pt(16, 15), pt(21, 11)});
  } else if (name == QLatin1String("play_circle")) {
    p.drawEllipse(rect(2, 2, 20, 20));
    poly({pt(10, 8), pt(16, 12), pt(10, 16)}, true);
  } else if (name == QLatin1String("file")) {
    poly({pt(6, 2.5), pt(14, 2.5), pt(19, 7.5), pt(19, 21.5), pt(6, 21.5)}, true);
    poly({pt(14, 2.5), pt(14, 7.5), pt(19, 7.5)});
  } else if (name == QLatin1String("bubble")) {
    QPainterPath path;
    path.addRoundedRect(rect(3, 4, 18, 13), 3 * u, 3 * u);
    p.drawPath(path);
    poly({pt(8, 17), pt(7, 21), pt(12, 17)});
  } else if (name == QLatin1String("mic")) {
    p.drawRoundedRect(rect(9, 3, 6, 11), 3 * u, 3 * u);
    QPainterPath arc;
    arc.moveTo(pt(5.5, 11));
    arc.cubicTo(pt(5.5, 19), pt(18.5, 19), pt(18.5, 11));
    p.drawPath(arc);
    p.drawLine(pt(12, 17.5), pt(12, 21));
  } else if (name == QLatin1String("keyboard")) {
    p.drawRoundedRect(rect(2.5, 6, 19, 12), 2 * u, 2 * u);
    // Two rows of five dots for the keys: columns from 5.5 to 18.5 in steps of 3.25, rows at 9.5
    // and 12.5.
    for (int row = 0; row < 2; ++row)
      for (int col = 0; col < 5; ++col) p.drawPoint(pt(5.5 + col * 3.25, 9.5 + row * 3));
    p.drawLine(pt(8, 15.3), pt(16, 15.3));
  } else if (name == QLatin1String("add")) {
    p.drawLine(pt(12, 5), pt(12, 19));
    p.drawLine(pt(5, 12), pt(19, 12));
  } else if (name == QLatin1String("close")) {
    p.drawLine(pt(6, 6), pt(18, 18));
    p.drawLine(pt(18, 6), pt(6, 18));
  } else if (name == QLatin1String("reply") || name == QLatin1String("undo")) {
    poly({pt(9, 6), pt(4, 11), pt(9, 16)});
    QPainterPath tail;
    tail.moveTo(pt(4, 11));
    tail.lineTo(pt(14, 11));
    tail.cubicTo(pt(19, 11), pt(20, 15), pt(20, 19));
    p.drawPath(tail);
  } else if (name == QLatin1String("phone")) {
    QPainterPath path;
    path.moveTo(pt(6.5, 3.5));
    path.lineTo(pt(9.5, 3.5));
    path.lineTo(pt(11, 8));
    path.lineTo(pt(8.8, 9.6));
    path.cubicTo(pt(10, 12.2), pt(11.8, 14), pt(14.4, 15.2));
    path.lineTo(pt(16, 13));
    path.lineTo(pt(20.5, 14.5));
    path.lineTo(pt(20.5, 17.5));
    path.cubicTo(pt(20.5, 19.4), pt(19, 20.5), pt(17.5, 20.5));
    path.cubicTo(pt(9.5, 20), pt(4, 14.5), pt(3.5, 6.5));
    path.cubicTo(pt(3.5, 5), pt(4.6, 3.5), pt(6.5, 3.5));
    p.drawPath(path);
  } else if (name == QLatin1String("more_vert") || name == QLatin1String("more_horiz")) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    const bool vert = name == QLatin1String("more_vert");
    // The offsets -6, 0 and 6 put the dots at 6, 12 and 18 along the chosen axis.
    for (int i = -1; i <= 1; ++i)
      p.drawEllipse(vert ? pt(12, 12 + i * 6) : pt(12 + i * 6, 12), 1.9 * u, 1.9 * u);
  } else if (name == QLatin1String("copy")) {
    p.drawRoundedRect(rect(8, 8, 12, 13), 2 * u, 2 * u);
    poly({pt(5, 16), pt(4, 16), pt(4, 3), pt(16, 3), pt(16, 5)});
  } else if (name == QLatin1String("flag")) {
    p.drawLine(pt(5, 3), pt(5, 21));
    poly({pt(5, 4), pt(18, 4), pt(15, 8.5), pt(18, 13), pt(5, 13)});
  } else if (name == QLatin1String("camera")) {
    poly({pt(3, 8), pt(7, 8), pt(9, 5), pt(15, 5), pt(17, 8), pt(21, 8), pt(21, 19), pt(3, 19)}, true);
    p.drawEllipse(pt(12, 13), 3.6 * u, 3.6 * u);
  } else if (name == QLatin1String("video")) {
    p.drawRoundedRect(rect(2.5, 6, 13, 12), 2 * u, 2 * u);
    poly({pt(15.5, 10.5), pt(21.5, 7), pt(21.5, 17), pt(15.5, 13.5)});
  }
  p.restore();
}

ConversationIcon::ConversationIcon(QString name, int size, QColor color, QWidget* parent)
    : ZrGlyph(&paintConversationIcon, std::move(name), size, std::move(color), parent) {
}

ConversationIconButton::ConversationIconButton(const QString& icon, int iconSize, QColor color,
                                               const QString& name, bool round, QWidget* parent)
    : QAbstractButton(parent), _icon(icon), _iconSize(iconSize), _color(std::move(color)), _round(round) {
  zrAccessibleInstall();
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  setAccessibleName(name);
  // Qt tooltips render text that looks like markup as rich text, so the name is escaped to keep a
  // tag in it from being interpreted.
  setToolTip(name.toHtmlEscaped());
}

void ConversationIconButton::setIcon(const QString& icon, const QColor& color) {
  if (icon == _icon && color == _color) return;
  _icon = icon;
  _color = color;
  update();
}

void ConversationIconButton::setOn(bool on) {
  // The first call turns the button into a toggle and counts as a change even for setOn(false), so
  // the accessibility notice goes out; repeating the same value later sends none.
  const bool changed = !_toggle || on != _on;
  _toggle = true;
  _on = on;
  if (changed) zrAccessibleCheckedChanged(this);
}

void ConversationIconButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The half-pixel inset puts the centre of the one-pixel outline in the middle of the edge
  // pixels, so it isn't cut off.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  if (_round) {
    p.setPen(QPen(withOpacity(ZrColors::outlineVariant, 0.8), 1));
    p.setBrush(argb(ZrColors::surface));
    p.drawEllipse(box);
  }
  if (hasFocus()) {
    p.setPen(QPen(argb(ZrColors::accent), 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(box.adjusted(1, 1, -1, -1));
  }
  const QPointF c = QRectF(rect()).center();
  paintConversationIcon(p, _icon, QRectF(c.x() - _iconSize / 2.0, c.y() - _iconSize / 2.0, _iconSize, _iconSize),
                        _color);
}

ElideLabel::ElideLabel(const QString& text, const ZrTextStyle& style) : ZrLabel(QString(), style) {
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  setFullText(text);
}

void ElideLabel::setFullText(const QString& text) {
  _full = text;
  _full.replace(QLatin1Char('\n'), QLatin1Char(' '));
  refit();
}

// A small fixed width lets a layout make the label narrower than its text, with the ellipsis
// taking over.
QSize ElideLabel::minimumSizeHint() const { return QSize(20, ZrLabel::minimumSizeHint().height()); }

void ElideLabel::resizeEvent(QResizeEvent* e) {
  ZrLabel::resizeEvent(e);
  refit();
}

void ElideLabel::refit() {
  // Elision starts from _full, not from the shown text, so a widened label gets its words back.
  // Before a layout has run the width may be tiny, hence the floor of 20.
  setPlainText(this, fontMetrics().elidedText(_full, Qt::ElideRight, std::max(20, width())));
}

}  // namespace zr
