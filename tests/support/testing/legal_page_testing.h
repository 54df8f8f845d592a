// Test access to `LegalPage`: the class names `Testing` as a
// friend and only tests define it, here, to reach what the app keeps private.
#pragma once

#include "pages/account/legal_page.h"

#include <utility>

namespace zr {

struct LegalPage::Testing {
  static decltype(auto) title(LegalPage& o, auto&&... a) { return o._title(std::forward<decltype(a)>(a)...); }
};

}  // namespace zr
