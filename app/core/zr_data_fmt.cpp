/*
 * Formats market numbers, wallet addresses and ages for display. Each formatter tests for values
 * that are not finite before it does any arithmetic, and returns dashes or NaN for them. Ages go
 * from relTime through relTimeParts, which picks a text key and a number, and back to relTime,
 * which fills the text.
 */
#include "core/zr_data_fmt.h"

#include "core/format.h"
#include "core/tr.h"

#include <QDateTime>
#include <QJsonValue>

#include <cmath>
#include <limits>

namespace zr {

QString ZrDataFmt::fmtUsdCompact(double x) {
  if (!std::isfinite(x)) return QStringLiteral("$--");
  const double a = std::fabs(x);
  // The size picks the unit while the signed value is printed, so negative amounts get a unit too.
  if (a >= 1e12) return QStringLiteral("$") + fixedDecimals(x / 1e12, 2) + QStringLiteral("T");
  if (a >= 1e9) return QStringLiteral("$") + fixedDecimals(x / 1e9, 1) + QStringLiteral("B");
  if (a >= 1e6) return QStringLiteral("$") + fixedDecimals(x / 1e6, 1) + QStringLiteral("M");
  return QStringLiteral("$") + fixedDecimals(x, 0);
}

QString ZrDataFmt::fmtTurnover(double x) {
  if (!std::isfinite(x)) return QStringLiteral("--");
  if (x >= 1e9) return QStringLiteral("$") + fixedDecimals(x / 1e9, 1) + QStringLiteral("B");
  if (x >= 1e6) return QStringLiteral("$") + fixedDecimals(x / 1e6, 0) + QStringLiteral("M");
  if (x >= 1e3) return QStringLiteral("$") + fixedDecimals(x / 1e3, 0) + QStringLiteral("K");
  return QStringLiteral("$") + fixedDecimals(x, 0);
}

double ZrDataFmt::turnoverUsd(double volCcy24h, double last) {
  if (!std::isfinite(volCcy24h) || !std::isfinite(last)) return std::numeric_limits<double>::quiet_NaN();
  return volCcy24h * last;
}

double ZrDataFmt::changePct(double last, double open24h) {
  if (!std::isfinite(last) || !std::isfinite(open24h) || last <= 0 || open24h <= 0)
    return std::numeric_limits<double>::quiet_NaN();
  // From 100 to 110 gives 10. The test above also keeps the divisor from being 0.
  return (last - open24h) / open24h * 100;
}

QString ZrDataFmt::fmtSignedPct(double pct, int decimals) {
  if (!std::isfinite(pct)) return QStringLiteral("--");
  const QString digits = fixedDecimals(pct, decimals);
  // The sign is read from the formatted digits, not from pct, so "+" can never stand before a "-".
  return (digits.startsWith(QLatin1Char('-')) ? QString() : QStringLiteral("+")) + digits + QLatin1Char('%');
}

double ZrDataFmt::fundingPct(double rate) {
  // 0.0001 becomes 0.01, while 0.01 stays 0.01. NaN fails the comparison and is returned as it
  // came.
  if (rate != 0 && std::fabs(rate) < 0.001) return rate * 100;
  return rate;
}

QString ZrDataFmt::fmtComma(double x) {
  if (!std::isfinite(x)) return QStringLiteral("--");
  return groupThousands(fixedDecimals(x, 2));
}

QString ZrDataFmt::shortAddr(const QString& s) {
  if (s.isEmpty()) return zr::tr(QStringLiteral("whale_anon"));
  if (s.size() > 10) return s.left(6) + QStringLiteral("...") + s.right(4);
  return s;
}

namespace {

// The value as a whole number: numbers truncated, texts parsed as integers;
// anything else, or out of range, 0.
qint64 wholeNumber(QVariant v) {
  // A wrapped JSON value is opened first, so that its number or text reaches the right case below.
  if (v.metaType().id() == QMetaType::QJsonValue) v = v.toJsonValue().toVariant();
  switch (v.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float: {
      const double d = v.toDouble();
      // The bound lies just under the qint64 limit of about 9.22e18; casting a larger double would
      // be undefined.
      if (!std::isfinite(d) || std::fabs(d) >= 9.0e18) return 0;
      return qint64(std::trunc(d));
    }
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
      return v.toLongLong();
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
      const qulonglong u = v.toULongLong();
      // Values beyond the signed range give 0 instead of wrapping to a negative number.
      return u > qulonglong(std::numeric_limits<qint64>::max()) ? 0 : qint64(u);
    }
    default:
      break;
  }
  if (!v.isValid() || v.isNull()) return 0;
  bool ok = false;
  const qint64 n = v.toString().trimmed().toLongLong(&ok);
  return ok ? n : 0;
}

}  // namespace

QString ZrDataFmt::relTime(const QVariant& value) {
  return relTime(value, QDateTime::currentMSecsSinceEpoch());
}

QString ZrDataFmt::relTime(const QVariant& value, qint64 nowMs) {
  const RelTime parts = relTimeParts(value, nowMs);
  return zr::tr(parts.key).replace(QStringLiteral("{n}"), QString::number(parts.n));
}

ZrDataFmt::RelTime ZrDataFmt::relTimeParts(const QVariant& value, qint64 nowMs) {
  const qint64 v = wholeNumber(value);
  const RelTime justNow{QStringLiteral("time_just_now"), 0};
  if (v <= 0) return justNow;
  // Up to 1e11 the value counts seconds (1e11 s is still far inside qint64 in ms).
  const qint64 thenMs = v <= 100'000'000'000LL ? v * 1000 : v;
  // 1,700,000,000 counts as seconds and becomes 1,700,000,000,000 ms, the same unit as nowMs.
  const qint64 ageMs = nowMs - thenMs;
  const qint64 minutes = ageMs / 60'000;  // truncated toward zero
  // Ages under 60,000 ms give 0 here and future moments give 0 or less, so both end as "just now".
  if (minutes < 1) return justNow;
  if (minutes < 60) return {QStringLiteral("time_minutes_ago"), minutes};
  const qint64 hours = ageMs / 3'600'000;
  // 23 h 59 min still reads 23 hours; 24 hours go on to the next line and read 1 day.
  if (hours <= 23) return {QStringLiteral("time_hours_ago"), hours};
  return {QStringLiteral("time_days_ago"), ageMs / 86'400'000};
}

}  // namespace zr
