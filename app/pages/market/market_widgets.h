// Small views shared by the market screens: a label helper, a split bar of
// two weighted parts, the fixed five-segment sentiment scale and a ring of
// up to three sweeps.
#pragma once

#include "ui/text_styles.h"
#include "ui/zr_label.h"

#include <QColor>
#include <QList>
#include <QWidget>

#include <optional>

namespace zr {

class ZrGlowEffect;

ZrLabel* marketLabel(const QString& text, const ZrTextStyle& style, QWidget* parent = nullptr);
// Sets a label's text only when it differs (a push redraws many labels).
void setLabel(QLabel* label, const QString& text);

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
