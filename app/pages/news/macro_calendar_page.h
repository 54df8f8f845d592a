// The macro-economic calendar: one day's events as cards, a day navigator,
// pull to reload, and the detail sheet of an event. The cards are built only
// for the events in view, so a day of any length stays light.
#pragma once

#include "core/clock.h"

#include <QFontMetrics>
#include <QHash>
#include <QWidget>

#include <optional>

class QStackedWidget;
class QVBoxLayout;

namespace zr {

class LazyRowList;
class MacroCalendar;
class PullRefreshList;
struct MacroEventItem;

class MacroCalendarPage : public QWidget {
  Q_OBJECT

 public:
  explicit MacroCalendarPage(QWidget* parent = nullptr);
  // `clock`: the clock the calendar takes its day from.
  explicit MacroCalendarPage(Clock clock, QWidget* parent = nullptr);

  MacroCalendar* calendar() const { return _calendar; }
  // The loading, error and empty states.
  PullRefreshList* list() const { return _list; }
  // The event cards.
  LazyRowList* events() const { return _events; }
  void rebuild();
  // Opens the event's detail sheet.
  void openDetail(const MacroEventItem& item);

 private:
  QWidget* _dateNav();
  QWidget* _eventCard(const MacroEventItem& item);
  int _cardHeight(int index, int width);

  MacroCalendar* _calendar;
  QStackedWidget* _body;
  PullRefreshList* _list;
  LazyRowList* _events;
  QWidget* _leftOut = nullptr;  // the line saying that events were left out
  // Card heights by width, name lines (1 or 2) and place pill, measured once
  // on a sample card.
  QHash<quint64, int> _heights;
  std::optional<QFontMetrics> _nameMetrics;  // of an event's name
  QList<int> _nameWidths;  // each shown event's name, measured (-1: not yet)
  QWidget* _nav = nullptr;
  QVBoxLayout* _navHolder;
};

void registerMacroCalendarPage();

}  // namespace zr
