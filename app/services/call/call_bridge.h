// The seam between the shells and the call feature: the shells ring, show and
// end calls through the installed bridge and know nothing else of calls.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace zr {

// The call engine as the shells see it. The call feature installs its
// implementation (CallService, Ringtones, CallPage, MiniCallBar behind it);
// until then there is none and the shells ignore invitations.
class CallBridge : public QObject {
  Q_OBJECT

 public:
  enum class Phase { idle, outgoing, incoming, connecting, connected, ended };

  static CallBridge* instance();
  static void install(CallBridge* bridge);

  // CallService.ringIncoming: rings, or declines when a call is under way.
  virtual void ringIncoming(QString callId, qint64 callerId, QString callerName) = 0;
  // The current call's id, none when there is no call.
  virtual std::optional<QString> currentCallId() const = 0;
  virtual Phase phase() const = 0;
  // CallService.notice: the pending one-shot notice (empty: none).
  virtual QString notice() const = 0;
  virtual void clearNotice() = 0;
  // Ringtones.start (only the first call in the process has an effect).
  virtual void startRingtones() = 0;
  // A new full-screen call screen.
  virtual QWidget* createCallPage() = 0;
  // A new mini call bar; `onOpen` runs on a tap on it. Null: no bar.
  virtual QWidget* createMiniCallBar(std::function<void()> onOpen) = 0;

 signals:
  void stateChanged();
  void noticeChanged();
};

}  // namespace zr
