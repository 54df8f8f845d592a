// The primary screen's size, scale and DPI, through the plug-in channel
// "zr/screen_info".
#pragma once

#include <QCoroTask>
#include <QSize>
#include <QString>

namespace zr {

struct ScreenDetails {
  QString name;
  QSize size;           // logical pixels
  QSize availableSize;  // without task bars and docks
  double scale = 1.0;   // device pixels per logical pixel
  double dpi = 96.0;    // logical dots per inch
  double physicalDpi = 96.0;
  double refreshRate = 60.0;
};

class ScreenInfo {
 public:
  static inline const QString channelName = QStringLiteral("zr/screen_info");
  // Throws what the channel throws (PlatformException "no_screen" when there
  // is no screen).
  static QCoro::Task<ScreenDetails> primaryScreen();
};

}  // namespace zr
