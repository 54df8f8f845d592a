#include "pages/chat/video_player_page.h"

#include "core/tr.h"
#include "pages/account/account_ui.h"
#include "pages/chat/chat_ui.h"
#include "ui/navigator.h"
#include "ui/theme.h"

#include <QMediaPlayer>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

namespace zr {

namespace {

// The white close button.
class CloseButton : public QPushButton {
 public:
  CloseButton() {
    setFixedSize(40, 40);
    setCursor(Qt::PointingHandCursor);
    setFlat(true);
    setStyleSheet(QStringLiteral("QPushButton{border:none;background:transparent;}"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    ChatGlyph::paint(p, QStringLiteral("close"), QRectF(8, 8, 24, 24), Qt::white);
  }
};

}  // namespace

VideoPlayerPage::VideoPlayerPage(QString url, QWidget* parent) : QWidget(parent), _url(std::move(url)) {
  setObjectName(QStringLiteral("VideoPlayerPage"));
  setAttribute(Qt::WA_OpaquePaintEvent);
  _spinner = new ZrSpinner(28, QColor(Qt::white), this);
  _spinner->setObjectName(QStringLiteral("videoLoading"));
  _close = new CloseButton;
  _close->setParent(this);
  _close->setObjectName(QStringLiteral("closeButton"));
  _close->setAccessibleName(zr::tr(QStringLiteral("a11y_close")));
  QPointer self = this;
  QObject::connect(static_cast<QPushButton*>(_close), &QPushButton::clicked, this, [self] {
    if (!self) return;
    if (Navigator* nav = Navigator::instance()) nav->pop(self);
  });

  _controller = new QMediaPlayer(this);
#ifdef Q_OS_WIN
  // No video player on this platform: initialisation fails at once.
  QTimer::singleShot(0, this, [this] { onFailed(); });
#else
  _sink = new QVideoSink(this);
  _controller->setVideoSink(_sink);
  QObject::connect(_sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
    if (!_ready) return;
    QVideoFrame copy = frame;
    _frame = copy.toImage();
    update();
  });
  QObject::connect(_controller, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus s) {
    if (s == QMediaPlayer::LoadedMedia && !_ready && !_failed) onReady();
    if (s == QMediaPlayer::InvalidMedia) onFailed();
  });
  QObject::connect(_controller, &QMediaPlayer::errorOccurred, this,
                   [this](QMediaPlayer::Error error, const QString&) {
                     if (error != QMediaPlayer::NoError) onFailed();
                   });
  QObject::connect(_controller, &QMediaPlayer::playbackStateChanged, this, [this] { update(); });
  const QUrl address(_url);
  if (!address.isValid() || address.scheme().isEmpty())
    QTimer::singleShot(0, this, [this] { onFailed(); });
  else
    _controller->setSource(address);
#endif
}

VideoPlayerPage::~VideoPlayerPage() {
  // Releases the player before the sink it draws into.
  if (_controller) {
    _controller->stop();
    delete _controller;
    _controller = nullptr;
  }
}

bool VideoPlayerPage::playing() const {
  return _controller && _controller->playbackState() == QMediaPlayer::PlayingState;
}

void VideoPlayerPage::onReady() {
  _ready = true;
  _spinner->hide();
  _controller->play();
  update();
  emit stateChanged();
}

void VideoPlayerPage::onFailed() {
  if (_failed) return;
  _failed = true;
  _ready = false;
  _spinner->hide();
  update();
  emit stateChanged();
}

void VideoPlayerPage::_toggle() {
  if (!_ready || _failed) return;
  if (playing()) _controller->pause();
  else _controller->play();
  update();
}

QRect VideoPlayerPage::videoFrame() const {
  const int side = std::min(width(), height());
  return QRect((width() - side) / 2, (height() - side) / 2, side, side);
}

void VideoPlayerPage::resizeEvent(QResizeEvent*) {
  _spinner->move((width() - _spinner->width()) / 2, (height() - _spinner->height()) / 2);
  _close->move(width() - _close->width() - 12, 12);
}

void VideoPlayerPage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), Qt::black);
  if (_failed) {
    const QRectF box(width() / 2.0 - 24, height() / 2.0 - 24, 48, 48);
    ChatGlyph::paint(p, QStringLiteral("videocam_off"), box, argb(ZrColors::textSecondary));
    return;
  }
  if (!_ready) return;
  const QRect square = videoFrame();
  if (!_frame.isNull()) {
    // Fill the square, cropping the picture's longer side.
    const QSize scaled = _frame.size().scaled(square.size(), Qt::KeepAspectRatioByExpanding);
    const QRect target(square.center() - QPoint(scaled.width() / 2, scaled.height() / 2), scaled);
    p.save();
    p.setClipRect(square);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, _frame);
    p.restore();
  }
  if (!playing()) {
    const QPointF c = QRectF(rect()).center();
    p.setPen(Qt::NoPen);
    p.setBrush(argb(ZrColors::veil, 140));
    p.drawEllipse(c, 36, 36);
    ChatGlyph::paint(p, QStringLiteral("play"), QRectF(c.x() - 22, c.y() - 22, 44, 44), Qt::white);
  }
}

void VideoPlayerPage::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  if (!_ready) return;
  const QPointF at = e->position();
  const QPointF c = QRectF(rect()).center();
  const bool onPlayButton = !playing() && QLineF(at, c).length() <= 36;
  if (onPlayButton || videoFrame().contains(at.toPoint())) _toggle();
}

}  // namespace zr
