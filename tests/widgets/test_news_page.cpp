// The news timeline screen against the local back-end: the requests it sends
// on open, on the chips, the policy filter and further pages; late answers of
// an earlier category; the language reload; the derived texts; and
// screenshots inside the desktop shell.
#include "core/l10n.h"
#include "core/tr.h"
#include "demo/demo_data.h"
#include "fake_backend.h"
#include "frame/adaptive_shell.h"
#include "frame/desktop_shell.h"
#include "frame/routes.h"
#include "frame/screens_registry.h"
#include "frame/zerano_app.h"
#include "pages/news/news_card_list.h"
#include "pages/news/news_page.h"
#include "services/news/news_timeline.h"
#include "ui/pull_refresh_list.h"
#include "test_util.h"
#include "testing/news_timeline_testing.h"

#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QAccessible>
#include <QUrlQuery>
#include <QtTest>

using namespace zr;
using namespace zr::test;

namespace {

// The directory sits two levels above the one holding the test binary. mkpath creates it when
// missing and its result is not looked at, so a directory that cannot be made shows up only when
// the caller saves its image.
QString shotPath(const QString& name) {
  const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../../screenshots");
  QDir().mkpath(dir);
  return QDir(dir).filePath(name);
}

// Callers that leave out `at` give their items one shared publish time, so such items differ only
// by id and title. Other fields, such as the source, are added by the caller.
QJsonObject item(qint64 id, const QString& title, const QString& at = "2026-03-07T09:05:00") {
  return QJsonObject{{"id", id}, {"title", title}, {"summary", "s"}, {"publish_at", at}};
}

// Ids run from `from` upward and each title is the prefix plus the id: page(1, 3, "notice") gives
// notice1, notice2, notice3. A count of 0 gives an empty "items" array, which is still a
// well-formed answer.
QJsonObject page(int from, int count, const QString& prefix = "n") {
  QJsonArray items;
  for (int i = 0; i < count; ++i) items.append(item(from + i, prefix + QString::number(from + i)));
  return QJsonObject{{"items", items}};
}

// Takes everything after the first '?'; a path without one gives an empty query, so a lookup on it
// returns an empty string.
QUrlQuery query(const RecordedRequest& r) {
  return QUrlQuery(QString::fromUtf8(r.path).section('?', 1));
}

// Events go straight to the widget with sendEvent, so they are handled before this returns and the
// page need not be shown. The QVERIFY leaves only this helper: with a null widget the failure is
// recorded but the calling test runs on.
void click(QWidget* w) {
  QVERIFY(w);
  const QPoint c = w->rect().center();
  QMouseEvent press(QEvent::MouseButtonPress, c, w->mapToGlobal(c), Qt::LeftButton, Qt::LeftButton, {});
  QMouseEvent release(QEvent::MouseButtonRelease, c, w->mapToGlobal(c), Qt::LeftButton, Qt::NoButton, {});
  QCoreApplication::sendEvent(w, &press);
  QCoreApplication::sendEvent(w, &release);
}

}  // namespace

// One back-end serves the whole class. It is started once in initTestCase and reset before each
// test function and data row, so answers and recorded requests do not carry over.
class TestNewsPage : public QObject {
  Q_OBJECT

  FakeBackend server;

  // Keeps only the reads of 20 items. The breaking read uses the same path with page_size=1, so a
  // count of all /api/news requests would mix the two.
  QList<RecordedRequest> timelineRequests() {
    QList<RecordedRequest> out;
    for (const RecordedRequest& r : server.requests("GET", "/api/news"))
      if (query(r).queryItemValue("page_size") == "20") out << r;
    return out;
  }

 private slots:
  // The server starts first because its base URL goes into the environment, and that must be set
  // before a test creates a page that sends requests.
  void initTestCase() {
    QVERIFY(server.start());
    qputenv("ZR_BACKEND_URL", server.baseUrl().toUtf8());
    registerScreens();
  }
  // Some tests switch to zh-CN, so English is restored here; without it the texts and the lang=en
  // paths compared below would depend on the order of the tests. refreshMs() yields a reference,
  // which is why it can be assigned.
  void init() {
    server.reset();
    L10n::instance().setCode("en");
    NewsTimeline::Testing::refreshMs() = NewsTimeline::kRefreshMs;
  }

  void derivedTexts_data() {
    QTest::addColumn<qint64>("id");
    QTest::addColumn<qint64>("likes");
    QTest::addColumn<QString>("text");
    // Worked through: 1 * 1103515245 + 12345 = 1103527590, which the 31-bit mask leaves unchanged.
    // The remainder by 2700 is 2490, plus 300 makes 2790, shown as 2.8K.
    QTest::newRow("id 1") << qint64(1) << qint64(0) << "2.8K";
    // The id is above the signed 32-bit limit. The product, about 4.4e18, still fits in 64 bits,
    // and the mask keeps its low 31 bits, so the count falls between 300 and 2999. The expected
    // text goes through fmtCount too, so this row tests the count and not its format.
    QTest::newRow("large id wraps") << qint64(4000000000LL) << qint64(0)
                                    << NewsTimeline::fmtCount(
                                           qint64(((4000000000ULL * 1103515245ULL + 12345ULL) & 0x7FFFFFFFULL) % 2700) + 300);
  }
  void derivedTexts() {
    QFETCH(qint64, id);
    QFETCH(qint64, likes);
    QFETCH(QString, text);
    NewsItem n;
    n.id = id;
    n.likeCount = likes;
    QCOMPARE(NewsTimeline::fmtCount(NewsTimeline::viewCount(n)), text);
    // These two do not depend on the data row. Together with the 2.8K above they show the three
    // forms: plain digits at 999, K in the thousands, and W for units of ten thousand.
    QCOMPARE(NewsTimeline::fmtCount(10000), QString("1.0W"));
    QCOMPARE(NewsTimeline::fmtCount(999), QString("999"));
  }

  void dayAndTicker() {
    // One minute past midnight on New Year's Day, so that a few minutes cross both a day and a
    // year.
    const QDateTime now(QDate(2026, 1, 1), QTime(0, 1));
    // Only two minutes earlier, yet yesterday: the label follows the calendar date, not the hours
    // passed.
    QCOMPARE(NewsTimeline::dayLabel(QDateTime(QDate(2025, 12, 31), QTime(23, 59)), now), zr::tr("news_yesterday"));
    QCOMPARE(NewsTimeline::dayLabel(QDateTime(QDate(2025, 12, 30), QTime(12, 0)), now), QString("12-30"));
    // A date after `now` is labelled as today instead of getting a month and day.
    QCOMPARE(NewsTimeline::dayLabel(QDateTime(QDate(2026, 1, 2), QTime(1, 0)), now), zr::tr("news_today"));
    QVERIFY(NewsTimeline::isFresh(now.addSecs(-(23 * 3600 + 59 * 60)), now));
    // The 24-hour limit is exclusive: 23 h 59 min is still fresh, exactly 24 h is not. A time
    // ahead of `now`, as a clock difference may give, counts as fresh and reads "Just now".
    QVERIFY(!NewsTimeline::isFresh(now.addSecs(-24 * 3600), now));
    QVERIFY(NewsTimeline::isFresh(now.addSecs(600), now));
    QCOMPARE(NewsTimeline::relativeTime(now.addSecs(600), now), QString("Just now"));
    QCOMPARE(NewsTimeline::relativeTime(now.addSecs(-59 * 60), now), QString("59m ago"));
    QCOMPARE(NewsTimeline::relativeTime(now.addSecs(-5 * 3600), now), QString("5h ago"));
    QCOMPARE(NewsTimeline::categoryLabel("research"), zr::tr("news"));
  }

  // Open: two full reloads (start step and first language check), each a
  // breaking read and page 1 of "news"; then a chip, the policy tab twice,
  // and a further page.
  void requestsOnOpenAndTaps() {
    // Page n answers with ids n*100 to n*100+19, so page 1 holds 100 to 119 and page 2 holds 200
    // to 219. The pages never share an id, which lets the checks below tell which page a card came
    // from.
    server.on("GET", "/api/news", [](const RecordedRequest& r) {
      const QUrlQuery q = query(r);
      if (q.queryItemValue("page_size") == "1") return Answer::json(page(900, 1, "b"));
      return Answer::json(page(q.queryItemValue("page").toInt() * 100, 20));
    });
    NewsPage p;
    p.resize(900, 700);
    // The count is awaited before loading(), since loading() alone could read false before the
    // second reload has gone out.
    QVERIFY(waitUntil([&] { return server.requests("GET", "/api/news").size() == 4; }));
    QVERIFY(waitUntil([&] { return !p.timeline()->loading(); }));
    const QList<RecordedRequest> first = timelineRequests();
    QCOMPARE(first.size(), 2);
    // The whole path is compared, so the order of the parameters matters here as well as their
    // values.
    QCOMPARE(first[0].path, QByteArray("/api/news?page=1&page_size=20&lang=en&category=news"));
    QCOMPARE(p.timeline()->items().size(), 20);
    QCOMPARE(p.cards()->rowCount(), 20);

    server.clearRequests();
    click(p.findChild<QWidget*>("NewsChip_flash"));
    QVERIFY(waitUntil([&] { return !p.timeline()->loading(); }));
    QCOMPARE(timelineRequests().size(), 1);
    QCOMPARE(query(timelineRequests()[0]).queryItemValue("category"), QString("flash"));
    // The same chip again: nothing.
    click(p.findChild<QWidget*>("NewsChip_flash"));
    // There is no event to wait for when nothing should happen, so a short pause gives an unwanted
    // request time to reach the server.
    QTest::qWait(50);
    QCOMPARE(timelineRequests().size(), 1);

    server.clearRequests();
    p.timeline()->applyPolicyFilter();
    // Called again without waiting for the first answer; the two calls together must lead to one
    // timeline request.
    p.timeline()->applyPolicyFilter();
    QVERIFY(waitUntil([&] { return !p.timeline()->loading(); }));
    QCOMPARE(timelineRequests().size(), 1);
    const RecordedRequest policy = timelineRequests()[0];
    QVERIFY(!policy.path.contains("category="));
    // The recorded path is still percent-encoded, so the expected keywords are encoded the same
    // way before comparing.
    QCOMPARE(policy.path, QByteArray("/api/news?page=1&page_size=20&lang=en&keyword=") +
                              QUrl::toPercentEncoding(NewsTimeline::kPolicyKeywords));
    QVERIFY(p.findChild<QWidget*>("NewsChip_policy")->property("selected").toBool());
    QVERIFY(!p.findChild<QWidget*>("NewsChip_flash")->property("selected").toBool());
    // With the filter on, the chip of the category selected before counts.
    server.clearRequests();
    p.timeline()->selectCategory("flash");
    QVERIFY(waitUntil([&] { return !p.timeline()->loading(); }));
    QCOMPARE(timelineRequests().size(), 1);
    QVERIFY(!p.timeline()->policyOn());

    // A further page is appended below the cards shown: they stay as they
    // are and the frame is not rebuilt.
    QTest::qWait(20);
    // The pointer is kept to compare identity afterwards: finding the same object under the same
    // name shows that the list widget was extended and not replaced.
    NewsCardList* list = p.cards();
    QCOMPARE(list->rowCount(), 20);
    QList<qint64> before;
    for (int row = 0; row < 20; ++row) before << list->itemId(row);
    const int rebuilds = p.rebuilds();
    server.clearRequests();
    click(p.findChild<QPushButton*>("NewsLoadMore"));
    QVERIFY(waitUntil([&] { return p.timeline()->items().size() == 40; }));
    QCOMPARE(query(timelineRequests()[0]).queryItemValue("page"), QString("2"));
    QCOMPARE(p.timeline()->page(), 2);
    // The timeline's items can grow before the page has shown them, so the page gets a moment to
    // catch up before its cards are counted.
    QTest::qWait(20);
    QCOMPARE(p.rebuilds(), rebuilds);
    QCOMPARE(p.shownCards(), 40);
    QCOMPARE(p.findChildren<NewsCardList*>().size(), 1);
    QCOMPARE(p.findChild<NewsCardList*>("NewsTimeline"), list);
    for (int row = 0; row < 20; ++row) QCOMPARE(list->itemId(row), before.at(row));
    QCOMPARE(list->rowCount(), 40);
    // Row 20 is the first card of page 2, whose ids start at 2 * 100.
    QCOMPARE(list->itemId(20), 200);
    QCOMPARE(p.findChildren<QPushButton*>("NewsLoadMore").size(), 1);
    // A change of category rebuilds the frame.
    p.timeline()->selectCategory("news");
    QVERIFY(waitUntil([&] { return !p.timeline()->loading() && p.shownCards() == 20; }));
    QVERIFY(p.rebuilds() > rebuilds);
  }

  // A failed further page keeps the page number; the next tap asks for it
  // again; a short page ends the paging with "No more".
  void loadMoreFailureAndEnd() {
    int failPage2 = 1;
    server.on("GET", "/api/news", [&](const RecordedRequest& r) {
      const QUrlQuery q = query(r);
      const int n = q.queryItemValue("page").toInt();
      if (q.queryItemValue("page_size") == "1") return Answer::json(page(900, 0));
      // The first request for page 2 sees 1 and fails with 500; the second sees 0 and falls
      // through to an empty page. Because of the short circuit, requests for page 1 do not use up
      // the failure.
      if (n == 2 && failPage2-- > 0) return Answer::empty(500);
      return Answer::json(page(n * 100, n == 1 ? 20 : 0));
    });
    NewsPage p;
    QVERIFY(waitUntil([&] { return !p.timeline()->loading() && p.timeline()->items().size() == 20; }));
    // The condition above can already hold after the first of the two opening reloads. The pause
    // gives the second one time to run, as a late page 1 request would upset the counts after the
    // clear.
    QTest::qWait(50);
    server.clearRequests();
    (void)p.timeline()->loadMore();
    QVERIFY(waitUntil([&] { return !p.timeline()->loadingMore() && timelineRequests().size() == 1; }));
    QCOMPARE(p.timeline()->page(), 1);
    QCOMPARE(p.timeline()->items().size(), 20);
    // error() stays false when only a further page fails, and the 20 items already loaded remain.
    QVERIFY(!p.timeline()->error());
    (void)p.timeline()->loadMore();
    QVERIFY(waitUntil([&] { return p.timeline()->noMore(); }));
    // The record was not cleared between the two calls, so index 1 is the second attempt, again
    // for page 2.
    QCOMPARE(query(timelineRequests()[1]).queryItemValue("page"), QString("2"));
    QTest::qWait(20);
    QVERIFY(p.findChild<QLabel*>("NewsNoMore"));
    QCOMPARE(p.findChild<QLabel*>("NewsNoMore")->text(), zr::tr("news_no_more"));
  }

  // A slow answer of an earlier category arriving after the next one is
  // dropped.
  void lateAnswerDropped() {
    server.on("GET", "/api/news", [](const RecordedRequest& r) {
      const QUrlQuery q = query(r);
      if (q.queryItemValue("page_size") == "1") return Answer::json(page(900, 0));
      const QString cat = q.queryItemValue("category");
      // The category is the title prefix, so the first title tells whose answer is on show: flash1
      // or notice1.
      Answer a = Answer::json(page(1, 3, cat));
      if (cat == "flash") a.delayMs = 300;
      return a;
    });
    NewsPage p;
    QVERIFY(waitUntil([&] { return !p.timeline()->loading(); }));
    QTest::qWait(50);
    // Both selections are made without returning to the event loop, so "notice" is chosen before
    // the delayed "flash" answer can be handled.
    p.timeline()->selectCategory("flash");
    p.timeline()->selectCategory("notice");
    QVERIFY(waitUntil([&] { return server.requests("GET", "/api/news").size() >= 6; }));
    // Longer than the 300 ms delay, so the "flash" answer has had time to arrive when the title is
    // read. Checked earlier, the test would pass even if late answers were accepted.
    QTest::qWait(500);
    QCOMPARE(p.timeline()->items().first().title, QString("notice1"));
  }

  // Failures: the empty card with retry; a language change reloads in zh.
  void failureAndLanguage() {
    server.on("GET", "/api/news", Answer::empty(502));
    NewsPage p;
    QVERIFY(waitUntil([&] { return p.timeline()->error(); }));
    QTest::qWait(50);
    QCOMPARE(p.findChild<QLabel*>("NewsEmptyText")->text(), zr::tr("news_load_failed"));
    QCOMPARE(p.findChild<QPushButton*>("NewsEmptyButton")->text(), zr::tr("news_retry"));
    // The working answer is put in place and the record cleared before the language changes, so
    // the loop below sees only requests sent afterwards. No reload is called for here; setCode
    // alone must bring it about, and "zh-CN" is sent as "zh".
    server.on("GET", "/api/news", Answer::json(page(1, 2)));
    server.clearRequests();
    L10n::instance().setCode("zh-CN");
    QVERIFY(waitUntil([&] { return p.timeline()->items().size() == 2; }));
    for (const RecordedRequest& r : server.requests("GET", "/api/news"))
      QCOMPARE(query(r).queryItemValue("lang"), QString("zh"));
  }

  // The painted cards: a tap lands on the card under it (cards of one, three
  // and many lines; nothing in the gaps), the keyboard walks the cards and
  // opens the current one, and each card reads as a list item named by its
  // texts whose press opens it.
  void paintedCardsTapsKeysAndReading() {
    server.on("GET", "/api/news", [](const RecordedRequest& r) {
      const QUrlQuery q = query(r);
      if (q.queryItemValue("page_size") == "1") return Answer::json(page(900, 0));
      QJsonArray items;
      for (int i = 0; i < 12; ++i) {
        QJsonObject o = item(10 + i, "t" + QString::number(10 + i));
        // Rows 1 and 2 get a long title and a long summary so that card heights differ. With equal
        // heights, a hit test that merely divided by a fixed row height could pass.
        if (i == 1) o["title"] = QString("A long headline that wraps ").repeated(6).trimmed();
        if (i == 2) o["summary"] = QString("A summary long enough to be cut to its box. ").repeated(30);
        o["source"] = "Desk" + QString::number(i);
        items.append(o);
      }
      return Answer::json(QJsonObject{{"items", items}});
    });
    NewsPage p;
    p.resize(900, 700);
    p.show();
    QVERIFY(QTest::qWaitForWindowExposed(&p));
    QVERIFY(waitUntil([&] { return server.requests("GET", "/api/news").size() == 4; }));
    QVERIFY(waitUntil([&] { return !p.timeline()->loading() && p.shownCards() == 12; }));
    NewsCardList* cards = p.cards();
    // QRect::bottom() is the last pixel inside the rectangle, hence the + 1. The wait holds until
    // the widget ends exactly at its last card, so the row rectangles used for taps are settled.
    QVERIFY(waitUntil([&] { return cards->height() == cards->rowRect(11).bottom() + 1; }));
    QVERIFY(cards->rowRect(1).height() > cards->rowRect(0).height());
    QVERIFY(cards->rowRect(2).height() > cards->rowRect(0).height());
    QSignalSpy opened(cards, &NewsCardList::activated);
    auto tap = [&](const QPoint& at) {
      QTest::mouseClick(cards, Qt::LeftButton, {}, at);
    };
    for (int row = 0; row < 4; ++row) {
      const QRect r = cards->rowRect(row);
      // The centre and two points close to opposite corners, 4 pixels in from the side and 1 from
      // the top or bottom, so that a row boundary slightly out of place is noticed.
      for (const QPoint& at : {r.center(), QPoint(r.left() + 4, r.bottom() - 1), QPoint(r.right() - 4, r.top() + 1)}) {
        opened.clear();
        tap(at);
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first().first().toLongLong(), cards->itemId(row));
      }
      opened.clear();
      // Halfway into the space under the card. Rows 0 to 3 each have another card below, so this
      // is a gap between two cards and not the end of the list.
      tap(QPoint(r.center().x(), r.bottom() + NewsCardList::kSpacing / 2));
      QCOMPARE(opened.size(), 0);
    }

    cards->setFocus(Qt::TabFocusReason);
    QVERIFY(waitUntil([&] { return cards->hasFocus(); }));
    // Gaining focus by Tab makes row 0 current, so two Down keys lead to row 2.
    QCOMPARE(cards->currentRow(), 0);
    QTest::keyClick(cards, Qt::Key_Down);
    QTest::keyClick(cards, Qt::Key_Down);
    QCOMPARE(cards->currentRow(), 2);
    opened.clear();
    QTest::keyClick(cards, Qt::Key_Return);
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.first().first().toLongLong(), cards->itemId(2));
    // The last card is brought into view.
    QTest::keyClick(cards, Qt::Key_End);
    QCOMPARE(cards->currentRow(), 11);
    QWidget* viewport = p.list()->viewport();
    const QRect last = cards->rowRect(11);
    // rowRect is in the card list's coordinates, so its corner is mapped to the viewport first.
    // The whole card must be visible, not just part of it.
    QVERIFY(viewport->rect().contains(QRect(cards->mapTo(viewport, last.topLeft()), last.size())));

    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(cards);
    QVERIFY(list);
    QCOMPARE(list->role(), QAccessible::List);
    QCOMPARE(list->childCount(), 12);
    for (int row : {0, 1, 11}) {
      QAccessibleInterface* card = list->child(row);
      QVERIFY(card);
      QCOMPARE(card->role(), QAccessible::ListItem);
      const NewsItem& shown = p.timeline()->items().at(row);
      const QString name = card->text(QAccessible::Name);
      for (const QString& part : {shown.title, shown.summary, shown.source, NewsTimeline::clockText(shown.publishAt),
                                  NewsTimeline::fmtCount(NewsTimeline::viewCount(shown))})
        QVERIFY2(name.contains(part), qPrintable(name + " lacks " + part));
      // The End key left row 11 current, so of the rows checked only that one reports focus.
      QCOMPARE(card->state().focused, row == 11);
    }
    opened.clear();
    list->child(1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.first().first().toLongLong(), cards->itemId(1));

    // At the top, a drag down that starts on a card pulls the list to
    // refresh and opens nothing.
    p.list()->verticalScrollBar()->setValue(0);
    QSignalSpy pulled(p.list()->pull(), &PullRefresh::refreshStarted);
    QSignalSpy pullDone(p.list()->pull(), &PullRefresh::refreshFinished);
    opened.clear();
    const QPoint from = cards->rowRect(0).center();
    QTest::mousePress(cards, Qt::LeftButton, {}, from);
    // Ten moves of 20 pixels rather than one jump, so the list sees a gradual drag.
    for (int dy = 20; dy <= 200; dy += 20) QTest::mouseMove(cards, from + QPoint(0, dy));
    QTest::mouseRelease(cards, Qt::LeftButton, {}, from + QPoint(0, 200));
    // The signal may already have come during the drag, and wait() returns true only for a new
    // one, so the count is looked at first. The finish is awaited the same way below.
    QVERIFY(pulled.count() == 1 || pulled.wait(5000));
    QCOMPARE(opened.size(), 0);
    QVERIFY(pullDone.count() == 1 || pullDone.wait(8000));
  }

  // A refresh that brings new items on top keeps the card at the top of the
  // view where it was; a further page keeps the scroll position.
  void refreshKeepsPlace() {
    int fresh = 0;
    server.on("GET", "/api/news", [&](const RecordedRequest& r) {
      const QUrlQuery q = query(r);
      if (q.queryItemValue("page_size") == "1") return Answer::json(page(900, 0));
      const int n = q.queryItemValue("page").toInt();
      if (n > 1) return Answer::json(page(n * 100, 20));
      // Page 1, with `fresh` newer items above the earlier ones.
      QJsonArray items;
      for (int i = 0; i < fresh; ++i) items.append(item(5000 + i, "new" + QString::number(i)));
      // Page 1 stays at 20 items: with `fresh` at 3 it holds 5000 to 5002 and then 100 to 116,
      // while 117 to 119 drop off the end. The card with id 105 thereby moves from row 5 to row 8.
      for (int i = 0; i < 20 - fresh; ++i) items.append(item(100 + i, "n" + QString::number(100 + i)));
      return Answer::json(QJsonObject{{"items", items}});
    });
    NewsPage p;
    p.resize(900, 700);
    p.show();
    QVERIFY(QTest::qWaitForWindowExposed(&p));
    QVERIFY(waitUntil([&] { return server.requests("GET", "/api/news").size() == 4; }));
    QVERIFY(waitUntil([&] { return !p.timeline()->loading() && p.shownCards() == 20; }));
    NewsCardList* cards = p.cards();
    QScrollBar* bar = p.list()->verticalScrollBar();
    // setValue clamps to the maximum, so the list must be tall enough to scroll to a point inside
    // row 5 before the target is set.
    QVERIFY(waitUntil([&] { return bar->maximum() > cards->y() + cards->rowRect(6).top(); }));
    // Ten pixels into card 5, so the check covers the offset within the card as well as which card
    // is at the top.
    const int target = cards->y() + cards->rowRect(5).top() + 10;
    bar->setValue(target);
    QCOMPARE(bar->value(), target);
    const qint64 atTop = cards->itemId(5);

    fresh = 3;
    (void)p.timeline()->load();
    QVERIFY(waitUntil([&] { return !p.timeline()->loading() && cards->itemId(0) == 5000; }));
    QCOMPARE(cards->itemId(8), atTop);
    // The bar's value itself has to grow by the height the new cards add; what stays the same is
    // the 10-pixel distance to the top of the same card, now at row 8.
    QCOMPARE(bar->value() - (cards->y() + cards->rowRect(8).top()), 10);

    const int before = bar->value();
    (void)p.timeline()->loadMore();
    QVERIFY(waitUntil([&] { return p.shownCards() == 40; }));
    // Here the raw value must not move, because the further cards are added below the view.
    QCOMPARE(bar->value(), before);
    QCOMPARE(cards->itemId(8), atTop);
  }

  void screenshots_data() {
    QTest::addColumn<QString>("lang");
    QTest::newRow("en") << "en";
    QTest::newRow("zh-CN") << "zh-CN";
  }
  void screenshots() {
    QFETCH(QString, lang);
    // The language is set before the application is created, so its screens are built in that
    // language from the start.
    L10n::instance().setCode(lang);
    installDemoData(server);
    std::unique_ptr<ZeranoApp> app(createZeranoApp());
    app->resize(1280, 800);
    app->show();
    QVERIFY(QTest::qWaitForWindowExposed(app.get()));
    auto* shell = qobject_cast<DesktopShell*>(qobject_cast<AdaptiveShell*>(app->shell())->current());
    QVERIFY(shell);
    shell->select("news");
    auto* p = shell->page()->findChild<NewsPage*>();
    // findChild searches only below the object it is called on, so the case where the shell's page
    // is itself the NewsPage needs its own cast.
    if (!p) p = qobject_cast<NewsPage*>(shell->page());
    QVERIFY(p);
    QVERIFY(waitUntil([&] { return !p->timeline()->loading() && !p->timeline()->items().isEmpty(); }));
    QTest::qWait(300);
    // The language is part of the file name, so the two rows write separate images; a failed save
    // fails the test.
    QVERIFY(app->grab().toImage().save(shotPath("news_timeline_" + lang + ".png")));
  }
};

QTEST_MAIN(TestNewsPage)
#include "test_news_page.moc"
