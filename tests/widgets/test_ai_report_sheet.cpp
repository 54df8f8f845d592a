// The AI candle-chart report sheet against the fake back-end: its texts and
// number formats for a given answer, the failures, retry and sharing.
#include "core/l10n.h"
#include "core/tr.h"
#include "frame/routes.h"
#include "frame/screens_registry.h"
#include "pages/ai/ai_report_sheet.h"
#include "screen_host.h"
#include "services/ai/ai_hooks.h"
#include "testing/ai_report_sheet_testing.h"
#include "ui/bottom_sheet.h"

#include <QScrollArea>
#include <QScrollBar>

#include <QJsonArray>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace zr;
using namespace zr::test;

namespace {

// The values are chosen as cases for the sheet: a confidence with a fraction, a level given as
// text, a very small level, and a pattern that is not an object and must not make the answer fail.
// Expected texts in fullAnswer depend on them, so change both together.
QJsonObject fullReport() {
  return QJsonObject{
      {"trend", QJsonObject{{"direction", "bullish"}, {"confidence", 73.9},
                            {"ma_status", "MA20 above MA50"}, {"reason", "Higher lows since Monday."}}},
      {"patterns", QJsonArray{QJsonObject{{"name", "Ascending triangle"}, {"type", "continuation"},
                                          {"validity", "medium"}, {"description", "Flat top at 66.5k."}},
                              "not an object"}},
      {"key_levels", QJsonObject{{"supports", QJsonArray{65000, 64250.5}},
                                 {"resistances", QJsonArray{"66500", 0.000123}},
                                 {"breakout", "Above 66,500 opens 68k"}, {"description", "From 40 bars."}}},
      {"volume", QJsonObject{{"state", "Rising"}, {"divergence", "Bearish divergence"},
                             {"description", "Volume 1.4x its average."}}},
      {"signal", QJsonObject{{"action", "buy"}, {"stop_loss", 64250.5}, {"take_profit", 1.5},
                             {"summary", "Buy dips above support."},
                             {"risks", QJsonArray{"CPI on Thursday", "Thin weekend books"}}}}};
}

// Lists the texts of all labels with this object name in child order, so a comparison checks their
// number and order too. The widget must not be null; no match gives an empty list.
QStringList texts(QWidget* w, const QString& name) {
  QStringList out;
  for (QLabel* l : w->findChildren<QLabel*>(name)) out << l->text();
  return out;
}

}  // namespace

// The formatters are tested directly through Testing, the rest by opening the sheet in a
// ScreenHost. Those tests share one path on the fake back-end, so each sets its own answer before
// it opens the sheet.
class TestAiReportSheet : public QObject {
  Q_OBJECT

  FakeBackend server;
  FakeSecureStore secure;
  std::unique_ptr<TempDataDir> data;

  // Opens the sheet and comes back when it has finished loading, with an answer or an error. Null
  // means no sheet appeared, so callers check the result first. A sheet still loading when the
  // wait runs out is returned as it is.
  _AiKlineSheet* open(ScreenHost& host, const QString& instId = "BTC-USDT-SWAP", const QString& bar = "1H") {
    auto showing = _AiKlineSheet::showAiKlineReport(host.app.get(), instId, bar);
    _AiKlineSheet* sheet = nullptr;
    // The lambda stores what it finds as well as testing it, so the pointer is set once the wait
    // succeeds.
    waitUntil([&] { return (sheet = host.app->findChild<_AiKlineSheet*>()) != nullptr; });
    if (sheet) waitUntil([&] { return !sheet->loading(); });
    // Waits out the opening animation, so that positions measured and pictures taken afterwards
    // show the sheet at rest.
    QTest::qWait(BottomSheet::kAnimationMs + 50);
    return sheet;
  }

 private slots:
  // The server has to be started before its address goes into the environment, and both come
  // before the login, which uses them.
  void initTestCase() {
    data = std::make_unique<TempDataDir>();
    QVERIFY(server.start());
    qputenv("ZR_BACKEND_URL", server.baseUrl().toUtf8());
    secure.install();
    registerScreens();
    QVERIFY(logIn(server, "tok-r", 7));
  }
  // Runs before each row. It undoes the language change made by fullAnswer's Chinese row, and it
  // empties the request log so that the first entry found there belongs to the current row.
  void init() {
    L10n::instance().setCode("en");
    server.clearRequests();
  }

  // The number of decimals depends on the size: 1234.5678 is rounded to two, 2.34567 to four, and
  // 0.000123 keeps six. Two is the least, so 1.5 becomes 1.50. The sign plays no part in the
  // choice, and thousands are not grouped, unlike in the banner.
  void num_data() {
    QTest::addColumn<QJsonValue>("v");
    QTest::addColumn<QString>("shown");
    QTest::newRow("65432.1") << QJsonValue(65432.1) << "65432.10";
    QTest::newRow("1234.5678") << QJsonValue(1234.5678) << "1234.57";
    QTest::newRow("100") << QJsonValue(100) << "100.00";
    QTest::newRow("2.34567") << QJsonValue(2.34567) << "2.3457";
    QTest::newRow("1.5") << QJsonValue(1.5) << "1.50";
    QTest::newRow("0.000123") << QJsonValue(0.000123) << "0.000123";
    QTest::newRow("0") << QJsonValue(0) << "0.00";
    QTest::newRow("-0.5") << QJsonValue(-0.5) << "-0.50";
    QTest::newRow("-2500") << QJsonValue(-2500) << "-2500.00";
    // A level sent as text is shown as it came, without added decimals.
    QTest::newRow("text unchanged") << QJsonValue("65000") << "65000";
    // Undefined is what QJsonObject gives for an absent key, and the next row is an explicit null;
    // both show as two dashes.
    QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << "--";
    QTest::newRow("null") << QJsonValue() << "--";
  }
  void num() {
    QFETCH(QJsonValue, v);
    QFETCH(QString, shown);
    QCOMPARE(_AiKlineSheet::Testing::num(v), shown);
  }

  void banner_data() {
    QTest::addColumn<double>("price");
    QTest::addColumn<QVariant>("change");  // invalid: none
    QTest::addColumn<QVariant>("at");
    QTest::addColumn<QString>("shown");
    // The time is in milliseconds since the epoch. This one is midnight UTC, so it reads 08:00 at
    // UTC+8.
    QTest::newRow("grouped, up") << 65432.1 << QVariant(2.35) << QVariant(qint64(1767225600000))
                                 << "Price $65,432.1 · +2.35% · updated 08:00 (UTC+8)";
    // The format is chosen before rounding: the value is under 1000, so it gets four decimals and
    // no grouping, and only then rounds up to 1000.0000. No time is given, so a dash takes its
    // place.
    QTest::newRow("just below 1000") << 999.99999 << QVariant(-1.2) << QVariant()
                                     << "Price $1000.0000 · -1.20% · updated - (UTC+8)";
    // From 1000 on, the price has a thousands comma and one decimal. A change of zero carries a
    // plus sign, and a time of 0 is a real moment, the epoch, not a missing one.
    QTest::newRow("1000 groups") << 1000.0 << QVariant(0.0) << QVariant(qint64(0))
                                 << "Price $1,000.0 · +0.00% · updated 08:00 (UTC+8)";
    // Under 1000, four decimals. A missing change is a dash and must not read as +0.00%. The time
    // is 09:30 UTC, hence 17:30.
    QTest::newRow("small, no change") << 0.5123 << QVariant() << QVariant(qint64(1767259800000))
                                      << "Price $0.5123 · - · updated 17:30 (UTC+8)";
    QTest::newRow("millions") << 1234567.89 << QVariant(10.0) << QVariant()
                              << "Price $1,234,567.9 · +10.00% · updated - (UTC+8)";
  }
  void banner() {
    QFETCH(double, price);
    QFETCH(QVariant, change);
    QFETCH(QVariant, at);
    QFETCH(QString, shown);
    // An invalid variant becomes nullopt. Converting it straight to a number would give 0, which
    // the rows above treat as a real value.
    const std::optional<double> c = change.isValid() ? std::optional<double>(change.toDouble()) : std::nullopt;
    const std::optional<qint64> t = at.isValid() ? std::optional<qint64>(at.toLongLong()) : std::nullopt;
    QCOMPARE(_AiKlineSheet::Testing::bannerText(price, c, t), shown);
  }

  // A full answer, in English and Chinese, with its shot.
  void fullAnswer_data() {
    QTest::addColumn<QString>("lang");
    QTest::newRow("en") << "en";
    QTest::newRow("zh-CN") << "zh-CN";
  }
  void fullAnswer() {
    QFETCH(QString, lang);
    // Set before the sheet is opened, because the sheet takes its texts from the current language.
    L10n::instance().setCode(lang);
    // Price, change and time are those of the first banner row, so the English banner must read
    // the same here. The time is written as a double and has to be accepted as such.
    server.on("GET", "/api/ai/kline-analysis",
              Answer::json(QJsonObject{{"ok", true}, {"report", fullReport()}, {"cached", true},
                                       {"price", 65432.1}, {"change_pct", 2.35},
                                       {"price_at", 1767225600000.0}}));
    ScreenHost host;
    host.app->resize(1280, 900);
    _AiKlineSheet* sheet = open(host);
    QVERIFY(sheet);
    QVERIFY(!sheet->error());
    // The request carries the full instrument id, while the title checked next shows it as
    // BTC/USDT, without the SWAP part.
    QCOMPARE(server.requests("GET", "/api/ai/kline-analysis")[0].path,
             QByteArray("/api/ai/kline-analysis?inst_id=BTC-USDT-SWAP&bar=1H"));
    QCOMPARE(sheet->findChild<QLabel*>("sheetTitle")->text(),
             "BTC/USDT " + zr::tr("ai_report_title") + " · 1H");
    QVERIFY(sheet->findChild<QLabel*>("cachedBadge"));
    QVERIFY(sheet->findChild<QToolButton*>("shareButton"));
    for (const char* card : {"trendCard", "patternsCard", "levelsCard", "volumeCard", "signalCard"})
      QVERIFY2(sheet->findChild<QWidget*>(card), card);
    // Exact wording is compared in English only; the Chinese row covers the title, the cards, the
    // badges and the picture.
    if (lang == "en") {
      QCOMPARE(sheet->findChild<QLabel*>("bannerText")->text(),
               QString("Price $65,432.1 · +2.35% · updated 08:00 (UTC+8)"));
      // 73.9 shows as 73%: the fraction is dropped, not rounded.
      QCOMPARE(sheet->findChild<QLabel*>("confidence")->text(), QString("Confidence 73%"));
      // Supports come first, then resistances, each in the order sent. The numbers are formatted
      // as in num, and "66500" stays as it is because it came as text.
      QCOMPARE(texts(sheet->findChild<QWidget*>("levelsCard"), "aiBadge"),
               (QStringList{"65000.00", "64250.50", "66500", "0.000123"}));
      QCOMPARE(texts(sheet->findChild<QWidget*>("signalCard"), "tileValue"),
               (QStringList{"64250.50", "1.50"}));
      QCOMPARE(texts(sheet->findChild<QWidget*>("trendCard"), "aiBadge"), QStringList{"Bullish"});
      QCOMPARE(texts(sheet->findChild<QWidget*>("signalCard"), "aiBadge"), QStringList{"Long BUY"});
    }
    // A real divergence gets a badge; partialReport has the value that must not.
    QVERIFY(sheet->findChild<QLabel*>("divergenceBadge"));
    host.screenshot(QStringLiteral("ai_report_sheet_%1").arg(lang));
    // The body scrolls: a second shot of its lower part.
    if (auto* area = sheet->findChild<QScrollArea*>()) {
      area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
      host.screenshot(QStringLiteral("ai_report_sheet_%1_bottom").arg(lang));
    }
  }

  // Twelve levels wrap onto further lines: every badge stays inside the
  // sheet, none is clipped past its edge, at a narrow and a wide window.
  void manyLevelsWrap_data() {
    QTest::addColumn<int>("width");
    QTest::newRow("narrow") << 420;
    QTest::newRow("wide") << 1280;
  }
  void manyLevelsWrap() {
    QFETCH(int, width);
    QJsonObject report = fullReport();
    QJsonArray supports, resistances;
    // Supports run from 64000.25 down to 57747.75 and resistances from 66500.75 up to 72753.25.
    // All end in .25 or .75, so every badge shows eight characters and the twelve need about the
    // same width.
    for (int i = 0; i < 6; ++i) {
      supports.append(64000.25 - i * 1250.5);
      resistances.append(66500.75 + i * 1250.5);
    }
    // Replaces the whole key_levels object, so the breakout and description texts of the full
    // report are gone as well.
    report.insert("key_levels", QJsonObject{{"supports", supports}, {"resistances", resistances}});
    server.on("GET", "/api/ai/kline-analysis", Answer::json(QJsonObject{{"ok", true}, {"report", report}}));
    ScreenHost host;
    host.app->resize(width, 900);
    _AiKlineSheet* sheet = open(host);
    QVERIFY(sheet);
    QWidget* card = sheet->findChild<QWidget*>("levelsCard");
    QVERIFY(card);
    QTest::qWait(50);
    const QList<QLabel*> badges = card->findChildren<QLabel*>("aiBadge");
    QCOMPARE(badges.size(), 12);
    const QRect inside = sheet->rect();
    // The card may sit several parents below the sheet, so its corner is mapped into the sheet's
    // coordinates before the two are compared.
    const QRect cardRect(card->mapTo(sheet, QPoint(0, 0)), card->size());
    // Across: within the sheet (down, the body scrolls).
    QVERIFY2(cardRect.left() >= inside.left() && cardRect.right() <= inside.right(), qPrintable(QString("card %1,%2 %3x%4 in %5 wide")
                                                       .arg(cardRect.x()).arg(cardRect.y())
                                                       .arg(cardRect.width()).arg(cardRect.height())
                                                       .arg(inside.width())));
    for (QLabel* badge : badges) {
      QVERIFY(badge->isVisible());
      // Mapped to the card for the same reason: a badge's own geometry counts from its direct
      // parent, which need not be the card.
      const QRect r(badge->mapTo(card, QPoint(0, 0)), badge->size());
      QVERIFY2(card->rect().contains(r), qPrintable(badge->text() + QString(" at %1,%2 %3x%4 in card %5x%6")
                                                                        .arg(r.x()).arg(r.y()).arg(r.width())
                                                                        .arg(r.height()).arg(card->width())
                                                                        .arg(card->height())));
      // A badge can lie inside the card and still be squeezed until its text is cut. Holding it to
      // its size hint rules that out.
      QVERIFY(badge->width() >= badge->sizeHint().width());
    }
    if (auto* area = sheet->findChild<QScrollArea*>()) {
      // Only for the picture: the card may lie below the visible part of the body.
      area->ensureWidgetVisible(card);
      QTest::qWait(20);
    }
    host.screenshot(QStringLiteral("ai_report_sheet_12_levels_%1").arg(width));
  }

  // Parts shown only with their data.
  void partialReport() {
    // Each value is absent, empty or of another kind than in the full report. Confidence is text,
    // so neither its label nor its bar appears. The patterns are empty, so their card is left out.
    // Supports is no list, so the levels card stays but has no badges. The divergence "无" means
    // none, so it gets no badge.
    QJsonObject report{{"trend", QJsonObject{{"direction", "sideways"}, {"confidence", "high"}}},
                       {"patterns", QJsonArray{}},
                       {"key_levels", QJsonObject{{"supports", "none"}}},
                       {"volume", QJsonObject{{"state", "Flat"}, {"divergence", QStringLiteral("无")}}},
                       {"signal", QJsonObject{{"action", "wait"}, {"take_profit", 70000}}}};
    server.on("GET", "/api/ai/kline-analysis", Answer::json(QJsonObject{{"ok", true}, {"report", report}}));
    ScreenHost host;
    _AiKlineSheet* sheet = open(host, "ETH-USDT", "4H");
    QVERIFY(sheet);
    QVERIFY(!sheet->findChild<QWidget*>("priceBanner"));
    QVERIFY(!sheet->findChild<QWidget*>("patternsCard"));
    QVERIFY(!sheet->findChild<QLabel*>("cachedBadge"));
    QVERIFY(!sheet->findChild<QLabel*>("confidence"));
    QVERIFY(!sheet->findChild<QWidget*>("confidenceBar"));
    QVERIFY(!sheet->findChild<QLabel*>("divergenceBadge"));
    // "sideways" reads as Neutral, and below "wait" reads as Hold.
    QCOMPARE(texts(sheet->findChild<QWidget*>("trendCard"), "aiBadge"), QStringList{"Neutral"});
    QCOMPARE(texts(sheet->findChild<QWidget*>("levelsCard"), "aiBadge"), QStringList{});
    QCOMPARE(texts(sheet->findChild<QWidget*>("signalCard"), "aiBadge"), QStringList{"Hold"});
    QVERIFY(!sheet->findChild<QWidget*>("stopLossTile"));
    QVERIFY(sheet->findChild<QWidget*>("takeProfitTile"));
    // Comparing with a list of one also checks that the disclaimer appears exactly once.
    QCOMPARE(texts(sheet, "disclaimer"), QStringList{zr::tr("ai_disclaimer")});
  }

  void failures_data() {
    QTest::addColumn<Answer>("answer");
    // A leading @ marks a translation key, which the test looks up when the row runs, with the
    // language already set. Other texts are compared as they stand.
    QTest::addColumn<QString>("shown");
    QTest::newRow("insufficient data") << Answer::json(QJsonObject{{"ok", false}, {"error", "insufficient_data"}})
                                       << "@ai_insufficient";
    QTest::newRow("ok false") << Answer::json(QJsonObject{{"ok", false}}) << "@ai_unavailable";
    // Only a JSON true counts as success; the text "true" is a failure.
    QTest::newRow("ok as text") << Answer::json(QJsonObject{{"ok", "true"}, {"report", QJsonObject{}}})
                                << "@ai_unavailable";
    QTest::newRow("report a list") << Answer::json(QJsonObject{{"ok", true}, {"report", QJsonArray{}}})
                                   << "@ai_unavailable";
    // One field of the wrong kind is enough to refuse the answer, even when ok and report are in
    // order.
    QTest::newRow("price of the wrong kind")
        << Answer::json(QJsonObject{{"ok", true}, {"report", QJsonObject{}}, {"price", "65000"}})
        << "@ai_unavailable";
    // The server's own message is shown instead of the general text.
    QTest::newRow("refused with a message") << Answer::json(QJsonObject{{"detail", "Too many requests"}}, 429)
                                            << "Too many requests";
    QTest::newRow("not JSON") << Answer::raw(200, "<html>", "text/html") << "@ai_unavailable";
    Answer dropped;
    dropped.drop = true;
    QTest::newRow("network") << dropped << "@ai_unavailable";
  }
  void failures() {
    QFETCH(Answer, answer);
    QFETCH(QString, shown);
    if (shown.startsWith('@')) shown = zr::tr(shown.mid(1));
    server.on("GET", "/api/ai/kline-analysis", answer);
    ScreenHost host;
    _AiKlineSheet* sheet = open(host);
    QVERIFY(sheet);
    // value_or gives the comparison something to print when there is no error, where reading an
    // empty optional would not be allowed.
    QCOMPARE(sheet->error().value_or("<none>"), shown);
    QCOMPARE(sheet->findChild<QLabel*>("errorText")->text(), shown);
    // A failed sheet has no report, so there must be nothing to share.
    QVERIFY(!sheet->findChild<QToolButton*>("shareButton"));
    QVERIFY(!sheet->report());
    // Retry clears the error and shows the analysing text again.
    Answer slow = Answer::json(QJsonObject{{"ok", true}, {"report", fullReport()}});
    // The answer is held back for 300 ms so that the checks made 50 ms after the tap meet the
    // sheet while it is still loading.
    slow.delayMs = 300;
    server.on("GET", "/api/ai/kline-analysis", slow);
    // Counted before the tap; the last line then shows that one tap on retry sends exactly one
    // request.
    const qsizetype asked = server.requests("GET", "/api/ai/kline-analysis").size();
    tap(sheet->findChild<QPushButton*>("retryButton"));
    QTest::qWait(50);
    QVERIFY(sheet->loading());
    QVERIFY(!sheet->error());
    QVERIFY(sheet->findChild<QLabel*>("analyzing"));
    QVERIFY(!sheet->findChild<QLabel*>("errorText"));
    QVERIFY(waitUntil([&] { return !sheet->loading(); }));
    QVERIFY(sheet->report().has_value());
    QCOMPARE(server.requests("GET", "/api/ai/kline-analysis").size(), asked + 1);
  }

  // The share button hands the report to the share sheet, or opens its
  // placeholder page while none is installed.
  void share() {
    server.on("GET", "/api/ai/kline-analysis",
              Answer::json(QJsonObject{{"ok", true}, {"report", fullReport()}, {"price", 3.5},
                                       {"change_pct", -1.25}, {"price_at", 1000}}));
    ScreenHost host;
    _AiKlineSheet* sheet = open(host, "SOL-USDT-SWAP", "15m");
    QVERIFY(sheet);
    // Without a share sheet installed, its placeholder opens.
    installAiShareSheet({});
    // The placeholder is looked for as the top screen, by its object name, and is waited for
    // because it may not be there as soon as the tap returns.
    tap(sheet->findChild<QToolButton*>("shareButton"));
    QVERIFY(waitUntil([&] {
      QWidget* top = host.app->topScreen();
      return top && top->objectName() == QLatin1String("AiShareSheet");
    }));

    QVariantMap got;
    // The handler writes to the local variable by reference, so it is removed again before the
    // test ends. The result is read without a wait, which means the sheet has to call the handler
    // during the tap.
    installAiShareSheet([&](QWidget*, const QVariantMap& report) { got = report; });
    tap(sheet->findChild<QToolButton*>("shareButton"));
    installAiShareSheet({});
    // The instrument and the bar come from what the sheet was opened with, since the answer does
    // not hold them; the other values come from the answer, with the report nested under its own
    // key.
    QCOMPARE(got.value("inst_id").toString(), QString("SOL-USDT-SWAP"));
    QCOMPARE(got.value("bar").toString(), QString("15m"));
    QCOMPARE(got.value("price").toDouble(), 3.5);
    QCOMPARE(got.value("change_pct").toDouble(), -1.25);
    QCOMPARE(got.value("price_at").toLongLong(), qint64(1000));
    QCOMPARE(got.value("report").toMap().value("signal").toMap().value("action").toString(), QString("buy"));
  }

  // Installed at start-up: the instrument screen's hook opens this sheet.
  void hookInstalled() {
    // A failure is enough here, because the test only asks whether the sheet opens.
    server.on("GET", "/api/ai/kline-analysis", Answer::json(QJsonObject{{"ok", false}}));
    ScreenHost host;
    // This is the free function that other screens call, not the sheet's static method used by
    // open(), so it passes only when the hook has been installed.
    QVERIFY(showAiKlineReport(host.app.get(), "BTC-USDT-SWAP", "1D"));
    QVERIFY(waitUntil([&] { return host.app->findChild<_AiKlineSheet*>() != nullptr; }));
  }
};

QTEST_MAIN(TestAiReportSheet)
#include "test_ai_report_sheet.moc"
