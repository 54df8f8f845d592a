// Test access to `ShellWiring`: the class names `Testing` as a
// friend and only tests define it, here, to reach what the app keeps private.
#pragma once

#include "frame/shell_wiring.h"

namespace zr {

struct ShellWiring::Testing {
  static void onChatEvent(ShellWiring& o, const QJsonObject& event) { o._onChatEvent(event); }
};

}  // namespace zr
