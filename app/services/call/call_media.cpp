// The call's peer connection: ICE servers, offer and answer, relay switch and restart, quality, diagnostics.
#include "services/call/call_service.h"

#include "core/settings.h"
#include "core/tr.h"
#include "core/url_encode.h"
#include "platform/webrtc.h"
#include "services/account/auth_store.h"
#include "services/call/call_steps.h"
#include "services/chat/chat_models.h"
#include "services/net/api.h"

#include <QHash>
#include <QJsonArray>
#include <QMetaType>
#include <QRegularExpression>

#include <cmath>
#include <utility>

namespace zr {

using namespace call_steps;

namespace {

constexpr int kDisconnectGraceSeconds = 4;
// Seconds a restarted connection gets to report "connected" before the call ends. With the grace
// before it, a path lost at 0 s is restarted at 4 s and given up at about 16 s.
constexpr int kRestartWatchSeconds = 12;
constexpr int kStatsSeconds = 10;
constexpr int kAudioBitrate = 32000;

QString sessionToken() { return AuthStore::instance().token().value_or(QString()); }

bool isNumber(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
      return std::isfinite(v.toDouble());
    default:
      return false;
  }
}

bool isTrue(const QVariant& v) { return v.typeId() == QMetaType::Bool && v.toBool(); }

// A text member, none when missing or not a text.
std::optional<QString> textOf(const QJsonObject& object, const QString& key) {
  const QJsonValue v = object.value(key);
  if (!v.isString()) return std::nullopt;
  return v.toString();
}

// Started and forgotten: the answer is not read and every failure is
// swallowed.
QCoro::Task<void> postQuietly(QString path, OrderedJson body, QString token) {
  try {
    co_await ZrApi::post(path, body, token);
  } catch (...) {
  }
}

QCoro::Task<void> closeQuietly(int pc) {
  try {
    co_await WebRtc::instance()->close(pc);
  } catch (...) {
  }
}

}  // namespace

// The STUN entry is there whatever the answer holds: a null answer, or one without a "servers"
// array, turns into an empty list and the loop adds nothing. _buildIceServers counts on that for
// its fallback.
QVariantMap CallService::_iceConfiguration(const QString& stunServer, const QJsonValue& turnAnswer,
                                           bool relayOnly) {
  QVariantList servers;
  QVariantMap stun;
  stun.insert(QStringLiteral("urls"), stunServer);
  servers << stun;
  const QJsonValue list = turnAnswer.toObject().value(QStringLiteral("servers"));
  for (const QJsonValue& element : list.toArray()) {
    if (!element.isObject()) continue;
    const QJsonObject o = element.toObject();
    const QJsonValue urls = o.value(QStringLiteral("urls"));
    QVariantMap entry;
    if (urls.isString()) {
      entry.insert(QStringLiteral("urls"), urls.toString());
    } else if (urls.isArray()) {
      QVariantList texts;
      for (const QJsonValue& u : urls.toArray())
        if (u.isString()) texts << u.toString();
      entry.insert(QStringLiteral("urls"), texts);
    } else {
      continue;  // missing, null or of no usable kind
    }
    if (const auto user = textOf(o, QStringLiteral("username")))
      entry.insert(QStringLiteral("username"), *user);
    if (const auto credential = textOf(o, QStringLiteral("credential")))
      entry.insert(QStringLiteral("credential"), *credential);
    servers << entry;
  }
  QVariantMap config;
  config.insert(QStringLiteral("iceServers"), servers);
  // Under this policy WebRTC uses relay candidates alone; without the key its default lets direct
  // paths through too.
  if (relayOnly) config.insert(QStringLiteral("iceTransportPolicy"), QStringLiteral("relay"));
  return config;
}

// Prepares the STUN-only configuration first and replaces it when the TURN answer arrives, so a
// failed request is no error for the caller. The call may end during the wait; callers check for
// that afterwards.
QCoro::Task<QVariantMap> CallService::_buildIceServers(bool relayOnly) {
  const QString stun = Settings::stunServer();
  QVariantMap config = _iceConfiguration(stun, QJsonValue(), relayOnly);
  try {
    const QString path = QStringLiteral("/api/chat/turn-servers");
    const QString token = sessionToken();
    const QJsonObject answer = co_await ZrApi::get(path, token);
    const QJsonValue value(answer);
    config = _iceConfiguration(stun, value, relayOnly);
  } catch (...) {
    // The STUN entry alone; the set-up goes on.
  }
  co_return config;
}

// Makes the peer for startCall() and accept(). True means _pc is set and its media were not
// released meanwhile; false covers a failure as well as a call that has ended, so callers look at
// _state before they report an error.
QCoro::Task<bool> CallService::_setupPeerConnection() {
  if (!_rendererReady) _rendererReady = true;
  // Cleared here and not in _cleanupRtc, so figures of an earlier call are not reported for this
  // one.
  _quality = {};
  // _cleanupRtc raises the counter, so a different value after a wait means that these media were
  // released. Example: 7 is noted, a hang-up makes it 8, and the set-up stops at its next check.
  const quint64 generation = _mediaGeneration;
  try {
    const bool relayOnly = false;
    const QVariantMap config = co_await _buildIceServers(relayOnly);
    if (generation != _mediaGeneration) co_return false;
    const bool muted = _state.value() ? _state.value()->muted : false;
    const int pc = co_await WebRtc::instance()->createPeer(config, muted);
    // The peer came too late for its call. _pc was not set to it, so _cleanupRtc could not close
    // it; it has to be closed here or it stays open.
    if (generation != _mediaGeneration) {
      auto close = closeQuietly(pc);
      co_return false;
    }
    _pc = pc;
    _pcState.clear();
    // Muted meanwhile (the call still rang): the new peer follows.
    const bool mutedNow = _state.value() ? _state.value()->muted : false;
    if (mutedNow != muted) auto task = setMutedQuietly(pc, mutedNow);
    co_await _tuneAudioSender(pc);
    co_return generation == _mediaGeneration;
  } catch (...) {
    co_return false;
  }
}

QCoro::Task<void> CallService::_tuneAudioSender(int pc) {
  try {
    const int bitrate = kAudioBitrate;
    co_await WebRtc::instance()->setMaxBitrate(pc, bitrate);
  } catch (...) {
  }
}

// Sends local candidates one by one as they are found, in the nested form that _onSignal takes
// apart on the other side. An empty candidate is not passed on.
void CallService::_onIceCandidate(int pc, const QString& candidate, const QString& sdpMid,
                                  bool hasSdpMid, int sdpMLineIndex) {
  // Signals of a peer already replaced or closed can still arrive; their candidates do not fit the
  // current session.
  if (!_pc || *_pc != pc) return;
  const auto& call = _state.value();
  if (!call || candidate.isEmpty()) return;
  OrderedJson inner;
  inner.add(QStringLiteral("candidate"), candidate);
  // Null, not an empty text, stands for a missing sdpMid; on the receiving side textOf() turns it
  // back into none.
  inner.add(QStringLiteral("sdpMid"), hasSdpMid ? QJsonValue(sdpMid) : QJsonValue());
  inner.add(QStringLiteral("sdpMLineIndex"), sdpMLineIndex);
  OrderedJson data;
  data.add(QStringLiteral("type"), QStringLiteral("candidate"));
  data.add(QStringLiteral("candidate"), inner);
  _sendSignal(call->toUserId, data);
}

void CallService::_onTrack(int pc, const QString& streamId) {
  if (!_pc || *_pc != pc || !_rendererReady) return;
  _remoteStream = streamId;
}

// The state is taken by value because the coroutine can outlive the signal's argument. Reports of
// a peer other than _pc are dropped, so closing the old peer in a relay switch cannot end the
// call.
QCoro::Task<void> CallService::_onConnectionState(int pc, QString state) {
  if (!_pc || *_pc != pc) co_return;
  _pcState = state;
  const auto& current = _state.value();
  if (!current) co_return;
  if (state == QLatin1String("connected")) {
    _connectTimer.stop();
    _watchTimer.stop();
    _watch = Watch::none;
    // Already connected: the path came back after a disconnect or a restart. Stopping the timers
    // was enough; start time and sampling go on.
    if (current->phase == CallPhase::connected) co_return;
    const QString callId = current->callId;
    // The speaker choice is applied before the phase changes. This waits, so the call is looked up
    // again below: it may have ended, or a second "connected" report may have done the rest, and
    // startedAt must be set once.
    if (current->speakerOn) co_await _afterConnected();
    const auto& now = _state.value();
    if (!now || now->callId != callId || now->phase == CallPhase::connected ||
        now->phase == CallPhase::ended)
      co_return;
    _setState(now->copyWith(CallStateChange{}
                                  .withPhase(CallPhase::connected)
                                  .withStartedAt(QDateTime::currentDateTime())));
    _setPhase(CallPhase::connected);
    _startStatsSampling();
  } else if (state == QLatin1String("failed")) {
    // One restart per call, and only from the connected phase. A failure while connecting, or
    // after the restart was used, ends the call; the text depends on the phase.
    if (current->phase == CallPhase::connected && !_restartAttempted) {
      co_await _tryIceRestart();
    } else {
      _endByRemote(zr::tr(current->phase == CallPhase::connecting
                          ? QStringLiteral("call_no_audio_path")
                          : QStringLiteral("call_conn_lost")));
    }
  } else if (state == QLatin1String("disconnected")) {
    // A short break can pass by itself, so nothing is torn down yet. The timer also serves the
    // restart wait, and _watch tells _onWatchTimeout which one ran out; set both together.
    _watch = Watch::disconnectGrace;
    _arm(_watchTimer, kDisconnectGraceSeconds);
  }
}

// Takes apart what the other side sent through _sendSignal. Without a peer the signal is dropped,
// so a side needs its peer before it invites or accepts.
QCoro::Task<void> CallService::_onSignal(QJsonObject data) {
  if (!_pc) co_return;
  const int pc = *_pc;
  const QString type = data.value(QStringLiteral("type")).toString();
  if (type == QLatin1String("sdp")) {
    const QJsonValue sdp = data.value(QStringLiteral("sdp"));
    if (!sdp.isObject()) co_return;
    const QJsonObject o = sdp.toObject();
    const QString kind = textOf(o, QStringLiteral("type")).value_or(QString());
    const QString text = textOf(o, QStringLiteral("sdp")).value_or(QString());
    co_await _onRemoteSdp(pc, kind, text);
  } else if (type == QLatin1String("candidate")) {
    const QJsonValue candidate = data.value(QStringLiteral("candidate"));
    if (!candidate.isObject()) co_return;
    const QJsonObject o = candidate.toObject();
    HeldCandidate c;
    c.candidate = textOf(o, QStringLiteral("candidate")).value_or(QString());
    const auto mid = textOf(o, QStringLiteral("sdpMid"));
    c.hasSdpMid = mid.has_value();
    c.sdpMid = mid.value_or(QString());
    c.sdpMLineIndex = int(_asInt(o.value(QStringLiteral("sdpMLineIndex"))));
    // A new offer is being applied (the peer may be rebuilt for it): the
    // candidate waits until its description is set.
    if (_applyingOffer) {
      _heldCandidates << c;
      co_return;
    }
    co_await _addCandidate(pc, c.candidate, c.sdpMid, c.hasSdpMid, c.sdpMLineIndex);
  }
}

// The texts are taken by value: _onRemoteSdp starts this without waiting, from a local list that
// may be gone when the coroutine resumes.
QCoro::Task<void> CallService::_addCandidate(int pc, QString candidate, QString sdpMid,
                                             bool hasSdpMid, int sdpMLineIndex) {
  try {
    co_await WebRtc::instance()->addIceCandidate(pc, candidate, sdpMid, hasSdpMid, sdpMLineIndex);
  } catch (...) {
    // Refused: the candidate is lost.
  }
}

// An answer needs no reply. For an offer the order is remote description, answer, local
// description, then the send; after each wait the peer is checked again, since a relay switch or a
// hang-up may have removed it.
QCoro::Task<void> CallService::_onRemoteSdp(int pc, QString type, QString sdp) {
  if (type.isEmpty() || sdp.isEmpty()) co_return;
  const quint64 generation = _mediaGeneration;
  auto samePeer = [&] { return generation == _mediaGeneration && _pc && *_pc == pc; };
  const WebRtc::Description remote{type, sdp};
  if (type == QLatin1String("answer")) {
    try {
      co_await WebRtc::instance()->setRemoteDescription(pc, remote);
    } catch (...) {
    }
    co_return;
  }
  if (type != QLatin1String("offer")) co_return;

  // Candidates of an earlier session still held are dropped; those of this
  // offer wait for it.
  const quint64 seq = ++_offerSeq;
  _applyingOffer = true;
  _heldCandidates.clear();
  bool applied = true;
  try {
    co_await WebRtc::instance()->setRemoteDescription(pc, remote);
  } catch (...) {
    applied = false;
  }
  if (seq == _offerSeq) {
    _applyingOffer = false;
    // The list is emptied even if the peer has changed, and its candidates are then dropped. For
    // the same peer they are handed over whether or not the description was accepted.
    const QList<HeldCandidate> held = std::exchange(_heldCandidates, {});
    if (samePeer())
      for (const HeldCandidate& c : held)
        auto task = _addCandidate(pc, c.candidate, c.sdpMid, c.hasSdpMid, c.sdpMLineIndex);
  }
  if (!applied || !samePeer()) co_return;
  try {
    const WebRtc::Description answer = co_await WebRtc::instance()->createAnswer(pc);
    if (!samePeer()) co_return;
    co_await WebRtc::instance()->setLocalDescription(pc, answer);
    if (!samePeer()) co_return;
    const auto& call = _state.value();
    if (!call) co_return;
    _sendSignal(call->toUserId, sdpData(answer));
    // The first offer moves an incoming call to connecting. An offer during connecting, such as
    // the caller's relay switch, starts the full 20 s again; one during connected, such as an ICE
    // restart, changes neither phase nor timer.
    if (call->phase != CallPhase::connected) {
      _setState(call->copyWith(CallStateChange{}.withPhase(CallPhase::connecting)));
      _setPhase(CallPhase::connecting);
      _armConnectTimer();
    }
  } catch (...) {
    // Swallowed: the connect timer or a failed connection ends the call.
  }
}

// Gives up the direct path: closes the peer and sends an offer from a new one limited to relays.
// Runs once until _cleanupRtc resets the flag, on the caller's side, where _onAccepted arms the
// timer; the callee keeps its peer and answers in _onRemoteSdp.
QCoro::Task<void> CallService::_switchToRelay() {
  const auto& current = _state.value();
  if (!current || current->phase != CallPhase::connecting || _relaySwitched || !_pc) co_return;
  _relaySwitched = true;
  _relayTimer.stop();
  // Emptied before the first wait: late events of the old peer no longer match, and signals
  // arriving in between find no peer. _mediaGeneration stays because the call goes on, so the
  // checks below look at _pc as well.
  const int old = *std::exchange(_pc, std::nullopt);
  auto closing = closeQuietly(old);
  const QString callId = current->callId;
  const quint64 generation = _mediaGeneration;
  auto sameCall = [&] {
    const auto& now = _state.value();
    return generation == _mediaGeneration && now && now->callId == callId;
  };
  try {
    const bool relayOnly = true;
    const QVariantMap config = co_await _buildIceServers(relayOnly);
    if (!sameCall()) co_return;
    const bool muted = _state.value()->muted;
    const int pc = co_await WebRtc::instance()->createPeer(config, muted);
    if (!sameCall() || _pc) {
      auto close = closeQuietly(pc);
      co_return;
    }
    _pc = pc;
    _pcState.clear();
    co_await _tuneAudioSender(pc);
    // An empty _pc also differs from pc. The peer was stored, so _cleanupRtc has closed it and
    // nothing is left to release here.
    if (!sameCall() || _pc != pc) co_return;
    const bool restart = false;
    const WebRtc::Description offer = co_await WebRtc::instance()->createOffer(pc, restart);
    if (!sameCall() || _pc != pc) co_return;
    co_await WebRtc::instance()->setLocalDescription(pc, offer);
    if (!sameCall() || _pc != pc) co_return;
    _sendSignal(_state.value()->toUserId, sdpData(offer));
  } catch (...) {
    // Swallowed: the connect timer decides.
  }
}

// Keeps the peer and sends a new offer with the ICE restart option while the call stays connected.
// A "failed" report and the end of the disconnect grace both lead here; the flag lets the first
// through and is reset by the next startCall() or ringIncoming().
QCoro::Task<void> CallService::_tryIceRestart() {
  const auto& current = _state.value();
  if (!_pc || !current || _restartAttempted) co_return;
  _restartAttempted = true;
  _watchTimer.stop();
  _watch = Watch::none;
  const int pc = *_pc;
  const QString callId = current->callId;
  const qint64 to = current->toUserId;
  const quint64 generation = _mediaGeneration;
  auto samePeer = [&] {
    const auto& now = _state.value();
    return generation == _mediaGeneration && _pc && *_pc == pc && now && now->callId == callId;
  };
  try {
    const bool restart = true;
    const WebRtc::Description offer = co_await WebRtc::instance()->createOffer(pc, restart);
    if (!samePeer()) co_return;
    co_await WebRtc::instance()->setLocalDescription(pc, offer);
    if (!samePeer()) co_return;
    _sendSignal(to, sdpData(offer));
  } catch (...) {
    // The restart wait is not armed on this path, so the call is ended at once, unless it is
    // already gone.
    if (samePeer()) _endByRemote(zr::tr(QStringLiteral("call_conn_lost")));
    co_return;
  }
  _watch = Watch::restartWatch;
  _arm(_watchTimer, kRestartWatchSeconds);
}

// Samples once right away, so a call shorter than the 10 s interval can have figures to report
// too.
void CallService::_startStatsSampling() {
  _statsTimer.stop();
  _statsTimer.start(kStatsSeconds * _secondMs);
  auto task = _collectStats();
}

// Overwrites just what a report holds, so a value missing from one sample keeps its last reading.
// Byte counts are running totals in WebRTC and are taken over, not added up.
void CallService::_applyStats(const QVariantList& reports, CallQuality& quality) {
  for (const QVariant& item : reports) {
    const QVariantMap r = item.toMap();
    const QString type = r.value(QStringLiteral("type")).toString();
    if (type == QLatin1String("candidate-pair")) {
      if (!isTrue(r.value(QStringLiteral("nominated"))) &&
          !isTrue(r.value(QStringLiteral("selected"))))
        continue;
      const QVariant rtt = r.value(QStringLiteral("currentRoundTripTime"));
      // Seconds to whole milliseconds: 0.0456 becomes 46.
      if (isNumber(rtt)) quality.rttMs = qRound64(rtt.toDouble() * 1000);
    } else if (type == QLatin1String("inbound-rtp")) {
      if (r.value(QStringLiteral("kind")).toString() != QLatin1String("audio")) continue;
      const QVariant jitter = r.value(QStringLiteral("jitter"));
      if (isNumber(jitter)) quality.jitterMs = qRound64(jitter.toDouble() * 1000);
      const QVariant lost = r.value(QStringLiteral("packetsLost"));
      const QVariant received = r.value(QStringLiteral("packetsReceived"));
      if (isNumber(lost) && isNumber(received)) {
        const double total = lost.toDouble() + received.toDouble();
        // Lost packets as a share of lost and received: 5 and 95 give 5 percent. With a total of 0
        // there is nothing to divide by and the old value stays.
        if (total > 0) quality.lossPct = lost.toDouble() / total * 100;
      }
      const QVariant bytes = r.value(QStringLiteral("bytesReceived"));
      if (isNumber(bytes)) quality.bytesRecv = qint64(bytes.toDouble());
    } else if (type == QLatin1String("outbound-rtp")) {
      if (r.value(QStringLiteral("kind")).toString() != QLatin1String("audio")) continue;
      const QVariant bytes = r.value(QStringLiteral("bytesSent"));
      if (isNumber(bytes)) quality.bytesSent = qint64(bytes.toDouble());
    }
  }
}

// The peer is compared again after the wait, so figures of a closed peer do not get into _quality.
// A failed reading leaves the last figures in place.
QCoro::Task<void> CallService::_collectStats() {
  if (!_pc) co_return;
  const int pc = *_pc;
  try {
    const QVariantList reports = co_await WebRtc::instance()->getStats(pc);
    if (!_pc || *_pc != pc) co_return;
    _applyStats(reports, _quality);
  } catch (...) {
  }
}

// Unlike _collectStats this lets a failed getStats reach the caller. Without a peer the result is
// the phase and one line saying that there is no connection.
QCoro::Task<QStringList> CallService::diagnosticsLines() {
  const QString phaseName = _state.value() ? callPhaseName(_state.value()->phase)
                                           : QStringLiteral("idle");
  if (!_pc) co_return _diagnosticsFrom(phaseName, std::nullopt, {}, std::nullopt, std::nullopt);
  const int pc = *_pc;
  const QVariantList reports = co_await WebRtc::instance()->getStats(pc);
  // The call may have changed while the statistics were read.
  if (!_pc || *_pc != pc) {
    const QString now = _state.value() ? callPhaseName(_state.value()->phase)
                                       : QStringLiteral("idle");
    co_return _diagnosticsFrom(now, std::nullopt, {}, std::nullopt, std::nullopt);
  }
  std::optional<bool> localMuted;
  if (_state.value()) localMuted = _state.value()->muted;
  const QString pcState = _pcState.isEmpty() ? QStringLiteral("new") : _pcState;
  co_return _diagnosticsFrom(phaseName, pcState, reports, _remoteStream, localMuted);
}

QStringList CallService::_diagnosticsFrom(const QString& phase,
                                          const std::optional<QString>& pcState,
                                          const QVariantList& reports,
                                          const std::optional<QString>& remoteStream,
                                          std::optional<bool> localMuted) {
  QStringList lines;
  lines << QStringLiteral("阶段: ") + phase;
  if (!pcState) {
    lines << QStringLiteral("RTCPeerConnection: 未建立");
    return lines;
  }
  // The audio stack has one state for the peer; it stands for both.
  lines << QStringLiteral("连接状态: ") + *pcState;
  lines << QStringLiteral("ICE 状态: ") + *pcState;
  // Pairs name their candidates by id, and a candidate may stand after its pair in the list, so
  // the index is built in a pass of its own.
  QHash<QString, QVariantMap> byId;
  for (const QVariant& item : reports) {
    const QVariantMap r = item.toMap();
    const QString id = r.value(QStringLiteral("id")).toString();
    if (!id.isEmpty()) byId.insert(id, r);
  }
  auto text = [](const QVariant& v) { return v.isValid() && !v.isNull() ? v.toString() : QString(); };
  auto number = [](const QVariant& v) { return isNumber(v) ? v.toDouble() : 0.0; };
  auto count = [&](const QVariant& v) { return QString::number(qint64(number(v))); };
  auto asReported = [&](const QVariant& v) {
    return v.isValid() && !v.isNull() ? v.toString() : QStringLiteral("-");
  };
  auto candidate = [&](const QString& label, const QVariant& id) {
    const auto it = byId.constFind(id.toString());
    if (id.toString().isEmpty() || it == byId.constEnd()) return;
    lines << label + text(it->value(QStringLiteral("candidateType"))) + QLatin1Char(' ') +
                 text(it->value(QStringLiteral("protocol"))) + QLatin1Char(' ') +
                 text(it->value(QStringLiteral("address")));
  };
  for (const QVariant& item : reports) {
    const QVariantMap r = item.toMap();
    if (r.value(QStringLiteral("type")) != QStringLiteral("candidate-pair")) continue;
    // Stricter than _applyStats, which takes a nominated or selected pair in whatever state it is.
    if (r.value(QStringLiteral("state")) != QStringLiteral("succeeded")) continue;
    if (!isTrue(r.value(QStringLiteral("nominated"))) && !isTrue(r.value(QStringLiteral("selected"))))
      continue;
    candidate(QStringLiteral("本地候选: "), r.value(QStringLiteral("localCandidateId")));
    candidate(QStringLiteral("远端候选: "), r.value(QStringLiteral("remoteCandidateId")));
    lines << QStringLiteral("RTT: ") + asReported(r.value(QStringLiteral("currentRoundTripTime"))) +
                 QStringLiteral("s");
  }
  for (const QVariant& item : reports) {
    const QVariantMap r = item.toMap();
    if (r.value(QStringLiteral("kind")) != QStringLiteral("audio")) continue;
    const QString type = r.value(QStringLiteral("type")).toString();
    if (type == QLatin1String("inbound-rtp")) {
      lines << QStringLiteral("收音频: ") +
                   QString::number(number(r.value(QStringLiteral("bytesReceived"))) / 1024, 'f', 1) +
                   QStringLiteral(" KB  包 ") + count(r.value(QStringLiteral("packetsReceived"))) +
                   QStringLiteral("  丢包 ") + count(r.value(QStringLiteral("packetsLost")));
      if (r.contains(QStringLiteral("audioLevel"))) {
        bool ok = false;
        // Goes through text, so a level delivered as text counts too; isNumber would refuse it. An
        // unreadable or infinite level shows as 0.0000.
        double level = r.value(QStringLiteral("audioLevel")).toString().toDouble(&ok);
        if (!ok || !std::isfinite(level)) level = 0;
        lines << QStringLiteral("音量电平: ") + QString::number(level, 'f', 4);
      }
      lines << QStringLiteral("抖动: ") + asReported(r.value(QStringLiteral("jitter"))) +
                   QStringLiteral("s");
    } else if (type == QLatin1String("outbound-rtp")) {
      lines << QStringLiteral("发音频: ") +
                   QString::number(number(r.value(QStringLiteral("bytesSent"))) / 1024, 'f', 1) +
                   QStringLiteral(" KB");
    } else if (type == QLatin1String("remote-inbound-rtp")) {
      lines << QStringLiteral("对端收包: ") + count(r.value(QStringLiteral("packetsReceived"))) +
                   QStringLiteral("  丢包 ") + count(r.value(QStringLiteral("packetsLost")));
    }
  }
  if (!remoteStream)
    lines << QStringLiteral("远端音频流: 未挂载");
  else  // one audio track per remote stream
    lines << QStringLiteral("远端音轨: ") + *remoteStream + QStringLiteral(" enabled=true muted=false");
  if (localMuted)  // muting disables the microphone track
    lines << QStringLiteral("本地音轨: enabled=") +
                 (*localMuted ? QStringLiteral("false") : QStringLiteral("true")) +
                 QStringLiteral(" muted=false");
  return lines;
}

QCoro::Task<void> CallService::_afterConnected() { co_await setSpeakerQuietly(true); }

// Accepts hex digits in groups of 8-4-4-4-12, in either case. Ids made by startCall() have this
// form; the id of an incoming call is handed in and may not.
bool CallService::_isReportableCallId(const QString& callId) {
  static const QRegularExpression pattern(QStringLiteral(
      "^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$"));
  return pattern.match(callId).hasMatch();
}

// Has to run before the next set-up clears _quality; _cleanupRtc does not touch it. With no
// measurement at all nothing is sent; otherwise the missing ones go as null.
void CallService::_reportQuality(const QString& callId) {
  if (!_quality.hasAny() || !_isReportableCallId(callId)) return;
  auto value = [](const auto& measurement) {
    return measurement ? QJsonValue(*measurement) : QJsonValue();
  };
  OrderedJson body;
  body.add(QStringLiteral("rtt_ms"), value(_quality.rttMs));
  body.add(QStringLiteral("jitter_ms"), value(_quality.jitterMs));
  body.add(QStringLiteral("loss_pct"), value(_quality.lossPct));
  body.add(QStringLiteral("bytes_sent"), value(_quality.bytesSent));
  body.add(QStringLiteral("bytes_recv"), value(_quality.bytesRecv));
  const QString path = QStringLiteral("/api/chat/calls/") + enc(callId) + QStringLiteral("/quality");
  auto task = postQuietly(path, body, sessionToken());  // not awaited
}

// Releases the media and leaves _state, _phase and _quality to the caller; works without a peer
// too. It does not stop the statistics timer: _endByRemote and _teardown do that first. _pc is
// emptied before the close starts, so reports caused by closing are ignored.
void CallService::_cleanupRtc() {
  _relayTimer.stop();
  _relaySwitched = false;
  if (_pc) {
    const int pc = *std::exchange(_pc, std::nullopt);
    auto task = closeQuietly(pc);  // not awaited
  }
  _connectTimer.stop();
  _watchTimer.stop();
  _watch = Watch::none;
  _remoteStream.reset();
  _pcState.clear();
  // Coroutines that noted the old value stop at their next check.
  ++_mediaGeneration;
  _applyingOffer = false;
  _heldCandidates.clear();
}

}  // namespace zr
