// Small pieces shared by the chat screens: line glyphs drawn with the
// painter, a header button with a count badge, and the error text of a
// failed request.
#pragma once

#include "ui/zr_glyph.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <exception>
#include <functional>

class QAbstractButton;

namespace zr {

class IntNotifier;

// A glyph: "pin", "pin_outline", "bell", "bell_off", "delete", "people",
// "phone", "broken_image", "videocam_off", "close", "play".
class ChatGlyph : public ZrGlyph {
  Q_OBJECT

 public:
  ChatGlyph(QString name, int size, QColor color, QWidget* parent = nullptr);
  static void paint(QPainter& p, const QString& name, const QRectF& box, const QColor& color);
};

// A round header button with a glyph and a red count badge that follows
// `counter` (hidden at 0, "99+" above 99).
class BadgeButton : public QWidget {
  Q_OBJECT

 public:
  BadgeButton(const QString& glyph, const QString& accessibleName, IntNotifier& counter,
              std::function<void()> onTap, QWidget* parent = nullptr);
  int count() const { return _count; }
  QString badgeText() const;
  void click();

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

 private:
  QString _glyph;
  int _count = 0;
  std::function<void()> _onTap;
};


}  // namespace zr
