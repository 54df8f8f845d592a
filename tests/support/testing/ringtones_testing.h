// Test access to `Ringtones`: the class names `Testing` as a
// friend and only tests define it, here, to reach what the app keeps private.
#pragma once

#include "services/call/ringtones.h"

#include <utility>

namespace zr {

struct Ringtones::Testing {
  static decltype(auto) setRingLimitMs(Ringtones& o, auto&&... a) {
    return o._setRingLimitMs(std::forward<decltype(a)>(a)...);
  }
  static decltype(auto) setVibrationMs(Ringtones& o, auto&&... a) {
    return o._setVibrationMs(std::forward<decltype(a)>(a)...);
  }
};

}  // namespace zr
