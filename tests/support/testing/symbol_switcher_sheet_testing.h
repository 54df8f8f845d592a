// Test access to `SymbolSwitcherSheet`: the class names `Testing` as a
// friend and only tests define it, here, to reach what the app keeps private.
#pragma once

#include "pages/market/symbol_switcher_sheet.h"

#include <utility>

namespace zr {

struct SymbolSwitcherSheet::Testing {
  static decltype(auto) changeText(auto&&... a) {
    return SymbolSwitcherSheet::_changeText(std::forward<decltype(a)>(a)...);
  }
  static decltype(auto) priceText(auto&&... a) {
    return SymbolSwitcherSheet::_priceText(std::forward<decltype(a)>(a)...);
  }
  static decltype(auto) selectType(SymbolSwitcherSheet& o, auto&&... a) {
    return o._selectType(std::forward<decltype(a)>(a)...);
  }
};

}  // namespace zr
