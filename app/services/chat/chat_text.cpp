/*
 * Shifts message times to a UTC+8 clock for their labels and scans message text for dollar tags,
 * noting where each stands and its upper-cased symbol.
 */
#include "services/chat/chat_text.h"

#include <QTimeZone>

namespace zr {

QDateTime toBeijingClock(const QDateTime& t) {
  // The result is still labelled UTC, so passing it through here again would add another 8 hours.
  QDateTime utc = t.toUTC().addSecs(8 * 3600);
  return utc;
}

QString chatBubbleTime(const QDateTime& t) {
  return toBeijingClock(t).toString(QStringLiteral("HH:mm"));
}

const QRegularExpression& _coinTag() {
  static const QRegularExpression pattern(QStringLiteral("\\$([A-Za-z0-9]{2,10})"));
  return pattern;
}

QList<CoinTag> findCoinTags(const QString& text) {
  QList<CoinTag> out;
  if (!text.contains(QLatin1Char('$'))) return out;
  QRegularExpressionMatchIterator it = _coinTag().globalMatch(text);
  while (it.hasNext()) {
    const QRegularExpressionMatch m = it.next();
    out << CoinTag{m.capturedStart(0), m.capturedLength(0), m.captured(1).toUpper()};
  }
  return out;
}

}  // namespace zr
