// The app's pull-to-refresh list. `PullRefresh` is the gesture and its
// indicator on any scroll area: a drag down past the top with the mouse, or
// a scroll past the top with a wheel or touchpad, starts the refresh action;
// the indicator turns at the top until the action's task ends. A refresh
// while one is running joins it, and one gesture (however many wheel events
// a flick sends) starts at most one refresh. `PullRefreshList` is a
// vertical scroll area of widgets that can always be pulled, even when its
// content is shorter than the view; lists that build their rows themselves
// attach a `PullRefresh` to their own scroll area. `SwapPullList` is the
// list whose content is built anew and swapped in whole.
#pragma once

#include <QCoroTask>
#include <QMargins>
#include <QScrollArea>

#include <functional>
#include <memory>
#include <optional>

class QAbstractScrollArea;
class QVBoxLayout;
class QTimer;

namespace zr {

class PullRefreshIndicator;

class PullRefresh : public QObject {
  Q_OBJECT

 public:
  using Action = std::function<QCoro::Task<void>()>;

  // How far (pixels) a pull must go to start a refresh.
  static constexpr int kTrigger = 64;
  static constexpr int kIndicatorHeight = 44;
  // A gesture ends after this long without a wheel event.
  static constexpr int kGesturePauseMs = 180;

  // Attaches to `area` (and is owned by it).
  PullRefresh(QAbstractScrollArea* area, Action onRefresh = {});
  ~PullRefresh() override;

  void setOnRefresh(Action onRefresh) { _onRefresh = std::move(onRefresh); }
  bool refreshing() const { return _refreshing; }
  // The current pull in pixels (0 when not pulled).
  int pullDistance() const { return _pull; }
  QAbstractScrollArea* area() const { return _area; }

  // Runs the refresh action with the indicator shown; joins a running one.
  QCoro::Task<void> refresh();

 signals:
  void refreshStarted();
  void refreshFinished();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void setPull(int pixels);
  void release();
  bool atTop() const;
  void placeIndicator();

  QAbstractScrollArea* _area;
  QWidget* _viewport;
  Action _onRefresh;
  PullRefreshIndicator* _indicator;
  bool _refreshing = false;
  int _pull = 0;
  std::optional<int> _dragStartY;
  int _wheelPull = 0;
  bool _gestureSpent = false;  // this wheel gesture already started a refresh
  ulong _lastWheelAt = 0;      // the last wheel event's time stamp (0: none)
  bool _lastWheelPhased = false;
  QTimer* _gestureEnd;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

class PullRefreshList : public QScrollArea {
  Q_OBJECT

 public:
  using Action = PullRefresh::Action;
  static constexpr int kTrigger = PullRefresh::kTrigger;
  static constexpr int kIndicatorHeight = PullRefresh::kIndicatorHeight;

  explicit PullRefreshList(Action onRefresh = {}, QWidget* parent = nullptr);
  ~PullRefreshList() override;

  void setOnRefresh(Action onRefresh) { _pull->setOnRefresh(std::move(onRefresh)); }
  // The layout of the list's content: add rows here.
  QVBoxLayout* contentLayout() const { return _layout; }
  QWidget* contentWidget() const { return _content; }
  // Empties the content for a rebuild: its widgets leave the tree at once and
  // are deleted on the next turn (the rebuild may come from one of their own
  // buttons).
  void clearContent();

  PullRefresh* pull() const { return _pull; }
  bool refreshing() const { return _pull->refreshing(); }
  int pullDistance() const { return _pull->pullDistance(); }
  QCoro::Task<void> refresh() { return _pull->refresh(); }

 signals:
  void refreshStarted();
  void refreshFinished();

 private:
  QWidget* _content;
  QVBoxLayout* _layout;
  PullRefresh* _pull;
};

// A vertical scroll area whose content is built whole and swapped in at once
// (lists that rebuild every row on each load). Given a refresh action it is
// pulled to refresh like a PullRefreshList; without one it is not pullable.
class SwapPullList : public QScrollArea {
  Q_OBJECT

 public:
  explicit SwapPullList(QWidget* parent = nullptr);
  ~SwapPullList() override;
  void setOnRefresh(PullRefresh::Action onRefresh);
  PullRefresh* pull() const { return _pull; }
  // Starts a fresh content widget and returns its layout to fill; it is
  // shown in place of the previous one (scroll position kept) by endContent,
  // so it appears with all its rows at once.
  QVBoxLayout* beginContent(const QMargins& insets, int spacing);
  void endContent();

 private:
  QWidget* _pending = nullptr;
  PullRefresh* _pull = nullptr;
};

}  // namespace zr
