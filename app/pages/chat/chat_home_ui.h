// Pieces of the chat home, friends and group screens: their line glyphs, the
// header action with a count badge, the avatar colour of a name, small
// fields (the list and confirmation dialogs are in
// ui/zr_sheets).
#pragma once

#include "ui/zr_glyph.h"

#include <QColor>
#include <QCoroTask>
#include <QList>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QLineEdit;
class QPainter;

namespace zr {

class IntNotifier;
class ZrDialog;

// Glyphs: "person_add", "phone", "search", "group_add", "forum", "mail",
// "chat_bubble", "group", "plus", "check_circle", "circle", "error",
// "close", "settings", "more", "people", "mic_off", "pin", "bell_off",
// "copy".
class HomeGlyph : public ZrGlyph {
  Q_OBJECT

 public:
  HomeGlyph(QString name, int size, QColor color, QWidget* parent = nullptr);
  static void paint(QPainter& p, const QString& name, const QRectF& box, const QColor& color);
};

// The icon button of the chat screens' headers; with a counter, a red pill
// at its top right shows the count ("99+" above 99) while it is above 0, and
// its accessible name carries the count after its own ("New Friends, 2").
class HeaderAction : public QAbstractButton {
  Q_OBJECT

 public:
  HeaderAction(const QString& glyph, const QString& accessibleName, IntNotifier* counter,
               QWidget* parent = nullptr);
  int count() const { return _count; }
  QString badgeText() const;
  QSize sizeHint() const override { return {40, 40}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void refreshName();

  QString _glyph;
  QString _name;
  int _count = 0;
};

// The colour of a name's avatar: a 31-multiplier hash of its UTF-16 units
// picks one of four colours.
QColor chatAvatarColor(const QString& name);
// A count with "," between groups of three digits.
QString _fmtCount(qint64 count);

// A one-line search or name field in the chat screens' look.
QLineEdit* makeChatField(const QString& hint, const QString& glyph);


}  // namespace zr
