// The market chart poster: one instrument's candle chart with its price and
// change, 360 logical pixels wide and as high as its content. A view of
// values; it fetches nothing.
#pragma once

#include "core/candle.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>

namespace zr {

class _ShareCardView : public QWidget {
 public:
  static constexpr int kWidth = 360;
  static constexpr QRgb kFill = 0xFF0B0E14;
  static constexpr QRgb kBorder = 0xFF23262F;
  static constexpr QRgb kMuted = 0xFF8B8F9E;
  static constexpr int kChartHeight = 200;

  // `time` is the moment shown in the corner (local time).
  _ShareCardView(QString symbol, double price, double change, QList<Candle> candles, QString bar,
                 QColor upColor, QColor downColor, QDateTime time = QDateTime::currentDateTime(),
                 QWidget* parent = nullptr);

  // The colour of the price and the change: up for 0 or more.
  QColor trendColor() const { return _change >= 0 ? _up : _down; }
  // "+1.23%" / "-0.50%".
  QString changeText() const;
  // The chart's rectangle inside the poster.
  QRectF chartRect() const;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  qreal headerHeight() const;
  qreal priceHeight() const;
  qreal footerHeight() const;

  QString _symbol;
  double _price;
  double _change;
  QList<Candle> _candles;
  QString _bar;
  QColor _up;
  QColor _down;
  QDateTime _time;
};

}  // namespace zr
