// The small shared helpers every area reads through: texts with named values,
// JSON values as text, the first list of an answer, ids, the Chinese large
// units, the amount rule, safe file names, failure texts and number
// variants. Each table pins the cases where the areas' former copies gave
// different results, so every caller keeps its own through the rule it names.
#include "core/file_name.h"
#include "core/format.h"
#include "core/iso_time.h"
#include "core/json_number.h"
#include "core/json_text.h"
#include "core/money_text.h"
#include "core/tr.h"
#include "services/net/api.h"
#include "services/net/error_text.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <cmath>
#include <limits>
#include <stdexcept>

using namespace zr;

namespace {

// Turns the text in a row's "rule" column into the rule itself. "default" has no branch and takes
// the value-initialized rule at the end, as would any other unlisted name, so a new rule needs its
// branch here before a row can name it.
JsonTextRule ruleNamed(const QString& name) {
  if (name == QLatin1String("field")) return JsonTextRule::field();
  if (name == QLatin1String("scalar")) return JsonTextRule::scalar();
  // Built member by member: absent values and nested lists or maps read as empty text, and whole
  // numbers keep every digit. Members not listed keep their defaults.
  if (name == QLatin1String("event"))
    return {.absentAsEmpty = true, .nestedAsEmpty = true, .allDigitsOfWholes = true};
  return {};
}

// The value under "v" of a small JSON text, both as Qt reads it and in
// received order.
QJsonValue qtValue(const QByteArray& json) { return QJsonDocument::fromJson(json).object().value("v"); }
// The parse result is dereferenced unchecked, so a row's JSON must be valid. The "missing" rows
// therefore pass {}, which parses and merely lacks "v".
JsonNode nodeValue(const QByteArray& json) { return (*JsonNode::parse(json))["v"]; }

// "saved" has no branch of its own; it is what any name other than the two tested here gives.
FileNameRule fileRuleNamed(const QString& name) {
  if (name == QLatin1String("shared")) return FileNameRule::shared();
  if (name == QLatin1String("uploaded")) return FileNameRule::uploaded();
  return FileNameRule::saved();
}

// "retry" takes the last return, like any name that isn't tested here.
ErrorWording wordingNamed(const QString& name) {
  if (name == QLatin1String("update")) return ErrorWording::updateFailed();
  if (name == QLatin1String("detailed")) return ErrorWording::detailedMessages();
  return ErrorWording::retryLater();
}

// Builds the failure as an exception pointer without throwing, which is the form errorText takes.
std::exception_ptr failureNamed(const QString& name) {
  if (name == QLatin1String("refused")) return std::make_exception_ptr(ApiException(400, "amount too small"));
  if (name == QLatin1String("network"))
    return std::make_exception_ptr(NetworkException(QNetworkReply::HostNotFoundError, "host not found"));
  if (name == QLatin1String("decode")) return std::make_exception_ptr(DecodeException("not JSON"));
  if (name == QLatin1String("timeout")) return std::make_exception_ptr(TimeoutException());
  if (name == QLatin1String("other")) return std::make_exception_ptr(std::runtime_error("disk full"));
  // An int can be thrown but isn't a std::exception, so it has no what() to show. The detailed
  // wording then has to fall back to a general text.
  if (name == QLatin1String("not an exception")) return std::make_exception_ptr(42);
  // "none" ends here with a null pointer. Rethrowing a null exception_ptr is undefined, so
  // errorText has to answer this case without rethrowing.
  return {};
}

}  // namespace

// QtTest runs each slot once for every row of the slot with the same name plus "_data", and QFETCH
// finds a column by its name and exact type. Many slots share the name of the helper they test.
// Inside the class the slot hides that helper, so the calls need the zr:: prefix.
class TestCoreHelpers : public QObject {
  Q_OBJECT

 private slots:
  // Values are filled in one pass: withdraw's former copy replaced name by
  // name, so a value holding a later "{name}" was filled in again.
  void fillNamed_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("each name") << "{n} of {total}" << "3 of 7";
    QTest::newRow("a name twice") << "{n}/{n}" << "3/3";
    QTest::newRow("unknown name stays") << "{n} {who}" << "3 {who}";
    // {name} gives the text "{total}", which must stay as it is, while the {total} of the original
    // text becomes 7.
    QTest::newRow("value is not filled again") << "{name}: {total}" << "{total}: 7";
    // Without a closing brace the rest is ordinary text, but the complete {n} before it is still
    // filled.
    QTest::newRow("unclosed brace") << "{n} {total" << "3 {total";
    QTest::newRow("no names") << "plain" << "plain";
  }
  void fillNamed() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // All rows share these three values. The value of "name" looks like a placeholder on purpose,
    // to catch a second pass over filled text.
    QCOMPARE(zr::fillNamed(text, {{"n", "3"}, {"total", "7"}, {"name", "{total}"}}), expected);
  }

  void tWithLooksUpTheKey() {
    // zr::tr is written out because plain tr would find QObject's static tr in this class.
    QCOMPARE(t("net_error_retry"), zr::tr("net_error_retry"));
    // A key without a text comes back as the key itself, and the values are still filled into it:
    // {n} becomes 5.
    QCOMPARE(tWith("no_such_key_{n}", {{"n", "5"}}), QString("no_such_key_5"));
  }

  // The readers differed in what null, lists and maps and large whole
  // numbers read as; both kinds of JSON value read alike under one rule.
  void jsonValueText_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QString>("expected");
    QTest::newRow("text") << QByteArray(R"({"v": "BTC"})") << "scalar" << "BTC";
    QTest::newRow("whole number") << QByteArray(R"({"v": 12.0})") << "default" << "12";
    // Small fractions are written out in full, so 1e-7 becomes 0.0000001 and no exponent reaches
    // the reader.
    QTest::newRow("fraction, no exponent") << QByteArray(R"({"v": 1e-7})") << "field" << "0.0000001";
    // This is 10^15 + 1, still below 2^53, so a double holds it exactly and the last digit must
    // survive.
    QTest::newRow("whole above 1e15") << QByteArray(R"({"v": 1000000000000001})") << "default"
                                      << "1000000000000001";
    // The number is 2^60, which a double holds exactly. The shortest digits that read back as the
    // same double are 1152921504606847, and zeros fill the remaining places.
    QTest::newRow("whole above 2^53: shortest") << QByteArray(R"({"v": 1152921504606846976})") << "default"
                                                << "1152921504606847000";
    // The same 2^60 under allDigitsOfWholes gives its exact digits instead of the padded short
    // form.
    QTest::newRow("whole above 2^53: every digit") << QByteArray(R"({"v": 1152921504606846976})") << "event"
                                                   << "1152921504606846976";
    QTest::newRow("boolean") << QByteArray(R"({"v": false})") << "event" << "false";
    QTest::newRow("null as the word") << QByteArray(R"({"v": null})") << "default" << "null";
    QTest::newRow("null as nothing") << QByteArray(R"({"v": null})") << "field" << "";
    // An absent "v" reads like an explicit null: the word by default, and empty text where the
    // rule sets absent values to empty.
    QTest::newRow("missing as the word") << QByteArray(R"({})") << "default" << "null";
    QTest::newRow("missing as nothing") << QByteArray(R"({})") << "scalar" << "";
    // The nested value is written as compact JSON, so the blank after the comma is gone.
    QTest::newRow("list as JSON") << QByteArray(R"({"v": [1, "a"]})") << "field" << R"([1,"a"])";
    QTest::newRow("list as nothing") << QByteArray(R"({"v": [1, "a"]})") << "scalar" << "";
    QTest::newRow("map as nothing") << QByteArray(R"({"v": {"a": 1}})") << "event" << "";
  }
  void jsonValueText() {
    QFETCH(QByteArray, json);
    QFETCH(QString, rule);
    QFETCH(QString, expected);
    // Each row goes through both kinds of value with one expected text, so a change to one
    // overload that the other lacks fails here.
    QCOMPARE(zr::jsonValueText(qtValue(json), ruleNamed(rule)), expected);
    QCOMPARE(zr::jsonValueText(nodeValue(json), ruleNamed(rule)), expected);
  }

  void mapTextKeepsItsReceivedOrderOnlyFromANode() {
    const QByteArray json = R"({"v": {"b": 1, "a": 2}})";
    // QJsonObject keeps its keys sorted, so "a" comes first although "b" was received first.
    QCOMPARE(zr::jsonValueText(qtValue(json)), QString(R"({"a":2,"b":1})"));
    QCOMPARE(zr::jsonValueText(nodeValue(json)), QString(R"({"b":1,"a":2})"));
  }

  void firstList_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("size");
    QTest::newRow("a list itself") << QByteArray(R"({"v": [1, 2, 3]})") << 3;
    // "n" is no list and is passed over. "z" comes next with one entry; a reader going by sorted
    // keys would take "a" and give 2.
    QTest::newRow("first list member in received order") << QByteArray(R"({"v": {"n": 1, "z": [1], "a": [1, 2]}})")
                                                         << 1;
    // Only direct members are looked at. The list under "b" is one level too deep, so the answer
    // is empty.
    QTest::newRow("map without a list") << QByteArray(R"({"v": {"a": {"b": [1]}}})") << 0;
    QTest::newRow("text") << QByteArray(R"({"v": "x"})") << 0;
    QTest::newRow("missing") << QByteArray(R"({})") << 0;
  }
  void firstList() {
    QFETCH(QByteArray, json);
    QFETCH(int, size);
    // Only the node form is used, since a Qt object would already have lost the received order.
    QCOMPARE(zr::firstList(nodeValue(json)).size(), size);
  }

  // News interactions and market news read their times alike.
  void parseLocalIso_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("expected");
    // Built in the machine's own zone, so the row without a zone holds wherever the test runs.
    const QDateTime local(QDate(2024, 5, 1), QTime(8, 0), Qt::LocalTime);
    QTest::newRow("UTC") << "2024-05-01T08:00:00Z" << QDateTime(QDate(2024, 5, 1), QTime(8, 0), Qt::UTC);
    // The outer blanks are ignored and a blank may stand for the "T". 08:00 at +02:00 is 06:00
    // UTC, and .123456 is cut to 123 milliseconds.
    QTest::newRow("blank, long fraction, offset") << " 2024-05-01 08:00:00.123456+02:00 "
                                                  << QDateTime(QDate(2024, 5, 1), QTime(6, 0, 0, 123), Qt::UTC);
    QTest::newRow("no zone is local") << "2024-05-01 08:00:00" << local;
    QTest::newRow("no time") << "yesterday" << QDateTime();
  }
  void parseLocalIso() {
    QFETCH(QString, text);
    QFETCH(QDateTime, expected);
    const QDateTime got = zr::parseLocalIso(text);
    QCOMPARE(got.isValid(), expected.isValid());
    // An invalid time has no instant to compare, so such a row ends once both sides agree that it
    // is invalid.
    if (!expected.isValid()) return;
    // The result is in local time even when the text names UTC or an offset. The expected value
    // may be in UTC, so the next check compares the instants.
    QCOMPARE(got.timeSpec(), Qt::LocalTime);
    QCOMPARE(got.toMSecsSinceEpoch(), expected.toMSecsSinceEpoch());
  }

  // The chat's two copies cast any whole double, also one beyond 64 bits.
  void jsonId_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<qint64>("id");
    // Where this is false the id column is only a filler and isn't compared.
    QTest::addColumn<bool>("isId");
    QTest::newRow("whole") << QByteArray(R"({"v": 42})") << qint64(42) << true;
    QTest::newRow("negative") << QByteArray(R"({"v": -3})") << qint64(-3) << true;
    QTest::newRow("fraction") << QByteArray(R"({"v": 4.5})") << qint64(0) << false;
    // Digits inside a JSON text are not converted; only a JSON number can be an id.
    QTest::newRow("text") << QByteArray(R"({"v": "42"})") << qint64(0) << false;
    // 1e19 is whole but above the qint64 maximum of about 9.22e18. Casting such a double is
    // undefined, so the range has to be checked before the cast.
    QTest::newRow("beyond 64 bits") << QByteArray(R"({"v": 1e19})") << qint64(0) << false;
    QTest::newRow("missing") << QByteArray(R"({})") << qint64(0) << false;
  }
  void jsonId() {
    QFETCH(QByteArray, json);
    QFETCH(qint64, id);
    QFETCH(bool, isId);
    const std::optional<qint64> got = zr::jsonId(qtValue(json));
    QCOMPARE(got.has_value(), isId);
    // Reading an empty optional is undefined, so the id is compared only where one is expected.
    if (isId) QCOMPARE(*got, id);
  }

  // The screens' own rules: market overview and detail (2/1/2 decimals),
  // the liquidation board (decimals by the size of the figure), the whale
  // board (no decimals below 万, a negative amount stays plain).
  void usdWanYi_data() {
    QTest::addColumn<QString>("screen");
    QTest::addColumn<double>("x");
    QTest::addColumn<QString>("expected");
    // 亿 is 10^8 and 万 is 10^4: 123456789 / 10^8 = 1.2346, shown with two decimals as 1.23.
    QTest::newRow("market 亿") << "market" << 123456789.0 << "$1.23亿";
    QTest::newRow("market 万") << "market" << 12345.0 << "$1.2万";
    QTest::newRow("market plain") << "market" << 99.5 << "$99.50";
    // The size is judged without the sign, so -12345 still reaches 万. The minus stands after the
    // dollar sign.
    QTest::newRow("market negative 万") << "market" << -12345.0 << "$-1.2万";
    QTest::newRow("liquidation 亿, small figure") << "liquidation" << 123456789.0 << "$1.23亿";
    // 1234567890000 / 10^8 = 12345.68. A figure this large drops its decimals and rounds to 12346.
    QTest::newRow("liquidation 亿, large figure") << "liquidation" << 1234567890000.0 << "$12346亿";
    // 1500000 / 10^4 = 150, which gets one decimal under the by-size rule, while the 1.2345 of the
    // next row gets two.
    QTest::newRow("liquidation 万 from 100") << "liquidation" << 1500000.0 << "$150.0万";
    QTest::newRow("liquidation 万, small figure") << "liquidation" << 12345.0 << "$1.23万";
    QTest::newRow("liquidation negative 亿") << "liquidation" << -250000000.0 << "$-2.50亿";
    QTest::newRow("whale 亿") << "whale" << 123456789.0 << "$1.23亿";
    QTest::newRow("whale 万") << "whale" << 12345.0 << "$1.2万";
    // With no decimals 99.5 is rounded, not cut, and gives 100.
    QTest::newRow("whale plain, no decimals") << "whale" << 99.5 << "$100";
    // With negativeBySize off a negative amount never reaches 万, unlike the market row with the
    // same -12345.
    QTest::newRow("whale negative stays plain") << "whale" << -12345.0 << "$-12345";
  }
  void usdWanYi() {
    QFETCH(QString, screen);
    QFETCH(double, x);
    QFETCH(QString, expected);
    // The default rule is the market screen's. The other two replace the whole rule, so whatever
    // they don't list returns to that default; this is why the whale board still shows two
    // decimals for 亿 and one for 万.
    WanYiRule rule;
    if (screen == QLatin1String("liquidation"))
      rule = {.yiDecimals = WanYiRule::kBySize, .wanDecimals = WanYiRule::kBySize};
    if (screen == QLatin1String("whale")) rule = {.plainDecimals = 0, .negativeBySize = false};
    QCOMPARE(zr::usdWanYi(x, rule), expected);
  }

  // Products trimmed blanks around a typed amount; paying, withdrawing and
  // converting refuse them.
  void plainDecimalAboveZero_data() {
    QTest::addColumn<QString>("text");
    // The two columns hold the answers for the same text when outer blanks are trimmed and when
    // they are refused.
    QTest::addColumn<bool>("trimmed");
    QTest::addColumn<bool>("refused");
    QTest::newRow("decimal") << "12.5" << true << true;
    QTest::newRow("cents") << "0.01" << true << true;
    QTest::newRow("leading point") << ".5" << true << true;
    QTest::newRow("trailing point") << "5." << true << true;
    // The one row where the two answers differ. Blanks inside the number, as in "1 0" below, fail
    // both ways.
    QTest::newRow("blanks around") << " 5 " << true << false;
    QTest::newRow("zero") << "0" << false << false;
    // Well-formed but still zero: the text needs at least one digit other than 0.
    QTest::newRow("zero with decimals") << "0.000" << false << false;
    QTest::newRow("exponent") << "1e3" << false << false;
    QTest::newRow("sign") << "-5" << false << false;
    QTest::newRow("two points") << "1.2.3" << false << false;
    QTest::newRow("inner blank") << "1 0" << false << false;
    QTest::newRow("empty") << "" << false << false;
    // A full-width five. Unicode counts it as a digit, so a check with QChar::isDigit would let it
    // through; only 0 to 9 may count.
    QTest::newRow("other digits") << "５" << false << false;
  }
  void plainDecimalAboveZero() {
    QFETCH(QString, text);
    QFETCH(bool, trimmed);
    QFETCH(bool, refused);
    // Without a second argument the blanks are trimmed.
    QCOMPARE(isPlainDecimalAboveZero(text), trimmed);
    QCOMPARE(isPlainDecimalAboveZero(text, Blanks::refused), refused);
  }

  // Saved images dropped control characters, the share plug-in turned them
  // into "_", the chat upload kept folder parts and reserved characters and
  // only guarded its header's quotes and lines.
  void safeFileName_data() {
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("safe");
    QTest::newRow("saved: newline dropped") << "saved" << "a\nb.png" << "ab.png";
    QTest::newRow("shared: newline as _") << "shared" << "a\nb.png" << "a_b.png";
    // Each character is replaced on its own, so the pair \r\n leaves two underscores.
    QTest::newRow("uploaded: newline as _") << "uploaded" << "a\r\nb.png" << "a__b.png";
    // U+202E makes the text after it display right to left, so this .exe would look like
    // "aexe.png" on screen.
    QTest::newRow("saved: bidi override dropped") << "saved" << QString::fromUtf8("a\u202Egnp.exe") << "agnp.exe";
    QTest::newRow("shared: bidi override as _") << "shared" << QString::fromUtf8("a\u202Egnp.exe") << "a_gnp.exe";
    QTest::newRow("saved: line separator dropped") << "saved" << QString::fromUtf8("a\u2028b.png") << "ab.png";
    QTest::newRow("uploaded: line separator as _") << "uploaded" << QString::fromUtf8("a\u2028b.png") << "a_b.png";
    // Both kinds of slash separate folders, whatever the platform, and only the last part is left.
    QTest::newRow("saved: folder parts") << "saved" << "x/y\\z.png" << "z.png";
    // The slash stays, but the backslash becomes "_" as the quote does, because it is the escape
    // character inside a quoted header value.
    QTest::newRow("uploaded: folder parts kept") << "uploaded" << "x/y\\z.png" << "x/y_z.png";
    QTest::newRow("saved: drive colon") << "saved" << "C:x.png" << "C_x.png";
    QTest::newRow("uploaded: colon kept") << "uploaded" << "C:x.png" << "C:x.png";
    QTest::newRow("uploaded: quote") << "uploaded" << "a\"b.png" << "a_b.png";
    // Dots and spaces go from both ends in any mixture; the dot before the suffix is inside the
    // name and stays.
    QTest::newRow("saved: dots and spaces") << "saved" << " ..a.png. " << "a.png";
    QTest::newRow("uploaded: dots and spaces kept") << "uploaded" << " ..a.png. " << " ..a.png. ";
    // The limit is 200 characters with the suffix: 196 letters plus the 4 of ".png". The stem is
    // shortened so that the file type survives.
    QTest::newRow("saved: long name keeps its suffix") << "saved" << QString(250, 'a') + ".png"
                                                      << QString(196, 'a') + ".png";
    QTest::newRow("uploaded: long name kept") << "uploaded" << QString(250, 'a') + ".png"
                                              << QString(250, 'a') + ".png";
    QTest::newRow("chinese kept") << "shared" << "海报.png" << "海报.png";
  }
  void safeFileName() {
    QFETCH(QString, rule);
    QFETCH(QString, name);
    QFETCH(QString, safe);
    QCOMPARE(zr::safeFileName(name, fileRuleNamed(rule)), safe);
  }

  // Finance and community said "retry later" for anything but a refusal,
  // the account screens "update failed", the messenger what went wrong.
  void errorText_data() {
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("wording");
    QTest::addColumn<QString>("expected");
    // A refusal shows the server's own message under all three wordings. The wording is put into
    // the row name to keep the names distinct.
    for (const char* wording : {"retry", "update", "detailed"})
      QTest::addRow("refused, %s", wording) << "refused" << wording << "amount too small";
    QTest::newRow("network, retry") << "network" << "retry" << zr::tr("net_error_retry");
    QTest::newRow("network, update") << "network" << "update" << zr::tr("update_failed");
    QTest::newRow("network, detailed") << "network" << "detailed" << "host not found";
    QTest::newRow("decode, detailed") << "decode" << "detailed" << "not JSON";
    QTest::newRow("time-out, retry") << "timeout" << "retry" << zr::tr("net_error_retry");
    // The exception is built without a text, so this message is the type's own.
    QTest::newRow("time-out, detailed") << "timeout" << "detailed" << "request timed out";
    QTest::newRow("other, detailed") << "other" << "detailed" << "disk full";
    QTest::newRow("not an exception, detailed") << "not an exception" << "detailed" << zr::tr("request_failed");
    QTest::newRow("none, retry") << "none" << "retry" << zr::tr("net_error_retry");
  }
  void errorText() {
    QFETCH(QString, failure);
    QFETCH(QString, wording);
    QFETCH(QString, expected);
    QCOMPARE(zr::errorText(failureNamed(failure), wordingNamed(wording)), expected);
  }

  // The share card counted only int, long long and floating types, the
  // call's statistics also short and long, and only finite values.
  void holdsNumber_data() {
    QTest::addColumn<QVariant>("value");
    // "counts" is the answer by type alone; "finite" is the answer when NaN and infinity are
    // refused too.
    QTest::addColumn<bool>("counts");
    QTest::addColumn<bool>("finite");
    QTest::newRow("int") << QVariant(7) << true << true;
    QTest::newRow("float") << QVariant(1.5f) << true << true;
    // fromValue keeps the type short. The plain constructor would promote it to int and repeat the
    // first row.
    QTest::newRow("short") << QVariant::fromValue(short(2)) << true << true;
    QTest::newRow("unsigned long") << QVariant::fromValue(2ul) << true << true;
    QTest::newRow("NaN") << QVariant(std::numeric_limits<double>::quiet_NaN()) << true << false;
    QTest::newRow("infinity") << QVariant(std::numeric_limits<double>::infinity()) << true << false;
    // QVariant could convert this text, and the boolean below, to a number. The stored type
    // decides, not whether a conversion exists.
    QTest::newRow("numeric text") << QVariant(QString("7")) << false << false;
    QTest::newRow("boolean") << QVariant(true) << false << false;
    QTest::newRow("nothing") << QVariant() << false << false;
  }
  void holdsNumber() {
    QFETCH(QVariant, value);
    QFETCH(bool, counts);
    QFETCH(bool, finite);
    QCOMPARE(zr::holdsNumber(value), counts);
    QCOMPARE(zr::holdsNumber(value, NonFinite::refused), finite);
  }
};

// Runs the slots under a QCoreApplication, so no display is needed. The .moc include after it is
// required because a Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestCoreHelpers)
#include "test_core_helpers.moc"
