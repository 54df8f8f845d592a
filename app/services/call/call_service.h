// The one-to-one audio call engine: at most one call at a time.
//
// CallService keeps the observable call (`state`, `phase`, `notice`) that the
// shells, the call screen, the mini call bar and the ringtones follow; it
// exchanges the call's control messages and media signals with the other
// party over the event socket (ChatWs), runs every timer of a call, and owns
// the call's peer connection (through the WebRtc facade; the microphone is
// captured inside the peer). Everything runs on the UI thread.
//
// Frames sent (keys in this order):
//   {"type": "call_invite", "call_id", "to_user_id", "conversation_id"?}
//   {"type": "call_accept" | "call_reject" | "call_cancel" | "call_end",
//    "call_id", "to_user_id"}
//   {"type": "call_signal", "call_id", "to_user_id", "data"}, where "data" is
//    {"type": "sdp", "sdp": {"type", "sdp"}} or
//    {"type": "candidate", "candidate": {"candidate", "sdpMid", "sdpMLineIndex"}}
// Events taken: "call_accept", "call_signal", "call_reject", "call_cancel",
// "call_end", "call_unavailable", "call_error" of the current call. An event
// that names a sender ("from_user" with an "id") other than the call's other
// party is dropped.
//
// TURN credentials and the session token are never printed.
#pragma once

#include "core/json_writer.h"

#include <QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

namespace zr {

enum class CallPhase { idle, outgoing, incoming, connecting, connected, ended };

// The bare member name ("idle", "outgoing", ...), as the diagnostics show it.
QString callPhaseName(CallPhase phase);

// The values `CallState::copyWith` replaces; a value left out keeps the old one.
struct CallStateChange {
  std::optional<CallPhase> phase;
  std::optional<bool> muted;
  std::optional<bool> speakerOn;
  std::optional<QDateTime> startedAt;
  std::optional<QString> endReason;

  CallStateChange& withPhase(CallPhase v) { phase = v; return *this; }
  CallStateChange& withMuted(bool v) { muted = v; return *this; }
  CallStateChange& withSpeakerOn(bool v) { speakerOn = v; return *this; }
  CallStateChange& withStartedAt(const QDateTime& v) { startedAt = v; return *this; }
  CallStateChange& withEndReason(const QString& v) { endReason = v; return *this; }
};

// The current call; an immutable value (never carries `idle`).
struct CallState {
  QString callId;
  qint64 toUserId = 0;  // the other party: every message of the call goes there
  QString username;     // the other party's display name
  CallPhase phase = CallPhase::outgoing;
  bool muted = false;
  bool speakerOn = true;
  std::optional<QDateTime> startedAt;  // local time the call became connected
  std::optional<QString> endReason;    // set when the call moved to `ended`

  // e.g. state.copyWith(CallStateChange{}.withPhase(CallPhase::connected).withStartedAt(now))
  CallState copyWith(const CallStateChange& change) const;
  bool operator==(const CallState& other) const = default;
};

// Observable values: `changed` is emitted only when the value really changes.
class CallStateValue : public QObject {
  Q_OBJECT

 public:
  const std::optional<CallState>& value() const { return _value; }
  void setValue(const std::optional<CallState>& value);

 signals:
  void changed();

 private:
  std::optional<CallState> _value;
};

class CallPhaseValue : public QObject {
  Q_OBJECT

 public:
  CallPhase value() const { return _value; }
  void setValue(CallPhase value);

 signals:
  void changed();

 private:
  CallPhase _value = CallPhase::idle;
};

// A one-shot text for the user; whoever shows it sets it back to none.
class CallNoticeValue : public QObject {
  Q_OBJECT

 public:
  const std::optional<QString>& value() const { return _value; }
  void setValue(const std::optional<QString>& value);

 signals:
  void changed();

 private:
  std::optional<QString> _value;
};

// The five quality measurements of a call; none until measured.
struct CallQuality {
  std::optional<qint64> rttMs;
  std::optional<qint64> jitterMs;
  std::optional<double> lossPct;
  std::optional<qint64> bytesSent;
  std::optional<qint64> bytesRecv;

  bool hasAny() const { return rttMs || jitterMs || lossPct || bytesSent || bytesRecv; }
  bool operator==(const CallQuality& other) const = default;
};

class CallService : public QObject {
  Q_OBJECT

 public:
  struct Testing;  // the access tests have, defined under tests/support/testing
  friend struct Testing;
  // The one engine of the process, made on first use (it then listens to
  // ChatWs::events and the WebRtc facade for the life of the app).
  static CallService& instance();

  CallStateValue& state() { return _state; }
  CallPhaseValue& phase() { return _phase; }
  CallNoticeValue& notice() { return _notice; }

  // Calls a user. True when the call is under way (invite sent); false when
  // refused, the reason then in `notice`.
  QCoro::Task<bool> startCall(qint64 calleeId, QString username,
                              std::optional<qint64> conversationId = std::nullopt);
  // Makes the call media (the media engine, its elements, a DTLS
  // certificate) ready in the background, so that the first call does not
  // wait for it. Once per process; a failure is left for a call to report.
  void prepareMedia();
  // An invitation of the shell: rings, or declines it when busy. At once.
  void ringIncoming(QString callId, qint64 callerId, QString callerName);
  // Answers the ringing call; completes when "call_accept" was sent or the
  // call was dropped.
  QCoro::Task<void> accept();
  // Declines a ringing call or cancels an unanswered outgoing one; in any
  // phase the call is then gone at once. Nothing without a call.
  void reject();
  // Ends the call from this side in any phase.
  void hangup();
  QCoro::Task<void> toggleMute();
  QCoro::Task<void> toggleSpeaker();

 private:
  // What the diagnostics read: the call's peer id (none without media) and
  // the remote audio's stream id (none until a remote track arrived).
  std::optional<int> _peer() const { return _pc; }
  std::optional<QString> _remoteStreamId() const { return _remoteStream; }
  // The last connection state the peer reported ("new", "connecting",
  // "connected", "disconnected", "failed", "closed"); empty without one.
  QString _connectionState() const { return _pcState; }
  const CallQuality& _measurements() const { return _quality; }

 public:
  // The call's diagnostics, fixed Chinese labels in every language: the
  // phase, the peer's states, the chosen candidate pair, the audio
  // statistics and the audio tracks. Throws when the statistics cannot be read.
  QCoro::Task<QStringList> diagnosticsLines();
 private:
  // The lines from what was read: the phase name, the peer's connection
  // state (none: no peer connection), one pass of statistics reports, the
  // remote audio's stream id (none: not attached) and the local microphone
  // (none: no capture; else whether it is muted).
  static QStringList _diagnosticsFrom(const QString& phase, const std::optional<QString>& pcState,
                                      const QVariantList& reports,
                                      const std::optional<QString>& remoteStream,
                                      std::optional<bool> localMuted);

  // Test hook: the length of one second of every call timer (1000 normally).
  void _setSecondMs(int ms);

  // The peer-connection configuration: the STUN entry, then one entry per
  // usable element of the TURN answer ("servers"), and
  // "iceTransportPolicy": "relay" when relay-only.
  static QVariantMap _iceConfiguration(const QString& stunServer, const QJsonValue& turnAnswer,
                                       bool relayOnly);
  // Folds one pass of statistics reports into the measurements.
  static void _applyStats(const QVariantList& reports, CallQuality& quality);
  // The call ids a quality report may be posted for (8-4-4-4-12 hex).
  static bool _isReportableCallId(const QString& callId);

 private:
  CallService();

  // Signalling and timers.
  void _onWsEvent(const QJsonObject& event);
  QCoro::Task<void> _onAccepted();
  void _endByRemote(const QString& reason);
  void _teardown();
  void _setState(const std::optional<CallState>& state);
  void _setPhase(CallPhase phase);
  void _sendControl(const QString& type);
  void _sendSignal(qint64 toUserId, const OrderedJson& data);
  void _toast(const QString& text);
  bool _inCall() const { return _state.value().has_value(); }
  bool _busy() const { return _inCall() || _startPending; }
  void _arm(QTimer& timer, int seconds);
  void _armConnectTimer();
  void _onRingTimeout();
  void _onNoAnswerTimeout();
  void _onConnectTimeout();
  void _onEndedClear();

  // Media.
  QCoro::Task<bool> _setupPeerConnection();
  QCoro::Task<QVariantMap> _buildIceServers(bool relayOnly = false);
  void _onIceCandidate(int pc, const QString& candidate, const QString& sdpMid, bool hasSdpMid,
                       int sdpMLineIndex);
  void _onTrack(int pc, const QString& streamId);
  QCoro::Task<void> _onConnectionState(int pc, QString state);
  QCoro::Task<void> _onSignal(QJsonObject data);
  QCoro::Task<void> _onRemoteSdp(int pc, QString type, QString sdp);
  QCoro::Task<void> _addCandidate(int pc, QString candidate, QString sdpMid, bool hasSdpMid,
                                  int sdpMLineIndex);
  QCoro::Task<void> _switchToRelay();
  QCoro::Task<void> _tuneAudioSender(int pc);
  QCoro::Task<void> _tryIceRestart();
  void _startStatsSampling();
  QCoro::Task<void> _collectStats();
  QCoro::Task<void> _afterConnected();
  void _reportQuality(const QString& callId);
  void _cleanupRtc();
  void _onWatchTimeout();

  CallStateValue _state;
  CallPhaseValue _phase;
  CallNoticeValue _notice;

  int _secondMs = 1000;
  QTimer _ringTimer, _noAnswerTimer, _connectTimer, _relayTimer, _watchTimer, _statsTimer,
      _endedClearTimer;
  QString _ringCallId, _noAnswerCallId, _endedClearCallId;  // what the bound timers belong to
  enum class Watch { none, disconnectGrace, restartWatch };
  Watch _watch = Watch::none;

  bool _restartAttempted = false;
  bool _accepting = false;
  bool _relaySwitched = false;
  bool _mediaPrepared = false;  // prepareMedia asked the plug-in
  bool _startPending = false;  // a startCall is setting up its media

  std::optional<int> _pc;
  quint64 _mediaGeneration = 0;  // goes up at every release of the media
  bool _rendererReady = false;
  std::optional<QString> _remoteStream;
  QString _pcState;
  CallQuality _quality;
  // Remote candidates that arrive while a remote offer is being applied.
  struct HeldCandidate {
    QString candidate, sdpMid;
    bool hasSdpMid = false;
    int sdpMLineIndex = 0;
  };
  quint64 _offerSeq = 0;  // goes up at every remote offer
  bool _applyingOffer = false;
  QList<HeldCandidate> _heldCandidates;
};

}  // namespace zr
