/*
 * Draws a split bar and a segmented scale by hand, and turns a label into a focusable choice. The
 * bar's setters store a value and ask for a repaint only when it changed; painting then works out
 * the geometry from the stored values and the current size. The choice keeps no on/off state of
 * its own: one callback acts on a tap, and another is asked whether it is on.
 */
#include "pages/market/market_widgets.h"

#include "ui/theme.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <QLabel>

namespace zr {

ZrLabel* marketLabel(const QString& text, const ZrTextStyle& style, QWidget* parent) {
  auto* l = new ZrLabel(text, style, parent);
  return l;
}

ChoiceLabel::ChoiceLabel(const QString& text, std::function<void()> onTap, std::function<bool()> isOn)
    : ZrLabel(text, ZrText::sans({.size = 12})), _onTap(std::move(onTap)), _isOn(std::move(isOn)) {
  zrAccessibleInstall();
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  // Setting the text while the label was being made cached a plain label's
  // interface: it goes, and the choice's own is made on the next query.
  if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(this))
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
  setAccessibleName(text);
}

// A press dragged off the label and released outside it does nothing. The callback runs last, so
// no member is touched after it.
void ChoiceLabel::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && _onTap) _onTap();
}

void ChoiceLabel::keyPressEvent(QKeyEvent* e) {
  if ((e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && _onTap) _onTap();
  else ZrLabel::keyPressEvent(e);
}

void ChoiceLabel::paintEvent(QPaintEvent* e) {
  ZrLabel::paintEvent(e);
  if (!hasFocus()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(argb(ZrColors::accentLight), 1.5));
  p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);
}

void setLabel(QLabel* label, const QString& text) {
  if (label->text() != text) setPlainText(label, text);
}

SplitBar::SplitBar(qreal height, QColor left, QColor right, bool glow, QWidget* parent)
    : QWidget(parent), _height(height), _left(std::move(left)), _right(std::move(right)), _glow(glow) {
  // The glow reaches 1.5 above and below the track, hence the 4 extra pixels: a height of 6 makes
  // a widget of 10, with the track at 2 and the glow from 0.5 to 9.5.
  setFixedHeight(int(std::ceil(height)) + (glow ? 4 : 0));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SplitBar::setRatio(std::optional<qreal> ratio) {
  if (ratio == _ratio) return;
  _ratio = ratio;
  update();
}

void SplitBar::setLeftColor(const QColor& c) {
  if (c == _left) return;
  _left = c;
  update();
}

void SplitBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal top = (height() - _height) / 2;
  const QRectF track(0, top, width(), _height);
  const qreal radius = _height / 2;
  QPainterPath clip;
  clip.addRoundedRect(track, radius, radius);
  if (!_ratio) {
    // No figure yet: a plain track, whatever the parts' colours.
    p.fillPath(clip, withOpacity(ZrColors::surfaceHighest, 0.4));
    return;
  }
  const qreal r = std::clamp(*_ratio, 0.0, 1.0);
  const double lw = std::round(r * 1000);
  const double rw = std::round((1 - r) * 1000);
  // Dividing by the sum fills the width even when rounding moves it off 1000. A ratio of 0.6667 on
  // 300 pixels gives 667 : 333 and a left part of 200.1.
  const qreal leftWidth = lw + rw > 0 ? track.width() * lw / (lw + rw) : 0;
  p.setClipPath(clip);
  p.fillRect(QRectF(track.left() + leftWidth, top, track.width() - leftWidth, _height), _right);
  if (leftWidth > 0) {
    if (_glow) {
      QColor g = _left;
      g.setAlphaF(g.alphaF() * 0.6 * 0.4);
      // The glow spills past the track, so clipping is off for it and back on for the left part,
      // whose outer end the clip rounds.
      p.setClipping(false);
      p.setPen(Qt::NoPen);
      p.setBrush(g);
      p.drawRoundedRect(QRectF(0, top - 1.5, leftWidth, _height + 3), radius + 1.5, radius + 1.5);
      p.setClipPath(clip);
    }
    p.fillRect(QRectF(track.left(), top, leftWidth, _height), _left);
  }
}

SentimentScale::SentimentScale(QList<QColor> colors, QWidget* parent)
    : QWidget(parent), _colors(std::move(colors)) {
  setFixedHeight(10);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SentimentScale::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const int n = int(_colors.size());
  if (n == 0) return;
  const qreal gap = 3;
  // Five colours on 212 pixels: four gaps take 12, which leaves 40 for a segment, starting at 0,
  // 43, 86, 129 and 172.
  const qreal w = (width() - gap * (n - 1)) / n;
  const qreal top = (height() - 6) / 2.0;
  for (int i = 0; i < n; ++i) {
    const QRectF seg(i * (w + gap), top, w, 6);
    // Drawn before its segment, the halo lies behind it; with fewer than four colours there is
    // none.
    if (i == 3) {
      QColor g = _colors[i];
      g.setAlphaF(0.35);
      p.setPen(Qt::NoPen);
      p.setBrush(g);
      p.drawRoundedRect(seg.adjusted(-1.5, -1.5, 1.5, 1.5), 4, 4);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(_colors[i]);
    p.drawRoundedRect(seg, 3, 3);
  }
}

}  // namespace zr
