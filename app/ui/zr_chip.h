// A quiet tag: mono text on the raised surface colour.
#pragma once

#include "ui/theme.h"
#include "ui/zr_text_box.h"

namespace zr {

class ZrChip : public ZrTextBox {
  Q_OBJECT

 public:
  explicit ZrChip(const QString& text, const QColor& color = argb(ZrColors::textSecondary),
                  QWidget* parent = nullptr);
};

}  // namespace zr
