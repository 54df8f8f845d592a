// Small pieces shared by the chat screens: line glyphs drawn with the
// painter (the header button with a count badge is HeaderAction in
// chat_home_ui).
#pragma once

#include "ui/zr_glyph.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <exception>
#include <functional>

namespace zr {

// A glyph: "pin", "pin_outline", "bell", "bell_off", "delete", "people",
// "phone", "broken_image", "videocam_off", "close", "play".
class ChatGlyph : public ZrGlyph {
  Q_OBJECT

 public:
  ChatGlyph(QString name, int size, QColor color, QWidget* parent = nullptr);
  static void paint(QPainter& p, const QString& name, const QRectF& box, const QColor& color);
};


}  // namespace zr
