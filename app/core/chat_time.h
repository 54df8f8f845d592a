// Time labels of the messenger lists, read on the UTC+8 wall clock: "HH:mm"
// for today (and for a time still to come), "昨天" for the day before, else
// "MM-dd" without the year.
#pragma once

#include "core/clock.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace zr {

QString chatTimeLabel(const std::optional<QDateTime>& time, const QDateTime& now);
// The same against the moment `clock` reads.
QString chatTimeLabel(const std::optional<QDateTime>& time, const Clock& clock);

}  // namespace zr
