// A small label in a tinted, outlined box: "Alpha", "LIVE", a status.
#pragma once

#include "ui/zr_text_box.h"

namespace zr {

struct ZrPillOptions {
  qreal size = 12;  // raised to 12 by the text styles' floor
  bool bold = false;
  qreal padH = 5;
  qreal padV = 1.5;
};

class ZrPill : public ZrTextBox {
  Q_OBJECT

 public:
  using Options = ZrPillOptions;

  ZrPill(const QString& text, const QColor& color, Options options = {}, QWidget* parent = nullptr);

  QColor color() const { return _color; }

 private:
  QColor _color;
};

}  // namespace zr
