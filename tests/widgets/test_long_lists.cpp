// Every list screen fed a 20,000-item answer: the app keeps answering (a
// timer still fires), it keeps what its reader keeps (a page where the list
// is paged, a cap elsewhere) and says how many of how many it shows where
// it left some out, it builds a bounded number of rows (only the rows in
// view where the list is lazy) and its resident memory stays under 300 MB.
// How fast it answers is the benches' business (bench_lists), not this test's.
#include "core/l10n.h"
#include "fake_backend.h"
#include "fake_finance.h"
#include "long_answers.h"
#include "pages/account/devices_page.h"
#include "pages/call/call_history_page.h"
#include "pages/chat/blocked_users_page.h"
#include "pages/chat/chat_conversation_page.h"
#include "pages/chat/friends_page.h"
#include "pages/finance/funds_page.h"
#include "pages/finance/orders_page.h"
#include "pages/market/price_alerts_page.h"
#include "pages/news/macro_calendar_page.h"
#include "pages/news/news_card_list.h"
#include "pages/news/news_detail_page.h"
#include "pages/news/news_page.h"
#include "screen_host.h"
#include "services/chat/chat_api.h"
#include "services/market/zr_data.h"
#include "services/net/list_limit.h"
#include "services/news/macro_calendar.h"
#include "services/news/news_article.h"
#include "services/news/news_timeline.h"
#include "services/news/zr_interaction.h"
#include "test_util.h"
#include "ui/lazy_row_list.h"

#include <QFile>
#include <QJsonDocument>
#include <QLabel>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <functional>

using namespace zr;
using namespace zr::test;
using long_answers::kItems;
using long_answers::manyOf;

namespace {

// The resident memory of this process, in MB (-1 when unknown).
int residentMb() {
  // The figure comes from the Linux proc file system. Where that file can't be opened the result
  // is -1, and the memory check at the end of each data row then fails rather than being skipped.
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  // The line has the form "VmRSS:   204800 kB". Dropping the six characters of the label and
  // trimming leaves "204800 kB", the first piece is 204800, and dividing by 1024 gives 200. The
  // division rounds down, so a little under 300 MB reads as 299.
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return int(line.mid(6).trimmed().split(' ').first().toLongLong() / 1024);
  return -1;
}

using Opener = std::function<QWidget*(ScreenHost&)>;
using Loaded = std::function<bool(QWidget*)>;
// How many items the screen keeps.
using Kept = std::function<qsizetype(QWidget*)>;

// The notices shown that say a list shows only part of its answer.
QStringList leftOutNotices(QWidget* page) {
  // The search goes through the whole widget tree below the page. Hidden labels are passed over,
  // so a notice on a tab that isn't showing doesn't count.
  QStringList out;
  for (auto* label : page->findChildren<QLabel*>(QStringLiteral("leftOutNotice")))
    if (label->isVisible()) out << label->text();
  return out;
}

// With shown at 50 and 20,000 items this gives "Showing the first 50 of 20000", without digit
// grouping. The screens' text must match it to the letter, which is why the language is set to
// English before any page opens.
QString showing(int shown) { return QStringLiteral("Showing the first %1 of %2").arg(shown).arg(kItems); }

}  // namespace

// Qt Test carries column values in QVariant, so each function type has to be known to the meta
// type system. The three signatures must stay different from each other: two aliases of the same
// std::function type would declare it twice and not compile.
Q_DECLARE_METATYPE(Opener)
Q_DECLARE_METATYPE(Loaded)
Q_DECLARE_METATYPE(Kept)

class TestLongLists : public QObject {
  Q_OBJECT

  FakeBackend server;
  FakeSecureStore secure;
  std::unique_ptr<TempDataDir> data;
  // Built on the server above. Members are destroyed in reverse order, so this goes first and the
  // server last.
  std::unique_ptr<FakeFinanceAccount> finance;

 private slots:
  // Qt Test runs this once, before the first data row, and a failed check here keeps the rows from
  // running. The routes set here serve all the rows.
  void initTestCase() {
    data = std::make_unique<TempDataDir>();
    QVERIFY(server.start());
    // The address is read only once the server has started, and it is set before the login and
    // before any page is made.
    qputenv("ZR_BACKEND_URL", server.baseUrl().toUtf8());
    secure.install();
    // Registered ahead of the login, because the general POST answer for the rest of the API is
    // added only after it.
    server.onPrefix("POST", "/api/push", [](const RecordedRequest&) { return Answer::json(QJsonObject{}); });
    QVERIFY(logInWith(server, {}));
    L10n::instance().setCode("en");
    // Whatever the screens also ask for: nothing.
    server.onPrefix("GET", "/api/chat/", [](const RecordedRequest&) { return Answer::json(QJsonArray()); });
    // These cover writes only. The GET lists get their own routes below, so a list screen isn't
    // fed an empty object from here.
    for (const char* verb : {"POST", "PUT"})
      server.onPrefix(verb, "/api/", [](const RecordedRequest&) { return Answer::json(QJsonObject{}); });

    finance = std::make_unique<FakeFinanceAccount>(server);
    // The funds row checks tab 0 only. The other four lists are just as long, so whatever the
    // screen loads of them is long as well.
    finance->balanceLogs = manyOf(long_answers::balanceLog);
    finance->settlementLogs = manyOf(long_answers::settlement);
    finance->commissions = manyOf(long_answers::commission);
    finance->withdrawalList = manyOf(long_answers::withdrawal);
    finance->levelLogs = manyOf(long_answers::levelLog);
    // Both answers are turned into bytes once, here, and the handler copies the byte arrays by
    // value. It outlives this method, so it can't hold references to these locals, and it needn't
    // build 20,000 items again for each request.
    const QByteArray oneNews = QJsonDocument(QJsonObject{{"items", QJsonArray{long_answers::newsItem(0)}}}).toJson();
    const QByteArray manyNews = QJsonDocument(QJsonObject{{"items", manyOf(long_answers::newsItem)}}).toJson();
    // The trailing ampersand matters: "page_size=1" alone would also match page_size=10 or
    // page_size=100 and give a list request the single item. It also means the single-item request
    // must have another parameter after page_size.
    server.on("GET", "/api/news", [oneNews, manyNews](const RecordedRequest& r) {
      // The breaking item is asked for alone.
      return Answer::raw(200, r.path.contains("page_size=1&") ? oneNews : manyNews);
    });
    server.on("GET", "/api/news/1", Answer::json(QJsonObject{{"id", 1},
                                                              {"title", "A much discussed article"},
                                                              {"content", "Body."},
                                                              {"source", "Desk"},
                                                              {"publish_at", long_answers::isoAt(0)}}));
    // The answer holds all the items whatever page size was asked for, so the reader has to cut it
    // down itself for the kept count to come out as one page.
    server.on("GET", "/api/interaction/comments",
              Answer::json(QJsonObject{{"total", kItems}, {"items", manyOf(long_answers::comment)}}));
    // The 5 in the path is the id of the conversation that the messages row opens.
    server.on("GET", "/api/chat/conversations/5/messages", Answer::json(manyOf(long_answers::message)));
    server.on("GET", "/api/chat/calls", Answer::json(manyOf(long_answers::callRecord)));

    // The importance runs 1, 2, 3 and round again: n = 0 gives 1, n = 2 gives 3, n = 3 gives 1.
    server.on("GET", "/api/news/macro-calendar", Answer::json(QJsonObject{{"items", manyOf([](int n) {
                return QJsonObject{{"id", n + 1},
                                   {"event_at", "20:30"},
                                   {"country", "US"},
                                   {"name", QStringLiteral("Event %1 with a name long enough to wrap").arg(n)},
                                   {"importance", 1 + n % 3},
                                   {"previous", "3.1%"}};
              })}}));
    server.on("GET", "/api/auth/devices", Answer::json(manyOf([](int n) {
                return QJsonObject{{"id", n + 1},
                                   {"platform", n % 2 ? "ios" : "windows"},
                                   {"device_name", QStringLiteral("Device %1").arg(n)},
                                   {"ip", "10.0.0.1"},
                                   {"last_seen_at", "2026-03-07T09:00:00Z"},
                                   {"current", n == 0}};
              })));
    server.on("GET", "/api/price-alerts", Answer::json(manyOf([](int n) {
                return QJsonObject{{"id", n + 1},
                                   {"symbol", "BTC"},
                                   {"direction", n % 2 ? "up" : "down"},
                                   {"target_price", 60000 + n}};
              })));
    // This path also falls under the GET prefix for chat that answers with an empty array. The
    // exact route has to win, or the friends row would keep nothing and show no rows.
    server.on("GET", "/api/chat/friends", Answer::json(manyOf([](int n) {
                return QJsonObject{{"id", n + 100}, {"username", QStringLiteral("friend%1").arg(n)}};
              })));
    server.on("GET", "/api/chat/blocks", Answer::json(manyOf([](int n) {
                return QJsonObject{{"user_id", n + 100}, {"username", QStringLiteral("blocked%1").arg(n)}};
              })));
    // Every third order is finished, starting with n = 0; n = 1 and n = 2 are effective, so both
    // states are in the list.
    server.on("GET", "/api/orders", Answer::json(manyOf([](int n) {
                return QJsonObject{{"id", n + 1},
                                   {"status", n % 3 ? "effective" : "finished"},
                                   {"product_name", QStringLiteral("Product %1").arg(n)},
                                   {"amount", 100 + n},
                                   {"actual_daily_rate", 0.01},
                                   {"duration_days", 30}};
              })));
  }

  // Qt Test calls this first and then runs twentyThousandItems once for each row. The values of a
  // row must come in the order of the columns and with their exact types, which is why the lambdas
  // are wrapped in Opener, Loaded and Kept: a bare lambda has a type of its own.
  void twentyThousandItems_data() {
    QTest::addColumn<Opener>("open");
    QTest::addColumn<Loaded>("loaded");
    QTest::addColumn<QString>("row");  // object name of one built row ("": rows are painted)
    QTest::addColumn<int>("bound");    // rows built at most
    QTest::addColumn<Kept>("kept");    // null: not checked here
    QTest::addColumn<int>("wantKept");
    // The notice: what it says, "" for none, null where not checked here.
    QTest::addColumn<QString>("notice");

    // Lazy: only the rows in view are built (a screenful is a few dozen at
    // most); the readers keep at most kMaxListRows of an unpaged list.
    QTest::newRow("macro calendar")
        << Opener([](ScreenHost& host) -> QWidget* {
             // The clock is fixed, so the day the page works with doesn't depend on when the test
             // runs.
             return host.push(new MacroCalendarPage(Clock::of([] { return QDateTime(QDate(2026, 3, 7), QTime(9, 0)); })));
           })
        << Loaded([](QWidget* w) {
             auto* p = static_cast<MacroCalendarPage*>(w);
             // Not loading isn't enough by itself, since it can also hold for a calendar with
             // nothing in it. The items must have arrived before they are counted.
             return !p->calendar()->loading() && !p->calendar()->items().isEmpty();
           })
        << "MacroEventCard" << 40
        << Kept([](QWidget* w) { return static_cast<MacroCalendarPage*>(w)->calendar()->items().size(); })
        << ZrData::kMaxDayEvents << showing(ZrData::kMaxDayEvents);
    // An empty Kept and a null QString switch off the count and the notice checks, and the 0
    // between them is then never compared. The timer, the built rows and the memory are still
    // checked.
    QTest::newRow("login devices")
        << Opener([](ScreenHost& host) -> QWidget* { return host.push(new DevicesPage); })
        << Loaded([](QWidget* w) { return !static_cast<DevicesPage*>(w)->loading(); }) << "deviceCard" << 40 << Kept() << 0 << QString();
    // The page is opened for the same symbol that the alerts in the answer carry.
    QTest::newRow("price alerts")
        << Opener([](ScreenHost& host) -> QWidget* { return host.push(new PriceAlertsPage(QStringLiteral("BTC"))); })
        << Loaded([](QWidget* w) { return !static_cast<PriceAlertsPage*>(w)->loading(); }) << "alertCard" << 40 << Kept() << 0 << QString();
    // The kept number is read from the lazy list's own count, apart from the row widgets, which
    // are held to 40 separately.
    QTest::newRow("friends")
        << Opener([](ScreenHost& host) -> QWidget* { return host.push(new FriendsPage); })
        << Loaded([](QWidget* w) { return !static_cast<FriendsPage*>(w)->friendsLoading(); }) << "friendRow" << 40
        << Kept([](QWidget* w) { return w->findChild<LazyRowList*>(QStringLiteral("friendsList"))->count(); })
        << kMaxListRows << showing(kMaxListRows);
    QTest::newRow("blocked users")
        << Opener([](ScreenHost& host) -> QWidget* { return host.push(new BlockedUsersPage); })
        << Loaded([](QWidget* w) { return !static_cast<BlockedUsersPage*>(w)->loading(); }) << "blockedRow" << 40 << Kept() << 0 << QString();
    QTest::newRow("orders")
        << Opener([](ScreenHost& host) -> QWidget* { return host.push(new OrdersPage); })
        << Loaded([](QWidget* w) {
             auto* p = static_cast<OrdersPage*>(w);
             return !p->loading() && !p->items().isEmpty();
           })
        << "orderCard" << 40 << Kept() << 0 << QString();

    // Paged lists keep the page they asked for; the rest is the next pages'.
    QTest::newRow("news")
        << Opener([](ScreenHost& host) -> QWidget* { return host.push(new NewsPage); })
        << Loaded([](QWidget* w) {
             // Loading is judged by the timeline, but the kept number is the row count of the
             // cards, so the items must also have reached the view. The row name is empty, so the
             // bound of 0 isn't used.
             auto* t = static_cast<NewsPage*>(w)->timeline();
             return !t->loading() && !t->items().isEmpty();
           })
        << QString() << 0 << Kept([](QWidget* w) { return static_cast<NewsPage*>(w)->cards()->rowCount(); })
        << NewsTimeline::kPageSize << QString("");
    QTest::newRow("comments")
        << Opener([](ScreenHost& host) -> QWidget* { return host.push(new NewsDetailPage(1)); })
        << Loaded([](QWidget* w) {
             auto* a = static_cast<NewsDetailPage*>(w)->article();
             // The article and its comments load separately. Waiting for the article alone could
             // count the comments before they are in. Each kept comment may have its own tile
             // here, so the bound is the page size and not 40.
             return !a->loading() && !a->loadingComments() && !a->comments().isEmpty();
           })
        << "NewsCommentTile" << ZrInteraction::kPageSize
        << Kept([](QWidget* w) { return static_cast<NewsDetailPage*>(w)->article()->comments().size(); })
        << ZrInteraction::kPageSize << QString("");
    QTest::newRow("messages")
        << Opener([](ScreenHost& host) -> QWidget* {
             Conversation c;
             c.id = 5;
             c.otherUser = ChatUser{8, "ann", QString("Ann"), std::nullopt, "friend"};
             return host.push(new ChatConversationPage(c));
           })
        << Loaded([](QWidget* w) { return !static_cast<ChatConversationPage*>(w)->loading(); }) << QString() << 0
        << Kept([](QWidget* w) { return static_cast<ChatConversationPage*>(w)->messages().size(); })
        << ChatApi::kPageSize << QString("");
    // Call history keeps the calls it asked for and says so.
    QTest::newRow("call history")
        << Opener([](ScreenHost& host) -> QWidget* { return host.push(new CallHistoryPage); })
        << Loaded([](QWidget* w) { return !static_cast<CallHistoryPage*>(w)->loading(); }) << "callRow"
        << CallApi::kLimit << Kept([](QWidget* w) { return static_cast<CallHistoryPage*>(w)->records().size(); })
        << CallApi::kLimit << showing(CallApi::kLimit);
    // The funds screen: the shown tab (balance changes) says so above its rows.
    QTest::newRow("funds ledger")
        << Opener([](ScreenHost& host) -> QWidget* { return host.push(new FundsPage(0)); })
        << Loaded([](QWidget* w) { return static_cast<FundsPage*>(w)->rowCount(0) > 0; }) << "fundsRow" << 40
        << Kept([](QWidget* w) { return static_cast<FundsPage*>(w)->list(0)->count(); }) << kMaxListRows
        << showing(kMaxListRows);
  }
  // One pass for each data row: open the page, wait for its data, then check the event loop, the
  // kept items, the notice, the built rows and the memory, in that order. A failed check ends the
  // pass for that row.
  void twentyThousandItems() {
    QFETCH(Opener, open);
    QFETCH(Loaded, loaded);
    QFETCH(QString, row);
    QFETCH(int, bound);
    QFETCH(Kept, kept);
    QFETCH(int, wantKept);
    QFETCH(QString, notice);
    ScreenHost host;
    QWidget* page = open(host);
    // The minute is only a ceiling for slow machines; the wait ends as soon as the page has
    // loaded.
    QVERIFY(waitUntil([&] { return loaded(page); }, 60000));
    // The event loop turns: a short timer fires.
    QTimer tick;
    tick.setSingleShot(true);
    // The spy is attached before the timer starts, so the timeout can't be missed. Its wait runs
    // the event loop and returns false if nothing fires within 30 seconds.
    QSignalSpy fired(&tick, &QTimer::timeout);
    tick.start(10);
    QVERIFY(fired.wait(30000));
    // An empty function counts as false, which skips the check. The cast is there because QCOMPARE
    // wants the same type on both sides.
    if (kept) QCOMPARE(kept(page), qsizetype(wantKept));
    // Null and empty differ here: QString() skips the check, while QString("") demands that no
    // notice is visible.
    if (!notice.isNull()) {
      // The whole list is compared, so a second visible notice fails as surely as a missing one.
      QCOMPARE(leftOutNotices(page), notice.isEmpty() ? QStringList() : QStringList{notice});
      // A screen reader must get the same words as the eye. The comparison above has already shown
      // that such a label exists, so the lookup finds one.
      if (!notice.isEmpty())
        QCOMPARE(page->findChild<QLabel*>(QStringLiteral("leftOutNotice"))->accessibleName(), notice);
    }
    if (!row.isEmpty()) {
      const int built = page->findChildren<QWidget*>(row).size();
      // Without this lower limit a renamed row widget or a blank page would count 0 rows and pass
      // the bound below.
      QVERIFY2(built > 0, "no rows shown");
      QVERIFY2(built <= bound, qPrintable(QStringLiteral("%1 rows built").arg(built)));
    }
    // This covers the whole process, so the long answers held for the fake server count too, along
    // with anything earlier rows have left in memory.
    const int mb = residentMb();
    QVERIFY2(mb >= 0 && mb < 300, qPrintable(QStringLiteral("%1 MB resident").arg(mb)));
  }
};

// Supplies main with the application object that widgets need. The moc include after it is
// required because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestLongLists)
#include "test_long_lists.moc"
