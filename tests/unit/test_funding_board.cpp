// The funding-rate dashboard's data: the venue-rate reader and its scaling,
// the texts, colours and classes with their boundaries, the picks, gauge,
// countdown and trend geometry, and the reads and merges against the local
// back-end (run under TZ=Asia/Tokyo: the countdown must follow UTC).
#include "core/json_reader.h"
#include "core/l10n.h"
#include "fake_backend.h"
#include "services/intel/funding_board.h"
#include "services/market/zr_data.h"
#include "test_util.h"
#include "testing/funding_board_testing.h"
#include "testing/zr_data_testing.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTimeZone>
#include <QUrlQuery>
#include <QtTest>

using namespace zr;
using namespace zr::test;

namespace {

// A fixture that does not parse stops the whole run with its text, so a typing mistake cannot pass
// for a wrong result of the code under test.
JsonNode node(const QByteArray& text) {
  const std::optional<JsonNode> n = JsonNode::parse(text);
  if (!n) qFatal("bad fixture: %s", text.constData());
  return *n;
}

// One coin's exchange-rate answer with its stablecoin venue rates.
QJsonObject ratesAnswer(const QString& symbol, const QList<double>& rates) {
  QJsonArray venues;
  // The rates go under funding_rate, one of the keys the reader accepts. Small ones are scaled on
  // reading, so a test that passes 0.0001 here gets 0.01 back.
  for (double r : rates) venues.append(QJsonObject{{"exchange", "X"}, {"funding_rate", r}});
  return QJsonObject{{"data", QJsonArray{QJsonObject{{"symbol", symbol}, {"stablecoin_margin_list", venues}}}}};
}

// The fixtures end in Z, so they are read as UTC and do not shift with the zone of the run.
qint64 utc(const QString& iso) {
  return QDateTime::fromString(iso, Qt::ISODateWithMs).toUTC().toMSecsSinceEpoch();
}

// Keeps the order of the rows, so comparing the result checks both which coins are present and how
// they are sorted.
QStringList symbols(const QList<FundingRow>& rows) {
  QStringList out;
  for (const FundingRow& r : rows) out << r.symbol;
  return out;
}

}  // namespace

// The first tests call the functions in fund directly with JSON fixtures. The later ones drive a
// FundingBoard against one fake server that the whole class shares, reaching its inner state
// through FundingBoard::Testing. What a test registers on the server lasts until the next init.
class TestFundingBoard : public QObject {
  Q_OBJECT

  FakeBackend server;
  // These paths serve both to register answers and to look up recorded requests. They are matched
  // without the query: a request recorded with ?symbol=BTC is still found under the bare path.
  const QString ratesPath = "/api/market-overview/funding/exchange-rates";
  const QString historyPath = "/api/market-overview/funding/history";
  const QString tickersPath = "/api/market/tickers";

  // Answers every coin's rate read from a table; coins not in it fail.
  void serveRates(const QHash<QString, QList<double>>& table, int delayMs = 0) {
    // The table is captured by value because the handler runs later, when a request arrives, and
    // the caller's table may be gone by then.
    server.on("GET", ratesPath, [table, delayMs](const RecordedRequest& r) {
      const QString sym = QUrlQuery(QUrl(QString::fromUtf8(r.path)).query()).queryItemValue("symbol");
      // A coin outside the table gets a 500 at once; the delay is set only on good answers.
      if (!table.contains(sym)) return Answer::json(QJsonObject{{"detail", "no"}}, 500);
      Answer a = Answer::json(ratesAnswer(sym, table.value(sym)));
      a.delayMs = delayMs;
      return a;
    });
  }

 private slots:
  // The server must be running before its base URL is read, and the variable must be set before a
  // board makes its first read. The language is fixed to English because the expected labels are
  // English texts.
  void initTestCase() {
    QVERIFY(server.start());
    qputenv("ZR_BACKEND_URL", server.baseUrl().toUtf8());
    L10n::instance().setCode("en");
    // In a UTC run a countdown wrongly based on local time would pass unnoticed.
    QVERIFY(QDateTime::currentDateTime().offsetFromUtc() != 0);  // the run sets a non-UTC TZ
  }
  // Runs before each test and each data row. The server loses its answers and its request log,
  // which the request counts below rely on, and the caches are emptied so that an earlier test's
  // answer cannot be used again.
  void init() {
    server.reset();
    ZrData::Testing::resetCaches();
  }

  // Venue rates by the alias keys; fractions below 0.001 in magnitude are scaled.
  void venueRates_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<double>("rate");
    // 0.0002 is under the limit and is multiplied by 100.
    QTest::newRow("0.0002 used as 0.02") << QByteArray(R"({"fundingRate":0.0002})") << 0.02;
    QTest::newRow("-0.0004 used as -0.04") << QByteArray(R"({"fundingRate":-0.0004})") << -0.04;
    QTest::newRow("0.0009 used as 0.09") << QByteArray(R"({"rate":0.0009})") << 0.09;
    QTest::newRow("0.0012 kept") << QByteArray(R"({"fundingRate":0.0012})") << 0.0012;
    // The limit itself is not scaled; only magnitudes strictly below 0.001 are.
    QTest::newRow("0.001 kept") << QByteArray(R"({"fundingRate":0.001})") << 0.001;
    QTest::newRow("0 kept") << QByteArray(R"({"fundingRate":0})") << 0.0;
    // A null counts as absent, so the next key is tried. Numbers given as text are accepted, with
    // the spaces around them ignored.
    QTest::newRow("null falls to funding_rate text")
        << QByteArray(R"({"fundingRate":null,"funding_rate":" 0.0125 "})") << 0.0125;
    QTest::newRow("text fraction scaled") << QByteArray(R"({"rate":"0.0001"})") << 0.01;
    // The search ends at the first key that holds something. Since "abc" is no number the result
    // is 0, and the usable 0.05 under rate is not consulted.
    QTest::newRow("first present alias wins though unreadable")
        << QByteArray(R"({"funding_rate":"abc","rate":0.05})") << 0.0;
    QTest::newRow("no rate: 0") << QByteArray(R"({"exchange":"OKX"})") << 0.0;
    QTest::newRow("object rate: 0") << QByteArray(R"({"rate":{"v":1}})") << 0.0;
  }
  void venueRates() {
    QFETCH(QByteArray, json);
    QFETCH(double, rate);
    // QCOMPARE allows doubles a tiny relative difference, which matters here because scaling by
    // 100 can be off in the last bits.
    QCOMPARE(fund::venueRate(node(json)), rate);
  }

  void parseEntries_data() {
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QStringList>("venues");  // empty: no result
    QTest::addColumn<double>("average");
    // The first two rates are scaled to 0.02 and -0.04. With 0.05 they add up to 0.03, and a third
    // of that is the average of 0.01.
    QTest::newRow("stablecoin list first; token list ignored")
        << "BTC"
        << QByteArray(R"([{"symbol":"BTC","stablecoin_margin_list":[{"rate":0.0002},{"rate":-0.0004},{"rate":0.05}],
                          "token_margin_list":[{"rate":9}]}])")
        << QStringList{"0.020", "-0.040", "0.050"} << 0.01;
    // The entry is found by coin as well as by symbol, and a present but empty stablecoin list
    // does not block the token list.
    QTest::newRow("empty stablecoin list uses token list; one value fills the slots")
        << "ETH" << QByteArray(R"([{"coin":"ETH","stablecoin_margin_list":[],"token_margin_list":[{"rate":0.012}]}])")
        << QStringList{"0.012", "0.012", "0.012"} << 0.012;
    // The symbol matches whatever its case. The entry without a rate is averaged in as 0, but the
    // bare 5 is no object and is skipped: 0.03 / 2 = 0.015, where counting it as 0 would give
    // 0.01.
    QTest::newRow("two values and the average; a missing rate counts as 0")
        << "SOL" << QByteArray(R"([{"symbol":"sol","stablecoin_margin_list":[{"rate":0.03},{"exchange":"x"},5]}])")
        << QStringList{"0.030", "0.000", "0.015"} << 0.015;
    // z is no list, so rows is the first one. A reader that sorted the keys would meet the empty
    // list under a before it and find nothing.
    QTest::newRow("data as an object: first list member in received order")
        << "XRP" << QByteArray(R"({"z":1,"rows":[{"symbol":"XRP","token_margin_list":[{"rate":-0.02}]}],"a":[]})")
        << QStringList{"-0.020", "-0.020", "-0.020"} << -0.02;
    // The 7 and the ETH entry are passed over, and the second BTC entry is not merged into the
    // first.
    QTest::newRow("first matching object entry wins")
        << "BTC" << QByteArray(R"([7,{"symbol":"ETH"},{"symbol":"BTC","stablecoin_margin_list":[{"rate":0.01}]},
                                  {"symbol":"BTC","stablecoin_margin_list":[{"rate":0.02}]}])")
        << QStringList{"0.010", "0.010", "0.010"} << 0.01;
    QTest::newRow("no matching symbol") << "DOGE" << QByteArray(R"([{"symbol":"BTC","stablecoin_margin_list":[{"rate":1}]}])")
                                        << QStringList{} << 0.0;
    // A text in place of the venue list yields no values, and the coin then has no result instead
    // of a row of zeros.
    QTest::newRow("no venue values") << "BTC" << QByteArray(R"([{"symbol":"BTC","stablecoin_margin_list":"x"}])")
                                     << QStringList{} << 0.0;
    QTest::newRow("data a text") << "BTC" << QByteArray(R"("BTC")") << QStringList{} << 0.0;
  }
  void parseEntries() {
    QFETCH(QString, symbol);
    QFETCH(QByteArray, data);
    QFETCH(QStringList, venues);
    QFETCH(double, average);
    const auto parsed = fund::parseExchangeRates(symbol, node(data), "$1.00");
    // An empty venues column stands for no result, so such rows end here.
    QCOMPARE(parsed.has_value(), !venues.isEmpty());
    if (!parsed) return;
    QCOMPARE(parsed->first.symbol, symbol);
    QCOMPARE(parsed->first.priceText, QString("$1.00"));
    QCOMPARE(parsed->first.venueTexts, venues);
    // qFuzzyCompare works with relative differences and is of no use near zero; adding 1 to both
    // sides gives it a sensible scale.
    QVERIFY(qFuzzyCompare(1 + parsed->second, 1 + average));
    QCOMPARE(parsed->first.rate, parsed->second);
  }

  // Each exchange's rate keeps its own sign and colour, whatever the mean.
  void venueSigns_data() {
    QTest::addColumn<QByteArray>("venues");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QList<QRgb>>("colors");
    QTest::addColumn<QString>("rateText");
    const QRgb g = fund::kGreen, r = fund::kRed;
    // Scaling comes before averaging: 0.01 - 0.04 + 0.09 = 0.06, a third of which is 0.02. The
    // middle venue stays red although the mean is positive.
    QTest::newRow("negative among positives, mean positive")
        << QByteArray(R"([{"rate":0.0001},{"rate":-0.0004},{"rate":0.0009}])")
        << QStringList{"0.010", "-0.040", "0.090"} << QList<QRgb>{g, r, g} << "+0.0200%";
    // Each venue uses a different key and one rate is text, so the keys are resolved venue by
    // venue. The mean is -0.06 / 3 = -0.02.
    QTest::newRow("positive among negatives, mean negative")
        << QByteArray(R"([{"rate":"-0.05"},{"fundingRate":0.01},{"funding_rate":-0.02}])")
        << QStringList{"-0.050", "0.010", "-0.020"} << QList<QRgb>{r, g, r} << "-0.0200%";
    // The mean is (0.01 - 0.03) / 2 = -0.01; the slot it fills takes its colour from that value
    // and not from a venue.
    QTest::newRow("two venues: the mean fills the third slot with its own sign")
        << QByteArray(R"([{"rate":0.01},{"rate":-0.03}])") << QStringList{"0.010", "-0.030", "-0.010"}
        << QList<QRgb>{g, r, r} << "-0.0100%";
  }
  void venueSigns() {
    QFETCH(QByteArray, venues);
    QFETCH(QStringList, texts);
    QFETCH(QList<QRgb>, colors);
    QFETCH(QString, rateText);
    const auto parsed = fund::parseExchangeRates(
        "BTC", node(R"([{"symbol":"BTC","stablecoin_margin_list":)" + venues + "}]"), "--");
    QVERIFY(parsed);
    QCOMPARE(parsed->first.venueTexts, texts);
    QCOMPARE(parsed->first.venueColors, colors);
    QCOMPARE(parsed->first.rateText, rateText);
  }

  // Texts, colours and classes at and around their boundaries.
  void classes_data() {
    QTest::addColumn<double>("r");
    QTest::addColumn<QString>("rateText");
    QTest::addColumn<QString>("apyText");
    QTest::addColumn<QRgb>("rateColor");
    QTest::addColumn<QRgb>("apyColor");
    QTest::addColumn<QRgb>("venueColor");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("health");
    // The yearly figure is the rate times three periods a day times 365 days: 0.03 x 1095 = 32.85,
    // shown as 32.9.
    QTest::newRow("0.03") << 0.03 << "+0.0300%" << "+32.9%" << QRgb(fund::kGreen) << QRgb(fund::kGreen)
                          << QRgb(fund::kGreen) << "Longs overheated" << "Longs overheated · high premium";
    // The two colours have different limits: at 0.01 the rate is already green, while its yearly
    // figure of 10.95 keeps the light accent.
    QTest::newRow("0.01") << 0.01 << "+0.0100%" << "+11.0%" << QRgb(fund::kGreen) << QRgb(fund::kLightAccent)
                          << QRgb(fund::kGreen) << "Moderately bullish" << "Healthy longs · mild premium";
    QTest::newRow("0.005") << 0.005 << "+0.0050%" << "+5.5%" << QRgb(fund::kLightAccent)
                           << QRgb(fund::kLightAccent) << QRgb(fund::kGreen) << "Stable baseline"
                           << "Healthy longs · mild premium";
    // Zero takes a plus sign, and the venue colour treats it as not negative.
    QTest::newRow("0") << 0.0 << "+0.0000%" << "+0.0%" << QRgb(fund::kLightAccent) << QRgb(fund::kLightAccent)
                       << QRgb(fund::kGreen) << "Stable baseline" << "Balanced long/short";
    // -0.005 still belongs to the stable class, and the next row, -0.006, is already crowded
    // shorts. The health label has its own limits and calls both mild.
    QTest::newRow("-0.005") << -0.005 << "-0.0050%" << "-5.5%" << QRgb(fund::kLightAccent)
                            << QRgb(fund::kLightAccent) << QRgb(fund::kRed) << "Stable baseline"
                            << "Mild shorts · discount";
    QTest::newRow("-0.006") << -0.006 << "-0.0060%" << "-6.6%" << QRgb(fund::kRed) << QRgb(fund::kRed)
                            << QRgb(fund::kRed) << "Crowded shorts" << "Mild shorts · discount";
    QTest::newRow("-0.03") << -0.03 << "-0.0300%" << "-32.9%" << QRgb(fund::kRed) << QRgb(fund::kRed)
                           << QRgb(fund::kRed) << "Crowded shorts" << "Crowded shorts · deep discount";
  }
  void classes() {
    QFETCH(double, r);
    QFETCH(QString, rateText);
    QFETCH(QString, apyText);
    QFETCH(QRgb, rateColor);
    QFETCH(QRgb, apyColor);
    QFETCH(QRgb, venueColor);
    QFETCH(QString, status);
    QFETCH(QString, health);
    // Seventeen significant digits bring a double back unchanged from text, so the boundary values
    // reach the parser exactly. The rates in this table are 0 or at least 0.005 in magnitude, so
    // the scaling leaves them alone.
    const QByteArray json = "[{\"symbol\":\"BTC\",\"stablecoin_margin_list\":[{\"rate\":" +
                            QByteArray::number(r, 'g', 17) + "}]}]";
    const auto parsed = fund::parseExchangeRates("BTC", node(json), "--");
    QVERIFY(parsed);
    const FundingRow& row = parsed->first;
    QCOMPARE(row.rateText, rateText);
    QCOMPARE(row.apyText, apyText);
    QCOMPARE(row.rateColor, rateColor);
    QCOMPARE(row.apyColor, apyColor);
    QCOMPARE(row.venueColors, (QList<QRgb>{venueColor, venueColor, venueColor}));
    QCOMPARE(row.statusLabel, status);
    // The expected colour comes from statusOf itself, so this checks that the row agrees with it
    // and does not pin a particular colour.
    QCOMPARE(row.statusColor, fund::statusOf(r).color);
    QCOMPARE(row.statusBold, status != "Stable baseline");
    FundingBoard board;
    // The health label depends on the board's BTC rate, which is set directly here, so no read is
    // needed.
    FundingBoard::Testing::btcRate(board) = r;
    QCOMPARE(board.healthLabel(), health);
    // The hot filter goes by magnitude and includes its limit, so 0.03 and -0.03 both pass.
    QCOMPARE(fund::passes("hot", r), std::fabs(r) >= 0.03);
  }

  // Unlike fmtPrice, this format keeps its padding zeros: two decimals at 10 and above, four at
  // 2.34567, with zero as a case of its own at two.
  void prices_data() {
    QTest::addColumn<double>("p");
    QTest::addColumn<QString>("text");
    QTest::newRow("grouped") << 64250.5 << "$64,250.50";
    QTest::newRow("1000") << 1000.0 << "$1,000.00";
    QTest::newRow("four decimals") << 2.34567 << "$2.3457";
    QTest::newRow("two decimals") << 512.3 << "$512.30";
    QTest::newRow("10") << 10.0 << "$10.00";
    QTest::newRow("zero") << 0.0 << "$0.00";
  }
  void prices() {
    QFETCH(double, p);
    QFETCH(QString, text);
    QCOMPARE(fund::formatPrice(p), text);
  }

  // The countdown follows UTC whatever the local zone.
  void countdown_data() {
    QTest::addColumn<QString>("at");
    QTest::addColumn<QString>("text");
    // The target is the next 00:00, 08:00 or 16:00 in UTC. In Tokyo this moment is 16:59:58, so
    // counting to a local mark would give 07:00:02.
    QTest::newRow("07:59:58") << "2026-03-05T07:59:58Z" << "00:00:02";
    QTest::newRow("midnight") << "2026-03-05T00:00:00Z" << "08:00:00";
    // On a mark the count starts over at eight hours and does not show zero.
    QTest::newRow("08:00 towards 16:00") << "2026-03-05T08:00:00Z" << "08:00:00";
    // Half a second is left; parts of a second are dropped, so zero is shown just before the mark.
    QTest::newRow("15:59:59.5") << "2026-03-05T15:59:59.500Z" << "00:00:00";
    QTest::newRow("16:00") << "2026-03-05T16:00:00Z" << "08:00:00";
    // After 16:00 the target is midnight of the following day.
    QTest::newRow("23:30 to midnight") << "2026-03-05T23:30:00Z" << "00:30:00";
    QTest::newRow("12:34:56") << "2026-03-05T12:34:56Z" << "03:25:04";
  }
  void countdown() {
    QFETCH(QString, at);
    QFETCH(QString, text);
    QCOMPARE(fund::countdownAt(utc(at)), text);
    FundingBoard board;
    const qint64 t = utc(at);
    // The clock is frozen at t, so both ticks below work out the same text and only the first may
    // emit the signal.
    board.setClock(Clock::ofMs([t] { return t; }));
    QSignalSpy changed(&board, &FundingBoard::countdownChanged);
    FundingBoard::Testing::tickCountdown(board);
    FundingBoard::Testing::tickCountdown(board);
    QCOMPARE(FundingBoard::Testing::countdown(board), text);
    QCOMPARE(changed.count(), 1);  // an unchanged text is no redraw
  }

  void picksAndGauge() {
    QList<FundingRow> rows;
    // DOGE and BTC have equal rates on purpose, to show how a tie is settled. ETH is negative and
    // XRP zero, to show what is left out.
    for (const auto& [sym, r] : QList<QPair<QString, double>>{{"DOGE", 0.01}, {"SOL", 0.02}, {"BTC", 0.01}, {"ETH", -0.1}, {"XRP", 0}}) {
      FundingRow row;
      row.symbol = sym;
      row.rate = r;
      rows << row;
    }
    // Picks are the two highest rates above zero, so BTC loses the second place to DOGE, which
    // stands earlier in the list.
    const QList<FundingPick> picks = fund::picks(rows);
    QCOMPARE(picks.size(), 2);
    QCOMPARE(picks[0].symbol, QString("SOL"));
    QCOMPARE(picks[0].title, QString("Top pick"));
    // 0.02 x 1095 = 21.90; picks show two decimals, while the table rows show one.
    QCOMPARE(picks[0].apyText, QString("+21.90%"));
    QCOMPARE(picks[1].symbol, QString("DOGE"));  // equal rates keep the display order
    QCOMPARE(picks[1].title, QString("Second pick"));
    QCOMPARE(picks[1].apyText, QString("+10.95%"));
    QCOMPARE(picks[1].periodText, QString("8H: 0.0100%"));
    // From the fourth row on only ETH and XRP remain, and neither a negative nor a zero rate makes
    // a pick.
    QCOMPARE(fund::picks(rows.mid(3)).size(), 0);

    QCOMPARE(fund::gaugePosition(0), 0.5);
    // The position is 0.5 plus ten times the rate, so 0.025 gives 0.75.
    QCOMPARE(fund::gaugePosition(0.025), 0.75);
    // The formula would give 2.5 here and 0 in the next line; the limits of 0.98 and 0.02 keep the
    // result inside the gauge.
    QCOMPARE(fund::gaugePosition(0.2), 0.98);
    QCOMPARE(fund::gaugePosition(-0.05), 0.02);
  }

  void trendGeometry() {
    // One value cannot form a line, so a built-in curve of seven points is returned instead.
    const TrendGeometry sample = fund::trendGeometry({0.01});
    QCOMPARE(sample.points.size(), 7);
    QCOMPARE(sample.zero, 0.341);
    // The range is widened to include zero: here it runs from -0.02 to 0 and is mapped to 0.05 up
    // to 0.95. Hence -0.01 lies at 0.5 and the zero line at the top value. Points are spread
    // evenly over x from 0 to 1.
    const TrendGeometry neg = fund::trendGeometry({-0.02, -0.01});
    QCOMPARE(neg.zero, 0.95);
    QCOMPARE(neg.points[0], QPointF(0, 0.05));
    QCOMPARE(neg.points[1], QPointF(1, 0.5));
    // With positive rates the range starts at zero, so 0.02 is half of 0.04 and lies at 0.5.
    const TrendGeometry pos = fund::trendGeometry({0.01, 0.02, 0.04});
    QCOMPARE(pos.zero, 0.05);
    QCOMPARE(pos.points[1], QPointF(0.5, 0.5));
    QCOMPARE(pos.points[2].y(), 0.95);
    // With nothing but zeros the range has no height. Dividing by it must be avoided, and
    // everything rests on the lower margin.
    const TrendGeometry flat = fund::trendGeometry({0, 0, 0});
    QCOMPARE(flat.zero, 0.05);
    for (const QPointF& p : flat.points) QCOMPARE(p.y(), 0.05);
  }

  // History rates must be JSON numbers and are used unscaled.
  void historyRates() {
    // The text, the bare 5 and the null are left out and not counted as 0, which would draw false
    // dips in the trend. 0.0001 stays as it is, although venueRate would scale it.
    QCOMPARE(fund::historyRates(node(R"([{"rate":0.0001},{"rate":"0.02"},5,{"rate":null},{"rate":-0.01}])")),
             QList<double>({0.0001, -0.01}));
    QCOMPARE(fund::historyRates(node(R"({"rate":1})")), QList<double>());
  }

  // One load: six coins, the prices and the history; rows in display order,
  // BTC's figures, the prices merged; then a refresh whose reads all fail
  // keeps everything.
  void loadMergesEverything() {
    // BTC's three rates are each scaled to 0.01, which is also their mean.
    serveRates({{"BTC", {0.0001, 0.0001, 0.0001}}, {"ETH", {-0.02}}, {"SOL", {0.05}}, {"DOGE", {0.004}},
                {"XTZ", {0.01}}});  // XRP fails
    // The third history rate is text and must be missing from the trend checked below.
    server.on("GET", historyPath,
              Answer::json(QJsonObject{{"history", QJsonArray{QJsonObject{{"rate", 0.0001}}, QJsonObject{{"rate", 0.02}}, QJsonObject{{"rate", "0.5"}}}}}));
    server.on("GET", tickersPath,
              Answer::json(QJsonObject{{"data", QJsonArray{QJsonObject{{"instId", "BTC-USDT-SWAP"}, {"last", "64250.5"}},
                                                           QJsonObject{{"instId", "SOL-USDT-SWAP"}, {"last", "150"}},
                                                           QJsonObject{{"instId", "SOL-USD-SWAP"}, {"last", "151"}}}}}));
    FundingBoard board;
    await(board.load());
    QVERIFY(FundingBoard::Testing::loaded(board));
    // The failed XRP read is among the six; it costs only its own row.
    QCOMPARE(server.requests("GET", ratesPath).size(), 6);
    QCOMPARE(server.requests("GET", historyPath).first().path,
             QByteArray("/api/market-overview/funding/history?symbol=BTC"));
    QCOMPARE(server.requests("GET", tickersPath).first().path, QByteArray("/api/market/tickers?inst_type=SWAP"));
    // The expected order follows neither the size of the rates nor the alphabet, so the board must
    // sort by its own coin list.
    QCOMPARE(symbols(FundingBoard::Testing::rows(board)), QStringList({"DOGE", "SOL", "BTC", "ETH", "XTZ"}));
    QCOMPARE(FundingBoard::Testing::btcRate(board), 0.01);
    QCOMPARE(FundingBoard::Testing::btcRateText(board), QString("0.0100% / 8h"));
    QCOMPARE(FundingBoard::Testing::btcApyText(board), QString("+11.0%"));
    // The history keeps 0.0001 unscaled, although the same number as a venue rate became 0.01
    // above.
    QCOMPARE(FundingBoard::Testing::trend(board), QList<double>({0.0001, 0.02}));
    QCOMPARE(FundingBoard::Testing::rows(board)[2].priceText, QString("$64,250.50"));
    QCOMPARE(FundingBoard::Testing::rows(board)[1].priceText, QString("$151.00"));  // the later ticker of a base wins
    // No ticker names DOGE, so its row shows the placeholder instead of a price.
    QCOMPARE(FundingBoard::Testing::rows(board)[0].priceText, QString("--"));
    // A new board already filters for positive rates, which hides ETH at -0.02.
    QCOMPARE(symbols(board.visibleRows()), QStringList({"DOGE", "SOL", "BTC", "XTZ"}));
    // Choosing the active filter again switches it off, and an empty filter shows all five rows.
    board.chooseFilter("pos");
    QCOMPARE(FundingBoard::Testing::filter(board), QString());
    QCOMPARE(board.visibleRows().size(), 5);
    board.chooseFilter("neg");
    QCOMPARE(symbols(board.visibleRows()), QStringList({"ETH"}));

    server.reset();  // every read now fails
    // Without this the second load could be answered from the caches and would not meet the
    // failing server.
    ZrData::Testing::resetCaches();
    // The spy is attached after the first load, so it counts only what the refreshes emit.
    QSignalSpy changed(&board, &FundingBoard::changed);
    await(board.load());
    QCOMPARE(changed.count(), 0);
    QCOMPARE(FundingBoard::Testing::rows(board).size(), 5);
    QCOMPARE(FundingBoard::Testing::rows(board)[2].priceText, QString("$64,250.50"));
    QCOMPARE(FundingBoard::Testing::btcApyText(board), QString("+11.0%"));
    QCOMPARE(FundingBoard::Testing::trend(board).size(), 2);

    // A refresh whose answers have the wrong shape changes nothing either.
    server.on("GET", ratesPath, Answer::json(QJsonObject{{"data", "down"}}));
    // The history is an object where a list belongs, the rates hold a text as data, and the
    // tickers answer is a bare array. Such answers arrive with status 200, so checking the status
    // alone would not be enough to keep the old figures.
    server.on("GET", historyPath, Answer::json(QJsonObject{{"history", QJsonObject{{"rate", 1}}}}));
    server.on("GET", tickersPath, Answer::raw(200, "[1,2]"));
    await(board.load());
    QCOMPARE(changed.count(), 0);
    QCOMPARE(FundingBoard::Testing::btcRate(board), 0.01);
  }

  // All reads failing still ends the first load.
  void loadWithEveryReadFailing() {
    // No answers are registered after init, so each read fails without further setup.
    FundingBoard board;
    await(board.load());
    QVERIFY(FundingBoard::Testing::loaded(board));
    QVERIFY(FundingBoard::Testing::rows(board).isEmpty());
    // The text still shows that nothing was read, while the label and the gauge work from the
    // initial rate of 0 and show the neutral state.
    QCOMPARE(FundingBoard::Testing::btcRateText(board), QString("--"));
    QCOMPARE(board.healthLabel(), QString("Balanced long/short"));
    QCOMPARE(board.gaugePosition(), 0.5);
  }

  // Symbol reads: the last answer wins; a new price replaces the kept one.
  void symbolReadLastAnswerWins() {
    serveRates({{"ETH", {0.01}}});
    FundingBoard board;
    FundingRow old;
    old.symbol = "ETH";
    old.priceText = "$9.0000";
    // Testing::rows gives access to the board's own list, so these rows are in place before the
    // read.
    FundingBoard::Testing::rows(board) << old << old;  // duplicates collapse into one row
    await(FundingBoard::Testing::fetchSymbol(board, "ETH"));
    QCOMPARE(FundingBoard::Testing::rows(board).size(), 1);
    QCOMPARE(FundingBoard::Testing::rows(board)[0].rate, 0.01);
    // The board has no price for ETH yet, so the text can only come from the old row. A rate read
    // alone must not wipe a known price.
    QCOMPARE(FundingBoard::Testing::rows(board)[0].priceText, QString("$9.0000"));  // kept from the row it replaces
    serveRates({{"ETH", {0.02}}});
    // Prices are kept by coin name. Once one is there it takes precedence over the text of the old
    // row.
    FundingBoard::Testing::prices(board).insert("ETH", 3481.25);
    // The caches are not reset between the two reads, so this one has to reach the server to see
    // 0.02.
    await(FundingBoard::Testing::fetchSymbol(board, "ETH"));
    QCOMPARE(FundingBoard::Testing::rows(board)[0].rate, 0.02);
    QCOMPARE(FundingBoard::Testing::rows(board)[0].priceText, QString("$3,481.25"));
  }

  // Expansion: extra reads merge first-wins, the toggle is ignored while
  // they load, and collapsing removes only the extra coins.
  void expandAndCollapse() {
    QHash<QString, QList<double>> table{{"BTC", {0.01}}, {"BNB", {0.02}}, {"APT", {-0.01}}, {"TON", {0.001}}};
    // The delay keeps the extra reads open long enough to look at the board while they run.
    serveRates(table, 150);
    FundingBoard board;
    FundingBoard::Testing::prices(board).insert("BNB", 600);
    FundingRow ton;
    ton.symbol = "TON";
    ton.rate = 0.5;
    // The server would answer 0.001 for TON, so the 0.5 tells the two rows apart.
    FundingBoard::Testing::rows(board) << ton;  // an extra row present already stays as it is
    await(FundingBoard::Testing::fetchSymbol(board, "BTC"));
    // The call runs up to its first wait before it returns, so the loading flag is set at once.
    // The board counts as expanded only when the reads are done.
    auto expanding = board.toggleExpand();
    QVERIFY(FundingBoard::Testing::loadingExtra(board));
    QVERIFY(!FundingBoard::Testing::expanded(board));
    // The ignored call finishes at once and must not clear the flag of the expansion still
    // running.
    await(board.toggleExpand());  // ignored while loading
    QVERIFY(FundingBoard::Testing::loadingExtra(board));
    await(std::move(expanding));
    QVERIFY(!FundingBoard::Testing::loadingExtra(board));
    QVERIFY(FundingBoard::Testing::expanded(board));
    // One read for BTC and eight for the extra coins, TON included although its row exists. Five
    // of the eight fail, which leaves no rows and does not stop the expansion.
    QCOMPARE(server.requests("GET", ratesPath).size(), 1 + 8);
    // TON was in the list first but comes third: merged rows are put in display order.
    QCOMPARE(symbols(FundingBoard::Testing::rows(board)), QStringList({"BTC", "BNB", "TON", "APT"}));
    QCOMPARE(FundingBoard::Testing::rows(board)[1].priceText, QString("$600.00"));
    QCOMPARE(FundingBoard::Testing::rows(board)[2].rate, 0.5);
    QCOMPARE(FundingBoard::Testing::rows(board)[3].priceText, QString("--"));
    await(board.toggleExpand());
    QVERIFY(!FundingBoard::Testing::expanded(board));
    // Collapsing goes by coin and not by who added the row, so the TON row from before the
    // expansion goes too.
    QCOMPARE(symbols(FundingBoard::Testing::rows(board)), QStringList({"BTC"}));
    QCOMPARE(server.requests("GET", ratesPath).size(), 9);  // collapsing reads nothing
  }

  // The start ticks, reads, and keeps ticking; a board gone while its reads
  // are under way applies nothing.
  void startAndClose() {
    // Only BTC's answer is held back; the other five coins fail right away.
    serveRates({{"BTC", {0.01}}}, 200);
    // Created with new so that it can be deleted while a read is still open.
    auto* board = new FundingBoard;
    QSignalSpy changed(board, &FundingBoard::changed);
    board->start();
    QVERIFY(board->timer()->isActive());
    QCOMPARE(board->timer()->interval(), 1000);
    // The first tick happens inside start, so the placeholder is gone without waiting a second for
    // the timer.
    QVERIFY(FundingBoard::Testing::countdown(*board) != "--:--:--");
    QVERIFY(!FundingBoard::Testing::loaded(*board));
    // Long enough for the requests to go out, and shorter than the 200 ms that BTC's answer takes.
    QTest::qWait(50);
    delete board;
    // Waits well past the delayed answer. A read that still used the deleted board would touch
    // freed memory in this stretch.
    QTest::qWait(350);  // the answers arrive for a board that is gone
    // Six recorded requests show that the reads had really started before the board was deleted.
    QCOMPARE(server.requests("GET", ratesPath).size(), 6);
  }
};

// Events are still processed without a display, which the timer, the delays and the network reads
// above depend on.
QTEST_GUILESS_MAIN(TestFundingBoard)
#include "test_funding_board.moc"
