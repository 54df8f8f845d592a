// The frame of a plain screen: the app bar with its back button and title,
// the scrolling list of its body, section titles and the look of its fields.
#pragma once

#include <QMargins>
#include <QString>

class QColor;
class QLabel;
class QToolButton;
class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace zr {

// Fills the background of `widget` (a screen, a bar) with `colour`.
void fillBackground(QWidget* widget, const QColor& colour);

// Gives `screen` the lowest surface colour, an app bar (a back button when
// the screen can be closed, and the title) and returns the layout of the body
// below it.
QVBoxLayout* buildScreenFrame(QWidget* screen, const QString& title, bool withBack = true);

// The "‹" back button of a screen's bar (object name "backButton"), 40 by
// 40; the caller connects what it does.
QToolButton* makeBackButton(QWidget* parent);

// A vertically scrolling list with the given insets; `content` receives the
// layout to add rows to.
QScrollArea* makeScrollList(const QMargins& insets, QVBoxLayout** content);

// Closes the screen when it was pushed above the shell; nothing otherwise.
void popScreen(QWidget* screen);

// Small secondary section title (size 12, semi-bold, letter spacing 0.5).
QLabel* makeSectionTitle(const QString& text);

// Height of the content of a setting row (the tallest of its parts).
inline constexpr int kRowHeight = 24;

// The look of a screen's text fields: filled with the lowest surface colour,
// a faint outline, the accent while focused.
void styleField(QWidget* field);

}  // namespace zr
