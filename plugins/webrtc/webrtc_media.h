// The WebRTC plug-in's translations between the channel's terms and
// webrtcbin's, kept free of GStreamer so that they can be tested as tables.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

namespace zr::webrtc {

// ICE servers as webrtcbin takes them: one "stun://host:port" (its
// "stun-server") and any number of "turn://user:pass@host:port" or
// "turns://..." (its "add-turn-server"); user and password percent-encoded.
struct IceUris {
  QString stun;
  QStringList turn;
};

// `servers` is the channel's "iceServers" list: maps with "urls" (a text or a
// list of texts) and optional "username" and "credential". The first STUN
// address wins; TURN addresses without both a user name and a credential
// cannot log in and are left out, as are other schemes.
IceUris iceServerUris(const QVariantList& servers);

// What identifies an ICE/DTLS session in a description: the first ICE user
// fragment and the first certificate fingerprint (session or media level).
struct SdpCredentials {
  QString ufrag;
  QString fingerprint;  // "sha-256 AB:CD:...", hash name lower-cased, hex upper-cased
};
SdpCredentials sdpCredentials(const QString& sdp);

// True when `incoming` belongs to another session than `current`: the user
// fragment or the fingerprint differs. Nothing to compare (no current
// description) is no change.
bool isNewSession(const SdpCredentials& current, const SdpCredentials& incoming);

// The "a=mid" of the m-line `index` (0-based), or an empty text.
QString sdpMid(const QString& sdp, int index);
// The index of the m-line whose "a=mid" is `mid`, or -1.
int sdpMLineIndex(const QString& sdp, const QString& mid);

// The "ufrag" a candidate line carries (browsers add it), or an empty text.
QString candidateUfrag(const QString& candidate);

// Turns webrtcbin's statistics (the reply of "get-stats" as a map of maps,
// each with "type" as the statistics type's nick and webrtcbin's dashed
// field names) into the channel's list of standard-named reports (see the
// facade's header). The selected pair is the one the transport names in
// "selected-candidate-pair-id"; its round-trip time comes from
// "remote-inbound-rtp"; candidate kinds follow the ids the pair refers to.
QVariantList standardStats(const QVariantMap& stats);

}  // namespace zr::webrtc
