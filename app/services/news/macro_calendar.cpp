/*
 * Keeps one selected day and the events read for it, and emits `changed` around a load so that a
 * view can redraw. Changing the day starts a load without awaiting it, so loads may overlap. A
 * running number lets only the newest load write its result.
 */
#include "services/news/macro_calendar.h"

#include "core/tr.h"
#include "services/market/zr_data.h"

#include <QPointer>

namespace zr {


MacroCalendar::MacroCalendar(QObject* parent) : MacroCalendar(Clock(), parent) {}

MacroCalendar::MacroCalendar(Clock clock, QObject* parent)
    : QObject(parent), _clock(std::move(clock)), _date(today()) {}

QDate MacroCalendar::today() const { return _clock.now().toLocalTime().date(); }

QString MacroCalendar::dateStr() const { return _date.toString(QStringLiteral("yyyy-MM-dd")); }

QString MacroCalendar::dateLabel() const {
  const QStringList names = zr::tr("cal_weekdays").split(QLatin1Char(','));
  // Qt counts weekdays from 1 (Monday) to 7 (Sunday): Saturday is 6 and takes entry 5. value()
  // gives an empty string if the translation lists too few names.
  const QString week = names.value(_date.dayOfWeek() - 1);
  return zr::tr("cal_date_label").replace(QStringLiteral("{date}"), dateStr()).replace(QStringLiteral("{week}"), week);
}

QCoro::Task<void> MacroCalendar::load() {
  _loading = true;
  _error = false;
  const quint64 query = ++_query;
  emit changed();
  QPointer<MacroCalendar> self(this);
  std::optional<KeptItems<MacroEventItem>> answer;
  try {
    const QString day = dateStr();
    answer = co_await ZrData::macroCalendar(day);
  } catch (...) {
  }
  // During the await the object may be destroyed or a newer load started. If this load is number 4
  // and `_query` is 5, load 5 owns the flags.
  if (!self || query != _query) co_return;
  _loading = false;
  if (answer) {
    _items = answer->items;
    _total = answer->total;
    _error = false;
  } else {
    _error = true;
  }
  emit changed();
}

void MacroCalendar::shift(int days) {
  _date = _date.addDays(days);
  emit changed();
  (void)load();
}

void MacroCalendar::resetToday() {
  if (isToday()) return;
  _date = today();
  emit changed();
  (void)load();
}

int MacroCalendar::starCount(qint64 importance) { return int(std::clamp<qint64>(importance, 1, 3)); }

QString MacroCalendar::starLabelKey(qint64 importance) {
  if (importance >= 3) return QStringLiteral("cal_high");
  if (importance == 2) return QStringLiteral("cal_mid");
  return QStringLiteral("cal_low");
}

}  // namespace zr
