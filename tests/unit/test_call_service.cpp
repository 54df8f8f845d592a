// The call engine against the fake back-end's event sockets and a recording
// WebRTC plug-in: the app is user 1 ("alice"); the test plays the other
// party (user 2, "bob"; user 3, "carol") on its own socket and raises the
// plug-in's connection states. Every transition and timer of a call runs as
// a row of steps on a shortened second; a row checks the frames the app
// sent for the call, the phases it went through, the notice and the end
// reason. Then the exact frames, the media steps, the ICE servers, the
// statistics, the quality report and the engine's guards.
#include "fake_backend.h"
#include "fake_messenger.h"
#include "fake_secure_store.h"
#include "fake_webrtc.h"
#include "services/account/auth_store.h"
#include "services/call/call_service.h"
#include "core/settings.h"
#include "core/tr.h"
#include "services/chat/chat_ws.h"
#include "session_fixture.h"
#include "test_util.h"
#include "testing/call_service_testing.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QJsonDocument>
#include <QUuid>
#include <QWebSocket>
#include <QtTest>

#include <memory>

using namespace zr;
using namespace zr::test;

namespace {

// Each token is used twice: addUser registers it with the fake back-end, and the log-in or a
// socket address presents it again. Alice's also comes back as the bearer header of the TURN
// request, so a changed value must reach every use.
const QString kAliceToken = QStringLiteral("tok-alice");
const QString kBobToken = QStringLiteral("tok-bob");
const QString kCarolToken = QStringLiteral("tok-carol");
// The microphone texts differ by side: a failed startCall shows the long one, a failed accept the
// short one. They are spelt out here, unlike the other notices and reasons, which the rows look up
// with zr::tr.
const QString kMicCaller = QStringLiteral("无法访问麦克风：请在浏览器/系统里允许麦克风权限后重试");
const QString kMicCallee = QStringLiteral("无法访问麦克风");
const QString kNoAnswer = QStringLiteral("对方无应答");

// The engine is one object for the whole process, so a call, a shortened second or a notice left
// by one case is still there in the next; init() puts these back.
CallService& engine() { return CallService::instance(); }

QString text(const QJsonObject& o) {
  return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// A user's own event socket to the fake back-end.
class Party {
 public:
  // The handler is connected before the socket is opened, so the first frame cannot slip past it.
  // Opening is asynchronous: the method returns before the handshake is done, which is why
  // initTestCase waits for the open sockets before any row sends.
  void open(const QString& wsBase, const QString& token) {
    QObject::connect(&socket, &QWebSocket::textMessageReceived, &socket, [this](const QString& t) {
      const QJsonObject o = QJsonDocument::fromJson(t.toUtf8()).object();
      if (o.value("type") != QJsonValue("ping")) received << o;
    });
    socket.open(QUrl(wsBase + "/api/chat/ws?token=" + token));
  }
  void send(const QJsonObject& frame) { socket.sendTextMessage(text(frame)); }
  // Filters by call id and keeps the order of arrival, so frames left over from another call do
  // not disturb a count.
  QList<QJsonObject> ofCall(const QString& callId) const {
    QList<QJsonObject> out;
    for (const QJsonObject& o : received)
      if (o.value("call_id").toString() == callId) out << o;
    return out;
  }
  QWebSocket socket;
  QList<QJsonObject> received;
};

// The word "type" occurs at three depths: the frame is a call_signal, its data is an sdp, and the
// sdp inside is an offer. The addressee is fixed to user 1, so the frame only suits a party that
// calls the app.
QJsonObject offerSignal(const QString& callId, const QString& sdp) {
  return {{"type", "call_signal"},
          {"call_id", callId},
          {"to_user_id", 1},
          {"data", QJsonObject{{"type", "sdp"}, {"sdp", QJsonObject{{"type", "offer"}, {"sdp", sdp}}}}}};
}

}  // namespace

class TestCallService : public QObject {
  Q_OBJECT

  FakeBackend server;
  FakeMessenger messenger;
  FakeSecureStore secure;
  FakeWebRtc rtc;
  std::unique_ptr<TempDataDir> data;
  Party bob, carol;
  QString callId;  // the call of the running row
  // The lists below are filled by the handlers that initTestCase connects once; init() empties
  // them before each row, after the previous call has been hung up.
  QStringList phases;
  QStringList notices;
  QStringList endReasons;
  // Names of phases at whose change the engine's state did not agree with the phase. A row passes
  // only with this list empty.
  QStringList phaseOrderFaults;
  // Copy of the second length given to the engine, so that a pause step shrinks by the same factor
  // as the engine's timers.
  int secondMs = 1000;

  // The app's frames of a call, as sent: "type" and, for a signal, the kind
  // of its data ("call_signal:offer", "call_signal:candidate").
  QStringList sentKinds(const QString& id) const {
    // Reduces each frame to one word so that a row can list them. A call_signal whose data is
    // {"type":"sdp","sdp":{"type":"offer"}} becomes "call_signal:offer", while one with data type
    // "candidate" becomes "call_signal:candidate". Frames of the other users share the same record
    // and are skipped by sender.
    QStringList out;
    for (const auto& f : messenger.callFrames) {
      if (f.from != 1) continue;
      const QJsonObject o = f.json();
      if (o.value("call_id").toString() != id) continue;
      QString kind = o.value("type").toString();
      if (kind == QLatin1String("call_signal")) {
        const QJsonObject d = o.value("data").toObject();
        kind += ":" + (d.value("type") == QJsonValue("sdp") ? d.value("sdp").toObject().value("type").toString()
                                                            : d.value("type").toString());
      }
      out << kind;
    }
    return out;
  }
  QStringList sentTexts(const QString& id) const {
    // Keeps the text exactly as it arrived. Parsing and writing it again would lose the key order,
    // because QJsonObject sorts its keys, and the order is part of what the exact-frame cases
    // check.
    QStringList out;
    for (const auto& f : messenger.callFrames)
      if (f.from == 1 && f.json().value("call_id").toString() == id) out << f.text;
    return out;
  }
  QString phaseName() const { return callPhaseName(engine().phase().value()); }
  // Looks at the phase of the moment, not at the recorded trail. A phase that has already been
  // left is not found, so a row should wait for a short phase right after the step that causes it.
  bool waitPhase(const QString& name, int timeoutMs = 10000) {
    return waitUntil([&] { return phaseName() == name; }, timeoutMs);
  }
  // Gives -1 while the engine holds no peer, which is before the media are set up and again after
  // the call's end. Callers that need the id later must save it while the call is alive.
  int pc() const { return CallService::Testing::peer(engine()).value_or(-1); }
  // The shell's part: an invitation rings the engine.
  void ring(const QString& id, Party& from) {
    // The invitation takes the full way: the party's socket, the back-end, the app's event socket,
    // then the handler from initTestCase that calls ringIncoming. It has not arrived when this
    // returns, so callers wait for a phase or a frame.
    from.send({{"type", "call_invite"}, {"call_id", id}, {"to_user_id", 1}});
  }

 private slots:
  // The order matters: the server runs before its address goes into the environment, the users
  // exist before the log-in, and the recording handlers are connected before the app's event
  // socket opens, so no transition goes unrecorded.
  void initTestCase() {
    data = std::make_unique<TempDataDir>();
    secure.install();
    rtc.install();
    QVERIFY(server.start());
    messenger.attach(server);
    qputenv("ZR_BACKEND_URL", server.baseUrl().toUtf8());
    messenger.addUser(1, "alice", {}, kAliceToken);
    messenger.addUser(2, "bob", {}, kBobToken);
    messenger.addUser(3, "carol", {}, kCarolToken);
    messenger.makeFriends(1, 2);
    messenger.makeFriends(1, 3);
    QVERIFY(logIn(server, kAliceToken, 1, "alice"));
    // The engine does not pick up invitations from the event socket in this test; this handler
    // hands them over. Without it no ring() would ever lead to the incoming phase.
    QObject::connect(&ChatWs::instance(), &ChatWs::events, &engine(), [](const QJsonObject& e) {
      if (e.value("type") != QJsonValue("call_invite")) return;
      const QJsonObject from = e.value("from_user").toObject();
      engine().ringIncoming(e.value("call_id").toString(), from.value("id").toInteger(),
                            from.value("username").toString());
    });
    // Runs on every phase change and records the trail that the rows compare, so a phase that
    // lasts a moment is still seen even when no step waits for it.
    QObject::connect(&engine().phase(), &CallPhaseValue::changed, this, [this] {
      const CallPhase p = engine().phase().value();
      phases << callPhaseName(p);
      // An idle phase must go with an empty state, and another phase with a state that holds the
      // same phase. For example, if the phase turned "ended" while the state still said
      // "connected", "ended" would be noted as a fault.
      const auto& s = engine().state().value();
      // The state is always written first.
      if ((p == CallPhase::idle) != !s.has_value() || (s && s->phase != p))
        phaseOrderFaults << callPhaseName(p);
      if (p == CallPhase::ended && s) endReasons << s->endReason.value_or("<none>");
    });
    // Clearing the notice also raises this signal, and that must not count as a notice shown to
    // the user; the empty value is therefore skipped.
    QObject::connect(&engine().notice(), &CallNoticeValue::changed, this, [this] {
      if (engine().notice().value()) notices << *engine().notice().value();
    });
    ChatWs::instance().connect();
    bob.open(server.wsBaseUrl(), kBobToken);
    carol.open(server.wsBaseUrl(), kCarolToken);
    // A frame for a party whose socket is not yet open would not reach it, so the first row may
    // start only when the three users have one socket each.
    QVERIFY(waitUntil([&] {
      return messenger.openSockets(1) == 1 && messenger.openSockets(2) == 1 &&
             messenger.openSockets(3) == 1;
    }));
  }

  // Ends the previous row's call first and clears the records afterwards. The hang-up itself adds
  // a phase and sends frames, so clearing earlier would leave them in the next row's lists.
  void init() {
    CallService::Testing::setSecondMs(engine(), 1000);
    if (engine().state().value()) engine().hangup();
    QVERIFY(waitPhase("idle"));
    QTest::qWait(20);  // frames of the previous case still on the way
    // Drops the recorded plug-in calls. It must come after the old call is gone, since the release
    // of its peer is recorded as well.
    rtc.reset();
    messenger.callFrames.clear();
    messenger.qualityReports.clear();
    messenger.dropFirstSessionCandidates = false;
    // An empty list makes the STUN entry the only ICE server unless a case provides its own.
    messenger.turnServers = QJsonObject{{"servers", QJsonArray()}};
    messenger.turnServersStatus = 200;
    server.clearRequests();
    bob.received.clear();
    carol.received.clear();
    engine().notice().setValue(std::nullopt);
    phases.clear();
    notices.clear();
    endReasons.clear();
    phaseOrderFaults.clear();
    callId.clear();
    secondMs = 1000;
    // A case that closes the event socket may fail before it opens it again. Reconnecting here
    // keeps that failure from spreading to the cases after it.
    if (!ChatWs::instance().connected()) {
      ChatWs::instance().connect();
      QVERIFY(waitUntil([&] { return messenger.openSockets(1) == 1; }));
    }
  }

  void cleanupTestCase() {
    // The hang-up comes before the disconnect because its call_end needs an open event socket.
    if (engine().state().value()) engine().hangup();
    ChatWs::instance().disconnect();
  }

  // ---------------------------------------------------------------------
  // Every transition and timer, one row each. Steps:
  //   call / ring / accept / reject / hangup / mute   this side (user 1)
  //   peer:<type>      bob sends that control frame for the call
  //   peer:offer       bob sends an offer signal
  //   peer:answer      bob answers (after the app's offer)
  //   server:<type>[:<reason>]  the back-end pushes that event (reason "-": none)
  //   pc:<state>       the plug-in reports a connection state of the call's peer
  //   fail:<method>    the plug-in refuses that method from now on
  //   wait:<phase>     until the phase is reached
  //   wait:restart     until an ICE-restart offer was made
  //   pause:<seconds>  lets that much (shortened) time pass
  void transitions_data() {
    QTest::addColumn<int>("second");  // ms per second of the call timers
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("frames");
    QTest::addColumn<QString>("phaseTrail");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<QString>("endReason");

    // A null string compares equal to an empty one, so it stands for "no notice" and "no end
    // reason".
    const QString none;
    // Steps and frames are split at spaces, so a single step cannot contain one. Empty parts are
    // skipped: without that, a row that expects no frames would expect one empty name and fail.
    auto row = [](const char* name, int second, const char* steps, const char* frames,
                  const char* trail, const QString& notice, const QString& reason) {
      QTest::newRow(name) << second << QString(steps).split(' ', Qt::SkipEmptyParts)
                          << QString(frames).split(' ', Qt::SkipEmptyParts) << QString(trail)
                          << notice << reason;
    };
    // From no call.
    row("startCall", 1000, "call", "call_invite", "outgoing", none, none);
    row("ringIncoming", 1000, "ring", "", "incoming", none, none);
    // From outgoing.
    row("accepted, offer sent", 1000, "call peer:call_accept wait:connecting",
        "call_invite call_signal:offer", "outgoing connecting", none, none);
    // The failure is armed before the call, but startCall makes no offer and still succeeds. It
    // bites at bob's acceptance: the app sends call_end and drops to idle with a notice, without
    // passing through connecting or ended.
    row("accepted, offer fails", 1000, "fail:createOffer call peer:call_accept wait:idle",
        "call_invite call_end", "outgoing idle", zr::tr("call_failed_to_start"), none);
    // At 20 ms to the second the 45 s take 900 ms. The caller's timeout leads straight to idle and
    // shows a notice, while the callee's ring timeout goes through ended with a reason.
    row("no answer in 45 s", 20, "call wait:idle", "call_invite call_cancel", "outgoing idle",
        kNoAnswer, none);
    // The same reject() sends call_cancel for an outgoing call and call_reject for an incoming
    // one. hangup() on an outgoing call sends call_end instead.
    row("caller cancels", 1000, "call reject", "call_invite call_cancel", "outgoing idle", none,
        none);
    // A connection that fails by itself ends the call locally: no frame goes to the other party.
    row("outgoing, connection failed", 1000, "call pc:failed wait:ended", "call_invite",
        "outgoing ended", none, zr::tr("call_conn_lost"));
    // From incoming.
    row("accept, media up", 1000, "ring accept", "call_accept", "incoming", none, none);
    // The refused peer means the call is never accepted, so call_end is the only frame and
    // call_accept is absent.
    row("accept, media fail", 1000, "fail:createPeer ring accept wait:idle", "call_end",
        "incoming idle", kMicCallee, none);
    // Accepting leaves the phase at incoming; connecting is reached when the caller's offer has
    // been answered.
    row("offer answered", 1000, "ring accept peer:offer wait:connecting",
        "call_accept call_signal:answer", "incoming connecting", none, none);
    row("ring timer fires", 20, "ring wait:ended wait:idle", "call_reject", "incoming ended idle",
        none, zr::tr("call_no_answer"));
    // Accepting does not stop the ring timer. If the caller sends no offer, the timer still fires,
    // and a call_reject follows the call_accept that was already sent.
    row("ring timer after accept without offer", 20, "ring accept wait:ended wait:idle",
        "call_accept call_reject", "incoming ended idle", none, zr::tr("call_no_answer"));
    row("callee declines", 1000, "ring reject", "call_reject", "incoming idle", none, none);
    row("incoming, connection failed", 1000, "ring accept pc:failed wait:ended", "call_accept",
        "incoming ended", none, zr::tr("call_conn_lost"));
    // From connecting.
    row("connected", 1000, "ring accept peer:offer wait:connecting pc:connected wait:connected",
        "call_accept call_signal:answer", "incoming connecting connected", none, none);
    // Six seconds at 50 ms are 300 ms. With no connection by then the caller makes a second offer
    // from a new peer. The phase stays connecting, so the trail names it once although two offers
    // went out.
    row("relay switch at 6 s", 50,
        "call peer:call_accept wait:connecting wait:offers2 hangup",
        "call_invite call_signal:offer call_signal:offer call_end",
        "outgoing connecting idle", none, none);
    // The timeout tells the other party nothing: the answer is the last frame. At 20 ms to the
    // second the ended phase then clears after 40 ms, which the second wait follows.
    row("connect timer fires", 20, "ring accept peer:offer wait:ended wait:idle",
        "call_accept call_signal:answer", "incoming connecting ended idle", none,
        zr::tr("call_conn_timeout"));
    // The reason depends on the phase in which the connection failed. Here no audio path was ever
    // found, while a failure in the outgoing, incoming or connected phase is reported as a lost
    // connection.
    row("connecting, connection failed", 1000,
        "ring accept peer:offer wait:connecting pc:failed wait:ended",
        "call_accept call_signal:answer", "incoming connecting ended", none,
        zr::tr("call_no_audio_path"));
    // From connected.
    const char* connected = "ring accept peer:offer wait:connecting pc:connected wait:connected";
    // These rows reach connected as the callee, so the app has answered bob's offer before the
    // row's own steps begin. An offer in their frames is therefore an ICE restart that the app
    // started. None of them expects a notice.
    auto connectedRow = [&](const char* name, int second, const QString& more, const char* frames,
                            const char* trail, const QString& reason) {
      const QString steps = QString(connected) + " " + more;
      QTest::newRow(name) << second << steps.split(' ', Qt::SkipEmptyParts)
                          << QString(frames).split(' ', Qt::SkipEmptyParts) << QString(trail)
                          << QString() << reason;
    };
    connectedRow("failed: one restart", 1000, "pc:failed wait:restart",
                 "call_accept call_signal:answer call_signal:offer",
                 "incoming connecting connected", none);
    // Four seconds at 50 ms are 200 ms. A disconnected state may heal by itself, so the engine
    // waits before it offers a restart, and the phase remains connected throughout.
    connectedRow("disconnected for 4 s: restart", 50, "pc:disconnected wait:restart pc:connected",
                 "call_accept call_signal:answer call_signal:offer",
                 "incoming connecting connected", none);
    // The pause is 400 ms, twice the time after which a restart would have been offered. The
    // absence of an offer shows that coming back stopped the wait.
    connectedRow("disconnected and back within 4 s", 50,
                 "pc:disconnected pc:connected pause:8",
                 "call_accept call_signal:answer", "incoming connecting connected", none);
    // The restart is tried once for a failure: the second failed state, with the connection not
    // back in between, ends the call.
    connectedRow("failed after the restart", 1000, "pc:failed wait:restart pc:failed wait:ended",
                 "call_accept call_signal:answer call_signal:offer",
                 "incoming connecting connected ended", zr::tr("call_conn_lost"));
    // The callee has used createAnswer up to here, so arming createOffer affects the restart and
    // nothing before it. The refused offer is not sent, and the call ends at once instead of
    // waiting for a recovery.
    connectedRow("restart offer fails", 1000, "fail:createOffer pc:failed wait:ended",
                 "call_accept call_signal:answer", "incoming connecting connected ended",
                 zr::tr("call_conn_lost"));
    // Twelve seconds at 50 ms are 600 ms, counted from the restart. After them the call is ended,
    // and 100 ms later, the 2 s of ended, it is idle.
    connectedRow("not back 12 s after the restart", 50,
                 "pc:failed wait:restart wait:ended wait:idle",
                 "call_accept call_signal:answer call_signal:offer",
                 "incoming connecting connected ended idle", zr::tr("call_conn_lost"));
    // The pause of 1000 ms is longer than the 600 ms allowed after a restart. A call still
    // connected then shows that the recovery cancelled the deadline.
    connectedRow("back after the restart", 50, "pc:failed wait:restart pc:connected pause:20",
                 "call_accept call_signal:answer call_signal:offer",
                 "incoming connecting connected", none);
    // Remote ends, in any phase.
    row("peer rejects", 1000, "call peer:call_reject wait:ended", "call_invite",
        "outgoing ended", none, zr::tr("call_rejected"));
    row("peer cancels", 1000, "ring peer:call_cancel wait:ended", "", "incoming ended", none,
        zr::tr("call_canceled_by_peer"));
    row("peer ends", 1000, "ring accept peer:offer wait:connecting peer:call_end wait:ended",
        "call_accept call_signal:answer", "incoming connecting ended", none,
        zr::tr("call_ended_peer"));
    // The pushed event names no sender; the call id alone ties it to the call.
    row("unavailable", 1000, "call server:call_unavailable wait:ended", "call_invite",
        "outgoing ended", none, zr::tr("call_peer_offline"));
    row("error rate_limited", 1000, "call server:call_error:rate_limited wait:ended",
        "call_invite", "outgoing ended", none, zr::tr("call_err_too_frequent"));
    row("error not_friend", 1000, "call server:call_error:not_friend wait:ended", "call_invite",
        "outgoing ended", none, zr::tr("call_err_not_friend"));
    // A reason without a text of its own falls back to the general one, and so does an event
    // without a reason in the next row.
    row("error other", 1000, "call server:call_error:boom wait:ended", "call_invite",
        "outgoing ended", none, zr::tr("call_failed_to_start"));
    row("error without reason", 1000, "call server:call_error:- wait:ended", "call_invite",
        "outgoing ended", none, zr::tr("call_failed_to_start"));
    // Hang-up in any phase, and the 2 seconds of ended.
    row("hangup outgoing", 1000, "call hangup", "call_invite call_end", "outgoing idle", none,
        none);
    row("hangup connected", 1000,
        "ring accept peer:offer wait:connecting pc:connected wait:connected hangup",
        "call_accept call_signal:answer call_end", "incoming connecting connected idle", none,
        none);
    // Closing the ended display early still sends call_end, although bob has already rejected the
    // call. The later reject row shows the same for call_reject after a cancel.
    row("hangup during ended", 1000, "call peer:call_reject wait:ended hangup",
        "call_invite call_end", "outgoing ended idle", none, zr::tr("call_rejected"));
    row("ended clears after 2 s", 20, "call peer:call_reject wait:ended wait:idle",
        "call_invite", "outgoing ended idle", none, zr::tr("call_rejected"));
    row("reject during ended", 1000, "ring peer:call_cancel wait:ended reject",
        "call_reject", "incoming ended idle", none, zr::tr("call_canceled_by_peer"));
  }

  void transitions() {
    QFETCH(int, second);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, frames);
    QFETCH(QString, phaseTrail);
    QFETCH(QString, notice);
    QFETCH(QString, endReason);
    // The length is set before the first step, since the steps start the timers that must run on
    // it.
    CallService::Testing::setSecondMs(engine(), second);
    secondMs = second;
    for (const QString& step : steps) {
      const QStringList p = step.split(':');
      const QString& verb = p[0];
      if (verb == "call") {
        // startCall is awaited to its end, so the peer exists and the invitation has been handed
        // over when the next step runs. The engine makes the call id itself, and it can be read
        // from the state afterwards.
        QVERIFY(await(engine().startCall(2, "bob")));
        callId = engine().state().value()->callId;
      } else if (verb == "ring") {
        // For an incoming call the id comes from the caller, so the test makes it, in the form
        // without braces.
        callId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        ring(callId, bob);
        QVERIFY(waitPhase("incoming"));
      } else if (verb == "accept") {
        // The wait covers the media set-up, so a following pc step finds a peer. The outcome is
        // not checked here because in some rows the set-up is meant to fail.
        await(engine().accept());
      } else if (verb == "reject") {
        engine().reject();
      } else if (verb == "hangup") {
        engine().hangup();
      } else if (verb == "peer" && p[1] == "offer") {
        // This branch must stand before the general peer branch, which would send a control frame
        // of type "offer". The special waits below come before the general wait for the same
        // reason: it would take their word for a phase name.
        bob.send(offerSignal(callId, "v=0 bob offer"));
      } else if (verb == "peer") {
        bob.send({{"type", p[1]}, {"call_id", callId}, {"to_user_id", 1}});
      } else if (verb == "server") {
        // The event is built without from_user and pushed straight to the app. A "-" as the reason
        // leaves the field out, which differs from sending an empty one.
        QJsonObject event{{"type", p[1]}, {"call_id", callId}};
        if (p.size() > 2 && p[2] != "-") event.insert("reason", p[2]);
        messenger.pushTo(1, event);
      } else if (verb == "pc") {
        // A state can be raised only for a peer that exists; without this check a row that lost
        // its peer would go on with the id -1.
        QVERIFY(pc() > 0);
        rtc.raiseState(pc(), p[1]);
      } else if (verb == "fail") {
        // The error code matters for createPeer: "microphone" leads to the notices about the
        // microphone.
        rtc.fail(p[1], p[1] == "createPeer" ? "microphone" : "failed");
      } else if (verb == "wait" && p[1] == "restart") {
        // Until the restart offer went out.
        QVERIFY(waitUntil([&] {
          // An ICE-restart offer has the same kind as a first offer, so the kinds cannot tell them
          // apart. The search is for a description whose text ends in " restart", right before the
          // closing quote.
          for (const QString& t : sentTexts(callId))
            if (t.contains(" restart\"")) return true;
          return false;
        }));
      } else if (verb == "wait" && p[1] == "offers2") {
        QVERIFY(waitUntil([&] { return sentKinds(callId).count("call_signal:offer") == 2; }));
      } else if (verb == "wait") {
        QVERIFY2(waitPhase(p[1]), qPrintable(step + " in " + phaseName()));
      } else if (verb == "pause") {
        // Counted in shortened seconds: pause:8 on a 50 ms second waits 400 ms.
        QTest::qWait(p[1].toInt() * secondMs);
      } else {
        // A misspelt step fails the row; skipping it would leave the row checking less than it
        // says.
        QFAIL(qPrintable("unknown step " + step));
      }
    }
    QVERIFY(!callId.isEmpty());
    // The engine has moved on before its frames have crossed the socket, so the record is given up
    // to 3 s to fill. The result is ignored on purpose: the comparison after it fails with both
    // lists in the message.
    waitUntil([&] { return sentKinds(callId) == frames; }, 3000);
    QCOMPARE(sentKinds(callId), frames);
    // Joined to one string, the comparison covers the order and repeats too: a phase entered twice
    // would show up twice.
    QCOMPARE(phases.join(' '), phaseTrail);
    QCOMPARE(notices.join('|'), notice);
    QCOMPARE(endReasons.join('|'), endReason.isEmpty() ? QString() : endReason);
    QVERIFY2(phaseOrderFaults.isEmpty(), qPrintable(phaseOrderFaults.join(' ')));
    // Whatever happened, a call that is gone left no peer open.
    if (phaseName() == "idle" || phaseName() == "ended")
      QVERIFY(waitUntil([&] { return rtc.openPeers.isEmpty(); }));
  }

  // ---------------------------------------------------------------------
  // Exact frames.

  void invitesAndAcceptsAreWrittenInOrder() {
    // The third argument is a conversation id; it comes back as the last field of the invitation.
    QVERIFY(await(engine().startCall(2, "bob", 7)));
    const QString id = engine().state().value()->callId;
    QVERIFY(QUuid::fromString(id).version() == QUuid::Random && !id.startsWith('{'));
    QVERIFY(waitUntil([&] { return sentTexts(id).size() == 1; }));
    // The text is compared, not the parsed object, which fixes the key order: type, call_id,
    // to_user_id, then the rest.
    QCOMPARE(sentTexts(id).at(0), QString(R"({"type":"call_invite","call_id":"%1","to_user_id":2,"conversation_id":7})").arg(id));
    // bob hears it with its sender.
    QVERIFY(waitUntil([&] { return bob.ofCall(id).size() == 1; }));
    QCOMPARE(bob.ofCall(id).at(0).value("from_user").toObject().value("id").toInteger(), 1);
    QCOMPARE(messenger.callStatus(id), QString("ringing"));
    // The offer after bob's acceptance, then a local candidate.
    bob.send({{"type", "call_accept"}, {"call_id", id}, {"to_user_id", 1}});
    // The offer has been made when connecting is reached, so the candidates raised next are sent
    // after it and the positions in the list are known.
    QVERIFY(waitPhase("connecting"));
    rtc.raiseCandidate(pc(), "candidate:1 1 UDP 2015363327 127.0.0.1 40000 typ host", "0", 0);
    // An absent sdpMid must be written as null, not left out and not as an empty string.
    rtc.raiseCandidate(pc(), "candidate:2 1 UDP 2015363327 127.0.0.1 40001 typ host", QVariant(), 1);
    rtc.raiseCandidate(pc(), "", "0", 0);  // no text: nothing is sent
    // Four frames are the invitation, the offer and two candidates. The short wait that follows
    // gives a wrongly sent empty candidate time to arrive before the count is checked again.
    QVERIFY(waitUntil([&] { return sentTexts(id).size() == 4; }));
    QTest::qWait(50);
    const QStringList texts = sentTexts(id);
    QCOMPARE(texts.size(), 4);
    // The fake plug-in writes the peer's id into its description, so this also proves that the
    // offer came from the peer the engine holds. The call id fills the first marker, the peer id
    // the second.
    QCOMPARE(texts.at(1), QString(R"({"type":"call_signal","call_id":"%1","to_user_id":2,"data":{"type":"sdp","sdp":{"type":"offer","sdp":"v=0 offer pc%2 #1"}}})").arg(id).arg(pc()));
    QCOMPARE(texts.at(2), QString(R"({"type":"call_signal","call_id":"%1","to_user_id":2,"data":{"type":"candidate","candidate":{"candidate":"candidate:1 1 UDP 2015363327 127.0.0.1 40000 typ host","sdpMid":"0","sdpMLineIndex":0}}})").arg(id));
    QCOMPARE(texts.at(3), QString(R"({"type":"call_signal","call_id":"%1","to_user_id":2,"data":{"type":"candidate","candidate":{"candidate":"candidate:2 1 UDP 2015363327 127.0.0.1 40001 typ host","sdpMid":null,"sdpMLineIndex":1}}})").arg(id));
    // The answer is applied to the call's peer.
    bob.send({{"type", "call_signal"}, {"call_id", id}, {"to_user_id", 1},
              {"data", QJsonObject{{"type", "sdp"}, {"sdp", QJsonObject{{"type", "answer"}, {"sdp", "v=0 bob answer"}}}}}});
    // The app made the offer in this call, so the one remote description it applies is the answer.
    QVERIFY(waitUntil([&] { return rtc.callsOf("setRemoteDescription").size() == 1; }));
    const auto remote = rtc.callsOf("setRemoteDescription").at(0);
    QCOMPARE(remote.pc(), pc());
    QCOMPARE(remote.args.value("type").toString(), QString("answer"));
    QCOMPARE(remote.args.value("sdp").toString(), QString("v=0 bob answer"));
    engine().hangup();
    QVERIFY(waitUntil([&] { return sentTexts(id).size() == 5; }));
    QCOMPARE(sentTexts(id).at(4), QString(R"({"type":"call_end","call_id":"%1","to_user_id":2})").arg(id));
  }

  void calleeFramesGoToTheCaller() {
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    ring(id, carol);
    QVERIFY(waitPhase("incoming"));
    const CallState s = *engine().state().value();
    // Carol calls here, not bob, so the 3 in the state and in the frames must come from the
    // invitation and cannot be a leftover of the usual user 2.
    QCOMPARE(s.toUserId, 3);
    QCOMPARE(s.username, QString("carol"));
    // A fresh call is unmuted with the speaker on, and has neither a start time nor an end reason.
    // The start time appears with the connection, not with the acceptance.
    QVERIFY(!s.muted && s.speakerOn && !s.startedAt && !s.endReason);
    await(engine().accept());
    QVERIFY(waitUntil([&] { return sentTexts(id).size() == 1; }));
    QCOMPARE(sentTexts(id).at(0), QString(R"({"type":"call_accept","call_id":"%1","to_user_id":3})").arg(id));
    QCOMPARE(messenger.callStatus(id), QString("answered"));
    carol.send(offerSignal(id, "v=0 carol offer"));
    QVERIFY(waitPhase("connecting"));
    QVERIFY(waitUntil([&] { return sentTexts(id).size() == 2; }));
    QCOMPARE(sentTexts(id).at(1), QString(R"({"type":"call_signal","call_id":"%1","to_user_id":3,"data":{"type":"sdp","sdp":{"type":"answer","sdp":"v=0 answer pc%2 #1"}}})").arg(id).arg(pc()));
    // Offer applied, answer made and set, in that order, on the one peer.
    QCOMPARE(rtc.methods(), QStringList({"createPeer", "setMaxBitrate", "setRemoteDescription",
                                         "createAnswer", "setLocalDescription"}));
    // The limit is set on the new peer before any description is applied to it.
    QCOMPARE(rtc.callsOf("setMaxBitrate").at(0).args.value("bitrate").toInt(), 32000);
    rtc.raiseState(pc(), "connected");
    QVERIFY(waitPhase("connected"));
    QVERIFY(engine().state().value()->startedAt.has_value());
    // Speaker on at connection; statistics start at once.
    QVERIFY(waitUntil([&] { return rtc.callsOf("getStats").size() == 1; }));
    QCOMPARE(rtc.callsOf("setSpeaker").size(), 1);
    QCOMPARE(rtc.callsOf("setSpeaker").at(0).args.value("on").toBool(), true);
  }

  // ---------------------------------------------------------------------
  // Refusals and the notices.

  void startCallRefusals() {
    // Busy: a call exists.
    ring(QUuid::createUuid().toString(QUuid::WithoutBraces), carol);
    QVERIFY(waitPhase("incoming"));
    QVERIFY(!await(engine().startCall(2, "bob")));
    QCOMPARE(notices, QStringList{zr::tr("call_err_busy")});
    // The ringing call must be gone before the next attempt, which would otherwise be refused as
    // busy again and not reach the check of the socket.
    engine().reject();
    // The event socket is closed: nothing is sent, nothing is set up.
    ChatWs::instance().disconnect();
    // Empties the plug-in's record, so that an empty list below speaks for this attempt alone.
    rtc.reset();
    QVERIFY(!await(engine().startCall(2, "bob")));
    QCOMPARE(notices.last(), zr::tr("call_err_network"));
    QVERIFY(rtc.calls.isEmpty());
    QVERIFY(!engine().state().value());
    // The socket must be open again for the last attempt to get as far as the microphone; a closed
    // one is refused before any media are touched.
    ChatWs::instance().connect();
    QVERIFY(waitUntil([&] { return messenger.openSockets(1) == 1; }));
    // No microphone.
    rtc.fail("createPeer", "microphone");
    QVERIFY(!await(engine().startCall(2, "bob")));
    QCOMPARE(notices.last(), kMicCaller);
    QVERIFY(!engine().state().value());
    QCOMPARE(phaseName(), QString("idle"));
  }

  void serverRefusalsEndTheCall() {
    // Not friends: the back-end answers "call_error" "not_friend"; nobody
    // listening: "call_unavailable".
    messenger.addUser(4, "dave", {}, "tok-dave");
    // startCall returns true although the call is refused: it reports that the invitation was
    // placed, and the back-end's answer arrives later as an event that ends the call.
    QVERIFY(await(engine().startCall(4, "dave")));
    QVERIFY(waitPhase("ended"));
    QCOMPARE(engine().state().value()->endReason.value(), zr::tr("call_err_not_friend"));
    // Leaves the ended phase, so that the second attempt is not refused as busy. Dave is made a
    // friend next but has no open socket, which turns the refusal into "unavailable".
    engine().hangup();
    messenger.makeFriends(1, 4);
    QVERIFY(await(engine().startCall(4, "dave")));
    const QString id = engine().state().value()->callId;
    QVERIFY(waitPhase("ended"));
    QCOMPARE(engine().state().value()->endReason.value(), zr::tr("call_peer_offline"));
    QCOMPARE(messenger.callStatus(id), QString("missed"));
  }

  // ---------------------------------------------------------------------
  // Guards the engine keeps.

  void secondInviteLeavesTheRingingCallAlone() {
    // At 30 ms to the second the wait of 600 ms is 20 s of ringing. The second invitation then
    // arrives in the middle of the first call's ring time and must neither replace that call nor
    // stop its timer.
    CallService::Testing::setSecondMs(engine(), 30);
    const QString first = QUuid::createUuid().toString(QUuid::WithoutBraces);
    ring(first, bob);
    QVERIFY(waitPhase("incoming"));
    QTest::qWait(20 * 30);  // part of the ring time passes
    const QString second = QUuid::createUuid().toString(QUuid::WithoutBraces);
    ring(second, carol);
    QVERIFY(waitUntil([&] { return sentTexts(second).size() == 1; }));
    // The refusal carries the second call's id and goes to carol, while the state keeps the first
    // call.
    QCOMPARE(sentTexts(second).at(0), QString(R"({"type":"call_reject","call_id":"%1","to_user_id":3})").arg(second));
    QCOMPARE(engine().state().value()->callId, first);
    // The first call's ring timer still runs out.
    QVERIFY(waitPhase("ended"));
    QCOMPARE(engine().state().value()->callId, first);
    QCOMPARE(engine().state().value()->endReason.value(), zr::tr("call_no_answer"));
    QCOMPARE(sentKinds(first), QStringList{"call_reject"});
  }

  void duplicateInviteIsIgnored() {
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    ring(id, bob);
    QVERIFY(waitPhase("incoming"));
    ring(id, bob);
    const QString marker = QUuid::createUuid().toString(QUuid::WithoutBraces);
    ring(marker, carol);  // handled after the duplicate
    // A duplicate produces no frame that could be waited for. The refusal of the marker, sent
    // because a call is already ringing, is the sign that the engine has got past it.
    QVERIFY(waitUntil([&] { return sentKinds(marker) == QStringList{"call_reject"}; }));
    QCOMPARE(sentKinds(id), QStringList());
    QCOMPARE(phases, QStringList{"incoming"});
  }

  void eventsOfAnotherSenderOrCallAreDropped_data() {
    QTest::addColumn<QJsonValue>("fromUser");
    QTest::addColumn<bool>("sameCall");
    // Says whether the engine acts on the event. A sender that is missing or has no id is
    // accepted, because the call id already matches; a sender with another id is turned away, and
    // so is another call's id.
    QTest::addColumn<bool>("taken");
    QTest::newRow("the other party") << QJsonValue(QJsonObject{{"id", 2}}) << true << true;
    QTest::newRow("id as text") << QJsonValue(QJsonObject{{"id", "2"}}) << true << true;
    // A default QJsonValue is null, not undefined, so the event carries "from_user":null.
    QTest::newRow("no sender") << QJsonValue() << true << true;
    QTest::newRow("sender without id") << QJsonValue(QJsonObject{{"username", "x"}}) << true << true;
    QTest::newRow("someone else") << QJsonValue(QJsonObject{{"id", 3}}) << true << false;
    QTest::newRow("a late end of another call") << QJsonValue() << false << false;
  }
  void eventsOfAnotherSenderOrCallAreDropped() {
    QFETCH(QJsonValue, fromUser);
    QFETCH(bool, sameCall);
    QFETCH(bool, taken);
    QVERIFY(await(engine().startCall(2, "bob")));
    const QString id = engine().state().value()->callId;
    QJsonObject event{{"type", "call_end"}, {"call_id", sameCall ? id : "other"}};
    if (!fromUser.isUndefined()) event.insert("from_user", fromUser);
    // A dropped event leaves no trace, so a marker is pushed down the same socket behind it. Once
    // the marker has been heard, the event before it has been delivered and the phase can be
    // judged.
    QSignalSpy heard(&ChatWs::instance(), &ChatWs::events);
    messenger.pushTo(1, event);
    messenger.pushTo(1, QJsonObject{{"type", "marker"}});
    QVERIFY(waitUntil([&] {
      for (const auto& args : heard)
        if (args.at(0).toJsonObject().value("type") == QJsonValue("marker")) return true;
      return false;
    }));
    QCOMPARE(phaseName(), QString(taken ? "ended" : "outgoing"));
  }

  void busyWhileTheFirstSetUpRuns() {
    // The fake suspends createPeer until release(), which keeps the first startCall in the middle
    // of its set-up for as long as the test needs.
    rtc.hold("createPeer");
    bool first = false, firstDone = false;
    // The captures of a coroutine lambda live in the lambda object, not in the coroutine's frame.
    // It is therefore kept in a named variable, as is the task; calling a temporary lambda would
    // leave dangling references at the first suspension.
    auto starter = [&]() -> QCoro::Task<void> {
      first = co_await engine().startCall(2, "bob");
      firstDone = true;
    };
    auto starting = starter();
    QVERIFY(waitUntil([&] { return rtc.heldCount() == 1; }));
    // The half-finished call already counts as a call: another outgoing one is refused with a
    // notice, and an invitation is answered with call_reject.
    QVERIFY(!await(engine().startCall(3, "carol")));
    QCOMPARE(notices, QStringList{zr::tr("call_err_busy")});
    const QString invite = QUuid::createUuid().toString(QUuid::WithoutBraces);
    ring(invite, carol);
    QVERIFY(waitUntil([&] { return sentKinds(invite) == QStringList{"call_reject"}; }));
    rtc.release();
    QVERIFY(waitUntil([&] { return firstDone; }));
    QVERIFY(first);
    QCOMPARE(rtc.callsOf("createPeer").size(), 1);
    QCOMPARE(phaseName(), QString("outgoing"));
  }

  // The call is outgoing from the start, while its media are set up; ended
  // meanwhile, it invites nobody and keeps no media.
  void outgoingDuringTheSetUp() {
    rtc.hold("createPeer");
    // Starts as true, so that the false checked at the end must have come from startCall.
    bool placed = true, done = false;
    auto starter = [&]() -> QCoro::Task<void> {
      placed = co_await engine().startCall(2, "bob");
      done = true;
    };
    // A QCoro task runs at once up to its first suspension, so the phase can be checked on the
    // next line without a wait.
    auto starting = starter();
    QCOMPARE(phaseName(), QString("outgoing"));
    const QString id = engine().state().value()->callId;
    QVERIFY(waitUntil([&] { return rtc.heldCount() == 1; }));
    // The invitation is sent after the media are ready, so bob is not rung for a call that may
    // still fail.
    QVERIFY(sentKinds(id).isEmpty());
    // Hanging up before the invitation was sent sends no call_end either; the empty list at the
    // end covers both frames.
    engine().hangup();
    QCOMPARE(phaseName(), QString("idle"));
    rtc.release();
    QVERIFY(waitUntil([&] { return done; }));
    QVERIFY(!placed);
    // The peer is created after the call is gone, and the resumed startCall has to close it, since
    // no call is left to do so.
    QVERIFY(waitUntil([&] { return rtc.openPeers.isEmpty(); }));
    QVERIFY(!engine().state().value());
    // The socket keeps its order: once the next call's invitation is in,
    // a frame of the first would be too.
    QVERIFY(await(engine().startCall(2, "bob")));
    const QString next = engine().state().value()->callId;
    QVERIFY(waitUntil([&] { return sentKinds(next) == QStringList{"call_invite"}; }));
    QCOMPARE(sentKinds(id), QStringList{});
  }

  void setUpFinishingAfterTheEndReleasesAll() {
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    ring(id, bob);
    QVERIFY(waitPhase("incoming"));
    rtc.hold("createPeer");
    bool done = false;
    auto acceptor = [&]() -> QCoro::Task<void> {
      co_await engine().accept();
      done = true;
    };
    auto accepting = acceptor();
    QVERIFY(waitUntil([&] { return rtc.heldCount() == 1; }));
    await(engine().accept());  // a second accept does nothing meanwhile
    QCOMPARE(rtc.callsOf("createPeer").size(), 1);
    // Bob cancels while the app's accept is still suspended in createPeer, so the call ends before
    // its media exist.
    bob.send({{"type", "call_cancel"}, {"call_id", id}, {"to_user_id", 1}});
    QVERIFY(waitPhase("ended"));
    rtc.release();
    QVERIFY(waitUntil([&] { return done; }));
    QVERIFY(waitUntil([&] { return rtc.openPeers.isEmpty(); }));
    // The late peer is closed once, and the engine does not keep it. No call_accept goes out,
    // because accept sends it after the set-up and finds the call over.
    QCOMPARE(rtc.callsOf("close").size(), 1);
    QVERIFY(!CallService::Testing::peer(engine()));
    QTest::qWait(50);
    QCOMPARE(sentKinds(id), QStringList());
    QCOMPARE(phaseName(), QString("ended"));
  }

  void candidatesWaitForTheOfferBeingApplied() {
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    ring(id, bob);
    QVERIFY(waitPhase("incoming"));
    await(engine().accept());
    // The offer stays half applied until release(). The two candidates that follow must be kept by
    // the engine in the meantime and passed on in their order of arrival.
    rtc.hold("setRemoteDescription");
    bob.send(offerSignal(id, "v=0 bob offer"));
    auto candidate = [&](const QString& c) {
      bob.send({{"type", "call_signal"}, {"call_id", id}, {"to_user_id", 1},
                {"data", QJsonObject{{"type", "candidate"},
                                     {"candidate", QJsonObject{{"candidate", c}, {"sdpMid", "0"}, {"sdpMLineIndex", 0}}}}}});
    };
    candidate("c1");
    candidate("c2");
    QVERIFY(waitUntil([&] { return rtc.heldCount() == 1; }));
    // Gives both candidates time to arrive, so that the zero below means they were held back and
    // not that they were still on the way.
    QTest::qWait(50);
    QCOMPARE(rtc.callsOf("addIceCandidate").size(), 0);
    rtc.release();
    QVERIFY(waitUntil([&] { return rtc.callsOf("addIceCandidate").size() == 2; }));
    const QStringList m = rtc.methods();
    QVERIFY(m.indexOf("setRemoteDescription") < m.indexOf("addIceCandidate"));
    QCOMPARE(rtc.callsOf("addIceCandidate").at(0).args.value("candidate").toString(), QString("c1"));
    QCOMPARE(rtc.callsOf("addIceCandidate").at(1).args.value("candidate").toString(), QString("c2"));
    QVERIFY(waitPhase("connecting"));
    // Later candidates go straight on.
    candidate("c3");
    QVERIFY(waitUntil([&] { return rtc.callsOf("addIceCandidate").size() == 3; }));
  }

  void remoteCandidatesAreReadLeniently_data() {
    QTest::addColumn<QJsonValue>("data");
    // Written as candidate|sdpMid|index. An index sent as text is read as a number, a missing one
    // counts as 0, and 2.9 is cut to 2. A null sdpMid stays null.
    QTest::addColumn<QString>("added");  // "" when nothing is added
    auto cand = [](const QJsonObject& inner) { return QJsonValue(QJsonObject{{"type", "candidate"}, {"candidate", inner}}); };
    QTest::newRow("index as text") << cand({{"candidate", "c"}, {"sdpMid", "0"}, {"sdpMLineIndex", "1"}}) << "c|0|1";
    QTest::newRow("index missing") << cand({{"candidate", "c"}, {"sdpMid", "a"}}) << "c|a|0";
    QTest::newRow("index real") << cand({{"candidate", "c"}, {"sdpMid", "0"}, {"sdpMLineIndex", 2.9}}) << "c|0|2";
    QTest::newRow("mid null") << cand({{"candidate", "c"}, {"sdpMid", QJsonValue()}, {"sdpMLineIndex", 0}}) << "c|<null>|0";
    QTest::newRow("candidate not an object") << QJsonValue(QJsonObject{{"type", "candidate"}, {"candidate", "c"}}) << "";
    QTest::newRow("sdp not an object") << QJsonValue(QJsonObject{{"type", "sdp"}, {"sdp", "v=0"}}) << "";
    QTest::newRow("sdp without text") << QJsonValue(QJsonObject{{"type", "sdp"}, {"sdp", QJsonObject{{"type", "offer"}}}}) << "";
    QTest::newRow("data not an object") << QJsonValue("x") << "";
    QTest::newRow("unknown type") << QJsonValue(QJsonObject{{"type", "bye"}}) << "";
  }
  void remoteCandidatesAreReadLeniently() {
    QFETCH(QJsonValue, data);
    QFETCH(QString, added);
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    ring(id, bob);
    QVERIFY(waitPhase("incoming"));
    await(engine().accept());
    // Marks the end of the set-up calls made by accept, so that only what the frame under test
    // causes is looked at.
    const int before = int(rtc.calls.size());
    bob.send({{"type", "call_signal"}, {"call_id", id}, {"to_user_id", 1}, {"data", data}});
    // No offer is sent in this case, yet the candidates reach the plug-in: the engine holds them
    // back only while a remote description is being applied. The marker follows on the same socket
    // and shows that the frame before it has been handled.
    bob.send({{"type", "call_signal"}, {"call_id", id}, {"to_user_id", 1},
              {"data", QJsonObject{{"type", "candidate"}, {"candidate", QJsonObject{{"candidate", "marker"}}}}}});
    QVERIFY(waitUntil([&] {
      for (const auto& c : rtc.callsOf("addIceCandidate"))
        if (c.args.value("candidate") == "marker") return true;
      return false;
    }));
    QStringList seen;
    for (const auto& c : rtc.calls.mid(before)) {
      if (c.args.value("candidate") == "marker") break;
      // Another plug-in call before the marker fails the row. This covers the malformed sdp rows,
      // where a setRemoteDescription would be wrong although no candidate was added.
      QVERIFY2(c.method == "addIceCandidate", qPrintable(c.method));
      const QVariant mid = c.args.value("sdpMid");
      seen << QStringList{c.args.value("candidate").toString(), mid.isNull() ? "<null>" : mid.toString(),
                          QString::number(c.args.value("sdpMLineIndex").toInt())}.join('|');
    }
    QCOMPARE(seen.join(','), added);
    QCOMPARE(phaseName(), QString("incoming"));
  }

  // ---------------------------------------------------------------------
  // Media: ICE servers, relay switch, mute and speaker, statistics, report.

  void iceConfiguration_data() {
    QTest::addColumn<QJsonValue>("turn");
    QTest::addColumn<bool>("relay");
    QTest::addColumn<QString>("expected");
    const auto parse = [](const char* j) { return QJsonDocument::fromJson(j).object(); };
    // The null value stands for a fetch without a result: the STUN entry remains on its own. It
    // stays first when TURN entries follow.
    QTest::newRow("no answer") << QJsonValue() << false << R"({"iceServers":[{"urls":"stun:h:3478"}]})";
    QTest::newRow("relay only") << QJsonValue() << true << R"({"iceServers":[{"urls":"stun:h:3478"}],"iceTransportPolicy":"relay"})";
    QTest::newRow("entries in order") << QJsonValue(parse(R"({"servers":[{"urls":"turn:a:3478","username":"u","credential":"p"},{"urls":["turns:b:5349","turn:b:3478?transport=tcp"]}]})")) << false
        << R"({"iceServers":[{"urls":"stun:h:3478"},{"credential":"p","urls":"turn:a:3478","username":"u"},{"urls":["turns:b:5349","turn:b:3478?transport=tcp"]}]})";
    // Numbers, strings and entries without usable urls are passed over one by one; the good entry
    // behind them is still taken.
    QTest::newRow("unusable elements skipped") << QJsonValue(parse(R"({"servers":[5,"x",{"username":"u"},{"urls":null},{"urls":"turn:c"}]})")) << false
        << R"({"iceServers":[{"urls":"stun:h:3478"},{"urls":"turn:c"}]})";
    QTest::newRow("servers not a list") << QJsonValue(parse(R"({"servers":{"urls":"turn:a"}})")) << false << R"({"iceServers":[{"urls":"stun:h:3478"}]})";
    QTest::newRow("only what was given") << QJsonValue(parse(R"({"servers":[{"urls":"turn:a","credential":"p"}]})")) << false
        << R"({"iceServers":[{"urls":"stun:h:3478"},{"credential":"p","urls":"turn:a"}]})";
  }
  void iceConfiguration() {
    QFETCH(QJsonValue, turn);
    QFETCH(bool, relay);
    QFETCH(QString, expected);
    const QVariantMap config = CallService::Testing::iceConfiguration("stun:h:3478", turn, relay);
    // QJsonObject sorts its keys, so the expected texts list credential before urls and username
    // whatever order the answer had.
    QCOMPARE(QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(config)).toJson(QJsonDocument::Compact)), expected);
  }

  void stunDefaultIsTheBackEndHost() {
    // Removes a value that the machine may have set, so that the host comes from the back-end
    // address. The next case spells out the same default in its expected server list.
    qunsetenv("ZR_STUN_SERVER");
    QCOMPARE(Settings::stunServer(), QString("stun:127.0.0.1:3478"));
  }

  void peersGetTheServersOfEachFetchAndTheRelaySwitchIsRelayOnly() {
    // Puts the relay switch at 300 ms. Bob accepts but sends no answer, so the call stays in
    // connecting until then.
    CallService::Testing::setSecondMs(engine(), 50);
    messenger.turnServers = QJsonObject{{"servers", QJsonArray{QJsonObject{{"urls", "turn:127.0.0.1:3478"}, {"username", "u"}, {"credential", "s3cret"}}}}};
    QVERIFY(await(engine().startCall(2, "bob")));
    const QString id = engine().state().value()->callId;
    // Saved now, because pc() names the new peer after the switch.
    const int first = pc();
    bob.send({{"type", "call_accept"}, {"call_id", id}, {"to_user_id", 1}});
    QVERIFY(waitUntil([&] { return rtc.callsOf("createPeer").size() == 2 && sentKinds(id).count("call_signal:offer") == 2; }));
    const auto peers = rtc.callsOf("createPeer");
    // The first peer has no iceTransportPolicy, so it may use direct paths; the second one is
    // limited to the relay but gets the same two servers.
    QCOMPARE(QJsonDocument(QJsonObject::fromVariantMap(peers.at(0).args)).toJson(QJsonDocument::Compact),
             QByteArray(R"({"iceServers":[{"urls":"stun:127.0.0.1:3478"},{"credential":"s3cret","urls":"turn:127.0.0.1:3478","username":"u"}],"muted":false})"));
    QCOMPARE(peers.at(1).args.value("iceTransportPolicy").toString(), QString("relay"));
    QCOMPARE(peers.at(1).args.value("iceServers").toList().size(), 2);
    // The list is fetched for each peer, with the session token.
    const auto gets = server.requests("GET", "/api/chat/turn-servers");
    QCOMPARE(gets.size(), 2);
    QCOMPARE(gets.at(0).header("Authorization"), QByteArray("Bearer ") + kAliceToken.toUtf8());
    // The first peer was closed before the second was made; the offer is the new peer's.
    const QStringList m = rtc.methods();
    // The calls are compared by their last occurrence, which for createPeer is the relay-only
    // peer.
    QVERIFY(m.lastIndexOf("close") < m.lastIndexOf("createPeer"));
    QCOMPARE(rtc.callsOf("close").at(0).pc(), first);
    QVERIFY(pc() != first);
    QVERIFY(sentTexts(id).last().contains(QString("offer pc%1").arg(pc())));
    // The callee answers the relay-only offer; the switch happens once.
    QTest::qWait(6 * 50 * 2);
    // The wait before this is 600 ms, twice the time to a switch, so a repeated one would have
    // made a third peer by now.
    QCOMPARE(rtc.callsOf("createPeer").size(), 2);
  }

  void turnFailureKeepsTheStunEntry_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QJsonValue>("answer");
    // The body would be usable, but the status decides: with a 500 its servers are ignored.
    QTest::newRow("server error") << 500 << QJsonValue(QJsonObject{{"servers", QJsonArray{QJsonObject{{"urls", "turn:x"}}}}});
    QTest::newRow("a list, not an object") << 200 << QJsonValue(QJsonArray{QJsonObject{{"urls", "turn:x"}}});
    QTest::newRow("servers of no use") << 200 << QJsonValue(QJsonObject{{"servers", "turn:x"}});
  }
  void turnFailureKeepsTheStunEntry() {
    QFETCH(int, status);
    QFETCH(QJsonValue, answer);
    messenger.turnServersStatus = status;
    messenger.turnServers = answer;
    QVERIFY(await(engine().startCall(2, "bob")));
    // One request shows that a failed fetch is not repeated, and the call is placed all the same.
    QCOMPARE(server.requests("GET", "/api/chat/turn-servers").size(), 1);
    const QVariantList stunOnly{QVariantMap{{"urls", Settings::stunServer()}}};
    QCOMPARE(rtc.callsOf("createPeer").at(0).args.value("iceServers").toList(), stunOnly);
    QCOMPARE(phaseName(), QString("outgoing"));
  }

  void refusedOfferIsSwallowed() {
    // The connect timer, or here the ring timer, decides.
    CallService::Testing::setSecondMs(engine(), 20);
    rtc.fail("setRemoteDescription", "sdp");
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    ring(id, bob);
    QVERIFY(waitPhase("incoming"));
    await(engine().accept());
    bob.send(offerSignal(id, "not an sdp"));
    QVERIFY(waitUntil([&] { return rtc.callsOf("setRemoteDescription").size() == 1; }));
    // The refused offer leaves the phase at incoming, so the ring timer is still running and ends
    // the call with its own reason. No answer is made for the offer.
    QVERIFY(waitPhase("ended"));
    QCOMPARE(rtc.callsOf("createAnswer").size(), 0);
    QCOMPARE(sentKinds(id), QStringList({"call_accept", "call_reject"}));
    QCOMPARE(endReasons, QStringList{zr::tr("call_no_answer")});
  }

  void muteAndSpeaker() {
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    ring(id, bob);
    QVERIFY(waitPhase("incoming"));
    // No media yet: only the flag; the peer made at accept starts muted.
    await(engine().toggleMute());
    // Without a peer the flag is all that changes. accept later passes it to createPeer, so
    // nothing is heard from the microphone between the set-up and a separate mute call.
    QVERIFY(engine().state().value()->muted);
    QVERIFY(rtc.calls.isEmpty());
    await(engine().accept());
    QCOMPARE(rtc.callsOf("createPeer").at(0).args.value("muted").toBool(), true);
    await(engine().toggleMute());
    QVERIFY(!engine().state().value()->muted);
    QCOMPARE(rtc.callsOf("setMuted").size(), 1);
    QCOMPARE(rtc.callsOf("setMuted").at(0).args.value("muted").toBool(), false);
    QCOMPARE(rtc.callsOf("setMuted").at(0).pc(), pc());
    // Speaker switched off by the user: not switched on at connection.
    await(engine().toggleSpeaker());
    QVERIFY(!engine().state().value()->speakerOn);
    // The plug-in is told at once, although the call is not connected yet. At connection the
    // engine leaves the speaker alone, so the count is still 1 further down.
    QCOMPARE(rtc.callsOf("setSpeaker").at(0).args.value("on").toBool(), false);
    bob.send(offerSignal(id, "v=0 bob offer"));
    QVERIFY(waitPhase("connecting"));
    rtc.raiseState(pc(), "connected");
    QVERIFY(waitPhase("connected"));
    QCOMPARE(rtc.callsOf("setSpeaker").size(), 1);
    // Without a call both do nothing.
    engine().hangup();
    // The release of the peer is recorded too; the reset keeps it out of the check that the two
    // toggles do nothing.
    rtc.reset();
    await(engine().toggleMute());
    await(engine().toggleSpeaker());
    QVERIFY(rtc.calls.isEmpty());
  }

  void statistics_data() {
    QTest::addColumn<QVariantList>("reports");
    QTest::addColumn<QString>("expected");  // rtt jitter loss sent recv, "-" for none
    auto m = [](std::initializer_list<std::pair<QString, QVariant>> kv) {
      QVariantMap map;
      for (const auto& [k, v] : kv) map.insert(k, v);
      return QVariant(map);
    };
    QTest::newRow("nothing") << QVariantList{} << "- - - - -";
    // Times arrive in seconds and are rounded to whole milliseconds: 0.0426 gives 43 and 0.0034
    // gives 3. Loss is the lost share of lost plus received: 5 / (5 + 95) is 5 percent.
    QTest::newRow("a full pass") << QVariantList{
        m({{"type", "candidate-pair"}, {"selected", true}, {"currentRoundTripTime", 0.0426}}),
        m({{"type", "inbound-rtp"}, {"kind", "audio"}, {"jitter", 0.0034}, {"packetsLost", 5}, {"packetsReceived", 95}, {"bytesReceived", 12345}}),
        m({{"type", "outbound-rtp"}, {"kind", "audio"}, {"bytesSent", 23456.0}})} << "43 3 5 23456 12345";
    QTest::newRow("nominated pair") << QVariantList{m({{"type", "candidate-pair"}, {"nominated", true}, {"currentRoundTripTime", 0.1}})} << "100 - - - -";
    QTest::newRow("pair neither selected nor nominated") << QVariantList{m({{"type", "candidate-pair"}, {"currentRoundTripTime", 0.1}})} << "- - - - -";
    // With 0 lost and 0 received there is nothing to divide by, so the loss stays unmeasured and
    // is not reported as 0.
    QTest::newRow("no packets counted") << QVariantList{m({{"type", "inbound-rtp"}, {"kind", "audio"}, {"packetsLost", 0}, {"packetsReceived", 0}})} << "- - - - -";
    QTest::newRow("video is not counted") << QVariantList{m({{"type", "inbound-rtp"}, {"kind", "video"}, {"bytesReceived", 9}}), m({{"type", "outbound-rtp"}, {"kind", "video"}, {"bytesSent", 9}})} << "- - - - -";
    // Text and null are not converted, so "0.2" does not count as a round trip. The call frames
    // are read more leniently than this.
    QTest::newRow("values that are not numbers") << QVariantList{
        m({{"type", "candidate-pair"}, {"selected", true}, {"currentRoundTripTime", "0.2"}}),
        m({{"type", "inbound-rtp"}, {"kind", "audio"}, {"jitter", QVariant()}, {"bytesReceived", "7"}})} << "- - - - -";
    QTest::newRow("a later report wins") << QVariantList{
        m({{"type", "outbound-rtp"}, {"kind", "audio"}, {"bytesSent", 1}}),
        m({{"type", "outbound-rtp"}, {"kind", "audio"}, {"bytesSent", 2}})} << "- - - 2 -";
  }
  void statistics() {
    QFETCH(QVariantList, reports);
    QFETCH(QString, expected);
    CallQuality q;
    CallService::Testing::applyStats(reports, q);
    // An empty optional becomes "-", which keeps "not measured" apart from a measured 0.
    auto t = [](const auto& v) { return v ? QString::number(*v) : QString("-"); };
    QCOMPARE(QStringList({t(q.rttMs), t(q.jitterMs), t(q.lossPct), t(q.bytesSent), t(q.bytesRecv)}).join(' '), expected);
    // A pass without values keeps what an earlier one measured.
    CallQuality kept{1, 2, 3.5, 4, 5};
    // The final report relies on this: a last pass without a value must not wipe out what was
    // measured before.
    CallService::Testing::applyStats({}, kept);
    QCOMPARE(kept, (CallQuality{1, 2, 3.5, 4, 5}));
  }

  void statisticsRunWhileConnectedAndAreReportedAtTheEnd() {
    CallService::Testing::setSecondMs(engine(), 20);
    rtc.stats = QVariantList{
        QVariantMap{{"type", "candidate-pair"}, {"selected", true}, {"currentRoundTripTime", 0.05}},
        QVariantMap{{"type", "inbound-rtp"}, {"kind", "audio"}, {"packetsLost", 1}, {"packetsReceived", 3}, {"bytesReceived", 800}}};
    // Uppercase is used on purpose: the id still counts as a call id and must arrive in the report
    // unchanged.
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    ring(id, bob);
    QVERIFY(waitPhase("incoming"));
    await(engine().accept());
    bob.send(offerSignal(id, "v=0 bob offer"));
    QVERIFY(waitPhase("connecting"));
    QCOMPARE(rtc.callsOf("getStats").size(), 0);
    rtc.raiseState(pc(), "connected");
    QVERIFY(waitPhase("connected"));
    // The 10 s interval is 200 ms here, so the third pass comes about 400 ms after the connection.
    QVERIFY(waitUntil([&] { return rtc.callsOf("getStats").size() >= 3; }));  // every 10 s
    engine().hangup();
    // Counted right after the hang-up; the later wait of 600 ms is three intervals long, so a
    // timer still running would raise the number.
    const int sampled = int(rtc.callsOf("getStats").size());
    QVERIFY(waitUntil([&] { return messenger.qualityReports.size() == 1; }));
    QCOMPARE(messenger.qualityReports.at(0).callId, id);
    // The loss is 1 / (1 + 3), 25 percent. Values that were not measured are sent as null and not
    // left out.
    QCOMPARE(messenger.qualityReports.at(0).body, QByteArray(R"({"rtt_ms":50,"jitter_ms":null,"loss_pct":25,"bytes_sent":null,"bytes_recv":800})"));
    QTest::qWait(30 * 20);
    QCOMPARE(rtc.callsOf("getStats").size(), sampled);  // stopped with the call
    // The next call starts with empty measurements: nothing to report.
    QVERIFY(await(engine().startCall(2, "bob")));
    // This call ends before it was ever connected, so it has no values, and no report is sent for
    // it. A second report would mean that the first call's values had been carried over.
    engine().hangup();
    QTest::qWait(100);
    QCOMPARE(messenger.qualityReports.size(), 1);
  }

  void qualityReportOnlyForCallIds_data() {
    QTest::addColumn<QString>("callId");
    QTest::addColumn<bool>("reported");
    QTest::newRow("uuid") << "0f8fad5b-d9cb-469f-a165-70867728950e" << true;
    // The id becomes part of the report's path, so anything but a plain UUID is refused: "../"
    // would change the path, and "?x=1" would add a query.
    QTest::newRow("path") << "../../api/x" << false;
    QTest::newRow("query") << "0f8fad5b-d9cb-469f-a165-70867728950e?x=1" << false;
    QTest::newRow("braces") << "{0f8fad5b-d9cb-469f-a165-70867728950e}" << false;
    QTest::newRow("empty") << "" << false;
  }
  void qualityReportOnlyForCallIds() {
    QFETCH(QString, callId);
    QFETCH(bool, reported);
    QCOMPARE(CallService::Testing::isReportableCallId(callId), reported);
    rtc.stats = QVariantList{QVariantMap{{"type", "outbound-rtp"}, {"kind", "audio"}, {"bytesSent", 10}}};
    messenger.pushTo(1, QJsonObject{{"type", "call_invite"}, {"call_id", callId}, {"from_user", QJsonObject{{"id", 2}, {"username", "bob"}}}});
    QVERIFY(waitPhase("incoming"));
    await(engine().accept());
    bob.send(offerSignal(callId, "v=0 bob offer"));
    QVERIFY(waitPhase("connecting"));
    rtc.raiseState(pc(), "connected");
    QVERIFY(waitPhase("connected"));
    // Without a measurement there is nothing to report, and the rows that expect no report would
    // pass for the wrong reason.
    QVERIFY(waitUntil([&] { return CallService::Testing::measurements(engine()).bytesSent.has_value(); }));
    // Here the other party ends the call, which must lead to a report just as the hang-up by the
    // user does.
    bob.send({{"type", "call_end"}, {"call_id", callId}, {"to_user_id", 1}});
    QVERIFY(waitPhase("ended"));
    // This call's reports only (an earlier row's may still be on its way).
    const auto mine = [&] {
      int n = 0;
      for (const auto& q : messenger.qualityReports) n += q.callId == callId;
      return n;
    };
    if (reported) {
      QVERIFY(waitUntil([&] { return mine() == 1; }));
    } else {
      // A missing report cannot be waited for, so the row allows 200 ms for one to turn up.
      QTest::qWait(200);
      QCOMPARE(mine(), 0);
    }
    for (const auto& r : server.requests())
      if (r.path.contains("quality")) QVERIFY(r.path.startsWith("/api/chat/calls/0f8fad5b-"));
  }

  void connectedAfterTheEndIsIgnored() {
    // A late connection of a released peer does not bring the call back.
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    ring(id, bob);
    QVERIFY(waitPhase("incoming"));
    await(engine().accept());
    // Taken while the call is alive: after the end pc() gives -1, and the late states must be
    // raised for the peer that was released.
    const int peer = pc();
    bob.send({{"type", "call_cancel"}, {"call_id", id}, {"to_user_id", 1}});
    QVERIFY(waitPhase("ended"));
    rtc.raiseState(peer, "connected");
    rtc.raiseState(peer, "failed");
    QTest::qWait(50);
    // Neither state may add a phase: "connected" would revive the call, and "failed" would end it
    // a second time with another reason.
    QCOMPARE(phases, QStringList({"incoming", "ended"}));
    QCOMPARE(endReasons, QStringList{zr::tr("call_canceled_by_peer")});
  }
};

// Runs on a QCoreApplication, which gives the sockets and timers their event loop without needing
// a display.
QTEST_GUILESS_MAIN(TestCallService)
#include "test_call_service.moc"
