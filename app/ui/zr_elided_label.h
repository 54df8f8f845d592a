// A one-line label cut with an ellipsis at its end.
#pragma once

#include "ui/zr_label.h"

namespace zr {

// One line of text cut with an ellipsis to the width it is given, placed by
// its alignment (left by default) and centred vertically; text() keeps the
// whole text. By default it asks for no width of its own (its
// minimum and size hint are 0 wide), so a row gives it what is left.
class ZrElidedLabel : public ZrLabel {
  Q_OBJECT

 public:
  // The width its size hint asks for: none, at most a number of pixels, or
  // what its whole text needs.
  enum class Hint { none, capped, natural };

  ZrElidedLabel(const QString& text, const ZrTextStyle& style,
                Qt::Alignment alignment = Qt::AlignLeft, QWidget* parent = nullptr);

  // The size hint's width: `hint`, with `cap` pixels at most for capped.
  void setHintWidth(Hint hint, int cap = 0);
  // Keeps room for one character and the ellipsis ("T…") as its minimum.
  void setMinimumForEllipsis(bool on);
  // The width of its minimum size hint (0 by default).
  void setMinimumWidthHint(int width);

  QSize minimumSizeHint() const override;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  Hint _hint = Hint::none;
  int _cap = 0;
  bool _minimumForEllipsis = false;
  int _minimum = 0;
};

}  // namespace zr
