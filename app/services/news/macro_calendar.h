// The macro-economic calendar's state: the selected local day and its
// events. The screen is rebuilt from it on `changed`.
#pragma once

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
  // The clock the day is taken from (tests set it).
  static std::function<QDateTime()> now;

  explicit MacroCalendar(QObject* parent = nullptr);

  const QList<MacroEventItem>& items() const { return _items; }
  bool loading() const { return _loading; }
  bool error() const { return _error; }
  QDate date() const { return _date; }
  static QDate today();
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
  bool _loading = true;
  bool _error = false;
  QDate _date;
  quint64 _query = 0;
};

}  // namespace zr
