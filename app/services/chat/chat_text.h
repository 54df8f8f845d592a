// Text helpers of the chat screens: the UTC+8 wall clock of message times,
// and the coin tags ("$btc") found in message texts.
#pragma once

#include <QDateTime>
#include <QList>
#include <QRegularExpression>
#include <QString>

namespace zr {

// The time on the UTC+8 wall clock: converted to UTC, plus 8 hours, its
// calendar fields then read as that clock.
QDateTime toBeijingClock(const QDateTime& t);
// "HH:mm" of toBeijingClock (five past nine reads 09:05).
QString chatBubbleTime(const QDateTime& t);

// One coin tag in a text: "$" and 2 to 10 ASCII letters or digits.
struct CoinTag {
  qsizetype start = 0;   // of the "$"
  qsizetype length = 0;  // of the whole match
  QString symbol;        // the captured letters, upper-cased
};

// The pattern, compiled on first use and kept for the run.
const QRegularExpression& _coinTag();
// Non-overlapping tags, left to right.
QList<CoinTag> findCoinTags(const QString& text);

}  // namespace zr
