// Test access to `CallService`: the class names `Testing` as a
// friend and only tests define it, here, to reach what the app keeps private.
#pragma once

#include "services/call/call_service.h"

#include <utility>

namespace zr {

struct CallService::Testing {
  static void applyStats(const QVariantList& reports, CallQuality& quality) {
    CallService::_applyStats(reports, quality);
  }
  static QStringList diagnosticsFrom(const QString& phase, const std::optional<QString>& pcState,
                                     const QVariantList& reports, const std::optional<QString>& remoteStream,
                                     std::optional<bool> localMuted) {
    return CallService::_diagnosticsFrom(phase, pcState, reports, remoteStream, localMuted);
  }
  static decltype(auto) iceConfiguration(auto&&... a) {
    return CallService::_iceConfiguration(std::forward<decltype(a)>(a)...);
  }
  static decltype(auto) isReportableCallId(auto&&... a) {
    return CallService::_isReportableCallId(std::forward<decltype(a)>(a)...);
  }
  static decltype(auto) measurements(const CallService& o, auto&&... a) {
    return o._measurements(std::forward<decltype(a)>(a)...);
  }
  static decltype(auto) peer(const CallService& o, auto&&... a) {
    return o._peer(std::forward<decltype(a)>(a)...);
  }
  static decltype(auto) setSecondMs(CallService& o, auto&&... a) {
    return o._setSecondMs(std::forward<decltype(a)>(a)...);
  }
};

}  // namespace zr
