/*
 * Measures and paints one line of text in a rounded box. The size hint adds padding, border and
 * top margin around the text, and painting takes the same amounts off again, so a change to one
 * must be matched in the other. Changes of text or look both ask for a new layout and a repaint.
 */
#include "ui/zr_text_box.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace zr {

ZrTextBox::ZrTextBox(const QString& text, Look look, QWidget* parent)
    : QWidget(parent), _text(text), _look(std::move(look)) {
  setFont(_look.style.font());
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAccessibleName(_text);
}

void ZrTextBox::setText(const QString& text) {
  if (text == _text) return;
  _text = text;
  setAccessibleName(_text);
  updateGeometry();
  update();
}

void ZrTextBox::setLook(Look look) {
  _look = std::move(look);
  setFont(_look.style.font());
  updateGeometry();
  update();
}

// Text 40.2 wide with padH 8 and a visible border needs 40.2 + 2 * 9 = 58.2, rounded up to 59 so
// nothing is cut. marginTop is added once, as it lies above the box only.
QSize ZrTextBox::sizeHint() const {
  const QFontMetricsF fm(font());
  const qreal border = _look.border.alpha() > 0 ? 1 : 0;
  const qreal w = fm.horizontalAdvance(_text) + 2 * (_look.padH + border);
  const qreal textH = _look.style.height ? _look.style.lineHeight() : fm.height();
  const qreal h = textH + 2 * (_look.padV + border) + _look.marginTop;
  return QSize(int(std::ceil(w)), int(std::ceil(h)));
}

QRectF ZrTextBox::boxRect() const {
  return QRectF(rect()).adjusted(0, _look.marginTop, 0, 0);
}

void ZrTextBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = boxRect();
  QPainterPath path;
  path.addRoundedRect(box, _look.radius, _look.radius);
  p.fillPath(path, _look.background);
  qreal inset = 0;
  if (_look.border.alpha() > 0) {
    inset = 1;
    p.setPen(QPen(_look.border, 1));
    p.setBrush(Qt::NoBrush);
    // A 1-pixel pen is centred on its path, so the outline moves in by half a pixel to stay inside
    // the box. Its radius shrinks by the same half, 4 to 3.5, and stops at 0 for square corners.
    const qreal r = qMax<qreal>(0, _look.radius - 0.5);
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), r, r);
  }
  p.setPen(_look.style.color);
  p.setFont(font());
  const QRectF textRect = box.adjusted(_look.padH + inset, _look.padV + inset,
                                       -(_look.padH + inset), -(_look.padV + inset));
  p.drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine, _text);
}

}  // namespace zr
