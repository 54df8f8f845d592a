/*
 * Answers method calls on one channel from memory and sends events on another. An incoming call is
 * logged first, then either parked or answered at once; parked calls get their answers later, on
 * release. Answers come from the scripted errors or from a per-method table that shares the set of
 * open peers and two counters. Events go the opposite way, through a coroutine nobody waits for.
 */
#include "fake_webrtc.h"

#include <utility>

namespace zr::test {

namespace {
const QString kChannel = QStringLiteral("zr/webrtc");
const QString kEvents = QStringLiteral("zr/webrtc/events");

// The arguments are taken by value because the coroutine can still be suspended after its caller
// has returned; references could dangle by then. Errors from the call are swallowed, so raising an
// event does not report whether a handler took it.
QCoro::Task<void> deliver(QString method, QVariantMap args) {
  const MethodChannel channel(kEvents);
  const QVariant argument(args);
  try {
    co_await channel.invokeMethod(method, argument);
  } catch (...) {
  }
}
}  // namespace

void FakeWebRtc::install() {
  _installed = true;
  // The handler captures this, so the object must not go away while it is registered; the
  // destructor calls uninstall() for that reason.
  MethodChannel(kChannel).setMethodCallHandler(
      [this](const MethodCall& call, MethodResult result) { handle(call, std::move(result)); });
}

void FakeWebRtc::uninstall() {
  // Without this guard, destroying an instance that was never installed would clear a handler that
  // another instance had registered.
  if (!_installed) return;
  MethodChannel(kChannel).setMethodCallHandler({});
  _installed = false;
}

void FakeWebRtc::reset() {
  calls.clear();
  stats.clear();
  _failures.clear();
  _held.clear();
  // Held calls are dropped here without an answer. The peer and SDP counters run on, so later ids
  // don't repeat earlier ones.
  _pending.clear();
}

void FakeWebRtc::fail(const QString& method, const QString& code) { _failures.insert(method, code); }
void FakeWebRtc::hold(const QString& method) { _held.insert(method); }

void FakeWebRtc::release() {
  _held.clear();
  // The list is moved out before any answer is sent, and the holds are already lifted, so a call
  // that arrives during the loop is answered directly and cannot alter the list being walked.
  const auto pending = std::exchange(_pending, {});
  for (const auto& [call, result] : pending) answer(call, result);
}

QList<FakeWebRtc::Call> FakeWebRtc::callsOf(const QString& method) const {
  QList<Call> out;
  for (const Call& c : calls)
    if (c.method == method) out << c;
  return out;
}

QStringList FakeWebRtc::methods() const {
  QStringList out;
  for (const Call& c : calls) out << c.method;
  return out;
}

void FakeWebRtc::handle(const MethodCall& call, MethodResult result) {
  const Call c{call.method, call.arguments.toMap()};
  // Logged before the hold check, so a held call already shows up in the log while it waits.
  calls << c;
  if (_held.contains(c.method)) {
    _pending << qMakePair(c, result);
    return;
  }
  answer(c, result);
}

void FakeWebRtc::answer(const Call& c, const MethodResult& result) {
  // Failures are looked up when the answer is given, so one scripted while a call is held still
  // applies on release. A failing createPeer uses up no id, and a failing close leaves its peer
  // open.
  if (auto it = _failures.constFind(c.method); it != _failures.constEnd()) {
    result.error(*it, QStringLiteral("scripted failure"));
    return;
  }
  const QString& m = c.method;
  if (m == QLatin1String("createPeer")) {
    const int pc = _nextPeer++;
    openPeers.insert(pc);
    result.success(pc);
  } else if (m == QLatin1String("createOffer")) {
    // The SDP counter is shared by offers and answers of all peers, which keeps every text
    // distinct: a first offer on peer 1 reads "v=0 offer pc1 #1", and an ICE restart right after
    // it "v=0 offer pc1 #2 restart".
    const bool restart = c.args.value(QStringLiteral("iceRestart")).toBool();
    result.success(QVariantMap{
        {QStringLiteral("type"), QStringLiteral("offer")},
        {QStringLiteral("sdp"), QStringLiteral("v=0 offer pc%1 #%2%3")
                                    .arg(c.pc())
                                    .arg(++_sdpCount)
                                    .arg(restart ? QStringLiteral(" restart") : QString())}});
  } else if (m == QLatin1String("createAnswer")) {
    result.success(QVariantMap{
        {QStringLiteral("type"), QStringLiteral("answer")},
        {QStringLiteral("sdp"), QStringLiteral("v=0 answer pc%1 #%2").arg(c.pc()).arg(++_sdpCount)}});
  } else if (m == QLatin1String("getStats")) {
    result.success(stats);
  } else if (m == QLatin1String("close")) {
    openPeers.remove(c.pc());
    result.success();
  } else if (m == QLatin1String("status")) {
    result.success(QVariantMap{{QStringLiteral("pipelines"), int(openPeers.size())},
                               {QStringLiteral("captures"), int(openPeers.size())}});
  } else if (m == QLatin1String("playoutLevel")) {
    result.success(-20.0);
  } else {
    result.success();
  }
}

void FakeWebRtc::raise(const QString& method, const QVariantMap& args) {
  // The task is dropped on return; a QCoro task starts running at once and carries on without its
  // handle.
  auto task = deliver(method, args);
}

void FakeWebRtc::raiseState(int pc, const QString& state) {
  raise(QStringLiteral("connectionState"),
        QVariantMap{{QStringLiteral("pc"), pc}, {QStringLiteral("state"), state}});
}

void FakeWebRtc::raiseCandidate(int pc, const QString& candidate, const QVariant& sdpMid,
                                int sdpMLineIndex) {
  raise(QStringLiteral("iceCandidate"), QVariantMap{{QStringLiteral("pc"), pc},
                                                    {QStringLiteral("candidate"), candidate},
                                                    {QStringLiteral("sdpMid"), sdpMid},
                                                    {QStringLiteral("sdpMLineIndex"), sdpMLineIndex}});
}

void FakeWebRtc::raiseTrack(int pc, const QString& streamId) {
  raise(QStringLiteral("track"),
        QVariantMap{{QStringLiteral("pc"), pc}, {QStringLiteral("streamId"), streamId}});
}

}  // namespace zr::test
