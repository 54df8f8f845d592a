/*
 * Fetches one image by its URL and paints it over black, with a spinner until the fetch reports
 * back. The fetch callback settles the state once, and painting and zooming depend on that state.
 * Wheel and drag handlers change only the zoom and pan, then clamp the pan and repaint; the drawn
 * rectangle is derived from both on each paint.
 */
#include "pages/chat/image_viewer_page.h"

#include "ui/zr_spinner.h"
#include "pages/chat/chat_ui.h"
#include "ui/navigator.h"
#include "ui/net_image.h"
#include "ui/theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace zr {

ImageViewerPage::ImageViewerPage(QString url, QWidget* parent) : QWidget(parent), _url(std::move(url)) {
  setObjectName(QStringLiteral("ImageViewerPage"));
  // Qt no longer clears the background with this attribute, so paintEvent must fill the whole
  // rectangle itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setCursor(Qt::PointingHandCursor);
  auto* layout = new QVBoxLayout(this);
  _spinner = new ZrSpinner(28, QColor(Qt::white));
  _spinner->setObjectName(QStringLiteral("imageLoading"));
  layout->addWidget(_spinner, 0, Qt::AlignCenter);
  // The guard lets the callback return early if the page is gone by the time the image arrives.
  QPointer self = this;
  NetImage::fetch(_url, this, [self](QImage image) {
    if (!self) return;
    self->_image = image;
    self->_state = image.isNull() ? State::failed : State::shown;
    self->_spinner->hide();
    self->update();
    emit self->stateChanged();
  });
}

QRectF ImageViewerPage::imageRect() const {
  if (_image.isNull()) return {};
  // Small images are enlarged too: 400x200 in an 800x800 page gives 800x400 at zoom 1.
  QSizeF fitted = QSizeF(_image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio) * _zoom;
  const QPointF centre = QRectF(rect()).center() + _pan;
  return QRectF(centre - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
}

void ImageViewerPage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
  if (_state == State::shown) {
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(imageRect(), _image);
  } else if (_state == State::failed) {
    const QRectF box(width() / 2.0 - 24, height() / 2.0 - 24, 48, 48);
    ChatGlyph::paint(p, QStringLiteral("broken_image"), box, argb(ZrColors::textSecondary));
  }
}

void ImageViewerPage::clampPan() {
  const QSizeF fitted = QSizeF(_image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio) * _zoom;
  // The pan may reach half the overflow: 1200 wide in an 800 page allows 200 either way. Without
  // overflow the limit is 0, which keeps that axis centred.
  const double mx = std::max(0.0, (fitted.width() - width()) / 2);
  const double my = std::max(0.0, (fitted.height() - height()) / 2);
  _pan.setX(std::clamp(_pan.x(), -mx, mx));
  _pan.setY(std::clamp(_pan.y(), -my, my));
}

void ImageViewerPage::wheelEvent(QWheelEvent* e) {
  if (_state != State::shown) return;
  const double steps = e->angleDelta().y() / 120.0;
  const double next = std::clamp(_zoom * std::pow(1.2, steps), kMinZoom, kMaxZoom);
  if (next == _zoom) return;
  // Zoom about the pointer: the point under it stays put.
  const QPointF centre = QRectF(rect()).center();
  const QPointF at = e->position() - centre - _pan;
  // Scaling moves a point 100 px right of the image centre to 120 at ratio 1.2, so the pan shifts
  // by -20 to compensate.
  _pan -= at * (next / _zoom - 1.0);
  _zoom = next;
  clampPan();
  update();
}

void ImageViewerPage::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  _pressed = true;
  _dragged = false;
  _pressAt = e->position();
  _panAtPress = _pan;
}

void ImageViewerPage::mouseMoveEvent(QMouseEvent* e) {
  if (!_pressed) return;
  const QPointF delta = e->position() - _pressAt;
  if (!_dragged && delta.manhattanLength() < 6) return;
  // Set before the state check, so a drag while loading or after a failure does not count as a
  // closing click.
  _dragged = true;
  if (_state != State::shown) return;
  _pan = _panAtPress + delta;
  clampPan();
  update();
}

void ImageViewerPage::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || !_pressed) return;
  _pressed = false;
  if (!_dragged) close_();
}

void ImageViewerPage::close_() {
  emit closeRequested();
  if (Navigator* nav = Navigator::instance()) nav->pop(this);
}

}  // namespace zr
