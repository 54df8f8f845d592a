// Test access to `AiApi`: the class names `Testing` as a
// friend and only tests define it, here, to reach what the app keeps private.
#pragma once

#include "services/ai/ai_api.h"

namespace zr {

struct AiApi::Testing {
  static std::chrono::milliseconds& chatHeadTimeout() { return AiApi::_chatHeadTimeout; }
};

}  // namespace zr
