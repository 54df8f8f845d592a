// The call sounds: the ring-back tone while an outgoing call waits for an
// answer, the ringtone (with a vibration pulse) while an incoming call rings.
// Follows CallService on its own once started; nobody tells it to play.
//
// A sound plays at most 60 seconds (the ring limit) and then stays off until
// the call changes again. Any application state but active silences it, and
// it comes back only with the next change of the call. A sound that cannot be
// loaded or played prints "ringtone play failed: <error>" and leaves the
// service silent; the call is not affected.
#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <optional>

namespace zr {

class AudioPlayer;

class Ringtones : public QObject {
  Q_OBJECT

 public:
  struct Testing;  // the access tests have, defined under tests/support/testing
  friend struct Testing;
  static Ringtones& instance();

  // Begins following the call; a second call does nothing.
  void start();
  // Silences sound and vibration at once; completes when the player is released.
  QCoro::Task<void> stop();
  // The application state changed (anything but active stops the sound).
  void onApplicationStateChanged(Qt::ApplicationState state);

  // What is playing: "ringback", "ringtone", or empty when silent.
  QString playing() const { return _playing.value_or(QString()); }
  bool vibrating() const { return _vibrationTimer.isActive(); }
  bool started() const { return _started; }
  // Vibration pulses given so far (a desktop has no vibration motor).
  int pulses() const { return _pulses; }
 private:
  // Test hooks: the ring limit and the vibration period.
  void _setRingLimitMs(int ms) { _ringLimitMs = ms; }
  void _setVibrationMs(int ms) { _vibrationMs = ms; }

 signals:
  // After every change of what is playing.
  void playingChanged();

 private:
  Ringtones();
  void _sync();
  QCoro::Task<void> _play(QString name);
  void _vibrate();
  void _armMaxRing();
  QCoro::Task<void> _stopPlayer();
  void _setPlaying(const std::optional<QString>& name);

  QPointer<AudioPlayer> _player;
  std::optional<QString> _playing;
  QTimer _vibrationTimer, _ringLimitTimer;
  bool _started = false;
  quint64 _generation = 0;
  int _pulses = 0;
  int _ringLimitMs = 60000;
  int _vibrationMs = 1500;
};

}  // namespace zr
