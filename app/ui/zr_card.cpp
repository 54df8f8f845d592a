/*
 * Paints rounded boxes and turns input on them into taps. In the card, the mouse and keyboard
 * handlers and the assistive press all end in activate(), while hover, press and focus only set
 * flags and ask for a repaint, from which paintEvent() picks the ink. The tap behaviour is set up
 * once in the constructor. The gradient box has a simpler tap of its own, and the filled box only
 * paints.
 */
#include "ui/zr_card.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <utility>

namespace zr {

ZrCard::ZrCard(QWidget* child, Options options, QWidget* parent)
    : QWidget(parent), _child(child), _options(std::move(options)) {
  zrAccessibleInstall();
  auto* layout = new QVBoxLayout(this);
  const QMargins& p = _options.padding;
  // The border's pixel is added to the padding so the child never covers it: a padding of 14 puts
  // the child 15 pixels in.
  layout->setContentsMargins(p.left() + kBorder, p.top() + kBorder, p.right() + kBorder,
                             p.bottom() + kBorder);
  layout->setSpacing(0);
  if (_child) layout->addWidget(_child);
  if (_options.onTap) {
    setCursor(Qt::PointingHandCursor);
    // Focus comes by Tab and not by a click, so a mouse user does not move the focus here.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
  }
}

void ZrCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = QRectF(rect());
  const qreal radius = _options.radius;
  QPainterPath box;
  box.addRoundedRect(r, radius, radius);
  p.fillPath(box, _options.color);
  if (_options.onTap && (_pressed || _hover || _keyFocus)) {
    // Touch feedback, clipped to the card's corners.
    QColor ink = argb(ZrColors::text);
    // A press outranks hover and keyboard focus, so the ink deepens from 4 % to 10 % while the
    // button is down.
    ink.setAlphaF(_pressed ? 0.10 : 0.04);
    p.fillPath(box, ink);
  }
  if (_options.borderColor.alpha() > 0) {
    // A pen is centred on its path, so the outline moves in by half its width to stay inside the
    // widget. The radius shrinks with it, 12 to 11.5, and stops at 0 for square corners.
    const qreal half = kBorder / 2.0;
    QPen pen(_options.borderColor, kBorder);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r.adjusted(half, half, -half, -half), qMax<qreal>(0, radius - half),
                      qMax<qreal>(0, radius - half));
  }
}

void ZrCard::activate() {
  emit tapped();
  if (_options.onTap) _options.onTap();
}

void ZrCard::mousePressEvent(QMouseEvent* e) {
  if (!_options.onTap || e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
  _pressed = true;
  update();
}

void ZrCard::mouseReleaseEvent(QMouseEvent* e) {
  if (!_options.onTap || e->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(e);
  // Kept before the flag is cleared: a tap needs both a press that began on this card and a
  // release inside it, so dragging off cancels it.
  const bool wasPressed = _pressed;
  _pressed = false;
  update();
  if (wasPressed && rect().contains(e->position().toPoint())) activate();
}

void ZrCard::keyPressEvent(QKeyEvent* e) {
  if (_options.onTap && (e->key() == Qt::Key_Space || e->key() == Qt::Key_Return ||
                         e->key() == Qt::Key_Enter)) {
    activate();
    return;
  }
  QWidget::keyPressEvent(e);
}

void ZrCard::focusInEvent(QFocusEvent* e) {
  // Other reasons, such as the window becoming active again, leave the ink off.
  _keyFocus = e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason;
  update();
  QWidget::focusInEvent(e);
}

void ZrCard::focusOutEvent(QFocusEvent* e) {
  _keyFocus = false;
  update();
  QWidget::focusOutEvent(e);
}

void ZrCard::enterEvent(QEnterEvent* e) {
  _hover = true;
  update();
  QWidget::enterEvent(e);
}

void ZrCard::leaveEvent(QEvent* e) {
  _hover = false;
  _pressed = false;
  update();
  QWidget::leaveEvent(e);
}

ZrGradientBox::ZrGradientBox(QColor from, QColor to, qreal radius, QWidget* parent)
    : QWidget(parent), _from(std::move(from)), _to(std::move(to)), _radius(radius) {}

void ZrGradientBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(QPointF(0, 0), QPointF(width(), height()));
  g.setColorAt(0, _from);
  g.setColorAt(1, _to);
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  p.drawRoundedRect(QRectF(rect()), _radius, _radius);
}

void ZrGradientBox::mouseReleaseEvent(QMouseEvent* e) {
  // The action is looked up at each release, so `onTap` may be set after construction.
  if (onTap && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) {
    onTap();
    return;
  }
  QWidget::mouseReleaseEvent(e);
}

ZrFilledBox::ZrFilledBox(QColor fill, QColor border, qreal radius, QWidget* parent)
    : QWidget(parent), _fill(std::move(fill)), _border(std::move(border)), _radius(radius) {}

void ZrFilledBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // A default QColor is invalid yet has full alpha, so validity is tested as well; testing alpha
  // alone would draw a black border.
  p.setPen(_border.isValid() && _border.alpha() ? QPen(_border, 1) : QPen(Qt::NoPen));
  p.setBrush(_fill);
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), _radius, _radius);
}

}  // namespace zr
