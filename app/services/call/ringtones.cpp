/*
 * Turns the phase of the current call into a looping sound, a vibration timer or silence. Changes
 * of the call lead to _sync, which picks a sound for _play or calls stop. These are coroutines
 * that can overlap while a player loads or closes, so a new start or stop raises _generation, and
 * an older _play gives up when it finds its number outdated. _player and _playing are shared
 * between them and may change during an await, so they are compared again afterwards.
 */
#include "services/call/ringtones.h"

#include "platform/audio_player.h"
#include "services/call/call_service.h"

#include <QGuiApplication>
#include <QTextStream>

#include <exception>

namespace zr {

namespace {
QString describe(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("unknown error");
  }
}

void reportFailure(const QString& what) {
  QTextStream(stderr) << "ringtone play failed: " << what << "\n";
}

// The player may be destroyed while dispose is awaited; the QPointer then turns null, so it is
// tested again before deleteLater.
QCoro::Task<void> disposeQuietly(QPointer<AudioPlayer> player) {
  if (!player) co_return;
  try {
    co_await player->dispose();
  } catch (...) {
  }
  if (player) player->deleteLater();
}
}  // namespace

Ringtones& Ringtones::instance() {
  static Ringtones* ringtones = new Ringtones;
  return *ringtones;
}

Ringtones::Ringtones() {
  _ringLimitTimer.setSingleShot(true);
  QObject::connect(&_ringLimitTimer, &QTimer::timeout, this, [this] { auto s = stop(); });
  QObject::connect(&_vibrationTimer, &QTimer::timeout, this, [this] { ++_pulses; });
}

void Ringtones::start() {
  if (_started) return;
  _started = true;
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    QObject::connect(app, &QGuiApplication::applicationStateChanged, this,
                     &Ringtones::onApplicationStateChanged);
  CallService& calls = CallService::instance();
  QObject::connect(&calls.state(), &CallStateValue::changed, this, &Ringtones::_sync);
  QObject::connect(&calls.phase(), &CallPhaseValue::changed, this, &Ringtones::_sync);
  _sync();
}

void Ringtones::onApplicationStateChanged(Qt::ApplicationState state) {
  if (state != Qt::ApplicationActive) auto s = stop();
}

void Ringtones::_sync() {
  const std::optional<CallState>& call = CallService::instance().state().value();
  const std::optional<CallPhase> phase =
      call ? std::optional<CallPhase>(call->phase) : std::nullopt;
  if (phase == CallPhase::outgoing) {
    auto p = _play(QStringLiteral("ringback"));
  } else if (phase == CallPhase::incoming) {
    auto p = _play(QStringLiteral("ringtone"));
    _vibrate();
  } else {
    auto s = stop();
  }
}

void Ringtones::_vibrate() {
  _vibrationTimer.stop();
  _vibrationTimer.start(_vibrationMs);
}

void Ringtones::_armMaxRing() {
  _ringLimitTimer.stop();
  _ringLimitTimer.start(_ringLimitMs);
}

void Ringtones::_setPlaying(const std::optional<QString>& name) {
  if (_playing == name) return;
  _playing = name;
  emit playingChanged();
}

QCoro::Task<void> Ringtones::_play(QString name) {
  // State and phase both signal, so one change of the call can ask for the same name twice; the
  // repeat must not restart the sound.
  if (_playing == name) co_return;
  const quint64 generation = ++_generation;
  co_await _stopPlayer();
  // Overtaken while the old player stopped: taking the name now would mark a
  // sound as playing that never starts (and block its next start).
  if (generation != _generation) co_return;
  _setPlaying(name);
  QPointer<AudioPlayer> player;
  // co_await is not allowed inside a catch handler, so the error is kept here and the player is
  // disposed after the try block.
  std::exception_ptr error;
  try {
    player = new AudioPlayer(this);
    _player = player;
    // A failure the plug-in reports later (the source failed to load or
    // play) silences the service as well.
    QObject::connect(player, &AudioPlayer::error, this, [this, player](const QString& message) {
      reportFailure(message);
      // A player that was already replaced or released may still report; its failure must not
      // silence the current sound.
      if (_player != player) return;
      _player = nullptr;
      _setPlaying(std::nullopt);
      auto d = disposeQuietly(player);
    });
    co_await player->create();
    co_await player->setLoop(true);
    const QString source = QStringLiteral("audio/") + name + QStringLiteral(".wav");
    co_await player->setSource(source);
    if (generation != _generation) {
      // Overtaken by a later start or a stop while loading.
      if (_player == player) _player = nullptr;
      co_await disposeQuietly(player);
      co_return;
    }
    co_await player->resume();
    // The limit counts from here, so loading time is not part of it. An overtaken start must not
    // arm the timer, which may by then belong to a newer sound.
    if (generation == _generation) _armMaxRing();
  } catch (...) {
    error = std::current_exception();
  }
  if (!error) co_return;
  reportFailure(describe(error));
  if (generation == _generation) _setPlaying(std::nullopt);
  if (_player == player) _player = nullptr;
  co_await disposeQuietly(player);
}

QCoro::Task<void> Ringtones::stop() {
  // Raised first so that a _play still loading drops out: if it holds 5 and this makes 6, its
  // check after setSource fails and it disposes its player.
  ++_generation;
  _ringLimitTimer.stop();
  _vibrationTimer.stop();
  _setPlaying(std::nullopt);
  co_await _stopPlayer();
}

QCoro::Task<void> Ringtones::_stopPlayer() {
  // Taken out of _player before the first await, so an overlapping call finds null and does not
  // stop the same player again.
  QPointer<AudioPlayer> player = _player;
  _player = nullptr;
  if (!player) co_return;
  try {
    co_await player->stop();
  } catch (...) {
  }
  co_await disposeQuietly(player);
}

}  // namespace zr
