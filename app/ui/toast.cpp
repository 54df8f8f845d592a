/*
 * Shows short messages along the bottom edge of a window, with a line of waiting ones behind. The
 * window's direct children are the only record: shownIn() and waitingIn() search them afresh, so
 * no separate list can fall out of step. showNotice() creates a message either started or waiting,
 * start() announces, times and places it, and remove() takes it out, starting the next in line
 * when asked to. Deletion goes through the event loop, so a pointer kept by a caller can outlive
 * its message.
 */
#include "ui/toast.h"

#include "ui/zr_accessible_events.h"

#include "ui/text_styles.h"
#include "ui/zr_label.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>

namespace zr {

ZrToast::ZrToast(QWidget* host, const QString& text, NoticeOptions options)
    : ZrToast(host, host, text, std::move(options), false) {}

ZrToast::ZrToast(QWidget* host, QWidget* screen, const QString& text, NoticeOptions options, bool wait)
    : QWidget(host), _host(host), _screen(screen), _options(std::move(options)), _waiting(wait) {
  setObjectName(QStringLiteral("ZrToast"));
  setAttribute(Qt::WA_StyledBackground, false);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(kPadH, kPadV, kPadH, kPadV);
  row->setSpacing(12);
  _label = new ZrLabel(text, ZrText::sans({.size = 13}), this);
  _label->setWordWrap(true);
  row->addWidget(_label, 1);
  setAccessibleName(text);

  if (!_options.actionLabel.isEmpty()) {
    auto* button = new QPushButton(_options.actionLabel, this);
    button->setAccessibleName(_options.actionLabel);
    button->setCursor(Qt::PointingHandCursor);
    button->setFlat(true);
    button->setFont(ZrText::sans({.color = argb(ZrColors::primary), .size = 13, .weight = 600}).font());
    const QColor actionColor =
        _options.actionColor.isValid() ? _options.actionColor : argb(ZrColors::primary);
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; background: transparent; }")
                              .arg(actionColor.name()));
    // The action is copied first and run last: by then this message has left the window, so a
    // notice raised by the action does not find it there.
    connect(button, &QPushButton::clicked, this, [this] {
      auto action = _options.onAction;
      dismiss();
      if (action) action();
    });
    row->addWidget(button, 0, Qt::AlignVCenter);
    _action = button;
  }

  if (_options.tapToDismiss) setCursor(Qt::PointingHandCursor);
  if (_waiting)
    hide();
  else
    start();
}

// Runs from the constructor, or later from showNextIn() for a message that waited. The timer
// begins here, so time spent in line does not shorten the display.
void ZrToast::start() {
  _waiting = false;
  zrAnnounce(_host, _label->text());  // spoken as it appears
  if (_options.durationMs > 0) {
    _timer = new QTimer(this);
    _timer->setSingleShot(true);
    connect(_timer, &QTimer::timeout, this, &ZrToast::dismiss);
    _timer->start(_options.durationMs);
  }
  if (_host) _host->installEventFilter(this);
  place();
  raise();
  show();
}

QString ZrToast::text() const { return _label->text(); }

void ZrToast::dismiss() { remove(true); }

// Unparenting takes the message out of the window's children at once, so the shownIn() test below
// no longer counts it, while deleteLater() lets a click or timer handler still running on it
// finish. A message that was only waiting starts nothing. Callers that clear or replace messages
// pass false so that the line does not move.
void ZrToast::remove(bool showNext) {
  QPointer<QWidget> window = _host;
  const bool wasShown = !_waiting;
  if (_host) _host->removeEventFilter(this);
  hide();
  setParent(nullptr);
  deleteLater();
  if (showNext && wasShown && window && ZrToast::shownIn(window).isEmpty()) showNextIn(window);
}

void ZrToast::showNextIn(QWidget* window) {
  if (!window || !window->isVisible()) return;
  for (ZrToast* next : waitingIn(window)) {
    // A message whose screen has closed meanwhile is dropped.
    if (!next->_screen || next->_screen->window() != window) {
      next->remove(false);
      continue;
    }
    next->start();
    return;
  }
}

QList<ZrToast*> ZrToast::shownIn(QWidget* window) {
  QList<ZrToast*> shown;
  if (!window) return shown;
  // isHidden() tests the message's own flag, so a started message still counts while its window is
  // not visible.
  for (ZrToast* t : window->findChildren<ZrToast*>(Qt::FindDirectChildrenOnly))
    if (!t->isHidden()) shown << t;
  return shown;
}

QList<ZrToast*> ZrToast::waitingIn(QWidget* window) {
  QList<ZrToast*> waiting;
  if (!window) return waiting;
  // Children come in the order they were added, and a waiting message is not raised, so the oldest
  // stays first.
  for (ZrToast* t : window->findChildren<ZrToast*>(Qt::FindDirectChildrenOnly))
    if (t->_waiting) waiting << t;
  return waiting;
}

void ZrToast::mouseReleaseEvent(QMouseEvent* event) {
  if (_options.tapToDismiss && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    dismiss();
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

bool ZrToast::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _host && event->type() == QEvent::Resize)
    place();
  // A new child would lie above the message. The raise waits for the next turn of the event loop
  // because ChildAdded can arrive while that child is still being constructed.
  if (watched == _host && event->type() == QEvent::ChildAdded) QTimer::singleShot(0, this, [this] { raise(); });
  return QWidget::eventFilter(watched, event);
}

// In a host 375 wide and 800 high the width is 375 - 30 = 345; a height of 48 puts the top at 800
// - 10 - 48 = 742.
void ZrToast::place() {
  if (!_host) return;
  const int w = qMax(0, _host->width() - 2 * kMarginH);
  const int h = qMax(layout()->heightForWidth(w), layout()->minimumSize().height());
  setGeometry(kMarginH, _host->height() - kMarginBottom - h, w, h);
}

void ZrToast::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), kRadius, kRadius);
  p.fillPath(path, _options.background);
}

ZrToast* showNotice(QWidget* screen, const QString& text, NoticeOptions options) {
  if (!screen) return nullptr;
  QWidget* window = screen->window();
  if (!window || !window->isVisible()) return nullptr;
  if (options.queued) {
    // Waiting messages count too, so a new one cannot overtake the line.
    const bool wait = !ZrToast::shownIn(window).isEmpty() || !ZrToast::waitingIn(window).isEmpty();
    return new ZrToast(window, screen, text, std::move(options), wait);
  }
  // With false the line stays put; it moves on when the replacement goes.
  for (ZrToast* old : ZrToast::shownIn(window)) old->remove(false);
  return new ZrToast(window, screen, text, std::move(options), false);
}

void clearNotices(QWidget* screen) {
  if (!screen) return;
  QWidget* window = screen->window();
  if (!window) return;
  for (ZrToast* t : window->findChildren<ZrToast*>(Qt::FindDirectChildrenOnly)) t->remove(false);
}

ZrToast* showToast(QWidget* screen, const QString& text, bool error) {
  NoticeOptions options;
  if (error) options.background = withOpacity(ZrColors::down, 0.9);
  return showNotice(screen, text, std::move(options));
}

}  // namespace zr
