// A quiet tag: mono text on the raised surface colour; the chip of a row of
// choices; the small tinted button of a row.
#pragma once

#include "ui/theme.h"
#include "ui/zr_text_box.h"

class QPushButton;

namespace zr {

class ZrChip : public ZrTextBox {
  Q_OBJECT

 public:
  explicit ZrChip(const QString& text, const QColor& color = argb(ZrColors::textSecondary),
                  QWidget* parent = nullptr);
};

// A small rounded button: the label in `color` on the colour at 16 % with a
// border of it at half strength (transparent when outlined).
QPushButton* makeSmallButton(const QString& text, const QColor& color, bool outlined = false);
// A chip of a row of choices: tinted with the accent when selected.
QPushButton* makeChoiceChip(const QString& text, bool selected);

}  // namespace zr
