// Test access to `ForgotPasswordPage`: the class names `Testing` as a
// friend and only tests define it, here, to reach what the app keeps private.
#pragma once

#include "pages/account/forgot_password_page.h"

#include <utility>

namespace zr {

struct ForgotPasswordPage::Testing {
  static decltype(auto) tick(ForgotPasswordPage& o, auto&&... a) {
    return o._tick(std::forward<decltype(a)>(a)...);
  }
};

}  // namespace zr
