// The news screen: breaking ticker, sub-navigation tabs, category chips and
// the painted timeline of cards. The parts are built once and updated in
// place from NewsTimeline on every change; a language change builds the
// header again.
#pragma once

#include <QWidget>

namespace zr {

class NewsCardList;
class NewsTimeline;
class PullRefreshList;

class NewsPage : public QWidget {
  Q_OBJECT

 public:
  explicit NewsPage(QWidget* parent = nullptr);
  ~NewsPage() override;

  NewsTimeline* timeline() const { return _timeline; }
  PullRefreshList* list() const { return _list; }
  NewsCardList* cards() const { return _cards; }

  // Brings every part up to date with the timeline (the redraw).
  void rebuild();
  // Opens an article / the macro calendar over the shell.
  void openArticle(qint64 id);
  void openCalendar();

 private:
  struct Choice;
  QWidget* _breakingTicker();
  QWidget* _subNavTabs();
  QWidget* _feedFilterRow();
  QWidget* _categoryChips();
  QWidget* _loadMoreButton();
  QWidget* _emptyPlaceholder();
  void _buildHeader();
  void _updateTicker();
  void _updateChoices();
  void _updateMore();
  void _updateCards();

  NewsTimeline* _timeline;
  PullRefreshList* _list;
  // The parts, in the order they stand in the list.
  QWidget* _spinner = nullptr;
  QWidget* _ticker = nullptr;
  QWidget* _tabs = nullptr;
  QWidget* _feedRow = nullptr;
  QWidget* _chips = nullptr;
  QWidget* _empty = nullptr;
  NewsCardList* _cards = nullptr;
  QWidget* _more = nullptr;  // the load-more button or the end line
  QList<Choice*> _choices;   // the tabs and chips, restyled on a change of filter
  QString _headerLanguage;
  QString _tickerKey;        // what the ticker shows
  QString _emptyKey;         // what the empty card shows
  int _moreState = -1;       // what _more shows
  int _rebuilds = 0;

 public:
  // Replacements of the cards shown so far (appends are not counted).
  int rebuilds() const { return _rebuilds; }
  int shownCards() const;
};

void registerNewsPage();

}  // namespace zr
