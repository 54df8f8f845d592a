// Audio-only peer connections behind the plug-in channel "zr/webrtc"; the
// plug-in reports on "zr/webrtc/events", which this facade serves.
//
// A peer is one logical connection with the microphone captured inside it
// (capture -> echo cancellation -> volume -> Opus; playback through the echo
// probe). The plug-in may replace the media pipeline under a peer id (a new
// remote offer with other ICE credentials, this side's ICE restart); the id,
// the mute state and the event stream stay the same, and events of a
// replaced pipeline are never delivered.
//
// Wire format (all arguments are maps; "pc" is the peer id, an int):
//   createPeer   {"iceServers": [{"urls": text or [texts], "username"?, "credential"?}],
//                 "iceTransportPolicy"?: "relay", "muted": bool}         -> pc (int)
//                errors: "microphone" (no capture device or it failed),
//                        "peer" (the connection could not be made)
//   createOffer  {"pc", "iceRestart": bool}        -> {"type": "offer", "sdp": text}
//   createAnswer {"pc"}                             -> {"type": "answer", "sdp": text}
//   setLocalDescription  {"pc", "type", "sdp"}      -> null
//   setRemoteDescription {"pc", "type", "sdp"}      -> null   (error "sdp" when refused)
//   addIceCandidate {"pc", "candidate", "sdpMid": text or null, "sdpMLineIndex": int} -> null
//   setMuted     {"pc", "muted": bool}              -> null   (packets keep flowing)
//   setMaxBitrate {"pc", "bitrate": int}            -> null
//   getStats     {"pc"}  -> [map], each with "type" and the standard names:
//                "candidate-pair" ("selected", "nominated", "currentRoundTripTime" s,
//                "localCandidateId", "remoteCandidateId"), "local-candidate" /
//                "remote-candidate" ("id", "candidateType", "address", "port",
//                "protocol"), "inbound-rtp" ("kind", "jitter" s, "packetsLost",
//                "packetsReceived", "bytesReceived"), "outbound-rtp" ("kind",
//                "bytesSent"), "remote-inbound-rtp" ("roundTripTime" s)
//   playoutLevel {"pc"}  -> double, the received audio's level in dB (-inf: silence)
//   close        {"pc"}  -> null (unknown ids are fine)
//   setSpeaker   {"on": bool} -> null (does nothing on a desktop)
//   status       {}      -> {"pipelines": int, "captures": int} (what is still open)
//   prepare      {}      -> null, once the media engine is started, the call's
//                elements are loaded and a DTLS certificate exists (done once, in
//                the background; error "peer" when there is no media engine).
//                Nothing of it happens before the first "prepare" or "createPeer".
// Events (method name, arguments):
//   iceCandidate    {"pc", "candidate", "sdpMid", "sdpMLineIndex"}
//   track           {"pc", "streamId"}
//   connectionState {"pc", "state": "new" | "connecting" | "connected" |
//                    "disconnected" | "failed" | "closed"}
// "disconnected" stands in for a connected peer with no inbound audio for 5 s;
// "connected" follows when audio comes back.
#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

namespace zr {

class WebRtc : public QObject {
  Q_OBJECT

 public:
  static inline const QString channelName = QStringLiteral("zr/webrtc");
  static inline const QString eventChannelName = QStringLiteral("zr/webrtc/events");

  struct Description {
    QString type;
    QString sdp;
  };

  // The one facade of the process (events go to it).
  static WebRtc* instance();

  // `configuration` is {"iceServers": [...], "iceTransportPolicy"?: "relay"}.
  QCoro::Task<int> createPeer(QVariantMap configuration, bool muted);
  QCoro::Task<Description> createOffer(int pc, bool iceRestart);
  QCoro::Task<Description> createAnswer(int pc);
  QCoro::Task<void> setLocalDescription(int pc, Description description);
  QCoro::Task<void> setRemoteDescription(int pc, Description description);
  QCoro::Task<void> addIceCandidate(int pc, QString candidate, QString sdpMid,
                                    bool hasSdpMid, int sdpMLineIndex);
  QCoro::Task<void> setMuted(int pc, bool muted);
  QCoro::Task<void> setMaxBitrate(int pc, int bitsPerSecond);
  QCoro::Task<QVariantList> getStats(int pc);
  QCoro::Task<double> playoutLevel(int pc);
  QCoro::Task<void> close(int pc);
  QCoro::Task<void> setSpeaker(bool on);
  // {"pipelines": n, "captures": n}
  QCoro::Task<QVariantMap> status();
  // Makes the call media ready ahead of the first call; completes when it is.
  QCoro::Task<void> prepare();

 signals:
  void iceCandidate(int pc, const QString& candidate, const QString& sdpMid, bool hasSdpMid,
                    int sdpMLineIndex);
  void track(int pc, const QString& streamId);
  void connectionState(int pc, const QString& state);

 private:
  WebRtc();
  QCoro::Task<QVariant> _call(QString method, QVariantMap arguments);
};

}  // namespace zr
