// Bridge to a home-screen information panel; the desktop build has none.
#pragma once

#include <QCoroTask>

namespace zr {

class WidgetBridge {
 public:
  static WidgetBridge& instance();

  // Completes at once and does nothing.
  QCoro::Task<void> init();
  bool initialized() const { return _initialized; }

 private:
  WidgetBridge() = default;
  bool _initialized = false;
};

}  // namespace zr
