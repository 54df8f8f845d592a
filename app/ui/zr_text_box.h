// A single line of text in a small rounded box: the common body of ZrPill,
// ZrChip and ZrDeltaBadge. The text is painted as it is (never as HTML).
#pragma once

#include "ui/text_styles.h"

#include <QColor>
#include <QWidget>

namespace zr {

class ZrTextBox : public QWidget {
  Q_OBJECT

 public:
  struct Look {
    ZrTextStyle style{};
    QColor background = Qt::transparent;
    QColor border = Qt::transparent;  // 1 pixel wide, inside the edge; none when transparent
    qreal radius = 4;
    qreal padH = 0;         // inner spacing, left and right
    qreal padV = 0;         // inner spacing, top and bottom
    int marginTop = 0;      // empty space above the box
  };

  ZrTextBox(const QString& text, Look look, QWidget* parent = nullptr);

  QString text() const { return _text; }
  void setText(const QString& text);
  const Look& look() const { return _look; }
  // The box without the space above it.
  QRectF boxRect() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override;
  void setLook(Look look);

 private:
  QString _text;
  Look _look;
};

}  // namespace zr
