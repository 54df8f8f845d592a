// A recording stand-in for the WebRTC plug-in on "zr/webrtc": it logs every
// call in arrival order and answers it as the plug-in would (peer ids count
// up from 1, offers and answers carry made-up SDP texts naming their peer),
// can fail or hold a method, and raises the plug-in's events (connection
// state, local candidates, remote tracks) on "zr/webrtc/events".
#pragma once

#include "engine/method_channel.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

namespace zr::test {

class FakeWebRtc {
 public:
  struct Call {
    QString method;
    QVariantMap args;
    int pc() const { return args.value(QStringLiteral("pc")).toInt(); }
  };

  FakeWebRtc() = default;
  FakeWebRtc(const FakeWebRtc&) = delete;
  FakeWebRtc& operator=(const FakeWebRtc&) = delete;
  ~FakeWebRtc() { uninstall(); }

  void install();
  void uninstall();
  // Forgets the log and every script; open peers stay.
  void reset();

  // The method answers with this error code ("microphone", "peer", "sdp"...).
  void fail(const QString& method, const QString& code = QStringLiteral("failed"));
  // Calls of the method wait until release() (then answered as usual).
  void hold(const QString& method);
  void release();
  int heldCount() const { return int(_pending.size()); }

  // The answer of getStats.
  QVariantList stats;

  QList<Call> calls;
  QList<Call> callsOf(const QString& method) const;
  // The methods called, in order ("createPeer", "createOffer", ...).
  QStringList methods() const;
  // Peers made and not closed yet.
  QSet<int> openPeers;
  int lastPeer() const { return _nextPeer - 1; }

  // Events of the plug-in.
  void raiseState(int pc, const QString& state);
  void raiseCandidate(int pc, const QString& candidate, const QVariant& sdpMid, int sdpMLineIndex);
  void raiseTrack(int pc, const QString& streamId);

 private:
  void handle(const MethodCall& call, MethodResult result);
  void answer(const Call& call, const MethodResult& result);
  void raise(const QString& method, const QVariantMap& args);

  bool _installed = false;
  int _nextPeer = 1;
  int _sdpCount = 0;
  QHash<QString, QString> _failures;
  QSet<QString> _held;
  QList<QPair<Call, MethodResult>> _pending;
};

}  // namespace zr::test
