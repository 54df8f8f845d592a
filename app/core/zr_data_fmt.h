// Shared market formatters: compact dollar amounts, grouped numbers, short
// wallet addresses and how long ago a moment was. ZrData offers them as
// ZrData::fmtUsdCompact, ZrData::fmtComma, ZrData::shortAddr and
// ZrData::relTime.
#pragma once

#include <QString>
#include <QVariant>

namespace zr {

struct ZrDataFmt {
  // "$" + the amount in T (2 decimals), B or M (1 decimal), else whole
  // dollars without separators; a minus sign follows the "$" ("$-1.5B").
  // Not finite: "$--".
  static QString fmtUsdCompact(double x);
  // Two decimals with "," between every three digits ("1,234,567.89").
  // Not finite: "--".
  static QString fmtComma(double x);
  // Over 10 characters: the first 6, "...", the last 4; empty: the
  // anonymous-whale text; otherwise unchanged.
  static QString shortAddr(const QString& address);
  // How long ago a moment was: a number (truncated) or a text holding an
  // integer; up to 100,000,000,000 seconds since the epoch, above that
  // milliseconds. Anything else, 0, or a future moment: "just now".
  static QString relTime(const QVariant& value);
  // The same against a given current time (milliseconds since the epoch).
  static QString relTime(const QVariant& value, qint64 nowMs);

  // What relTime says: the text key and the number for its "{n}".
  struct RelTime {
    QString key;  // time_just_now, time_minutes_ago, time_hours_ago or time_days_ago
    qint64 n = 0;
  };
  static RelTime relTimeParts(const QVariant& value, qint64 nowMs);
};

}  // namespace zr
