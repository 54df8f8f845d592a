// The call engine's quiet media steps and SDP signal, used by both its call flow and its peer connection.
#pragma once

#include "core/json_writer.h"
#include "platform/webrtc.h"

#include <QCoroTask>

namespace zr {

namespace call_steps {

inline OrderedJson sdpData(const WebRtc::Description& description) {
  OrderedJson inner;
  inner.add(QStringLiteral("type"), description.type);
  inner.add(QStringLiteral("sdp"), description.sdp);
  OrderedJson data;
  data.add(QStringLiteral("type"), QStringLiteral("sdp"));
  data.add(QStringLiteral("sdp"), inner);
  return data;
}

inline QCoro::Task<void> setMutedQuietly(int pc, bool muted) {
  try {
    co_await WebRtc::instance()->setMuted(pc, muted);
  } catch (...) {
  }
}

inline QCoro::Task<void> setSpeakerQuietly(bool on) {
  try {
    co_await WebRtc::instance()->setSpeaker(on);
  } catch (...) {
  }
}

}  // namespace call_steps

}  // namespace zr
