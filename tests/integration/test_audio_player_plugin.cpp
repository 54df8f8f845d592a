// The real playback plug-in in-process, through the app's player: a bundled
// ringtone plays to its end; a looping one runs past its end until stopped; a
// voice message (.m4a, recorded here by the recorder plug-in from a test
// tone) served over HTTP plays to its end; sources that cannot be loaded are
// reported as error events, a missing asset at once. No sound device is
// needed: the events come all the same.
#include "engine/method_channel.h"
#include "engine/plugin_registrar.h"
#include "fake_backend.h"
#include "platform/audio_player.h"
#include "platform/audio_recorder.h"
#include "test_util.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

extern "C" void ZrAudioRecorderPluginRegisterWithRegistrar(ZrPluginRegistrarRef registrar);
extern "C" void ZrAudioPlayerPluginRegisterWithRegistrar(ZrPluginRegistrarRef registrar);

using namespace zr;
using namespace zr::test;

namespace {

// Waits until `done` holds for as long as the player keeps reporting: fails
// only when none of `spies` received an event for `quietMs` (a loaded
// machine may play slowly, but a player that still plays keeps reporting).
bool followEvents(const std::function<bool()>& done, const QList<const QSignalSpy*>& spies,
                  int quietMs = 20000) {
  auto count = [&] {
    qsizetype n = 0;
    for (const QSignalSpy* spy : spies) n += spy->size();
    return n;
  };
  qsizetype seen = count();
  QElapsedTimer quiet;
  quiet.start();
  while (!done()) {
    if (count() != seen) {
      seen = count();
      quiet.restart();
    }
    if (quiet.elapsed() > quietMs) return false;
    QTest::qWait(10);
  }
  return true;
}

}  // namespace

class TestAudioPlayerPlugin : public QObject {
  Q_OBJECT

  PluginRegistrar recorderRegistrar{QStringLiteral("AudioRecorderPlugin")};
  PluginRegistrar playerRegistrar{QStringLiteral("AudioPlayerPlugin")};
  QTemporaryDir dir;
  FakeBackend backend;
  QByteArray voice;

 private slots:
  void initTestCase() {
    QVERIFY(dir.isValid());
    ZrAudioRecorderPluginRegisterWithRegistrar(recorderRegistrar.ref());
    ZrAudioPlayerPluginRegisterWithRegistrar(playerRegistrar.ref());
    QVERIFY(backend.start());
    // A voice message of 1.5 seconds, encoded as fast as the machine can.
    qputenv("ZR_AUDIO_SOURCE", "audiotestsrc num-buffers=30 samplesperbuffer=2205");
    AudioRecorder recorder;
    const QString path = dir.filePath("voice.m4a");
    await(recorder.start(path));
    QVERIFY(waitUntil([&] { return !await(recorder.isRecording()); }));
    QCOMPARE(await(recorder.stop()), path);
    qunsetenv("ZR_AUDIO_SOURCE");
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    voice = f.readAll();
    QVERIFY(voice.size() > 1000);
    backend.on("GET", "/media/voice.m4a", Answer::raw(200, voice, "audio/mp4"));
    backend.on("GET", "/media/gone.m4a", Answer::raw(404, "not found", "text/plain"));
  }

  void playsToTheEnd_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<qint64>("duration");
    QTest::newRow("bundled ringtone") << "audio/ringtone.wav" << qint64(3000);
    QTest::newRow("served voice message") << "SERVED" << qint64(1500);
    QTest::newRow("local voice message") << "LOCAL" << qint64(1500);
  }
  void playsToTheEnd() {
    QFETCH(QString, source);
    QFETCH(qint64, duration);
    if (source == "SERVED") source = backend.baseUrl() + "/media/voice.m4a";
    if (source == "LOCAL") source = dir.filePath("voice.m4a");
    AudioPlayer player;
    QSignalSpy positions(&player, &AudioPlayer::position);
    QSignalSpy completed(&player, &AudioPlayer::completed);
    QSignalSpy errors(&player, &AudioPlayer::error);
    await(player.setSource(source));
    await(player.play());
    QVERIFY(completed.wait(20000));
    QVERIFY2(errors.isEmpty(), errors.isEmpty() ? "" : qPrintable(errors.first().first().toString()));
    QVERIFY(!positions.isEmpty());
    const qint64 reported = positions.last().at(1).toLongLong();
    QVERIFY2(std::abs(reported - duration) < 100, qPrintable(QString::number(reported)));
    // Positions only move forward on a single run.
    for (int i = 1; i < positions.size(); ++i)
      QVERIFY(positions[i].at(0).toLongLong() >= positions[i - 1].at(0).toLongLong());
    if (source.startsWith("http"))
      QVERIFY(!backend.requests("GET", "/media/voice.m4a").isEmpty());
    await(player.dispose());
  }

  // As the ringtones use it: loop mode, an asset, resume; it plays past its
  // end without completing until it is stopped.
  void loopRunsUntilStopped() {
    AudioPlayer player;
    QSignalSpy positions(&player, &AudioPlayer::position);
    QSignalSpy completed(&player, &AudioPlayer::completed);
    QSignalSpy stopped(&player, &AudioPlayer::stopped);
    await(player.setLoop(true));
    await(player.setSource("audio/ringtone.wav"));
    await(player.resume());
    // Wait for the position to start over after the three seconds.
    auto wrapped = [&] {
      for (int i = 1; i < positions.size(); ++i)
        if (positions[i].at(0).toLongLong() < positions[i - 1].at(0).toLongLong()) return true;
      return false;
    };
    QVERIFY(waitUntil(wrapped, 20000));
    QVERIFY(completed.isEmpty());
    await(player.stop());
    QVERIFY(stopped.wait(5000) || stopped.size() == 1);
    QCOMPARE(stopped.size(), 1);
    QVERIFY(completed.isEmpty());
    await(player.dispose());
  }

  // Paused, it holds its place; resumed, it plays on from there to the end.
  // The waits follow the player's events: on a loaded machine half a second
  // of sound may take longer than that to play.
  void pauseAndResume() {
    AudioPlayer player;
    QSignalSpy positions(&player, &AudioPlayer::position);
    QSignalSpy completed(&player, &AudioPlayer::completed);
    QSignalSpy errors(&player, &AudioPlayer::error);
    await(player.setSource("audio/ringtone.wav"));
    await(player.play());
    QVERIFY(followEvents(
        [&] {
          return !errors.isEmpty() || !completed.isEmpty() ||
                 (!positions.isEmpty() && positions.last().at(0).toLongLong() > 500);
        },
        {&positions, &errors, &completed}));
    QVERIFY2(errors.isEmpty(), errors.isEmpty() ? "" : qPrintable(errors.first().first().toString()));
    QVERIFY(completed.isEmpty());
    await(player.pause());
    const qint64 held = positions.last().at(0).toLongLong();
    positions.clear();
    QTest::qWait(400);
    QVERIFY(positions.isEmpty());
    QVERIFY(completed.isEmpty());
    await(player.resume());
    QVERIFY(followEvents([&] { return !completed.isEmpty() || !errors.isEmpty(); },
                         {&positions, &errors, &completed}));
    QVERIFY(errors.isEmpty());
    QCOMPARE(completed.size(), 1);
    QVERIFY(!positions.isEmpty());
    QVERIFY2(positions.first().at(0).toLongLong() >= held,
             qPrintable(QString("%1 < %2").arg(positions.first().at(0).toLongLong()).arg(held)));
    await(player.dispose());
  }

  void unplayableSourcesAreErrorEvents_data() {
    QTest::addColumn<QString>("source");
    QTest::newRow("missing file") << "MISSING";
    QTest::newRow("address answering 404") << "GONE";
    QTest::newRow("not audio") << "TEXT";
  }
  void unplayableSourcesAreErrorEvents() {
    QFETCH(QString, source);
    if (source == "MISSING") source = dir.filePath("no_such_voice.m4a");
    if (source == "GONE") source = backend.baseUrl() + "/media/gone.m4a";
    if (source == "TEXT") {
      source = dir.filePath("notes.m4a");
      QFile f(source);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(QByteArray(4000, 'x'));
    }
    AudioPlayer player;
    QSignalSpy errors(&player, &AudioPlayer::error);
    QSignalSpy completed(&player, &AudioPlayer::completed);
    await(player.setSource(source));
    await(player.play());
    QVERIFY(errors.wait(15000));
    QVERIFY(!errors.first().first().toString().isEmpty());
    QVERIFY(completed.isEmpty());
    await(player.dispose());
  }

  void missingAssetFailsAtOnce() {
    AudioPlayer player;
    auto error = awaitFailure<PlatformException>(player.setSource("audio/no_such_tone.wav"));
    QVERIFY(error);
    QCOMPARE(error->code(), QStringLiteral("not_found"));
    auto outside = awaitFailure<PlatformException>(player.setSource("../../etc/passwd"));
    QVERIFY(outside);
    QCOMPARE(outside->code(), QStringLiteral("not_found"));
  }

  void disposedPlayersAreGone() {
    AudioPlayer player;
    await(player.create());
    const int id = player.id();
    QVERIFY(id > 0);
    await(player.dispose());
    QVariantMap args{{"id", id}};
    auto error = awaitFailure<PlatformException>(
        MethodChannel(AudioPlayer::channelName).invokeMethod(QStringLiteral("play"), args));
    QVERIFY(error);
    QCOMPARE(error->code(), QStringLiteral("no_player"));
    // The next operation makes a new player.
    await(player.setSource("audio/ringback.wav"));
    QVERIFY(player.id() > id);
  }
};

QTEST_MAIN(TestAudioPlayerPlugin)
#include "test_audio_player_plugin.moc"
