/*
 * Makes the bridge on first use and keeps it until exit.
 */
#include "platform/widget_bridge.h"

namespace zr {

WidgetBridge& WidgetBridge::instance() {
  static WidgetBridge* self = new WidgetBridge;
  return *self;
}

QCoro::Task<void> WidgetBridge::init() { co_return; }

}  // namespace zr
