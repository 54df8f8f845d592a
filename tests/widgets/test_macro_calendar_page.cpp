// The macro calendar against the local back-end under TZ=Europe/Berlin with
// a settable clock: day steps across daylight-saving changes, labels and the
// today mark, stars and pills, the bar geometry of the history chart, and a
// screenshot with the detail sheet.
#include "core/l10n.h"
#include "core/tr.h"
#include "demo/demo_data.h"
#include "fake_backend.h"
#include "pages/news/macro_calendar_page.h"
#include "services/market/zr_data.h"
#include "pages/news/macro_detail_sheet.h"
#include "services/news/macro_calendar.h"
#include "test_util.h"
#include "ui/bottom_sheet.h"
#include "ui/lazy_row_list.h"

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

#include <algorithm>

using namespace zr;
using namespace zr::test;

namespace {

// The folder is found from the executable's directory and not from the working directory, so a run
// from anywhere writes to the same place. mkpath creates missing parents and succeeds when the
// folder is already there.
QString shotPath(const QString& name) {
  const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../../screenshots");
  QDir().mkpath(dir);
  return QDir(dir).filePath(name);
}

// A clock at half past midnight of `day`.
Clock dayClock(QDate day) {
  // The time is local, and half past midnight is what makes a 24-hour step go wrong: from 30 March
  // 00:30 summer time, 24 hours back is 28 March 23:30, which skips the 29th. From 25 October
  // 00:30, 24 hours on is still 25 October, 23:30.
  return Clock::of([day] { return QDateTime(day, QTime(0, 30)); });
}

// Gives what follows "date=" in the newest calendar request, up to the end of the path, so a
// parameter sent after the date would show up in the result. Empty when nothing was asked or the
// request carried no date.
QString askedDate(FakeBackend& server) {
  const QList<RecordedRequest> asked = server.requests("GET", "/api/news/macro-calendar");
  return asked.isEmpty() ? QString() : QString::fromUtf8(asked.last().path).section("date=", 1);
}

}  // namespace

// One back-end serves all tests; each test replaces its calendar answer before building a page,
// because the page reads its day as soon as it is built. Checks then wait for loading() to end
// before they look at requests or widgets.
class TestMacroCalendarPage : public QObject {
  Q_OBJECT

  FakeBackend server;

 private slots:
  void initTestCase() {
    // Set before any test builds a local QDateTime, so that the day changes fall on the Berlin
    // dates used in daySteps.
    qputenv("TZ", "Europe/Berlin");
    QVERIFY(server.start());
    // The address exists only once the server has started, and it must be in place before the
    // first page sends a read.
    qputenv("ZR_BACKEND_URL", server.baseUrl().toUtf8());
  }
  // Runs before every data row too, so requests counted in one row never include those of the row
  // before.
  void init() {
    server.reset();
    server.on("GET", "/api/news/macro-calendar", Answer::json(QJsonObject{{"items", QJsonArray{}}}));
    // The zh-CN rows of labels() and screenshots() leave their language behind; tests that compare
    // English text rely on this reset.
    L10n::instance().setCode("en");
  }

  // Calendar days, not 24-hour steps, across both changes of 2026.
  void daySteps_data() {
    QTest::addColumn<QDate>("today");
    QTest::addColumn<int>("step");
    QTest::addColumn<QStringList>("asked");
    // 29 March 2026 has 23 hours in Berlin; stepping back twice must still name it.
    QTest::newRow("spring back twice") << QDate(2026, 3, 30) << -1
                                       << QStringList{"2026-03-30", "2026-03-29", "2026-03-28"};
    // 25 October 2026 has 25 hours, so stepping forward has to leave it after a single tap.
    QTest::newRow("autumn forward") << QDate(2026, 10, 25) << 1
                                    << QStringList{"2026-10-25", "2026-10-26", "2026-10-27"};
  }
  void daySteps() {
    QFETCH(QDate, today);
    QFETCH(int, step);
    QFETCH(QStringList, asked);
    // No load() is called here: the first entry of `asked` is the read the page sends by itself.
    MacroCalendarPage page(dayClock(today));
    QVERIFY(waitUntil([&] { return !page.calendar()->loading(); }));
    QCOMPARE(askedDate(server), asked[0]);
    QVERIFY(page.findChild<QLabel*>("MacroTodayMark"));
    // Starts at 1 because asked[0] was the opening read. Only the sign of `step` matters; it picks
    // the button, and each click moves one day.
    for (int i = 1; i < asked.size(); ++i) {
      page.findChild<QPushButton*>(step < 0 ? "MacroPrevDay" : "MacroNextDay")->click();
      QVERIFY(waitUntil([&] { return !page.calendar()->loading(); }));
      QCOMPARE(askedDate(server), asked[i]);
    }
    // Gives pending redraws and deletions a turn. The lookup below also finds hidden labels, so
    // the mark has to be gone from the page and not merely hidden.
    QTest::qWait(20);
    QVERIFY(!page.findChild<QLabel*>("MacroTodayMark"));
    // Back to today; a second tap while today is selected sends nothing.
    page.calendar()->resetToday();
    QVERIFY(waitUntil([&] { return !page.calendar()->loading(); }));
    QCOMPARE(askedDate(server), asked[0]);
    // Counts requests to every path, taken after the reload has ended so that this read is already
    // included.
    const int before = server.requests().size();
    page.calendar()->resetToday();
    // A stray request would arrive a moment later; comparing at once would miss it.
    QTest::qWait(50);
    QCOMPARE(server.requests().size(), before);
  }

  void labels_data() {
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("label");
    QTest::newRow("en") << "en" << "2026-03-07 Sat";
    QTest::newRow("zh-CN") << "zh-CN" << "2026-03-07 星期六";
  }
  void labels() {
    QFETCH(QString, lang);
    QFETCH(QString, label);
    // Chosen before the label is asked for, since the weekday is written in the current language:
    // 7 March 2026 is "Sat" or "星期六".
    L10n::instance().setCode(lang);
    MacroCalendar cal(dayClock(QDate(2026, 3, 7)));
    QCOMPARE(cal.dateLabel(), label);
    QVERIFY(cal.isToday());
  }

  // The count is held to 1..3: 0 and -3 give one star, 5 gives three. The label key follows the
  // same steps, low, mid and high. An item without an importance counts as 2, which cards() sees
  // as two stars on its second card.
  void stars_data() {
    QTest::addColumn<qint64>("importance");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("key");
    QTest::newRow("absent (2)") << qint64(2) << 2 << "cal_mid";
    QTest::newRow("0") << qint64(0) << 1 << "cal_low";
    QTest::newRow("-3") << qint64(-3) << 1 << "cal_low";
    QTest::newRow("1") << qint64(1) << 1 << "cal_low";
    QTest::newRow("5") << qint64(5) << 3 << "cal_high";
  }
  void stars() {
    QFETCH(qint64, importance);
    QFETCH(int, count);
    QFETCH(QString, key);
    QCOMPARE(MacroCalendar::starCount(importance), count);
    QCOMPARE(MacroCalendar::starLabelKey(importance), key);
  }

  void cards() {
    // The first item has an empty time and no forecast, the second no country and no importance,
    // so between them they reach each placeholder checked below.
    server.on("GET", "/api/news/macro-calendar",
              Answer::json(QJsonObject{{"items", QJsonArray{
                  QJsonObject{{"id", 1}, {"event_at", ""}, {"country", "US"}, {"name", "CPI"}, {"actual", "3.1%"}},
                  QJsonObject{{"id", 2}, {"event_at", "20:30"}, {"name", "Rates"}}}}}));
    MacroCalendarPage page(dayClock(QDate(2026, 3, 7)));
    // Cards are built for the rows in view: the page is shown.
    page.resize(720, 900);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QVERIFY(waitUntil([&] { return !page.calendar()->loading(); }));
    QTest::qWait(20);
    QList<QWidget*> cards = page.findChildren<QWidget*>("MacroEventCard");
    // findChildren gives no promise about screen order, so the cards are put top to bottom before
    // they are told apart by index.
    std::sort(cards.begin(), cards.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
    // QCOMPARE leaves the test on a mismatch, which keeps the indexing below within the list.
    QCOMPARE(cards.size(), 2);
    QCOMPARE(cards[0]->findChild<QLabel*>("MacroEventTime")->text(), QString("--:--"));
    QCOMPARE(cards[0]->findChild<QLabel*>("MacroPill")->text(), QString("US"));
    QCOMPARE(cards[0]->findChild<QLabel*>("MacroActual")->text(), QString("3.1%"));
    QCOMPARE(cards[0]->findChild<QLabel*>("MacroForecast")->text(), QString("--"));
    // Without a country the pill is not built at all, unlike a missing forecast, which keeps its
    // label and shows "--".
    QVERIFY(!cards[1]->findChild<QLabel*>("MacroPill"));
    QCOMPARE(cards[1]->findChild<QLabel*>("MacroStarGlyphs")->text(), QString("★★"));

    // From here the same path fails with an empty body, and the page already showing two cards has
    // to turn to its error card on the next load.
    server.on("GET", "/api/news/macro-calendar", Answer::empty(500));
    (void)page.calendar()->load();
    QVERIFY(waitUntil([&] { return page.calendar()->error(); }));
    QTest::qWait(20);
    QVERIFY(page.findChild<QWidget*>("MacroErrorCard"));
  }

  // A long day keeps its first events and says how many were left out; it
  // builds the cards in view only, each as tall as its content, and
  // scrolling builds the next ones and drops those gone by.
  void longDayIsLazy() {
    L10n::instance().setCode("en");
    QJsonArray items;
    // Odd n carry a country, and every third n (0, 3, 6 and so on) a name long enough to wrap, so
    // neighbouring rows differ in height and a fixed row height would not pass.
    for (int n = 0; n < 3000; ++n)
      items.append(QJsonObject{{"id", n + 1}, {"event_at", "08:00"}, {"country", n % 2 ? "US" : ""},
                               {"name", n % 3 ? QStringLiteral("Short %1").arg(n)
                                              : QStringLiteral("A much longer event name %1 that needs two lines "
                                                               "on a narrow column of the calendar").arg(n)}});
    server.on("GET", "/api/news/macro-calendar", Answer::json(QJsonObject{{"items", items}}));
    MacroCalendarPage page(dayClock(QDate(2026, 3, 7)));
    // Narrow enough that the long names need a second line.
    page.resize(420, 800);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QVERIFY(waitUntil([&] { return !page.calendar()->loading(); }));
    // Taken from the code under test, so a changed limit needs no change here as long as it stays
    // below the 3000 items sent.
    const int kept = ZrData::kMaxDayEvents;
    QCOMPARE(page.calendar()->items().size(), kept);
    // Ids run from 1 in the order sent, so the last id equals the count only if the first `kept`
    // items were taken and none was moved.
    QCOMPARE(page.calendar()->items().last().id, kept);  // the first ones, in order
    QCOMPARE(page.events()->count(), kept);
    auto* notice = page.findChild<QLabel*>("leftOutNotice");
    QVERIFY(notice && notice->isVisible());
    QCOMPARE(notice->text(), QStringLiteral("Showing the first %1 of 3000").arg(kept));
    QCOMPARE(notice->accessibleName(), notice->text());
    QVERIFY(waitUntil([&] { return !page.findChildren<QWidget*>("MacroEventCard").isEmpty(); }));
    // findChildren also returns hidden cards, so only the visible ones are counted as being in
    // view.
    const auto shown = [&] {
      int n = 0;
      for (QWidget* w : page.findChildren<QWidget*>("MacroEventCard"))
        if (w->isVisible()) ++n;
      return n;
    };
    // The upper bound is what shows laziness: building the whole day would give `kept` cards
    // instead of a windowful.
    QVERIFY2(shown() > 2 && shown() < 20, qPrintable(QString::number(shown())));
    // Each built card gets the height its own layout asks for.
    for (int index : page.events()->builtRows()) {
      QWidget* card = page.events()->rowWidget(index);
      // Compares with the height for the card's present width, because wrapping makes the height
      // depend on it.
      QCOMPARE(card->height(), card->heightForWidth(card->width()));
    }
    QScrollBar* bar = page.events()->verticalScrollBar();
    bar->setValue(bar->maximum());
    QTest::qWait(20);
    // The index of the last row is kept - 1. It must be built now, while row 0, far above the
    // view, has been let go.
    QVERIFY(page.events()->builtRows().contains(kept - 1));
    QVERIFY(!page.events()->builtRows().contains(0));
    QVERIFY(shown() < 20);

    // A day whose answer is kept whole says nothing.
    items = QJsonArray{QJsonObject{{"id", 1}, {"event_at", "08:00"}, {"name", "CPI"}}};
    server.on("GET", "/api/news/macro-calendar", Answer::json(QJsonObject{{"items", items}}));
    (void)page.calendar()->load();
    // Also waits for the single item, so the long day still held cannot pass for the new answer.
    QVERIFY(waitUntil([&] { return !page.calendar()->loading() && page.calendar()->items().size() == 1; }));
    // The label found earlier is used again, so it must still exist. isHidden() tells that it was
    // itself put away.
    QVERIFY(notice->isHidden());
  }

  // Bars by pixels on an image of 100 x 50.
  void bars_data() {
    QTest::addColumn<QList<double>>("values");  // NaN: none
    QTest::addColumn<int>("zeroRow");
    QTest::addColumn<QList<int>>("goldTopRows");  // first gold row per bar column, -1 none
    // The range runs from 0 to the largest value, 2. The value 1 fills half of the 50 rows and
    // starts at row 25; 2 fills all of them and starts at row 0.
    QTest::newRow("positive") << QList<double>{1, 2} << 50 << QList<int>{25, 0};
    // The range is 0.4 - (-0.1) = 0.5, which puts zero at 0.4 / 0.5 x 50 = 40. The bar for 0.2
    // starts at (0.4 - 0.2) / 0.5 x 50 = 20, and the negative one shows no gold.
    QTest::newRow("mixed") << QList<double>{0.2, -0.1, 0.4} << 40 << QList<int>{20, -1, 0};
    // Zero belongs to the range even when the values do not differ, so equal bars fill the height
    // instead of dividing by a range of 0.
    QTest::newRow("all equal") << QList<double>{5, 5} << 50 << QList<int>{0, 0};
    // A missing value keeps its slot empty; the bar after it does not move up.
    QTest::newRow("gap") << QList<double>{2, qQNaN(), 1} << 50 << QList<int>{0, -1, 25};
  }
  void bars() {
    QFETCH(QList<double>, values);
    QFETCH(int, zeroRow);
    QFETCH(QList<int>, goldTopRows);
    BarsPainter painter;
    // The row's NaN stands for a missing value, which the painter takes as an empty optional.
    for (double v : values) painter.values << (std::isnan(v) ? std::nullopt : std::optional<double>(v));
    const BarsPainter::Layout l = BarsPainter::layout(painter.values, QSizeF(100, 50));
    QCOMPARE(qRound(l.zeroY), zeroRow);
    QImage img(100, 50, QImage::Format_ARGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    painter.paint(p, QSizeF(100, 50));
    p.end();
    const double slot = 100.0 / values.size();
    for (int i = 0; i < values.size(); ++i) {
      // Samples the middle of each slot, where its bar is centred: with two values, columns 25 and
      // 75.
      const int x = int(i * slot + slot / 2);
      int top = -1;
      for (int y = 0; y < 50; ++y)
        if (img.pixelColor(x, y) == QColor(0xF2, 0xCA, 0x50)) {
          top = y;
          break;
        }
      if (goldTopRows[i] < 0)
        QCOMPARE(top, -1);
      else
        QVERIFY2(std::abs(top - goldTopRows[i]) <= 1, qPrintable(QString("bar %1 top %2").arg(i).arg(top)));
    }
    // Bar width: 0.55 of the slot, held to 2..24.
    QCOMPARE(BarsPainter::layout(QList<std::optional<double>>(40, 1.0), QSizeF(400, 50)).bars[0].rect.width(), 5.5);
    // Three slots of 133.3 would give 73.3 and are cut to 24. Below, 400 slots of width 1 would
    // give 0.55 and are raised to 2. The 40 slots of 10 above need no limit: 5.5.
    QCOMPARE(BarsPainter::layout(QList<std::optional<double>>(3, 1.0), QSizeF(400, 50)).bars[0].rect.width(), 24.0);
    QCOMPARE(BarsPainter::layout(QList<std::optional<double>>(400, 1.0), QSizeF(400, 50)).bars[0].rect.width(), 2.0);
    // All zero: range 1, the line at the top.
    QCOMPARE(BarsPainter::layout({0.0, 0.0}, QSizeF(100, 50)).zeroY, 0.0);
  }

  void historyRows() {
    // The second field is the forecast and the third the actual figure: 250K against 240K is above
    // the forecast.
    MacroHistoryPoint p{"2026-01", QString("240K"), QString("250K")};
    QCOMPARE(MacroDetailSheet::verdictKey(p), QString("cal_above_forecast"));
    // "3%" and "3.0%" differ as text but are equal as numbers, and the numbers decide.
    p = {"d", QString("3%"), QString("3.0%")};
    QCOMPARE(MacroDetailSheet::verdictKey(p), QString("cal_meets_forecast"));
    // Without a forecast there is nothing to compare with, so the key is empty and no verdict is
    // given.
    p = {"d", std::nullopt, QString("1")};
    QCOMPARE(MacroDetailSheet::verdictKey(p), QString());
    // A figure that already ends in its unit does not get it twice; the next one, "230", has none
    // and gets the K.
    QCOMPARE(MacroDetailSheet::historyFigure({"d", {}, QString("5.2%")}, "%"), QString("5.2%"));
    QCOMPARE(MacroDetailSheet::historyFigure({"d", {}, QString("230")}, "K"), QString("230K"));
    QCOMPARE(MacroDetailSheet::historyFigure({"d", {}, std::nullopt}, "K"), QString("--"));
    // Not a figure: no unit after it.
    QCOMPARE(MacroDetailSheet::historyFigure({"d", {}, QString("n/a")}, "K"), QString("n/a"));
    QCOMPARE(MacroDetailSheet::historyFigure({"d", {}, QString("-1.5")}, "%"), QString("-1.5%"));
  }

  // The content drives the sheet: scrolling towards the end grows it to
  // 92 % before the list moves; back at the list's top, scrolling towards
  // the start shrinks it and closes it at 40 %.
  void sheetFollowsScrolling() {
    // The page height of 500 gives the arithmetic below: scrolling by 50 changes the height factor
    // by 50 / 500 = 0.1. scrollSheet returns true when the sheet took the movement and false when
    // it is left to the list.
    installDemoData(server);
    MacroCalendarPage page;
    page.resize(720, 500);  // short enough that the detail scrolls at 92 %
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QVERIFY(waitUntil([&] { return !page.calendar()->loading() && !page.calendar()->items().isEmpty(); }));
    page.openDetail(page.calendar()->items().first());
    MacroDetailSheet* s = nullptr;
    QVERIFY(waitUntil([&] {
      s = page.window()->findChild<MacroDetailSheet*>();
      return s && s->detail().has_value();
    }));
    BottomSheet* sheet = BottomSheet::of(s);
    QVERIFY(sheet);
    // The sheet slides in first; the factor is compared once it has come to rest at its opening
    // 0.7.
    QTest::qWait(300);
    QCOMPARE(sheet->heightFactor(), 0.7);
    QVERIFY(s->scrollSheet(-50));
    QCOMPARE(sheet->heightFactor(), 0.8);
    // 500 would add 1.0 to 0.8, so the factor stops at its upper limit. The movement still counts
    // as taken, because the sheet did grow.
    QVERIFY(s->scrollSheet(-500));
    QCOMPARE(sheet->heightFactor(), 0.92);
    QVERIFY(!s->scrollSheet(-50));  // the list's turn
    QTest::qWait(50);
    QScrollBar* bar = s->scrollArea()->verticalScrollBar();
    // Without overflow the bar could not leave 0, and the check that the list goes first would
    // prove nothing.
    QVERIFY(bar->maximum() > 0);
    bar->setValue(bar->maximum());
    QVERIFY(!s->scrollSheet(50));  // the list goes back to its top first
    bar->setValue(0);
    // 110 / 500 = 0.22, so 0.92 falls to 0.70, still above the closing point.
    QVERIFY(s->scrollSheet(110));
    QCOMPARE(sheet->heightFactor(), 0.70);
    QVERIFY(!sheet->closing());
    // 200 / 500 = 0.4 would leave 0.30, below 0.40, so the sheet closes.
    QVERIFY(s->scrollSheet(200));
    QVERIFY(sheet->closing());
  }

  void screenshots_data() {
    QTest::addColumn<QString>("lang");
    QTest::newRow("en") << "en";
    QTest::newRow("zh-CN") << "zh-CN";
  }
  void screenshots() {
    QFETCH(QString, lang);
    L10n::instance().setCode(lang);
    installDemoData(server);
    MacroCalendarPage page;
    page.resize(720, 1000);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QVERIFY(waitUntil([&] { return !page.calendar()->loading(); }));
    // Checked before first() is called further down, which needs a list that is not empty.
    QVERIFY(!page.calendar()->items().isEmpty());
    QTest::qWait(200);
    // The language is part of the name, so the second row does not overwrite the pictures of the
    // first.
    QVERIFY(page.grab().save(shotPath("macro_calendar_" + lang + ".png")));
    page.openDetail(page.calendar()->items().first());
    QVERIFY(waitUntil([&] {
      auto* s = page.window()->findChild<MacroDetailSheet*>();
      return s && s->detail().has_value();
    }));
    // The detail may be loaded while the sheet is still sliding in; the picture waits for it to
    // settle.
    QTest::qWait(400);
    QVERIFY(page.grab().save(shotPath("macro_detail_" + lang + ".png")));
  }
};

QTEST_MAIN(TestMacroCalendarPage)
#include "test_macro_calendar_page.moc"
