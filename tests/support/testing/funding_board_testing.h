// Test access to `FundingBoard`: the class names `Testing` as a
// friend and only tests define it, here, to reach what the app keeps private.
#pragma once

#include "services/intel/funding_board.h"

#include <utility>

namespace zr {

struct FundingBoard::Testing {
  static auto& loaded(FundingBoard& o) { return o._loaded; }
  static auto& btcApyText(FundingBoard& o) { return o._btcApyText; }
  static auto& btcRate(FundingBoard& o) { return o._btcRate; }
  static auto& btcRateText(FundingBoard& o) { return o._btcRateText; }
  static auto& countdown(FundingBoard& o) { return o._countdown; }
  static auto& expanded(FundingBoard& o) { return o._expanded; }
  static auto& filter(FundingBoard& o) { return o._filter; }
  static auto& loadingExtra(FundingBoard& o) { return o._loadingExtra; }
  static auto& prices(FundingBoard& o) { return o._prices; }
  static auto& rows(FundingBoard& o) { return o._rows; }
  static auto& trend(FundingBoard& o) { return o._trend; }
  static decltype(auto) fetchSymbol(FundingBoard& o, auto&&... a) {
    return o._fetchSymbol(std::forward<decltype(a)>(a)...);
  }
  static decltype(auto) tickCountdown(FundingBoard& o, auto&&... a) {
    return o._tickCountdown(std::forward<decltype(a)>(a)...);
  }
};

}  // namespace zr
