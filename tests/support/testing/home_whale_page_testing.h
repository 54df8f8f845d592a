// Test access to `HomeWhalePage`: the class names `Testing` as a
// friend and only tests define it, here, to reach what the app keeps private.
#pragma once

#include "pages/intel/home_whale_page.h"

#include <utility>

namespace zr {

struct HomeWhalePage::Testing {
  static decltype(auto) openDetail(HomeWhalePage& o, auto&&... a) {
    return o._openDetail(std::forward<decltype(a)>(a)...);
  }
  static decltype(auto) pickThreshold(HomeWhalePage& o, auto&&... a) {
    return o._pickThreshold(std::forward<decltype(a)>(a)...);
  }
};

}  // namespace zr
