/*
 * Moves both moments to UTC+8 before comparing, so that labels follow calendar days and not
 * elapsed hours.
 */
#include "core/chat_time.h"

namespace zr {

namespace {

// The wall clock of UTC+8 as a zone-less date and time.
QDateTime beijing(const QDateTime& t) {
  const QDateTime utc = t.toUTC().addSecs(8 * 3600);
  return QDateTime(utc.date(), utc.time(), Qt::UTC);
}

}  // namespace

QString chatTimeLabel(const std::optional<QDateTime>& time, const QDateTime& now) {
  if (!time || !time->isValid()) return {};
  const QDateTime at = beijing(*time);
  // 23:59 against 00:01 the next day gives 1, although two minutes passed. A future date gives a
  // negative number.
  const qint64 days = at.date().daysTo(beijing(now).date());
  if (days <= 0) return at.toString(QStringLiteral("HH:mm"));
  if (days == 1) return QStringLiteral("昨天");
  return at.toString(QStringLiteral("MM-dd"));
}

QString chatTimeLabel(const std::optional<QDateTime>& time, const Clock& clock) {
  return chatTimeLabel(time, clock.now());
}

}  // namespace zr
