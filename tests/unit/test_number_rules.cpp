// The one lenient number reader and the plain-decimal rules every figure of
// the app goes through: numbers and numeric texts in, the caller's default
// for anything else; text out in plain decimals, never an exponent, ties
// away from zero; the compact turnover and signed-percent forms and the
// funding-rate scale the market screens share.
#include "core/format.h"
#include "core/json_number.h"
#include "core/json_reader.h"
#include "core/zr_data_fmt.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

#include <cmath>
#include <limits>

using namespace zr;

namespace {
// Runs tables of inputs through the number reader and the decimal formatters and compares the
// results with literal expectations. The reading half wraps a JSON value in a small document and
// sends it through several Qt and JsonNode forms, which must agree. The writing half checks
// rounding, sign and non-finite handling, first in the general formatters and then in the
// ZrDataFmt forms built for market figures. The rows share no state, so their order does not
// matter.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// Must stay a finite value that no row expects as a real reading: reader() takes expected != kNone
// to mean that a number was found, which NaN would always satisfy.
constexpr double kNone = -777;  // the default the tests pass
}  // namespace

class TestNumberRules : public QObject {
  Q_OBJECT

 private slots:
  // ---- reading ---------------------------------------------------------------------

  // The same value given as JSON text reads alike through QJsonValue,
  // JsonNode (received order) and QVariant.
  void reader_data() {
    QTest::addColumn<QByteArray>("json");  // the value inside {"v": ...}; empty: missing
    QTest::addColumn<double>("expected");
    QTest::newRow("number") << QByteArray("12.5") << 12.5;
    QTest::newRow("negative number") << QByteArray("-0.0004") << -0.0004;
    QTest::newRow("tiny number") << QByteArray("1.23e-05") << 1.23e-05;
    QTest::newRow("huge number") << QByteArray("1e300") << 1e300;
    // QCOMPARE treats 0.0 and -0.0 as equal, so this row accepts a zero of either sign.
    QTest::newRow("negative zero") << QByteArray("-0.0") << 0.0;
    QTest::newRow("text") << QByteArray(R"("65000.1")") << 65000.1;
    // In a raw literal the \t stays a backslash and a t; the JSON parser turns it into a tab, so
    // the reader has to trim both a space and a tab.
    QTest::newRow("text with blanks") << QByteArray(R"(" 7.25\t")") << 7.25;
    QTest::newRow("text with plus") << QByteArray(R"("+3")") << 3.0;
    QTest::newRow("text 1e-5") << QByteArray(R"("1e-5")") << 1e-5;
    QTest::newRow("text .5") << QByteArray(R"(".5")") << 0.5;
    QTest::newRow("text NaN") << QByteArray(R"("NaN")") << kNone;
    QTest::newRow("text nan") << QByteArray(R"("nan")") << kNone;
    QTest::newRow("text Infinity") << QByteArray(R"("Infinity")") << kNone;
    QTest::newRow("text -inf") << QByteArray(R"("-inf")") << kNone;
    // 1e999 is beyond the double range, which ends near 1.8e308, and must give the default rather
    // than infinity.
    QTest::newRow("text overflow") << QByteArray(R"("1e999")") << kNone;
    QTest::newRow("text inner blank") << QByteArray(R"("1 000")") << kNone;
    QTest::newRow("text grouped") << QByteArray(R"("1,000")") << kNone;
    QTest::newRow("text hex") << QByteArray(R"("0x10")") << kNone;
    QTest::newRow("text two signs") << QByteArray(R"("+-1")") << kNone;
    QTest::newRow("text blank") << QByteArray(R"("   ")") << kNone;
    QTest::newRow("text word") << QByteArray(R"("abc")") << kNone;
    QTest::newRow("text full-width digits") << QByteArray(R"("１２")") << kNone;
    QTest::newRow("null") << QByteArray("null") << kNone;
    QTest::newRow("missing") << QByteArray() << kNone;
    QTest::newRow("true") << QByteArray("true") << kNone;
    QTest::newRow("list") << QByteArray("[3]") << kNone;
    // The inner object has a "v" of its own, so a reader that looked inside would wrongly find 3.
    QTest::newRow("object") << QByteArray(R"({"v":3})") << kNone;
  }
  void reader() {
    QFETCH(QByteArray, json);
    QFETCH(double, expected);
    // 12.5 becomes {"v":12.5}, while the empty entry becomes {}, where the lookup of "v" finds
    // nothing.
    const QByteArray doc = json.isEmpty() ? QByteArray("{}") : "{\"v\":" + json + "}";
    const std::optional<JsonNode> node = JsonNode::parse(doc);
    QVERIFY(node);
    const JsonNode v = (*node)["v"];
    const QJsonValue q = v.toQt();
    QCOMPARE(numberOr(v, kNone), expected);
    QCOMPARE(numberOr(q, kNone), expected);
    // toVariant() unwraps the JSON value into a plain Qt type, while fromValue() on the next line
    // stores the QJsonValue itself in the variant. The reader has to recognise both.
    QCOMPARE(numberOr(q.toVariant(), kNone), expected);
    QCOMPARE(numberOr(QVariant::fromValue(q), kNone), expected);
    QCOMPARE(readNumber(v).has_value(), expected != kNone);
    // The plain string overload is compared for text rows only, since the other kinds have no text
    // to pass.
    if (v.isString()) QCOMPARE(numberOr(v.toString(), kNone), expected);
  }

  void readerVariantKinds() {
    QCOMPARE(numberOr(QVariant(42), kNone), 42.0);
    // 2^53 is 9007199254740992, which a double holds exactly, so the conversion from a 64-bit
    // integer loses nothing here.
    QCOMPARE(numberOr(QVariant(qint64(1) << 53), kNone), 9007199254740992.0);
    QCOMPARE(numberOr(QVariant(kNaN), kNone), kNone);
    QCOMPARE(numberOr(QVariant(-kInf), kNone), kNone);
    QCOMPARE(numberOr(QVariant(true), kNone), kNone);
    QCOMPARE(numberOr(QVariant(), kNone), kNone);
    QCOMPARE(numberOr(QVariant(QByteArray(" 2.5 ")), kNone), 2.5);
    // A non-finite number given directly is refused too.
    QCOMPARE(numberOr(QJsonValue(kInf), kNone), kNone);
  }

  // ---- writing ---------------------------------------------------------------------

  void significantDigits_data() {
    QTest::addColumn<double>("x");
    QTest::addColumn<int>("digits");
    QTest::addColumn<QString>("expected");
    // The first significant digit sits at the fifth decimal, so four digits end at the eighth:
    // 1.23456e-05 rounds to 1.235e-05.
    QTest::newRow("tiny") << 0.0000123456 << 4 << "0.00001235";
    QTest::newRow("tinier") << 1.234e-12 << 4 << "0.000000000001234";
    QTest::newRow("negative tiny") << -0.00000123 << 3 << "-0.00000123";
    QTest::newRow("trailing zeros trimmed") << 0.5 << 4 << "0.5";
    QTest::newRow("whole") << 65000.0 << 4 << "65000";
    // Digits before the point are rounded as well: four digits of 123456.7 are 1235, and zeros
    // fill the places that were dropped.
    QTest::newRow("huge rounds to digits") << 123456.7 << 4 << "123500";
    QTest::newRow("very huge") << 1e22 << 3 << "10000000000000000000000";
    // Rounding to four digits carries 9.9996 up to 10.00, and trimming the zeros leaves 10 without
    // a trailing point.
    QTest::newRow("carry into a new digit") << 9.9996 << 4 << "10";
    // 0.125 is exact in binary, so this is a true tie; rounding half to even would give 0.12.
    QTest::newRow("exact tie away from zero") << 0.125 << 2 << "0.13";
    QTest::newRow("negative tie") << -2.5 << 1 << "-3";
    QTest::newRow("zero") << 0.0 << 4 << "0";
    QTest::newRow("negative zero") << -0.0 << 4 << "0";
    // A digit count of 0 is raised to 1, so 0.0456 keeps its leading 4, rounded up to 5.
    QTest::newRow("at least one digit") << 0.0456 << 0 << "0.05";
    QTest::newRow("NaN") << kNaN << 4 << "NaN";
    QTest::newRow("Infinity") << kInf << 4 << "Infinity";
  }
  void significantDigits() {
    QFETCH(double, x);
    QFETCH(int, digits);
    QFETCH(QString, expected);
    // The zr:: prefix is needed because this slot has the same name and would hide the function
    // under test.
    QCOMPARE(zr::significantDigits(x, digits), expected);
  }

  void significantDecimals_data() {
    QTest::addColumn<double>("x");
    QTest::addColumn<int>("digits");
    QTest::addColumn<int>("expected");
    // The result is the number of decimals needed to show that many significant digits. 0.5 starts
    // at the first decimal, so four digits need 4; 12.5 has two digits before the point, which
    // leaves 2; 65000 has more than four, and the count stops at 0 instead of going negative.
    QTest::newRow("0.5 / 4") << 0.5 << 4 << 4;
    QTest::newRow("0.0000123456 / 4") << 0.0000123456 << 4 << 8;
    QTest::newRow("65000 / 4") << 65000.0 << 4 << 0;
    QTest::newRow("12.5 / 4") << 12.5 << 4 << 2;
    QTest::newRow("negative") << -0.003 << 2 << 4;
    QTest::newRow("zero") << 0.0 << 4 << 0;
    QTest::newRow("NaN") << kNaN << 4 << 0;
  }
  void significantDecimals() {
    QFETCH(double, x);
    QFETCH(int, digits);
    QFETCH(int, expected);
    QCOMPARE(zr::significantDecimals(x, digits), expected);
  }

  void plainNumber_data() {
    QTest::addColumn<double>("x");
    QTest::addColumn<QString>("expected");
    QTest::newRow("1e-05") << 1e-05 << "0.00001";
    QTest::newRow("1.23e-05") << 1.23e-05 << "0.0000123";
    QTest::newRow("1e-5 negative") << -1e-05 << "-0.00001";
    QTest::newRow("whole") << 25.0 << "25";
    QTest::newRow("1e21") << 1e21 << "1000000000000000000000";
    // The double nearest 0.1 is not exactly 0.1; the text uses the fewest digits that read back to
    // the same double.
    QTest::newRow("0.1 shortest") << 0.1 << "0.1";
    QTest::newRow("negative zero") << -0.0 << "0";
    QTest::newRow("NaN") << kNaN << "NaN";
    QTest::newRow("-Infinity") << -kInf << "-Infinity";
  }
  void plainNumber() {
    QFETCH(double, x);
    QFETCH(QString, expected);
    QCOMPARE(zr::plainNumber(x), expected);
  }

  // Fixed decimals for every size the back-end can send: no exponent.
  void fixedDecimalsNeverExponent_data() {
    QTest::addColumn<double>("x");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("expected");
    QTest::newRow("tiny at 10") << 1.234e-9 << 10 << "0.0000000012";
    QTest::newRow("tiny at 2") << 1e-9 << 2 << "0.00";
    // The sign follows the rounded digits, so a negative value that rounds to zero loses its
    // minus.
    QTest::newRow("negative tiny at 2: no sign") << -1e-9 << 2 << "0.00";
    QTest::newRow("1e20") << 1e20 << 0 << "100000000000000000000";
    // 0.0078125 is 2^-7 and exact in binary, a true tie at six decimals; half to even would give
    // 0.007812.
    QTest::newRow("tie 0.0078125 at 6") << 0.0078125 << 6 << "0.007813";
  }
  void fixedDecimalsNeverExponent() {
    QFETCH(double, x);
    QFETCH(int, decimals);
    QFETCH(QString, expected);
    QCOMPARE(fixedDecimals(x, decimals), expected);
  }

  // ---- the market screens' shared forms ---------------------------------------------

  void turnover_data() {
    QTest::addColumn<double>("usd");
    QTest::addColumn<QString>("expected");
    QTest::newRow("billions") << 8.2e9 << "$8.2B";
    // Billions keep one decimal, and the exact tie 1.25 goes up to 1.3. Millions and thousands are
    // shown whole, so 12.4 million becomes $12M.
    QTest::newRow("billion tie") << 1.25e9 << "$1.3B";
    QTest::newRow("millions") << 12.4e6 << "$12M";
    QTest::newRow("thousands") << 950e3 << "$950K";
    QTest::newRow("dollars") << 12.0 << "$12";
    QTest::newRow("zero") << 0.0 << "$0";
    QTest::newRow("NaN") << kNaN << "--";
    QTest::newRow("Infinity") << kInf << "--";
  }
  void turnover() {
    QFETCH(double, usd);
    QFETCH(QString, expected);
    QCOMPARE(ZrDataFmt::fmtTurnover(usd), expected);
  }

  void turnoverUsd() {
    // 121932 coins at 67000 are about 8.2 billion dollars.
    QCOMPARE(ZrDataFmt::fmtTurnover(ZrDataFmt::turnoverUsd(121932, 67000)), QStringLiteral("$8.2B"));
    QVERIFY(std::isnan(ZrDataFmt::turnoverUsd(kNaN, 1)));
    // A bare product of 1 and infinity would be infinity; the function returns NaN for it, which
    // fmtTurnover shows as "--".
    QVERIFY(std::isnan(ZrDataFmt::turnoverUsd(1, kInf)));
  }

  void signedPct_data() {
    QTest::addColumn<double>("pct");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("expected");
    QTest::newRow("positive") << 1.234 << 2 << "+1.23%";
    QTest::newRow("zero") << 0.0 << 4 << "+0.0000%";
    QTest::newRow("negative") << -0.04 << 4 << "-0.0400%";
    // The plus or minus is chosen after rounding: -0.00001 at four decimals is 0.0000, which
    // counts as positive.
    QTest::newRow("negative rounding to zero") << -0.00001 << 4 << "+0.0000%";
    QTest::newRow("negative zero") << -0.0 << 2 << "+0.00%";
    QTest::newRow("tie away from zero") << -0.125 << 2 << "-0.13%";
    QTest::newRow("tiny keeps plain decimals") << 1e-7 << 3 << "+0.000%";
    QTest::newRow("NaN") << kNaN << 2 << "--";
  }
  void signedPct() {
    QFETCH(double, pct);
    QFETCH(int, decimals);
    QFETCH(QString, expected);
    QCOMPARE(ZrDataFmt::fmtSignedPct(pct, decimals), expected);
  }

  void fundingPct_data() {
    QTest::addColumn<double>("rate");
    QTest::addColumn<double>("pct");
    // A rate this small is read as a fraction and multiplied by 100, while 0.0078 is taken as a
    // percentage already and kept. The limit value 0.001 belongs to the kept side.
    QTest::newRow("fraction") << 0.0001 << 0.01;
    QTest::newRow("negative fraction") << -0.0004 << -0.04;
    QTest::newRow("already percent") << 0.0078 << 0.0078;
    QTest::newRow("boundary 0.001 kept") << 0.001 << 0.001;
    QTest::newRow("zero") << 0.0 << 0.0;
  }
  void fundingPct() {
    QFETCH(double, rate);
    QFETCH(double, pct);
    // QCOMPARE on doubles allows a tiny relative difference, so rounding in the multiplication by
    // 100 does not fail a row.
    QCOMPARE(ZrDataFmt::fundingPct(rate), pct);
  }
};

QTEST_MAIN(TestNumberRules)
#include "test_number_rules.moc"
