#include "core/iso_time.h"

#include <QRegularExpression>

namespace zr {

QDateTime parseLocalIso(const QString& raw) {
  QString s = raw.trimmed();
  if (s.size() > 10 && s.at(10) == QLatin1Char(' ')) s[10] = QLatin1Char('T');
  // Qt reads at most milliseconds: cut longer fractions to three digits.
  static const QRegularExpression longFraction(QStringLiteral("(\\.\\d{3})\\d+"));
  s.replace(longFraction, QStringLiteral("\\1"));
  QDateTime t = QDateTime::fromString(s, Qt::ISODateWithMs);
  if (!t.isValid()) return {};
  if (t.timeSpec() != Qt::LocalTime) t = t.toLocalTime();
  return t;
}

}  // namespace zr
