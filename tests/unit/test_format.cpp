// Prices and quantities: decimals by magnitude, grouping, trimming, and the
// rounding of halfway cases away from zero.
#include "core/format.h"

#include <QtTest>

#include <limits>

using namespace zr;

namespace {
// NaN differs even from itself, so the rows built on it check the formatted text and never the
// number.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
}  // namespace

// Qt Test runs each slot ending in _data first to fill a table, then runs the slot of the same
// name once per row. A new row must stream its values in column order and with the exact column
// types: 3.0 for a double, 0 for an int.
class TestFormat : public QObject {
  Q_OBJECT

 private slots:
  void fixedDecimals_data() {
    QTest::addColumn<double>("x");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("expected");
    // Exact binary ties go away from zero (printf would give 2, 0.12, -0.12).
    QTest::newRow("tie 2.5 -> 3") << 2.5 << 0 << "3";
    QTest::newRow("tie -2.5 -> -3") << -2.5 << 0 << "-3";
    QTest::newRow("tie 0.5 -> 1") << 0.5 << 0 << "1";
    // 0.125 is 1/8 and is stored exactly, so at two decimals it lies right between 0.12 and 0.13.
    QTest::newRow("tie 0.125") << 0.125 << 2 << "0.13";
    QTest::newRow("tie -0.125") << -0.125 << 2 << "-0.13";
    // 0.0078125 is 2 to the power -7, also exact. Its seventh decimal is the 5, so six decimals
    // make a true tie.
    QTest::newRow("tie 0.0078125 at 6") << 0.0078125 << 6 << "0.007813";
    // 1.005 is stored a little below the tie.
    QTest::newRow("below tie 1.005") << 1.005 << 2 << "1.00";
    QTest::newRow("pads zeros") << 3.0 << 4 << "3.0000";
    // The sign has to be judged after rounding: -0.004 becomes zero at two decimals, and printf
    // would still print -0.00.
    QTest::newRow("negative rounds to zero: no sign") << -0.004 << 2 << "0.00";
    QTest::newRow("negative zero") << -0.0 << 1 << "0.0";
    // Values that are not finite become words, and the number of decimals plays no part.
    QTest::newRow("NaN") << kNaN << 2 << "NaN";
    QTest::newRow("inf") << kInf << 2 << "Infinity";
    QTest::newRow("-inf") << -kInf << 2 << "-Infinity";
  }
  void fixedDecimals() {
    QFETCH(double, x);
    QFETCH(int, decimals);
    QFETCH(QString, expected);
    // The zr:: prefix is needed because the slot has the same name and would hide the function
    // under test.
    QCOMPARE(zr::fixedDecimals(x, decimals), expected);
  }

  void trimAndGroup_data() {
    QTest::addColumn<QString>("fixed");
    QTest::addColumn<QString>("trimmed");
    QTest::addColumn<QString>("grouped");
    // Both results come from the same fixed text and are not chained, so grouping keeps the zeros
    // that trimming drops.
    QTest::newRow("zeros and point") << "1000.00" << "1000" << "1,000.00";
    QTest::newRow("some zeros") << "250.10" << "250.1" << "250.10";
    // Without a decimal point the ending zeros are part of the number; trimming them would turn
    // 1200 into 12.
    QTest::newRow("no point left alone") << "1200" << "1200" << "1,200";
    QTest::newRow("negative") << "-1234567.80" << "-1234567.8" << "-1,234,567.80";
    // The minus sign must not count as a digit, or three digits would come out as -,123.45.
    QTest::newRow("three digits") << "-123.45" << "-123.45" << "-123.45";
    QTest::newRow("six digits") << "123456.00" << "123456" << "123,456.00";
  }
  void trimAndGroup() {
    QFETCH(QString, fixed);
    QFETCH(QString, trimmed);
    QFETCH(QString, grouped);
    QCOMPARE(zr::trimZeros(fixed), trimmed);
    QCOMPARE(zr::groupThousands(fixed), grouped);
  }

  // The rows fix a ladder by magnitude: two decimals with grouping and no trimming from 1000 up,
  // two trimmed decimals in the hundreds, four trimmed from 0.01 up, and more for smaller values.
  void price_data() {
    QTest::addColumn<double>("x");
    QTest::addColumn<bool>("dollar");
    QTest::addColumn<QString>("expected");
    QTest::newRow("1234.5") << 1234.5 << false << "1,234.50";
    QTest::newRow("1234567.891") << 1234567.891 << false << "1,234,567.89";
    QTest::newRow("-123456.7") << -123456.7 << false << "-123,456.70";
    QTest::newRow("-1234.5") << -1234.5 << false << "-1,234.50";
    QTest::newRow("1000 exactly") << 1000.0 << false << "1,000.00";
    // The rung is chosen from the raw value. 999.999 is below 1000, so it is rounded to 1000.00
    // and trimmed to 1000, without the comma that 1000 exactly gets.
    QTest::newRow("999.999 compares unrounded") << 999.999 << false << "1000";
    QTest::newRow("250.1") << 250.1 << false << "250.1";
    QTest::newRow("100") << 100.0 << false << "100";
    QTest::newRow("12.34567") << 12.34567 << false << "12.3457";
    QTest::newRow("0.5") << 0.5 << false << "0.5";
    QTest::newRow("0.012345") << 0.012345 << false << "0.0123";
    QTest::newRow("0.00123456") << 0.00123456 << false << "0.001235";
    QTest::newRow("0.0001") << 0.0001 << false << "0.0001";
    QTest::newRow("0.00001234") << 0.00001234 << false << "0.00001234";
    // Below 10 decimals: 4 significant digits, still plain decimals.
    QTest::newRow("1.234e-12") << 1.234e-12 << false << "0.000000000001234";
    QTest::newRow("-1.234e-12") << -1.234e-12 << false << "-0.000000000001234";
    // The single digit sits at the eleventh decimal; the zeros that four significant digits would
    // add after it are trimmed.
    QTest::newRow("4e-11 below 10 decimals") << 4e-11 << false << "0.00000000004";
    QTest::newRow("-0.5") << -0.5 << false << "-0.5";
    // Ties away from zero.
    QTest::newRow("tie 100.125") << 100.125 << false << "100.13";
    QTest::newRow("tie -100.125") << -100.125 << false << "-100.13";
    QTest::newRow("tie 1000.125") << 1000.125 << false << "1,000.13";
    // With four decimals 1.125 is no tie at all, whereas fmtQty rounds the same value to 1.13.
    QTest::newRow("1.125 keeps four decimals") << 1.125 << false << "1.125";
    QTest::newRow("tie 0.03125") << 0.03125 << false << "0.0313";
    QTest::newRow("zero") << 0.0 << false << "0";
    QTest::newRow("negative zero") << -0.0 << false << "0";
    // Prices show a placeholder for values that are not finite, unlike fixedDecimals and fmtQty,
    // which spell them out.
    QTest::newRow("NaN") << kNaN << false << "--";
    QTest::newRow("inf") << kInf << false << "--";
    QTest::newRow("-inf") << -kInf << false << "--";
    QTest::newRow("$ zero") << 0.0 << true << "$0";
    QTest::newRow("$ NaN") << kNaN << true << "$--";
    QTest::newRow("$ 1234.5") << 1234.5 << true << "$1,234.50";
    // The dollar sign goes in front of the finished text, so it comes before the minus.
    QTest::newRow("$ -0.5") << -0.5 << true << "$-0.5";
  }
  void price() {
    QFETCH(double, x);
    QFETCH(bool, dollar);
    QFETCH(QString, expected);
    QCOMPARE(fmtPrice(x, dollar), expected);
  }

  // Quantities are not grouped and keep their padding zeros at two decimals (from 1 up) and four
  // (from 0.01 up). Below that they get six decimals, and there the zeros are trimmed.
  void qty_data() {
    QTest::addColumn<double>("x");
    QTest::addColumn<QString>("expected");
    QTest::newRow("1234.5 no grouping") << 1234.5 << "1234.50";
    QTest::newRow("1") << 1.0 << "1.00";
    QTest::newRow("0.5") << 0.5 << "0.5000";
    QTest::newRow("0.01") << 0.01 << "0.0100";
    QTest::newRow("0.001234") << 0.001234 << "0.001234";
    // Six decimals leave 0.000000, which trimming reduces to a plain 0; the negative twin must
    // lose its sign as well.
    QTest::newRow("0.0000001 too small") << 0.0000001 << "0";
    QTest::newRow("-0.0000001 too small, no sign") << -0.0000001 << "0";
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("-2.5") << -2.5 << "-2.50";
    QTest::newRow("-0.05") << -0.05 << "-0.0500";
    // Six decimals give -0.001230, and trimming removes the last zero.
    QTest::newRow("-0.00123") << -0.00123 << "-0.00123";
    QTest::newRow("tie 1.125") << 1.125 << "1.13";
    QTest::newRow("tie -1.125") << -1.125 << "-1.13";
    QTest::newRow("tie 0.03125") << 0.03125 << "0.0313";
    QTest::newRow("tie 0.0078125") << 0.0078125 << "0.007813";
    QTest::newRow("NaN") << kNaN << "NaN";
    QTest::newRow("inf") << kInf << "Infinity";
    QTest::newRow("-inf") << -kInf << "-Infinity";
  }
  void qty() {
    QFETCH(double, x);
    QFETCH(QString, expected);
    QCOMPARE(fmtQty(x), expected);
  }
};

// The guiless main needs no display. The moc file is included below because the Q_OBJECT class is
// defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestFormat)
#include "test_format.moc"
