// A vertical list that builds only the rows in view. Rows are asked for by
// index: `rowHeight` gives a row's height for the list's width, `buildRow`
// makes its widget when it scrolls into view; widgets that leave the view
// are deleted. Given a refresh action, it is pulled to refresh like every
// other list of the app (ui/pull_refresh_list).
#pragma once

#include "ui/pull_refresh_list.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QList>
#include <QMargins>

#include <functional>

namespace zr {

class LazyRowList : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit LazyRowList(QWidget* parent = nullptr);

  std::function<int(int index, int width)> rowHeight;
  std::function<QWidget*(int index)> buildRow;

  // Makes the list pull-to-refresh with `onRefresh` as its action.
  void setOnRefresh(PullRefresh::Action onRefresh);
  PullRefresh* pull() const { return _pull; }

  void setInsets(const QMargins& insets) { _insets = insets; }
  void setSpacing(int spacing) { _spacing = spacing; }
  // Drops every built row and lays out `count` rows anew, keeping the
  // scroll position where it still fits.
  void setCount(int count);
  int count() const { return _count; }
  // The widget of a row in view, or null.
  QWidget* rowWidget(int index) const { return _built.value(index); }
  // The indexes of the rows in view, in order.
  QList<int> builtRows() const;
  // The top of a row in the content (for scrolling to it).
  int rowTop(int index) const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  bool viewportEvent(QEvent* event) override;

 private:
  void measure();
  void place();

  int _count = 0;
  int _width = -1;
  int _spacing = 0;
  QMargins _insets;
  QList<int> _tops;  // top of each row; one more entry: the content's height
  QHash<int, QWidget*> _built;
  PullRefresh* _pull = nullptr;
};

}  // namespace zr
