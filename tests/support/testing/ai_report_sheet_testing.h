// Test access to `_AiKlineSheet`: the class names `Testing` as a
// friend and only tests define it, here, to reach what the app keeps private.
#pragma once

#include "pages/ai/ai_report_sheet.h"

#include <utility>

namespace zr {

struct _AiKlineSheet::Testing {
  static decltype(auto) num(auto&&... a) { return _AiKlineSheet::_num(std::forward<decltype(a)>(a)...); }
  static decltype(auto) bannerText(auto&&... a) {
    return _AiKlineSheet::_bannerText(std::forward<decltype(a)>(a)...);
  }
};

}  // namespace zr
