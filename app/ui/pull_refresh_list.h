// The app's pull-to-refresh list: a vertical scroll area that can always be
// pulled, even when its content is shorter than the view. A drag down past
// the top with the mouse, or a scroll past the top with a wheel or touchpad,
// starts the refresh action; its indicator turns at the top until the
// action's task ends. A refresh while one is running joins it.
#pragma once

#include <QCoroTask>
#include <QScrollArea>

#include <functional>
#include <memory>
#include <optional>

class QVBoxLayout;
class QTimer;

namespace zr {

class PullRefreshIndicator;

class PullRefreshList : public QScrollArea {
  Q_OBJECT

 public:
  using Action = std::function<QCoro::Task<void>()>;

  // How far (pixels) a pull must go to start a refresh.
  static constexpr int kTrigger = 64;
  static constexpr int kIndicatorHeight = 44;

  explicit PullRefreshList(Action onRefresh = {}, QWidget* parent = nullptr);
  ~PullRefreshList() override;

  void setOnRefresh(Action onRefresh) { _onRefresh = std::move(onRefresh); }
  // The layout of the list's content: add rows here.
  QVBoxLayout* contentLayout() const { return _layout; }
  QWidget* contentWidget() const { return _content; }
  // Empties the content for a rebuild: its widgets leave the tree at once and
  // are deleted on the next turn (the rebuild may come from one of their own
  // buttons).
  void clearContent();

  bool refreshing() const { return _refreshing; }
  // The current pull in pixels (0 when not pulled).
  int pullDistance() const { return _pull; }

  // Runs the refresh action with the indicator shown; joins a running one.
  QCoro::Task<void> refresh();

 signals:
  void refreshStarted();
  void refreshFinished();

 protected:
  bool viewportEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void setPull(int pixels);
  void release();
  bool atTop() const;

  Action _onRefresh;
  QWidget* _content;
  QVBoxLayout* _layout;
  PullRefreshIndicator* _indicator;
  bool _refreshing = false;
  int _pull = 0;
  std::optional<int> _dragStartY;
  int _wheelPull = 0;
  QTimer* _wheelRelease;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace zr
