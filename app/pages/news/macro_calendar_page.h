// The macro-economic calendar: one day's events as cards, a day navigator,
// pull to reload, and the detail sheet of an event.
#pragma once

#include <QWidget>

class QVBoxLayout;

namespace zr {

class MacroCalendar;
class PullRefreshList;
struct MacroEventItem;

class MacroCalendarPage : public QWidget {
  Q_OBJECT

 public:
  explicit MacroCalendarPage(QWidget* parent = nullptr);

  MacroCalendar* calendar() const { return _calendar; }
  PullRefreshList* list() const { return _list; }
  void rebuild();
  // Opens the event's detail sheet.
  void openDetail(const MacroEventItem& item);

 private:
  QWidget* _dateNav();
  QWidget* _eventCard(const MacroEventItem& item);

  MacroCalendar* _calendar;
  PullRefreshList* _list;
  QWidget* _nav = nullptr;
  QVBoxLayout* _navHolder;
};

void registerMacroCalendarPage();

}  // namespace zr
