// Test access to `NewsTimeline`: the class names `Testing` as a
// friend and only tests define it, here, to reach what the app keeps private.
#pragma once

#include "services/news/news_timeline.h"

namespace zr {

struct NewsTimeline::Testing {
  static int& refreshMs() { return NewsTimeline::_refreshMs; }
};

}  // namespace zr
