// Test access to `AiShareCardData`: the class names `Testing` as a
// friend and only tests define it, here, to reach what the app keeps private.
#pragma once

#include "ui/ai_share_card.h"

namespace zr {

struct AiShareCardData::Testing {
  static QStringList numList(const QVariant& value) { return AiShareCardData::_numList(value); }
  static QString price(double x) { return AiShareCardData::_price(x); }
};

}  // namespace zr
