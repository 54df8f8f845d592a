// The building blocks of the sign-in and account forms: line icons, the
// progress ring, the outlined text field, the e-mail code button with its
// countdown, the red error box, the two kinds of full-width buttons, the
// title bar of a full screen and the plain 4-second snack bar.
#pragma once

#include "ui/text_styles.h"

#include <QColor>
#include <QFrame>
#include <QIcon>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

class QTimer;
class QLabel;

namespace zr {

class ZrLabel;

enum class LineIcon { Person, Lock, LockReset, Mail, Pin, Shield, Gift, Error, Back };

// Draws a small outline icon into `box` in `color`.
void paintLineIcon(QPainter& painter, LineIcon icon, const QRectF& box, const QColor& color);
QIcon lineIcon(LineIcon icon, const QColor& color, int size = 20);

// A turning arc: the progress ring of busy buttons and loading screens.
class BusyRing : public QWidget {
  Q_OBJECT

 public:
  BusyRing(int diameter, QColor color, QWidget* parent = nullptr);
  QColor color() const { return _color; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void showEvent(QShowEvent*) override;
  void hideEvent(QHideEvent*) override;

 private:
  QColor _color;
  int _angle = 0;
  QTimer* _timer;
};

// A single-line field: the hint inside the empty field, a leading icon in the
// secondary colour, input in JetBrainsMono 13 on ZrColors::surfaceLowest, outlined in
// ZrColors::outlineVariant at 60 %, and in the accent 1.5 wide while focused. Obscured
// fields show "•". Enter does not submit anything.
class AuthField : public QLineEdit {
  Q_OBJECT

 public:
  static constexpr int kHeight = 48;

  AuthField(const QString& hint, LineIcon icon, bool obscure = false, QWidget* parent = nullptr);
  LineIcon icon() const { return _icon; }
  QColor borderColor() const;
  qreal borderWidth() const;

 protected:
  void paintEvent(QPaintEvent*) override;
  void focusInEvent(QFocusEvent*) override;
  void focusOutEvent(QFocusEvent*) override;

 private:
  LineIcon _icon;
};

// The outlined "send code" button, 48 high: `login_send_code` while the
// countdown is 0, else the seconds left and "s". Disabled while counting or
// busy.
class CodeButton : public QPushButton {
  Q_OBJECT

 public:
  explicit CodeButton(QWidget* parent = nullptr);
  void setState(int countdown, bool busy);
  QColor borderColor() const;
  QColor labelColor() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
};

// The red box under a form's last field that holds its error text.
class ErrorBox : public QFrame {
  Q_OBJECT

 public:
  explicit ErrorBox(QWidget* parent = nullptr);
  // Shows the text (plain) or, with an empty text, hides the box.
  void setMessage(const QString& text);
  QString message() const;
  ZrLabel* label() const { return _label; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  ZrLabel* _label;
  QWidget* _icon;
};

// A full-width button of the forms. `Submit`: 48 high, accent, white bold
// label with spacing 2; busy: disabled, accent at 50 % and an 18-pixel white
// ring. `Save`: rounded accent box with a bold label in ZrColors::textBright; busy:
// ZrColors::surfaceHigh with a 20-pixel ring in ZrColors::accentLight (clicks still arrive; the
// screen ignores them while busy).
class FormButton : public QPushButton {
  Q_OBJECT

 public:
  enum class Kind { Submit, Save };
  FormButton(const QString& label, Kind kind, QWidget* parent = nullptr);

  void setBusy(bool busy);
  bool isBusy() const { return _busy; }
  BusyRing* ring() const { return _ring; }
  QColor fillColor() const;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  Kind _kind;
  bool _busy = false;
  BusyRing* _ring;
};

// The bar on top of a full screen: the back arrow on the left and, when
// given, the title in the middle. The back arrow closes `screen`.
class TitleBar : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kHeight = 56;
  TitleBar(QWidget* screen, const QString& title, QWidget* parent = nullptr);
  QPushButton* backButton() const { return _back; }
  ZrLabel* titleLabel() const { return _title; }

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  QPushButton* _back;
  ZrLabel* _title;
};

// The 56-pixel rounded logo with its soft accent glow (the widget leaves
// room around it for the glow).
QWidget* makeLogo(QWidget* parent);

// Closes a full screen through the navigator (nothing without one).
void closeScreen(QWidget* screen, const QVariant& result = {});

// The toolkit's plain bottom message: the text for 4 seconds in the default look.
void showSnackBar(QWidget* screen, const QString& text);

// A scrolling area whose content is a column of at most `maxWidth` pixels,
// centred; returns the column to fill.
QWidget* centredColumn(QWidget* page, int maxWidth, QRgb background);

}  // namespace zr

#include <QCoroTask>
#include <QPointer>

namespace zr {

// The outcome of asking for an e-mail code: sent, or the text for the form's
// error box.
struct EmailCodeResult {
  bool sent = false;
  QString error;
};

// Asks the back-end for an e-mail code for `purpose` ("register", "reset").
// When it was sent, the debug code the server may hand out is filled into
// `codeField` with its snack bar on `screen`, else the "code sent" one.
QCoro::Task<EmailCodeResult> requestEmailCode(QPointer<QWidget> screen,
                                              QPointer<QLineEdit> codeField, QString email,
                                              QString purpose);

}  // namespace zr
