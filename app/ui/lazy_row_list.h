// A vertical list that builds only the rows in view. Rows are asked for by
// index: `rowHeight` gives a row's height for the list's width, `buildRow`
// makes its widget when it scrolls into view; widgets that leave the view
// are deleted. Given a refresh action, it is pulled to refresh like every
// other list of the app (ui/pull_refresh_list). A header widget (a form, a
// state line) may stand above the rows: it scrolls with them but is kept for
// the list's life, and its height follows its own layout.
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
  // Runs the refresh action with the indicator shown (joins a running one).
  QCoro::Task<void> refresh();

  // Puts `header` above the rows (the list owns it); null removes it.
  void setHeader(QWidget* header);
  QWidget* header() const { return _header; }

  void setInsets(const QMargins& insets) { _insets = insets; }
  void setSpacing(int spacing) { _spacing = spacing; }
  // Drops every built row and lays out `count` rows anew, keeping the
  // scroll position where it still fits. When a row had the keyboard focus,
  // the row now at its index (or the last row) gets it back, on the child
  // of the same object name.
  void setCount(int count);
  int count() const { return _count; }
  // The widget of a row in view, or null.
  QWidget* rowWidget(int index) const { return _built.value(index); }
  // The indexes of the rows in view, in order.
  QList<int> builtRows() const;
  // The top of a row in the content (for scrolling to it).
  int rowTop(int index) const;

  // The height of a sample row widget at `width` (its height for width when
  // its layout has one, else its size hint): for `rowHeight` functions that
  // measure one sample per kind of row.
  static int heightOf(QWidget* sample, int width);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  bool viewportEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void measure();
  void place();
  int headerHeight(int inner) const;

  int _count = 0;
  int _width = -1;
  int _headerHeight = 0;
  QWidget* _header = nullptr;
  int _spacing = 0;
  QMargins _insets;
  QList<int> _tops;  // top of each row; one more entry: the content's height
  QHash<int, QWidget*> _built;
  PullRefresh* _pull = nullptr;
};

}  // namespace zr
