// One sound player behind the plug-in channel "zr/audio_player"; the plug-in
// reports on "zr/audio_player/events", which this facade serves.
//
// A source is a bundled asset path ("audio/ringtone.wav", below the app's
// assets), a local file (an absolute path or a file: address), or an http(s)
// address. Every operation makes the player on first use. Operations throw
// what the channel throws (a missing asset is PlatformException "not_found");
// a source that fails to load or play later is reported by `error`.
#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QVariantMap>

namespace zr {

class AudioPlayer : public QObject {
  Q_OBJECT

 public:
  static inline const QString channelName = QStringLiteral("zr/audio_player");
  static inline const QString eventChannelName = QStringLiteral("zr/audio_player/events");

  explicit AudioPlayer(QObject* parent = nullptr);
  // Disposes of the player on the plug-in's side (not awaited).
  ~AudioPlayer() override;

  QCoro::Task<void> create();
  QCoro::Task<void> setSource(QString source);
  // Loop mode: the source starts again at its end, and `completed` is not sent.
  QCoro::Task<void> setLoop(bool loop);
  // Plays from the start.
  QCoro::Task<void> play();
  QCoro::Task<void> pause();
  // Plays on from where it paused (from the start when it never played).
  QCoro::Task<void> resume();
  // Stops and goes back to the start; `stopped` follows.
  QCoro::Task<void> stop();
  // Releases the player; later operations make a new one.
  QCoro::Task<void> dispose();

  int id() const { return _id; }

 signals:
  void position(qint64 positionMs, qint64 durationMs);
  void completed();
  void stopped();
  void error(const QString& message);

 private:
  QCoro::Task<void> _call(QString method, QVariantMap arguments);
  int _id = 0;
};

}  // namespace zr
