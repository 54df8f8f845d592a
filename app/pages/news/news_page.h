// The news screen: breaking ticker, sub-navigation tabs, category chips and
// the timeline of cards, rebuilt from NewsTimeline on every change.
#pragma once

#include <QWidget>

namespace zr {

class NewsTimeline;
class PullRefreshList;

class NewsPage : public QWidget {
  Q_OBJECT

 public:
  explicit NewsPage(QWidget* parent = nullptr);
  ~NewsPage() override;

  NewsTimeline* timeline() const { return _timeline; }
  PullRefreshList* list() const { return _list; }

  // Rebuilds every part from the timeline (the redraw).
  void rebuild();
  // Opens an article / the macro calendar over the shell.
  void openArticle(qint64 id);
  void openCalendar();

 private:
  QWidget* _breakingTicker();
  QWidget* _subNavTabs();
  QWidget* _feedFilterRow();
  QWidget* _categoryChips();
  QWidget* _timelineView();
  QWidget* _timelineItem(int index);
  QWidget* _loadMoreButton();
  QWidget* _emptyPlaceholder();

  NewsTimeline* _timeline;
  PullRefreshList* _list;
  QWidget* _cards = nullptr;  // the timeline column, appended to on further pages
  int _shown = 0;             // cards in the column
};

void registerNewsPage();

}  // namespace zr
