#pragma once

#include "ui/zr_glyph.h"

#include <QPushButton>
#include <QColor>
#include <QRectF>
#include <QString>
#include <QWidget>

class QPainter;

namespace zr {

// A small line icon drawn with the painter (dashboard, candles, grid, ...),
// in one colour, so a state shows in its colour and fill: "thumb" and
// "thumb_filled", "star" and "star_filled", "bell" and "bell_filled",
// "chat", "share".
class ZrIcon : public ZrGlyph {
  Q_OBJECT

 public:
  ZrIcon(QString name, int size, QColor color, QWidget* parent = nullptr);
  static void paint(QPainter& p, const QString& name, const QRectF& box, const QColor& color);
};

// A flat button of one painted icon with an optional label beside it, both
// in one colour. A button with an on/off state (liked, subscribed) is
// checkable: assistive technology reads its name with the state, and only
// setChecked changes the state (a click runs the action, whose answer sets
// it), so what is read is always what the screen knows.
class ZrIconButton : public QPushButton {
  Q_OBJECT

 public:
  ZrIconButton(QString icon, int iconSize, QColor color, QWidget* parent = nullptr);
  // Icon, colour, label (empty: icon only) and whether the label is bold.
  void setLook(const QString& icon, const QColor& color, const QString& text = {}, bool bold = false);
  QString iconName() const { return _icon; }
  QColor color() const { return _color; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void nextCheckState() override {}

 private:
  QFont labelFont() const;

  QString _icon;
  int _iconSize;
  QColor _color;
  bool _bold = false;
};

}  // namespace zr
