// The withdraw screen's tappable boxes (account cards, network chips, the
// quote) and the row that wraps its chips.
#pragma once

#include "ui/zr_accessible.h"

#include <QColor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <functional>

namespace zr {

// A rounded box with a fill and a border, tappable when given an action.
// One of a set to choose from (its "chosen" property set) reads as a radio
// button, checked while chosen; another tappable one as a button.
class FramedBox : public QWidget, public ZrAccessibleControl {
 public:
  FramedBox(QColor fill, QColor border, qreal radius, std::function<void()> onTap = {})
      : _fill(fill), _border(border), _radius(radius), _onTap(std::move(onTap)) {
    zrAccessibleInstall();
    if (_onTap) {
      setCursor(Qt::PointingHandCursor);
      setFocusPolicy(Qt::StrongFocus);
    }
  }
  void tap() {
    if (_onTap) _onTap();
  }

  QAccessible::Role accessibleRole() const override {
    if (!_onTap) return QAccessible::NoRole;
    return property("chosen").isValid() ? QAccessible::RadioButton : QAccessible::Button;
  }
  bool accessibleCheckable() const override { return property("chosen").isValid(); }
  bool accessibleChecked() const override { return property("chosen").toBool(); }
  void accessiblePress() override { tap(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(_border.alpha() ? QPen(_border, 1) : Qt::NoPen);
    p.setBrush(_fill);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), _radius, _radius);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && rect().contains(e->pos())) tap();
  }
  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() == Qt::Key_Space || e->key() == Qt::Key_Return)
      tap();
    else
      QWidget::keyPressEvent(e);
  }

 private:
  QColor _fill, _border;
  qreal _radius;
  std::function<void()> _onTap;
};

// Children laid out left to right, wrapping onto new lines.
class WrapRow : public QWidget {
 public:
  static constexpr int kGap = 8;
  void add(QWidget* child) {
    child->setParent(this);
    _items << child;
    updateGeometry();
  }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return arrange(width, false); }
  QSize sizeHint() const override { return {300, arrange(300, false)}; }
  QSize minimumSizeHint() const override { return {0, arrange(width() > 0 ? width() : 300, false)}; }

 protected:
  void resizeEvent(QResizeEvent*) override { arrange(width(), true); }

 private:
  int arrange(int width, bool place) const {
    int x = 0, y = 0, line = 0;
    for (QWidget* w : _items) {
      const QSize s = w->sizeHint();
      if (x > 0 && x + s.width() > width) {
        x = 0;
        y += line + kGap;
        line = 0;
      }
      if (place) w->setGeometry(x, y, s.width(), s.height());
      x += s.width() + kGap;
      line = std::max(line, s.height());
    }
    return y + line;
  }
  QList<QWidget*> _items;
};

}  // namespace zr
