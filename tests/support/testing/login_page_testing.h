// Test access to `LoginPage`: the class names `Testing` as a
// friend and only tests define it, here, to reach what the app keeps private.
#pragma once

#include "pages/account/login_page.h"

#include <utility>

namespace zr {

struct LoginPage::Testing {
  static decltype(auto) tick(LoginPage& o, auto&&... a) { return o._tick(std::forward<decltype(a)>(a)...); }
};

}  // namespace zr
