// Test access to `AuthStore`: the class names `Testing` as a
// friend and only tests define it, here, to reach what the app keeps private.
#pragma once

#include "services/account/auth_store.h"

#include <utility>

namespace zr {

struct AuthStore::Testing {
  static decltype(auto) applyToken(AuthStore& o, auto&&... a) {
    return o._applyToken(std::forward<decltype(a)>(a)...);
  }
  static decltype(auto) applySecurity(AuthStore& o, auto&&... a) {
    return o._applySecurity(std::forward<decltype(a)>(a)...);
  }
};

}  // namespace zr
