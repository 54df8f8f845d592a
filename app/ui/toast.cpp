#include "ui/toast.h"

#include "ui/text_styles.h"
#include "ui/zr_label.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>

namespace zr {

ZrToast::ZrToast(QWidget* host, const QString& text, NoticeOptions options)
    : QWidget(host), _host(host), _options(std::move(options)) {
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
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; background: transparent; }")
                              .arg(argb(ZrColors::primary).name()));
    connect(button, &QPushButton::clicked, this, [this] {
      auto action = _options.onAction;
      dismiss();
      if (action) action();
    });
    row->addWidget(button, 0, Qt::AlignVCenter);
    _action = button;
  }

  if (_options.durationMs > 0) {
    _timer = new QTimer(this);
    _timer->setSingleShot(true);
    connect(_timer, &QTimer::timeout, this, &ZrToast::dismiss);
    _timer->start(_options.durationMs);
  }
  host->installEventFilter(this);
  place();
  raise();
  show();
}

QString ZrToast::text() const { return _label->text(); }

void ZrToast::dismiss() {
  if (_host) _host->removeEventFilter(this);
  hide();
  setParent(nullptr);
  deleteLater();
}

QList<ZrToast*> ZrToast::shownIn(QWidget* window) {
  QList<ZrToast*> shown;
  if (!window) return shown;
  for (ZrToast* t : window->findChildren<ZrToast*>(Qt::FindDirectChildrenOnly))
    if (!t->isHidden()) shown << t;
  return shown;
}

bool ZrToast::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _host && event->type() == QEvent::Resize)
    place();
  if (watched == _host && event->type() == QEvent::ChildAdded) QTimer::singleShot(0, this, [this] { raise(); });
  return QWidget::eventFilter(watched, event);
}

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
  for (ZrToast* old : ZrToast::shownIn(window)) old->dismiss();
  return new ZrToast(window, text, std::move(options));
}

ZrToast* showToast(QWidget* screen, const QString& text, bool error) {
  NoticeOptions options;
  if (error) options.background = withOpacity(ZrColors::down, 0.9);
  return showNotice(screen, text, std::move(options));
}

}  // namespace zr
