// The network video player behind the video player screen. Qt Multimedia
// (and with it the audio stack) lives in a library of its own,
// zr_video_playback, loaded when the first video is opened: start-up loads no
// media library. Where there is no such library (Windows has no video
// player) or it cannot be loaded, no player is made and the screen shows
// its failure.
#pragma once

#include <QImage>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

namespace zr {

class VideoPlayback {
 public:
  // What the player reports, on the UI thread.
  struct Events {
    std::function<void()> loaded;                // ready to play
    std::function<void()> failed;                // the video cannot be played
    std::function<void(const QImage&)> picture;  // a new frame
    std::function<void()> stateChanged;          // playing or paused
  };

  virtual ~VideoPlayback() = default;
  // Starts loading the video at `source`.
  virtual void open(const QUrl& source) = 0;
  virtual void play() = 0;
  virtual void pause() = 0;
  virtual bool playing() const = 0;
};

// A player that reports through `events`; null, with the reason in `error`,
// when the player library is missing or cannot be loaded.
std::unique_ptr<VideoPlayback> createVideoPlayback(VideoPlayback::Events events, QString* error = nullptr);

// The player library's file: by default beside the app library. Tests point
// it elsewhere; an empty path restores the default.
QString videoPlaybackLibrary();
void setVideoPlaybackLibrary(const QString& path);

}  // namespace zr

// The library's one entry: makes a player that reports through `events`.
#define ZR_VIDEO_PLAYBACK_ENTRY "ZrVideoPlaybackCreate"
using ZrVideoPlaybackCreateFn = zr::VideoPlayback* (*)(zr::VideoPlayback::Events* events);
