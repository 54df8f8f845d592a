/*
 * Counts below 1 yield an empty string, so zero and negatives show alike.
 */
#include "core/badge_text.h"

namespace zr {

QString badgeText(qint64 count) {
  if (count < 1) return {};
  if (count > 99) return QStringLiteral("99+");
  return QString::number(count);
}

}  // namespace zr
