// The shared market formatters: compact dollars, grouped numbers, short
// addresses and relative times (seconds or milliseconds, against a fixed now).
#include "core/tr.h"
#include "core/zr_data_fmt.h"

#include <QJsonValue>
#include <QtTest>

#include <limits>

using namespace zr;

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// Spans are in milliseconds like kNow, so they can be subtracted from it directly; kDay is
// 86,400,000.
constexpr qint64 kMin = 60'000, kHour = 60 * kMin, kDay = 24 * kHour;
// A fixed "now": 2023-11-14 22:13:20 UTC plus a little.
constexpr qint64 kNow = 1'700'000'000'000LL + 12'345;
}  // namespace

// Each data slot fills the table for the slot it is named after. The relative-time rows carry
// their own now, which keeps their results independent of when the test runs; relTimeUsesTheClock
// is the one slot that reads the real clock.
class TestFormatMarket : public QObject {
  Q_OBJECT

 private slots:
  // Trillions get two decimals, billions and millions one, and anything smaller is a whole number
  // without grouping.
  void usdCompact_data() {
    QTest::addColumn<double>("x");
    QTest::addColumn<QString>("expected");
    QTest::newRow("1,234,567,890,123") << 1234567890123.0 << "$1.23T";
    QTest::newRow("1e12") << 1e12 << "$1.00T";
    QTest::newRow("2.5e9") << 2.5e9 << "$2.5B";
    QTest::newRow("-1.5e9 sign after $") << -1.5e9 << "$-1.5B";
    // The unit is picked before rounding: 999,999,999 is below a billion, so it is divided by a
    // million and 999.999999 rounds to 1000.0M instead of moving up to $1.0B.
    QTest::newRow("999,999,999 rounds after dividing") << 999999999.0 << "$1000.0M";
    QTest::newRow("1,000,000") << 1e6 << "$1.0M";
    QTest::newRow("-2,000,000") << -2e6 << "$-2.0M";
    QTest::newRow("999,999") << 999999.0 << "$999999";
    // The same rule applies one unit lower: the value is under a million, so it is rounded as a
    // whole number and gets no M.
    QTest::newRow("999,999.5 stays below M") << 999999.5 << "$1000000";
    QTest::newRow("12.6") << 12.6 << "$13";
    QTest::newRow("tie 0.5") << 0.5 << "$1";
    QTest::newRow("tie -2.5") << -2.5 << "$-3";
    // 1.25 is exact in binary, so this is a true tie at one decimal.
    QTest::newRow("tie 1.25e6") << 1.25e6 << "$1.3M";
    QTest::newRow("-0.4 no sign") << -0.4 << "$0";
    QTest::newRow("0") << 0.0 << "$0";
    // The dollar sign stays in front of the placeholder, while fmtComma returns the bare dashes.
    QTest::newRow("NaN") << kNaN << "$--";
    QTest::newRow("inf") << kInf << "$--";
    QTest::newRow("-inf") << -kInf << "$--";
  }
  void usdCompact() {
    QFETCH(double, x);
    QFETCH(QString, expected);
    QCOMPARE(ZrDataFmt::fmtUsdCompact(x), expected);
  }

  void comma_data() {
    QTest::addColumn<double>("x");
    QTest::addColumn<QString>("expected");
    QTest::newRow("1000") << 1000.0 << "1,000.00";
    QTest::newRow("100000") << 100000.0 << "100,000.00";
    QTest::newRow("123456789") << 123456789.0 << "123,456,789.00";
    QTest::newRow("1234567.891") << 1234567.891 << "1,234,567.89";
    // Rounding has to come before grouping, because the carry adds a seventh digit and with it a
    // second comma.
    QTest::newRow("999999.999 carries") << 999999.999 << "1,000,000.00";
    QTest::newRow("tie 1000.125") << 1000.125 << "1,000.13";
    QTest::newRow("negative") << -1234.5 << "-1,234.50";
    QTest::newRow("NaN") << kNaN << "--";
    QTest::newRow("inf") << kInf << "--";
  }
  void comma() {
    QFETCH(double, x);
    QFETCH(QString, expected);
    QCOMPARE(ZrDataFmt::fmtComma(x), expected);
  }

  void shortAddr_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("expected");
    // Texts longer than 10 characters keep their first six and last four. At 11 the result is
    // longer than the input, 13 characters, yet the rule still applies.
    QTest::newRow("11 characters") << "abcdefghijk" << "abcdef...hijk";
    QTest::newRow("wallet") << "0x8f3Cf7ad23Cd3CaDbD9735AFf958023239c6A063" << "0x8f3C...A063";
    // Six and four already cover all ten characters, so there is nothing to leave out.
    QTest::newRow("10 characters unchanged") << "abcdefghij" << "abcdefghij";
    QTest::newRow("1 character") << "a" << "a";
    // The expected text comes from the same translation lookup, so the row holds in whichever
    // language is active. zr:: is needed because QObject has a tr of its own.
    QTest::newRow("empty") << "" << zr::tr("whale_anon");
  }
  void shortAddr() {
    QFETCH(QString, address);
    QFETCH(QString, expected);
    QCOMPARE(ZrDataFmt::shortAddr(address), expected);
  }

  // The value column is a QVariant so that one table can hold integers, doubles, texts and JSON
  // values. Counts are written as qint64(5) because a streamed type must match its column.
  void relTime_data() {
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<qint64>("now");
    QTest::addColumn<QString>("key");
    QTest::addColumn<qint64>("n");

    const qint64 fiveMinAgoMs = kNow - 5 * kMin;
    // The division drops 345 ms, which makes the age 300.345 s: still five whole minutes.
    const qint64 fiveMinAgoS = fiveMinAgoMs / 1000;
    QTest::newRow("seconds") << QVariant(fiveMinAgoS) << kNow << "time_minutes_ago" << qint64(5);
    QTest::newRow("milliseconds") << QVariant(fiveMinAgoMs) << kNow << "time_minutes_ago" << qint64(5);
    QTest::newRow("1,700,000,000 is seconds")
        << QVariant(qint64(1'700'000'000)) << qint64(1'700'000'000'000LL + 2 * kHour)
        << "time_hours_ago" << qint64(2);
    QTest::newRow("1,700,000,000,000 is milliseconds")
        << QVariant(qint64(1'700'000'000'000LL)) << qint64(1'700'000'000'000LL + 2 * kHour)
        << "time_hours_ago" << qint64(2);
    // 1e11 read as seconds lies thousands of years ahead; 1e11 + 1 as
    // milliseconds lies three days back.
    const qint64 boundaryNow = 100'000'000'001LL + 3 * kDay;
    // Taken as milliseconds this value would be three days old, so the row fails if the boundary
    // moves down by one.
    QTest::newRow("100,000,000,000 is seconds")
        << QVariant(qint64(100'000'000'000LL)) << boundaryNow << "time_just_now" << qint64(0);
    // Taken as seconds this value would lie in the future and read as just now, so the row fails
    // if the boundary moves up by one.
    QTest::newRow("100,000,000,001 is milliseconds")
        << QVariant(qint64(100'000'000'001LL)) << boundaryNow << "time_days_ago" << qint64(3);

    QTest::newRow("59 s ago") << QVariant(kNow - 59'000) << kNow << "time_just_now" << qint64(0);
    // Exactly 60,000 ms already counts as a minute; the limits belong to the larger unit, as the
    // 24 h row shows for days.
    QTest::newRow("60 s ago") << QVariant(kNow - kMin) << kNow << "time_minutes_ago" << qint64(1);
    // 3,599,000 ms is 59.98 minutes; counts are cut down, not rounded, or this would show 60
    // minutes.
    QTest::newRow("59 min 59 s") << QVariant(kNow - kHour + 1000) << kNow << "time_minutes_ago" << qint64(59);
    QTest::newRow("61 min") << QVariant(kNow - 61 * kMin) << kNow << "time_hours_ago" << qint64(1);
    QTest::newRow("23 h 59 min") << QVariant(kNow - kDay + kMin) << kNow << "time_hours_ago" << qint64(23);
    QTest::newRow("24 h") << QVariant(kNow - kDay) << kNow << "time_days_ago" << qint64(1);
    QTest::newRow("10 days") << QVariant(kNow - 10 * kDay - 5 * kHour) << kNow << "time_days_ago" << qint64(10);
    QTest::newRow("future") << QVariant(kNow + 10 * kMin) << kNow << "time_just_now" << qint64(0);
    // Zero and negative values count as no time given. Taken literally, 0 would be 19,675 days
    // ago.
    QTest::newRow("0") << QVariant(0) << kNow << "time_just_now" << qint64(0);
    QTest::newRow("negative") << QVariant(-5) << kNow << "time_just_now" << qint64(0);

    // Numbers are truncated; texts must hold an integer.
    // 60.3 s back once truncated; rounding up would make it 59.3 s.
    const double secs = double((kNow - kMin) / 1000) + 0.9;
    // Keeping the fraction would fail too: it puts the time 59.4 s back, which is under a minute.
    QTest::newRow("double truncated") << QVariant(secs) << kNow << "time_minutes_ago" << qint64(1);
    QTest::newRow("integer text") << QVariant(QString::number(kNow - 7 * kMin)) << kNow
                                  << "time_minutes_ago" << qint64(7);
    QTest::newRow("decimal text fails") << QVariant(QStringLiteral("1700000000.5")) << kNow
                                        << "time_just_now" << qint64(0);
    QTest::newRow("abc") << QVariant(QStringLiteral("abc")) << kNow << "time_just_now" << qint64(0);
    // fromValue leaves the QJsonValue wrapped inside the QVariant, so the formatter has to unpack
    // it. A double holds milliseconds of this size exactly.
    QTest::newRow("JSON number") << QVariant::fromValue(QJsonValue(double(kNow - 2 * kDay))) << kNow
                                 << "time_days_ago" << qint64(2);
    // The text holds seconds, so the choice between seconds and milliseconds must also work on
    // numbers read from JSON text.
    QTest::newRow("JSON text") << QVariant::fromValue(QJsonValue(QString::number((kNow - 4 * kMin) / 1000)))
                               << kNow << "time_minutes_ago" << qint64(4);
    QTest::newRow("NaN") << QVariant(kNaN) << kNow << "time_just_now" << qint64(0);
    QTest::newRow("inf") << QVariant(kInf) << kNow << "time_just_now" << qint64(0);
    // A default QVariant holds no value at all and is treated like an unreadable one.
    QTest::newRow("null") << QVariant() << kNow << "time_just_now" << qint64(0);
  }
  void relTime() {
    QFETCH(QVariant, value);
    QFETCH(qint64, now);
    QFETCH(QString, key);
    QFETCH(qint64, n);
    const ZrDataFmt::RelTime parts = ZrDataFmt::relTimeParts(value, now);
    QCOMPARE(parts.key, key);
    QCOMPARE(parts.n, n);
    // This ties the finished text to the parts checked above: the translation of the key with {n}
    // replaced by the count. A translation without {n} stays as it is.
    QCOMPARE(ZrDataFmt::relTime(value, now),
             zr::tr(key).replace(QStringLiteral("{n}"), QString::number(n)));
  }

  // Without a given now the current clock is used.
  void relTimeUsesTheClock() {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // The value is derived from the same now that is passed in, so the age is three hours plus
    // less than a second.
    QCOMPARE(ZrDataFmt::relTimeParts(now / 1000 - 3 * 3600, now).key, QStringLiteral("time_hours_ago"));
    // This call reads the clock itself, a little later than now. The extra 30 seconds keep the age
    // clear of the three-hour limit, and the count stays 3 unless almost an hour passes.
    QCOMPARE(ZrDataFmt::relTime(QVariant(now / 1000 - 3 * 3600 - 30)),
             zr::tr("time_hours_ago").replace(QStringLiteral("{n}"), QStringLiteral("3")));
  }
};

QTEST_GUILESS_MAIN(TestFormatMarket)
#include "test_format_market.moc"
