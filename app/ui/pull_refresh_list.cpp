#include "ui/pull_refresh_list.h"

#include "core/completer.h"
#include "ui/theme.h"

#include <QAbstractScrollArea>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <utility>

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

PullRefresh::PullRefresh(QAbstractScrollArea* area, Action onRefresh)
    : QObject(area), _area(area), _viewport(area->viewport()), _onRefresh(std::move(onRefresh)) {
  setObjectName(QStringLiteral("PullRefresh"));
  _indicator = new PullRefreshIndicator(_viewport);
  _gestureEnd = new QTimer(this);
  _gestureEnd->setSingleShot(true);
  _gestureEnd->setInterval(kGesturePauseMs);
  connect(_gestureEnd, &QTimer::timeout, this, [this] {
    // A pause takes back a pull short of the trigger. A touchpad gesture
    // ends with its phases, and wheel events with time stamps by the pause
    // between those stamps: a busy event loop that hands on a flick late
    // does not split it into two refreshes. Only events without either are
    // told apart by the clock.
    _wheelPull = 0;
    if (!_lastWheelPhased && _lastWheelAt == 0) _gestureSpent = false;
    if (!_dragStartY) setPull(0);
  });
  // Installed after the scroll area's own filter, so it sees the events first.
  _viewport->installEventFilter(this);
}

PullRefresh::~PullRefresh() {
  *_alive = false;
}

bool PullRefresh::atTop() const {
  const QScrollBar* bar = _area->verticalScrollBar();
  return bar->value() <= bar->minimum();
}

void PullRefresh::placeIndicator() {
  const int top = _refreshing ? 0 : std::min(_pull, kIndicatorHeight) - kIndicatorHeight;
  _indicator->setGeometry(0, top, _viewport->width(), kIndicatorHeight);
  _indicator->raise();
}

void PullRefresh::setPull(int pixels) {
  _pull = std::max(0, pixels);
  if (_refreshing) return;
  _indicator->setVisible(_pull > 0);
  _indicator->setProgress(double(_pull) / kTrigger);
  placeIndicator();
}

void PullRefresh::release() {
  const bool trigger = _pull >= kTrigger;
  setPull(0);
  if (trigger) refresh();  // not awaited
}

QCoro::Task<void> PullRefresh::refresh() {
  if (_refreshing) {
    // Joins the running refresh: resumes when it ends.
    Completer joined;
    connect(this, &PullRefresh::refreshFinished, this, [joined] { joined.complete(); },
            Qt::SingleShotConnection);
    // A list closed mid-refresh still lets its joiners go.
    connect(this, &QObject::destroyed, [joined] { joined.complete(); });
    QCoro::Task<QVariant> wait = joined.wait();
    co_await std::move(wait);
    co_return;
  }
  _refreshing = true;
  _indicator->setSpinning(true);
  _indicator->show();
  placeIndicator();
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

bool PullRefresh::eventFilter(QObject* watched, QEvent* event) {
  if (watched != _viewport) return QObject::eventFilter(watched, event);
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
      const ulong at = e->timestamp();
      const bool phased = e->phase() != Qt::NoScrollPhase;
      const bool paused = !phased && at != 0 && _lastWheelAt != 0 &&
                          (at < _lastWheelAt || at - _lastWheelAt > ulong(kGesturePauseMs));
      if (e->phase() == Qt::ScrollBegin || paused) {
        _wheelPull = 0;
        _gestureSpent = false;
      }
      _lastWheelAt = at;
      _lastWheelPhased = phased;
      const int dy = e->pixelDelta().isNull() ? e->angleDelta().y() / 4 : e->pixelDelta().y();
      if (dy > 0 && atTop()) {
        _gestureEnd->start();
        // The rest of a gesture that already refreshed, or one that comes
        // while a refresh runs, pulls nothing more.
        if (!_refreshing && !_gestureSpent) {
          _wheelPull += dy;
          setPull(_wheelPull);
          if (_pull >= kTrigger) {
            _gestureSpent = true;
            _wheelPull = 0;
            release();
          }
        }
        e->accept();
        return true;
      }
      break;
    }
    case QEvent::Resize:
      if (_refreshing) placeIndicator();
      break;
    case QEvent::ChildAdded:
      // Rows added while it shows stay under the indicator.
      if (_indicator->isVisible()) _indicator->raise();
      break;
    default: break;
  }
  return QObject::eventFilter(watched, event);
}

// ---------------------------------------------------------------- list

PullRefreshList::PullRefreshList(Action onRefresh, QWidget* parent) : QScrollArea(parent) {
  setObjectName(QStringLiteral("PullRefreshList"));
  setFocusPolicy(Qt::NoFocus);  // no Tab stop: its rows take focus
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
  _pull = new PullRefresh(this, std::move(onRefresh));
  connect(_pull, &PullRefresh::refreshStarted, this, &PullRefreshList::refreshStarted);
  connect(_pull, &PullRefresh::refreshFinished, this, &PullRefreshList::refreshFinished);
}

PullRefreshList::~PullRefreshList() = default;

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

SwapPullList::SwapPullList(QWidget* parent) : QScrollArea(parent) {
  setFocusPolicy(Qt::NoFocus);  // no Tab stop: its rows take focus
  setWidgetResizable(true);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  viewport()->setAutoFillBackground(false);
}

SwapPullList::~SwapPullList() { delete _pending; }

QVBoxLayout* SwapPullList::beginContent(const QMargins& insets, int spacing) {
  delete _pending;
  _pending = new QWidget;
  auto* v = new QVBoxLayout(_pending);
  v->setContentsMargins(insets);
  v->setSpacing(spacing);
  return v;
}

void SwapPullList::endContent() {
  if (!_pending) return;
  const int position = verticalScrollBar()->value();
  if (QWidget* old = takeWidget()) {
    old->hide();
    old->deleteLater();
  }
  setWidget(std::exchange(_pending, nullptr));
  widget()->setAutoFillBackground(false);
  widget()->layout()->activate();
  verticalScrollBar()->setValue(position);
}

void SwapPullList::setOnRefresh(PullRefresh::Action onRefresh) {
  if (_pull)
    _pull->setOnRefresh(std::move(onRefresh));
  else
    _pull = new PullRefresh(this, std::move(onRefresh));
}

}  // namespace zr
