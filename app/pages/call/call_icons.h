// The line icons of the call screens, drawn with the painter.
#pragma once

#include "ui/zr_glyph.h"

#include <QColor>
#include <QRectF>
#include <QString>
#include <QWidget>

class QPainter;

namespace zr {

// Names: "call", "hangup", "mic", "mic_off", "volume_up", "volume_down",
// "down", "info", "copy", "missed", "outgoing", "incoming".
void paintCallIcon(QPainter& p, const QString& name, const QRectF& box, const QColor& color);

class CallIcon : public ZrGlyph {
  Q_OBJECT

 public:
  CallIcon(QString name, int size, QColor color, QWidget* parent = nullptr);
};

}  // namespace zr
