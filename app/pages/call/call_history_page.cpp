#include "pages/call/call_history_page.h"

#include "core/tr.h"
#include "frame/routes.h"
#include "ui/zr_spinner.h"
#include "ui/zr_screen_frame.h"
#include "pages/call/call_icons.h"
#include "services/call/call_service.h"
#include "services/chat/chat_api.h"
#include "ui/pull_refresh_list.h"
#include "ui/text_styles.h"
#include "ui/theme.h"
#include "ui/toast.h"
#include "ui/zr_card.h"
#include "ui/zr_label.h"
#include "ui/zr_states.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace zr {

namespace {
constexpr QRgb kMissed = ZrColors::down;
constexpr QRgb kOutgoing = ZrColors::primary;
constexpr QRgb kIncoming = ZrColors::up;

QString hhmm(const QDateTime& t) { return t.toString(QStringLiteral("HH:mm")); }

// The icon square of a record: its colour at 12 % behind the icon.
class TintIcon : public QWidget {
 public:
  explicit TintIcon(QWidget* parent = nullptr) : QWidget(parent) { setFixedSize(40, 40); }

  void setIcon(const QString& icon, QColor color) {
    if (icon == _icon && color == _color) return;
    _icon = icon;
    _color = color;
    setObjectName(QStringLiteral("callIcon_") + icon);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor tint = _color;
    tint.setAlphaF(0.12);
    p.setPen(Qt::NoPen);
    p.setBrush(tint);
    p.drawRoundedRect(QRectF(rect()), 10, 10);
    paintCallIcon(p, _icon, QRectF(10, 10, 20, 20), _color);
  }

 private:
  QString _icon;
  QColor _color;
};

// The inside of a record's card, kept for the record at its position.
class CallRowContent : public QWidget {
 public:
  CallRowContent() {
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    icon = new TintIcon;
    h->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    name = new ZrLabel(QString(), ZrText::sans({.size = 15, .weight = 600}));
    name->setObjectName(QStringLiteral("callPeer"));
    name->setMinimumWidth(1);
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(name);
    sub = new ZrLabel(QString(), ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 12}));
    sub->setObjectName(QStringLiteral("callSub"));
    texts->addWidget(sub);
    h->addLayout(texts, 1);
    h->addWidget(new CallIcon(QStringLiteral("call"), 18, argb(ZrColors::outline)));
  }

  int index = -1;
  TintIcon* icon;
  ZrLabel* name;
  ZrLabel* sub;
};
}  // namespace

QString CallHistoryPage::_duration(qint64 s) {
  if (s < 60) return QString::number(s) + QStringLiteral("秒");
  if (s < 3600) return QString::number(s / 60) + QStringLiteral("分") + QString::number(s % 60) + QStringLiteral("秒");
  return QString::number(s / 3600) + QStringLiteral("小时") + QString::number((s % 3600) / 60) +
         QStringLiteral("分");
}

QString CallHistoryPage::_statusText(const CallRecord& r) {
  const QString& st = r.status;
  if (st == QLatin1String("answered"))
    return r.durationSec > 0 ? _duration(r.durationSec) : zr::tr(QStringLiteral("call_connected"));
  if (st == QLatin1String("missed")) return zr::tr(QStringLiteral("call_missed"));
  if (st == QLatin1String("rejected")) return zr::tr(QStringLiteral("call_rejected_in"));
  if (st == QLatin1String("canceled")) return zr::tr(QStringLiteral("call_canceled"));
  if (st == QLatin1String("ringing")) return zr::tr(QStringLiteral("call_unanswered"));
  return zr::tr(r.isOutgoing() ? QStringLiteral("call_outgoing") : QStringLiteral("call_peer"));
}

QString CallHistoryPage::_timeText(const std::optional<QDateTime>& created, const QDateTime& now) {
  if (!created) return {};
  const QDateTime t = created->toLocalTime();
  const QDate today = now.toLocalTime().date();
  const qint64 days = t.date().daysTo(today);
  if (days == 0) return hhmm(t);
  if (days == 1) return QStringLiteral("昨天 ") + hhmm(t);
  if (days > 1 && t.date().year() == today.year())
    return QString::number(t.date().month()) + QStringLiteral("月") + QString::number(t.date().day()) +
           QStringLiteral("日 ") + hhmm(t);
  return t.toString(QStringLiteral("yyyy-MM-dd"));
}

QString CallHistoryPage::_iconName(const CallRecord& r) {
  if (r.isMissed()) return QStringLiteral("missed");
  return r.isOutgoing() ? QStringLiteral("outgoing") : QStringLiteral("incoming");
}

CallHistoryPage::CallHistoryPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("CallHistoryPage"));
  QVBoxLayout* body = buildScreenFrame(this, zr::tr(QStringLiteral("call_history")));
  // The refresh button sits at the right of the app bar.
  QWidget* appBar = findChild<QWidget*>(QStringLiteral("appBar"));
  auto* refresh = new QPushButton(QStringLiteral("⟳"), appBar ? appBar : this);
  refresh->setObjectName(QStringLiteral("refreshButton"));
  refresh->setAccessibleName(zr::tr(QStringLiteral("a11y_refresh")));  // named by what it does
  refresh->setFixedSize(36, 30);
  refresh->setFlat(true);
  refresh->setCursor(Qt::PointingHandCursor);
  refresh->setStyleSheet(QStringLiteral(
      "QPushButton{color:%1;border:none;font-size:18px;border-radius:8px;}"
      "QPushButton:hover{background:rgba(255,255,255,16);}").arg(cssColor(ZrColors::textSecondary)));
  QPointer self = this;
  QObject::connect(refresh, &QPushButton::clicked, this, [self] {
    if (!self) return;
    // With the list in view its pull indicator shows the reload (and a
    // reload under way is joined); otherwise the screen shows its loading.
    if (self->_body->currentWidget() == self->_list) auto r = self->_list->refresh();
    else auto l = self->_load();
  });
  if (appBar && appBar->layout())
    appBar->layout()->addWidget(refresh);
  else
    body->addWidget(refresh, 0, Qt::AlignRight);
  _body = new QStackedWidget(this);
  body->addWidget(_body, 1);

  _loadingView = new QWidget;
  _loadingView->setObjectName(QStringLiteral("loading"));
  (new QVBoxLayout(_loadingView))->addWidget(new ZrSpinner(24), 0, Qt::AlignCenter);
  // The retry runs the reload as a pull does: its indicator turns.
  _failedView = makeFailureView(zr::tr(QStringLiteral("load_failed")), zr::tr(QStringLiteral("common_retry")), [self] {
    if (self) auto reload = self->_list->refresh();
  });
  _list = new PullRefreshList([self]() -> QCoro::Task<void> {
    if (self) co_await self->_load();
  });
  _list->setObjectName(QStringLiteral("callList"));
  _list->setFocusPolicy(Qt::NoFocus);  // its cards take the keyboard, not the scroll area
  QVBoxLayout* rows = _list->contentLayout();
  rows->setContentsMargins(16, 12, 16, 24);
  rows->setSpacing(8);
  // The cards, the line saying that calls were left out, then the failure
  // or the empty state (centred in the view), which the user can pull down
  // as well.
  _leftOut = makeLeftOutNotice();
  rows->addWidget(_leftOut);
  rows->addStretch(1);
  _failedView->hide();
  rows->addWidget(_failedView);
  auto* empty = new ZrLabel(zr::tr(QStringLiteral("call_history_empty")),
                            ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 14}));
  empty->setAlignment(Qt::AlignCenter);
  empty->setObjectName(QStringLiteral("emptyText"));
  _emptyView = empty;
  rows->addWidget(empty);
  rows->addStretch(1);
  for (QWidget* w : {_loadingView, static_cast<QWidget*>(_list)}) _body->addWidget(w);
  rebuild();
  auto loading = _load();  // started, not awaited
}

QCoro::Task<void> CallHistoryPage::_load() {
  QPointer self = this;
  _loading = true;
  _failed = false;
  rebuild();
  KeptItems<CallRecord> list;
  try {
    list = co_await CallApi::calls();
  } catch (...) {
    if (!self) co_return;
    _loading = false;
    _failed = true;
    rebuild();
    co_return;
  }
  co_await CallApi::markCallsSeen();
  if (!self) co_return;
  _records = list.items;
  _total = list.total;
  _loading = false;
  rebuild();
}

QCoro::Task<void> CallHistoryPage::_callback(CallRecord record) {
  if (record.peerId <= 0) co_return;
  QPointer self = this;
  const qint64 peer = record.peerId;
  const QString name = record.peerName;
  const std::optional<qint64> noConversation;
  const bool started = co_await CallService::instance().startCall(peer, name, noConversation);
  if (!started && self)
    showNotice(this, zr::tr(QStringLiteral("call_failed")), {.durationMs = 4000});
}

void CallHistoryPage::rebuild() {
  // Until the first answer the screen shows its loading; from then on the
  // list, which a reload keeps in view (its pull indicator turns meanwhile)
  // and whose cards are updated when the answer comes. A failure shows in
  // the list instead of the cards (which are kept, hidden).
  if (_loading) {
    if (_body->currentWidget() != _list) _body->setCurrentWidget(_loadingView);
  } else {
    if (!_failed) updateRows();
    for (QWidget* card : std::as_const(_rows)) card->setVisible(!_failed);
    setLeftOut(_leftOut, _records.size(), _failed ? 0 : _total);
    _failedView->setVisible(_failed);
    _emptyView->setVisible(!_failed && _records.isEmpty());
    _body->setCurrentWidget(_list);
  }
  emit rebuilt();
}

void CallHistoryPage::updateRows() {
  QVBoxLayout* rows = _list->contentLayout();
  QPointer self = this;
  // Rows past the records go; missing ones are added before the stretch.
  while (_rows.size() > _records.size()) {
    QWidget* card = _rows.takeLast();
    rows->removeWidget(card);
    // Out of the tree at once; deleted on the next turn (the reload may come
    // from an event the card is handling).
    card->hide();
    card->setParent(nullptr);
    card->deleteLater();
  }
  while (_rows.size() < _records.size()) {
    auto* content = new CallRowContent;
    content->index = int(_rows.size());
    QPointer<CallRowContent> row(content);
    auto* card = new ZrCard(content, {.padding = QMargins(12, 10, 14, 10), .onTap = [self, row] {
                              if (self && row && row->index < self->_records.size())
                                auto t = self->_callback(self->_records.at(row->index));
                            }});
    card->setObjectName(QStringLiteral("callRow"));
    rows->insertWidget(int(_rows.size()), card);
    _rows << card;
  }
  const QDateTime now = QDateTime::currentDateTime();
  for (int i = 0; i < _records.size(); ++i) {
    const CallRecord& r = _records[i];
    auto* card = static_cast<ZrCard*>(_rows[i]);
    auto* content = static_cast<CallRowContent*>(card->child());
    const QString icon = _iconName(r);
    const QRgb color = icon == QLatin1String("missed")     ? kMissed
                       : icon == QLatin1String("outgoing") ? kOutgoing
                                                           : kIncoming;
    content->icon->setIcon(icon, argb(color));
    QString name = r.peerName;
    if (name.isEmpty())
      name = zr::tr(QStringLiteral("call_user_fallback")).replace(QStringLiteral("{id}"), QString::number(r.peerId));
    setPlainText(content->name, content->name->fontMetrics().elidedText(name, Qt::ElideRight, 420));
    setPlainText(content->sub, _statusText(r) + QStringLiteral(" · ") + _timeText(r.created, now));
    card->setAccessibleName(name + QStringLiteral(", ") + content->sub->text());
  }
}

void registerCallHistoryPage() {
  Routes::registerScreen(QStringLiteral("CallHistoryPage"),
                         [](const QVariant&) -> QWidget* { return new CallHistoryPage; });
}

}  // namespace zr
