#include "core/tr.h"

namespace zr {

// Until the text tables are in, a key stands for its text.
QString tr(const QString& key) { return key; }

}  // namespace zr
