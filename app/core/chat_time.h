// Time labels of the messenger lists, read on the UTC+8 wall clock: "HH:mm"
// for today (and for a time still to come), "昨天" for the day before, else
// "MM-dd" without the year.
#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace zr {

QString chatTimeLabel(const std::optional<QDateTime>& time, const QDateTime& now);
// The same against the chat clock (chatNow()).
QString chatTimeLabel(const std::optional<QDateTime>& time);

// The clock the chat lists read "now" from: the current time unless a test
// installs another one (an empty function restores the real clock).
QDateTime chatNow();
void setChatClock(std::function<QDateTime()> clock);

}  // namespace zr
