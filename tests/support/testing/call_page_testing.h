// Test access to `CallPage`, `CallDiagnosticsView`: the classes name `Testing` as a
// friend and only tests define it, here, to reach what the app keeps private.
#pragma once

#include "pages/call/call_page.h"

#include <utility>

namespace zr {

struct CallPage::Testing {
  static decltype(auto) setSecondMs(CallPage& o, auto&&... a) {
    return o._setSecondMs(std::forward<decltype(a)>(a)...);
  }
  static decltype(auto) showDiagnostics(CallPage& o, auto&&... a) {
    return o._showDiagnostics(std::forward<decltype(a)>(a)...);
  }
  static decltype(auto) statusText(auto&&... a) {
    return CallPage::_statusText(std::forward<decltype(a)>(a)...);
  }
  static decltype(auto) two(auto&&... a) { return CallPage::_two(std::forward<decltype(a)>(a)...); }
};

struct CallDiagnosticsView::Testing {
  static decltype(auto) copy(CallDiagnosticsView& o, auto&&... a) {
    return o._copy(std::forward<decltype(a)>(a)...);
  }
  static decltype(auto) refresh(CallDiagnosticsView& o, auto&&... a) {
    return o._refresh(std::forward<decltype(a)>(a)...);
  }
};

}  // namespace zr
