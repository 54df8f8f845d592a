// Every pull-to-refresh list of the app, on its screen against the demo
// back-end: one gesture (a touchpad flick of 12 wheel events) shows the
// indicator and each read of the screen's reload reaches the back-end
// exactly once, even when the reload ends before the gesture does.
#include "core/l10n.h"
#include "demo/demo_data.h"
#include "fake_backend.h"
#include "fake_quote_feed.h"
#include "fake_secure_store.h"
#include "read_ledger.h"
#include "frame/routes.h"
#include "frame/screens_registry.h"
#include "screen_host.h"
#include "services/account/auth_store.h"
#include "services/intel/liquidation_board.h"
#include "services/news/news_timeline.h"
#include "session_fixture.h"
#include "test_util.h"
#include "ui/pull_refresh_list.h"
#include "testing/liquidation_board_testing.h"
#include "testing/news_timeline_testing.h"

#include <QAbstractScrollArea>
#include <QPointer>
#include <QSet>
#include <QJsonArray>
#include <QJsonObject>
#include <QScrollBar>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QtTest>

using namespace zr;
using namespace zr::test;

namespace {

// The pull of the list in view: the first whose scroll area is shown.
PullRefresh* shownPull(QWidget* screen) {
  for (PullRefresh* pull : screen->findChildren<PullRefresh*>())
    if (pull->area()->isVisible()) return pull;
  return nullptr;
}

// The requests the back-end received for a read: a path with a query
// matches the requests that begin with it, one without a query those of
// exactly that path (whatever their query).
int requestsTo(FakeBackend& server, const QString& read) {
  int n = 0;
  for (const RecordedRequest& r : server.requests()) {
    const bool hit = read.contains(QLatin1Char('?')) ? QString::fromUtf8(r.path).startsWith(read)
                                                     : QString::fromUtf8(r.pathOnly()) == read;
    if (hit) ++n;
  }
  return n;
}

// The reads of `reads` not received exactly once, with their counts.
QString notOnce(FakeBackend& server, const QStringList& reads) {
  QStringList wrong;
  for (const QString& read : reads) {
    const int n = requestsTo(server, read);
    if (n != 1) wrong << QStringLiteral("%1 x%2").arg(read).arg(n);
  }
  return wrong.join(QStringLiteral(", "));
}

}  // namespace

class TestPullRefreshScreens : public QObject {
  Q_OBJECT

  FakeBackend server;
  FakeQuoteFeed feed;
  FakeSecureStore secure;
  ReadLedger ledger{server};
  std::unique_ptr<TempDataDir> data;

 private slots:
  void initTestCase() {
    data = std::make_unique<TempDataDir>();
    secure.install();
    installDemoData(server);
    feed.attach(server);
    QVERIFY(server.start());
    qputenv("ZR_BACKEND_URL", server.baseUrl().toUtf8());
    QString quotes = server.baseUrl();
    quotes.replace("http:", "ws:");
    qputenv("ZR_QUOTE_FEED_URL", (quotes + "/ws/v5/public").toUtf8());
    L10n::instance().setCode("en");
    // The screens' own timed reads (news, liquidations) come long after a
    // row, however slow the machine: what a row counts is the gesture's.
    LiquidationBoard::Testing::pollIntervalMs() = 3600 * 1000;
    NewsTimeline::Testing::refreshMs() = 3600 * 1000;
    registerScreens();
    QVERIFY(logIn(server, "tok-pull", 7));
  }

  void oneGestureOneReload_data() {
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QVariant>("argument");
    // The reads one reload of the list sends, each once.
    QTest::addColumn<QStringList>("reads");
    // Answers the screen needs beyond the demo data (path: JSON).
    QTest::addColumn<QVariantMap>("given");
    const QVariantMap none;
    QTest::newRow("community feed") << "CommunityHomePage" << QVariant(QVariantMap{{"embedded", true}})
                                    << QStringList{"/api/community/feed"} << none;
    QTest::newRow("community notifications") << "CommunityNotificationsPage" << QVariant()
                                             << QStringList{"/api/community/notifications"} << none;
    QTest::newRow("community announcements") << "CommunityAnnouncementsPage" << QVariant()
                                             << QStringList{"/api/community/announcements"} << none;
    QTest::newRow("products") << "ProductsPage" << QVariant() << QStringList{"/api/products"} << none;
    QTest::newRow("orders") << "OrdersPage" << QVariant() << QStringList{"/api/orders"} << none;
    QTest::newRow("vip") << "VipPage" << QVariant() << QStringList{"/api/vip/me"} << none;
    QTest::newRow("commission") << "CommissionPage" << QVariant()
                                << QStringList{"/api/commissions/summary", "/api/commissions", "/api/team/me"} << none;
    QTest::newRow("team") << "TeamPage" << QVariant() << QStringList{"/api/team/me"} << none;
    QTest::newRow("deposit") << "DepositPage" << QVariant()
                             << QStringList{"/api/deposit/address?network=trc20", "/api/deposit/records",
                                            "/api/deposit/account"}
                             << none;
    QTest::newRow("wallet matrix") << "WalletMatrixPage" << QVariant()
                                   << QStringList{"/api/deposit/address?network=trc20",
                                                  "/api/deposit/address?network=erc20",
                                                  "/api/deposit/address?network=bep20",
                                                  "/api/deposit/address?network=arbitrum", "/api/deposit/records"}
                                   << none;
    QTest::newRow("news") << "NewsPage" << QVariant()
                          << QStringList{"/api/news?page=1&page_size=20&lang=en&category=news"} << none;
    QTest::newRow("macro calendar") << "MacroCalendarPage" << QVariant() << QStringList{"/api/news/macro-calendar"}
                                    << none;
    QTest::newRow("whales") << "HomeWhalePage" << QVariant()
                            << QStringList{"/api/market-overview/whale-alerts", "/api/market-overview/liquidity"}
                            << none;
    QTest::newRow("liquidations") << "HomeLiquidationPage" << QVariant()
                                  << QStringList{"/api/market-overview/liquidations/dashboard"} << none;
    QTest::newRow("funding") << "HomeFundingPage" << QVariant()
                             << QStringList{"/api/market-overview/funding/exchange-rates?symbol=BTC",
                                            "/api/market-overview/funding/exchange-rates?symbol=ETH",
                                            "/api/market-overview/funding/history?symbol=BTC"}
                             << none;
    QTest::newRow("price alerts") << "PriceAlertsPage" << QVariant() << QStringList{"/api/price-alerts"} << none;
    QTest::newRow("chat home") << "ChatPage" << QVariant()
                               << QStringList{"/api/chat/conversations", "/api/chat/friends/online"} << none;
    // (The demo has no call list for this user: the failure is pulled.)
    QTest::newRow("call history") << "CallHistoryPage" << QVariant() << QStringList{"/api/chat/calls"} << none;
    QTest::newRow("login devices")
        << "DevicesPage" << QVariant() << QStringList{"/api/auth/devices"}
        << QVariantMap{{"/api/auth/devices",
                        QJsonArray{QJsonObject{{"id", 1}, {"platform", "windows"}, {"device_name", "Desktop"},
                                               {"ip", "127.0.0.1"}, {"last_seen_at", "2026-03-07T09:12:44Z"},
                                               {"current", true}}}
                            .toVariantList()}};
    // The tickers come from their cache within its lifetime; the sparklines
    // of the majors are read each time.
    QTest::newRow("market list") << "HomeMarketPage" << QVariant()
                                 << QStringList{"/api/market/sparklines?inst_ids=BTC-USDT-SWAP"} << none;
    QTest::newRow("overview") << "HomeOverviewPage" << QVariant()
                              << QStringList{"/api/market-overview/sentiment",
                                             "/api/market/candles/BTC-USDT-SWAP",
                                             "/api/market-overview/liquidations/exchange-list",
                                             "/api/market-overview/funding/exchange-rates",
                                             "/api/market-overview/long-short-ratio",
                                             "/api/market-overview/indicators",
                                             "/api/market-overview/global-stats",
                                             "/api/market-overview/whale-alerts"}
                              << none;
  }
  void oneGestureOneReload() {
    QFETCH(QString, screen);
    QFETCH(QVariant, argument);
    QFETCH(QStringList, reads);
    QFETCH(QVariantMap, given);
    for (auto it = given.cbegin(); it != given.cend(); ++it)
      server.on("GET", it.key(), Answer::json(QJsonValue::fromVariant(it.value())));
    ScreenHost host;
    QWidget* page = host.push(Routes::build(screen, argument));
    QVERIFY(page);
    PullRefresh* pull = nullptr;
    QVERIFY2(waitUntil([&] { return (pull = shownPull(page)) != nullptr; }, 8000), "no pull-to-refresh list in view");
    // The first load is out: every read has reached the back-end (none of
    // them comes into the counts below).
    QVERIFY2(waitUntil([&] {
               for (const QString& read : reads)
                 if (requestsTo(server, read) == 0) return false;
               return true;
             }, 30000),
             "the first load never read everything");
    QVERIFY2(waitUntil([&] { return ledger.allAnswered(); }, 30000), qPrintable(ledger.open().join(", ")));
    QVERIFY(waitUntil([&] { return (pull = shownPull(page)) && !pull->refreshing(); }, 30000));
    pull = shownPull(page);
    QVERIFY(pull);
    QVERIFY(!pull->refreshing());
    pull->area()->verticalScrollBar()->setValue(0);
    QVERIFY(pull->area()->viewport()->findChild<QWidget*>("PullRefreshIndicator"));
    // The refreshes of every list the events reach (a screen that rebuilds
    // its list gives the rest of a flick to the new one).
    QObject scope;
    int starts = 0;
    int ends = 0;
    bool indicatorShown = false;
    QSet<PullRefresh*> watched;
    auto watch = [&](PullRefresh* p) {
      if (watched.contains(p)) return;
      watched.insert(p);
      QPointer<QWidget> indicator = p->area()->viewport()->findChild<QWidget*>("PullRefreshIndicator");
      connect(p, &PullRefresh::refreshStarted, &scope, [&, indicator] {
        ++starts;
        indicatorShown = indicator && indicator->isVisible();
      });
      connect(p, &PullRefresh::refreshFinished, &scope, [&] { ++ends; });
    };
    // 12 wheel events a frame apart (by their time stamps, as a real device
    // stamps them, whenever the loaded machine hands them on), each to the
    // list in view; the event loop runs between them, so a quick reload
    // ends while they go on.
    ulong stamp = 1000;
    auto flick = [&](bool phased) {
      stamp += 10000;  // well apart from the flick before
      for (int i = 0; i < 12; ++i) {
        PullRefresh* shown = shownPull(page);
        if (!shown) continue;
        watch(shown);
        QWidget* target = shown->area()->viewport();
        const QPointF at(target->width() / 2.0, 20);
        const Qt::ScrollPhase phase = !phased ? Qt::NoScrollPhase
                                      : i == 0 ? Qt::ScrollBegin
                                      : i < 8  ? Qt::ScrollUpdate
                                               : Qt::ScrollMomentum;
        QWheelEvent e(at, target->mapToGlobal(at), phased ? QPoint(0, 30) : QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, phase, false);
        e.setTimestamp(stamp += 16);
        QApplication::sendEvent(target, &e);
        QTest::qWait(16);
      }
    };
    // Every refresh ended (a list rebuilt during its refresh never reports
    // the end: the one in view is idle then).
    auto settled = [&] {
      PullRefresh* shown = shownPull(page);
      return ends == starts || (shown && !shown->refreshing());
    };
    server.clearRequests();
    // A touchpad flick.
    flick(true);
    QVERIFY(waitUntil([&] { return starts >= 1 && settled(); }, 8000));
    QTest::qWait(400);  // anything the flick started late would be out now
    QCOMPARE(starts, 1);
    QVERIFY(indicatorShown);
    QVERIFY2(notOnce(server, reads).isEmpty(), qPrintable(notOnce(server, reads)));
    // A mouse wheel turned in notches, no phase: again one reload.
    server.clearRequests();
    QVERIFY(shownPull(page));
    flick(false);
    QVERIFY(waitUntil([&] { return starts >= 2 && settled(); }, 8000));
    QTest::qWait(400);
    QCOMPARE(starts, 2);
    QVERIFY2(notOnce(server, reads).isEmpty(), qPrintable(notOnce(server, reads)));
  }
};

QTEST_MAIN(TestPullRefreshScreens)
#include "test_pull_refresh_screens.moc"
