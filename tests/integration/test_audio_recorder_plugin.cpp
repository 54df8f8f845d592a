// The real recording plug-in in-process, through the app's recorder: a test
// tone from GStreamer's test source (live, so the real encoder runs at the
// pace of a microphone) is recorded to an AAC-LC ".m4a" whose boxes say
// 44,100 Hz, 2 channels and the tone's length, and which plays back for as
// long; the meter reads the tone's level; a cancelled recording leaves no
// file; a missing input or a broken source fails the start with its reason.
#include "engine/method_channel.h"
#include "engine/plugin_registrar.h"
#include "mp4_boxes.h"
#include "platform/audio_player.h"
#include "platform/audio_recorder.h"
#include "test_util.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

extern "C" void ZrAudioRecorderPluginRegisterWithRegistrar(ZrPluginRegistrarRef registrar);
extern "C" void ZrAudioPlayerPluginRegisterWithRegistrar(ZrPluginRegistrarRef registrar);

using namespace zr;
using namespace zr::test;

namespace {

QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Waits (the event loop running) until the recorder says it stopped taking
// sound, which a test source of limited length does by itself.
bool waitForSourceEnd(AudioRecorder& recorder) {
  for (int i = 0; i < 400; ++i) {
    if (!await(recorder.isRecording())) return true;
    QTest::qWait(25);
  }
  return false;
}

}  // namespace

class TestAudioRecorderPlugin : public QObject {
  Q_OBJECT

  PluginRegistrar recorderRegistrar{QStringLiteral("AudioRecorderPlugin")};
  PluginRegistrar playerRegistrar{QStringLiteral("AudioPlayerPlugin")};
  QTemporaryDir dir;

 private slots:
  void initTestCase() {
    QVERIFY(dir.isValid());
    ZrAudioRecorderPluginRegisterWithRegistrar(recorderRegistrar.ref());
    ZrAudioPlayerPluginRegisterWithRegistrar(playerRegistrar.ref());
  }
  void cleanup() { qunsetenv("ZR_AUDIO_SOURCE"); }

  void recordsAacLcOfTheToneLength() {
    // 20 buffers of 4,410 samples at 44,100 Hz: two seconds of tone.
    qputenv("ZR_AUDIO_SOURCE",
            "audiotestsrc is-live=true num-buffers=20 samplesperbuffer=4410 freq=440 volume=0.5");
    AudioRecorder recorder;
    QVERIFY(await(recorder.hasPermission()));
    const QString path = dir.filePath("voice_1.m4a");
    await(recorder.start(path));
    QVERIFY(waitForSourceEnd(recorder));
    const Amplitude level = await(recorder.amplitude());
    // A sine of half the full scale peaks at 20 log10(0.5) = -6 dBFS.
    QVERIFY2(std::abs(level.max - 20 * std::log10(0.5)) < 0.5, qPrintable(QString::number(level.max)));
    QVERIFY(level.current <= level.max);
    QCOMPARE(await(recorder.stop()), path);

    const Mp4Audio mp4 = readMp4Audio(readAll(path));
    QVERIFY(mp4.valid);
    QCOMPARE(mp4.codec, QStringLiteral("mp4a"));
    QCOMPARE(mp4.audioObjectType, 2);  // AAC-LC
    QCOMPARE(mp4.sampleRate, 44100);
    QCOMPARE(mp4.channels, 2);
    QVERIFY2(std::abs(mp4.durationSeconds - 2.0) < 0.1, qPrintable(QString::number(mp4.durationSeconds)));

    // Played back, it lasts as long.
    AudioPlayer player;
    QSignalSpy positions(&player, &AudioPlayer::position);
    QSignalSpy completed(&player, &AudioPlayer::completed);
    QSignalSpy errors(&player, &AudioPlayer::error);
    await(player.setSource(path));
    await(player.play());
    QVERIFY(completed.wait(15000));
    QVERIFY(errors.isEmpty());
    QVERIFY(!positions.isEmpty());
    const qint64 duration = positions.last().at(1).toLongLong();
    QVERIFY2(std::abs(duration - 2000) < 100, qPrintable(QString::number(duration)));
  }

  void cancelLeavesNoFile() {
    qputenv("ZR_AUDIO_SOURCE", "audiotestsrc is-live=true");
    AudioRecorder recorder;
    const QString path = dir.filePath("voice_2.m4a");
    await(recorder.start(path));
    QVERIFY(await(recorder.isRecording()));
    // A second start while one runs is refused.
    auto busy = awaitFailure<PlatformException>(recorder.start(dir.filePath("voice_3.m4a")));
    QVERIFY(busy);
    QCOMPARE(busy->code(), QStringLiteral("busy"));
    QVERIFY(waitUntil([&] { return QFileInfo(path).size() > 0 || QFile::exists(path); }));
    await(recorder.cancel());
    QVERIFY(!QFile::exists(path));
    QVERIFY(!QFile::exists(dir.filePath("voice_3.m4a")));
    QVERIFY(!await(recorder.isRecording()));
    QCOMPARE(await(recorder.stop()), QString());
  }

  void stopWithoutEndOfSourceCompletesTheFile() {
    qputenv("ZR_AUDIO_SOURCE", "audiotestsrc is-live=true");
    AudioRecorder recorder;
    const QString path = dir.filePath("voice_4.m4a");
    await(recorder.start(path));
    QVERIFY(waitUntil([&] { return await(recorder.amplitude()).current > -100; }, 10000));
    QCOMPARE(await(recorder.stop()), path);
    const Mp4Audio mp4 = readMp4Audio(readAll(path));
    QVERIFY(mp4.valid);
    QCOMPARE(mp4.audioObjectType, 2);
    QVERIFY(mp4.durationSeconds > 0);
  }

  void startFailures_data() {
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("code");
    QTest::newRow("no input device")
        << QByteArray("pulsesrc server=unix:/nonexistent/zr-socket") << "" << "no_input";
    QTest::newRow("unknown source") << QByteArray("zrnosuchsrc") << "" << "start_failed";
    QTest::newRow("folder missing") << QByteArray("audiotestsrc is-live=true") << "no/such"
                                    << "bad_path";
  }
  void startFailures() {
    QFETCH(QByteArray, source);
    QFETCH(QString, folder);
    QFETCH(QString, code);
    qputenv("ZR_AUDIO_SOURCE", source);
    AudioRecorder recorder;
    const QString path =
        folder.isEmpty() ? dir.filePath("failed.m4a") : dir.filePath(folder + "/failed.m4a");
    auto error = awaitFailure<PlatformException>(recorder.start(path));
    QVERIFY(error);
    QCOMPARE(error->code(), code);
    QVERIFY(!error->message().isEmpty());
    QVERIFY(!QFile::exists(path));
    QVERIFY(!await(recorder.isRecording()));
  }
};

QTEST_MAIN(TestAudioRecorderPlugin)
#include "test_audio_recorder_plugin.moc"
