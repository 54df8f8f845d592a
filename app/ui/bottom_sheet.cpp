/*
 * Covers the whole window with a child widget that holds a sliding panel, and hands the panel's
 * result to whoever awaits it. openSheet builds the sheet and starts the slide-in; showSheet adds
 * the wait. The fraction _shown ties the picture together: the animations feed it to setShown,
 * panelRect turns it into the panel's position and paintEvent into the darkness of the backdrop.
 * Dismissal and BottomSheet::close both end in finish, which completes the result, slides the
 * panel out and then deletes the sheet.
 */
#include "ui/bottom_sheet.h"

#include "ui/theme.h"
#include "ui/zr_accessible.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <algorithm>
#include <QAbstractAnimation>
#include <QEasingCurve>
#include <QVariantAnimation>

namespace zr {

namespace {

// The panel: surface colour with rounded top corners.
class SheetPanel : public QWidget {
 public:
  SheetPanel(QWidget* parent, QColor fill) : QWidget(parent), _fill(fill) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal r = BottomSheet::kRadius;
    QPainterPath path;
    const QRectF box(rect());
    // The path starts and closes along the bottom edge, so the lower corners stay square where the
    // panel meets the window's edge.
    path.moveTo(box.left(), box.bottom() + 1);
    path.lineTo(box.left(), box.top() + r);
    path.quadTo(box.left(), box.top(), box.left() + r, box.top());
    path.lineTo(box.right() + 1 - r, box.top());
    path.quadTo(box.right() + 1, box.top(), box.right() + 1, box.top() + r);
    path.lineTo(box.right() + 1, box.bottom() + 1);
    path.closeSubpath();
    p.fillPath(path, _fill);
  }

 private:
  QColor _fill;
};

// The grab bar at the top of the panel.
class SheetHandle : public QWidget {
 public:
  explicit SheetHandle(QWidget* parent) : QWidget(parent) {
    // The bar is drawn at y 8 and is 4 high, which leaves 8 pixels free on both sides; the whole
    // 20 pixel strip takes the drag.
    setFixedHeight(20);
    setObjectName(QStringLiteral("BottomSheetHandle"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(argb(ZrColors::outline));
    p.drawRoundedRect(QRectF(width() / 2.0 - 18, 8, 36, 4), 2, 2);
  }
};

}  // namespace

BottomSheet::BottomSheet(QWidget* window, QWidget* content, BottomSheetOptions options)
    : QWidget(window), _options(options), _content(content) {
  setObjectName(QStringLiteral("BottomSheet"));
  // Focused when it opens: it reads as a dialog of its content's name (its title).
  zrAccessibleInstall();
  setAccessibleName(content->accessibleName());
  setFocusPolicy(Qt::StrongFocus);
  _factor = std::clamp(options.heightFactor, 0.05, 1.0);
  // A draggable sheet must open inside its drag limits: a factor of 0.1 with the default minFactor
  // opens at 0.25.
  if (options.draggable) _factor = std::clamp(_factor, options.minFactor, options.maxFactor);
  _panel = new SheetPanel(this, options.background.isValid() ? options.background
                                                            : argb(ZrColors::surfaceLow));
  _panel->setObjectName(QStringLiteral("BottomSheetPanel"));
  auto* layout = new QVBoxLayout(_panel);
  // Without the handle, half the corner radius (8 pixels) keeps the content clear of the rounded
  // corners.
  layout->setContentsMargins(0, options.showHandle ? 0 : kRadius / 2, 0, 0);
  layout->setSpacing(0);
  if (options.showHandle) {
    _handle = new SheetHandle(_panel);
    _handle->installEventFilter(this);
    if (options.draggable) _handle->setCursor(Qt::SizeVerCursor);
    layout->addWidget(_handle);
  }
  content->setParent(_panel);
  layout->addWidget(content, 1);
  // The sheet is not in a layout of the window, so it learns of a new window size through this
  // filter.
  window->installEventFilter(this);
  // _shown is still 0 here, so the panel starts just below the window's lower edge.
  place();
}

BottomSheet::~BottomSheet() {
  // A window torn down under an open sheet still ends the wait.
  _completer.complete();
}

BottomSheet* BottomSheet::openSheet(QWidget* context, QWidget* content, BottomSheetOptions options) {
  QWidget* window = context ? context->window() : nullptr;
  if (!window) {
    // Ownership of the content passed to this call, so it is freed here when there is no sheet to
    // hold it.
    delete content;
    return nullptr;
  }
  auto* sheet = new BottomSheet(window, content, options);
  sheet->QWidget::show();
  sheet->raise();
  // Esc reaches keyPressEvent only while the focus is on the sheet or on a widget inside it that
  // lets the key through.
  sheet->setFocus(Qt::OtherFocusReason);
  // A plain value animation: it drives setShown and has no property target
  // (a property animation without one warns at every start and stop).
  sheet->_animation = new QVariantAnimation(sheet);
  sheet->_animation->setDuration(kAnimationMs);
  sheet->_animation->setEasingCurve(QEasingCurve::OutCubic);
  QObject::connect(sheet->_animation, &QVariantAnimation::valueChanged, sheet,
                   [sheet](const QVariant& v) { sheet->setShown(v.toDouble()); });
  sheet->_animation->setStartValue(0.0);
  sheet->_animation->setEndValue(1.0);
  sheet->_animation->start();
  return sheet;
}

QCoro::Task<QVariant> BottomSheet::showSheet(QWidget* context, QWidget* content,
                                        BottomSheetOptions options) {
  BottomSheet* sheet = openSheet(context, content, options);
  if (!sheet) co_return QVariant();
  // The completer outlives the sheet: a sheet deleted with its window still
  // completes (invalid result) in its destructor.
  const Completer done = sheet->_completer;
  const QVariant value = co_await done.wait();
  co_return value;
}

BottomSheet* BottomSheet::of(QWidget* inside) {
  // The walk starts at the widget itself and stops at the nearest sheet, so passing a sheet
  // returns that sheet.
  for (QWidget* w = inside; w; w = w->parentWidget())
    if (auto* sheet = qobject_cast<BottomSheet*>(w)) return sheet;
  return nullptr;
}

void BottomSheet::close(QWidget* inside, QVariant result) {
  if (BottomSheet* sheet = of(inside)) sheet->finish(std::move(result));
}

QList<BottomSheet*> BottomSheet::shownIn(QWidget* context) {
  QList<BottomSheet*> out;
  QWidget* window = context ? context->window() : nullptr;
  if (!window) return out;
  // Sheets are direct children of the window. One that is sliding out still exists but no longer
  // counts as shown.
  for (QObject* child : window->children())
    if (auto* sheet = qobject_cast<BottomSheet*>(child); sheet && !sheet->_closing) out << sheet;
  return out;
}

void BottomSheet::finish(QVariant result) {
  // The first result wins: a second click or close during the slide-out changes nothing.
  if (_closing) return;
  _closing = true;
  _completer.complete(std::move(result));
  // Both animations drive setShown, so the opening one must stop or the two would pull the panel
  // in opposite directions.
  if (_animation) _animation->stop();
  auto* out = new QVariantAnimation(this);
  out->setDuration(kAnimationMs * 3 / 4);
  out->setEasingCurve(QEasingCurve::InCubic);
  // Starting from the current position avoids a jump when the sheet is closed while still opening.
  out->setStartValue(_shown);
  out->setEndValue(0.0);
  connect(out, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& v) { setShown(v.toDouble()); });
  connect(out, &QAbstractAnimation::finished, this, &QObject::deleteLater);
  out->start();
}

void BottomSheet::setHeightFactor(double factor) {
  // The limits hold here even for a sheet that is not draggable: with the defaults, 1.0 becomes
  // 0.92.
  _factor = std::clamp(factor, _options.minFactor, _options.maxFactor);
  place();
}

QRect BottomSheet::panelRect(double shown) const {
  // The height does not depend on `shown`; only the top edge moves, so the content keeps its size
  // during the slide. In a window 800 high with factor 0.5, the top goes from 800 (hidden) through
  // 600 (half) to 400 (fully up).
  const int h = int(height() * _factor);
  const int top = height() - int(h * shown);
  return QRect(0, top, width(), h);
}

void BottomSheet::place() {
  // This comes before the panel is placed, because panelRect works from the sheet's own width and
  // height.
  if (QWidget* window = parentWidget()) setGeometry(window->rect());
  _panel->setGeometry(panelRect(_shown));
  update();
}

void BottomSheet::setShown(double shown) {
  _shown = shown;
  _panel->setGeometry(panelRect(_shown));
  update();
}

bool BottomSheet::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) {
    place();
  } else if (watched == _handle && _options.draggable) {
    // The cast happens before the event type is known; `mouse` is used only in the mouse cases
    // below.
    auto* mouse = static_cast<QMouseEvent*>(event);
    switch (event->type()) {
      case QEvent::MouseButtonPress:
        // Global coordinates are needed because the handle moves with the panel during the drag,
        // which would shift local ones.
        _dragStartY = int(mouse->globalPosition().y());
        _dragStartFactor = _factor;
        return true;
      case QEvent::MouseMove:
        if (_dragStartY && height() > 0) {
          const double dy = mouse->globalPosition().y() - *_dragStartY;
          // The factor is computed from the start of the drag, so rounding does not add up.
          // Dragging up 80 pixels in a window 800 high gives dy = -80 and turns 0.5 into 0.6.
          setHeightFactor(_dragStartFactor - dy / height());
        }
        return true;
      case QEvent::MouseButtonRelease:
        _dragStartY.reset();
        return true;
      default: break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void BottomSheet::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(0, 0, 0, int(138 * _shown)));  // 54 % black when fully up
}

void BottomSheet::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::BackButton || !_panel->geometry().contains(event->position().toPoint())) {
    if (_options.dismissible) finish();
    // The press is accepted even when the sheet may not be dismissed, so it does not pass on to
    // the window underneath.
    event->accept();
    return;
  }
  QWidget::mousePressEvent(event);
}

void BottomSheet::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
    if (_options.dismissible) finish();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace zr
