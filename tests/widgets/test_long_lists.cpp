// Every list screen fed a 20,000-item answer: the app keeps answering (a
// timer still fires), it builds a bounded number of rows (only the rows in
// view where the list is lazy, at most the readers' cap elsewhere) and its
// resident memory stays under 300 MB. How fast it answers is the benches'
// business, not this test's.
#include "core/l10n.h"
#include "fake_backend.h"
#include "pages/account/devices_page.h"
#include "pages/chat/blocked_users_page.h"
#include "pages/chat/friends_page.h"
#include "pages/finance/orders_page.h"
#include "pages/market/price_alerts_page.h"
#include "pages/news/macro_calendar_page.h"
#include "screen_host.h"
#include "services/net/list_limit.h"
#include "services/news/macro_calendar.h"
#include "test_util.h"

#include <QFile>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <functional>

using namespace zr;
using namespace zr::test;

namespace {

constexpr int kItems = 20000;

// The resident memory of this process, in MB (-1 when unknown).
int residentMb() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return int(line.mid(6).trimmed().split(' ').first().toLongLong() / 1024);
  return -1;
}

QJsonArray manyOf(const std::function<QJsonObject(int)>& item) {
  QJsonArray out;
  for (int n = 0; n < kItems; ++n) out.append(item(n));
  return out;
}

using Opener = std::function<QWidget*(ScreenHost&)>;
using Loaded = std::function<bool(QWidget*)>;

}  // namespace

Q_DECLARE_METATYPE(Opener)
Q_DECLARE_METATYPE(Loaded)

class TestLongLists : public QObject {
  Q_OBJECT

  FakeBackend server;
  FakeSecureStore secure;
  std::unique_ptr<TempDataDir> data;

 private slots:
  void initTestCase() {
    data = std::make_unique<TempDataDir>();
    QVERIFY(server.start());
    qputenv("ZR_BACKEND_URL", server.baseUrl().toUtf8());
    secure.install();
    server.onPrefix("POST", "/api/push", [](const RecordedRequest&) { return Answer::json(QJsonObject{}); });
    QVERIFY(logInWith(server, {}));
    L10n::instance().setCode("en");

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
    server.on("GET", "/api/chat/friends", Answer::json(manyOf([](int n) {
                return QJsonObject{{"id", n + 100}, {"username", QStringLiteral("friend%1").arg(n)}};
              })));
    server.on("GET", "/api/chat/blocks", Answer::json(manyOf([](int n) {
                return QJsonObject{{"user_id", n + 100}, {"username", QStringLiteral("blocked%1").arg(n)}};
              })));
    server.on("GET", "/api/orders", Answer::json(manyOf([](int n) {
                return QJsonObject{{"id", n + 1},
                                   {"status", n % 3 ? "effective" : "finished"},
                                   {"product_name", QStringLiteral("Product %1").arg(n)},
                                   {"amount", 100 + n},
                                   {"actual_daily_rate", 0.01},
                                   {"duration_days", 30}};
              })));
  }

  void twentyThousandItems_data() {
    QTest::addColumn<Opener>("open");
    QTest::addColumn<Loaded>("loaded");
    QTest::addColumn<QString>("row");  // object name of one built row
    QTest::addColumn<int>("bound");    // rows built at most

    // Lazy: only the rows in view are built (a screenful is a few dozen at
    // most); the readers keep at most kMaxListRows of an unpaged list.
    QTest::newRow("macro calendar")
        << Opener([](ScreenHost& host) -> QWidget* {
             return host.push(new MacroCalendarPage(Clock::of([] { return QDateTime(QDate(2026, 3, 7), QTime(9, 0)); })));
           })
        << Loaded([](QWidget* w) {
             auto* p = static_cast<MacroCalendarPage*>(w);
             return !p->calendar()->loading() && !p->calendar()->items().isEmpty();
           })
        << "MacroEventCard" << 40;
    QTest::newRow("login devices")
        << Opener([](ScreenHost& host) -> QWidget* { return host.push(new DevicesPage); })
        << Loaded([](QWidget* w) { return !static_cast<DevicesPage*>(w)->loading(); }) << "deviceCard" << 40;
    QTest::newRow("price alerts")
        << Opener([](ScreenHost& host) -> QWidget* { return host.push(new PriceAlertsPage(QStringLiteral("BTC"))); })
        << Loaded([](QWidget* w) { return !static_cast<PriceAlertsPage*>(w)->loading(); }) << "alertCard" << 40;
    QTest::newRow("friends")
        << Opener([](ScreenHost& host) -> QWidget* { return host.push(new FriendsPage); })
        << Loaded([](QWidget* w) { return !static_cast<FriendsPage*>(w)->friendsLoading(); }) << "friendRow" << 40;
    QTest::newRow("blocked users")
        << Opener([](ScreenHost& host) -> QWidget* { return host.push(new BlockedUsersPage); })
        << Loaded([](QWidget* w) { return !static_cast<BlockedUsersPage*>(w)->loading(); }) << "blockedRow" << 40;
    QTest::newRow("orders")
        << Opener([](ScreenHost& host) -> QWidget* { return host.push(new OrdersPage); })
        << Loaded([](QWidget* w) {
             auto* p = static_cast<OrdersPage*>(w);
             return !p->loading() && !p->items().isEmpty();
           })
        << "orderCard" << 40;
  }
  void twentyThousandItems() {
    QFETCH(Opener, open);
    QFETCH(Loaded, loaded);
    QFETCH(QString, row);
    QFETCH(int, bound);
    ScreenHost host;
    QWidget* page = open(host);
    QVERIFY(waitUntil([&] { return loaded(page); }, 60000));
    // The event loop turns: a short timer fires.
    QTimer tick;
    tick.setSingleShot(true);
    QSignalSpy fired(&tick, &QTimer::timeout);
    tick.start(10);
    QVERIFY(fired.wait(30000));
    const int built = page->findChildren<QWidget*>(row).size();
    QVERIFY2(built > 0, "no rows shown");
    QVERIFY2(built <= bound, qPrintable(QStringLiteral("%1 rows built").arg(built)));
    const int mb = residentMb();
    QVERIFY2(mb >= 0 && mb < 300, qPrintable(QStringLiteral("%1 MB resident").arg(mb)));
  }
};

QTEST_MAIN(TestLongLists)
#include "test_long_lists.moc"
