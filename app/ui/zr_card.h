// A card: a rounded box with a 1-pixel border around its child, optionally
// tappable; and the plain rounded boxes (one fill, or a gradient).
#pragma once

#include "ui/theme.h"
#include "ui/zr_accessible.h"

#include <QColor>

#include <optional>
#include <QMargins>
#include <QWidget>

#include <functional>

namespace zr {

struct ZrCardOptions {
  QMargins padding{14, 14, 14, 14};
  QColor color = argb(ZrColors::surfaceLow);
  QColor borderColor = withOpacity(ZrColors::outlineVariant, 0.5);
  qreal radius = 12;
  std::function<void()> onTap{};  // none: the card has no touch behaviour
  // One card of a set to choose from (a language, an option): a radio button
  // to assistive technology, checked while it is the chosen one.
  std::optional<bool> chosen{};
};

class ZrCard : public QWidget, public ZrAccessibleControl {
  Q_OBJECT

 public:
  using Options = ZrCardOptions;

  // Takes ownership of `child` (may be null).
  explicit ZrCard(QWidget* child = nullptr, Options options = {}, QWidget* parent = nullptr);
  // The box's border is 1 pixel inside its edge; the child sits inside the
  // border and the padding.
  static constexpr int kBorder = 1;

  QWidget* child() const { return _child; }
  const Options& options() const { return _options; }

  // A button to assistive technology while it has a tap action.
  QAccessible::Role accessibleRole() const override {
    if (!_options.onTap) return QAccessible::NoRole;
    return _options.chosen ? QAccessible::RadioButton : QAccessible::Button;
  }
  bool accessibleCheckable() const override { return _options.chosen.has_value(); }
  bool accessibleChecked() const override { return _options.chosen.value_or(false); }
  void accessiblePress() override { activate(); }

 signals:
  void tapped();

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;

 private:
  void activate();

  QWidget* _child = nullptr;
  Options _options;
  bool _pressed = false;
  bool _hover = false;
  bool _keyFocus = false;  // focus reached by the keyboard shows the ink
};

// A rounded box filled with a gradient from its top-left to its bottom-right
// corner; an optional tap action.
class ZrGradientBox : public QWidget {
  Q_OBJECT

 public:
  ZrGradientBox(QColor from, QColor to, qreal radius, QWidget* parent = nullptr);
  std::function<void()> onTap;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  QColor _from;
  QColor _to;
  qreal _radius;
};

// A rounded box of one fill and an optional border.
class ZrFilledBox : public QWidget {
  Q_OBJECT

 public:
  ZrFilledBox(QColor fill, QColor border, qreal radius, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QColor _fill;
  QColor _border;
  qreal _radius;
};

}  // namespace zr
