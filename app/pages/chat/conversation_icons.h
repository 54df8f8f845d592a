// Line and filled icons of the conversation screen, drawn with the painter:
// "play", "pause", "check", "check_double", "clock", "error", "image",
// "broken_image", "play_circle", "file", "bubble", "mic", "keyboard", "add",
// "close", "reply", "phone", "more_vert", "more_horiz", "copy", "undo",
// "flag", "album", "camera", "video".
#pragma once

#include "ui/zr_accessible.h"
#include "ui/zr_glyph.h"

#include <QAbstractButton>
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

// A button of the conversation screen showing one of the icons: the header's
// call, menu and group-info actions and the composer's voice, attach and
// close toggles. It is a real button (Tab reaches it, Space presses it, its
// accessible press or toggle is its click) named by what it does; `round`
// gives it the composer's circle. A toggle (voice mode, the attach panel)
// reads on or off from the state its page sets, never from a press alone.
class ConversationIconButton : public QAbstractButton, public ZrAccessibleControl {
  Q_OBJECT

 public:
  ConversationIconButton(const QString& icon, int iconSize, QColor color, const QString& name, bool round,
                         QWidget* parent = nullptr);
  QString icon() const { return _icon; }
  void setIcon(const QString& icon, const QColor& color);
  // Makes it a toggle showing `on`.
  void setOn(bool on);
  QSize sizeHint() const override { return size(); }

  QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
  bool accessibleCheckable() const override { return _toggle; }
  bool accessibleChecked() const override { return _on; }
  void accessiblePress() override { click(); }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  bool _toggle = false;
  bool _on = false;
  QString _icon;
  int _iconSize;
  QColor _color;
  bool _round;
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
