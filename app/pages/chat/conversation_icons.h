// Line and filled icons of the conversation screen, drawn with the painter:
// "play", "pause", "check", "check_double", "clock", "error", "image",
// "broken_image", "play_circle", "file", "bubble", "mic", "keyboard", "add",
// "close", "reply", "phone", "more_vert", "more_horiz", "copy", "undo",
// "flag", "album", "camera", "video".
#pragma once

#include "ui/zr_glyph.h"

#include <QColor>
#include <QRectF>
#include <QString>
#include <QWidget>

#include "ui/zr_label.h"

class QPainter;

namespace zr {

void paintConversationIcon(QPainter& p, const QString& name, const QRectF& box, const QColor& color);

// A widget showing one of the icons.
class ConversationIcon : public ZrGlyph {
  Q_OBJECT

 public:
  ConversationIcon(QString name, int size, QColor color, QWidget* parent = nullptr);
  void setIcon(const QString& name, const QColor& color) { set(name, color); }
};

// A one-line label that cuts its text with an ellipsis to fit its width.
class ElideLabel : public ZrLabel {
  Q_OBJECT

 public:
  ElideLabel(const QString& text, const ZrTextStyle& style);
  void setFullText(const QString& text);
  QString fullText() const { return _full; }
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void refit();
  QString _full;
};

}  // namespace zr
