// Test access to `_AiShareSheet`: the class names `Testing` as a
// friend and only tests define it, here, to reach what the app keeps private.
#pragma once

#include "pages/ai/ai_share_sheet.h"

#include <utility>

namespace zr {

struct _AiShareSheet::Testing {
  static decltype(auto) share(_AiShareSheet& o, auto&&... a) {
    return o._share(std::forward<decltype(a)>(a)...);
  }
  static decltype(auto) inviteLoaded(_AiShareSheet& o, auto&&... a) {
    return o._inviteLoaded(std::forward<decltype(a)>(a)...);
  }
};

}  // namespace zr
