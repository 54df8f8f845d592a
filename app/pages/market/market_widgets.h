// Small views shared by the market screens: a label helper, a label that is
// one of a row of choices, a split bar of two weighted parts, the fixed
// five-segment sentiment scale and a ring of up to three sweeps.
#pragma once

#include "ui/text_styles.h"
#include "ui/zr_accessible.h"
#include "ui/zr_label.h"

#include <QColor>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

namespace zr {

class ZrGlowEffect;

ZrLabel* marketLabel(const QString& text, const ZrTextStyle& style, QWidget* parent = nullptr);
// Sets a label's text only when it differs (a push redraws many labels).
void setLabel(QLabel* label, const QString& text);

// A label that runs `onTap` on a click: one choice of a row of choices (a
// category chip, a sort). Tab reaches it and Space or Return chooses it; to
// assistive technology it is a radio button, checked while `isOn` says so,
// whose press is the click.
class ChoiceLabel : public ZrLabel, public ZrAccessibleControl {
 public:
  ChoiceLabel(const QString& text, std::function<void()> onTap, std::function<bool()> isOn);
  QAccessible::Role accessibleRole() const override { return QAccessible::RadioButton; }
  bool accessibleCheckable() const override { return true; }
  bool accessibleChecked() const override { return _isOn && _isOn(); }
  void accessiblePress() override {
    if (_onTap) _onTap();
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  std::function<void()> _onTap;
  std::function<bool()> _isOn;
};

// A rounded bar: a left part in one colour and a right part in another,
// widths in the proportion round(r × 1000) : round((1 − r) × 1000). With no
// ratio the bar is one plain grey track.
class SplitBar : public QWidget {
 public:
  SplitBar(qreal height, QColor left, QColor right, bool glow = false, QWidget* parent = nullptr);
  void setRatio(std::optional<qreal> ratio);
  std::optional<qreal> ratio() const { return _ratio; }
  void setLeftColor(const QColor& c);
  QSize sizeHint() const override { return {100, int(_height)}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  qreal _height;
  QColor _left;
  QColor _right;
  bool _glow;
  std::optional<qreal> _ratio;
};

// Five equal segments from fear to greed; the fourth glows.
class SentimentScale : public QWidget {
 public:
  explicit SentimentScale(QList<QColor> colors, QWidget* parent = nullptr);
  QSize sizeHint() const override { return {100, 6}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QList<QColor> _colors;
};

}  // namespace zr
