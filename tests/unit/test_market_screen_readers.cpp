// The readers and formatters behind the overview, market list and terminal
// screens: lenient numbers and lists read in received order, liquidation and
// funding sums, whale alerts, the two fear-and-greed pipelines, the price
// formats, the overview cache, and the market list's rows, sorts and tiles.
#include "core/format.h"
#include "core/json_number.h"
#include "core/json_text.h"
#include "core/l10n.h"
#include "core/tr.h"
#include "core/zr_data_fmt.h"
#include "services/market/market_board.h"
#include "services/market/overview_cards.h"
#include "services/market/terminal_metrics.h"

#include <QtTest>

#include <cmath>
#include <limits>

using namespace zr;

namespace {

// Takes literals known to be valid JSON: a text that does not parse trips the assertion instead of
// reporting a test failure. Malformed text is therefore tested through decodeCache, which takes
// the raw bytes.
JsonNode parse(const char* text) {
  const std::optional<JsonNode> n = JsonNode::parse(QByteArray(text));
  Q_ASSERT(n);
  return *n;
}

// The argument order is last, open, volume, high. The volume is passed on as the exchange gives
// it, so the instrument id decides whether it means coins or quote currency once a row is built
// from it.
OkxTicker ticker(const QString& id, double last, double open, double vol, double high = 0) {
  OkxTicker t;
  t.instId = id;
  t.last = last;
  t.open24h = open;
  t.volCcy24h = vol;
  t.high24h = high;
  return t;
}

// Sets the percentage and the turnover directly instead of going through buildRow, so that sort
// and tile tests choose the numbers they compare. The display texts stay at their defaults.
board::RowData row(const QString& symbol, double pct, double notional = 0) {
  board::RowData r;
  r.symbol = symbol;
  r.instId = symbol + QStringLiteral("-USDT-SWAP");
  r.pct = pct;
  r.notional = notional;
  return r;
}

// Two different opaque colours (fromRgba reads alpha first, here FF). The readers are handed both,
// so a swapped up and down shows as a failed comparison.
const QColor kUp = QColor::fromRgba(0xFF00E388);
const QColor kDown = QColor::fromRgba(0xFFFF6363);

}  // namespace

// Qt Test runs each slot once per row of the slot named the same with "_data" added. The names and
// types in QFETCH must match those in addColumn, or the test aborts at run time.
class TestMarketScreenReaders : public QObject {
  Q_OBJECT

 private slots:
  // Runs once before the other slots. The expected texts and the tested code both look up
  // translations, so the language is fixed before either does.
  void initTestCase() { L10n::instance().setCode(QStringLiteral("en")); }

  // ---- lenient readings --------------------------------------------------------

  void num_data() {
    // The value sits under "v" so that an absent key can go through the same call as a value of
    // the wrong type.
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<double>("expected");
    QTest::newRow("number") << QByteArray(R"({"v": 12.5})") << 12.5;
    QTest::newRow("numeric text") << QByteArray(R"({"v": " 7.25 "})") << 7.25;
    QTest::newRow("text that does not parse") << QByteArray(R"({"v": "abc"})") << 0.0;
    QTest::newRow("missing") << QByteArray(R"({})") << 0.0;
    QTest::newRow("null") << QByteArray(R"({"v": null})") << 0.0;
    // A boolean is not read as 1, and in the next row a list is not unwrapped to its 3: both take
    // the fallback.
    QTest::newRow("boolean") << QByteArray(R"({"v": true})") << 0.0;
    QTest::newRow("list") << QByteArray(R"({"v": [3]})") << 0.0;
  }
  void num() {
    QFETCH(QByteArray, json);
    QFETCH(double, expected);
    // The 0 is the fallback, so the rows expecting 0.0 check that it was used. QCOMPARE compares
    // doubles relatively, which for an expected 0 means exactly 0.
    QCOMPARE(numberOr(parse(json.constData())["v"], 0), expected);
  }

  void asListTakesTheFirstListInReceivedOrder() {
    // Sorted keys would pick "a" (two items); the answer sends "b" first.
    const JsonNode answer = parse(R"({"data": {"b": [{"x": 1}], "note": "n", "a": [{"x": 2}, {"x": 3}]}})");
    const QList<JsonNode> list = firstList(answer["data"]);
    QCOMPARE(list.size(), 1);
    QCOMPARE(list[0]["x"].toDouble(), 1.0);
    // A node that is itself a list is returned whole, and its items need not be objects.
    QCOMPARE(firstList(parse(R"({"d": [1, 2]})")["d"]).size(), 2);
    // Text, or an object holding no list, gives an empty list, so callers can loop over the result
    // without a separate check.
    QVERIFY(firstList(parse(R"({"d": "x"})")["d"]).isEmpty());
    QVERIFY(firstList(parse(R"({"d": {"k": 1}})")["d"]).isEmpty());
  }

  void liqSums() {
    // "ALL" rows are left out in any letter case; a row with only long and
    // short gets their sum as its total; a missing exchange counts as "".
    const JsonNode data = parse(R"([
      {"exchange": "All", "liquidationUsd": 9e9, "longLiquidationUsd": 1, "shortLiquidationUsd": 1},
      {"exchange": "OKX", "longLiquidation_usd": "300", "shortLiquidation_usd": 100},
      {"liquidation_usd": 1000, "longVolUsd": 600, "shortVolUsd": 200},
      "not an object"])");
    // OKX gives long 300, short 100 and, having no total, 300 + 100 = 400. The third row keeps its
    // own total of 1000 although its sides add up to 800. That makes 1400, 900 and 300; the text
    // item is skipped.
    const std::optional<overview::LiqSums> s = overview::liqSums(data);
    QVERIFY(s);
    QCOMPARE(s->total, 1400.0);
    QCOMPARE(s->longSum, 900.0);
    QCOMPARE(s->shortSum, 300.0);
    // The share is taken of long plus short, not of the total: 900 / (900 + 300) = 0.75, where 900
    // / 1400 would give about 0.64.
    QCOMPARE(overview::liqLongRatio(*s), 0.75);

    const std::optional<overview::LiqSums> onlyTotal = overview::liqSums(parse(R"([{"volUsd": 50}])"));
    QVERIFY(onlyTotal);
    // With neither side known the divisor would be 0, so the ratio falls back to the even split.
    QCOMPARE(overview::liqLongRatio(*onlyTotal), 0.5);
    // When only "ALL" rows are present, or no rows, the result is none rather than sums of 0, so a
    // caller can tell missing data from a quiet day.
    QVERIFY(!overview::liqSums(parse(R"([{"exchange": "all", "volUsd": 50}])")));
    QVERIFY(!overview::liqSums(parse(R"([])")));
  }

  void avgFundingRate() {
    // 0.0001 is a fraction (0.01 %), 0.01 already percent; a row without a
    // rate counts as 0.
    std::optional<double> m = overview::avgFundingRate(parse(R"([{"fundingRate": 0.0001}, {"rate": "0.01"}])"));
    QVERIFY(m);
    // 0.0001 becomes 0.01 and the text "0.01" stays, so the mean is 0.01. Comparing four decimals
    // as text keeps rounding in the last bits out of the result.
    QCOMPARE(fixedDecimals(*m, 4), QStringLiteral("0.0100"));
    m = overview::avgFundingRate(parse(R"([{"funding_rate": 0.03}, {"symbol": "BTC"}, 5])"));
    QVERIFY(m);
    // The row without a rate is in the divisor, the bare 5 is not: (0.03 + 0) / 2 = 0.015.
    // Counting the 5 as a row would give 0.01.
    QCOMPARE(*m, 0.015);
    QVERIFY(!overview::avgFundingRate(parse(R"([1, 2])")));
    // The position is 0.5 for a zero rate and stops short of both ends: these large rates land on
    // 0.02 and 0.98, not on 0 and 1.
    QCOMPARE(overview::fundingPos(-0.2), 0.02);
    QCOMPARE(overview::fundingPos(0), 0.5);
    QCOMPARE(overview::fundingPos(0.2), 0.98);
  }

  void whaleAlerts() {
    // The current time is passed in, in milliseconds, so the relative times do not depend on when
    // the test runs. The create_time below, read as seconds, lies 60 s before it.
    const qint64 now = 1'700'000'000'000LL;
    const JsonNode alerts = parse(R"({"alerts": [
      {"coin": "", "symbol": null, "user": "0xabc"},
      {"symbol": "ETH", "user": "0x1234567890abcdef", "position_value_usd": 123456789, "position_action": 2,
       "create_time": 1699999940},
      {"coin": "BTC", "address": "", "positionValueUsd": "56789", "action": "1"},
      {"symbol": "SOL", "action": 7},
      {"symbol": "DOGE", "action": 1}]})");
    const QList<overview::WhaleItem> items = overview::parseWhaleAlerts(alerts["alerts"], kUp, kDown, now);
    // Five alerts give three items. The first has an empty coin and a null symbol, so there is
    // nothing to name it by; DOGE is usable but falls to the limit on the list's length.
    QCOMPARE(items.size(), 3);
    QCOMPARE(items[0].icon, QStringLiteral("⚠️"));
    QCOMPARE(items[0].tagColor, kDown);
    QCOMPARE(items[0].tag, zr::tr("whale_pill_reduce"));
    // A long address keeps its first six and last four characters, the "0x" included.
    QVERIFY(items[0].body.contains(QStringLiteral("0x1234...cdef")));
    QVERIFY(items[0].body.contains(QStringLiteral("$1.23亿")));
    QVERIFY(items[0].body.contains(QStringLiteral("ETH")));
    // BTC's action is the text "1" and its amount the text "56789"; both are read as numbers, so
    // the item looks like any other with action 1.
    QCOMPARE(items[1].icon, QStringLiteral("🐋"));
    QCOMPARE(items[1].tagColor, kUp);
    QVERIFY(items[1].body.contains(QStringLiteral("$5.7万")));
    // An empty address counts as no address and shows the anonymous label.
    QVERIFY(items[1].body.contains(zr::tr("whale_anon")));
    // An alert without a creation time is shown as just now, not as decades old, which a time of 0
    // would give.
    QCOMPARE(items[1].time, zr::tr("time_just_now"));
    QCOMPARE(items[2].icon, QStringLiteral("⚡"));
    // The unknown action 7 still gives an item, in a colour that is neither of the two passed in,
    // so it suggests no direction.
    QCOMPARE(items[2].tagColor, QColor::fromRgba(0xFFB8C3FF));
    // A symbol holding a placeholder is shown as it is.
    const QList<overview::WhaleItem> odd =
        overview::parseWhaleAlerts(parse(R"([{"symbol": "{usd}", "usd_value": 1}])"), kUp, kDown, now);
    QCOMPARE(odd.size(), 1);
    // The symbol's text must not pass through the replacement of the amount. Put in first, "{usd}"
    // would itself be replaced and the figure would stand where the symbol belongs.
    QVERIFY(odd[0].body.contains(QStringLiteral("{usd}")));
  }

  void fmtUsdZh_data() {
    QTest::addColumn<double>("x");
    QTest::addColumn<QString>("expected");
    // 亿 is 1e8 and 万 is 1e4: 123456789 / 1e8 gives 1.23 with two decimals, 56789 / 1e4 gives 5.7
    // with one. These units appear although the test language is English.
    QTest::newRow("yi") << 123456789.0 << "$1.23亿";
    QTest::newRow("wan") << 56789.0 << "$5.7万";
    // The limit belongs to the larger unit: exactly 10000 is already 1.0万, while 9999.5 below
    // stays a plain amount without a thousands separator.
    QTest::newRow("edge wan") << 10000.0 << "$1.0万";
    QTest::newRow("small") << 9999.5 << "$9999.50";
    // The unit is chosen by magnitude, otherwise a negative amount would fall under every limit
    // and print all its digits. The sign comes after the dollar sign.
    QTest::newRow("negative") << -250000000.0 << "$-2.50亿";
  }
  void fmtUsdZh() {
    QFETCH(double, x);
    QFETCH(QString, expected);
    QCOMPARE(overview::fmtUsdZh(x), expected);
  }

  // ---- the overview's fear and greed, prices and cache --------------------------

  void fearGreedOverview_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("labelKey");
    // The fraction is kept and the label chosen from it unrounded: rounded to 56 first, 55.5 would
    // be greed, as the next row shows.
    QTest::newRow("55.5 is neutral") << QByteArray(R"({"fg": 55.5})") << 55.5 << "senti_neutral";
    QTest::newRow("56 is greed") << QByteArray(R"({"fg": 56})") << 56.0 << "senti_greed";
    QTest::newRow("score text") << QByteArray(R"({"fg": {"score": "71"}})") << 71.0 << "senti_greed";
    // "value" wins although "score" was received first, so here the choice goes by key and not by
    // received order.
    QTest::newRow("value first") << QByteArray(R"({"fg": {"score": 10, "value": 80}})") << 80.0 << "senti_extreme_greed";
    QTest::newRow("text") << QByteArray(R"({"fg": "24.9"})") << 24.9 << "senti_extreme_fear";
    QTest::newRow("44 fear") << QByteArray(R"({"fg": 44})") << 44.0 << "senti_fear";
  }
  void fearGreedOverview() {
    QFETCH(QByteArray, json);
    QFETCH(double, value);
    QFETCH(QString, labelKey);
    const std::optional<double> v = overview::fearGreedValue(parse(json.constData())["fg"]);
    QVERIFY(v);
    QCOMPARE(*v, value);
    QCOMPARE(overview::fearGreedLabel(*v, kUp, kDown).key, labelKey);
  }
  void fearGreedOverviewNone() {
    QVERIFY(!overview::fearGreedValue(parse(R"({})")["fg"]));
    QVERIFY(!overview::fearGreedValue(parse(R"({"fg": "n/a"})")["fg"]));
    QVERIFY(!overview::fearGreedValue(parse(R"({"fg": {"other": 5}})")["fg"]));
    // Neutral has a fixed grey that depends on neither of the two colours passed in.
    QCOMPARE(overview::fearGreedLabel(50, kUp, kDown).color, QColor::fromRgba(0xFF9EA0B2));
    QCOMPARE(overview::fearGreedLabel(20, kDown, kUp).color, kUp);  // red-up convention swapped
  }

  void prices_data() {
    QTest::addColumn<double>("x");
    QTest::addColumn<QString>("overviewText");
    QTest::addColumn<QString>("terminalText");
    // The overview keeps two decimals for large prices and the terminal drops them. 64213.5 and
    // 1234.5 both round away from zero in the terminal, so 1234.5 gives 1,235 and not the even
    // 1,234.
    QTest::newRow("64213.5") << 64213.5 << "$64,213.50" << "$64,214";
    QTest::newRow("1234.5") << 1234.5 << "$1,234.50" << "$1,235";
    QTest::newRow("142.1") << 142.1 << "$142.10" << "$142.10";
    QTest::newRow("0.523") << 0.523 << "$0.5230" << "$0.52";
    // Below 1 the overview shows four decimals while the terminal stays at two, so 0.0987 appears
    // there as 0.10.
    QTest::newRow("0.0987") << 0.0987 << "$0.0987" << "$0.10";
    QTest::newRow("0.05") << 0.05 << "$0.0500" << "$0.05";
    QTest::newRow("1000000") << 1000000.0 << "$1,000,000.00" << "$1,000,000";
  }
  void prices() {
    QFETCH(double, x);
    QFETCH(QString, overviewText);
    QFETCH(QString, terminalText);
    QCOMPARE(overview::formatPrice(x), overviewText);
    QCOMPARE(terminal::fmtPrice(x), terminalText);
  }

  void altCaption() {
    QCOMPARE(overview::altCaption(std::nullopt), zr::tr("no_data"));
    // The gap is measured to 75. At 74.6 it is 0.4 and prints as 0, yet the caption still says the
    // season has not been reached.
    QCOMPARE(overview::altCaption(74.6), zr::tr("ov_alt_gap").replace(QStringLiteral("{n}"), QStringLiteral("0")));
    QCOMPARE(overview::altCaption(40), zr::tr("ov_alt_gap").replace(QStringLiteral("{n}"), QStringLiteral("35")));
    // Both limits are inclusive: 75 is already altcoin season and 25 already bitcoin season.
    QCOMPARE(overview::altCaption(75), zr::tr("ov_alt_in_season"));
    QCOMPARE(overview::altCaption(25), zr::tr("ov_btc_season"));
  }

  void majorsRowsAndPushes() {
    const QList<OkxTicker> tickers{ticker("ETH-USDT-SWAP", 3000, 0, 1), ticker("BTC-USD-SWAP", 60000, 50000, 1),
                                   ticker("BTC-USDT-SWAP", 1, 1, 1), ticker("SOL-USDT-SWAP", 90, 100, 1)};
    const QList<overview::AssetRow> rows = overview::rowsFromTickers(tickers);
    QCOMPARE(rows.size(), 3);  // no SUI
    // ETH comes first in the tickers, but the rows follow the screen's own order, not the received
    // one.
    QCOMPARE(rows[0].symbol, QStringLiteral("BTC"));
    // The row's own instrument, BTC-USDT-SWAP, not the coin-margined swap
    // that comes first in the list.
    QCOMPARE(rows[0].price, overview::formatPrice(1));
    QCOMPARE(rows[0].delta, QStringLiteral("+0.00%"));
    // Last and open are both 1. A change of zero is a known change, unlike the missing one in the
    // next row.
    QVERIFY(rows[0].hasChange);
    QCOMPARE(overview::rowInstId(QStringLiteral("BTC")), QStringLiteral("BTC-USDT-SWAP"));
    QCOMPARE(rows[1].delta, QStringLiteral("--"));  // open 0: no change to show
    QVERIFY(!rows[1].hasChange);
    QCOMPARE(rows[2].delta, QStringLiteral("-10.00%"));
    QVERIFY(!rows[2].up);
    // A push replaces price and change together. The opening price of -1 is unusable, so the
    // earlier -10.00% must go rather than stay beside the new price.
    const overview::AssetRow pushed = overview::applyPush(rows[2], 0.5, -1);
    QCOMPARE(pushed.price, QStringLiteral("$0.5000"));
    QCOMPARE(pushed.delta, QStringLiteral("--"));
    QVERIFY(!pushed.hasChange);
    QVERIFY(overview::rowsFromTickers({ticker("XRP-USDT-SWAP", 1, 1, 1)}).isEmpty());
  }

  void cache() {
    QList<overview::AssetRow> rows(2);
    rows[0].symbol = QStringLiteral("BTC");
    rows[0].price = QStringLiteral("$1.00");
    rows[0].delta = QStringLiteral("+1.00%");
    rows[0].spark = {0.1, 0.9};
    rows[1].symbol = QStringLiteral("ETH");
    rows[1].up = false;
    const QByteArray text = overview::encodeCache(rows);
    // The curve is not stored, so a row restored from the cache has an empty one until it is
    // filled again.
    QVERIFY(!text.contains("spark"));
    const std::optional<QList<overview::AssetRow>> back = overview::decodeCache(text);
    QVERIFY(back);
    QCOMPARE(back->size(), 2);
    QCOMPARE(back->at(0).price, QStringLiteral("$1.00"));
    QVERIFY(back->at(0).spark.isEmpty());
    QVERIFY(!back->at(1).up);
  }
  void cacheMalformed_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("not json") << QByteArray("[{");
    QTest::newRow("object") << QByteArray(R"({"symbol": "BTC"})");
    // The cache reader is strict where the answer readers are lenient: "true" as text is not
    // accepted as a boolean.
    QTest::newRow("up as text") << QByteArray(R"([{"symbol":"BTC","pair":"/USDT","price":"$1","delta":"+1%","up":"true"}])");
    // One bad item rejects the whole cache, although the first item is complete; no partial list
    // is returned.
    QTest::newRow("one bad item") << QByteArray(R"([{"symbol":"BTC","pair":"/USDT","price":"$1","delta":"+1%","up":true}, 3])");
    QTest::newRow("missing price") << QByteArray(R"([{"symbol":"BTC","pair":"/USDT","delta":"+1%","up":true}])");
  }
  void cacheMalformed() {
    QFETCH(QByteArray, text);
    QVERIFY(!overview::decodeCache(text));
  }

  // ---- the terminal's readings -------------------------------------------------

  void terminalFearGreed_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("expected");
    // The history beside the value holds numbers in range too, and must not be taken instead.
    QTest::newRow("top-level value") << QByteArray(R"({"value": 23, "history": [40, 20, 23]})") << 23;
    // The search goes down through nested objects, passes "x" because its name does not qualify,
    // and accepts a key that merely contains "greed", with numeric text as its value.
    QTest::newRow("nested text under greed") << QByteArray(R"({"data": {"meta": {"x": 1}, "inner": {"greed_idx": "61"}}})") << 61;
    // A number outside 0 to 100 does not end the search. The next candidate, 42.6, is rounded to
    // 43.
    QTest::newRow("150 fails, search continues") << QByteArray(R"({"value": 150, "nested": {"fgi": 42.6}})") << 43;
    // Received order decides between two candidates of one object.
    QTest::newRow("received order") << QByteArray(R"({"z_fear": 61, "a_greed": 30})") << 61;
    // "a" is received first, but its nested 10 is looked at only after the object's own members,
    // so 90 wins.
    QTest::newRow("own members before nested") << QByteArray(R"({"a": {"value": 10}, "fgi": 90})") << 90;
  }
  void terminalFearGreed() {
    QFETCH(QByteArray, json);
    QFETCH(int, expected);
    const std::optional<int> v = terminal::parseFearGreed(parse(json.constData()));
    QVERIFY(v);
    QCOMPARE(*v, expected);
  }
  void terminalFearGreedNone() {
    // 101 and the -1 inside the list are both out of range; with no candidate left the result is
    // none, not a clamped value.
    QVERIFY(!terminal::parseFearGreed(parse(R"({"value": 101, "list": [{"fear": -1}]})")));
    QVERIFY(!terminal::parseFearGreed(parse(R"({"value": "high"})")));
  }

  void fgLabelFor_data() {
    QTest::addColumn<int>("v");
    QTest::addColumn<QString>("key");
    // The rows sit on both sides of each limit: a band starts at 25, 45, 55 and 75. The terminal
    // works on whole numbers, so its 55 is greed while the overview's 55.5 is neutral.
    QTest::newRow("24") << 24 << "senti_extreme_fear";
    QTest::newRow("25") << 25 << "senti_fear";
    QTest::newRow("44") << 44 << "senti_fear";
    QTest::newRow("45") << 45 << "senti_neutral";
    QTest::newRow("54") << 54 << "senti_neutral";
    QTest::newRow("55") << 55 << "senti_greed";
    QTest::newRow("74") << 74 << "senti_greed";
    QTest::newRow("75") << 75 << "senti_extreme_greed";
  }
  void fgLabelFor() {
    QFETCH(int, v);
    QFETCH(QString, key);
    QCOMPARE(terminal::fgLabelFor(v), key);
  }

  void parseFunding() {
    const std::optional<double> r = terminal::parseFunding(
        parse(R"({"data": [{"symbol": "BTC", "list": [{"exchange": "A", "fundingRate": 0.01}, {"Rate": "0.03"}]}]})"));
    QVERIFY(r);
    // "Rate" is found in spite of its capital, and the mean of 0.01 and 0.03 is 0.02, taken as
    // percent already.
    QCOMPARE(terminal::signedPercent(*r, 4), QStringLiteral("+0.0200%"));
    // Worked here in the test itself: (0.02 + 0.05) / 0.1 = 0.7, inside the clamp, so the range
    // -0.05 to 0.05 spans the scale.
    QCOMPARE(std::clamp((*r + 0.05) / 0.1, 0.02, 0.98), 0.7);
    QVERIFY(!terminal::parseFunding(parse(R"({"data": [{"symbol": "BTC", "rates": "none"}]})")));
    // "funding_rate" and "rate" match exactly; other keys only with "fundingrate".
    const std::optional<double> only = terminal::parseFunding(parse(R"({"rate": 1, "rates": 100, "funding_rate": 3, "next_fundingRate": 5})"));
    QVERIFY(only);
    // The mean of 1, 3 and 5. "rates" matches no rule; with its 100 the mean would be 27.25.
    QCOMPARE(*only, 3.0);
  }

  void history() {
    const std::optional<QList<int>> h = terminal::parseHistory(parse(R"({"h": [40.9, "50", "x", -3.7]})")["h"]);
    QVERIFY(h);
    // Fractions are cut towards zero, 40.9 to 40 and -3.7 to -3. Text that is not a number becomes
    // 0 instead of being dropped, so the later points keep their places.
    QCOMPARE(*h, (QList<int>{40, 50, 0, -3}));
    // A single point gives no history, and text with commas is not split into one.
    QVERIFY(!terminal::parseHistory(parse(R"({"h": [1]})")["h"]));
    QVERIFY(!terminal::parseHistory(parse(R"({"h": "1,2"})")["h"]));
  }

  // ---- the market list ---------------------------------------------------------

  void fmtVol_data() {
    QTest::addColumn<double>("x");
    QTest::addColumn<QString>("expected");
    QTest::newRow("1.5e9") << 1.5e9 << "$1.5B";
    QTest::newRow("12345") << 12345.0 << "$12K";
    // The unit is chosen before rounding: 999.6e6 is below 1e9, so it stays in millions and rounds
    // up to 1000M instead of becoming $1.0B.
    QTest::newRow("999.6e6") << 999.6e6 << "$1000M";
    QTest::newRow("999") << 999.0 << "$999";
  }
  void fmtVol() {
    QFETCH(double, x);
    QFETCH(QString, expected);
    QCOMPARE(ZrDataFmt::fmtTurnover(x), expected);
  }

  void buildRowAndPush() {
    board::RowData r = board::buildRow(ticker("BTC-USDT-SWAP", 110, 100, 1e7, 120));
    QCOMPARE(r.symbol, QStringLiteral("BTC"));
    // A swap's volume is in coins: 1e7 times the last price of 110 is 1.1e9.
    QCOMPARE(r.vol, QStringLiteral("24H $1.1B"));
    QCOMPARE(r.delta, QStringLiteral("+10.00%"));
    // A new row has a flat curve of six middle values to draw until real prices arrive.
    QCOMPARE(r.spark, QList<double>(6, 0.5));
    QCOMPARE(r.note, zr::tr("mkt_high") + QStringLiteral(" $120"));
    TickerPush p;
    p.instId = r.instId;
    p.last = 90;
    p.open24h = 100;
    p.high24h = 130;
    p.volCcy24h = 10;
    // A push carries no curve, so the one already loaded must survive it; going back to the flat
    // one would wipe the chart on every update.
    r.spark = {0.0, 1.0};
    const board::RowData pushed = board::applyPush(r, p);
    QCOMPARE(pushed.delta, QStringLiteral("-10.00%"));
    QVERIFY(!pushed.positive);
    QCOMPARE(pushed.spark, (QList<double>{0.0, 1.0}));
    p.open24h = 0;
    QCOMPARE(board::applyPush(r, p).delta, QStringLiteral("--"));
    QCOMPARE(board::buildRow(ticker("X-USDT-SWAP", 5, 0, 1)).delta, QStringLiteral("--"));
  }

  // A change needs a last and an opening price that are finite and above 0:
  // otherwise "--" in no direction (it orders as 0), on the market list's
  // rows, the overview's majors, and the overview's cache.
  void changeWithoutBothPrices_data() {
    QTest::addColumn<double>("last");
    QTest::addColumn<double>("open");
    QTest::addColumn<QString>("delta");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("both NaN") << nan << nan << "--";
    QTest::newRow("last NaN") << nan << 100.0 << "--";
    QTest::newRow("open NaN") << 100.0 << nan << "--";
    QTest::newRow("last Infinity") << inf << 100.0 << "--";
    QTest::newRow("open -Infinity") << 100.0 << -inf << "--";
    QTest::newRow("open 0") << 100.0 << 0.0 << "--";
    // A last price of 0 would compute as -100%, a crash that never happened, so it counts as no
    // price.
    QTest::newRow("last 0") << 0.0 << 100.0 << "--";
    QTest::newRow("unchanged") << 100.0 << 100.0 << "+0.00%";
    QTest::newRow("down") << 99.0 << 100.0 << "-1.00%";
  }
  void changeWithoutBothPrices() {
    QFETCH(double, last);
    QFETCH(double, open);
    QFETCH(QString, delta);
    const bool known = delta != "--";
    const board::RowData r = board::buildRow(ticker("BTC-USDT-SWAP", last, open, 1));
    QCOMPARE(r.delta, delta);
    QCOMPARE(r.hasChange, known);
    // The percentage must be finite even when no change is shown: NaN compares false with
    // everything and would break the ordering that the sort relies on.
    QVERIFY(std::isfinite(r.pct));
    TickerPush p;
    p.instId = r.instId;
    p.last = last;
    p.open24h = open;
    // The starting row has a real change of +100%, so a push that failed to clear it would be
    // noticed.
    QCOMPARE(board::applyPush(board::buildRow(ticker("BTC-USDT-SWAP", 2, 1, 1)), p).delta, delta);
    const QList<overview::AssetRow> rows = overview::rowsFromTickers({ticker("BTC-USDT-SWAP", last, open, 1)});
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].delta, delta);
    QCOMPARE(rows[0].hasChange, known);
    // Goes through the cache as well, so that a row without a change does not come back as one
    // that moved by zero.
    const std::optional<QList<overview::AssetRow>> back = overview::decodeCache(overview::encodeCache(rows));
    QVERIFY(back);
    QCOMPARE(back->at(0).hasChange, known);
    QCOMPARE(back->at(0).delta, delta);
  }

  // The exchange's volCcy24h is in the quote currency for spot pairs and in
  // coins for derivatives: only the latter is multiplied by the price. The
  // same figure feeds the row text, the sort and the terminal.
  void turnover_data() {
    QTest::addColumn<QString>("instId");
    QTest::addColumn<double>("last");
    QTest::addColumn<double>("volCcy24h");
    QTest::addColumn<QString>("text");
    // A UNI-USDT row showed $280M for a turnover of $46M.
    QTest::newRow("spot: USDT already") << "UNI-USDT" << 6.1 << 46.0e6 << "$46M";
    QTest::newRow("spot BTC") << "BTC-USDT" << 84000.0 << 1.2e9 << "$1.2B";
    // 84000 times 15000 is 1.26e9, shown as $1.3B. The spot row above has the same price but is
    // not multiplied.
    QTest::newRow("linear swap: coins times price") << "BTC-USDT-SWAP" << 84000.0 << 15000.0 << "$1.3B";
    QTest::newRow("inverse swap: coins times price") << "BTC-USD-SWAP" << 84000.0 << 3000.0 << "$252M";
    // A dated contract counts as a derivative too: 84000 times 100 is 8.4e6, shown as $8M.
    QTest::newRow("futures: coins times price") << "BTC-USD-250328" << 84000.0 << 100.0 << "$8M";
    // A spot turnover needs no multiplication, but without a price it is still shown as unknown.
    QTest::newRow("spot without a price") << "UNI-USDT" << 0.0 << 46.0e6 << "--";
  }
  void turnover() {
    QFETCH(QString, instId);
    QFETCH(double, last);
    QFETCH(double, volCcy24h);
    QFETCH(QString, text);
    QCOMPARE(board::turnoverText(instId, volCcy24h, last), text);
    const board::RowData row = board::buildRow(ticker(instId, last, last, volCcy24h));
    QCOMPARE(row.vol, QStringLiteral("24H ") + text);
    TickerPush push;
    push.instId = instId;
    push.last = last;
    push.open24h = last;
    push.volCcy24h = volCcy24h;
    QCOMPARE(board::applyPush(row, push).vol, QStringLiteral("24H ") + text);
  }

  // Sorted by the same turnover: a spot pair with $46M of turnover stays
  // below a swap with $100M whatever their prices.
  void turnoverSort() {
    const QList<board::RowData> rows{board::buildRow(ticker("UNI-USDT", 6.1, 6, 46e6)),
                                     board::buildRow(ticker("LINK-USDT-SWAP", 10, 10, 1e7))};
    // LINK has 1e7 times 10, or $100M. If UNI's 46e6 were multiplied by its price of 6.1 it would
    // reach about $281M and come first.
    QCOMPARE(board::sorted(rows, 0).first().instId, QStringLiteral("LINK-USDT-SWAP"));
  }

  void pickMajors() {
    // BTC on two swaps: the one with the higher turnover stays; non-majors go.
    const QList<OkxTicker> picked = board::pickMajors({ticker("BTC-USD-SWAP", 100, 1, 10),
                                                       ticker("PEPE-USDT-SWAP", 1, 1, 1e12),
                                                       ticker("ETH-USDT-SWAP", 10, 1, 50),
                                                       ticker("BTC-USDT-SWAP", 100, 1, 20)});
    // Both BTC swaps cost 100, so 20 coins beat 10, though the other was received first. PEPE has
    // by far the highest turnover and still goes.
    QCOMPARE(picked.size(), 2);
    QCOMPARE(picked[0].instId, QStringLiteral("BTC-USDT-SWAP"));
    QCOMPARE(picked[1].instId, QStringLiteral("ETH-USDT-SWAP"));
  }

  void fillCoinsAfterAllMajors() {
    QSet<QString> have;
    for (const QString& s : board::tenMajors()) have.insert(s);
    QCOMPARE(board::fillCoins(have),
             QStringList({"UNI", "AAVE", "MKR", "CRV", "LDO", "FET", "RNDR", "WLD", "TAO", "GRT", "SHIB",
                          "PEPE", "WIF", "BONK", "FLOKI", "JUP", "RAY", "PYTH", "ONDO", "POLYX", "TRU", "CFG"}));
    // With nothing present 31 coins are asked for, against 22 above: nine of the majors are in the
    // fill list too and are skipped once present.
    QCOMPARE(board::fillCoins({}).size(), 31);
  }

  void scaleSpark() {
    // Each value is placed between the lowest and the highest: (3 - 2) / (4 - 2) = 0.5. A flat
    // series has no range to divide by, so the next case puts it in the middle.
    QCOMPARE(board::scaleSpark({2, 4, 3}), (QList<double>{0, 1, 0.5}));
    QCOMPARE(board::scaleSpark({7, 7, 7}), (QList<double>{0.5, 0.5, 0.5}));
  }

  void sortAndCategory() {
    const QList<board::RowData> rows{row("BTC", 1, 5), row("UNI", 3, 5), row("ONDO", -2, 9), row("ETH", 3, 1)};
    auto symbols = [](const QList<board::RowData>& list) {
      QStringList out;
      for (const board::RowData& r : list) out.append(r.symbol);
      return out;
    };
    // Mode 0 is turnover, highest first. BTC and UNI tie at 5 and keep their input order, so equal
    // rows do not change places between refreshes.
    QCOMPARE(symbols(board::sorted(rows, 0)), QStringList({"ONDO", "BTC", "UNI", "ETH"}));
    QCOMPARE(symbols(board::sorted(rows, 1)), QStringList({"UNI", "ETH", "BTC", "ONDO"}));
    // Mode 2 is the change, lowest first, and UNI and ETH, equal at 3, again keep their order. It
    // matches mode 0 here only because of the chosen numbers.
    QCOMPARE(symbols(board::sorted(rows, 2)), QStringList({"ONDO", "BTC", "UNI", "ETH"}));
    // The category names are fixed keys and do not follow the language: this one means all rows,
    // even with English set.
    QCOMPARE(symbols(board::categorized(rows, QStringLiteral("全部"))).size(), 4);
    QCOMPARE(symbols(board::categorized(rows, QStringLiteral("Layer 1"))), QStringList({"BTC", "ETH"}));
    QCOMPARE(symbols(board::categorized(rows, QStringLiteral("RWA"))), QStringList({"ONDO"}));
    QVERIFY(board::categorized(rows, QStringLiteral("Meme")).isEmpty());
  }

  void heatTiles_data() {
    QTest::addColumn<double>("average");
    QTest::addColumn<bool>("hot");
    QTest::addColumn<QString>("tag");
    // Hot goes by magnitude, from 3 in either direction. The tag goes by the signed average:
    // breakout from 5, volume from 2, weak from -2 down, range between.
    QTest::newRow("5 breakout") << 5.0 << true << "mkt_tag_breakout";
    QTest::newRow("3 hot volume") << 3.0 << true << "mkt_tag_volume";
    QTest::newRow("2.99 not hot") << 2.99 << false << "mkt_tag_volume";
    QTest::newRow("2 volume") << 2.0 << false << "mkt_tag_volume";
    QTest::newRow("1.99 range") << 1.99 << false << "mkt_tag_range";
    QTest::newRow("-1.99 range") << -1.99 << false << "mkt_tag_range";
    QTest::newRow("-2 weak") << -2.0 << false << "mkt_tag_weak";
    QTest::newRow("-3 hot weak") << -3.0 << true << "mkt_tag_weak";
  }
  void heatTiles() {
    QFETCH(double, average);
    QFETCH(bool, hot);
    QFETCH(QString, tag);
    // Two Meme rows around the average; the leader is the higher one.
    const QList<board::HeatTile> tiles =
        board::heatTiles({row("BTC", 50), row("DOGE", average - 1), row("PEPE", average + 1)});
    // BTC's 50 must not reach the Meme average, which is exactly the tested number, as DOGE and
    // PEPE lie 1 below and 1 above it.
    QCOMPARE(tiles.size(), 1);  // Layer 1 gets no tile; only Meme has rows
    const board::HeatTile& t = tiles[0];
    QCOMPARE(t.name, QStringLiteral("Meme"));
    QCOMPARE(t.hot, hot);
    QCOMPARE(t.tagKey, tag);
    QCOMPARE(t.down, average < 0);
    QCOMPARE(t.glow, hot ? 0.2 : 0.15);
    QCOMPARE(t.leader, zr::tr(average >= 0 ? "mkt_leader_up" : "mkt_leader_down") + QStringLiteral(": PEPE"));
  }
  void heatTileOrderAndOpacity() {
    const QList<board::HeatTile> tiles =
        board::heatTiles({row("SOL", 10), row("UNI", -20), row("FET", 1)});
    QCOMPARE(tiles.size(), 3);
    // The tiles follow neither the order of the rows nor the highest change first: FET was given
    // last and has the middle change.
    QCOMPARE(tiles[0].name, QStringLiteral("AI Agent"));
    QCOMPARE(tiles[1].name, board::mktCatLabel(QStringLiteral("Solana生态")));
    QCOMPARE(tiles[2].name, QStringLiteral("DeFi"));
    QCOMPARE(tiles[1].change, QStringLiteral("+10.00%"));
    QCOMPARE(board::tileOpacity(tiles[0]), 0.08);  // 1 % -> intensity 0.02
    // A fall counts by its size, so -20 % gives a stronger tile than the 1 % gain above.
    QCOMPARE(board::tileOpacity(tiles[2]), 0.24);  // 20 % -> intensity 0.15
    QVERIFY(board::heatTiles({}).isEmpty());
    QVERIFY(board::heatTiles({row("BTC", 1)}).isEmpty());
  }
};

// The class uses Q_OBJECT inside a .cpp file, so the generated .moc has to be included after its
// definition, or the meta-object code is missing at link time.
QTEST_MAIN(TestMarketScreenReaders)
#include "test_market_screen_readers.moc"
