// Test access to `MarketDetailPage`: the class names `Testing` as a
// friend and only tests define it, here, to reach what the app keeps private.
#pragma once

#include "pages/market/market_detail_page.h"

#include <utility>

namespace zr {

struct MarketDetailPage::Testing {
  static decltype(auto) fillOnce(MarketDetailPage& o, auto&&... a) {
    return o._fillOnce(std::forward<decltype(a)>(a)...);
  }
  static decltype(auto) flushRedraw(MarketDetailPage& o, auto&&... a) {
    return o._flushRedraw(std::forward<decltype(a)>(a)...);
  }
  static decltype(auto) onChartScale(MarketDetailPage& o, auto&&... a) {
    return o._onChartScale(std::forward<decltype(a)>(a)...);
  }
  static decltype(auto) openSwitcher(MarketDetailPage& o, auto&&... a) {
    return o._openSwitcher(std::forward<decltype(a)>(a)...);
  }
  static decltype(auto) refillCheck(MarketDetailPage& o, auto&&... a) {
    return o._refillCheck(std::forward<decltype(a)>(a)...);
  }
  static decltype(auto) selectBar(MarketDetailPage& o, auto&&... a) {
    return o._selectBar(std::forward<decltype(a)>(a)...);
  }
  static decltype(auto) switchSymbol(MarketDetailPage& o, auto&&... a) {
    return o._switchSymbol(std::forward<decltype(a)>(a)...);
  }
};

}  // namespace zr
