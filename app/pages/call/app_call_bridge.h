// The call feature behind the shells' seam: CallService rings and holds the
// call, Ringtones sounds it, CallPage and MiniCallBar show it.
#pragma once

#include "services/call/call_bridge.h"
#include "services/call/call_service.h"

namespace zr {

// The one place the engine's phase becomes the shells' phase.
CallBridge::Phase toBridgePhase(CallPhase phase);

class AppCallBridge : public CallBridge {
  Q_OBJECT

 public:
  explicit AppCallBridge(QObject* parent = nullptr);

  void ringIncoming(QString callId, qint64 callerId, QString callerName) override;
  std::optional<QString> currentCallId() const override;
  Phase phase() const override;
  QString notice() const override;
  void clearNotice() override;
  void startRingtones() override;
  QWidget* createCallPage() override;
  QWidget* createMiniCallBar(std::function<void()> onOpen) override;
};

// Makes the bridge and installs it (once per process); the app does this
// before the root view is shown.
void installAppCallBridge();

}  // namespace zr
