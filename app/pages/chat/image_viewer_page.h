// A full-screen image on black: fitted to the screen, zoomed with the wheel
// and moved by dragging; a click without a drag closes it.
#pragma once

#include <QImage>
#include <QPointF>
#include <QString>
#include <QWidget>

namespace zr {

class ImageViewerPage : public QWidget {
  Q_OBJECT

 public:
  enum class State { loading, shown, failed };
  static constexpr double kMinZoom = 1.0;
  static constexpr double kMaxZoom = 5.0;

  explicit ImageViewerPage(QString url, QWidget* parent = nullptr);

  const QString& url() const { return _url; }
  State state() const { return _state; }
  double zoom() const { return _zoom; }
  QPointF pan() const { return _pan; }
  // Where the image is drawn.
  QRectF imageRect() const;

 signals:
  void stateChanged();
  void closeRequested();

 protected:
  void paintEvent(QPaintEvent*) override;
  void wheelEvent(QWheelEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  void close_();
  void clampPan();

  QString _url;
  State _state = State::loading;
  QImage _image;
  double _zoom = 1.0;
  QPointF _pan;
  QPointF _pressAt;
  QPointF _panAtPress;
  bool _dragged = false;
  bool _pressed = false;
  QWidget* _spinner = nullptr;
};

}  // namespace zr
