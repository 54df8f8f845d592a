// Shared market formatters: compact dollar amounts, turnover, signed
// percents, funding rates as percents, grouped numbers, short wallet
// addresses and how long ago a moment was. ZrData offers some of them as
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
  // A turnover as the market screens show it: "$" + the amount in B with 1
  // decimal, in M or K with none, else whole dollars ("$8.2B", "$12M",
  // "$950K", "$12"). Not finite: "--".
  static QString fmtTurnover(double usd);
  // The 24-hour turnover in USD of a swap: its 24-hour volume in coins times
  // its last price. Either not finite: NaN.
  static double turnoverUsd(double volCcy24h, double last);
  // The 24-hour change in percent from the opening price to the last one.
  // A change needs both prices: NaN (shown "--", in no direction) when
  // either is not a finite number above 0.
  static double changePct(double last, double open24h);
  // "+" for 0 and more, the percent with `decimals`, "%" ("+1.23%",
  // "-0.0400%"). Not finite: "--".
  static QString fmtSignedPct(double pct, int decimals);
  // A funding rate in percent. The back-end sends some rates as fractions
  // (0.0001 for 0.01 %) and some already in percent: a rate other than 0
  // whose size is below 0.001 is a fraction and is scaled by 100.
  static double fundingPct(double rate);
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
