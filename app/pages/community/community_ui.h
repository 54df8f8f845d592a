// Small pieces shared by the community screens: painted glyphs, glyph
// buttons, the community avatar and the 4-second submission message.
#pragma once

#include "ui/zr_glyph.h"
#include "ui/theme.h"

#include <QAbstractButton>
#include <QColor>
#include <QString>
#include <QWidget>

namespace zr {

class ZrToast;

// Glyph names: heart, heart_filled, comment, bookmark, bookmark_filled, bell,
// search, support, megaphone, hash, notepad, flag, pen, image, send,
// explore, chevron, back, more, gavel, person_add, verified, group, delete.
void paintCmGlyph(QPainter& p, const QString& name, const QRectF& box, const QColor& color);

class CmGlyph : public ZrGlyph {
  Q_OBJECT

 public:
  CmGlyph(const QString& name, int size, QColor color, QWidget* parent = nullptr);
};

// A flat button showing one glyph (with an optional count after it). Its
// accessible name says in words what the glyph does and its state, with the
// count after it ("Like, 3", "Liked, 4", "Bookmark", "Back"); glyphs without
// such a word (bell, support, pen...) are named by the screen.
class CmGlyphButton : public QAbstractButton {
  Q_OBJECT
 public:
  CmGlyphButton(const QString& glyph, int glyphSize, QColor color, QWidget* parent = nullptr);
  void setGlyph(const QString& glyph, QColor color);
  // The count shown after the glyph (the button's text); the accessible name
  // follows it.
  void setCount(const QString& count);
  QString glyph() const { return _glyph; }
  QColor glyphColor() const { return _color; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void refreshName();

  QString _glyph;
  QColor _color;
  int _glyphSize;
};

// The submission-result message: 4 seconds on ZrColors::surfaceHighest, queued behind a
// message already shown.
ZrToast* showSubmissionMessage(QWidget* screen, const QString& text);

inline constexpr QRgb kCmHeartRed = ZrColors::down;
inline constexpr QRgb kCmGold = ZrColors::warning;
inline constexpr QRgb kCmSubmissionBg = ZrColors::surfaceHighest;

}  // namespace zr
