/*
 * Makes each reload notifier on first use and keeps it until the process ends.
 */
#include "core/refresh_signals.h"

namespace zr {

AppRefresh& AppRefresh::instance() {
  static AppRefresh* self = new AppRefresh;
  return *self;
}

WalletRefresh& WalletRefresh::instance() {
  static WalletRefresh* self = new WalletRefresh;
  return *self;
}

}  // namespace zr
