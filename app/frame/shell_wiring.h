// What the desktop and the mobile shell both carry: event-socket routing,
// the call screen, notices, the chat badge seed, the profile refresh and
// invite links.
#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace zr {

// What both shells run while they exist. Created with its shell as parent;
// the start sequence runs in the constructor, the close sequence in close()
// (called by the root view when it replaces the shell) or the destructor.
class ShellWiring : public QObject {
  Q_OBJECT

 public:
  struct Testing;  // the access tests have, defined under tests/support/testing
  friend struct Testing;

  // `openChat` selects the shell's chat entry or tab.
  ShellWiring(QWidget* shell, std::function<void()> openChat);
  ~ShellWiring() override;

  void close();
  bool active() const { return _active; }

  // The mini call bar's tap.
  void onMiniBarTap();

  bool callScreenOpen() const { return _callScreenOpen; }
  const std::optional<QString>& closedCallId() const { return _closedCallId; }

  // Notice lengths.
  static constexpr int kNoticeMs = 4000;
  static constexpr int kCallNoticeMs = 3000;

 private:
  void _onChatEvent(const QJsonObject& event);
  void _onIncomingCall(const QJsonObject& event);
  void _showCallPage();
  void _onCallState();
  void _onCallNotice();
  void _onInviteCode(const QString& code);
  QCoro::Task<void> _seedChatBadges();
  QCoro::Task<void> _takeStartLink();
  QCoro::Task<void> _openCallPage(QPointer<QWidget> page);
  void _notice(const QString& text, int durationMs);

  QPointer<QWidget> _shell;
  std::function<void()> _openChat;
  bool _active = true;
  bool _callScreenOpen = false;
  QPointer<QWidget> _callPage;
  std::optional<QString> _closedCallId;
  std::vector<QMetaObject::Connection> _connections;
};

}  // namespace zr
