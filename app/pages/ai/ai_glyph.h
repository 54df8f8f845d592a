// Small line glyphs of the AI screens (lock, sparkle, robot, bolt, send,
// stop, share, close), painted in one colour.
#pragma once

#include "ui/zr_glyph.h"

#include <QColor>
#include <QString>
#include <QWidget>

namespace zr {

class AiGlyph : public ZrGlyph {
  Q_OBJECT

 public:
  AiGlyph(QString name, int size, QColor color, QWidget* parent = nullptr);
  static void paint(QPainter& p, const QString& name, const QRectF& box, const QColor& color);
};

}  // namespace zr
