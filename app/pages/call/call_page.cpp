/*
 * Shows the current call on a full page and its connection figures in a bottom sheet. CallService
 * owns the call: buttons send it commands, its state changes arrive in _onCallChange, which runs
 * the timers, and _update then copies the state into widgets built once in the constructor. While
 * connected, a clock recomputes the elapsed time; after the end, a single-shot timer closes the
 * page. The diagnostics view polls the service on its own timer until its sheet closes.
 */
#include "pages/call/call_page.h"

#include "core/tr.h"
#include "pages/call/call_icons.h"
#include "ui/bottom_sheet.h"
#include "ui/navigator.h"
#include "ui/text_styles.h"
#include "ui/theme.h"
#include "ui/toast.h"
#include "ui/zr_label.h"

#include <QAbstractButton>
#include <algorithm>
#include <functional>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace zr {

namespace {


// A round call button with its label below: `round` is a large filled circle
// with a glow, otherwise a smaller outlined circle (lighter when active).
class CallButton : public QAbstractButton {
 public:
  // The fill colour matters only for the round kind. The widget is larger than its circle to make
  // room for the label: a round button is 92 by 110 around a 68-pixel circle, a small one 84 by 84
  // around a 54-pixel circle.
  CallButton(const QString& icon, const QString& label, QColor fill, bool round, bool active,
             QWidget* parent = nullptr)
      : QAbstractButton(parent), _icon(icon), _fill(fill), _round(round), _active(active) {
    setText(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    const int d = diameter();
    setFixedSize(std::max(d + 24, 84), d + 30 + (round ? 12 : 0));
  }
  // A small button's look follows its state (muted, speaker on).
  void setLook(const QString& icon, const QString& label, bool active) {
    // CallPage::_update calls this on every pass, once a second during a call, so an unchanged
    // look must not cause a repaint.
    if (icon == _icon && label == text() && active == _active) return;
    _icon = icon;
    _active = active;
    setText(label);
    setAccessibleName(label);
    update();
  }
  int diameter() const { return _round ? 68 : 54; }
  QRect circle() const {
    const int d = diameter();
    // A round button's circle starts 6 pixels down, which is the room its outermost glow ring
    // needs; starting at 0 would clip the glow.
    return QRect((width() - d) / 2, _round ? 6 : 0, d, d);
  }
  bool hitButton(const QPoint& pos) const override {
    const QRect c = circle();
    const QPoint d = pos - c.center();
    // Only the circle takes clicks, not the label or the corners. Comparing squares avoids a root:
    // with radius 34 the limit is 1156, so an offset of (24,24), 1152, hits and (25,24), 1201,
    // misses.
    return d.x() * d.x() + d.y() * d.y() <= (c.width() / 2) * (c.width() / 2);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect c = circle();
    if (_round) {
      // Six nearly transparent discs are stacked from large to small. The outermost pixels get one
      // layer and those at the rim get all six, so the glow fades outwards.
      for (int i = 6; i >= 1; --i) {  // the glow
        QColor g = _fill;
        g.setAlphaF(0.05);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(c.adjusted(-i, -i, i, i));
      }
      p.setBrush(_fill);
      p.setPen(Qt::NoPen);
      p.drawEllipse(c);
      paintCallIcon(p, _icon, QRectF(c).adjusted(16, 16, -16, -16), Qt::white);
    } else {
      p.setBrush(QColor::fromRgba(_active ? ZrColors::surfaceHighest : ZrColors::surface));
      p.setPen(QPen(QColor::fromRgba(ZrColors::outline), 1));
      // The half-pixel inset keeps the one-pixel outline inside the circle instead of straddling
      // its edge.
      p.drawEllipse(QRectF(c).adjusted(0.5, 0.5, -0.5, -0.5));
      paintCallIcon(p, _icon, QRectF(c).adjusted(15, 15, -15, -15), QColor::fromRgba(ZrColors::text));
    }
    const ZrTextStyle style = ZrText::sans({.color = QColor::fromRgba(ZrColors::textSecondary), .size = 12});
    p.setFont(style.font());
    p.setPen(style.color);
    // The label starts 8 below the circle's last row: for a round button that is 73 + 8 = 81,
    // ending at 101 within the height of 110.
    p.drawText(QRect(0, c.bottom() + 8, width(), 20), Qt::AlignHCenter | Qt::AlignTop, text());
  }

 private:
  QString _icon;
  QColor _fill;
  bool _round;
  bool _active;
};

// The other party's initial in a 108-pixel ring.
class CallAvatar : public QWidget {
 public:
  explicit CallAvatar(const QString& name, QWidget* parent = nullptr)
      : QWidget(parent), _letter(CallPage::avatarLetter(name)) {
    // The 108-pixel ring plus 10 pixels of glow on each side makes 128; paintEvent relies on these
    // numbers.
    setFixedSize(128, 128);
    setAccessibleName(_letter);
  }
  QString letter() const { return _letter; }
  void setName(const QString& name) {
    const QString letter = CallPage::avatarLetter(name);
    // Names that share an initial look the same here, so nothing is redrawn.
    if (letter == _letter) return;
    _letter = letter;
    setAccessibleName(_letter);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF c(10, 10, 108, 108);
    for (int i = 10; i >= 1; --i) {
      QColor g = QColor::fromRgba(ZrColors::accent);
      g.setAlphaF(0.035);
      p.setPen(Qt::NoPen);
      p.setBrush(g);
      p.drawEllipse(c.adjusted(-i, -i, i, i));
    }
    p.setBrush(QColor::fromRgba(ZrColors::surface));
    p.setPen(QPen(QColor::fromRgba(ZrColors::accent), 2));
    p.drawEllipse(c.adjusted(1, 1, -1, -1));
    const ZrTextStyle style = ZrText::display(44, {.color = QColor::fromRgba(ZrColors::accentLight)});
    p.setFont(style.font());
    p.setPen(style.color);
    p.drawText(c, Qt::AlignCenter, _letter);
  }

 private:
  QString _letter;
};

QPushButton* iconButton(const QString& icon, const QString& tip, QWidget* parent) {
  auto* b = new QPushButton(parent);
  b->setToolTip(tip);
  b->setAccessibleName(tip);
  b->setFixedSize(40, 40);
  b->setFlat(true);
  b->setCursor(Qt::PointingHandCursor);
  b->setStyleSheet(QStringLiteral(
      "QPushButton{border:none;border-radius:20px;}QPushButton:hover{background:rgba(255,255,255,16);}"));
  auto* i = new CallIcon(icon, 22, QColor::fromRgba(ZrColors::textSecondary), b);
  // Centres the 22-pixel icon in the 40-pixel button: (40 - 22) / 2 = 9. Change the sizes
  // together.
  i->move(9, 9);
  return b;
}

}  // namespace

// Pads to at least two digits and never cuts: 5 becomes 05, and 100 stays 100.
QString CallPage::_two(int n) { return QString::number(n).rightJustified(2, QLatin1Char('0')); }

QString CallPage::avatarLetter(const QString& name) {
  if (name.isEmpty()) return QStringLiteral("?");
  // A character outside the basic plane keeps both of its halves.
  const int len = name.at(0).isHighSurrogate() && name.size() > 1 ? 2 : 1;
  return name.left(len).toUpper();
}

// Gives the status line for a phase; the elapsed time counts only while connected. Minutes are not
// folded into hours, so 125 seconds read 02:05 and 3725 read 62:05. An ended call prefers the
// reason it carries over the general text, and no call reads the same as an idle one.
QString CallPage::_statusText(const std::optional<CallState>& call, int elapsedSeconds) {
  if (!call) return zr::tr(QStringLiteral("call_calling"));
  switch (call->phase) {
    case CallPhase::outgoing: return zr::tr(QStringLiteral("call_ringing"));
    case CallPhase::incoming: return zr::tr(QStringLiteral("call_invite"));
    case CallPhase::connecting: return zr::tr(QStringLiteral("call_connecting"));
    case CallPhase::connected:
      return zr::tr(QStringLiteral("call_in_call")) + QLatin1Char(' ') + _two(elapsedSeconds / 60) +
             QLatin1Char(':') + _two(elapsedSeconds % 60);
    case CallPhase::ended:
      return call->endReason.value_or(zr::tr(QStringLiteral("call_ended")));
    case CallPhase::idle: break;
  }
  return zr::tr(QStringLiteral("call_calling"));
}

CallPage::CallPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("CallPage"));
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor::fromRgba(ZrColors::surfaceLowest));
  setPalette(pal);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(16, 12, 16, 40);
  v->setSpacing(0);

  // The remote audio plays through the peer; this point stands for its view.
  auto* renderer = new QWidget(this);
  renderer->setObjectName(QStringLiteral("remoteAudio"));
  renderer->setFixedSize(1, 1);
  renderer->move(0, 0);

  auto* top = new QHBoxLayout;
  QPointer<CallPage> self = this;
  auto* minimise = iconButton(QStringLiteral("down"), zr::tr(QStringLiteral("call_minimize")), this);
  minimise->setObjectName(QStringLiteral("minimizeButton"));
  QObject::connect(minimise, &QPushButton::clicked, this, [self] { if (self) self->_popSelf(); });
  auto* diag = iconButton(QStringLiteral("info"), zr::tr(QStringLiteral("call_diagnostics")), this);
  diag->setObjectName(QStringLiteral("diagnosticsButton"));
  QObject::connect(diag, &QPushButton::clicked, this, [self] { if (self) self->_showDiagnostics(); });
  top->addWidget(minimise);
  top->addStretch(1);
  top->addWidget(diag);
  v->addLayout(top);
  v->addStretch(2);

  _avatar = new CallAvatar(QString(), this);
  _avatar->setObjectName(QStringLiteral("callAvatar"));
  v->addWidget(_avatar, 0, Qt::AlignHCenter);
  v->addSpacing(18);
  _name = new ZrLabel(QString(), ZrText::display(28, {.weight = 700}), this);
  _name->setObjectName(QStringLiteral("callName"));
  _name->setAlignment(Qt::AlignHCenter);
  v->addWidget(_name);
  v->addSpacing(8);
  _status = new ZrLabel(QString(), ZrText::sans({.color = QColor::fromRgba(ZrColors::textSecondary), .size = 15}), this);
  _status->setObjectName(QStringLiteral("callStatus"));
  _status->setAlignment(Qt::AlignHCenter);
  v->addWidget(_status);
  v->addStretch(3);
  // The rows and their buttons must exist before the first _onCallChange() at the end of the
  // constructor, because _update() uses them without null checks.
  _buildControls();
  v->addWidget(_incomingRow);
  v->addWidget(_callRow);
  renderer->raise();

  _clock.setInterval(1000);
  QObject::connect(&_clock, &QTimer::timeout, this, [this] { _tick(); });
  // Single shot, so the page asks to be closed once after a call ends.
  _closeTimer.setSingleShot(true);
  QObject::connect(&_closeTimer, &QTimer::timeout, this, [this] { _popSelf(); });
  _listener = QObject::connect(&CallService::instance().state(), &CallStateValue::changed, this,
                               [this] { _onCallChange(); });
  // The first look is drawn at once; the timers start from the same pass.
  _onCallChange();
}

CallPage::~CallPage() {
  // The sheet may still be open when the page goes, so it is finished here; the cast gives null
  // when there is none or it is already destroyed.
  if (auto* sheet = qobject_cast<BottomSheet*>(_diagnosticsSheet.data())) sheet->finish();
  // Disconnecting and stopping the timers first keeps a late signal from reaching a page that is
  // being torn down.
  QObject::disconnect(_listener);
  _clock.stop();
  _closeTimer.stop();
}

namespace {
// Whole seconds since the call was connected, 0 without a start time.
std::optional<int> secondsSinceStart(const std::optional<CallState>& call) {
  // The empty result lets each caller choose its fallback: _onCallChange begins at 0, while _tick
  // counts on from the last value.
  if (!call || !call->startedAt) return std::nullopt;
  // The clamp covers a start time ahead of the local clock, for example after the clock was set
  // back, which would otherwise give a negative duration.
  return int(std::max<qint64>(0, call->startedAt->secsTo(QDateTime::currentDateTime())));
}
}  // namespace

// Runs once from the constructor and then on each state change, including ones that leave the
// phase alone, so its steps must bear repeating. A missing call is handled as an ended one, which
// means a page opened without a call closes itself as well.
void CallPage::_onCallChange() {
  const std::optional<CallState>& call = CallService::instance().state().value();
  const CallPhase phase = call ? call->phase : CallPhase::ended;
  if (phase == CallPhase::connected) {
    _elapsed = secondsSinceStart(call).value_or(0);
    // A running clock is left alone; restarting it on each change, such as a mute, would keep
    // pushing the next tick back.
    if (!_clock.isActive()) _clock.start(_secondMs);
  }
  if (phase == CallPhase::ended || !call) {
    _clock.stop();
    // One and a half times _secondMs leaves the end reason readable for a moment. Further changes
    // do not restart the wait, so they cannot hold the page open.
    if (!_closeTimer.isActive()) _closeTimer.start(_secondMs * 3 / 2);
  }
  _update();
}

// The shown duration follows the call's start time, so a window closed to
// the tray (no ticks shown) still shows the true length when it comes back.
void CallPage::_tick() {
  const std::optional<CallState>& call = CallService::instance().state().value();
  // Recomputing from the start time means late or skipped ticks do not add up to an error;
  // counting up by one serves only when no start time is known.
  if (const std::optional<int> since = secondsSinceStart(call)) _elapsed = *since;
  else ++_elapsed;
  _update();
}

void CallPage::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Redraws at once when the page comes back into view, rather than showing the old duration until
  // the next tick.
  if (_clock.isActive()) _tick();
}

void CallPage::_popSelf() {
  // Closing by a button must cancel a pending automatic close, or the page would be popped a
  // second time.
  _closeTimer.stop();
  if (Navigator* nav = Navigator::instance()) nav->pop(this);
}

// Brings the widgets in line with the service's state, writing only what differs, since it runs on
// each tick as well as on each change. Callers set _elapsed first, because the status text is
// built from it here.
void CallPage::_update() {
  const std::optional<CallState>& call = CallService::instance().state().value();
  const QString name = call ? call->username : zr::tr(QStringLiteral("call_peer"));
  static_cast<CallAvatar*>(_avatar)->setName(name);
  if (_name->text() != name) setPlainText(_name, name);
  const bool connected = call && call->phase == CallPhase::connected;
  const QColor colour = QColor::fromRgba(connected ? ZrColors::up : ZrColors::textSecondary);
  auto* status = static_cast<ZrLabel*>(_status);
  // The style is replaced only when the colour changes, that is on entering or leaving the
  // connected phase.
  if (status->textStyle().color != colour) {
    ZrTextStyle style = status->textStyle();
    style.color = colour;
    status->setTextStyle(style);
  }
  const QString text = _statusText(call, _elapsed);
  if (_status->text() != text) setPlainText(_status, text);

  // The button row: which one shows changes with the phase only; mute and
  // speaker change their look in place.
  const bool incoming = call && call->phase == CallPhase::incoming;
  // Equality means the rows are the wrong way round: hidden while a call is incoming, or shown
  // while none is. isHidden() tells the row's own setting even before the page is on screen, when
  // isVisible() would still be false.
  if (_incomingRow->isHidden() == incoming) {
    _incomingRow->setVisible(incoming);
    _callRow->setVisible(!incoming);
  }
  const bool muted = call && call->muted;
  const bool speaker = !call || call->speakerOn;
  static_cast<CallButton*>(_mute)->setLook(
      muted ? QStringLiteral("mic_off") : QStringLiteral("mic"),
      zr::tr(muted ? QStringLiteral("call_muted") : QStringLiteral("call_mute")), muted);
  static_cast<CallButton*>(_speaker)->setLook(
      speaker ? QStringLiteral("volume_up") : QStringLiteral("volume_down"),
      zr::tr(speaker ? QStringLiteral("call_speaker") : QStringLiteral("call_earpiece")), speaker);
  // Emitted after every pass, even one that changed nothing.
  emit updated();
}

// Builds both button rows once. The actions only send commands to the service, and the new look
// comes back through the state change; the pointers kept in _mute and _speaker let _update restyle
// those two in place.
void CallPage::_buildControls() {
  QPointer<CallPage> self = this;
  // The lambdas below hold this reference beyond the function, which works because it names the
  // shared service object and not a local.
  CallService& calls = CallService::instance();
  auto row = [this](const QString& id) {
    auto* r = new QWidget(this);
    r->setObjectName(id);
    auto* h = new QHBoxLayout(r);
    h->setContentsMargins(24, 0, 24, 0);
    return r;
  };
  auto add = [this](QWidget* r, CallButton* b, const QString& id, std::function<void()> action) {
    b->setObjectName(id);
    QObject::connect(b, &QAbstractButton::clicked, this, std::move(action));
    auto* h = static_cast<QHBoxLayout*>(r->layout());
    // A stretch before each button and one more after the last spread the buttons evenly across
    // the row.
    h->addStretch(1);
    h->addWidget(b, 0, Qt::AlignBottom);
  };
  _incomingRow = row(QStringLiteral("incomingControls"));
  add(_incomingRow,
      new CallButton(QStringLiteral("hangup"), zr::tr(QStringLiteral("call_reject")), QColor::fromRgba(ZrColors::down),
                     true, false, _incomingRow),
      QStringLiteral("declineButton"), [self, &calls] {
        // The command goes out before the page closes. The page is checked again afterwards
        // because handling the command can run other code, and the pointer turns null if the page
        // was deleted meanwhile.
        calls.reject();
        if (self) self->_popSelf();
      });
  add(_incomingRow,
      new CallButton(QStringLiteral("call"), zr::tr(QStringLiteral("call_accept")), QColor::fromRgba(ZrColors::up),
                     true, false, _incomingRow),
      QStringLiteral("answerButton"), [&calls] { auto t = calls.accept(); });
  static_cast<QHBoxLayout*>(_incomingRow->layout())->addStretch(1);

  // Any other phase, also during the moments after the end; with no call
  // the mute button shows not muted and the speaker on.
  _callRow = row(QStringLiteral("callControls"));
  // A small button never paints its fill, so an empty colour is enough.
  auto* mute = new CallButton(QStringLiteral("mic"), zr::tr(QStringLiteral("call_mute")), QColor(), false,
                              false, _callRow);
  _mute = mute;
  add(_callRow, mute, QStringLiteral("muteButton"), [&calls] { auto t = calls.toggleMute(); });
  add(_callRow,
      new CallButton(QStringLiteral("hangup"), zr::tr(QStringLiteral("call_hangup")), QColor::fromRgba(ZrColors::down),
                     true, false, _callRow),
      QStringLiteral("hangupButton"), [self, &calls] {
        calls.hangup();
        if (self) self->_popSelf();
      });
  auto* speaker = new CallButton(QStringLiteral("volume_up"), zr::tr(QStringLiteral("call_speaker")), QColor(),
                                 false, true, _callRow);
  _speaker = speaker;
  add(_callRow, speaker, QStringLiteral("speakerButton"), [&calls] { auto t = calls.toggleSpeaker(); });
  static_cast<QHBoxLayout*>(_callRow->layout())->addStretch(1);
  // Starts in the state that _update's row check expects when no call is incoming.
  _incomingRow->hide();
}

namespace {
// However the sheet closes (close button, backdrop, Esc, drag), its
// refreshes stop with it.
QCoro::Task<void> stopWhenClosed(QPointer<BottomSheet> sheet, QPointer<CallDiagnosticsView> view) {
  // Both pointers are taken by value so that they live in the coroutine across the wait, and they
  // turn null if the sheet or the view is deleted during it.
  if (!sheet) co_return;
  QCoro::Task<QVariant> closed = sheet->result();
  const QVariant result = co_await closed;
  Q_UNUSED(result);
  if (view) view->stopRefreshing();
}
}  // namespace

void CallPage::_showDiagnostics() {
  auto* view = new CallDiagnosticsView;
  BottomSheet* sheet =
      BottomSheet::openSheet(this, view, {.heightFactor = 0.7, .draggable = true, .maxFactor = 1.0});
  if (!sheet) return;  // no window: the sheet dropped the view
  // Kept so that the destructor can finish a sheet that is still open.
  _diagnosticsSheet = sheet;
  auto watching = stopWhenClosed(sheet, view);
}

// ---------------------------------------------------------------------------

CallDiagnosticsView::CallDiagnosticsView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("CallDiagnosticsView"));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(20, 8, 20, 20);
  auto* head = new QHBoxLayout;
  head->addWidget(new ZrLabel(zr::tr(QStringLiteral("call_diagnostics")),
                              ZrText::sans({.size = 16, .weight = 700}), this));
  head->addStretch(1);
  auto* close = new QPushButton(zr::tr(QStringLiteral("call_diag_close")), this);
  close->setObjectName(QStringLiteral("diagCloseButton"));
  close->setFlat(true);
  close->setCursor(Qt::PointingHandCursor);
  close->setStyleSheet(QStringLiteral("QPushButton{color:%1;border:none;padding:6px 10px;}")
      .arg(cssColor(ZrColors::accentLight)));
  QObject::connect(close, &QPushButton::clicked, this, [this] { BottomSheet::close(this); });
  head->addWidget(close);
  v->addLayout(head);
  _text = new QPlainTextEdit(this);
  _text->setObjectName(QStringLiteral("diagText"));
  _text->setAccessibleName(zr::tr(QStringLiteral("call_diagnostics")));
  _text->setReadOnly(true);
  _text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  _text->setFont(ZrText::mono(12).font());
  _text->setFrameShape(QFrame::NoFrame);
  _text->setStyleSheet(QStringLiteral("QPlainTextEdit{background:transparent;color:%1;}")
      .arg(cssColor(ZrColors::textSecondary)));
  // A placeholder until the first refresh succeeds; it is not part of _shown, so it is never
  // copied.
  _text->setPlainText(QStringLiteral("采集中…"));
  v->addWidget(_text, 1);
  auto* copy = new QPushButton(zr::tr(QStringLiteral("call_diag_copy")), this);
  copy->setObjectName(QStringLiteral("diagCopyButton"));
  copy->setCursor(Qt::PointingHandCursor);
  copy->setMinimumHeight(42);
  copy->setStyleSheet(QStringLiteral(
      "QPushButton{color:%1;border:1px solid %2;border-radius:10px;padding:8px;}"
      "QPushButton:hover{background:rgba(255,255,255,12);}")
      .arg(cssColor(ZrColors::text), cssColor(ZrColors::outline)));
  auto* copyIcon = new CallIcon(QStringLiteral("copy"), 16, QColor::fromRgba(ZrColors::text), copy);
  copyIcon->move(14, 13);
  QObject::connect(copy, &QPushButton::clicked, this, [this] { _copy(); });
  v->addWidget(copy);
  _timer.setInterval(2000);
  QObject::connect(&_timer, &QTimer::timeout, this, [this] { auto r = _refresh(); });
  _timer.start();
  // Fetches the first figures now instead of leaving the placeholder up for a whole 2-second
  // interval.
  auto first = _refresh();
}

void CallDiagnosticsView::_setPeriodMs(int ms) {
  _timer.start(ms);
}

QString CallDiagnosticsView::text() const { return _text->toPlainText(); }

// Finds the received-audio total in the text lines. Only lines with the given prefix count, and
// the last of them wins; one ending in "12.5 KB" gives 12.5. Without such a line, or when the last
// one holds no figure, the result is 0.
double CallDiagnosticsView::_receivedKb(const QStringList& lines) {
  static const QRegularExpression kb(QStringLiteral("([0-9.]+) KB"));
  double figure = 0;
  for (const QString& line : lines) {
    if (!line.startsWith(QStringLiteral("收音频"))) continue;
    const QRegularExpressionMatch m = kb.match(line);
    figure = m.hasMatch() ? m.captured(1).toDouble() : 0;
  }
  return figure;
}

QCoro::Task<void> CallDiagnosticsView::_refresh() {
  QPointer<CallDiagnosticsView> self = this;
  QStringList lines;
  try {
    lines = co_await CallService::instance().diagnosticsLines();
  } catch (...) {
    co_return;  // the text stays as it was; the next tick tries again
  }
  // The view may have been destroyed during the wait, so this check must come before members are
  // touched.
  if (!self) co_return;
  const double figure = _receivedKb(lines);
  // A rate needs two readings, so the first pass shows none. The figures are running totals taken
  // 2 seconds apart, hence the division: 100 KB followed by 148 KB gives 24.0 KB/s.
  if (_previousKb)
    _rateLine = QStringLiteral("接收速率: ") + QString::number((figure - *_previousKb) / 2, 'f', 1) +
                QStringLiteral(" KB/s");
  _previousKb = figure;
  if (!_rateLine.isEmpty()) lines << _rateLine;
  // _copy() uses these lines, so the clipboard gets the same figures and rate line as the screen.
  _shown = lines;
  _text->setPlainText(lines.join(QLatin1Char('\n')));
  emit refreshed();
}

void CallDiagnosticsView::_copy() {
  // Before the first successful refresh _shown is empty, and only the heading line is copied.
  QGuiApplication::clipboard()->setText(QStringLiteral("通话诊断\n") + _shown.join(QLatin1Char('\n')));
  showNotice(this, zr::tr(QStringLiteral("call_diag_copied")), {.durationMs = 4000});
}

}  // namespace zr
