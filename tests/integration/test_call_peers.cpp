// Calls end to end: two users, each a zr_call_peer process (the app's call
// engine with the real WebRTC plug-in, a live test tone of its own pitch as
// microphone), signalled through the fake back-end's messenger. A call
// rings, is answered and connects; each side hears the other; a mute turns
// the other side silent; a hang-up ends this side at once and the other
// with the peer's end notice, both post a quality report and hold no
// pipeline or capture afterwards. With the first session's candidates
// dropped, the caller switches to relay-only and connects through a coturn
// started here (a relay candidate is chosen). A short SIGSTOP of one peer
// leads to one ICE restart on fresh pipelines and the call goes on; a long
// one ends the call on the other side as a lost connection.
#include "fake_backend.h"
#include "fake_messenger.h"
#include "test_util.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>

#include <csignal>
#include <memory>

using namespace zr::test;

namespace {

// One zr_call_peer process and the lines it printed.
class PeerProcess {
 public:
  PeerProcess(const QString& backend, const QString& token, qint64 id, const QString& name, int hz,
              const QStringList& extra = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ZR_BACKEND_URL", backend);
    env.insert("ZR_STUN_SERVER", "stun:127.0.0.1:9");
    env.insert("ZR_CALL_AUDIO_SOURCE", QStringLiteral("audiotestsrc is-live=true wave=sine volume=0.3 freq=%1").arg(hz));
    env.insert("ZR_CALL_AUDIO_SINK", "fakesink sync=true");
    env.insert("ZR_CALL_LOOPBACK_ICE", "1");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    _process.setProcessEnvironment(env);
    _process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QObject::connect(&_process, &QProcess::readyReadStandardOutput, [this] {
      while (_process.canReadLine()) {
        const QString line = QString::fromUtf8(_process.readLine()).trimmed();
        _lines << line.section(QLatin1Char('\t'), 0, 0);
      }
    });
    QStringList args{"--token", token, "--id", QString::number(id), "--name", name};
    args << extra;
    _process.start(QStringLiteral(ZR_CALL_PEER_PROGRAM), args);
  }
  ~PeerProcess() {
    if (_process.state() == QProcess::NotRunning) return;
    send("quit");
    _process.closeWriteChannel();
    if (!_process.waitForFinished(5000)) {
      ::kill(pid_t(_process.processId()), SIGKILL);
      _process.waitForFinished(2000);
    }
  }

  void send(const QString& line) { _process.write((line + QLatin1Char('\n')).toUtf8()); }

  // Waits for a line starting with `prefix` printed after line `from`.
  bool waitFor(const QString& prefix, int timeoutMs = 10000, int from = 0) {
    return waitUntil([&] { return find(prefix, from) >= 0; }, timeoutMs);
  }
  int find(const QString& prefix, int from = 0) const {
    for (int i = from; i < _lines.size(); ++i)
      if (_lines[i].startsWith(prefix)) return i;
    return -1;
  }
  // Asks and returns the answer line's value ("level -12.5" -> "-12.5").
  QString ask(const QString& command, const QString& answer) {
    const int from = _lines.size();
    send(command);
    if (!waitFor(answer + QLatin1Char(' '), 5000, from)) return {};
    return _lines[find(answer + QLatin1Char(' '), from)].mid(answer.size() + 1);
  }
  double level() {
    const QString v = ask("level", "level");
    return v == QLatin1String("-inf") || v.isEmpty() ? -1000 : v.toDouble();
  }
  const QStringList& lines() const { return _lines; }
  pid_t pid() const { return pid_t(_process.processId()); }

 private:
  QProcess _process;
  QStringList _lines;
};

constexpr double kToneDb = -35.0;
constexpr double kSilenceDb = -70.0;

int freeUdpPort() {
  QUdpSocket socket;
  socket.bind(QHostAddress::LocalHost, 0);
  return socket.localPort();
}

}  // namespace

class TestCallPeers : public QObject {
  Q_OBJECT

  FakeBackend server;
  std::unique_ptr<FakeMessenger> messenger;

 private slots:
  void init() {
    server.reset();
    messenger = std::make_unique<FakeMessenger>();
    messenger->attach(server);
    messenger->addUser(1, "alice", "Alice", "tok-alice");
    messenger->addUser(2, "bob", "Bob", "tok-bob");
    messenger->makeFriends(1, 2);
    if (!server.port()) QVERIFY(server.start());
  }

  void callConnectsBothHearAndHangUpEndsBoth() {
    PeerProcess alice(server.baseUrl(), "tok-alice", 1, "alice", 440);
    PeerProcess bob(server.baseUrl(), "tok-bob", 2, "bob", 660);
    QVERIFY(alice.waitFor("ready 1"));
    QVERIFY(bob.waitFor("ready 2"));
    QVERIFY(waitUntil([&] { return messenger->openSockets(1) > 0 && messenger->openSockets(2) > 0; }));

    alice.send("call 2 bob");
    QVERIFY(alice.waitFor("phase outgoing"));
    QVERIFY(bob.waitFor("invite 1"));
    QVERIFY(bob.waitFor("phase incoming"));
    bob.send("accept");
    QVERIFY2(alice.waitFor("phase connected", 15000), qPrintable(alice.lines().join(" | ")));
    QVERIFY2(bob.waitFor("phase connected", 15000), qPrintable(bob.lines().join(" | ")));

    QVERIFY(waitUntil([&] { return alice.level() > kToneDb && bob.level() > kToneDb; }, 8000));
    alice.send("mute");
    QVERIFY(waitUntil([&] { return bob.level() < kSilenceDb; }, 8000));
    QVERIFY(alice.level() > kToneDb);
    QCOMPARE(bob.find("phase ended"), -1);

    alice.send("hangup");
    QVERIFY(alice.waitFor("phase idle", 5000));
    QVERIFY2(bob.waitFor("phase ended", 5000), qPrintable(bob.lines().join(" | ")));
    QVERIFY(bob.waitFor("ended ", 1000));
    // Both reported the call's quality, with values.
    QVERIFY(waitUntil([&] { return messenger->qualityReports.size() >= 2; }, 5000));
    QSet<qint64> reporters;
    for (const auto& report : messenger->qualityReports) {
      reporters.insert(report.userId);
      const QJsonObject body = QJsonDocument::fromJson(report.body).object();
      QVERIFY2(body.value("bytes_sent").toDouble() > 0, report.body.constData());
    }
    QCOMPARE(reporters, (QSet<qint64>{1, 2}));
    QCOMPARE(alice.ask("status", "status"), QStringLiteral("pipelines=0 captures=0"));
    QCOMPARE(bob.ask("status", "status"), QStringLiteral("pipelines=0 captures=0"));
  }

  // Timers at half speed (one second = 500 ms); the plug-in's 5 s of
  // silence before "disconnected" is real time.
  void shortStopRestartsOnceLongStopEnds_data() {
    // Bob stays stopped until Alice has restarted the connection (short), or
    // until she has given the call up (long).
    QTest::addColumn<bool>("survives");
    QTest::newRow("short: one restart, the call goes on") << true;
    QTest::newRow("long: connection lost") << false;
  }
  void shortStopRestartsOnceLongStopEnds() {
    QFETCH(bool, survives);
    PeerProcess alice(server.baseUrl(), "tok-alice", 1, "alice", 440, {"--second-ms", "500"});
    PeerProcess bob(server.baseUrl(), "tok-bob", 2, "bob", 660, {"--second-ms", "500"});
    QVERIFY(alice.waitFor("ready 1"));
    QVERIFY(bob.waitFor("ready 2"));
    QVERIFY(waitUntil([&] { return messenger->openSockets(1) > 0 && messenger->openSockets(2) > 0; }));
    alice.send("call 2 bob");
    QVERIFY(bob.waitFor("phase incoming"));
    bob.send("accept");
    QVERIFY(alice.waitFor("phase connected", 15000));
    QVERIFY(bob.waitFor("phase connected", 15000));
    QVERIFY(waitUntil([&] { return alice.level() > kToneDb; }, 8000));
    const auto offersFrom = [&](qint64 user) {
      int n = 0;
      for (const auto& f : messenger->callFrames) {
        const QJsonObject j = f.json();
        if (f.from == user && j.value("type") == "call_signal" &&
            j.value("data").toObject().value("sdp").toObject().value("type") == "offer")
          ++n;
      }
      return n;
    };
    QCOMPARE(offersFrom(1), 1);

    ::kill(bob.pid(), SIGSTOP);
    // The silence is seen by the media engine's own checks, then by the
    // call's watch: how long that takes depends on the machine, so the stop
    // lasts until Alice's side has acted (her restart offer, or her end).
    const bool acted = waitUntil([&] { return offersFrom(1) == 2 || alice.find("phase ended") >= 0; }, 60000);
    if (!survives && acted && alice.find("phase ended") < 0)
      waitUntil([&] { return alice.find("phase ended") >= 0; }, 60000);
    const bool aliceEndedWhileStopped = alice.find("phase ended") >= 0;
    ::kill(bob.pid(), SIGCONT);
    QVERIFY2(acted, qPrintable(alice.lines().join(" | ")));
    if (survives) {
      QVERIFY2(!aliceEndedWhileStopped, qPrintable(alice.lines().join(" | ")));
      // The restart's new connection can take a while on a loaded machine.
      QVERIFY2(waitUntil([&] { return alice.level() > kToneDb && bob.level() > kToneDb; }, 30000),
               qPrintable(alice.lines().join(" | ") + " || " + bob.lines().join(" | ")));
      // Alice saw the silence and restarted once; each side restarts at most once.
      QCOMPARE(offersFrom(1), 2);
      QVERIFY(offersFrom(2) <= 1);
      QCOMPARE(alice.find("phase ended"), -1);
      QCOMPARE(bob.find("phase ended"), -1);
      alice.send("hangup");
      QVERIFY(bob.waitFor("phase ended", 5000));
    } else {
      QVERIFY2(aliceEndedWhileStopped, qPrintable(alice.lines().join(" | ")));
      QVERIFY(alice.find("ended ") >= 0);
      // Bob finds the silence himself once running again: his restart
      // gets no answer and his watch ends the call.
      QVERIFY2(bob.waitFor("phase ended", 25000), qPrintable(bob.lines().join(" | ")));
    }
    QCOMPARE(alice.ask("status", "status"), QStringLiteral("pipelines=0 captures=0"));
  }

  void firstSessionLostCallerSwitchesToRelay() {
    const QString turnserver = QStandardPaths::findExecutable(QStringLiteral("turnserver"));
    if (turnserver.isEmpty()) QSKIP("coturn is not installed (scripts/setup installs it)");
    QTemporaryDir dir;
    const int port = freeUdpPort();
    QProcess turn;
    turn.setProcessChannelMode(QProcess::MergedChannels);
    turn.start(turnserver, {"-n", "--no-cli", "--listening-ip=127.0.0.1", "--relay-ip=127.0.0.1",
                            QStringLiteral("--listening-port=%1").arg(port), "--min-port=49300",
                            "--max-port=49400", "--lt-cred-mech", "--user=caller:s3cret",
                            "--realm=tidewell.test", "--no-tls", "--no-dtls", "--allow-loopback-peers",
                            "--fingerprint", "--userdb=" + dir.filePath("turn.db"),
                            "--pidfile=" + dir.filePath("turn.pid")});
    QVERIFY(turn.waitForStarted());
    const qint64 pid = turn.processId();
    auto stop = qScopeGuard([&] {
      ::kill(pid_t(pid), SIGTERM);
      if (!turn.waitForFinished(3000)) ::kill(pid_t(pid), SIGKILL);
      turn.waitForFinished(1000);
    });
    messenger->turnServers = QJsonObject{
        {"servers", QJsonArray{QJsonObject{{"urls", QJsonArray{QStringLiteral("turn:127.0.0.1:%1?transport=udp").arg(port)}},
                                           {"username", "caller"},
                                           {"credential", "s3cret"}}}}};
    messenger->dropFirstSessionCandidates = true;

    PeerProcess alice(server.baseUrl(), "tok-alice", 1, "alice", 440);
    PeerProcess bob(server.baseUrl(), "tok-bob", 2, "bob", 660);
    QVERIFY(alice.waitFor("ready 1"));
    QVERIFY(bob.waitFor("ready 2"));
    QVERIFY(waitUntil([&] { return messenger->openSockets(1) > 0 && messenger->openSockets(2) > 0; }));
    alice.send("call 2 bob");
    QVERIFY(bob.waitFor("phase incoming"));
    bob.send("accept");
    // The relay switch comes 6 s after the acceptance.
    QVERIFY2(alice.waitFor("phase connected", 20000), qPrintable(alice.lines().join(" | ")));
    QVERIFY2(bob.waitFor("phase connected", 10000), qPrintable(bob.lines().join(" | ")));
    QVERIFY(messenger->droppedCandidates > 0);
    QCOMPARE(alice.ask("path", "path"), QStringLiteral("relay"));
    QVERIFY(waitUntil([&] { return alice.level() > kToneDb && bob.level() > kToneDb; }, 8000));
    alice.send("hangup");
    QVERIFY(bob.waitFor("phase ended", 5000));
  }
};

QTEST_MAIN(TestCallPeers)
#include "test_call_peers.moc"
