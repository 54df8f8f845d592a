// The community's entrance: the app bar with its six actions and the
// unread badge, four feed tabs (or the login prompt while logged out) and
// the composer button.
#pragma once

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;
class QTabBar;

namespace zr {

class ZrClampText;
using CmClampText = ZrClampText;
class CmGlyphButton;
class PullRefreshList;
class ZrLabel;

// One post of a feed as a card; like and bookmark change it from the reply.
class CommunityPostCard : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kBodyLines = 6;

  explicit CommunityPostCard(QJsonObject post, QWidget* parent = nullptr);
  const QJsonObject& post() const { return _post; }
  QString authorLine() const;
  bool showsImage() const { return _image != nullptr; }
  CmClampText* body() const { return _body; }
  CmGlyphButton* likeButton() const { return _like; }
  CmGlyphButton* bookmarkButton() const { return _bookmark; }

  QCoro::Task<void> _toggleLike();
  QCoro::Task<void> _toggleBookmark();

 signals:
  void opened(qint64 postId);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void refreshActions();
  QJsonObject _post;
  CmClampText* _body = nullptr;
  QWidget* _image = nullptr;
  CmGlyphButton* _like = nullptr;
  CmGlyphButton* _comment = nullptr;
  CmGlyphButton* _bookmark = nullptr;
};

class CommunityFeedTab : public QWidget {
  Q_OBJECT
 public:
  explicit CommunityFeedTab(QString tabId, QWidget* parent = nullptr);
  QString tabId() const { return _tabId; }
  bool loading() const { return _loading; }
  std::optional<QString> error() const { return _error; }
  const QJsonArray& items() const { return _items; }
  QList<CommunityPostCard*> cards() const;
  PullRefreshList* list() const { return _list; }
  // Whether its first load has been started (it was shown once).
  bool started() const { return _started; }

  QCoro::Task<void> _load();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void redraw();
  QString _tabId;
  bool _started = false;
  QJsonArray _items;
  bool _loading = true;
  std::optional<QString> _error;
  QStackedWidget* _stack;
  QWidget* _spinnerPage;
  QWidget* _errorPage;
  ZrLabel* _errorText;
  PullRefreshList* _list;
};

class CommunityHomePage : public QWidget {
  Q_OBJECT
 public:
  static const QStringList& tabIds();

  explicit CommunityHomePage(bool embedded, QWidget* parent = nullptr);
  ~CommunityHomePage() override;

  bool embedded() const { return _embedded; }
  int unread() const { return _unread; }
  bool posting() const { return _posting; }
  QList<CommunityFeedTab*> tabs() const { return _tabs; }
  QTabBar* tabBar() const { return _tabBar; }
  QPushButton* composeButton() const { return _composeButton; }
  QLabel* badge() const { return _badge; }
  QWidget* bell() const { return _bell; }

  QCoro::Task<void> _loadUnread();
  QCoro::Task<void> _openNotifications();
  QCoro::Task<void> _compose();

  // What a failed submission left for the next opening of the composer.
  QString keptText() const { return _keptText; }
  QByteArray keptImage() const { return _keptImage; }

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  // Horizontal swipes over the feed (touchpad scroll or touch gesture) move
  // between the tabs.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void redraw();
  void swipeTo(int step);
  void placeComposeButton();
  void placeBadge();
  QWidget* buildLoginPrompt();

  bool _embedded;
  int _unread = 0;
  bool _posting = false;
  QTabBar* _tabBar;
  QStackedWidget* _body;
  QStackedWidget* _tabStack;
  QWidget* _prompt;
  QList<CommunityFeedTab*> _tabs;
  QWidget* _bell = nullptr;
  QLabel* _badge;
  QPushButton* _composeButton;
  int _swipeDistance = 0;     // horizontal scroll gathered in this gesture
  bool _swipeUsed = false;    // this gesture already moved a tab
  qint64 _swipeLastMs = 0;    // when the last piece of the gesture came
  QString _keptText;
  QByteArray _keptImage;
  QString _keptMime = QStringLiteral("image/jpeg");
};

void registerCommunityHomePage();

}  // namespace zr
