// Test access to `VipPage`: the class names `Testing` as a
// friend and only tests define it, here, to reach what the app keeps private.
#pragma once

#include "pages/finance/vip_page.h"

#include <utility>

namespace zr {

struct VipPage::Testing {
  static decltype(auto) load(VipPage& o, auto&&... a) { return o._load(std::forward<decltype(a)>(a)...); }
};

}  // namespace zr
