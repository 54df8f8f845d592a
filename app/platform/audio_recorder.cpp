/*
 * Turns each recorder operation into one channel call and converts the answer to a plain type. The
 * operations share one helper, and nothing is kept here between calls, so whether a recording runs
 * is known to the plug-in alone. What the channel throws passes through to the awaiting caller.
 */
#include "platform/audio_recorder.h"

#include "engine/method_channel.h"

#include <QVariantMap>

namespace zr {

namespace {

// Both parameters are taken by value, so the coroutine owns them for as long as it waits.
QCoro::Task<QVariant> callRecorder(QString method, QVariant argument) {
  const MethodChannel channel(AudioRecorder::channelName);
  const QVariant answer = co_await channel.invokeMethod(method, argument);
  co_return answer;
}

}  // namespace

QCoro::Task<bool> AudioRecorder::hasPermission() {
  const QString method = QStringLiteral("hasPermission");
  const QVariant none;
  const QVariant answer = co_await callRecorder(method, none);
  // An empty answer converts to false.
  co_return answer.toBool();
}

QCoro::Task<void> AudioRecorder::start(QString path, RecordConfig config) {
  QVariantMap args;
  args.insert(QStringLiteral("path"), path);
  args.insert(QStringLiteral("bitRate"), config.bitRate);
  args.insert(QStringLiteral("sampleRate"), config.sampleRate);
  args.insert(QStringLiteral("numChannels"), config.numChannels);
  const QString method = QStringLiteral("start");
  const QVariant argument(args);
  co_await callRecorder(method, argument);
}

QCoro::Task<QString> AudioRecorder::stop() {
  const QString method = QStringLiteral("stop");
  const QVariant none;
  const QVariant answer = co_await callRecorder(method, none);
  // A null answer becomes an empty string, which callers read as nothing recorded.
  co_return answer.toString();
}

QCoro::Task<void> AudioRecorder::cancel() {
  const QString method = QStringLiteral("cancel");
  const QVariant none;
  co_await callRecorder(method, none);
}

QCoro::Task<Amplitude> AudioRecorder::amplitude() {
  const QString method = QStringLiteral("amplitude");
  const QVariant none;
  const QVariant answer = co_await callRecorder(method, none);
  const QVariantMap map = answer.toMap();
  Amplitude a;
  // A missing key keeps the default: an answer with just "current" at -20 gives -20 and a max of
  // -160.
  a.current = map.value(QStringLiteral("current"), a.current).toDouble();
  a.max = map.value(QStringLiteral("max"), a.max).toDouble();
  co_return a;
}

QCoro::Task<bool> AudioRecorder::isRecording() {
  const QString method = QStringLiteral("isRecording");
  const QVariant none;
  const QVariant answer = co_await callRecorder(method, none);
  co_return answer.toBool();
}

}  // namespace zr
