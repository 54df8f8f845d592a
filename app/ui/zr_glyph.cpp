/*
 * Hands its whole box, name and colour to a plain function pointer at each paint, so a change
 * needs only a repaint.
 */
#include "ui/zr_glyph.h"

#include <QPainter>

namespace zr {

ZrGlyph::ZrGlyph(Painter painter, QString name, int size, QColor color, QWidget* parent)
    : QWidget(parent), _painter(painter), _name(std::move(name)), _color(std::move(color)) {
  setFixedSize(size, size);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ZrGlyph::set(const QString& name, const QColor& color) {
  _name = name;
  _color = color;
  update();
}

void ZrGlyph::setColor(const QColor& color) {
  _color = color;
  update();
}

void ZrGlyph::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Called without a check, so the function passed in must not be null.
  _painter(p, _name, QRectF(rect()), _color);
}

}  // namespace zr
