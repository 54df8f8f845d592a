// The call sounds against a recording handler on the playback channel: the
// call's phase is set on the engine's observable values as the engine does,
// and the test reads what the handler was asked to do.
#include "fake_plugins.h"
#include "platform/audio_player.h"
#include "services/call/call_service.h"
#include "services/call/ringtones.h"
#include "test_util.h"
#include "testing/ringtones_testing.h"

#include <QtTest>

#include <utility>

using namespace zr;
using namespace zr::test;

namespace {

CallService& engine() { return CallService::instance(); }
Ringtones& tones() { return Ringtones::instance(); }

void setCall(std::optional<CallPhase> phase, bool muted = false) {
  if (!phase) {
    engine().state().setValue(std::nullopt);
    engine().phase().setValue(CallPhase::idle);
    return;
  }
  CallState s;
  s.callId = QStringLiteral("c-1");
  s.toUserId = 2;
  s.username = QStringLiteral("bob");
  s.phase = *phase;
  s.muted = muted;
  engine().state().setValue(s);
  engine().phase().setValue(*phase);
}

}  // namespace

class TestRingtones : public QObject {
  Q_OBJECT

  FakePlugins plugins;
  int nextId = 1;

  // The player methods asked for, without the player id ("setSource audio/ringback.wav").
  QStringList steps() const {
    QStringList out;
    for (const auto& c : plugins.calls) {
      QString s = c.method;
      const QVariantMap args = c.arguments.toMap();
      if (args.contains("source")) s += ' ' + args.value("source").toString();
      out << s;
    }
    return out;
  }
  // The ids of players made and not disposed of.
  QSet<int> livePlayers() const { return live; }
  int sounding() const {
    // Players resumed and neither stopped nor disposed of afterwards.
    QSet<int> playing;
    for (const auto& c : plugins.calls) {
      const int id = c.arguments.toMap().value("id").toInt();
      if (c.method == "resume") playing << id;
      if (c.method == "stop" || c.method == "dispose") playing.remove(id);
    }
    return int(playing.size());
  }

 private slots:
  void initTestCase() {
    plugins.install({AudioPlayer::channelName});
    // Each create gives a new player id, as the plug-in does.
    MethodChannel(AudioPlayer::channelName)
        .setMethodCallHandler([this](const MethodCall& call, MethodResult result) {
          plugins.calls << FakePlugins::Call{AudioPlayer::channelName, call.method, call.arguments};
          if (call.method == "dispose") live.remove(call.arguments.toMap().value("id").toInt());
          if (call.method == "create") {
            live << nextId;
            result.success(nextId++);
            return;
          }
          if (failSource && call.method == "setSource") {
            result.error("not_found", "no such asset");
            return;
          }
          if (holdSource && call.method == "setSource") {
            held << result;
            return;
          }
          result.success();
        });
    tones().start();
    tones().start();  // a second start adds no listeners
  }

  void init() {
    setCall(std::nullopt);
    await(tones().stop());
    QTest::qWait(10);
    plugins.calls.clear();
    Ringtones::Testing::setRingLimitMs(tones(), 60000);
    Ringtones::Testing::setVibrationMs(tones(), 1500);
    failSource = false;
    holdSource = false;
  }

  void followsThePhase_data() {
    QTest::addColumn<QString>("trail");     // phases set one after another
    QTest::addColumn<QString>("playing");   // after each phase
    QTest::addColumn<QString>("vibrating");
    QTest::newRow("outgoing answered") << "outgoing connecting connected" << "ringback - -"
                                       << "0 0 0";
    QTest::newRow("incoming answered") << "incoming incoming connecting" << "ringtone ringtone -"
                                       << "1 1 0";
    QTest::newRow("incoming declined") << "incoming none" << "ringtone -" << "1 0";
    QTest::newRow("ended by the other side") << "outgoing ended none" << "ringback - -"
                                             << "0 0 0";
  }
  void followsThePhase() {
    QFETCH(QString, trail);
    QFETCH(QString, playing);
    QFETCH(QString, vibrating);
    const QStringList phases = trail.split(' ');
    const QStringList sounds = playing.split(' ');
    const QStringList buzz = vibrating.split(' ');
    const QHash<QString, CallPhase> byName{{"outgoing", CallPhase::outgoing},
                                           {"incoming", CallPhase::incoming},
                                           {"connecting", CallPhase::connecting},
                                           {"connected", CallPhase::connected},
                                           {"ended", CallPhase::ended}};
    for (int i = 0; i < phases.size(); ++i) {
      if (phases[i] == "none")
        setCall(std::nullopt);
      else
        setCall(byName.value(phases[i]), /*muted=*/i % 2 == 1);  // a state change per step
      const QString want = sounds[i] == "-" ? QString() : sounds[i];
      QVERIFY2(waitUntil([&] { return tones().playing() == want && (want.isEmpty() || sounding() == 1); }),
               qPrintable(phases[i] + ": " + tones().playing()));
      QCOMPARE(tones().vibrating(), buzz[i] == "1");
    }
    QVERIFY(waitUntil([&] { return sounding() == 0 || !tones().playing().isEmpty(); }));
    if (tones().playing().isEmpty()) QCOMPARE(livePlayers(), QSet<int>());
  }

  void playsTheLoopedAsset() {
    setCall(CallPhase::outgoing);
    QVERIFY(waitUntil([&] { return sounding() == 1; }));
    QCOMPARE(steps(), (QStringList{"create", "setLoop", "setSource audio/ringback.wav", "resume"}));
    QCOMPARE(plugins.calls[1].arguments.toMap().value("loop"), QVariant(true));
    // Repeated changes of the same ringing call keep the one player.
    setCall(CallPhase::outgoing, true);
    QTest::qWait(20);
    QCOMPARE(steps().count("create"), 1);
  }

  void startOvertakenByStop() {
    holdSource = true;
    setCall(CallPhase::incoming);
    QVERIFY(waitUntil([&] { return !held.isEmpty(); }));
    setCall(std::nullopt);  // the caller cancels while the sound loads
    QVERIFY(waitUntil([&] { return tones().playing().isEmpty(); }));
    holdSource = false;
    for (const MethodResult& r : std::exchange(held, {})) r.success();
    QVERIFY(waitUntil([&] { return livePlayers().isEmpty(); }));
    QVERIFY(!steps().contains("resume"));
    QCOMPARE(sounding(), 0);
    QVERIFY(!tones().vibrating());
  }

  void ringLimitStopsSoundAndVibration() {
    Ringtones::Testing::setRingLimitMs(tones(), 150);
    Ringtones::Testing::setVibrationMs(tones(), 20);
    setCall(CallPhase::incoming);
    QVERIFY(waitUntil([&] { return sounding() == 1 && tones().pulses() > 0; }));
    QVERIFY(waitUntil([&] { return tones().playing().isEmpty(); }));
    QCOMPARE(sounding(), 0);
    QVERIFY(!tones().vibrating());
    // Still ringing: it stays off until the call changes.
    QTest::qWait(50);
    QCOMPARE(sounding(), 0);
    setCall(CallPhase::incoming, true);
    QVERIFY(waitUntil([&] { return sounding() == 1; }));
  }

  void losingFocusStopsUntilTheCallChanges() {
    setCall(CallPhase::incoming);
    QVERIFY(waitUntil([&] { return sounding() == 1; }));
    tones().onApplicationStateChanged(Qt::ApplicationInactive);
    QVERIFY(waitUntil([&] { return sounding() == 0; }));
    QVERIFY(!tones().vibrating());
    tones().onApplicationStateChanged(Qt::ApplicationActive);
    QTest::qWait(30);
    QCOMPARE(sounding(), 0);
    setCall(CallPhase::incoming, true);  // mute toggled
    QVERIFY(waitUntil([&] { return sounding() == 1; }));
    QVERIFY(tones().vibrating());
  }

  void failuresAreReportedAndSilent() {
    failSource = true;
    setCall(CallPhase::outgoing);
    QVERIFY(waitUntil([&] { return steps().contains("dispose"); }));
    QVERIFY(tones().playing().isEmpty());
    QCOMPARE(sounding(), 0);
    QCOMPARE(livePlayers(), QSet<int>());
    // An error event after the sound started also silences it.
    failSource = false;
    setCall(CallPhase::incoming);
    QVERIFY(waitUntil([&] { return sounding() == 1; }));
    const int id = livePlayers().values().first();
    (void)await(MethodChannel(AudioPlayer::eventChannelName)
              .invokeMethod("error", QVariantMap{{"id", id}, {"message", "device lost"}}));
    QVERIFY(waitUntil([&] { return tones().playing().isEmpty() && livePlayers().isEmpty(); }));
  }

 private:
  bool failSource = false;
  bool holdSource = false;
  QSet<int> live;
  QList<MethodResult> held;
};

QTEST_MAIN(TestRingtones)
#include "test_ringtones.moc"
