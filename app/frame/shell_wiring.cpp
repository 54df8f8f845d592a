/*
 * Ties a shell to the event socket, the call engine and invite links while it is active. The
 * constructor subscribes and starts the unawaited requests; socket events then pass through
 * _onChatEvent, which turns them into notices, local notifications, a logout or a ringing call.
 * The call page follows the engine's state, and _closedCallId remembers a call whose page was
 * closed so that it does not reopen by itself. The member slots test _active, which close()
 * clears.
 */
#include "frame/shell_wiring.h"

#include "core/format.h"
#include "core/json_number.h"
#include "core/json_text.h"
#include "core/refresh_signals.h"
#include "core/tr.h"
#include "frame/routes.h"
#include "platform/deep_links.h"
#include "services/account/auth_store.h"
#include "services/account/invite_link_store.h"
#include "services/account/notify_pref.h"
#include "services/account/push_service.h"
#include "services/call/call_bridge.h"
#include "services/chat/chat_api.h"
#include "services/chat/chat_ws.h"
#include "ui/navigator.h"
#include "ui/theme.h"
#include "ui/toast.h"

#include <QJsonValue>

namespace zr {

namespace {
// A value of an event as text: strings as they are, numbers without a
// trailing ".0" (every digit of a 64-bit whole number), anything else empty.
constexpr JsonTextRule kEventText{.absentAsEmpty = true, .nestedAsEmpty = true, .allDigitsOfWholes = true};
QString asText(const QJsonValue& v) { return jsonValueText(v, kEventText); }
}  // namespace

// Being a child of the shell, this object is deleted with it at the latest. _shell is a QPointer
// because the widget part of the shell is already gone when its children are deleted.
ShellWiring::ShellWiring(QWidget* shell, std::function<void()> openChat)
    : QObject(shell), _shell(shell), _openChat(std::move(openChat)) {
  // 1. Events of the event socket (listening does not open it).
  _connections.push_back(QObject::connect(&ChatWs::instance(), &ChatWs::events, this,
                                          &ShellWiring::_onChatEvent));
  // 2, 3. The call engine's state and notices; the ringtone service.
  if (CallBridge* calls = CallBridge::instance()) {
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
  // Comes after the onCode connection, so that a code found in the start link can reach
  // _onInviteCode.
  _takeStartLink();
}

ShellWiring::~ShellWiring() { close(); }

// May run twice, from the root view and again from the destructor; the second call does nothing.
// The senders can outlive the shell, so their connections are cut here, and clearing the flag
// stops coroutines that resume later.
void ShellWiring::close() {
  if (!_active) return;
  _active = false;
  for (const auto& c : _connections) QObject::disconnect(c);
  _connections.clear();
}

QCoro::Task<void> ShellWiring::_seedChatBadges() {
  if (!AuthStore::instance().token()) co_return;
  try {
    // The returned list is discarded, and a failure is swallowed because nothing awaits this task
    // to receive it.
    co_await ChatApi::friendRequests();
  } catch (...) {
  }
}

QCoro::Task<void> ShellWiring::_takeStartLink() {
  QPointer<ShellWiring> self = this;
  std::optional<QString> link;
  try {
    link = co_await DeepLinks::instance()->initialLink();
  } catch (...) {
    co_return;
  }
  // The shell may have been replaced during the wait, so self is tested before any member is
  // touched.
  if (!self || !self->_active) co_return;
  InviteLinkStore::instance().handleUri(link);
}

void ShellWiring::_notice(const QString& text, int durationMs) {
  if (!_shell) return;
  NoticeOptions options;
  options.durationMs = durationMs;
  showNotice(_shell, text, std::move(options));
}

void ShellWiring::_onChatEvent(const QJsonObject& event) {
  if (!_active || !_shell) return;
  // A missing or non-text type becomes an empty string, matches no branch and is ignored.
  const QString type = event.value(QStringLiteral("type")).toString();
  if (type == QLatin1String("call_invite")) {
    _onIncomingCall(event);
  } else if (type == QLatin1String("force_logout")) {
    QString reason = asText(event.value(QStringLiteral("reason")));
    if (reason.isEmpty()) reason = zr::tr(QStringLiteral("forced_logout"));
    ChatWs::instance().disconnect();
    AuthStore::instance().logout();  // not awaited
    // logout() runs up to its first suspension inside the call, and its signals may close this
    // wiring or delete the shell, so both are tested again.
    if (!_active || !_shell) return;
    if (Navigator* nav = Navigator::instance()) {
      // Clearing the stack first leaves the login screen directly above the shell, with no earlier
      // screen to go back to.
      nav->popToRoot();
      nav->pushNamed(QStringLiteral("/login"));
    }
    // Old toasts go before the reason is shown; in the reverse order the reason would be dismissed
    // too.
    for (ZrToast* t : ZrToast::shownIn(_shell->window())) t->dismiss();
    _notice(reason, kNoticeMs);
  } else if (type == QLatin1String("local_notify")) {
    const QString title = asText(event.value(QStringLiteral("title")));
    const QString body = asText(event.value(QStringLiteral("body")));
    if (!title.isEmpty()) PushService::instance().showLocal(title, body);
  } else if (type == QLatin1String("message")) {
    // Either preference being on lets the message through; it is dropped when both are off.
    if (!NotifyPref::instance().market() && !NotifyPref::instance().notice()) return;
    const QJsonObject message = event.value(QStringLiteral("message")).toObject();
    const QJsonValue senderValue = message.value(QStringLiteral("sender"));
    // Without a nested sender object, the name fields are read from the message itself.
    const QJsonObject sender = senderValue.isObject() ? senderValue.toObject() : message;
    QString name = asText(sender.value(QStringLiteral("nickname")));
    if (name.isEmpty()) name = asText(sender.value(QStringLiteral("username")));
    if (name.isEmpty()) name = zr::tr(QStringLiteral("peer_default"));
    QString kind = asText(message.value(QStringLiteral("msg_type")));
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
    const QString network = asText(event.value(QStringLiteral("network"))).toUpper();
    WalletRefresh::instance().raise();
    QString body = zr::tr(QStringLiteral("deposit_credited_body"));
    body.replace(QStringLiteral("{amount}"), amount).replace(QStringLiteral("{network}"), network);
    PushService::instance().showLocal(zr::tr(QStringLiteral("deposit_credited_title")), body);
    _notice(body, kNoticeMs);
  } else if (type == QLatin1String("friend_request")) {
    const QJsonValue from = event.value(QStringLiteral("from_user"));
    QString name = from.isObject() ? asText(from.toObject().value(QStringLiteral("username")))
                                   : QString();
    if (!from.isObject() || name.isEmpty()) name = zr::tr(QStringLiteral("peer_default"));
    IntNotifier& count = ChatApi::friendRequestCount();
    // Counts the new request locally without fetching the list again: 2 becomes 3.
    count.setValue(count.value() + 1);
    QString body = zr::tr(QStringLiteral("friend_request_body"));
    body.replace(QStringLiteral("{name}"), name);
    PushService::instance().showLocal(zr::tr(QStringLiteral("frd_title")), body);
    NoticeOptions options;
    options.durationMs = 0;  // stays until its action is used or it is replaced
    options.actionLabel = zr::tr(QStringLiteral("view"));
    // This notice has no time limit and can outlast the wiring, so the action holds a weak pointer
    // and does nothing once the wiring is closed.
    QPointer<ShellWiring> self = this;
    options.onAction = [self] {
      if (self && self->_active && self->_openChat) self->_openChat();
    };
    if (ZrToast* toast = showNotice(_shell, body, std::move(options))) {
      if (QWidget* action = toast->actionButton())
        action->setStyleSheet(
            QStringLiteral("QPushButton { color: #82A4FF; border: none; background: transparent; }"));
    }
  }
}

void ShellWiring::_onIncomingCall(const QJsonObject& event) {
  const QString callId = asText(event.value(QStringLiteral("call_id")));
  const QJsonValue from = event.value(QStringLiteral("from_user"));
  if (callId.isEmpty() || !from.isObject()) return;
  const QJsonObject caller = from.toObject();
  const QJsonValue idValue = caller.value(QStringLiteral("id"));
  // A whole number, else a numeric text, else 0; a number outside qint64
  // (or not finite) counts as missing.
  qint64 callerId = 0;
  if (idValue.isDouble()) {
    if (const auto whole = exactInt64(idValue.toDouble())) callerId = *whole;
  } else {
    // Text that is not a number gives 0, while " 17 " gives 17.
    callerId = asText(idValue).trimmed().toLongLong();
  }
  QString callerName = asText(caller.value(QStringLiteral("username")));
  if (callerName.isEmpty()) callerName = zr::tr(QStringLiteral("peer_default"));
  CallBridge* calls = CallBridge::instance();
  if (!calls) return;  // no call engine in this build
  calls->ringIncoming(callId, callerId, callerName);
  // The engine may not have taken this call, for instance if another is current, so the page opens
  // only when this id is current and still incoming.
  if (calls->currentCallId() == callId && calls->phase() == CallBridge::Phase::incoming)
    _showCallPage();
}

void ShellWiring::_showCallPage() {
  if (_callScreenOpen) return;
  CallBridge* calls = CallBridge::instance();
  Navigator* nav = Navigator::instance();
  if (!calls || !nav) return;
  QWidget* page = calls->createCallPage();
  if (!page) return;
  // Set before the push, which runs synchronously up to its wait; a state change arriving
  // meanwhile then finds the page marked open and adds no second one.
  _callScreenOpen = true;
  _callPage = page;
  _openCallPage(page);
}

QCoro::Task<void> ShellWiring::_openCallPage(QPointer<QWidget> page) {
  QPointer<ShellWiring> self = this;
  // Resumes once the page has been closed, whether by the user or by _onCallState.
  co_await Navigator::instance()->push(page);
  if (!self) co_return;
  self->_callScreenOpen = false;
  self->_callPage = nullptr;
  // An id still present means the page closed while the call goes on, so the id is kept. After the
  // call has ended there is none to record.
  if (CallBridge* calls = CallBridge::instance())
    if (auto id = calls->currentCallId()) self->_closedCallId = id;
}

void ShellWiring::_onCallState() {
  if (!_active) return;
  CallBridge* calls = CallBridge::instance();
  if (!calls) return;
  const std::optional<QString> id = calls->currentCallId();
  if (!id) {
    _closedCallId.reset();
    if (_callScreenOpen) {
      // Cleared before the pop, since closing the page completes the wait in _openCallPage.
      _callScreenOpen = false;
      if (Navigator* nav = Navigator::instance(); nav && _callPage) nav->pop(_callPage);
      _callPage = nullptr;
    }
    return;
  }
  const auto phase = calls->phase();
  // Incoming calls are left to _onIncomingCall. If the page of call "a1" was closed, later changes
  // of "a1" do not reopen it, but a new call "b2" differs from the stored id and does.
  if ((phase == CallBridge::Phase::outgoing || phase == CallBridge::Phase::connected) &&
      !_callScreenOpen && _closedCallId != id) {
    _showCallPage();
  }
}

void ShellWiring::onMiniBarTap() {
  // An explicit tap overrides the earlier closing, so the page may open again for the same call.
  _closedCallId.reset();
  _showCallPage();
}

void ShellWiring::_onCallNotice() {
  if (!_active) return;
  CallBridge* calls = CallBridge::instance();
  if (!calls) return;
  const QString text = calls->notice();
  if (text.isEmpty()) return;
  // The text is copied before clearing; should clearing signal again, the nested call finds empty
  // text and returns.
  calls->clearNotice();
  _notice(text, kCallNoticeMs);
}

void ShellWiring::_onInviteCode(const QString&) {
  if (!_active || !_shell) return;
  _notice(zr::tr(QStringLiteral("invite_recognized")), kNoticeMs);
}

}  // namespace zr
