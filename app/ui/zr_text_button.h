// The flat text button: a label in one colour on no background, for actions
// inside a row or under a card ("View all", "Accept", "Retry").
#pragma once

#include <QColor>
#include <QString>

class QPushButton;

namespace zr {

struct ZrTextButtonLook {
  qreal size = 13;
  int weight = 600;
  // The padding left and right of the label (4 above and below).
  int padX = 8;
  // A light rounded fill under the pointer, and the label in the outline
  // colour while disabled; without it the button looks like a plain link.
  bool hoverFill = true;
};

QPushButton* makeTextButton(const QString& text, const QColor& color, ZrTextButtonLook look = {});

// The look of a text link: medium weight, narrow padding, no hover fill.
inline constexpr ZrTextButtonLook kLinkLook{.size = 13, .weight = 500, .padX = 2, .hoverFill = false};

}  // namespace zr
