// Test access to `WhaleBoard`: the class names `Testing` as a
// friend and only tests define it, here, to reach what the app keeps private.
#pragma once

#include "services/intel/whale_board.h"

#include <utility>

namespace zr {

struct WhaleBoard::Testing {
  static decltype(auto) loadSubscription(WhaleBoard& o, auto&&... a) {
    return o._loadSubscription(std::forward<decltype(a)>(a)...);
  }
};

}  // namespace zr
