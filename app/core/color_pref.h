// The user's colour convention for price changes: green up and red down by
// default, swapped when the user picks red for up. Stored as `zr_price_color`.
#pragma once

#include <QColor>
#include <QCoroTask>
#include <QObject>

namespace zr {

class ColorPref : public QObject {
  Q_OBJECT

 public:
  static constexpr QRgb kGreen = 0xFF00E388;
  static constexpr QRgb kRed = 0xFFFF6363;

  static ColorPref& instance();

  bool redUp() const { return _redUp; }
  QColor upColor() const { return QColor::fromRgba(_redUp ? kRed : kGreen); }
  QColor downColor() const { return QColor::fromRgba(_redUp ? kGreen : kRed); }

  // Reads `zr_price_color` (false when absent) and notifies.
  QCoro::Task<void> load();
  // Nothing when unchanged; otherwise sets, notifies, then stores.
  QCoro::Task<void> setRedUp(bool value);

 signals:
  void changed();

 private:
  ColorPref() = default;
  bool _redUp = false;
};

}  // namespace zr
