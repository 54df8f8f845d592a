// The real WebRTC plug-in in-process, driven through the app's facade: two
// peers, each capturing a live test tone of its own pitch and measuring what
// it plays, signalled to each other directly. They connect on the loopback
// and hear each other; a mute turns the other side silent while packets keep
// flowing; an ICE restart moves both sides to fresh pipelines (same peer
// ids) and the call goes on; a peer that stops sending is reported
// "disconnected"; a capture that cannot start fails with "microphone"; the
// relay-only case connects through a coturn started here. After every close
// the plug-in holds no pipeline and no capture source.
#include "engine/method_channel.h"
#include "engine/plugin_registrar.h"
#include "platform/webrtc.h"
#include "test_util.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>

#include <cmath>
#include <csignal>
#include <map>

extern "C" void ZrWebRtcPluginRegisterWithRegistrar(ZrPluginRegistrarRef registrar);

using namespace zr;
using namespace zr::test;

namespace {

constexpr double kToneDb = -35.0;     // a tone at volume 0.3 is about -13 dB rms
constexpr double kSilenceDb = -70.0;

QByteArray tone(int hz) {
  return "audiotestsrc is-live=true wave=sine volume=0.3 freq=" + QByteArray::number(hz);
}

// Whether a shared library of this name is mapped into the process.
bool mappedLibrary(const char* name) {
  QFile maps(QStringLiteral("/proc/self/maps"));
  if (!maps.open(QIODevice::ReadOnly)) return false;
  const QByteArray text = maps.readAll();
  return text.contains(QByteArray("/") + name);
}

// Forwards each side's candidates to the other, as the event socket would.
class Wire : public QObject {
 public:
  Wire() {
    connect(WebRtc::instance(), &WebRtc::iceCandidate, this,
            [this](int pc, const QString& candidate, const QString& mid, bool hasMid, int index) {
              ++candidates[pc];
              const auto it = partner.find(pc);
              if (it == partner.end()) return;
              forward(it->second, candidate, mid, hasMid, index);
            });
    connect(WebRtc::instance(), &WebRtc::connectionState, this,
            [this](int pc, const QString& state) { states[pc] << state; });
  }

  static QCoro::Task<void> forward(int to, QString candidate, QString mid, bool hasMid, int index) {
    try {
      QCoro::Task<void> add = WebRtc::instance()->addIceCandidate(to, candidate, mid, hasMid, index);
      co_await std::move(add);
    } catch (...) {
    }
  }

  QString last(int pc) const {
    const auto it = states.find(pc);
    return it == states.end() || it->second.isEmpty() ? QString() : it->second.last();
  }

  std::map<int, int> partner;
  std::map<int, QStringList> states;
  std::map<int, int> candidates;
};

int createPeer(QVariantList iceServers, bool relay, bool muted = false) {
  QVariantMap config;
  config.insert(QStringLiteral("iceServers"), iceServers);
  if (relay) config.insert(QStringLiteral("iceTransportPolicy"), QStringLiteral("relay"));
  return await(WebRtc::instance()->createPeer(config, muted));
}

// Offer from `caller`, answer from `callee`.
void negotiate(int caller, int callee, bool iceRestart = false) {
  WebRtc* rtc = WebRtc::instance();
  const WebRtc::Description offer = await(rtc->createOffer(caller, iceRestart));
  QCOMPARE(offer.type, QStringLiteral("offer"));
  await(rtc->setLocalDescription(caller, offer));
  await(rtc->setRemoteDescription(callee, offer));
  const WebRtc::Description answer = await(rtc->createAnswer(callee));
  QCOMPARE(answer.type, QStringLiteral("answer"));
  await(rtc->setLocalDescription(callee, answer));
  await(rtc->setRemoteDescription(caller, answer));
}

double level(int pc) { return await(WebRtc::instance()->playoutLevel(pc)); }

QVariantMap statsOf(int pc, const QString& type) {
  const QVariantList reports = await(WebRtc::instance()->getStats(pc));
  for (const QVariant& v : reports)
    if (v.toMap().value(QStringLiteral("type")).toString() == type) return v.toMap();
  return {};
}

// The local candidate of the selected pair.
QVariantMap selectedLocalCandidate(int pc) {
  const QVariantList reports = await(WebRtc::instance()->getStats(pc));
  QString localId;
  for (const QVariant& v : reports) {
    const QVariantMap r = v.toMap();
    if (r.value(QStringLiteral("type")) == QStringLiteral("candidate-pair") &&
        r.value(QStringLiteral("selected")).toBool())
      localId = r.value(QStringLiteral("localCandidateId")).toString();
  }
  for (const QVariant& v : reports) {
    const QVariantMap r = v.toMap();
    if (!localId.isEmpty() && r.value(QStringLiteral("id")).toString() == localId) return r;
  }
  return {};
}

QVariantMap status() { return await(WebRtc::instance()->status()); }

int freeUdpPort() {
  QUdpSocket socket;
  socket.bind(QHostAddress::LocalHost, 0);
  return socket.localPort();
}

}  // namespace

class TestWebRtcPlugin : public QObject {
  Q_OBJECT

  PluginRegistrar registrar{QStringLiteral("WebRtcPlugin")};

  // Two connected peers with tones of 440 and 660 Hz.
  // (`tones` false: the default devices.)
  std::pair<int, int> connectPair(Wire& wire, QVariantList ice = {}, bool relay = false, bool tones = true) {
    if (tones) qputenv("ZR_CALL_AUDIO_SOURCE", tone(440));
    const int a = createPeer(ice, relay);
    if (tones) qputenv("ZR_CALL_AUDIO_SOURCE", tone(660));
    const int b = createPeer(ice, relay);
    wire.partner[a] = b;
    wire.partner[b] = a;
    negotiate(a, b);
    if (!waitUntil([&] { return wire.last(a) == "connected" && wire.last(b) == "connected"; }, 10000))
      qWarning() << "states" << wire.states[a] << wire.states[b];
    return {a, b};
  }

 private slots:
  void initTestCase() {
    qputenv("ZR_CALL_AUDIO_SINK", "fakesink sync=true");
    qputenv("ZR_CALL_LOOPBACK_ICE", "1");
    ZrWebRtcPluginRegisterWithRegistrar(registrar.ref());
  }

  void cleanup() { QTRY_COMPARE(status(), (QVariantMap{{"pipelines", 0}, {"captures", 0}})); }

  // Registering loads none of the media engine's element libraries (every
  // start of the app registers the plug-in); "prepare" loads them and
  // answers once they are in, and again at once.
  void mediaIsPreparedOnlyWhenAsked() {
    QTest::qWait(300);
    QVERIFY2(!mappedLibrary("libgstwebrtc.so"), "the webrtc elements were loaded at registration");
    QVERIFY(!mappedLibrary("libgstopus.so"));
    await(WebRtc::instance()->prepare());
    QVERIFY(mappedLibrary("libgstwebrtc.so"));
    QVERIFY(mappedLibrary("libgstopus.so"));
    QVERIFY(mappedLibrary("libgstdtls.so"));
    await(WebRtc::instance()->prepare());
  }

  void peersHearEachOtherAndMuteSilences() {
    Wire wire;
    const auto [a, b] = connectPair(wire);
    QCOMPARE(wire.last(a), QStringLiteral("connected"));
    QCOMPARE(wire.last(b), QStringLiteral("connected"));
    QVERIFY(wire.candidates[a] > 0 && wire.candidates[b] > 0);
    QCOMPARE(status(), (QVariantMap{{"pipelines", 2}, {"captures", 2}}));

    QVERIFY2(waitUntil([&] { return level(a) > kToneDb && level(b) > kToneDb; }, 5000),
             qPrintable(QStringLiteral("%1 %2").arg(level(a)).arg(level(b))));

    // A's microphone muted: B hears silence, packets keep coming, A still
    // hears B.
    const qlonglong before = statsOf(b, "inbound-rtp").value("packetsReceived").toLongLong();
    await(WebRtc::instance()->setMuted(a, true));
    QVERIFY2(waitUntil([&] { return level(b) < kSilenceDb; }, 5000), qPrintable(QString::number(level(b))));
    QTest::qWait(500);
    const qlonglong after = statsOf(b, "inbound-rtp").value("packetsReceived").toLongLong();
    QVERIFY2(after > before + 10, qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(after)));
    QVERIFY(level(a) > kToneDb);
    QCOMPARE(wire.last(b), QStringLiteral("connected"));

    await(WebRtc::instance()->setMuted(a, false));
    QVERIFY(waitUntil([&] { return level(b) > kToneDb; }, 5000));

    // Statistics in the standard names.
    const QVariantMap local = selectedLocalCandidate(a);
    QCOMPARE(local.value("type").toString(), QStringLiteral("local-candidate"));
    QCOMPARE(local.value("candidateType").toString(), QStringLiteral("host"));
    QCOMPARE(local.value("address").toString(), QStringLiteral("127.0.0.1"));
    const QVariantMap out = statsOf(a, "outbound-rtp");
    QCOMPARE(out.value("kind").toString(), QStringLiteral("audio"));
    QVERIFY(out.value("bytesSent").toLongLong() > 0);
    const QVariantMap in = statsOf(a, "inbound-rtp");
    QVERIFY(in.value("bytesReceived").toLongLong() > 0);
    QVERIFY(in.contains("jitter"));

    await(WebRtc::instance()->close(a));
    await(WebRtc::instance()->close(b));
    // Nothing of a closed peer is reported any more.
    const QStringList afterClose = wire.states[a];
    QTest::qWait(200);
    QCOMPARE(wire.states[a], afterClose);
  }

  // This side's ICE restart builds a fresh pipeline; its offer carries new
  // credentials, so the other side replaces its pipeline too. Same ids, mute
  // kept, sound again.
  void iceRestartMovesBothSidesToFreshPipelines() {
    Wire wire;
    const auto [a, b] = connectPair(wire);
    QCOMPARE(wire.last(a), QStringLiteral("connected"));
    await(WebRtc::instance()->setMuted(b, true));
    QVERIFY(waitUntil([&] { return level(b) > kToneDb && level(a) < kSilenceDb; }, 5000));

    wire.states.clear();
    negotiate(a, b, true);
    QVERIFY2(waitUntil([&] { return wire.last(a) == "connected" && wire.last(b) == "connected"; }, 10000),
             qPrintable(wire.states[a].join(',') + " / " + wire.states[b].join(',')));
    // Both went through a new connection.
    QVERIFY(wire.states[a].contains("connecting"));
    QVERIFY(wire.states[b].contains("connecting"));
    QCOMPARE(status(), (QVariantMap{{"pipelines", 2}, {"captures", 2}}));
    QVERIFY(waitUntil([&] { return level(b) > kToneDb; }, 5000));
    QTest::qWait(300);
    QVERIFY2(level(a) < kSilenceDb, qPrintable(QString::number(level(a))));  // B still muted

    // A renegotiation with the same credentials stays on the same pipelines.
    wire.states.clear();
    negotiate(b, a);
    QTest::qWait(300);
    QVERIFY2(!wire.states[a].contains("connecting"), qPrintable(wire.states[a].join(',')));
    QCOMPARE(wire.last(a), QString());

    await(WebRtc::instance()->close(a));
    await(WebRtc::instance()->close(b));
  }

  // B's partner vanishes without a word: no inbound audio for 5 s.
  void silentPeerReadsAsDisconnected() {
    Wire wire;
    const auto [a, b] = connectPair(wire);
    QCOMPARE(wire.last(b), QStringLiteral("connected"));
    await(WebRtc::instance()->close(a));
    QVERIFY(waitUntil([&] { return wire.last(b) == "disconnected"; }, 8000));
    await(WebRtc::instance()->close(b));
  }

  void captureFailureIsMicrophone_data() {
    QTest::addColumn<QByteArray>("source");
    QTest::newRow("no such element") << QByteArray("zr_no_such_source");
    QTest::newRow("device missing") << QByteArray("alsasrc device=hw:97");
    QTest::newRow("source that cannot negotiate")
        << QByteArray("audiotestsrc is-live=true ! audio/x-raw,rate=44100 ! identity ! audio/x-raw,rate=22050");
  }
  void captureFailureIsMicrophone() {
    QFETCH(QByteArray, source);
    qputenv("ZR_CALL_AUDIO_SOURCE", source);
    const auto failure = awaitFailure<PlatformException>(WebRtc::instance()->createPeer({}, false));
    QVERIFY(failure);
    QCOMPARE(failure->code(), QStringLiteral("microphone"));
  }

  // The default capture and playback on a private PulseAudio server with a
  // null sink: during the call each side has a capture stream and a
  // playback stream; after the close none remains.
  void defaultDevicesReleasedOnPulseAudio() {
    const QString pulseaudio = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    const QString pactl = QStandardPaths::findExecutable(QStringLiteral("pactl"));
    if (pulseaudio.isEmpty() || pactl.isEmpty()) QSKIP("pulseaudio and pactl are not installed");
    QTemporaryDir home;
    QDir(home.path()).mkdir("rt");
    QFile::setPermissions(home.filePath("rt"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString socket = home.filePath("rt/native");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", home.filePath("rt"));
    env.insert("HOME", home.path());
    QProcess server;
    server.setProcessEnvironment(env);
    server.setProcessChannelMode(QProcess::MergedChannels);
    server.start(pulseaudio, {"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                              "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket,
                              "--load=module-null-sink sink_name=zr_null", "--log-target=stderr"});
    QVERIFY(server.waitForStarted());
    const qint64 pid = server.processId();
    auto stop = qScopeGuard([&] {
      ::kill(pid_t(pid), SIGTERM);
      if (!server.waitForFinished(3000)) ::kill(pid_t(pid), SIGKILL);
      server.waitForFinished(1000);
    });
    const auto streams = [&](const char* what) {
      QProcess ask;
      QProcessEnvironment e = env;
      e.insert("PULSE_SERVER", "unix:" + socket);
      ask.setProcessEnvironment(e);
      ask.start(pactl, {"list", "short", what});
      ask.waitForFinished(5000);
      if (ask.exitCode() != 0) return -1;
      return int(QString::fromUtf8(ask.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts).size());
    };
    if (!waitUntil([&] { return streams("sources") >= 1; }, 5000))
      QSKIP(qPrintable("PulseAudio does not run here: " + QString::fromUtf8(server.readAll().right(500))));

    const QByteArray oldSink = qgetenv("ZR_CALL_AUDIO_SINK");
    qputenv("PULSE_SERVER", "unix:" + socket.toUtf8());
    qunsetenv("ZR_CALL_AUDIO_SOURCE");
    qunsetenv("ZR_CALL_AUDIO_SINK");
    auto restore = qScopeGuard([&] {
      qunsetenv("PULSE_SERVER");
      qputenv("ZR_CALL_AUDIO_SINK", oldSink);
    });
    Wire wire;
    const auto [a, b] = connectPair(wire, {}, false, false);
    QCOMPARE(wire.last(a), QStringLiteral("connected"));
    QCOMPARE(streams("source-outputs"), 2);
    QVERIFY(waitUntil([&] { return streams("sink-inputs") == 2; }, 5000));
    await(WebRtc::instance()->close(a));
    await(WebRtc::instance()->close(b));
    QVERIFY(waitUntil([&] { return streams("source-outputs") == 0 && streams("sink-inputs") == 0; }, 5000));
  }

  // Relay only, through a coturn on the loopback: both sides gather only
  // relay candidates and the chosen pair is a relay one.
  void relayOnlyThroughTurn() {
    const QString turnserver = QStandardPaths::findExecutable(QStringLiteral("turnserver"));
    if (turnserver.isEmpty()) QSKIP("coturn is not installed (scripts/setup installs it)");
    QTemporaryDir dir;
    const int port = freeUdpPort();
    QProcess turn;
    turn.setProcessChannelMode(QProcess::MergedChannels);
    turn.start(turnserver, {"-n", "--no-cli", "--listening-ip=127.0.0.1", "--relay-ip=127.0.0.1",
                            QStringLiteral("--listening-port=%1").arg(port), "--min-port=49160",
                            "--max-port=49260", "--lt-cred-mech", "--user=zr%user:p@ss:w/rd",
                            "--realm=tidewell.test", "--no-tls", "--no-dtls", "--allow-loopback-peers",
                            "--fingerprint", "--userdb=" + dir.filePath("turn.db"),
                            "--pidfile=" + dir.filePath("turn.pid"), "--log-file=stdout"});
    QVERIFY(turn.waitForStarted());
    const qint64 pid = turn.processId();
    auto stop = qScopeGuard([&] {
      ::kill(pid_t(pid), SIGTERM);
      if (!turn.waitForFinished(3000)) ::kill(pid_t(pid), SIGKILL);
      turn.waitForFinished(1000);
    });
    QTest::qWait(300);  // its listener opens

    QVariantMap server;
    server.insert("urls", QVariantList{QStringLiteral("turn:127.0.0.1:%1?transport=udp").arg(port)});
    server.insert("username", "zr%user");
    server.insert("credential", "p@ss:w/rd");
    QVariantMap stun;
    stun.insert("urls", QStringLiteral("stun:127.0.0.1:%1").arg(port));
    Wire wire;
    const auto [a, b] = connectPair(wire, {stun, server}, true);
    QVERIFY2(wire.last(a) == "connected" && wire.last(b) == "connected",
             qPrintable(QString::fromUtf8(turn.readAll().right(2000))));
    QCOMPARE(selectedLocalCandidate(a).value("candidateType").toString(), QStringLiteral("relay"));
    QCOMPARE(selectedLocalCandidate(b).value("candidateType").toString(), QStringLiteral("relay"));
    QVERIFY(waitUntil([&] { return level(a) > kToneDb && level(b) > kToneDb; }, 5000));
    await(WebRtc::instance()->close(a));
    await(WebRtc::instance()->close(b));
  }
};

QTEST_MAIN(TestWebRtcPlugin)
#include "test_webrtc_plugin.moc"
