/*
 * Runs one voice call at a time as a state machine: it starts as outgoing or incoming, goes
 * through connecting to connected, and returns to idle. User actions, chat socket events, peer
 * signals and timers drive it, and handlers compare the call id or phase in _state before they
 * act, because an event can come late. Both sides make their peer first; then invitation,
 * acceptance, offer and answer follow in that order. A call ends through _endByRemote, which keeps
 * a reason on show for a moment, or _teardown, which goes straight to idle.
 */
#include "services/call/call_service.h"

#include "core/tr.h"
#include "platform/webrtc.h"
#include "services/call/call_steps.h"
#include "services/chat/chat_api.h"
#include "services/chat/chat_models.h"
#include "services/chat/chat_ws.h"

#include <QUuid>

#include <utility>

namespace zr {

using namespace call_steps;

namespace {

// Fixed texts, the same in every language.
const QString kMicNoticeCaller =
    QStringLiteral("无法访问麦克风：请在浏览器/系统里允许麦克风权限后重试");
const QString kMicNoticeCallee = QStringLiteral("无法访问麦克风");
const QString kNoAnswerNotice = QStringLiteral("对方无应答");

constexpr int kRingSeconds = 45;
constexpr int kNoAnswerSeconds = 45;
// The caller switches to relays after 6 of these 20 s, which leaves 14 s for the second attempt,
// so kRelaySwitchSeconds has to stay well below this.
constexpr int kConnectSeconds = 20;
constexpr int kRelaySwitchSeconds = 6;
constexpr int kEndedClearSeconds = 2;

QCoro::Task<void> refreshMissedCalls() {
  try {
    co_await CallApi::callsUnread();
  } catch (...) {
  }
}

}  // namespace

QString callPhaseName(CallPhase phase) {
  switch (phase) {
    case CallPhase::idle: return QStringLiteral("idle");
    case CallPhase::outgoing: return QStringLiteral("outgoing");
    case CallPhase::incoming: return QStringLiteral("incoming");
    case CallPhase::connecting: return QStringLiteral("connecting");
    case CallPhase::connected: return QStringLiteral("connected");
    case CallPhase::ended: return QStringLiteral("ended");
  }
  return QStringLiteral("idle");
}

// Fields absent from the change keep their value, so startedAt and endReason can be set this way
// but not cleared. Call id, user and name are carried over; another call needs a new CallState.
CallState CallState::copyWith(const CallStateChange& change) const {
  CallState next = *this;
  if (change.phase) next.phase = *change.phase;
  if (change.muted) next.muted = *change.muted;
  if (change.speakerOn) next.speakerOn = *change.speakerOn;
  if (change.startedAt) next.startedAt = change.startedAt;
  if (change.endReason) next.endReason = change.endReason;
  return next;
}

// Stores before it signals, so listeners read the new value. An equal value signals nothing, so a
// handler may set the same state again without waking them.
void CallStateValue::setValue(const std::optional<CallState>& value) {
  if (value == _value) return;
  _value = value;
  emit changed();
}

void CallPhaseValue::setValue(CallPhase value) {
  if (value == _value) return;
  _value = value;
  emit changed();
}

void CallNoticeValue::setValue(const std::optional<QString>& value) {
  if (value == _value) return;
  _value = value;
  emit changed();
}

// ---------------------------------------------------------------------------

CallService& CallService::instance() {
  // Created on first use and not deleted, so its timers and connections are not destroyed among
  // the statics at exit.
  static CallService* service = new CallService;
  return *service;
}

namespace {

QCoro::Task<void> prepareCallMedia() {
  try {
    QCoro::Task<void> prepare = WebRtc::instance()->prepare();
    co_await std::move(prepare);
  } catch (...) {
    // A call made later reports what is missing.
  }
}

}  // namespace

// The flag is set before the work starts, so a failed preparation is not repeated by a second
// call.
void CallService::prepareMedia() {
  if (_mediaPrepared) return;
  _mediaPrepared = true;
  prepareCallMedia();
}

CallService::CallService() {
  for (QTimer* t : {&_ringTimer, &_noAnswerTimer, &_connectTimer, &_relayTimer, &_watchTimer,
                    &_endedClearTimer})
    t->setSingleShot(true);
  _statsTimer.setSingleShot(false);
  QObject::connect(&_ringTimer, &QTimer::timeout, this, [this] { _onRingTimeout(); });
  QObject::connect(&_noAnswerTimer, &QTimer::timeout, this, [this] { _onNoAnswerTimeout(); });
  QObject::connect(&_connectTimer, &QTimer::timeout, this, [this] { _onConnectTimeout(); });
  QObject::connect(&_relayTimer, &QTimer::timeout, this, [this] {
    const auto& call = _state.value();
    if (call && call->phase == CallPhase::connecting) auto task = _switchToRelay();
  });
  QObject::connect(&_watchTimer, &QTimer::timeout, this, [this] { _onWatchTimeout(); });
  QObject::connect(&_statsTimer, &QTimer::timeout, this, [this] { auto task = _collectStats(); });
  QObject::connect(&_endedClearTimer, &QTimer::timeout, this, [this] { _onEndedClear(); });

  QObject::connect(&ChatWs::instance(), &ChatWs::events, this,
                   [this](const QJsonObject& event) { _onWsEvent(event); });
  WebRtc* rtc = WebRtc::instance();
  QObject::connect(rtc, &WebRtc::iceCandidate, this,
                   [this](int pc, const QString& candidate, const QString& sdpMid, bool hasSdpMid,
                          int sdpMLineIndex) {
                     _onIceCandidate(pc, candidate, sdpMid, hasSdpMid, sdpMLineIndex);
                   });
  QObject::connect(rtc, &WebRtc::track, this,
                   [this](int pc, const QString& streamId) { _onTrack(pc, streamId); });
  QObject::connect(rtc, &WebRtc::connectionState, this,
                   [this](int pc, const QString& state) { auto task = _onConnectionState(pc, state); });
}

// Length of a second for the timers: with 10, the 20 s connect limit lasts 200 ms. Zero and below
// fall back to 1000; timers already running keep their interval.
void CallService::_setSecondMs(int ms) { _secondMs = ms > 0 ? ms : 1000; }

void CallService::_arm(QTimer& timer, int seconds) {
  timer.stop();
  timer.start(seconds * _secondMs);
}

// Set the state before the phase, as the callers here do: a listener to the phase then finds the
// matching call in _state.
void CallService::_setState(const std::optional<CallState>& state) { _state.setValue(state); }
void CallService::_setPhase(CallPhase phase) { _phase.setValue(phase); }
void CallService::_toast(const QString& text) { _notice.setValue(text); }

// Takes id and user from _state, so it has to be called before _teardown clears the call; without
// a call nothing is sent.
void CallService::_sendControl(const QString& type) {
  const auto& call = _state.value();
  if (!call) return;
  OrderedJson frame;
  frame.add(QStringLiteral("type"), type);
  frame.add(QStringLiteral("call_id"), call->callId);
  frame.add(QStringLiteral("to_user_id"), call->toUserId);
  ChatWs::instance().send(frame);
}

void CallService::_sendSignal(qint64 toUserId, const OrderedJson& data) {
  const auto& call = _state.value();
  if (!call) return;
  OrderedJson frame;
  frame.add(QStringLiteral("type"), QStringLiteral("call_signal"));
  frame.add(QStringLiteral("call_id"), call->callId);
  frame.add(QStringLiteral("to_user_id"), toUserId);
  frame.add(QStringLiteral("data"), data);
  ChatWs::instance().send(frame);
}

// Operations -----------------------------------------------------------------

QCoro::Task<bool> CallService::startCall(qint64 calleeId, QString username,
                                         std::optional<qint64> conversationId) {
  // A call whose media are still being set up counts as a call.
  if (_busy()) {
    _toast(zr::tr(QStringLiteral("call_err_busy")));
    co_return false;
  }
  if (!ChatWs::instance().connected()) {
    _toast(zr::tr(QStringLiteral("call_err_network")));
    co_return false;
  }
  const QString callId = QUuid::createUuid().toString(QUuid::WithoutBraces);
  // The call is outgoing from the tap on: the shells open the call screen
  // now, not once the media are set up (the microphone, the relay servers'
  // read and the peer can take seconds).
  _restartAttempted = false;
  CallState call;
  call.callId = callId;
  call.toUserId = calleeId;
  call.username = username;
  call.phase = CallPhase::outgoing;
  _setState(call);
  _setPhase(CallPhase::outgoing);
  // Stays true until the set-up returns, even if the call is canceled before. While it is set,
  // reject() and hangup() send nothing.
  _startPending = true;
  bool ready = false;
  try {
    ready = co_await _setupPeerConnection();
  } catch (...) {
    ready = false;
  }
  _startPending = false;
  const auto& now = _state.value();
  const bool stillThisCall = now && now->callId == callId && now->phase == CallPhase::outgoing;
  // Canceled during the set-up: its end released the media already.
  if (!stillThisCall) co_return false;
  if (!ready) {
    _cleanupRtc();
    _setState(std::nullopt);
    _setPhase(CallPhase::idle);
    _toast(kMicNoticeCaller);
    co_return false;
  }

  // Sent after the set-up because the callee may accept at once, and _onAccepted needs _pc to make
  // the offer.
  OrderedJson invite;
  invite.add(QStringLiteral("type"), QStringLiteral("call_invite"));
  invite.add(QStringLiteral("call_id"), callId);
  invite.add(QStringLiteral("to_user_id"), calleeId);
  if (conversationId) invite.add(QStringLiteral("conversation_id"), *conversationId);
  ChatWs::instance().send(invite);

  _noAnswerCallId = callId;
  _arm(_noAnswerTimer, kNoAnswerSeconds);
  co_return true;
}

void CallService::ringIncoming(QString callId, qint64 callerId, QString callerName) {
  if (_busy()) {
    // The same invitation once more: the call already rings.
    if (_inCall() && _state.value()->callId == callId) return;
    // Built by hand, since _sendControl would name the current call instead of the one turned
    // away.
    OrderedJson frame;
    frame.add(QStringLiteral("type"), QStringLiteral("call_reject"));
    frame.add(QStringLiteral("call_id"), callId);
    frame.add(QStringLiteral("to_user_id"), callerId);
    ChatWs::instance().send(frame);
    return;
  }
  _ringTimer.stop();
  _restartAttempted = false;
  _ringCallId = callId;
  _arm(_ringTimer, kRingSeconds);
  CallState call;
  call.callId = callId;
  call.toUserId = callerId;
  call.username = callerName;
  call.phase = CallPhase::incoming;
  _setState(call);
  _setPhase(CallPhase::incoming);
}

// Makes the peer first and sends call_accept after it: the caller replies with an offer, and
// _onSignal drops an offer that finds no peer. The phase stays incoming until _onRemoteSdp has
// answered that offer. _accepting keeps a second tap from starting another set-up.
QCoro::Task<void> CallService::accept() {
  const auto& current = _state.value();
  if (!current || current->phase != CallPhase::incoming || _accepting) co_return;
  _accepting = true;
  // A copy, because the value behind current can change or vanish during the wait.
  const CallState call = *current;
  bool ready = false;
  try {
    ready = co_await _setupPeerConnection();
  } catch (...) {
    ready = false;
  }
  _accepting = false;
  const auto& now = _state.value();
  // The call ended (or another one took its place) during the set-up: its
  // end released the media and the set-up dropped what it made.
  if (!now || now->callId != call.callId || now->phase != CallPhase::incoming) co_return;
  if (ready) {
    OrderedJson frame;
    frame.add(QStringLiteral("type"), QStringLiteral("call_accept"));
    frame.add(QStringLiteral("call_id"), call.callId);
    frame.add(QStringLiteral("to_user_id"), call.toUserId);
    ChatWs::instance().send(frame);
  } else {
    _sendControl(QStringLiteral("call_end"));
    _teardown();
    _toast(kMicNoticeCallee);
  }
}

void CallService::reject() {
  const auto& call = _state.value();
  if (!call) return;
  // An outgoing call still setting up its media has invited nobody yet.
  if (!_startPending) _sendControl(call->phase == CallPhase::outgoing ? QStringLiteral("call_cancel")
                                                  : QStringLiteral("call_reject"));
  _teardown();
}

void CallService::hangup() {
  if (!_inCall()) return;
  if (!_startPending) _sendControl(QStringLiteral("call_end"));
  _teardown();
}

// The request to the peer is started, the flag is set, and then the request is awaited, so the
// displayed state does not wait for the audio stack.
QCoro::Task<void> CallService::toggleMute() {
  const auto& call = _state.value();
  if (!call) co_return;
  const bool muted = !call->muted;
  // Without media yet only the flag changes; the peer made at the set-up
  // starts muted then.
  std::optional<QCoro::Task<void>> applied;
  if (_pc) applied.emplace(setMutedQuietly(*_pc, muted));
  _setState(call->copyWith(CallStateChange{}.withMuted(muted)));
  if (applied) co_await *applied;
}

// The reverse order of toggleMute: the flag follows once the route change has returned, and is
// left alone if the call is gone by then.
QCoro::Task<void> CallService::toggleSpeaker() {
  const auto& call = _state.value();
  if (!call) co_return;
  const bool on = !call->speakerOn;
  const QString callId = call->callId;
  co_await setSpeakerQuietly(on);
  const auto& now = _state.value();
  if (now && now->callId == callId) _setState(now->copyWith(CallStateChange{}.withSpeakerOn(on)));
}

// Events ---------------------------------------------------------------------

void CallService::_onWsEvent(const QJsonObject& event) {
  // Lets through events of the current call whose sender, if one is named, is the other party. An
  // event without a from_user id passes on its call id alone.
  const auto& call = _state.value();
  if (!call) return;
  if (event.value(QStringLiteral("call_id")).toString() != call->callId) return;
  const QJsonValue from = event.value(QStringLiteral("from_user"));
  if (from.isObject()) {
    const QJsonValue id = from.toObject().value(QStringLiteral("id"));
    if (!id.isUndefined() && !id.isNull() && _asInt(id) != call->toUserId) return;
  }
  const QString type = event.value(QStringLiteral("type")).toString();
  if (type == QLatin1String("call_accept")) {
    auto task = _onAccepted();
  } else if (type == QLatin1String("call_signal")) {
    const QJsonValue data = event.value(QStringLiteral("data"));
    if (data.isObject()) auto task = _onSignal(data.toObject());
  } else if (type == QLatin1String("call_reject")) {
    _endByRemote(zr::tr(QStringLiteral("call_rejected")));
  } else if (type == QLatin1String("call_cancel")) {
    _endByRemote(zr::tr(QStringLiteral("call_canceled_by_peer")));
  } else if (type == QLatin1String("call_end")) {
    _endByRemote(zr::tr(QStringLiteral("call_ended_peer")));
  } else if (type == QLatin1String("call_unavailable")) {
    _endByRemote(zr::tr(QStringLiteral("call_peer_offline")));
  } else if (type == QLatin1String("call_error")) {
    const QString reason = event.value(QStringLiteral("reason")).toString();
    // Stays for an unknown or missing reason; "rate_limited" gives call_err_too_frequent instead.
    QString key = QStringLiteral("call_failed_to_start");
    if (reason == QLatin1String("rate_limited")) key = QStringLiteral("call_err_too_frequent");
    else if (reason == QLatin1String("not_friend")) key = QStringLiteral("call_err_not_friend");
    _endByRemote(zr::tr(key));
  }
}

// The caller's half of connecting: makes an offer on the peer from startCall(), sends it, then
// changes the phase. The callee's half is in _onRemoteSdp.
QCoro::Task<void> CallService::_onAccepted() {
  const auto& current = _state.value();
  if (!current || current->phase != CallPhase::outgoing) co_return;
  // Stopped before the first wait, or a slow offer could still be taken for a missing answer.
  _noAnswerTimer.stop();
  const CallState call = *current;
  const quint64 generation = _mediaGeneration;
  auto stillHere = [&] {
    const auto& now = _state.value();
    return generation == _mediaGeneration && now && now->callId == call.callId &&
           now->phase == CallPhase::outgoing;
  };
  bool sent = false;
  try {
    if (_pc) {
      const int pc = *_pc;
      const bool restart = false;
      const WebRtc::Description offer = co_await WebRtc::instance()->createOffer(pc, restart);
      if (!stillHere()) co_return;
      co_await WebRtc::instance()->setLocalDescription(pc, offer);
      if (!stillHere()) co_return;
      _sendSignal(call.toUserId, sdpData(offer));
      sent = true;
    }
  } catch (...) {
    sent = false;
  }
  if (!stillHere()) co_return;
  if (!sent) {
    _sendControl(QStringLiteral("call_end"));
    _teardown();
    _toast(zr::tr(QStringLiteral("call_failed_to_start")));
    co_return;
  }
  _setState(call.copyWith(CallStateChange{}.withPhase(CallPhase::connecting)));
  _setPhase(CallPhase::connecting);
  _armConnectTimer();
  // Armed here and not in _onRemoteSdp, so one side switches to relays and the two do not send
  // offers against each other.
  _arm(_relayTimer, kRelaySwitchSeconds);
}

void CallService::_armConnectTimer() { _arm(_connectTimer, kConnectSeconds); }

// Keeps the call in _state as ended, so its reason can be shown until _onEndedClear. Local
// timeouts and lost connections come here too, not just the other side's messages. It sends no
// frame; a caller that must tell the other side does so before.
void CallService::_endByRemote(const QString& reason) {
  const auto& current = _state.value();
  if (!current) return;
  const CallState call = *current;
  _statsTimer.stop();
  _reportQuality(call.callId);
  _setState(call.copyWith(CallStateChange{}.withPhase(CallPhase::ended).withEndReason(reason)));
  _setPhase(CallPhase::ended);
  _cleanupRtc();
  auto refresh = refreshMissedCalls();  // not awaited
  _endedClearCallId = call.callId;
  _arm(_endedClearTimer, kEndedClearSeconds);
}

// Leaves no reason behind. The quality is reported first, while _state still has the call id.
void CallService::_teardown() {
  _statsTimer.stop();
  if (const auto& call = _state.value()) _reportQuality(call->callId);
  _noAnswerTimer.stop();
  _cleanupRtc();
  _setState(std::nullopt);
  _setPhase(CallPhase::idle);
}

void CallService::_onRingTimeout() {
  const auto& call = _state.value();
  // accept() and _teardown() leave the ring timer running; id and phase make a late timeout
  // harmless. During the set-up in accept() the phase is still incoming, so the timeout can end
  // the call there, and accept() notices it afterwards.
  if (!call || call->callId != _ringCallId || call->phase != CallPhase::incoming) return;
  _sendControl(QStringLiteral("call_reject"));
  _endByRemote(zr::tr(QStringLiteral("call_no_answer")));
}

void CallService::_onNoAnswerTimeout() {
  const auto& call = _state.value();
  // _endByRemote does not stop this timer. If call A is rejected after 40 s and call B is being
  // set up 5 s later, A's timeout finds another id and leaves B alone.
  if (!call || call->callId != _noAnswerCallId || call->phase != CallPhase::outgoing) return;
  _sendControl(QStringLiteral("call_cancel"));
  _teardown();
  _toast(kNoAnswerNotice);
}

void CallService::_onConnectTimeout() {
  const auto& call = _state.value();
  if (!call || call->phase != CallPhase::connecting) return;
  _endByRemote(zr::tr(QStringLiteral("call_conn_timeout")));
}

void CallService::_onEndedClear() {
  const auto& call = _state.value();
  // If a new call has begun within the 2 s, its id differs and it is left alone.
  if (!call || call->callId != _endedClearCallId || call->phase != CallPhase::ended) return;
  _setState(std::nullopt);
  _setPhase(CallPhase::idle);
}

void CallService::_onWatchTimeout() {
  // Reset before acting, since _tryIceRestart sets it again for its own wait. A grace that ran out
  // leads to a restart, a restart that ran out to the end of the call.
  const Watch watch = std::exchange(_watch, Watch::none);
  const auto& call = _state.value();
  if (!call || call->phase != CallPhase::connected) return;
  if (watch == Watch::disconnectGrace) {
    auto task = _tryIceRestart();
  } else if (watch == Watch::restartWatch) {
    _endByRemote(zr::tr(QStringLiteral("call_conn_lost")));
  }
}

}  // namespace zr
