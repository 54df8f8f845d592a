// Building blocks of the community's list screens: the swapped body
// (spinner, centred text or list), text cut after a number of lines, input
// fields limited in user-perceived characters (the app's CharLimit) with
// their counters, and the floating extended button.
#pragma once

#include "ui/char_limit.h"
#include "ui/text_styles.h"
#include "ui/zr_clamp_text.h"
#include "ui/theme.h"

#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;

namespace zr {

// A field of the community's dialogs: a filled input with its counter under
// it, right-aligned. `lines` 1 makes a QLineEdit, more a QPlainTextEdit
// showing that many lines.
struct CmField {
  QWidget* box = nullptr;
  QLineEdit* line = nullptr;
  QPlainTextEdit* multi = nullptr;
  QLabel* counter = nullptr;
  QString text() const;
  void setText(const QString& text) const;
};
CmField makeCmField(QWidget* parent, const QString& objectName, const QString& hint, int limit,
                    int lines = 1);

// The community's line-limited text is the shared ZrClampText.
using CmClampText = ZrClampText;

// The body of a list screen: shows one widget at a time and deletes the one
// it replaces.
class CmBody : public QWidget {
  Q_OBJECT
 public:
  explicit CmBody(QWidget* parent = nullptr);
  void show(QWidget* content);
  QWidget* current() const { return _current; }

 private:
  QVBoxLayout* _layout;
  QPointer<QWidget> _current;
};

// A centred progress spinner filling its box.
QWidget* makeCmSpinnerBox();
// Centred text of 13 in the secondary colour, `topOffset` below the top
// when given, else in the middle.
QWidget* makeCmCentredText(const QString& text, const QString& objectName, int topOffset = -1);

// A floating extended button (glyph and text) that keeps to the bottom
// right of `screen`.
QPushButton* makeCmFab(QWidget* screen, const QString& glyph, const QString& text, const QString& objectName);

// A one-pixel line in the outline colour.
QWidget* makeCmDivider();

// The title label of a screen built with buildScreenFrame.
QLabel* cmBarTitle(QWidget* screen);
// The layout of the app bar of a screen built with buildScreenFrame.
QHBoxLayout* cmBarLayout(QWidget* screen);

}  // namespace zr
