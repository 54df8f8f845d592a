/*
 * Builds the desktop frame of the app, a sidebar and header around one page at a time, and the
 * event handling that runs beside it. AdaptiveShell chooses by width between DesktopShell and the
 * mobile shell. DesktopShell makes a button for each entry of desktopNavGroups, and select()
 * replaces the page; GatedView stands in for pages that need a login and swaps with the token.
 * ShellWiring turns socket events, call states and invite links into notices, navigation and call
 * pages until close() is called. A CallBridge has to be installed before a shell is built, because
 * its signals and call bar are connected only in the constructors.
 */
#include "desktop_shell.h"

#include "core/login_gate.h"
#include "core/navigator.h"
#include "core/notify_pref.h"
#include "core/refresh_signals.h"
#include "core/text_styles.h"
#include "core/theme.h"
#include "core/toast.h"
#include "core/tr.h"
#include "core/zr_glow_dot.h"
#include "core/zr_label.h"
#include "core/zr_pill.h"
#include "routes.h"
#include "services/auth_store.h"
#include "services/chat_api.h"
#include "services/chat_ws.h"
#include "services/deep_links.h"
#include "services/invite_link_store.h"
#include "services/push_service.h"

#include <QHBoxLayout>
#include <QJsonValue>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zr {

// ---------------------------------------------------------------------------
// CallBridge

namespace {
// Holds the bridge weakly: instance() turns null by itself when the installed object is deleted,
// and nothing here owns it.
QPointer<CallBridge>& installedBridge() {
  static QPointer<CallBridge> bridge;
  return bridge;
}

// A value of an event as text: strings as they are, numbers without a
// trailing ".0", anything else empty.
QString asText(const QJsonValue& v) {
  if (v.isString()) return v.toString();
  if (v.isDouble()) {
    const double d = v.toDouble();
    // 42.0 equals its whole part and gives "42"; 1.5 does not and goes on to the form with up to
    // 17 digits, enough to read the same double back.
    if (d == double(qint64(d))) return QString::number(qint64(d));
    return QString::number(d, 'g', 17);
  }
  // Flags become words. Null, missing, array and object values fall through to the empty text,
  // which the event handlers take as "not given".
  if (v.isBool()) return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
  return {};
}
}  // namespace

CallBridge* CallBridge::instance() { return installedBridge(); }
// The former bridge is neither deleted nor disconnected, and null leaves none installed. A wiring
// that exists already stays connected to the bridge it found when it was built.
void CallBridge::install(CallBridge* bridge) { installedBridge() = bridge; }

// ---------------------------------------------------------------------------
// ShellWiring

ShellWiring::ShellWiring(QWidget* shell, std::function<void()> openChat)
    : QObject(shell), _shell(shell), _openChat(std::move(openChat)) {
  // 1. Events of the event socket (listening does not open it).
  _connections.push_back(QObject::connect(&ChatWs::instance(), &ChatWs::events, this,
                                          &ShellWiring::_onChatEvent));
  // 2, 3. The call engine's state and notices; the ringtone service.
  if (CallBridge* calls = CallBridge::instance()) {
    // Each connection is kept in _connections so that close() can cut it while this object still
    // exists.
    _connections.push_back(
        QObject::connect(calls, &CallBridge::stateChanged, this, &ShellWiring::_onCallState));
    _connections.push_back(
        QObject::connect(calls, &CallBridge::noticeChanged, this, &ShellWiring::_onCallNotice));
    calls->startRingtones();
  }
  // 4, 5. Not awaited.
  _seedChatBadges();
  AuthStore::instance().refreshProfile();
  // 6. Invite links: the start link, later links, and recognised codes.
  _connections.push_back(QObject::connect(DeepLinks::instance(), &DeepLinks::linkReceived, this,
                                          [](const QString& link) {
                                            InviteLinkStore::instance().handleUri(link);
                                          }));
  _connections.push_back(QObject::connect(&InviteLinkStore::instance(), &InviteLinkStore::onCode,
                                          this, &ShellWiring::_onInviteCode));
  // Comes after onCode is connected, so that a code found in the start link reaches _onInviteCode.
  _takeStartLink();
}

ShellWiring::~ShellWiring() { close(); }

// May be called more than once: AdaptiveShell calls it when it replaces a shell, and the
// destructor calls it again later. Only the first call does anything.
void ShellWiring::close() {
  if (!_active) return;
  // Lowered before the connections are cut, because waiting coroutines and toast actions are not
  // connections and can only learn from this flag that the wiring has ended.
  _active = false;
  for (const auto& c : _connections) QObject::disconnect(c);
  _connections.clear();
}

// Without a token no request is sent. The reply is not used here, and a failure is swallowed
// because nobody awaits this task. No member is touched after the await, so no guard on this
// object is needed.
QCoro::Task<void> ShellWiring::_seedChatBadges() {
  if (!AuthStore::instance().token()) co_return;
  try {
    co_await ChatApi::friendRequests();
  } catch (...) {
  }
}

QCoro::Task<void> ShellWiring::_takeStartLink() {
  // The shell can be deleted while the link is awaited. The guard lives in the coroutine's own
  // frame, so it can still be asked afterwards, when this may no longer be valid.
  QPointer<ShellWiring> self = this;
  std::optional<QString> link;
  try {
    link = co_await DeepLinks::instance()->initialLink();
  } catch (...) {
    co_return;
  }
  // The pointer is tested before the flag, since the flag can be read only from a living object. A
  // closed wiring drops the link.
  if (!self || !self->_active) co_return;
  InviteLinkStore::instance().handleUri(link);
}

void ShellWiring::_notice(const QString& text, int durationMs) {
  if (!_shell) return;
  NoticeOptions options;
  options.durationMs = durationMs;
  showNotice(_shell, text, std::move(options));
}

// Handles one socket event by its "type"; a type that no branch names is ignored. Missing fields
// read as empty text, and each branch decides whether that means a default text or no message.
void ShellWiring::_onChatEvent(const QJsonObject& event) {
  if (!_active || !_shell) return;
  const QString type = event.value(QStringLiteral("type")).toString();
  if (type == QLatin1String("call_invite")) {
    _onIncomingCall(event);
  } else if (type == QLatin1String("force_logout")) {
    QString reason = asText(event.value(QStringLiteral("reason")));
    if (reason.isEmpty()) reason = zr::tr(QStringLiteral("forced_logout"));
    // The socket is closed before the session is ended, and both come before any navigation, so
    // the login page opens after the old session's connection has been told to stop.
    ChatWs::instance().disconnect();
    AuthStore::instance().logout();  // not awaited
    // Tested again in case the two calls above led to close() through their listeners.
    if (!_active || !_shell) return;
    if (Navigator* nav = Navigator::instance()) {
      // Going back to the root first puts the login page directly above it, so that leaving the
      // login does not return to a page of the ended session.
      nav->popToRoot();
      nav->pushNamed(QStringLiteral("/login"));
    }
    // Older toasts go first, so that the reason for the logout is not shown among notices of the
    // former session. Done after _notice, this would dismiss the reason as well.
    for (ZrToast* t : ZrToast::shownIn(_shell->window())) t->dismiss();
    _notice(reason, kNoticeMs);
  } else if (type == QLatin1String("local_notify")) {
    const QString title = asText(event.value(QStringLiteral("title")));
    const QString body = asText(event.value(QStringLiteral("body")));
    // A title is required, but an empty body is passed on.
    if (!title.isEmpty()) PushService::instance().showLocal(title, body);
  } else if (type == QLatin1String("message")) {
    // Messages are dropped only when both switches are off; either one being on is enough to show
    // them.
    if (!NotifyPref::instance().market() && !NotifyPref::instance().notice()) return;
    const QJsonObject message = event.value(QStringLiteral("message")).toObject();
    const QJsonValue senderValue = message.value(QStringLiteral("sender"));
    // Without a nested "sender" object the message serves as its own sender, so the names are then
    // looked for among its top-level fields.
    const QJsonObject sender = senderValue.isObject() ? senderValue.toObject() : message;
    // The nickname wins over the username, and the default name is used only when both are empty.
    QString name = asText(sender.value(QStringLiteral("nickname")));
    if (name.isEmpty()) name = asText(sender.value(QStringLiteral("username")));
    if (name.isEmpty()) name = zr::tr(QStringLiteral("peer_default"));
    QString kind = asText(message.value(QStringLiteral("msg_type")));
    // A message that names no kind is treated as text, so its content becomes the preview.
    if (kind.isEmpty()) kind = QStringLiteral("text");
    QString preview;
    if (kind == QLatin1String("text"))
      preview = asText(message.value(QStringLiteral("content")));
    else if (kind == QLatin1String("image"))
      preview = zr::tr(QStringLiteral("msg_image"));
    else if (kind == QLatin1String("audio"))
      preview = zr::tr(QStringLiteral("msg_audio"));
    else if (kind == QLatin1String("video"))
      preview = zr::tr(QStringLiteral("msg_video"));
    else
      preview = QLatin1Char('[') + kind + QLatin1Char(']');  // any other kind: "[kind]"
    PushService::instance().showLocal(name, preview);
  } else if (type == QLatin1String("deposit_credited")) {
    const QString amount = asText(event.value(QStringLiteral("amount")));
    // A network sent as "trc20" is shown as "TRC20".
    const QString network = asText(event.value(QStringLiteral("network"))).toUpper();
    // Raised apart from the texts below: listeners learn of the deposit here, while the
    // notification and the notice only tell the user.
    WalletRefresh::instance().raise();
    QString body = zr::tr(QStringLiteral("deposit_credited_body"));
    // Both replacements work on the same string in turn: with 25.5 and "trc20", "{amount}" becomes
    // "25.5" and then "{network}" becomes "TRC20". The finished body serves both the notification
    // and the notice.
    body.replace(QStringLiteral("{amount}"), amount).replace(QStringLiteral("{network}"), network);
    PushService::instance().showLocal(zr::tr(QStringLiteral("deposit_credited_title")), body);
    _notice(body, kNoticeMs);
  } else if (type == QLatin1String("friend_request")) {
    const QJsonValue from = event.value(QStringLiteral("from_user"));
    QString name = from.isObject() ? asText(from.toObject().value(QStringLiteral("username")))
                                   : QString();
    // A "from_user" that is not an object and one without a username end in the same default name.
    if (!from.isObject() || name.isEmpty()) name = zr::tr(QStringLiteral("peer_default"));
    IntNotifier& count = ChatApi::friendRequestCount();
    // Counted up here without asking the server: 2 waiting requests become 3 with this event.
    count.setValue(count.value() + 1);
    QString body = zr::tr(QStringLiteral("friend_request_body"));
    body.replace(QStringLiteral("{name}"), name);
    PushService::instance().showLocal(zr::tr(QStringLiteral("friend_request_title")), body);
    NoticeOptions options;
    options.durationMs = 0;  // stays until its action is used or it is replaced
    options.actionLabel = zr::tr(QStringLiteral("view"));
    // The toast has no time limit and can outlive this wiring, so its action holds a weak pointer
    // instead of this.
    QPointer<ShellWiring> self = this;
    options.onAction = [self] {
      if (self && self->_active && self->_openChat) self->_openChat();
    };
    // The button exists only once the toast has been made, so it is styled afterwards; both
    // pointers may be null.
    if (ZrToast* toast = showNotice(_shell, body, std::move(options))) {
      if (QWidget* action = toast->actionButton())
        action->setStyleSheet(
            QStringLiteral("QPushButton { color: #82A4FF; border: none; background: transparent; }"));
    }
  }
}

// Passes a call invitation to the bridge and opens the call page if the bridge accepts it. An
// event without a call id or a caller object is dropped, since the call could not be identified.
void ShellWiring::_onIncomingCall(const QJsonObject& event) {
  const QString callId = asText(event.value(QStringLiteral("call_id")));
  const QJsonValue from = event.value(QStringLiteral("from_user"));
  if (callId.isEmpty() || !from.isObject()) return;
  const QJsonObject caller = from.toObject();
  const QJsonValue idValue = caller.value(QStringLiteral("id"));
  qint64 callerId = 0;
  // The id may come as a number or as text: 42 and "42" both give 42. Text that is no integer
  // gives 0, and the call still rings.
  if (idValue.isDouble() && idValue.toDouble() == double(qint64(idValue.toDouble())))
    callerId = qint64(idValue.toDouble());
  else
    callerId = asText(idValue).trimmed().toLongLong();
  QString callerName = asText(caller.value(QStringLiteral("username")));
  if (callerName.isEmpty()) callerName = zr::tr(QStringLiteral("peer_default"));
  CallBridge* calls = CallBridge::instance();
  if (!calls) return;  // no call engine in this build
  calls->ringIncoming(callId, callerId, callerName);
  // The bridge may not have taken the call, for instance while another one is running. The page
  // opens only if this very call is now the current one and is ringing.
  if (calls->currentCallId() == callId && calls->phase() == CallBridge::Phase::incoming)
    _showCallPage();
}

// Opens the call page unless one is open already. Without a bridge, a navigator or a page it
// returns with _callScreenOpen still false, so a later attempt can succeed.
void ShellWiring::_showCallPage() {
  if (_callScreenOpen) return;
  CallBridge* calls = CallBridge::instance();
  Navigator* nav = Navigator::instance();
  if (!calls || !nav) return;
  QWidget* page = calls->createCallPage();
  if (!page) return;
  // Set before the push, because a state change that arrives during it must find the page marked
  // as open; otherwise _onCallState could open a second one.
  _callScreenOpen = true;
  _callPage = page;
  _openCallPage(page);
}

// Keeps the page's open state in step with the navigator: the code after the await runs once the
// push has finished, that is, when the page is closed. _showCallPage has checked that a navigator
// exists and must be the way in.
QCoro::Task<void> ShellWiring::_openCallPage(QPointer<QWidget> page) {
  QPointer<ShellWiring> self = this;
  co_await Navigator::instance()->push(page);
  if (!self) co_return;
  self->_callScreenOpen = false;
  self->_callPage = nullptr;
  // A call that still exists at this point means the page was closed during the call. Its id is
  // remembered so that the next state change does not bring the page straight back.
  if (CallBridge* calls = CallBridge::instance())
    if (auto id = calls->currentCallId()) self->_closedCallId = id;
}

// Follows the bridge's state: closes the page when the call is gone, and opens it for outgoing and
// connected calls. Ringing calls are left to _onIncomingCall, which opens the page itself.
void ShellWiring::_onCallState() {
  if (!_active) return;
  CallBridge* calls = CallBridge::instance();
  if (!calls) return;
  const std::optional<QString> id = calls->currentCallId();
  if (!id) {
    // With the call over, the remembered id has done its work.
    _closedCallId.reset();
    if (_callScreenOpen) {
      // Lowered before the pop, because closing the page can resume _openCallPage, which writes
      // the same two members.
      _callScreenOpen = false;
      if (Navigator* nav = Navigator::instance(); nav && _callPage) nav->pop(_callPage);
      _callPage = nullptr;
    }
    return;
  }
  const auto phase = calls->phase();
  // If the page of call "a" was closed by the user, further changes of "a" leave it closed, while
  // a new call "b" has another id and opens it.
  if ((phase == CallBridge::Phase::outgoing || phase == CallBridge::Phase::connected) &&
      !_callScreenOpen && _closedCallId != id) {
    _showCallPage();
  }
}

// A tap is an explicit wish to see the page, so the memory of having closed it is dropped before
// the page is opened.
void ShellWiring::_onMiniBarTap() {
  _closedCallId.reset();
  _showCallPage();
}

void ShellWiring::_onCallNotice() {
  if (!_active) return;
  CallBridge* calls = CallBridge::instance();
  if (!calls) return;
  const QString text = calls->notice();
  if (text.isEmpty()) return;
  // Taken out before it is shown, so each notice appears once. Should clearing signal another
  // change, the empty text ends that second pass above.
  calls->clearNotice();
  _notice(text, kCallNoticeMs);
}

// Only reports that a code was recognised; the code itself is not needed here.
void ShellWiring::_onInviteCode(const QString&) {
  if (!_active || !_shell) return;
  _notice(zr::tr(QStringLiteral("invite_recognized")), kNoticeMs);
}

// ---------------------------------------------------------------------------
// Sidebar table

std::vector<_NavGroup> desktopNavGroups() {
  // The id is the entry's key for select(), the button's object name and _page(), where the first
  // match wins, so ids must stay unique. An empty gate means the page opens without a login;
  // otherwise the text is handed to the login screen. Labels are looked up on each call and follow
  // the language of that moment.
  auto item = [](const char* id, const QString& label, const char* icon, const char* screen,
                 QVariant arg = {}, QString gate = {}) {
    return _NavItem{QString::fromLatin1(id), label, QString::fromLatin1(icon),
                    QString::fromLatin1(screen), std::move(arg), std::move(gate)};
  };
  // Arguments for Routes::build: some screens are told whether they sit inside the shell. The keys
  // have to match what those screens read.
  const QVariantMap embedded{{QStringLiteral("embedded"), true}};
  const QVariantMap notEmbedded{{QStringLiteral("embedded"), false}};
  std::vector<_NavGroup> groups;
  // None of these entries has a gate, so _page() builds them directly. Below, the same holds for
  // news only.
  groups.push_back({zr::tr("nav_group_market"),
                    {item("overview", zr::tr("nav_overview"), "dashboard", "HomeOverviewPage"),
                     item("market", zr::tr("nav_market"), "candles", "HomeMarketPage"),
                     item("terminal", zr::tr("nav_multi"), "grid", "HomeTerminalPage"),
                     item("liquidation", zr::tr("nav_liquidation"), "fire", "HomeLiquidationPage"),
                     item("whale", zr::tr("nav_whale"), "waves", "HomeWhalePage"),
                     item("funding", zr::tr("nav_funding_rate"), "percent", "HomeFundingPage")}});
  groups.push_back(
      {zr::tr("nav_group_content"),
       {item("news", zr::tr("nav_news"), "newspaper", "NewsPage"),
        item("community", zr::tr("cm_title"), "globe", "CommunityHomePage", embedded,
             zr::tr("cm_title")),
        item("ai", QStringLiteral("AI"), "sparkles", "HomeAiPage", {}, QStringLiteral("AI")),
        item("chat", zr::tr("nav_chat"), "chat", "ChatPage", {}, QStringLiteral("聊天"))}});
  groups.push_back(
      {zr::tr("nav_group_account"),
       {item("products", zr::tr("nav_finance"), "savings", "ProductsPage", embedded,
             QStringLiteral("理财")),
        item("deposit", zr::tr("nav_deposit"), "arrow_down_left", "DepositPage", {},
             QStringLiteral("充值")),
        item("withdraw", zr::tr("nav_withdraw"), "arrow_up_right", "WithdrawPage", {},
             QStringLiteral("提现")),
        item("team", zr::tr("nav_team"), "tree", "TeamPage", notEmbedded, QStringLiteral("团队")),
        item("assets", zr::tr("nav_assets"), "wallet", "AssetsPage", {}, QStringLiteral("资产")),
        item("profile", zr::tr("nav_mine"), "person", "ProfilePage", {},
             QStringLiteral("我的"))}});
  return groups;
}

// ---------------------------------------------------------------------------
// GatedView

GatedView::GatedView(std::function<QWidget*()> factory, QString gateName, QWidget* parent)
    : QWidget(parent), _factory(std::move(factory)), _gateName(std::move(gateName)) {
  _layout = new QVBoxLayout(this);
  _layout->setContentsMargins(0, 0, 0, 0);
  _layout->setSpacing(0);
  // The first refresh() below builds the content right away; later ones come from this signal.
  connect(&AuthStore::instance(), &AuthStore::changed, this, &GatedView::refresh);
  refresh();
}

// Shows the login screen without a token and the real page with one. A change that leaves this as
// it was, such as new profile data, keeps the current content and whatever the user has entered
// there.
void GatedView::refresh() {
  const bool gated = !AuthStore::instance().token().has_value();
  // _built covers the first call: without it, a start value of _gated that happens to match would
  // leave the view empty.
  if (_built && gated == _gated) return;
  _built = true;
  _gated = gated;
  if (_content) {
    // Deleted on the next turn: the change may come from inside it.
    _layout->removeWidget(_content);
    _content->hide();
    _content->setParent(nullptr);
    // Once the content has no parent, only this call frees it, so the two lines belong together.
    _content->deleteLater();
  }
  // The factory runs again after each new login, so it must give a fresh widget every time; the
  // former one is already on its way to deletion.
  QWidget* next = gated ? new LoginGate(_gateName) : _factory();
  _content = next;
  _layout->addWidget(next);
  next->show();
}

// ---------------------------------------------------------------------------
// Icons

ZrIcon::ZrIcon(QString name, int size, QColor color, QWidget* parent)
    : QWidget(parent), _name(std::move(name)), _color(std::move(color)) {
  setFixedSize(size, size);
  // Clicks pass through to the widget underneath, so a sidebar row also reacts when its icon is
  // hit.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ZrIcon::setColor(const QColor& color) {
  _color = color;
  update();
}

void ZrIcon::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paint(p, _name, QRectF(rect()), _color);
}

// Draws a named icon with any painter, without a widget. The painter's state is saved and
// restored, so the caller's pen, brush and transform are unchanged afterwards.
void ZrIcon::paint(QPainter& p, const QString& name, const QRectF& box, const QColor& color) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // Drawn on a 16 x 16 grid, scaled to the box.
  p.translate(box.topLeft());
  // The pen is scaled along with the shapes: in a 24-pixel box the factor is 1.5 and the 1.4 line
  // becomes 2.1 pixels wide.
  p.scale(box.width() / 16.0, box.height() / 16.0);
  QPen pen(color, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  if (name == QLatin1String("dashboard")) {
    // Short and tall tiles alternate: the left column breaks between 8.5 and 10.5, the right one
    // between 5.5 and 7.5, and both end at 14.5.
    p.drawRoundedRect(QRectF(1.5, 1.5, 5.5, 7), 1, 1);
    p.drawRoundedRect(QRectF(9, 1.5, 5.5, 4), 1, 1);
    p.drawRoundedRect(QRectF(1.5, 10.5, 5.5, 4), 1, 1);
    p.drawRoundedRect(QRectF(9, 7.5, 5.5, 7), 1, 1);
  } else if (name == QLatin1String("candles")) {
    p.drawLine(QPointF(4, 1.5), QPointF(4, 14.5));
    p.drawLine(QPointF(12, 1.5), QPointF(12, 14.5));
    // The wicks above are plain lines; the brush is set only now so that the bodies are filled and
    // cover them.
    p.setBrush(color);
    p.drawRect(QRectF(2.5, 4, 3, 6));
    p.drawRect(QRectF(10.5, 6, 3, 5));
  } else if (name == QLatin1String("grid")) {
    // Cells start at 1.5 and 8.5 and are 5.5 wide, which leaves a gap of 1.5 between them.
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < 2; ++c) p.drawRoundedRect(QRectF(1.5 + c * 7, 1.5 + r * 7, 5.5, 5.5), 1, 1);
  } else if (name == QLatin1String("fire")) {
    QPainterPath path;
    // One closed outline that starts and ends at the tip (8, 1.2), running down the right side and
    // up the left.
    path.moveTo(8, 1.2);
    path.cubicTo(9, 5, 13.5, 6.5, 13, 10.5);
    path.cubicTo(12.6, 13.5, 10.5, 15, 8, 15);
    path.cubicTo(5.5, 15, 3.2, 13.4, 3, 10.5);
    path.cubicTo(2.8, 8, 4.5, 6.5, 5.5, 5.5);
    path.cubicTo(5.6, 7.5, 6.5, 8.5, 7.3, 8.5);
    path.cubicTo(7, 6, 7, 3.5, 8, 1.2);
    p.drawPath(path);
  } else if (name == QLatin1String("waves")) {
    for (int i = 0; i < 3; ++i) {
      QPainterPath path;
      // Three equal lines at y = 4, 8 and 12; control points 2 above and 2 below give the crests
      // and troughs.
      const double y = 4 + i * 4;
      path.moveTo(1.5, y);
      path.cubicTo(3.5, y - 2, 4.5, y - 2, 5.8, y);
      path.cubicTo(7, y + 2, 9, y + 2, 10.2, y);
      path.cubicTo(11.5, y - 2, 12.5, y - 2, 14.5, y);
      p.drawPath(path);
    }
  } else if (name == QLatin1String("percent")) {
    p.drawLine(QPointF(13, 3), QPointF(3, 13));
    p.drawEllipse(QPointF(4.5, 4.5), 2, 2);
    p.drawEllipse(QPointF(11.5, 11.5), 2, 2);
  } else if (name == QLatin1String("newspaper")) {
    p.drawRoundedRect(QRectF(1.5, 2.5, 13, 11), 1.5, 1.5);
    p.drawLine(QPointF(4.5, 6), QPointF(11.5, 6));
    p.drawLine(QPointF(4.5, 8.5), QPointF(11.5, 8.5));
    p.drawLine(QPointF(4.5, 11), QPointF(9, 11));
  } else if (name == QLatin1String("globe")) {
    p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
    p.drawEllipse(QPointF(8, 8), 2.8, 6.5);
    p.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
  } else if (name == QLatin1String("sparkles")) {
    QPainterPath path;
    path.moveTo(7, 1.5);
    // The control points lie close to the centre (7, 7) and pull each side inwards, which makes a
    // star with four points instead of a diamond.
    path.quadTo(7.6, 6.4, 12.5, 7);
    path.quadTo(7.6, 7.6, 7, 12.5);
    path.quadTo(6.4, 7.6, 1.5, 7);
    path.quadTo(6.4, 6.4, 7, 1.5);
    p.drawPath(path);
    p.drawLine(QPointF(13, 11.5), QPointF(13, 15));
    p.drawLine(QPointF(11.2, 13.2), QPointF(14.8, 13.2));
  } else if (name == QLatin1String("chat")) {
    QPainterPath path;
    path.addRoundedRect(QRectF(1.5, 2, 13, 9.5), 2.5, 2.5);
    p.drawPath(path);
    p.drawLine(QPointF(5, 11.5), QPointF(4, 14.5));
    p.drawLine(QPointF(4, 14.5), QPointF(8, 11.5));
  } else if (name == QLatin1String("savings")) {
    p.drawEllipse(QPointF(8, 8.5), 6, 5.5);
    p.drawLine(QPointF(6, 1.5), QPointF(10, 1.5));
    p.drawLine(QPointF(8, 6), QPointF(8, 11));
    p.drawLine(QPointF(6.5, 7), QPointF(9.5, 7));
  } else if (name == QLatin1String("arrow_down_left")) {
    // The shaft comes first, then the two strokes of the head, both starting from its tip at (3.5,
    // 12.5).
    p.drawLine(QPointF(13, 3), QPointF(3.5, 12.5));
    p.drawLine(QPointF(3.5, 12.5), QPointF(3.5, 6));
    p.drawLine(QPointF(3.5, 12.5), QPointF(10, 12.5));
  } else if (name == QLatin1String("arrow_up_right")) {
    p.drawLine(QPointF(3, 13), QPointF(12.5, 3.5));
    p.drawLine(QPointF(12.5, 3.5), QPointF(6, 3.5));
    p.drawLine(QPointF(12.5, 3.5), QPointF(12.5, 10));
  } else if (name == QLatin1String("tree")) {
    p.drawRoundedRect(QRectF(5.5, 1.5, 5, 4), 1, 1);
    p.drawRoundedRect(QRectF(1.5, 10.5, 5, 4), 1, 1);
    p.drawRoundedRect(QRectF(9.5, 10.5, 5, 4), 1, 1);
    // The connectors run from the upper box down to a crossbar and on to the lower boxes, whose
    // middles are at x = 4 (1.5 + 2.5) and x = 12 (9.5 + 2.5).
    p.drawLine(QPointF(8, 5.5), QPointF(8, 8));
    p.drawLine(QPointF(4, 8), QPointF(12, 8));
    p.drawLine(QPointF(4, 8), QPointF(4, 10.5));
    p.drawLine(QPointF(12, 8), QPointF(12, 10.5));
  } else if (name == QLatin1String("wallet")) {
    p.drawRoundedRect(QRectF(1.5, 3.5, 13, 10), 2, 2);
    p.drawRoundedRect(QRectF(9.5, 7, 5, 3.5), 1, 1);
    p.drawLine(QPointF(3, 3.5), QPointF(11, 1.5));
  } else if (name == QLatin1String("person")) {
    p.drawEllipse(QPointF(8, 5), 3, 3);
    QPainterPath path;
    path.moveTo(2.5, 14.5);
    path.cubicTo(2.5, 10.5, 5, 9.5, 8, 9.5);
    path.cubicTo(11, 9.5, 13.5, 10.5, 13.5, 14.5);
    p.drawPath(path);
  } else if (name == QLatin1String("radar")) {
    p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
    p.drawEllipse(QPointF(8, 8), 3.2, 3.2);
    // The hand ends on the outer ring: 4.6 across and 4.6 up is a length of about 6.5.
    p.drawLine(QPointF(8, 8), QPointF(12.6, 3.4));
  } else if (name == QLatin1String("chart")) {
    p.drawLine(QPointF(1.5, 14.5), QPointF(14.5, 14.5));
    p.drawLine(QPointF(4, 12), QPointF(4, 8));
    p.drawLine(QPointF(8, 12), QPointF(8, 3));
    p.drawLine(QPointF(12, 12), QPointF(12, 6));
  } else {
    // An unknown name draws a plain circle, so a mistyped icon name still leaves something
    // visible.
    p.drawEllipse(QPointF(8, 8), 5, 5);
  }
  p.restore();
}

// ---------------------------------------------------------------------------
// Brand block

namespace {

// A square picture with rounded corners. It is loaded once in the constructor, and if that fails
// an accent-coloured tile with the same corners takes its place.
class RoundedImage : public QWidget {
 public:
  RoundedImage(const QString& path, int size, QWidget* parent) : QWidget(parent), _pix(path) {
    setFixedSize(size, size);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 8, 8);
    p.setClipPath(clip);
    if (_pix.isNull())
      p.fillRect(rect(), argb(ZrColors::accent));
    else
      p.drawPixmap(rect(), _pix);
  }

 private:
  QPixmap _pix;
};

// One line of text cut with an ellipsis when the room is short.
class ElidedLabel : public ZrLabel {
 public:
  using ZrLabel::ZrLabel;
  // Lets a layout shrink the label down to one letter and the ellipsis. With the ordinary minimum
  // it would claim the width of its whole text and never need cutting.
  QSize minimumSizeHint() const override { return {fontMetrics().horizontalAdvance(QStringLiteral("T…")), ZrLabel::minimumSizeHint().height()}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setFont(font());
    p.setPen(palette().color(QPalette::WindowText));
    // The text is cut for each painting to the width of that moment; text() still returns it
    // whole.
    p.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter,
               fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width()));
  }
};

}  // namespace

QWidget* makeBrandBlock(QWidget* parent) {
  auto* block = new QWidget(parent);
  block->setObjectName(QStringLiteral("BrandBlock"));
  auto* row = new QHBoxLayout(block);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(10);
  row->addWidget(new RoundedImage(QStringLiteral(":/assets/logo_v2.png"), 32, block));
  auto* col = new QVBoxLayout;
  col->setSpacing(2);
  auto* nameRow = new QHBoxLayout;
  nameRow->setSpacing(6);
  auto* name = new ElidedLabel(QStringLiteral("Tidewell"),
                               ZrText::display(15, {.weight = 700}), block);
  name->setObjectName(QStringLiteral("BrandName"));
  // Only the name stretches, so it takes the spare width and is the part that gives way when the
  // row is narrow, ahead of the pill.
  nameRow->addWidget(name, 1);
  nameRow->addWidget(new ZrPill(QStringLiteral("Alpha"), argb(ZrColors::accentLight), {}, block));
  col->addLayout(nameRow);
  auto* syncRow = new QHBoxLayout;
  syncRow->setSpacing(6);
  syncRow->addWidget(new ZrGlowDot(argb(ZrColors::up), 6, block), 0, Qt::AlignVCenter);
  syncRow->addWidget(new ZrLabel(QStringLiteral("MAINNET SYNC"),
                                 ZrText::mono(12, {.color = argb(ZrColors::textSecondary)}), block));
  syncRow->addStretch(1);
  col->addLayout(syncRow);
  row->addLayout(col, 1);
  return block;
}

// ---------------------------------------------------------------------------
// DesktopShell

namespace {

// One sidebar row: icon and label; the selected one tinted with an accent bar.
class NavEntry : public QPushButton {
 public:
  NavEntry(const _NavItem& item, QWidget* parent) : QPushButton(parent) {
    setObjectName(QStringLiteral("nav:") + item.id);
    // The button has no text of its own, since the label is a child widget, so screen readers need
    // the name set here.
    setAccessibleName(item.label);
    setCursor(Qt::PointingHandCursor);
    setFlat(true);
    setFixedHeight(34);
    // Reachable with the Tab key, while a mouse click does not take the focus away from where it
    // was.
    setFocusPolicy(Qt::TabFocus);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 0, 10, 0);
    row->setSpacing(10);
    _icon = new ZrIcon(item.icon, 16, argb(ZrColors::textSecondary), this);
    row->addWidget(_icon);
    _label = new ZrLabel(item.label, ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 13}),
                         this);
    // Without this the label would receive the clicks meant for the button behind it.
    _label->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(_label, 1);
  }

  // Recolours the icon and the label at once; the tint and the bar follow in paintEvent, which
  // reads _selected.
  void setSelected(bool selected) {
    _selected = selected;
    _icon->setColor(argb(selected ? ZrColors::accentLight : ZrColors::textSecondary));
    _label->setTextStyle(ZrText::sans({.color = selected ? QColor(Qt::white)
                                                         : argb(ZrColors::textSecondary),
                                       .size = 13,
                                       .weight = selected ? 700 : 400}));
    update();
  }
  bool selected() const { return _selected; }
  QString labelText() const { return _label->text(); }

 protected:
  // Replaces the button's own drawing completely. A row that is neither selected nor under the
  // mouse paints nothing and shows the sidebar behind it.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (_selected) {
      QPainterPath path;
      path.addRoundedRect(QRectF(rect()), 6, 6);
      p.fillPath(path, withOpacity(ZrColors::accent, 0.16));
      // The bar leaves 6 pixels free above and below: in a row 34 high it is 22 high.
      p.fillRect(QRectF(0, 6, 2, height() - 12), argb(ZrColors::accent));
    } else if (underMouse()) {
      QPainterPath path;
      path.addRoundedRect(QRectF(rect()), 6, 6);
      p.fillPath(path, withOpacity(ZrColors::surfaceHigh, 0.6));
    }
  }

 private:
  ZrIcon* _icon;
  ZrLabel* _label;
  bool _selected = false;
};

class Sidebar : public QWidget {
 public:
  explicit Sidebar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Sidebar"));
    setFixedWidth(DesktopShell::kSidebarWidth);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), argb(ZrColors::surfaceLowest));
    // The dividing line takes the last pixel column. The sidebar's layout has a right margin of 1,
    // so no child covers it.
    p.fillRect(QRect(width() - 1, 0, 1, height()), withOpacity(ZrColors::outlineVariant, 1.0));
  }
};

class HeaderBar : public QWidget {
 public:
  explicit HeaderBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("DesktopHeader"));
    setFixedHeight(DesktopShell::kHeaderHeight);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), argb(ZrColors::background));
    // Painted after the background, which would otherwise cover the line.
    p.fillRect(QRect(0, height() - 1, width(), 1), withOpacity(ZrColors::outlineVariant, 0.5));
  }
};

}  // namespace

// Builds the page for a sidebar id, wrapped in a GatedView if the entry has a gate. An id that no
// entry has gives the overview page.
QWidget* DesktopShell::_page(const QString& id) {
  for (const _NavGroup& g : desktopNavGroups())
    for (const _NavItem& item : g.items) {
      if (item.id != id) continue;
      // Copied because the table in this loop is temporary, while a GatedView keeps the factory
      // and calls it again at later logins.
      const QString screen = item.screen;
      const QVariant arg = item.screenArgument;
      auto factory = [screen, arg] { return Routes::build(screen, arg); };
      if (item.gate.isEmpty()) return factory();
      return new GatedView(factory, item.gate);
    }
  return Routes::build(QStringLiteral("HomeOverviewPage"));
}

DesktopShell::DesktopShell(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("DesktopShell"));
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, argb(ZrColors::background));
  setPalette(pal);
  _groups = desktopNavGroups();

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);

  auto* sidebar = new Sidebar(this);
  auto* side = new QVBoxLayout(sidebar);
  side->setContentsMargins(0, 0, 1, 0);
  side->setSpacing(0);
  auto* brandBox = new QWidget(sidebar);
  auto* brandLayout = new QVBoxLayout(brandBox);
  brandLayout->setContentsMargins(16, 16, 14, 10);
  brandLayout->addWidget(makeBrandBlock(brandBox));
  side->addWidget(brandBox);

  auto* scroll = new QScrollArea(sidebar);
  scroll->setObjectName(QStringLiteral("SidebarList"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setStyleSheet(QStringLiteral(
      "QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"
      "QScrollBar:vertical { background: transparent; width: 4px; margin: 0; }"
      "QScrollBar::handle:vertical { background: #32353C; border-radius: 2px; min-height: 24px; }"
      "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
      "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));
  // Made without a parent, because setWidget below hands it to the scroll area, which then owns
  // it.
  auto* listHost = new QWidget;
  auto* list = new QVBoxLayout(listHost);
  list->setContentsMargins(10, 4, 10, 16);
  list->setSpacing(2);
  // Has to run before the select() at the end of the constructor, which checks ids against the
  // entries made here.
  buildSidebar(list);
  list->addStretch(1);
  scroll->setWidget(listHost);
  side->addWidget(scroll, 1);
  row->addWidget(sidebar);

  auto* right = new QVBoxLayout;
  right->setContentsMargins(0, 0, 0, 0);
  right->setSpacing(0);
  auto* header = new HeaderBar(this);
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(24, 0, 24, 0);
  // Starts empty; select() fills it with the label of the chosen entry.
  _title = new ZrLabel(QString(), ZrText::display(16, {.weight = 700}), header);
  _title->setObjectName(QStringLiteral("HeaderTitle"));
  headerRow->addWidget(_title);
  headerRow->addStretch(1);
  auto* desk = new ZrLabel(QStringLiteral("DESKTOP"),
                           ZrText::mono(12, {.color = argb(ZrColors::outline), .letterSpacing = 1.5}),
                           header);
  headerRow->addWidget(desk);
  right->addWidget(header);

  auto* pageArea = new QWidget(this);
  pageArea->setObjectName(QStringLiteral("PageArea"));
  _pageLayout = new QVBoxLayout(pageArea);
  _pageLayout->setContentsMargins(0, 0, 0, 0);
  right->addWidget(pageArea, 1);
  row->addLayout(right, 1);

  // Created after the title and the page layout, since its callback goes through select(), which
  // uses both. The wiring is a child of this shell and is deleted with it.
  _wiring = new ShellWiring(this, [this] { select(QStringLiteral("chat")); });
  if (CallBridge* calls = CallBridge::instance()) {
    // The bar keeps the callback for as long as it likes, so the wiring is held weakly and a tap
    // after its end does nothing.
    QPointer<ShellWiring> wiring = _wiring;
    if (QWidget* bar = calls->createMiniCallBar([wiring] {
          if (wiring) wiring->_onMiniBarTap();
        }))
      right->addWidget(bar);
  }

  // Takes the preset id through the same path as a click, so that title, marking and page are set
  // together. The copy is needed because _selected is emptied before the call.
  const QString first = _selected;
  _selected.clear();
  select(first);
}

// Fills the list from _groups and records each button in _entries, in display order. It only adds,
// so it is meant to run once for each shell.
void DesktopShell::buildSidebar(QVBoxLayout* list) {
  bool firstGroup = true;
  for (const _NavGroup& g : _groups) {
    auto* title = new ZrLabel(g.title.toUpper(),
                              ZrText::mono(12, {.color = argb(ZrColors::outline), .letterSpacing = 1}),
                              list->parentWidget());
    // The first title sits closer to the brand block, with 4 pixels above it; later ones get 14 to
    // set the groups apart.
    title->setContentsMargins(8, firstGroup ? 4 : 14, 0, 4);
    list->addWidget(title);
    firstGroup = false;
    for (const _NavItem& item : g.items) {
      auto* entry = new NavEntry(item, list->parentWidget());
      const QString id = item.id;
      connect(entry, &QPushButton::clicked, this, [this, id] { select(id); });
      list->addWidget(entry);
      _entries.emplace_back(id, entry);
    }
  }
}

QStringList DesktopShell::entryIds() const {
  QStringList ids;
  for (const auto& e : _entries) ids << e.first;
  return ids;
}

// Gives null for an id without an entry.
QWidget* DesktopShell::entryButton(const QString& id) const {
  for (const auto& e : _entries)
    if (e.first == id) return e.second;
  return nullptr;
}

QString DesktopShell::headerTitle() const { return _title->text(); }

// Switches the shell to another entry: title, marking and then the page. Only one page exists at a
// time, so coming back to an entry builds its page anew.
void DesktopShell::select(const QString& wanted) {
  QString id = wanted;
  // An unknown id leads to the first entry, and to an empty id if there are no entries.
  if (!entryIds().contains(id)) id = _entries.empty() ? QString() : _entries.front().first;
  if (id == _selected && _pageWidget) return;  // the shown entry stays as it is
  _selected = id;
  for (const _NavGroup& g : _groups)
    for (const _NavItem& item : g.items)
      if (item.id == id) setPlainText(_title, item.label);
  restyleEntries();
  if (_pageWidget) {
    _pageLayout->removeWidget(_pageWidget);
    // Deleted at once, unlike the content of GatedView, so the old page is gone before the next
    // one is built. For that reason select() must not be called from a handler running inside the
    // shown page.
    delete _pageWidget.data();  // its timers and subscriptions end now
  }
  _pageWidget = _page(id);
  _pageLayout->addWidget(_pageWidget);
  _pageWidget->show();
}

// The cast holds because buildSidebar puts nothing but NavEntry buttons into _entries.
void DesktopShell::restyleEntries() {
  for (const auto& e : _entries) static_cast<NavEntry*>(e.second)->setSelected(e.first == _selected);
}

// ---------------------------------------------------------------------------
// AdaptiveShell

AdaptiveShell::AdaptiveShell(bool forceDesktop, std::function<QWidget*()> mobile, QString key,
                             QWidget* parent)
    : QWidget(parent), _forceDesktop(forceDesktop), _mobile(std::move(mobile)), _key(std::move(key)) {
  setObjectName(QStringLiteral("AdaptiveShell"));
  setProperty("shellKey", _key);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // Builds a shell right away from the width known now; resizeEvent replaces it if the real width
  // calls for the other kind.
  choose(width());
}

void AdaptiveShell::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  choose(event->size().width());
}

// Picks the shell for a width and replaces the current one if its kind changes. Without a mobile
// factory the desktop shell is used at any width, and a width of exactly kDesktopMinWidth already
// counts as desktop.
void AdaptiveShell::choose(int width) {
  const bool desktop = _forceDesktop || !_mobile || width >= kDesktopMinWidth;
  // Resizing within one kind keeps the shell, and with it the open page.
  if (_desktop == desktop && _current) return;
  // Before the first layout pass a widget reports a default width: build the
  // desktop shell only then, or when forced.
  _desktop = desktop;
  if (_current) {
    layout()->removeWidget(_current);
    // The old shell lives on until the event loop deletes it. If its wiring stayed active, old and
    // new would both answer the next event and show the same notice twice.
    for (ShellWiring* w : _current->findChildren<ShellWiring*>()) w->close();
    _current->hide();
    _current->deleteLater();
  }
  // _mobile is set whenever desktop is false, as the first line of this method sees to. The cast
  // gives both branches the same type.
  QWidget* next = desktop ? static_cast<QWidget*>(new DesktopShell) : _mobile();
  _current = next;
  layout()->addWidget(next);
  next->show();
}

}  // namespace zr
