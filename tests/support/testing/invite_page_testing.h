// Test access to `InvitePage`: the class names `Testing` as a
// friend and only tests define it, here, to reach what the app keeps private.
#pragma once

#include "pages/finance/invite_page.h"

#include <utility>

namespace zr {

struct InvitePage::Testing {
  static decltype(auto) bind(InvitePage& o, auto&&... a) { return o._bind(std::forward<decltype(a)>(a)...); }
};

}  // namespace zr
