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
  // What the shown frame was built from besides the cards: when only cards
  // were added at the end, they are appended and nothing else is rebuilt.
  struct Frame {
    bool spinner = false;
    bool error = false;
    QString category;
    bool policy = false;
    qint64 breakingId = -1;
    QString language;
    bool operator==(const Frame&) const = default;
  };
  Frame _currentFrame() const;
  bool _appendCards();
  void _addCardBlock(int from, int to);

  QWidget* _cards = nullptr;  // the timeline column, appended to on further pages
  QWidget* _more = nullptr;   // the load-more button or the end line
  QStringList _shownIds;      // what each card in the column shows, in order
  Frame _frame;
  int _rebuilds = 0;

 public:
  // Full rebuilds so far (appends are not counted).
  int rebuilds() const { return _rebuilds; }
  int shownCards() const { return int(_shownIds.size()); }
};

void registerNewsPage();

}  // namespace zr
