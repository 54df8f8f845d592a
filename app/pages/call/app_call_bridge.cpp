/*
 * Adapts the call engine to the interface the shells use: queries read CallService's current state
 * afresh, commands go on to the service, and its state and notice changes are re-emitted as the
 * bridge's own signals. The bridge keeps no copy of the call, so there is nothing here to keep in
 * step. installAppCallBridge creates the one instance and registers it.
 */
#include "pages/call/app_call_bridge.h"

#include "pages/call/call_page.h"
#include "pages/call/mini_call_bar.h"
#include "services/call/ringtones.h"

#include <QCoreApplication>

namespace zr {

CallBridge::Phase toBridgePhase(CallPhase phase) {
  switch (phase) {
    case CallPhase::idle: return CallBridge::Phase::idle;
    case CallPhase::outgoing: return CallBridge::Phase::outgoing;
    case CallPhase::incoming: return CallBridge::Phase::incoming;
    case CallPhase::connecting: return CallBridge::Phase::connecting;
    case CallPhase::connected: return CallBridge::Phase::connected;
    case CallPhase::ended: return CallBridge::Phase::ended;
  }
  // The switch has no default, so a compiler can warn about a phase left unmapped; a value outside
  // the enum ends up here as idle.
  return CallBridge::Phase::idle;
}

AppCallBridge::AppCallBridge(QObject* parent) {
  setParent(parent);
  CallService& calls = CallService::instance();
  QObject::connect(&calls.state(), &CallStateValue::changed, this, &CallBridge::stateChanged);
  QObject::connect(&calls.notice(), &CallNoticeValue::changed, this, &CallBridge::noticeChanged);
}

void AppCallBridge::ringIncoming(QString callId, qint64 callerId, QString callerName) {
  CallService::instance().ringIncoming(std::move(callId), callerId, std::move(callerName));
}

std::optional<QString> AppCallBridge::currentCallId() const {
  const auto& s = CallService::instance().state().value();
  if (!s) return std::nullopt;
  return s->callId;
}

CallBridge::Phase AppCallBridge::phase() const {
  // The engine writes the state before the phase, and the shells read the
  // phase on the state's change: the state's own phase is the current one.
  const auto& s = CallService::instance().state().value();
  return s ? toBridgePhase(s->phase) : Phase::idle;
}

QString AppCallBridge::notice() const {
  // A missing notice reads as an empty string, which is also what clearNotice() leaves behind.
  return CallService::instance().notice().value().value_or(QString());
}

void AppCallBridge::clearNotice() { CallService::instance().notice().setValue(std::nullopt); }

void AppCallBridge::startRingtones() { Ringtones::instance().start(); }

QWidget* AppCallBridge::createCallPage() { return new CallPage; }

QWidget* AppCallBridge::createMiniCallBar(std::function<void()> onOpen) {
  return new MiniCallBar(std::move(onOpen));
}

void installAppCallBridge() {
  static AppCallBridge* bridge = nullptr;
  if (bridge) return;
  // The application object becomes the parent and deletes the bridge with itself, so it must exist
  // before this runs.
  bridge = new AppCallBridge(QCoreApplication::instance());
  CallBridge::install(bridge);
}

}  // namespace zr
