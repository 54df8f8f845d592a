/*
 * Draws the strip for a running call and swaps its whole content whenever the call service's state
 * changes. The constructor subscribes to that state and calls rebuild once, so a call already
 * under way shows at once. rebuild throws the old content away, then either hides the bar or
 * builds new widgets from the current call. The buttons only pass their clicks to the service;
 * what they show changes with the next rebuild.
 */
#include "pages/call/mini_call_bar.h"

#include "pages/call/call_icons.h"
#include "ui/text_styles.h"
#include "ui/theme.h"
#include "ui/plain_tool_tip.h"
#include "ui/zr_label.h"

#include <QHBoxLayout>
#include <algorithm>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace zr {

namespace {

QString two(qint64 n) { return QString::number(n).rightJustified(2, QLatin1Char('0')); }

QPushButton* compactButton(const QString& icon, QColor color, const QString& name, QWidget* parent) {
  auto* b = new QPushButton(parent);
  b->setObjectName(name);
  b->setAccessibleName(name);
  b->setFixedSize(36, 36);
  b->setFlat(true);
  b->setCursor(Qt::PointingHandCursor);
  b->setStyleSheet(QStringLiteral(
      "QPushButton{border:none;border-radius:18px;}QPushButton:hover{background:rgba(255,255,255,16);}"));
  auto* i = new CallIcon(icon, 20, color, b);
  // The 20 px icon is centred by hand in the 36 px button: (36 - 20) / 2 = 8.
  i->move(8, 8);
  return b;
}
}  // namespace

// Only a connected call with a start time gets a clock; a connected one without it falls through
// to the last text. Minutes are not split into hours: 125 s gives "02:05" and 3725 s gives
// "62:05". A start time later than `now` counts as 0, so the label reads "00:00" and not a
// negative time.
QString MiniCallBar::_label(const CallState& call, const QDateTime& now) {
  if (call.phase == CallPhase::connected && call.startedAt) {
    const qint64 secs = std::max<qint64>(0, call.startedAt->secsTo(now));
    return two(secs / 60) + QLatin1Char(':') + two(secs % 60);
  }
  if (call.phase == CallPhase::incoming) return QStringLiteral("来电");
  if (call.phase == CallPhase::connecting) return QStringLiteral("连接中…");
  return QStringLiteral("呼叫中…");
}

MiniCallBar::MiniCallBar(std::function<void()> onOpen, QWidget* parent)
    : QWidget(parent), _onOpen(std::move(onOpen)) {
  setObjectName(QStringLiteral("MiniCallBar"));
  setCursor(Qt::PointingHandCursor);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  QObject::connect(&CallService::instance().state(), &CallStateValue::changed, this,
                   &MiniCallBar::rebuild);
  rebuild();
}

void MiniCallBar::rebuild() {
  if (_content) {
    _content->hide();
    // Deleted later, since a rebuild may be reached from a click on a button inside this content,
    // which must outlive its own signal; hiding it first keeps the old row off the screen until
    // then.
    _content->deleteLater();
    _content = nullptr;
  }
  const std::optional<CallState>& call = CallService::instance().state().value();
  if (!call || call->phase == CallPhase::idle || call->phase == CallPhase::ended) {
    _shownLabel.clear();
    setVisible(false);  // takes no space
    emit rebuilt();
    return;
  }
  _shownLabel = _label(*call, QDateTime::currentDateTime());
  _content = new QWidget(this);
  auto* h = new QHBoxLayout(_content);
  h->setContentsMargins(16, 8, 10, 8);
  h->setSpacing(10);
  auto* dot = new QWidget(_content);
  dot->setFixedSize(8, 8);
  dot->setObjectName(QStringLiteral("miniDot"));
  dot->setStyleSheet(QStringLiteral("background:%1;border-radius:4px;").arg(cssColor(ZrColors::up)));
  h->addWidget(dot);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(1);
  auto* name = new ZrLabel(call->username, ZrText::sans({.size = 14, .weight = 700}), _content);
  name->setObjectName(QStringLiteral("miniName"));
  // Cut only after construction, as the width is measured with the label's own font; the tooltip
  // keeps the full name.
  name->setText(name->fontMetrics().elidedText(call->username, Qt::ElideRight, 280));
  setPlainToolTip(name, call->username);
  texts->addWidget(name);
  auto* label = new ZrLabel(_shownLabel,
                            ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 12}),
                            _content);
  label->setObjectName(QStringLiteral("miniLabel"));
  texts->addWidget(label);
  h->addLayout(texts, 1);
  CallService& calls = CallService::instance();
  auto* mute = compactButton(call->muted ? QStringLiteral("mic_off") : QStringLiteral("mic"),
                             call->muted ? QColor::fromRgba(ZrColors::down) : argb(ZrColors::textSecondary),
                             QStringLiteral("miniMute"), _content);
  QObject::connect(mute, &QPushButton::clicked, this, [&calls] { auto t = calls.toggleMute(); });
  h->addWidget(mute);
  auto* hangup = compactButton(QStringLiteral("hangup"), QColor::fromRgba(ZrColors::down),
                               QStringLiteral("miniHangup"), _content);
  QObject::connect(hangup, &QPushButton::clicked, this, [&calls] { calls.hangup(); });
  h->addWidget(hangup);
  static_cast<QVBoxLayout*>(layout())->addWidget(_content);
  setVisible(true);
  emit rebuilt();
}

void MiniCallBar::mouseReleaseEvent(QMouseEvent* event) {
  // Qt sends the release to the widget that took the press, so a drag that ends outside the bar
  // opens nothing. An empty `onOpen` is allowed.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _onOpen)
    _onOpen();
  QWidget::mouseReleaseEvent(event);
}

void MiniCallBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), argb(ZrColors::surfaceLow));
  p.fillRect(QRect(0, 0, width(), 1), argb(ZrColors::outlineVariant));
}

}  // namespace zr
