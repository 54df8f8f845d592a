// Containers that run an action when tapped: a row tinted while the pointer
// is over it, and a plain frame. Both are buttons to the keyboard (Tab
// reaches them, Space or Enter taps) and to assistive technology (named by
// what they show unless named otherwise; their press action is the tap).
#pragma once

#include "ui/zr_accessible.h"

#include <QColor>
#include <QFrame>
#include <QWidget>

#include <functional>

namespace zr {

// A plain container for a row's content: a left-button release inside it runs
// `onTap`; while hovered its whole area is filled with `hover`.
class ZrTapRow : public QWidget, public ZrAccessibleControl {
  Q_OBJECT

 public:
  ZrTapRow(std::function<void()> onTap, QColor hover, QWidget* parent = nullptr);

  QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
  void accessiblePress() override;

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;

 private:
  std::function<void()> _onTap;
  QColor _hover;
};

// A frame that runs `onTap` on a left-button release inside it (the action
// may close the screen that holds it).
class ZrTapFrame : public QFrame, public ZrAccessibleControl {
  Q_OBJECT

 public:
  explicit ZrTapFrame(std::function<void()> onTap, QWidget* parent = nullptr);

  QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
  void accessiblePress() override;

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  std::function<void()> _onTap;
};

}  // namespace zr
