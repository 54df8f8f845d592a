/*
 * Plays one video in a square on a black page, driven by callbacks from a playback object. The
 * page waits with a spinner until the player reports the video loaded, then starts it at once;
 * each picture that arrives is kept in _frame and painted. _ready and _failed decide what is
 * painted and whether clicks count, and a failure is final: later reports of loading are ignored.
 * The callbacks use the page directly, so the player has to be destroyed before the page's members
 * are.
 */
#include "pages/chat/video_player_page.h"

#include "core/tr.h"
#include "ui/zr_spinner.h"
#include "pages/chat/chat_ui.h"
#include "platform/video_playback.h"
#include "ui/navigator.h"
#include "ui/theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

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
    // The 24 px glyph is centred in the 40 px button (8 + 24 + 8); the margin around it takes
    // clicks too.
    ChatGlyph::paint(p, QStringLiteral("close"), QRectF(8, 8, 24, 24), Qt::white);
  }
};

}  // namespace

VideoPlayerPage::VideoPlayerPage(QString url, QWidget* parent) : QWidget(parent), _url(std::move(url)) {
  setObjectName(QStringLiteral("VideoPlayerPage"));
  // Qt then doesn't clear the background, so paintEvent has to cover the whole widget, which its
  // black fill does.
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

  // The player library is loaded with the first video; without it (no video
  // player on this platform, or the library missing) initialisation fails.
  QString reason;
  // onReady uses _controller, so loaded must not be called before this assignment is done.
  // Pictures that arrive before the page is ready, or after a failure, are dropped.
  _controller = createVideoPlayback(
      {.loaded = [this] { if (!_ready && !_failed) onReady(); },
       .failed = [this] { onFailed(); },
       .picture = [this](const QImage& picture) {
         if (!_ready) return;
         _frame = picture;
         update();
       },
       .stateChanged = [this] { update(); }},
      &reason);
  const QUrl address(_url);
  if (!_controller) {
    qWarning("video player: %s", qUtf8Printable(reason));
    // Put off to the event loop so that whoever creates the page can connect to stateChanged
    // first. With the page as context, the call is dropped if the page is gone by then.
    QTimer::singleShot(0, this, [this] { onFailed(); });
  } else if (!address.isValid() || address.scheme().isEmpty()) {
    QTimer::singleShot(0, this, [this] { onFailed(); });
  } else {
    _controller->open(address);
  }
}

// Done here rather than left to member destruction, so that callbacks made while the player shuts
// down still find the page's fields. reset() empties the pointer before deleting, so playing()
// answers false meanwhile.
VideoPlayerPage::~VideoPlayerPage() { _controller.reset(); }

bool VideoPlayerPage::playing() const { return _controller && _controller->playing(); }

void VideoPlayerPage::onReady() {
  _ready = true;
  _spinner->hide();
  _controller->play();
  update();
  emit stateChanged();
}

// Takes effect once, however many failures are reported. Clearing _ready also turns off clicks and
// new pictures.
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

// The largest centred square: a 1280x720 page gives a side of 720 starting at x = 280.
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
    // A 1920x1080 picture in a 720 square is scaled to 1280x720 and centred, so the clip below
    // cuts about 280 px from each side.
    const QRect target(square.center() - QPoint(scaled.width() / 2, scaled.height() / 2), scaled);
    p.save();
    p.setClipRect(square);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, _frame);
    p.restore();
  }
  // Depends on the player's state alone, so the button also shows before the first picture has
  // arrived.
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
  // The radius must match the disc drawn in paintEvent. The disc is tested apart from the square
  // because it reaches beyond it when the page's shorter side is under 72.
  const bool onPlayButton = !playing() && QLineF(at, c).length() <= 36;
  if (onPlayButton || videoFrame().contains(at.toPoint())) _toggle();
}

}  // namespace zr
