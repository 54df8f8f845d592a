// The AI report poster: lenient getters, level and price formats, the share
// and detail texts, and the rendered PNGs (sizes, gradient ends, verdict
// colour, the white QR square read back to its link).
#include "core/l10n.h"
#include "core/tr.h"
#include "pages/ai/ai_share_sheet.h"
#include "testing/ai_share_card_testing.h"
#include "ui/ai_share_card.h"
#include "pixels.h"
#include "qr_decode.h"
#include "test_util.h"

#include <QDir>
#include <QJsonDocument>
#include <QPainter>
#include <QtTest>

using namespace zr;
using namespace zr::test;

namespace {

// Text that fails to parse, or whose top level is not an object, comes back as an empty map. A
// typo in a row's JSON therefore doesn't stop the test here: the row then behaves like the empty
// report.
QVariantMap json(const char* text) {
  return QJsonDocument::fromJson(QByteArray(text)).object().toVariantMap();
}

// Several tests read this one report, so a changed value changes expectations in getters,
// shareText, detailText and rowsPerSize. Its odd entries are there on purpose: 72.9 shows that the
// confidence is cut, the third support shows the limit of two, and the empty resistance and the
// empty first risk show who filters blanks and who keeps them.
const char* kFullReport = R"({
  "trend": {"direction": "bullish", "confidence": 72.9, "ma_status": "MA5>MA20", "reason": "higher lows"},
  "patterns": [{"name": "Flag", "description": "bull flag", "type": "continuation"}],
  "key_levels": {"supports": [65432.1, 0.1234, 5], "resistances": ["70k", ""]},
  "volume": {"state": "rising", "divergence": "无"},
  "signal": {"action": "buy", "stop_loss": 63000, "take_profit": 71000.5,
             "summary": "Momentum builds above the range.", "risks": ["", "funding high", "macro"]}
})";

// Every field is fixed, so texts and pictures don't depend on the clock or a live price. The link
// is also what posterPngs expects to read back from the drawn code.
AiShareCardData sample(const QString& instId = "BTC-USDT-SWAP") {
  AiShareCardData d;
  d.instId = instId;
  d.bar = "1H";
  d.report = json(kFullReport);
  d.inviteCode = "ZX81QK";
  d.link = "https://invite.example.com/?invite=ZX81QK";
  d.time = QDateTime(QDate(2026, 1, 5), QTime(9, 3));
  d.price = 65432.1;
  d.changePct = 2.345;
  d.priceAt = 0;
  return d;
}

// The path starts from the test binary's folder, so the pictures land in the same place whatever
// the working directory is. mkpath also creates missing parents and accepts a folder that already
// exists.
QString screenshotDir() {
  const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../../screenshots");
  QDir().mkpath(dir);
  return dir;
}

}  // namespace

// Most tests are tables: a _data slot fills the rows and the slot of the same name runs once for
// each. The text tests feed report JSON straight to the getters and formatters, rowsPerSize asks
// the view which rows it would draw, and posterPngs renders a whole poster and then uses a second
// view of the same data to find out where to sample it. The language is global state shared by all
// of them, so a test that changes it has to put it back.
class TestAiShareCard : public QObject {
  Q_OBJECT

 private slots:
  // The expected texts below, such as "Bullish" and "Bias: Long BUY", are written out in English.
  void initTestCase() { L10n::instance().setCode("en"); }

  void getters_data() {
    QTest::addColumn<QString>("instId");
    QTest::addColumn<QString>("report");
    QTest::addColumn<QString>("coin");
    QTest::addColumn<QString>("direction");
    QTest::addColumn<int>("confidence");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("stops");  // stopLoss|takeProfit
    QTest::addColumn<QStringList>("supports");
    QTest::addColumn<QString>("pattern");  // "<none>" when absent
    // The confidence is cut, not rounded: 72.9 gives 72. Levels get thousands separators (65432.1
    // becomes 65,432) while stops keep two plain decimals (63000 becomes 63000.00). The third
    // support, 5, is left out.
    QTest::newRow("full") << "ETH-USDT-SWAP" << QString(kFullReport) << "ETH" << "bullish" << 72
                          << "buy" << "63000.00|71000.50" << QStringList{"65,432", "0.1234"}
                          << "Flag：bull flag";
    QTest::newRow("empty report") << "SOL" << "{}" << "SOL" << "neutral" << 0 << "hold" << "|"
                                  << QStringList{} << "<none>";
    // A list where a map belongs, or text where a list belongs, must give the same defaults as a
    // report without the key.
    QTest::newRow("wrong shapes")
        << "BTC-USDT" << R"({"trend": [1], "signal": "buy", "key_levels": {"supports": "1,2"}, "patterns": []})"
        << "BTC" << "neutral" << 0 << "hold" << "|" << QStringList{} << "<none>";
    // Direction and action keep the case they came in, and a confidence given as text isn't
    // parsed.
    QTest::newRow("confidence as text is 0")
        << "BTC" << R"({"trend": {"direction": "Bullish", "confidence": "72"}, "signal": {"action": "BUY"}})"
        << "BTC" << "Bullish" << 0 << "BUY" << "|" << QStringList{} << "<none>";
    // Values of another type are turned into text where text is wanted: 5 becomes "5" and true
    // becomes "true". 99.99 still cuts to 99, and 1234.5 rounds up to 1,235. A pattern with only a
    // description appears without the colon.
    QTest::newRow("texts and numbers")
        << "BTC" << R"({"trend": {"direction": 5, "confidence": 99.99}, "signal": {"stop_loss": true, "take_profit": 0.5},
                       "key_levels": {"supports": ["a", 1234.5, 2]}, "patterns": [{"description": "only desc"}]})"
        << "BTC" << "5" << 99 << "hold" << "true|0.50" << QStringList{"a", "1,235"} << "only desc";
    // Stops with the report's decimals, not the answer's.
    QTest::newRow("stops as on the report")
        << "BTC" << R"({"signal": {"stop_loss": 64594.531, "take_profit": "66000.125"}})"
        << "BTC" << "neutral" << 0 << "hold" << "64594.53|66000.125" << QStringList{} << "<none>";
    // The list has an entry, but not a map, so there is no pattern at all, which differs from an
    // empty one.
    QTest::newRow("pattern not a map") << "BTC" << R"({"patterns": ["Flag"]})" << "BTC" << "neutral" << 0
                                       << "hold" << "|" << QStringList{} << "<none>";
  }
  void getters() {
    QFETCH(QString, instId);
    QFETCH(QString, report);
    AiShareCardData d;
    d.instId = instId;
    d.report = json(report.toUtf8().constData());
    QTEST(d.coin(), "coin");
    QTEST(d.direction(), "direction");
    QTEST(d.confidence(), "confidence");
    QTEST(d.action(), "action");
    // Joined so that one column covers both stops; a bare "|" in a row means that both are empty.
    QTEST(d.stopLoss() + "|" + d.takeProfit(), "stops");
    QTEST(d.supports(), "supports");
    // The marker keeps an absent pattern apart from one with an empty text.
    QTEST(d.firstPattern().value_or("<none>"), "pattern");
  }

  // Three bands: from 1000 up whole numbers with separators, from 1 up two decimals, below that
  // four. The rows 1000 and 1.0 sit exactly on the lower bounds and belong to the upper band.
  void price_data() {
    QTest::addColumn<double>("x");
    QTest::addColumn<QString>("text");
    QTest::newRow("large") << 65432.1 << "65,432";
    QTest::newRow("million") << 1234567.0 << "1,234,567";
    QTest::newRow("1000") << 1000.0 << "1,000";
    QTest::newRow("middle") << 123.456 << "123.46";
    QTest::newRow("one") << 1.0 << "1.00";
    QTest::newRow("small") << 0.1234 << "0.1234";
    // Below half of the last decimal the text is plain zeros; it must not turn into scientific
    // notation.
    QTest::newRow("tiny") << 0.00001 << "0.0000";
  }
  void price() {
    QFETCH(double, x);
    QTEST(AiShareCardData::Testing::price(x), "text");
  }

  void numList_data() {
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("not a list") << QVariant("65000") << QStringList{};
    QTest::newRow("three numbers") << QVariant(QVariantList{65432.1, 0.1234, 7.0}) << QStringList{"65,432", "0.1234"};
    // The blank is dropped before the limit of two is applied; counting it first would lose "70k".
    QTest::newRow("texts as they are") << QVariant(QVariantList{"65k", "", "70k"}) << QStringList{"65k", "70k"};
    // An invalid QVariant stands for a JSON null here. It must not show up as 0 or as a blank
    // entry.
    QTest::newRow("null dropped") << QVariant(QVariantList{QVariant(), 2.5}) << QStringList{"2.50"};
  }
  void numList() {
    QFETCH(QVariant, value);
    QTEST(AiShareCardData::Testing::numList(value), "items");
  }

  void shareText_data() {
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("line");  // "<none>": two lines only
    const QString ninety(90, QLatin1Char('a'));
    // 90 units is the longest summary that stays whole. One more is cut to 90 and gets an ellipsis
    // on top, so the cut text has 91 units.
    QTest::newRow("90 stands") << ninety << ninety;
    QTest::newRow("91 cut") << ninety + "b" << ninety + "…";
    // Breaks inside the summary become spaces and the ends are trimmed, because the share text is
    // itself split by lines.
    QTest::newRow("line breaks") << "one\ntwo\n" << "one two";
    // A summary of nothing but white space gives no line, rather than an empty one between
    // headline and link.
    QTest::newRow("empty") << "  \n " << "<none>";
    // The 90th unit is the first half of an emoji: cut before the pair.
    const QString emoji = QString(89, QLatin1Char('x')) + QString::fromUtf8("😀") + "tail";
    QTest::newRow("surrogate pair") << emoji << QString(89, QLatin1Char('x')) + "…";
  }
  void shareText() {
    QFETCH(QString, summary);
    QFETCH(QString, line);
    AiShareCardData d = sample();
    // toMap returns a copy, so the changed signal has to be written back into the report below.
    QVariantMap signal = d.report["signal"].toMap();
    signal["summary"] = summary;
    d.report["signal"] = signal;
    const QStringList lines = _shareText(d).split('\n');
    QCOMPARE(lines.first(), QStringLiteral("BTC/USDT 1H · Bullish · Confidence 72% · Bias: Long BUY"));
    QCOMPARE(lines.last(), d.link);
    // The count also catches a line break that slipped through from the summary, which the checks
    // of the first and last line would miss.
    QCOMPARE(lines.size(), line == "<none>" ? 2 : 3);
    if (line != "<none>") QCOMPARE(lines[1], line);
  }

  void detailText_data() {
    QTest::addColumn<QString>("report");
    QTest::addColumn<QString>("text");
    // Unlike the poster, this text takes the values as they are: 65432.1 isn't grouped, the empty
    // resistance leaves a trailing " / " and the empty risk keeps its place before the first
    // separator. Levels still stop at two.
    QTest::newRow("full") << QString(kFullReport)
                          << "Bullish · Confidence 72% · Bias: Long BUY\n"
                             "Support 65432.1 / 0.1234    Resistance 70k / \n"
                             "Stop / Target: 63000 / 71000.5\n"
                             "Momentum builds above the range.\n"
                             "风险: ；funding high；macro";
    // Without key levels, summary or risks their lines vanish; only the verdict and the stops
    // always stand, with "-" for a missing stop.
    QTest::newRow("empty") << "{}"
                           << "Neutral · Confidence 0% · Bias: Hold\n"
                              "Stop / Target: - / -";
    // Once one side has levels the line is written with both labels, so Support stands with
    // nothing after it. Risks stop at three, and a blank summary leaves no empty line.
    QTest::newRow("five risks, blank summary")
        << R"({"signal": {"action": "sell", "summary": "  ", "risks": ["a","b","c","d","e"]},
              "key_levels": {"resistances": [3]}})"
        << "Neutral · Confidence 0% · Bias: Short SELL\n"
           "Support     Resistance 3\n"
           "Stop / Target: - / -\n"
           "风险: a；b；c";
  }
  void detailText() {
    QFETCH(QString, report);
    QFETCH(QString, text);
    QString expected = text;
    // The labels as the tables give them in English.
    expected.replace("Support", zr::tr("ai_share_support"))
        .replace("Resistance", zr::tr("ai_share_resistance"))
        .replace("Stop / Target", zr::tr("ai_share_stop_target"));
    QCOMPARE(_detailText(json(report.toUtf8().constData())), expected);
  }

  // The checks by position further down rely on the row order asserted here: index 5 is the volume
  // and index 7 the risk.
  void rowsPerSize() {
    const AiShareCardView story(sample(), AiShareSize::story);
    QStringList keys;
    for (const auto& r : story.rows()) keys << r.first;
    QCOMPARE(keys, (QStringList{"ai_share_trend", "ai_share_pattern", "ai_share_support", "ai_share_resistance",
                                "ai_share_stop_target", "ai_share_volume", "ai_share_signal", "ai_share_risk"}));
    QCOMPARE(story.rows()[5].second, QStringLiteral("rising"));  // "无" left out
    // One risk is shown, the first that isn't blank: "" is passed over and "macro" is not reached.
    QCOMPARE(story.rows()[7].second, QStringLiteral("funding high"));
    const AiShareCardView square(sample(), AiShareSize::square);
    keys.clear();
    for (const auto& r : square.rows()) keys << r.first;
    QCOMPARE(keys, (QStringList{"ai_share_trend", "ai_share_support", "ai_share_resistance", "ai_share_signal"}));
    AiShareCardData bare = sample();
    // Rows without data normally stay and show "-", as the empty volume does. The risk row is the
    // exception: with only blank risks it goes, which leaves seven of eight.
    bare.report = json(R"({"volume": {}, "signal": {"risks": [""]}})");
    const AiShareCardView none(bare, AiShareSize::story);
    QCOMPARE(none.rows().size(), 7);  // no risk row
    QCOMPARE(none.rows()[5].second, QStringLiteral("-"));
  }

  void posterPngs_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("direction");
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QSize>("pixels");
    // The pictures have three pixels for each logical unit, so 1080 by 1920 is a layout of 360 by
    // 640. The view's boxes are logical, hence the factor 3 in the test.
    QTest::newRow("story bullish en") << int(AiShareSize::story) << "bullish" << "en" << QSize(1080, 1920);
    QTest::newRow("square bearish en") << int(AiShareSize::square) << "bearish" << "en" << QSize(1080, 1080);
    QTest::newRow("story neutral zh") << int(AiShareSize::story) << "sideways" << "zh-CN" << QSize(1080, 1920);
    QTest::newRow("square bullish zh") << int(AiShareSize::square) << "bullish" << "zh-CN" << QSize(1080, 1080);
  }
  void posterPngs() {
    QFETCH(int, size);
    QFETCH(QString, direction);
    QFETCH(QString, lang);
    QFETCH(QSize, pixels);
    L10n::instance().setCode(lang);
    AiShareCardData d = sample();
    QVariantMap trend = d.report["trend"].toMap();
    trend["direction"] = direction;
    d.report["trend"] = trend;
    const AiShareSize s = AiShareSize(size);
    QWidget context;
    const std::optional<QByteArray> png = await(renderAiShareCard(&context, d, s));
    // Put back before the first check, since a failing check leaves the function at once and later
    // tests would then run in the row's language.
    L10n::instance().setCode("en");
    QVERIFY(png);
    const QImage image = QImage::fromData(*png, "PNG");
    QCOMPARE(image.size(), pixels);
    // Gradient ends.
    QVERIFY2(near(image.pixelColor(2, 0), QColor::fromRgba(AiShareCardView::kTop), 4),
             qPrintable(describe(image.pixelColor(2, 0))));
    QVERIFY2(near(image.pixelColor(2, image.height() - 1), QColor::fromRgba(AiShareCardView::kBottom), 4),
             qPrintable(describe(image.pixelColor(2, image.height() - 1))));
    // The verdict box is tinted with the direction colour (8 % over the ground).
    const AiShareCardView view(d, s);
    const QRectF box = view.verdictBox();
    // Six logical units in from the top right corner, turned into pixels. With a right edge at
    // 340, for example, x would be 1002.
    const QPoint inside((box.right() - 6) * 3, (box.top() + 6) * 3);
    // The background changes from top to bottom, so the colour under the tint has to be read on
    // the same pixel row, outside the box.
    const QColor ground = image.pixelColor(2, inside.y());
    QColor tint = aiDirColor(direction);
    tint.setAlphaF(0.08f);
    QVERIFY2(near(image.pixelColor(inside), over(tint, ground), 4),
             qPrintable(describe(image.pixelColor(inside))));
    // The white QR square and its code.
    const QRectF qr = view.qrBox();
    // Six pixels are two logical units, which is still in the white margin left of the code. The
    // comparison is exact because no gradient or tint may show through.
    QCOMPARE(image.pixelColor(int(qr.left() * 3 + 6), int(qr.center().y() * 3)), QColor(Qt::white));
    QImage code = image.copy(QRectF(qr.topLeft() * 3, qr.size() * 3).toRect());
    // QR readers need a light border around the code. The crop ends at the white square, so 40
    // pixels are added on each side.
    QImage padded(code.size() + QSize(80, 80), QImage::Format_ARGB32);
    padded.fill(Qt::white);
    {
      // The painter lives in its own block so that it has finished with the image before the
      // decoder reads it.
      QPainter p(&padded);
      p.drawImage(40, 40, code);
    }
    QCOMPARE(decodeQr(padded), std::optional<QString>(d.link));
    // Size and language make the name unique for each row, so no row overwrites the picture of
    // another.
    image.save(screenshotDir() + QStringLiteral("/ai_poster_%1_%2.png").arg(aiShareSizeName(s), lang));
  }

  void fileNames_data() {
    QTest::addColumn<QString>("instId");
    QTest::addColumn<QString>("name");
    QTest::newRow("BTC") << "BTC-USDT-SWAP" << "tidewell-ai-BTC-square.png";
    QTest::newRow("digits") << "1000PEPE-USDT-SWAP" << "tidewell-ai-1000PEPE-square.png";
    // The separators and dots of an instrument name must not reach the file name, or a save could
    // leave the chosen folder.
    QTest::newRow("climbing") << "../x" << "tidewell-ai-x-square.png";
  }
  void fileNames() {
    QFETCH(QString, instId);
    QTEST(aiPosterFileName(sample(instId), AiShareSize::square), "name");
  }
};

// The class is declared in a source file, so its generated moc code has to be included below for
// the slots to be found.
QTEST_MAIN(TestAiShareCard)
#include "test_ai_share_card.moc"
