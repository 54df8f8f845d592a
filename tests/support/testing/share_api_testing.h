// Test access to `ShareApi`: the class names `Testing` as a
// friend and only tests define it, here, to reach what the app keeps private.
#pragma once

#include "services/ai/share_api.h"

#include <utility>

namespace zr {

struct ShareApi::Testing {
  static decltype(auto) imagePath(auto&&... a) {
    return ShareApi::_imagePath(std::forward<decltype(a)>(a)...);
  }
};

}  // namespace zr
