/*
 * Keeps the installed bridge in a non-owning QPointer, so callers get null before installation and
 * after the bridge is destroyed.
 */
#include "services/call/call_bridge.h"

#include <QPointer>

namespace zr {

namespace {
QPointer<CallBridge>& installedBridge() {
  static QPointer<CallBridge> bridge;
  return bridge;
}
}  // namespace

CallBridge* CallBridge::instance() { return installedBridge(); }
void CallBridge::install(CallBridge* bridge) { installedBridge() = bridge; }

}  // namespace zr
