// The frame for narrow layouts: ZrShell with its top bar ZrAppHeader, five
// tabs and the bottom navigation ZrBottomNav.
#pragma once

#include "ui/zr_accessible.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QStackedWidget;

namespace zr {

class ShellWiring;
class ZrIcon;

// The top bar: brand block, community button, avatar.
class ZrAppHeader : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kHeight = 56;
  explicit ZrAppHeader(QWidget* parent = nullptr);
  QWidget* communityButton() const { return _community; }
  QWidget* avatarButton() const { return _avatar; }
  // Whether the avatar shows the user (else the default person).
  bool showsUser() const { return _showsUser; }

 private:
  void refreshAvatar();
  void onAvatarTap();
  QWidget* _community;
  QWidget* _avatar;
  QPointer<QWidget> _avatarContent;
  bool _showsUser = false;
};

// The bottom bar of five items; the chat item carries the unread badge.
class ZrBottomNav : public QWidget, public ZrAccessibleTabs {
  Q_OBJECT

 public:
  static constexpr int kHeight = 56;
  static constexpr int kItemWidth = 60;
  static constexpr int kChatIndex = 3;

  ZrBottomNav(int currentIndex, std::function<void(int)> onTap, QWidget* parent = nullptr);
  int currentIndex() const { return _current; }
  void setCurrentIndex(int index);
  QString badgeText() const;
  QRect itemRect(int index) const;
  QString label(int index) const;

  // Its tabs to assistive technology; pressing one taps it.
  int accessibleTabCount() const override;
  QString accessibleTabLabel(int index) const override { return label(index); }
  QRect accessibleTabRect(int index) const override { return itemRect(index); }
  int accessibleCurrentTab() const override { return _current; }
  void accessiblePressTab(int index) override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  int _current;
  std::function<void(int)> _onTap;
};

// The space below the bottom bar for the system's bottom inset.
int _bottomPad(int bottomInset);

class ZrShell : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kTabCount = 5;

  explicit ZrShell(QString key, QWidget* parent = nullptr);
  const QString& key() const { return _key; }
  int currentTab() const { return _tab; }
  void selectTab(int index);
  QWidget* tab(int index) const;
  ZrAppHeader* header() const { return _header; }
  ZrBottomNav* bottomNav() const { return _nav; }
  ShellWiring* wiring() const { return _wiring; }

 private:
  void onAppState(Qt::ApplicationState state);

  QString _key;
  int _tab = 0;
  ZrAppHeader* _header;
  QStackedWidget* _tabs;
  ZrBottomNav* _nav;
  ShellWiring* _wiring;
  Qt::ApplicationState _lastState;
};

}  // namespace zr
