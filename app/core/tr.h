// Text lookup. Always call it qualified, `zr::tr(key)`: inside a QObject the
// bare name is QObject::tr.
#pragma once

#include <QString>

namespace zr {

QString tr(const QString& key);

}  // namespace zr
