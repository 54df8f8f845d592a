// The finance client: the request of each of the 23 operations, what is
// refused before any request, the lenient readers of its answers (under two
// time zones) and the money texts the finance screens share.
#include "core/money_text.h"
#include "fake_backend.h"
#include "fake_secure_store.h"
#include "services/finance/finance_api.h"
#include "services/net/api.h"
#include "session_fixture.h"
#include "test_util.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include <ctime>
#include <functional>
#include <vector>

using namespace zr;
using namespace zr::test;

namespace {

// Gives operations with different result types one common type, so that they fit in a single
// table. A failure still passes through co_await, so a failing call fails its test.
template <typename T>
QCoro::Task<void> dropResult(QCoro::Task<T> task) {
  (void)co_await std::move(task);
}

// One row of the request table: the call to make and the exact request it must produce. The call
// is wrapped in a function so that nothing is sent until requests() runs it.
struct Operation {
  const char* name;
  std::function<QCoro::Task<void>()> run;
  QByteArray method;
  QByteArray path;  // with its query, as sent
  QByteArray body;  // exact bytes; empty: none
};

// Built once, on first use, so the index stored by requests_data() means the same row in
// requests(). Some arguments are chosen to show a conversion: the amount " 25.50 " has to go out
// as "25.50", without its blanks but with its last zero.
const std::vector<Operation>& operations() {
  static const std::vector<Operation> ops = {
      {"account", [] { return dropResult(FinanceApi::account()); }, "GET", "/api/deposit/account", {}},
      {"depositAddress", [] { return dropResult(FinanceApi::depositAddress("bep20")); }, "GET",
       "/api/deposit/address?network=bep20", {}},
      {"depositRecords", [] { return dropResult(FinanceApi::depositRecords()); }, "GET",
       "/api/deposit/records", {}},
      {"claimDeposit", [] { return dropResult(FinanceApi::claimDeposit("0xbeef01", "erc20")); },
       "POST", "/api/deposit/claim", R"({"txid":"0xbeef01","network":"erc20"})"},
      {"prepareDepositTransfer",
       [] { return dropResult(FinanceApi::prepareDepositTransfer(" 25.50 ", "trc20", "TXabc")); },
       "POST", "/api/deposit/prepare-transfer",
       R"({"owner_address":"TXabc","amount":"25.50","network":"trc20"})"},
      {"broadcastDeposit",
       [] {
         // QJsonObject keeps its keys sorted, so "signature" is sent before "txID" although it is
         // added second. The expected body follows that order.
         const QJsonObject tx{{"txID", "ab"}, {"signature", QJsonArray{"s1"}}};
         return dropResult(FinanceApi::broadcastDeposit(tx));
       },
       "POST", "/api/deposit/broadcast", R"({"signed_tx":{"signature":["s1"],"txID":"ab"}})"},
      {"withdrawNetworks", [] { return dropResult(FinanceApi::withdrawNetworks()); }, "GET",
       "/api/withdrawals/networks", {}},
      {"withdrawQuote", [] { return dropResult(FinanceApi::withdrawQuote("income", "100", "arbitrum")); },
       "GET", "/api/withdrawals/quote?account=income&amount=100&network=arbitrum", {}},
      {"withdrawCreate",
       [] {
         // OrderedJson keeps the order in which the fields are added, and the expected body
         // depends on it: account, network, address, amount.
         OrderedJson body{{"account", "principal"}, {"network", "erc20"}, {"address", "0xabc"},
                          {"amount", "12.5"}};
         return dropResult(FinanceApi::withdrawCreate(body));
       },
       "POST", "/api/withdrawals",
       R"({"account":"principal","network":"erc20","address":"0xabc","amount":"12.5"})"},
      {"withdrawals", [] { return dropResult(FinanceApi::withdrawals()); }, "GET", "/api/withdrawals", {}},
      {"balanceLogs", [] { return dropResult(FinanceApi::balanceLogs()); }, "GET", "/api/account/logs", {}},
      {"settlements", [] { return dropResult(FinanceApi::settlements()); }, "GET", "/api/settlements", {}},
      {"commissions", [] { return dropResult(FinanceApi::commissions()); }, "GET", "/api/commissions", {}},
      {"commissionSummary", [] { return dropResult(FinanceApi::commissionSummary()); }, "GET",
       "/api/commissions/summary", {}},
      {"levelLogs", [] { return dropResult(FinanceApi::levelLogs()); }, "GET", "/api/level-logs", {}},
      {"teamMe", [] { return dropResult(FinanceApi::teamMe()); }, "GET", "/api/team/me", {}},
      {"vipMe", [] { return dropResult(FinanceApi::vipMe()); }, "GET", "/api/vip/me", {}},
      {"products", [] { return dropResult(FinanceApi::products()); }, "GET", "/api/products", {}},
      {"buy", [] { return dropResult(FinanceApi::buy(3, "0.5", "key-1")); }, "POST", "/api/orders",
       R"({"product_id":3,"amount":"0.5","idempotency_key":"key-1"})"},
      {"orders", [] { return dropResult(FinanceApi::orders()); }, "GET", "/api/orders", {}},
      {"orderDetail", [] { return dropResult(FinanceApi::orderDetail(42)); }, "GET", "/api/orders/42", {}},
      {"convertQuote", [] { return dropResult(FinanceApi::convertQuote("7")); }, "GET",
       "/api/account/convert/quote?amount=7", {}},
      {"convert", [] { return dropResult(FinanceApi::convert("7.25", "key-2")); }, "POST",
       "/api/account/convert", R"({"amount":"7.25","idempotency_key":"key-2"})"},
  };
  return ops;
}

void setZone(const QByteArray& tz) {
  // Changing the variable is not enough, because the C library may go on using the zone it has
  // already read. tzset() makes it read TZ again.
  qputenv("TZ", tz);
  tzset();
}

}  // namespace

class TestFinanceApi : public QObject {
  Q_OBJECT

  FakeBackend server;
  FakeSecureStore secure;
  std::unique_ptr<TempDataDir> data;

  // The requests received, without the session's chat socket.
  QList<RecordedRequest> httpRequests() const {
    QList<RecordedRequest> out;
    // Logging in opens a chat socket, which the server records with the method "WS". Counting it
    // would upset the tests that expect exactly one request, or none.
    for (const RecordedRequest& r : server.requests())
      if (r.method != "WS") out << r;
    return out;
  }

 private slots:
  void initTestCase() {
    data = std::make_unique<TempDataDir>();
    secure.install();
    QVERIFY(server.start());
    qputenv("ZR_BACKEND_URL", server.baseUrl().toUtf8());
    // Logging in comes last, as it needs the running server, its address in the environment and
    // the stores set up above. The token given here is the one requests() looks for in the
    // Authorization header.
    QVERIFY(logIn(server, "tok-f", 5));
  }

  void init() {
    server.reset();
    // After the reset each path under /api/ gets the same small object as its answer. That is
    // enough for requests(), which looks only at what was sent; answers() sets its own replies for
    // the paths it reads.
    for (const QByteArray& method : {QByteArray("GET"), QByteArray("POST")})
      server.onPrefix(method, "/api/", [](const RecordedRequest&) {
        return Answer::json(QJsonObject{{"ok", true}});
      });
  }

  void requests_data() {
    QTest::addColumn<int>("op");
    for (size_t n = 0; n < operations().size(); ++n)
      QTest::newRow(operations()[n].name) << int(n);
  }
  void requests() {
    QFETCH(int, op);
    const Operation& o = operations()[size_t(op)];
    await(o.run());
    const QList<RecordedRequest> got = httpRequests();
    QCOMPARE(got.size(), 1);
    QCOMPARE(got[0].method, o.method);
    QCOMPARE(got[0].path, o.path);
    QCOMPARE(got[0].header("Authorization"), QByteArray("Bearer tok-f"));
    // Compared byte for byte, so a changed field order or a number sent as text fails. For the GET
    // rows the body has to be empty.
    QCOMPARE(got[0].body, o.body);
    if (!o.body.isEmpty()) QVERIFY(got[0].header("Content-Type").startsWith("application/json"));
  }

  void answers() {
    // The id comes back as text even when the server sends a number: 12 is read as "12". An answer
    // without the field gives an empty string and not a failure.
    server.on("POST", "/api/deposit/broadcast", Answer::json(QJsonObject{{"txid", 12}}));
    QCOMPARE(await(FinanceApi::broadcastDeposit(QJsonObject{})), QString("12"));
    server.on("POST", "/api/deposit/broadcast", Answer::json(QJsonObject{{"other", 1}}));
    QCOMPARE(await(FinanceApi::broadcastDeposit(QJsonObject{})), QString());

    // An answer without "networks" counts as an empty list.
    server.on("GET", "/api/withdrawals/networks", Answer::json(QJsonObject{}));
    QVERIFY(await(FinanceApi::withdrawNetworks()).isEmpty());
    const QJsonArray nets{QJsonObject{{"network", "trc20"}, {"label", "TRC20"}}};
    server.on("GET", "/api/withdrawals/networks", Answer::json(QJsonObject{{"networks", nets}}));
    QCOMPARE(await(FinanceApi::withdrawNetworks()), nets);

    // A list read answered with an object or with nothing gives an empty list.
    server.on("GET", "/api/orders", Answer::json(QJsonObject{{"a", 1}}));
    QVERIFY(await(FinanceApi::orders()).isEmpty());
    server.on("GET", "/api/orders", Answer::empty(204));
    QVERIFY(await(FinanceApi::orders()).isEmpty());

    // The text under "detail" in a refused answer becomes the exception's message.
    server.on("GET", "/api/vip/me", Answer::json(QJsonObject{{"detail", "VIP closed"}}, 400));
    const auto refused = awaitFailure<ApiException>(FinanceApi::vipMe());
    QVERIFY(refused);
    QCOMPARE(refused->message, QString("VIP closed"));
  }

  // An unknown network or a typed amount that is not a plain decimal fails
  // the call before anything is sent.
  void refusedBeforeSending_data() {
    QTest::addColumn<int>("call");
    QTest::addColumn<QString>("value");
    // Names must match exactly: "TRC20" is refused although "trc20" is known. The last value would
    // add a parameter of its own to the query if it were passed on. Calls 0 to 3 take a network,
    // which makes 16 rows.
    const char* networks[] = {"btc", "TRC20", "", "trc20&x=1"};
    for (const char* n : networks) {
      for (int call = 0; call < 4; ++call)
        QTest::addRow("network %d %s", call, n) << call << QString(n);
    }
    const char* amounts[] = {"1e3", "-5", "+5", "1,000", "NaN", "Infinity", "", " ", "1 000",
                             "１２", "1.2.3", ".", "0x10"};
    for (const char* a : amounts) {
      // Calls 4 to 8 take an amount, so the 13 texts make 65 rows.
      for (int call = 4; call < 9; ++call) QTest::addRow("amount %d %s", call, a) << call << QString(a);
    }
  }
  void refusedBeforeSending() {
    QFETCH(int, call);
    QFETCH(QString, value);
    std::exception_ptr other;
    std::optional<FinanceInputError> error;
    // The number picks the operation. Its other arguments are acceptable ones, such as the amount
    // "5" beside a bad network, so only the value under test can cause the refusal.
    switch (call) {
      case 0: error = awaitFailure<FinanceInputError>(FinanceApi::depositAddress(value), &other); break;
      case 1: error = awaitFailure<FinanceInputError>(FinanceApi::claimDeposit("0x1", value), &other); break;
      case 2:
        error = awaitFailure<FinanceInputError>(FinanceApi::prepareDepositTransfer("5", value, "T"), &other);
        break;
      case 3: error = awaitFailure<FinanceInputError>(FinanceApi::withdrawQuote("income", "5", value), &other); break;
      case 4:
        error = awaitFailure<FinanceInputError>(FinanceApi::prepareDepositTransfer(value, "trc20", "T"), &other);
        break;
      case 5: error = awaitFailure<FinanceInputError>(FinanceApi::withdrawQuote("income", value, "trc20"), &other); break;
      case 6: error = awaitFailure<FinanceInputError>(FinanceApi::buy(1, value, "k"), &other); break;
      case 7: error = awaitFailure<FinanceInputError>(FinanceApi::convertQuote(value), &other); break;
      case 8: error = awaitFailure<FinanceInputError>(FinanceApi::convert(value, "k"), &other); break;
    }
    QVERIFY(error);
    QVERIFY(!other);
    // Shows that the check comes before the request: a refusal sent back by the server would leave
    // a recorded request here.
    QVERIFY(httpRequests().isEmpty());
  }

  void queryValuesEncoded() {
    // The account is free text and is not refused, so it has to be encoded. The blank becomes %20,
    // & becomes %26 and = becomes %3D, which keeps "network=x" inside the account's value.
    await(FinanceApi::withdrawQuote("in come&network=x", "5", "erc20"));
    QCOMPARE(httpRequests().size(), 1);
    QCOMPARE(httpRequests()[0].path,
             QByteArray("/api/withdrawals/quote?account=in%20come%26network%3Dx&amount=5&network=erc20"));
  }

  void readD_data() {
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<double>("expected");
    QTest::newRow("null") << QJsonValue() << 0.0;
    // Undefined is what QJsonObject::value() returns for a key that isn't there, so a missing
    // field reads the same as null.
    QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << 0.0;
    QTest::newRow("text abc") << QJsonValue("abc") << 0.0;
    // A boolean is not taken as a number: true gives 0 and not 1.
    QTest::newRow("true") << QJsonValue(true) << 0.0;
    QTest::newRow("list") << QJsonValue(QJsonArray{1}) << 0.0;
    QTest::newRow("text 12.50") << QJsonValue("12.50") << 12.5;
    QTest::newRow("number 3") << QJsonValue(3) << 3.0;
    QTest::newRow("text exponent") << QJsonValue("1.5e3") << 1500.0;
    QTest::newRow("text negative") << QJsonValue("-2.25") << -2.25;
    QTest::newRow("text NaN") << QJsonValue("NaN") << 0.0;
    QTest::newRow("text inf") << QJsonValue("inf") << 0.0;
    // 1e999 is beyond the range of a double. It must give 0 and not infinity, as for the texts
    // "inf" and "NaN", so that no such value gets into a sum.
    QTest::newRow("text overflow") << QJsonValue("1e999") << 0.0;
    QTest::newRow("text hex") << QJsonValue("0x10") << 0.0;
  }
  void readD() {
    QFETCH(QJsonValue, value);
    QFETCH(double, expected);
    // QCOMPARE allows doubles a tiny relative difference, but that allowance is nothing when 0 is
    // expected, so those rows need an exact zero.
    QCOMPARE(FinanceApi::d(value), expected);
  }

  void readI_data() {
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("text 7") << QJsonValue("7") << qint64(7);
    QTest::newRow("number 7.9") << QJsonValue(7.9) << qint64(7);
    QTest::newRow("text 7.9") << QJsonValue("7.9") << qint64(7);
    // The fraction is dropped towards zero, so -2.5 gives -2; rounding down would give -3.
    QTest::newRow("text -2.5") << QJsonValue("-2.5") << qint64(-2);
    QTest::newRow("text abc") << QJsonValue("abc") << qint64(0);
    QTest::newRow("null") << QJsonValue() << qint64(0);
    // Converting NaN or infinity to an integer is undefined in C++, so these texts have to become
    // 0 before any conversion.
    QTest::newRow("text NaN") << QJsonValue("NaN") << qint64(0);
    QTest::newRow("text Infinity") << QJsonValue("Infinity") << qint64(0);
  }
  void readI() {
    QFETCH(QJsonValue, value);
    QFETCH(qint64, expected);
    QCOMPARE(FinanceApi::i(value), expected);
  }

  void readPct_data() {
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("0.0825") << QJsonValue(0.0825) << "8.25%";
    QTest::newRow("text 0.05") << QJsonValue("0.05") << "5.00%";
    QTest::newRow("text 0.1") << QJsonValue("0.1") << "10.00%";
    QTest::newRow("null") << QJsonValue() << "0.00%";
    // 0.00125 is 0.125 percent, a tie at two decimals. It goes up to 0.13, where rounding to the
    // even digit would give 0.12.
    QTest::newRow("0.00125 half up") << QJsonValue(0.00125) << "0.13%";
  }
  void readPct() {
    QFETCH(QJsonValue, value);
    QFETCH(QString, expected);
    QCOMPARE(FinanceApi::pct(value), expected);
  }

  void readTime_data() {
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("null") << QJsonValue() << "-";
    QTest::newRow("short text") << QJsonValue("soon") << "soon";
    // Times are shown at UTC+8, and a text without a zone is taken as UTC: 18:05 plus eight hours
    // is 02:05 on the next day.
    QTest::newRow("no zone is UTC") << QJsonValue("2023-07-15T18:05:00") << "2023-07-16 02:05";
    QTest::newRow("Z") << QJsonValue("2023-07-15T18:05:00Z") << "2023-07-16 02:05";
    // An offset in the text is applied first: 18:05 at -04:00 is 22:05 UTC, which is shown as
    // 06:05 on the next day.
    QTest::newRow("-04:00") << QJsonValue("2023-07-15T18:05:00-04:00") << "2023-07-16 06:05";
    QTest::newRow("+08:00") << QJsonValue("2024-01-31T20:30:00+08:00") << "2024-01-31 20:30";
    QTest::newRow("month end") << QJsonValue("2024-01-31T20:30:00") << "2024-02-01 04:30";
    QTest::newRow("blank and fraction") << QJsonValue("2024-12-31 16:00:00.123456") << "2025-01-01 00:00";
    QTest::newRow("no seconds") << QJsonValue("2024-03-01T01:02") << "2024-03-01 09:02";
    QTest::newRow("date alone") << QJsonValue("2024-03-01") << "2024-03-01 08:00";
    QTest::newRow("+0530") << QJsonValue("2024-03-01T10:00:00+0530") << "2024-03-01 12:30";
    // A text that can't be read as a time is cut to its first 16 characters, with the T turned
    // into a blank. Shorter ones, such as "soon", are shown as they are.
    QTest::newRow("long unreadable") << QJsonValue("2025/04/03T10:20:30") << "2025/04/03 10:20";
    QTest::newRow("month 13") << QJsonValue("2025-13-03T10:20:30") << "2025-13-03 10:20";
    QTest::newRow("number") << QJsonValue(20240101) << "20240101";
  }
  void readTime() {
    QFETCH(QJsonValue, value);
    QFETCH(QString, expected);
    const QByteArray saved = qgetenv("TZ");
    // The result must not depend on the machine's zone, so one zone west and one east of UTC are
    // tried. If "2023-07-15T18:05:00" were read as local time, New York would give 06:05 and
    // Kolkata 20:35 instead of 02:05.
    for (const QByteArray& zone : {QByteArray("America/New_York"), QByteArray("Asia/Kolkata")}) {
      setZone(zone);
      QCOMPARE(FinanceApi::time(value), expected);
    }
    setZone(saved);
  }

  void moneyText_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("fixed");
    QTest::addColumn<QString>("cut");
    // The double nearest to 2.675 lies slightly below it, so rounding the binary value would give
    // 2.67. moneyFixed must round the number as it is written, to 2.68, while moneyCut just drops
    // the extra digits.
    QTest::newRow("2.675") << 2.675 << 2 << "2.68" << "2.67";
    QTest::newRow("0.285") << 0.285 << 2 << "0.29" << "0.28";
    QTest::newRow("1.005") << 1.005 << 2 << "1.01" << "1.00";
    // Signs are treated alike: moneyFixed takes a tie away from zero, and moneyCut goes towards
    // zero.
    QTest::newRow("-1.005") << -1.005 << 2 << "-1.01" << "-1.00";
    QTest::newRow("0.1+0.2") << (0.1 + 0.2) << 2 << "0.30" << "0.30";
    // Rounding up has to carry through each nine and add a digit in front, from 9.995 to 10.00.
    QTest::newRow("9.995 carries") << 9.995 << 2 << "10.00" << "9.99";
    QTest::newRow("no decimals") << 10.6 << 0 << "11" << "10";
    QTest::newRow("half, no decimals") << 2.5 << 0 << "3" << "2";
    QTest::newRow("1e21 without exponent") << 1e21 << 2 << "1000000000000000000000.00"
                                            << "1000000000000000000000.00";
    QTest::newRow("1e-7") << 1e-7 << 2 << "0.00" << "0.00";
    // A value that comes out as zero loses its minus sign, so "-0.00" never appears for it.
    QTest::newRow("tiny negative has no sign") << -0.001 << 2 << "0.00" << "0.00";
    QTest::newRow("1234.5") << 1234.5 << 2 << "1234.50" << "1234.50";
  }
  void moneyText() {
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, fixed);
    QFETCH(QString, cut);
    QCOMPARE(moneyFixed(value, decimals), fixed);
    QCOMPARE(moneyCut(value, decimals), cut);
  }

  void shortestAndExact_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("shortest");
    QTest::addColumn<QString>("exact");
    // The two forms differ for whole numbers: shortestForm keeps a ".0" and moneyExact leaves it
    // out.
    QTest::newRow("100") << 100.0 << "100.0" << "100";
    QTest::newRow("12.5") << 12.5 << "12.5" << "12.5";
    QTest::newRow("25.5") << 25.5 << "25.5" << "25.5";
    QTest::newRow("10.4") << 10.4 << "10.4" << "10.4";
    // Neither form rounds: the sum is a double slightly above 0.3, and all 17 digits needed to
    // tell it apart are kept.
    QTest::newRow("0.1+0.2") << (0.1 + 0.2) << "0.30000000000000004" << "0.30000000000000004";
    QTest::newRow("1e21") << 1e21 << "1000000000000000000000.0" << "1000000000000000000000";
    // Small values are written out in full as well, since a text with an exponent would not pass
    // isPlainDecimal().
    QTest::newRow("1.5e-7") << 1.5e-7 << "0.00000015" << "0.00000015";
    QTest::newRow("-3") << -3.0 << "-3.0" << "-3";
    QTest::newRow("0") << 0.0 << "0.0" << "0";
  }
  void shortestAndExact() {
    QFETCH(double, value);
    QFETCH(QString, shortest);
    QFETCH(QString, exact);
    QCOMPARE(shortestForm(value), shortest);
    QCOMPARE(moneyExact(value), exact);
  }

  void plainDecimal_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("plain");
    QTest::newRow("7") << "7" << true;
    QTest::newRow("0.5") << "0.5" << true;
    // Blanks at the ends are allowed, which fits the trimmed amount in the request table, but a
    // blank between digits is not.
    QTest::newRow("blanks around") << " 12.50 " << true;
    // Digits may be missing on one side of the point but not on both, so ".5" and "5." pass while
    // "." alone does not.
    QTest::newRow(".5") << ".5" << true;
    QTest::newRow("5.") << "5." << true;
    QTest::newRow("1e3") << "1e3" << false;
    QTest::newRow("-5") << "-5" << false;
    QTest::newRow("+5") << "+5" << false;
    QTest::newRow("1,000") << "1,000" << false;
    QTest::newRow("NaN") << "NaN" << false;
    QTest::newRow("Infinity") << "Infinity" << false;
    QTest::newRow("inner blank") << "1 000" << false;
    // These are digits in Unicode too, so a test such as QChar::isDigit() would let them through.
    // Only 0 to 9 may count.
    QTest::newRow("full-width") << "１２" << false;
    QTest::newRow("two points") << "1.2.3" << false;
    QTest::newRow("point alone") << "." << false;
    QTest::newRow("empty") << "" << false;
  }
  void plainDecimal() {
    QFETCH(QString, text);
    QFETCH(bool, plain);
    // The texts refused here are also in the list of refusedBeforeSending_data(), which checks
    // that the operations taking an amount refuse them too. A change to the rule has to be made in
    // both tables.
    QCOMPARE(isPlainDecimal(text), plain);
  }
};

QTEST_GUILESS_MAIN(TestFinanceApi)
#include "test_finance_api.moc"
