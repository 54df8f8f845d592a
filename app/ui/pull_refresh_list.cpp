#include "ui/pull_refresh_list.h"

#include "core/completer.h"
#include "ui/theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

namespace zr {

// The indicator above the content: an arc that fills while pulled and
// turns while refreshing.
class PullRefreshIndicator : public QWidget {
 public:
  explicit PullRefreshIndicator(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("PullRefreshIndicator"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    _spin.setInterval(16);
    QObject::connect(&_spin, &QTimer::timeout, this, [this] {
      _angle = (_angle + 12) % 360;
      update();
    });
    hide();
  }
  void setProgress(double progress) {
    _progress = std::clamp(progress, 0.0, 1.0);
    update();
  }
  void setSpinning(bool spinning) {
    if (spinning)
      _spin.start();
    else
      _spin.stop();
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(width() / 2.0 - 12, height() / 2.0 - 12, 24, 24);
    p.setPen(Qt::NoPen);
    p.setBrush(argb(ZrColors::surfaceHigh));
    p.drawEllipse(circle);
    QPen pen(argb(ZrColors::accentLight), 2.2);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const QRectF arc = circle.adjusted(6, 6, -6, -6);
    if (_spin.isActive())
      p.drawArc(arc, -_angle * 16, 270 * 16);
    else
      p.drawArc(arc, 90 * 16, -int(_progress * 330) * 16);
  }

 private:
  QTimer _spin;
  int _angle = 0;
  double _progress = 0;
};

PullRefreshList::PullRefreshList(Action onRefresh, QWidget* parent)
    : QScrollArea(parent), _onRefresh(std::move(onRefresh)) {
  setObjectName(QStringLiteral("PullRefreshList"));
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _content = new QWidget;
  _content->setObjectName(QStringLiteral("PullRefreshContent"));
  _layout = new QVBoxLayout(_content);
  _layout->setContentsMargins(0, 0, 0, 0);
  _layout->setSpacing(0);
  setWidget(_content);
  viewport()->setAutoFillBackground(false);
  _content->setAutoFillBackground(false);
  _indicator = new PullRefreshIndicator(viewport());
  _wheelRelease = new QTimer(this);
  _wheelRelease->setSingleShot(true);
  _wheelRelease->setInterval(180);
  connect(_wheelRelease, &QTimer::timeout, this, [this] {
    _wheelPull = 0;
    release();
  });
}

PullRefreshList::~PullRefreshList() {
  *_alive = false;
}

void PullRefreshList::clearContent() {
  while (QLayoutItem* item = _layout->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->setParent(nullptr);
      w->deleteLater();
    }
    delete item;
  }
}

bool PullRefreshList::atTop() const { return verticalScrollBar()->value() <= verticalScrollBar()->minimum(); }

void PullRefreshList::setPull(int pixels) {
  _pull = std::max(0, pixels);
  if (_refreshing) return;
  _indicator->setVisible(_pull > 0);
  _indicator->setGeometry(0, std::min(_pull, kIndicatorHeight) - kIndicatorHeight,
                          viewport()->width(), kIndicatorHeight);
  _indicator->setProgress(double(_pull) / kTrigger);
  _indicator->raise();
}

void PullRefreshList::release() {
  const bool trigger = _pull >= kTrigger;
  setPull(0);
  if (trigger) refresh();  // not awaited
}

QCoro::Task<void> PullRefreshList::refresh() {
  if (_refreshing) {
    // Joins the running refresh: resumes when it ends.
    Completer joined;
    connect(this, &PullRefreshList::refreshFinished, this, [joined] { joined.complete(); },
            Qt::SingleShotConnection);
    // A list closed mid-refresh still lets its joiners go.
    connect(this, &QObject::destroyed, [joined] { joined.complete(); });
    QCoro::Task<QVariant> wait = joined.wait();
    co_await std::move(wait);
    co_return;
  }
  _refreshing = true;
  _indicator->setGeometry(0, 0, viewport()->width(), kIndicatorHeight);
  _indicator->setSpinning(true);
  _indicator->show();
  _indicator->raise();
  emit refreshStarted();
  const std::shared_ptr<bool> alive = _alive;
  if (_onRefresh) {
    try {
      QCoro::Task<void> action = _onRefresh();
      co_await std::move(action);
    } catch (...) {
      // The action reports its own failures; the indicator still ends.
    }
  }
  if (!*alive) co_return;
  _refreshing = false;
  _indicator->setSpinning(false);
  _indicator->hide();
  emit refreshFinished();
}

bool PullRefreshList::viewportEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* e = static_cast<QMouseEvent*>(event);
      if (e->button() == Qt::LeftButton && atTop()) {
        _dragStartY = int(e->position().y());
        e->accept();
        return true;
      }
      break;
    }
    case QEvent::MouseMove: {
      auto* e = static_cast<QMouseEvent*>(event);
      if (_dragStartY && (e->buttons() & Qt::LeftButton)) {
        // Half the drag, like a rubber band.
        setPull(int((e->position().y() - *_dragStartY) / 2));
        return true;
      }
      break;
    }
    case QEvent::MouseButtonRelease:
      if (_dragStartY) {
        _dragStartY.reset();
        release();
        return true;
      }
      break;
    case QEvent::Wheel: {
      auto* e = static_cast<QWheelEvent*>(event);
      const int dy = e->pixelDelta().isNull() ? e->angleDelta().y() / 4 : e->pixelDelta().y();
      if (dy > 0 && atTop() && !_refreshing) {
        _wheelPull += dy;
        setPull(_wheelPull);
        if (_pull >= kTrigger) {
          _wheelRelease->stop();
          _wheelPull = 0;
          release();
        } else {
          _wheelRelease->start();  // a pause ends the pull without refreshing
        }
        return true;
      }
      break;
    }
    default: break;
  }
  return QScrollArea::viewportEvent(event);
}

void PullRefreshList::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  if (_refreshing) _indicator->setGeometry(0, 0, viewport()->width(), kIndicatorHeight);
}

}  // namespace zr
