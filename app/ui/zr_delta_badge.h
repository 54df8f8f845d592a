// A change figure ("+2.31%") on a tint of fixed green or red. It does not
// follow the user's colour convention. A change that is not known ("--")
// has no direction and takes the neutral text colour.
#pragma once

#include "ui/zr_text_box.h"

#include <optional>

namespace zr {

class ZrDeltaBadge : public ZrTextBox {
  Q_OBJECT

 public:
  // `up`: the direction, or none for a change that is not known.
  ZrDeltaBadge(const QString& text, std::optional<bool> up, QWidget* parent = nullptr);

  std::optional<bool> direction() const { return _up; }
  void setDelta(const QString& text, std::optional<bool> up);

 private:
  std::optional<bool> _up;
};

}  // namespace zr
