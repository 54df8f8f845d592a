// A change figure ("+2.31%") on a tint of fixed green or red. It does not
// follow the user's colour convention.
#pragma once

#include "ui/zr_text_box.h"

namespace zr {

class ZrDeltaBadge : public ZrTextBox {
  Q_OBJECT

 public:
  ZrDeltaBadge(const QString& text, bool up, QWidget* parent = nullptr);

  bool isUp() const { return _up; }
  void setDelta(const QString& text, bool up);

 private:
  bool _up;
};

}  // namespace zr
