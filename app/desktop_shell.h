// The desktop frame: AdaptiveShell (desktop or mobile shell by width),
// DesktopShell (220-pixel sidebar beside the page area), and ShellWiring,
// which both shells carry: event-socket routing, call screen, notices, chat
// badge seed, profile refresh and invite links.
#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace zr {

class ZrLabel;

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

// What both shells run while they exist. Created with its shell as parent;
// the start sequence runs in the constructor, the close sequence in close()
// (called by the root view when it replaces the shell) or the destructor.
class ShellWiring : public QObject {
  Q_OBJECT

 public:
  // `openChat` selects the shell's chat entry or tab.
  ShellWiring(QWidget* shell, std::function<void()> openChat);
  ~ShellWiring() override;

  void close();
  bool active() const { return _active; }

  void _onChatEvent(const QJsonObject& event);
  void _onIncomingCall(const QJsonObject& event);
  void _showCallPage();
  void _onCallState();
  void _onCallNotice();
  void _onInviteCode(const QString& code);
  // The mini call bar's tap.
  void _onMiniBarTap();

  bool callScreenOpen() const { return _callScreenOpen; }
  const std::optional<QString>& closedCallId() const { return _closedCallId; }

  // Notice lengths.
  static constexpr int kNoticeMs = 4000;
  static constexpr int kCallNoticeMs = 3000;

 private:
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

// One sidebar entry.
struct _NavItem {
  QString id;
  QString label;  // looked up when the sidebar is built
  QString icon;   // icon name, see ZrIcon
  QString screen;          // the screen class shown in the page area
  QVariant screenArgument; // its constructor settings
  QString gate;            // gate name; empty: not gated
};

struct _NavGroup {
  QString title;
  std::vector<_NavItem> items;
};

// The sidebar's groups, labels looked up in the current language.
std::vector<_NavGroup> desktopNavGroups();

// Shows `factory()` while a session token exists, else a LoginGate naming
// `gateName`; swaps at once on login and logout.
class GatedView : public QWidget {
  Q_OBJECT

 public:
  GatedView(std::function<QWidget*()> factory, QString gateName, QWidget* parent = nullptr);
  QWidget* content() const { return _content; }
  bool gated() const { return _gated; }

 private:
  void refresh();
  std::function<QWidget*()> _factory;
  QString _gateName;
  QPointer<QWidget> _content;
  bool _gated = false;
  bool _built = false;
  QVBoxLayout* _layout;
};

// A small line icon drawn with the painter (dashboard, candles, grid, ...).
class ZrIcon : public QWidget {
  Q_OBJECT

 public:
  ZrIcon(QString name, int size, QColor color, QWidget* parent = nullptr);
  void setColor(const QColor& color);
  QString name() const { return _name; }
  static void paint(QPainter& p, const QString& name, const QRectF& box, const QColor& color);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString _name;
  QColor _color;
};

// The brand block of the sidebar and the mobile header: logo, "Tidewell",
// the "Alpha" pill and the green "MAINNET SYNC" status.
QWidget* makeBrandBlock(QWidget* parent);

class DesktopShell : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kSidebarWidth = 220;
  static constexpr int kHeaderHeight = 56;

  explicit DesktopShell(QWidget* parent = nullptr);

  const QString& selectedId() const { return _selected; }
  void select(const QString& id);
  // The screen shown in the page area (a GatedView for gated entries).
  QWidget* page() const { return _pageWidget; }
  QString headerTitle() const;
  // The entry ids in sidebar order.
  QStringList entryIds() const;
  QWidget* entryButton(const QString& id) const;
  ShellWiring* wiring() const { return _wiring; }

  // `_page`: the screen of the entry (overview for an unknown id).
  static QWidget* _page(const QString& id);

 private:
  void buildSidebar(QVBoxLayout* list);
  void restyleEntries();

  std::vector<_NavGroup> _groups;
  QString _selected = QStringLiteral("overview");
  ZrLabel* _title;
  QVBoxLayout* _pageLayout;
  QPointer<QWidget> _pageWidget;
  std::vector<std::pair<QString, QWidget*>> _entries;
  ShellWiring* _wiring;
};

// Desktop shell when forced or at least 1000 pixels wide, else the mobile
// shell `mobile()` builds.
class AdaptiveShell : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kDesktopMinWidth = 1000;

  AdaptiveShell(bool forceDesktop, std::function<QWidget*()> mobile, QString key,
                QWidget* parent = nullptr);
  bool forceDesktop() const { return _forceDesktop; }
  const QString& key() const { return _key; }
  QWidget* current() const { return _current; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void choose(int width);

  bool _forceDesktop;
  std::function<QWidget*()> _mobile;
  QString _key;
  QPointer<QWidget> _current;
  std::optional<bool> _desktop;
};

}  // namespace zr
