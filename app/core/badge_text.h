// The app's one rule for the text of a count badge: nothing below 1, the
// count up to 99, "99+" from 100 on.
#pragma once

#include <QString>

namespace zr {

QString badgeText(qint64 count);

}  // namespace zr
