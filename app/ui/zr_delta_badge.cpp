/*
 * Derives the badge's text colour and its faint tint from one direction colour, and rebuilds that
 * look only when the direction changes.
 */
#include "ui/zr_delta_badge.h"

#include "ui/theme.h"

namespace zr {

namespace {
ZrTextBox::Look deltaLook(std::optional<bool> up) {
  const QColor c = argb(!up ? ZrColors::textSecondary : *up ? ZrColors::up : ZrColors::down);
  ZrTextBox::Look look;
  look.style = ZrText::mono(12, {.color = c, .weight = 700});
  look.background = withOpacity(c, 0.10);
  look.border = Qt::transparent;
  look.radius = 4;
  look.padH = 6;
  look.padV = 2;
  look.marginTop = 4;
  return look;
}
}  // namespace

ZrDeltaBadge::ZrDeltaBadge(const QString& text, std::optional<bool> up, QWidget* parent)
    : ZrTextBox(text, deltaLook(up), parent), _up(up) {}

void ZrDeltaBadge::setDelta(const QString& text, std::optional<bool> up) {
  // Two empty optionals compare equal, so going from "--" to "--" keeps the look.
  if (up != _up) {
    _up = up;
    setLook(deltaLook(up));
  }
  setText(text);
}

}  // namespace zr
