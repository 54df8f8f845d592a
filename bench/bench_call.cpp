// bench_call: two call engines, each a zr_call_peer process with the real
// WebRTC plug-in (test tones, loopback ICE), signalled through the fake
// back-end run here. Measures, from the answer ("accept" handed to the
// callee) to "connected" on each side, the first call of the processes and
// four later ones; then the UI-thread CPU time of both processes during a
// 10-second connected call, in percent of one core.
// Targets: first call under 1 s, later calls under 400 ms, CPU under 10 %.
// Run: build/out/bench_call
#include "fake_backend.h"
#include "fake_messenger.h"
#include "test_util.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <csignal>
#include <cstdio>
#include <unistd.h>

using namespace zr::test;

namespace {

class Peer {
 public:
  Peer(const QString& backend, const QString& token, qint64 id, const QString& name, int hz) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ZR_BACKEND_URL", backend);
    env.insert("ZR_STUN_SERVER", "stun:127.0.0.1:9");
    env.insert("ZR_CALL_AUDIO_SOURCE", QStringLiteral("audiotestsrc is-live=true wave=sine volume=0.3 freq=%1").arg(hz));
    env.insert("ZR_CALL_AUDIO_SINK", "fakesink sync=true");
    env.insert("ZR_CALL_LOOPBACK_ICE", "1");
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QObject::connect(&process, &QProcess::readyReadStandardOutput, [this] {
      while (process.canReadLine()) {
        const QString line = QString::fromUtf8(process.readLine()).trimmed().section('\t', 0, 0);
        lines << line;
        arrivals << clock.nsecsElapsed();
      }
    });
    clock.start();
    process.start(QStringLiteral(ZR_CALL_PEER_PROGRAM), {"--token", token, "--id", QString::number(id), "--name", name});
  }
  ~Peer() {
    process.write("quit\n");
    if (!process.waitForFinished(5000)) {
      ::kill(pid_t(process.processId()), SIGKILL);
      process.waitForFinished(2000);
    }
  }
  void send(const QByteArray& line) { process.write(line + '\n'); }
  // Index of the first line starting with `prefix` at or after `from`.
  int find(const QString& prefix, int from) const {
    for (int i = from; i < lines.size(); ++i)
      if (lines[i].startsWith(prefix)) return i;
    return -1;
  }
  bool wait(const QString& prefix, int from, int ms = 20000) {
    return waitUntil([&] { return find(prefix, from) >= 0; }, ms);
  }
  // CPU time of the main (UI) thread, or of the whole process, in clock ticks.
  long uiThreadTicks() const { return ticks(QStringLiteral("/proc/%1/task/%1/stat").arg(process.processId())); }
  long processTicks() const { return ticks(QStringLiteral("/proc/%1/stat").arg(process.processId())); }
  static long ticks(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray stat = f.readAll();
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    return fields.value(11).toLong() + fields.value(12).toLong();  // utime, stime
  }

  QProcess process;
  QElapsedTimer clock;
  QStringList lines;
  QList<qint64> arrivals;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  FakeBackend server;
  FakeMessenger messenger;
  messenger.attach(server);
  messenger.addUser(1, "alice", "Alice", "tok-alice");
  messenger.addUser(2, "bob", "Bob", "tok-bob");
  messenger.makeFriends(1, 2);
  if (!server.start()) return 1;

  Peer alice(server.baseUrl(), "tok-alice", 1, "alice", 440);
  Peer bob(server.baseUrl(), "tok-bob", 2, "bob", 660);
  if (!alice.wait("ready", 0) || !bob.wait("ready", 0) ||
      !waitUntil([&] { return messenger.openSockets(1) > 0 && messenger.openSockets(2) > 0; })) {
    std::fprintf(stderr, "the peers did not start\n");
    return 1;
  }

  const int calls = 5;
  QList<double> callerMs, calleeMs;
  for (int i = 0; i < calls; ++i) {
    const int a0 = alice.lines.size(), b0 = bob.lines.size();
    alice.send("call 2 bob");
    if (!bob.wait("phase incoming", b0)) return 1;
    const qint64 acceptedAtBob = bob.clock.nsecsElapsed();
    const qint64 acceptedAtAlice = alice.clock.nsecsElapsed();
    bob.send("accept");
    if (!alice.wait("phase connected", a0) || !bob.wait("phase connected", b0)) {
      std::fprintf(stderr, "call %d did not connect\n", i + 1);
      return 1;
    }
    callerMs << (alice.arrivals[alice.find("phase connected", a0)] - acceptedAtAlice) / 1e6;
    calleeMs << (bob.arrivals[bob.find("phase connected", b0)] - acceptedAtBob) / 1e6;
    if (i + 1 < calls) {
      const int b1 = bob.lines.size();
      alice.send("hangup");
      bob.wait("phase ended", b1, 5000);
      // Both back to no call (the ended state clears after a moment).
      waitUntil([&] { return alice.find("phase idle", a0) >= 0 && bob.find("phase idle", b1) >= 0; }, 10000);
    }
  }
  std::printf("accept -> connected (ms)   caller   callee\n");
  for (int i = 0; i < calls; ++i)
    std::printf("  call %d%-18s %7.1f  %7.1f\n", i + 1, i == 0 ? " (first)" : "", callerMs[i], calleeMs[i]);

  const long ticks = sysconf(_SC_CLK_TCK);
  const long a0 = alice.uiThreadTicks(), b0 = bob.uiThreadTicks();
  const long ap0 = alice.processTicks(), bp0 = bob.processTicks();
  QElapsedTimer window;
  window.start();
  QTest::qWait(10000);
  const double seconds = window.elapsed() / 1000.0;
  const double aPct = 100.0 * (alice.uiThreadTicks() - a0) / ticks / seconds;
  const double bPct = 100.0 * (bob.uiThreadTicks() - b0) / ticks / seconds;
  std::printf("UI-thread CPU during %.1f s connected: caller %.1f %%, callee %.1f %% of one core\n", seconds, aPct,
              bPct);
  std::printf("whole process (media threads too): caller %.1f %%, callee %.1f %%\n",
              100.0 * (alice.processTicks() - ap0) / ticks / seconds, 100.0 * (bob.processTicks() - bp0) / ticks / seconds);
  double later = 0;
  for (int i = 1; i < calls; ++i) later = std::max({later, callerMs[i], calleeMs[i]});
  std::printf("targets: first < 1000 ms (%.0f), later < 400 ms (worst %.0f), CPU < 10 %% (%.1f)\n",
              std::max(callerMs[0], calleeMs[0]), later, std::max(aPct, bPct));
  alice.send("hangup");
  QTest::qWait(500);
  return 0;
}
