// Building blocks of the account screens: the screen frame with its app bar,
// scrolling lists, setting rows and cards, red action cards, and the small
// confirmation dialogs they open.
#pragma once

#include "ui/theme.h"

#include <QCoroTask>
#include <QDialog>
#include <QMargins>
#include <QString>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace zr {

class ZrCard;

// Gives `screen` the lowest surface colour, an app bar (a back button when
// the screen can be closed, and the title) and returns the layout of the body
// below it.
QVBoxLayout* buildScreenFrame(QWidget* screen, const QString& title, bool withBack = true);

// A vertically scrolling list with the given insets; `content` receives the
// layout to add rows to.
QScrollArea* makeScrollList(const QMargins& insets, QVBoxLayout** content);

// Closes the screen when it was pushed above the shell; nothing otherwise.
void popScreen(QWidget* screen);

// Small secondary section title (size 12, semi-bold, letter spacing 0.5).
QLabel* makeSectionTitle(const QString& text);

// Height of the content of a setting row (the tallest of its parts).
inline constexpr int kRowHeight = 24;

// A setting row: label left, value right-aligned on one line with an
// ellipsis, an optional chevron; tappable when `onTap` is given.
ZrCard* makeRow(const QString& label, const QString& value, bool chevron,
                std::function<void()> onTap = {});

// The look of the account screens' text fields: filled with the lowest
// surface colour, a faint outline, the accent while focused.
void styleField(QWidget* field);

// A full-width red card with centred text (log out, delete account).
ZrCard* makeRedButton(const QString& text, std::function<void()> onTap);

// A dialog of the account screens: a title, optional content, and buttons
// that close it with their result code. Deleted once ask() has its result.
class ZrDialog : public QDialog {
  Q_OBJECT

 public:
  ZrDialog(QWidget* parent, const QString& title);
  // Content under the title.
  QVBoxLayout* body() const { return _body; }
  // A text button closing the dialog with `result`; red when `danger`.
  QAbstractButton* addButton(const QString& text, int result, bool danger = false);

  // Shows the dialog and completes with its result code: 0 when it is
  // dismissed, and 0 when the dialog is destroyed before it finished (its
  // page closed under it).
  static QCoro::Task<int> ask(QDialog* dialog);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QVBoxLayout* _body;
  QWidget* _buttons;
};

}  // namespace zr

namespace zr {

// A turning arc of `size` pixels in `color`. It turns only while shown: a
// hidden spinner (or one on a hidden screen) runs no timer.
class ZrSpinner : public QWidget {
  Q_OBJECT

 public:
  explicit ZrSpinner(int size, QColor color = argb(ZrColors::primary), QWidget* parent = nullptr);
  bool animating() const { return _timer != 0; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void timerEvent(QTimerEvent*) override;
  void showEvent(QShowEvent*) override;
  void hideEvent(QHideEvent*) override;

 private:
  QColor _color;
  int _angle = 0;
  int _timer = 0;
};

// Builds the screen by name (Routes::build) and pushes it above the current
// one; its result is ignored.
void pushScreenNamed(const QString& screen, const QVariant& argument = {});

}  // namespace zr
