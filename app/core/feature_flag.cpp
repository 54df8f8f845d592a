/*
 * Holds no state: isOn() ignores its argument, and refresh() emits changed() before it finishes.
 */
#include "core/feature_flag.h"

namespace zr {

FeatureFlag& FeatureFlag::instance() {
  static FeatureFlag* self = new FeatureFlag;
  return *self;
}

bool FeatureFlag::isOn(const QString&) const { return true; }

QCoro::Task<void> FeatureFlag::refresh() {
  emit changed();
  co_return;
}

}  // namespace zr
