/*
 * Turns peer connection operations into channel calls and plug-in events into Qt signals. Requests
 * go through _call(), mostly with a map started by peerArgs(), and the answer is converted to the
 * type the caller expects. The peer id from createPeer() ties it all together: later requests for
 * that peer carry it, and so does each signal. Channel exceptions pass through to the awaiting
 * caller.
 */
#include "platform/webrtc.h"

#include "engine/method_channel.h"

#include <limits>

namespace zr {

namespace {

// One key for both directions: requests write the peer id under it and the event handler reads it
// back.
const QString kPc = QStringLiteral("pc");

QVariantMap peerArgs(int pc) {
  QVariantMap args;
  args.insert(kPc, pc);
  return args;
}

// An answer that is not a map, or lacks a key, gives empty strings and no error.
WebRtc::Description toDescription(const QVariant& value) {
  const QVariantMap map = value.toMap();
  return {map.value(QStringLiteral("type")).toString(),
          map.value(QStringLiteral("sdp")).toString()};
}

}  // namespace

// Never deleted, so the event handler's captured `this` stays valid until the program ends.
WebRtc* WebRtc::instance() {
  static WebRtc* facade = new WebRtc;
  return facade;
}

WebRtc::WebRtc() {
  MethodChannel(eventChannelName)
      .setMethodCallHandler([this](const MethodCall& call, MethodResult result) {
        const QVariantMap args = call.arguments.toMap();
        const int pc = args.value(kPc).toInt();
        const QString& m = call.method;
        // Answered before the name is looked at, so slots cannot hold up the reply and an unknown
        // event is accepted silently.
        result.success();
        if (m == QLatin1String("iceCandidate")) {
          const QVariant mid = args.value(QStringLiteral("sdpMid"));
          // A candidate may have no sdpMid, which differs from an empty one. The flag carries that
          // difference through the signal, and addIceCandidate() takes the same flag for the way
          // back.
          const bool hasMid = mid.isValid() && !mid.isNull();
          emit iceCandidate(pc, args.value(QStringLiteral("candidate")).toString(),
                            hasMid ? mid.toString() : QString(), hasMid,
                            args.value(QStringLiteral("sdpMLineIndex")).toInt());
        } else if (m == QLatin1String("track")) {
          emit track(pc, args.value(QStringLiteral("streamId")).toString());
        } else if (m == QLatin1String("connectionState")) {
          emit connectionState(pc, args.value(QStringLiteral("state")).toString());
        }
      });
}

// The parameters are taken by value so that they live in the coroutine while it is suspended, even
// after the caller's own maps are gone.
QCoro::Task<QVariant> WebRtc::_call(QString method, QVariantMap arguments) {
  const QVariant argument(arguments);
  const MethodChannel channel(channelName);
  const QVariant answer = co_await channel.invokeMethod(method, argument);
  co_return answer;
}

QCoro::Task<int> WebRtc::createPeer(QVariantMap configuration, bool muted) {
  QVariantMap args = configuration;
  // This replaces any "muted" entry in the configuration, so the parameter decides.
  args.insert(QStringLiteral("muted"), muted);
  const QVariant answer = co_await _call(QStringLiteral("createPeer"), args);
  co_return answer.toInt();
}

QCoro::Task<WebRtc::Description> WebRtc::createOffer(int pc, bool iceRestart) {
  QVariantMap args = peerArgs(pc);
  // For example, peer 3 with a restart sends {"pc": 3, "iceRestart": true}.
  args.insert(QStringLiteral("iceRestart"), iceRestart);
  const QVariant answer = co_await _call(QStringLiteral("createOffer"), args);
  co_return toDescription(answer);
}

QCoro::Task<WebRtc::Description> WebRtc::createAnswer(int pc) {
  const QVariant answer = co_await _call(QStringLiteral("createAnswer"), peerArgs(pc));
  co_return toDescription(answer);
}

QCoro::Task<void> WebRtc::setLocalDescription(int pc, Description description) {
  QVariantMap args = peerArgs(pc);
  args.insert(QStringLiteral("type"), description.type);
  args.insert(QStringLiteral("sdp"), description.sdp);
  co_await _call(QStringLiteral("setLocalDescription"), args);
}

QCoro::Task<void> WebRtc::setRemoteDescription(int pc, Description description) {
  QVariantMap args = peerArgs(pc);
  args.insert(QStringLiteral("type"), description.type);
  args.insert(QStringLiteral("sdp"), description.sdp);
  co_await _call(QStringLiteral("setRemoteDescription"), args);
}

QCoro::Task<void> WebRtc::addIceCandidate(int pc, QString candidate, QString sdpMid,
                                          bool hasSdpMid, int sdpMLineIndex) {
  QVariantMap args = peerArgs(pc);
  args.insert(QStringLiteral("candidate"), candidate);
  // Without the flag a null goes out, whatever text sdpMid holds.
  args.insert(QStringLiteral("sdpMid"), hasSdpMid ? QVariant(sdpMid) : QVariant());
  args.insert(QStringLiteral("sdpMLineIndex"), sdpMLineIndex);
  co_await _call(QStringLiteral("addIceCandidate"), args);
}

QCoro::Task<void> WebRtc::setMuted(int pc, bool muted) {
  QVariantMap args = peerArgs(pc);
  args.insert(QStringLiteral("muted"), muted);
  co_await _call(QStringLiteral("setMuted"), args);
}

QCoro::Task<void> WebRtc::setMaxBitrate(int pc, int bitsPerSecond) {
  QVariantMap args = peerArgs(pc);
  // Sent as given, in bits per second: 32000 means 32 kbit/s.
  args.insert(QStringLiteral("bitrate"), bitsPerSecond);
  co_await _call(QStringLiteral("setMaxBitrate"), args);
}

QCoro::Task<QVariantList> WebRtc::getStats(int pc) {
  const QVariant answer = co_await _call(QStringLiteral("getStats"), peerArgs(pc));
  // An answer that is not a list reads as an empty list.
  co_return answer.toList();
}

QCoro::Task<double> WebRtc::playoutLevel(int pc) {
  const QVariant answer = co_await _call(QStringLiteral("playoutLevel"), peerArgs(pc));
  bool ok = false;
  const double level = answer.toDouble(&ok);
  // A missing or non-numeric level counts as silence. Returning 0 would be wrong, because 0 dB is
  // a loud level on this scale.
  co_return ok ? level : -std::numeric_limits<double>::infinity();
}

QCoro::Task<void> WebRtc::close(int pc) {
  co_await _call(QStringLiteral("close"), peerArgs(pc));
}

QCoro::Task<void> WebRtc::setSpeaker(bool on) {
  QVariantMap args;
  args.insert(QStringLiteral("on"), on);
  co_await _call(QStringLiteral("setSpeaker"), args);
}

// The answer's value is dropped; what counts is when it arrives, or the exception that comes in
// its place.
QCoro::Task<void> WebRtc::prepare() {
  QCoro::Task<QVariant> answer = _call(QStringLiteral("prepare"), QVariantMap());
  co_await std::move(answer);
}

QCoro::Task<QVariantMap> WebRtc::status() {
  const QVariant answer = co_await _call(QStringLiteral("status"), {});
  co_return answer.toMap();
}

}  // namespace zr
