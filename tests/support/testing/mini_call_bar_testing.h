// Test access to `MiniCallBar`: the class names `Testing` as a
// friend and only tests define it, here, to reach what the app keeps private.
#pragma once

#include "pages/call/mini_call_bar.h"

#include <utility>

namespace zr {

struct MiniCallBar::Testing {
  static decltype(auto) label(auto&&... a) { return MiniCallBar::_label(std::forward<decltype(a)>(a)...); }
};

}  // namespace zr
