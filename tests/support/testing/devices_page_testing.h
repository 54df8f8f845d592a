// Test access to `DevicesPage`: the class names `Testing` as a
// friend and only tests define it, here, to reach what the app keeps private.
#pragma once

#include "pages/account/devices_page.h"

#include <utility>

namespace zr {

struct DevicesPage::Testing {
  static decltype(auto) icon(auto&&... a) { return DevicesPage::_icon(std::forward<decltype(a)>(a)...); }
  static QCoro::Task<void> confirmRemove(DevicesPage* page, QJsonObject device) {
    return page->_confirmRemove(std::move(device));
  }
};

}  // namespace zr
