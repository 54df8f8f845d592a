// A video message full screen on black: the picture in a square frame, a
// tap pauses or resumes it, a play button over it while paused, a close
// button at the top right, and a crossed-out camera when it can't be played.
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

#include <memory>

namespace zr {

class VideoPlayback;

class VideoPlayerPage : public QWidget {
  Q_OBJECT

 public:
  explicit VideoPlayerPage(QString url, QWidget* parent = nullptr);
  ~VideoPlayerPage() override;

  const QString& url() const { return _url; }
  bool ready() const { return _ready; }
  bool failed() const { return _failed; }
  bool playing() const;
  // The player; none once it failed to be made (no player library).
  VideoPlayback* controller() const { return _controller.get(); }
  // The square the picture is drawn in.
  QRect videoFrame() const;
  QWidget* closeButton() const { return _close; }
  bool hasPicture() const { return !_frame.isNull(); }

  // Pauses or resumes; nothing before the player is ready.
  void _toggle();

 signals:
  void stateChanged();

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void onReady();
  void onFailed();

  QString _url;
  std::unique_ptr<VideoPlayback> _controller;
  bool _ready = false;
  bool _failed = false;
  QImage _frame;
  QWidget* _spinner = nullptr;
  QWidget* _close = nullptr;
};

}  // namespace zr
