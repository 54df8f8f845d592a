// Times written by the back-end as ISO 8601 texts.
#pragma once

#include <QDateTime>
#include <QString>

namespace zr {

// An ISO 8601 date-time ("T" or a blank between date and time, an optional
// fraction of any length and an optional zone) as local time; a time without
// a zone is local already. Invalid when it does not parse.
QDateTime parseLocalIso(const QString& raw);

}  // namespace zr
