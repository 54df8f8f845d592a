// Test access to `ServiceTicketsPage`, `TicketDetailPage`: the classes name `Testing` as a
// friend and only tests define it, here, to reach what the app keeps private.
#pragma once

#include "pages/community/service_tickets_page.h"

#include <utility>

namespace zr {

struct ServiceTicketsPage::Testing {
  static decltype(auto) load(ServiceTicketsPage& o, auto&&... a) {
    return o._load(std::forward<decltype(a)>(a)...);
  }
};

struct TicketDetailPage::Testing {
  static decltype(auto) load(TicketDetailPage& o, auto&&... a) {
    return o._load(std::forward<decltype(a)>(a)...);
  }
};

}  // namespace zr
