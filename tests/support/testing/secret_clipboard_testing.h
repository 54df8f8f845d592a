// Test access to `SecretClipboard`: the class names `Testing` as a friend
// and only tests define it, here, to shorten the clearing delay.
#pragma once

#include "ui/secret_clipboard.h"

#include <QTimer>

namespace zr {

struct SecretClipboard::Testing {
  static void setClearAfter(std::chrono::milliseconds delay) { SecretClipboard::_clearAfter = delay; }
  static bool clearingDue() { return SecretClipboard::_timer()->isActive(); }
};

}  // namespace zr
