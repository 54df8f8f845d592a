// The library zr_video_playback: the network video player on Qt Multimedia,
// loaded by the app when the first video is opened (platform/video_playback.h).
// Kept out of the app library so that start-up loads no media library.
#include "platform/video_playback.h"

#include <QMediaPlayer>
#include <QObject>
#include <QVideoFrame>
#include <QVideoSink>

namespace {

class MultimediaPlayback final : public QObject, public zr::VideoPlayback {
 public:
  explicit MultimediaPlayback(Events events) : _events(std::move(events)) {
    _sink = new QVideoSink(this);
    _player = new QMediaPlayer(this);
    _player->setVideoSink(_sink);
    QObject::connect(_sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
      QVideoFrame copy = frame;
      if (_events.picture) _events.picture(copy.toImage());
    });
    QObject::connect(_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus s) {
      if (s == QMediaPlayer::LoadedMedia && _events.loaded) _events.loaded();
      if (s == QMediaPlayer::InvalidMedia && _events.failed) _events.failed();
    });
    QObject::connect(_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error, const QString&) {
      if (error != QMediaPlayer::NoError && _events.failed) _events.failed();
    });
    QObject::connect(_player, &QMediaPlayer::playbackStateChanged, this, [this] {
      if (_events.stateChanged) _events.stateChanged();
    });
  }

  ~MultimediaPlayback() override {
    // Reports nothing more; releases the player before the sink it draws into.
    _events = {};
    _player->stop();
    delete _player;
  }

  void open(const QUrl& source) override { _player->setSource(source); }
  void play() override { _player->play(); }
  void pause() override { _player->pause(); }
  bool playing() const override { return _player->playbackState() == QMediaPlayer::PlayingState; }

 private:
  Events _events;
  QMediaPlayer* _player = nullptr;
  QVideoSink* _sink = nullptr;
};

}  // namespace

#if defined(_WIN32)
#  define ZR_PLAYBACK_EXPORT __declspec(dllexport)
#else
#  define ZR_PLAYBACK_EXPORT __attribute__((visibility("default")))
#endif

extern "C" ZR_PLAYBACK_EXPORT zr::VideoPlayback* ZrVideoPlaybackCreate(
    zr::VideoPlayback::Events* events) {
  return events ? new MultimediaPlayback(std::move(*events)) : nullptr;
}
