// The macro-economic calendar's state: the selected local day and its
// events. The screen is rebuilt from it on `changed`.
#pragma once

#include "core/clock.h"
#include "services/market/market_models.h"

#include <QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QObject>

#include <functional>

namespace zr {

class MacroCalendar : public QObject {
  Q_OBJECT

 public:
  explicit MacroCalendar(QObject* parent = nullptr);
  // `clock`: the clock the day is taken from.
  explicit MacroCalendar(Clock clock, QObject* parent = nullptr);

  // The day's events, at most ZrData::kMaxDayEvents of them.
  const QList<MacroEventItem>& items() const { return _items; }
  // How many events the day's answer held (more than `items` when some were left out).
  qsizetype total() const { return _total; }
  bool loading() const { return _loading; }
  bool error() const { return _error; }
  QDate date() const { return _date; }
  QDate today() const;
  bool isToday() const { return _date == today(); }
  // "2026-03-07".
  QString dateStr() const;
  // "2026-03-07 Sat" / "2026-03-07 星期六".
  QString dateLabel() const;

  // Reads the selected day; an answer for a day no longer selected is dropped.
  QCoro::Task<void> load();
  // Moves by calendar days and reloads.
  void shift(int days);
  // Back to today and reload, unless today is selected.
  void resetToday();

  // The star row: the number of stars (1..3) and the label key.
  static int starCount(qint64 importance);
  static QString starLabelKey(qint64 importance);

 signals:
  void changed();

 private:
  QList<MacroEventItem> _items;
  qsizetype _total = 0;
  bool _loading = true;
  bool _error = false;
  Clock _clock;  // before _date, which is read from it
  QDate _date;
  quint64 _query = 0;
};

}  // namespace zr
