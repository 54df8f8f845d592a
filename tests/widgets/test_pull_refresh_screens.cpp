// Every pull-to-refresh list of the app, on its screen against the demo
// back-end: one gesture (a touchpad flick of 12 wheel events) shows the
// indicator and sends one reload, even when the reload ends before the
// gesture does.
#include "core/l10n.h"
#include "demo/demo_data.h"
#include "fake_backend.h"
#include "fake_quote_feed.h"
#include "fake_secure_store.h"
#include "frame/routes.h"
#include "frame/screens_registry.h"
#include "screen_host.h"
#include "services/account/auth_store.h"
#include "session_fixture.h"
#include "test_util.h"
#include "ui/pull_refresh_list.h"

#include <QAbstractScrollArea>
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

int requestsTo(FakeBackend& server, const QString& prefix) {
  int n = 0;
  for (const RecordedRequest& r : server.requests())
    if (QString::fromUtf8(r.path).startsWith(prefix)) ++n;
  return n;
}

}  // namespace

class TestPullRefreshScreens : public QObject {
  Q_OBJECT

  FakeBackend server;
  FakeQuoteFeed feed;
  FakeSecureStore secure;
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
    registerScreens();
    QVERIFY(logIn(server, "tok-pull", 7));
  }

  void oneGestureOneReload_data() {
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QVariant>("argument");
    // The request each reload of the list sends once.
    QTest::addColumn<QString>("reload");
    QTest::newRow("community feed") << "CommunityHomePage" << QVariant(QVariantMap{{"embedded", true}})
                                    << "/api/community/feed";
    QTest::newRow("community notifications") << "CommunityNotificationsPage" << QVariant() << "/api/community/notifications";
    QTest::newRow("community announcements") << "CommunityAnnouncementsPage" << QVariant() << "/api/community/announcements";
    QTest::newRow("products") << "ProductsPage" << QVariant() << "/api/products";
    QTest::newRow("orders") << "OrdersPage" << QVariant() << "/api/orders";
    QTest::newRow("vip") << "VipPage" << QVariant() << "/api/";
    QTest::newRow("commission") << "CommissionPage" << QVariant() << "/api/";
    QTest::newRow("team") << "TeamPage" << QVariant() << "/api/";
    QTest::newRow("deposit") << "DepositPage" << QVariant() << "/api/";
    QTest::newRow("wallet matrix") << "WalletMatrixPage" << QVariant() << "/api/";
    QTest::newRow("news") << "NewsPage" << QVariant() << "/api/";
    QTest::newRow("macro calendar") << "MacroCalendarPage" << QVariant() << "/api/";
    QTest::newRow("whales") << "HomeWhalePage" << QVariant() << "/api/";
    QTest::newRow("liquidations") << "HomeLiquidationPage" << QVariant() << "/api/";
    QTest::newRow("funding") << "HomeFundingPage" << QVariant() << "/api/";
    QTest::newRow("price alerts") << "PriceAlertsPage" << QVariant() << "/api/";
  }
  void oneGestureOneReload() {
    QFETCH(QString, screen);
    QFETCH(QVariant, argument);
    QFETCH(QString, reload);
    ScreenHost host;
    QWidget* page = host.push(Routes::build(screen, argument));
    QVERIFY(page);
    PullRefresh* pull = nullptr;
    QVERIFY2(waitUntil([&] { return (pull = shownPull(page)) != nullptr; }, 8000), "no pull-to-refresh list in view");
    QTest::qWait(800);  // the first load settles
    pull = shownPull(page);
    QVERIFY(pull);
    QVERIFY(!pull->refreshing());
    QAbstractScrollArea* area = pull->area();
    area->verticalScrollBar()->setValue(0);
    QWidget* indicator = area->viewport()->findChild<QWidget*>("PullRefreshIndicator");
    QVERIFY(indicator);
    bool indicatorShown = false;
    connect(pull, &PullRefresh::refreshStarted, this, [&] { indicatorShown = indicator->isVisible(); });
    QSignalSpy started(pull, &PullRefresh::refreshStarted);
    QSignalSpy finished(pull, &PullRefresh::refreshFinished);
    server.clearRequests();
    // A flick: 12 wheel events about a frame apart; the event loop runs
    // between them, so a quick reload ends while the flick goes on.
    QWidget* target = area->viewport();
    const QPointF at(target->width() / 2.0, 20);
    for (int i = 0; i < 12; ++i) {
      const Qt::ScrollPhase phase = i == 0 ? Qt::ScrollBegin : i < 8 ? Qt::ScrollUpdate : Qt::ScrollMomentum;
      QWheelEvent e(at, target->mapToGlobal(at), QPoint(0, 30), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, phase,
                    false);
      QApplication::sendEvent(target, &e);
      QTest::qWait(16);
    }
    QVERIFY(finished.count() == 1 || finished.wait(8000));
    QTest::qWait(400);  // anything the flick started late would be out now
    QCOMPARE(started.count(), 1);
    QVERIFY(indicatorShown);
    QVERIFY2(requestsTo(server, reload) >= 1, qPrintable(reload));
    if (reload != "/api/") QCOMPARE(requestsTo(server, reload), 1);
    // A mouse wheel turned in notches, no phase: again one reload.
    server.clearRequests();
    for (int i = 0; i < 12; ++i) {
      QWheelEvent e(at, target->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
      QApplication::sendEvent(target, &e);
      QTest::qWait(16);
    }
    QVERIFY(finished.count() == 2 || finished.wait(8000));
    QTest::qWait(400);
    QCOMPARE(started.count(), 2);
    if (reload != "/api/") QCOMPARE(requestsTo(server, reload), 1);
  }
};

QTEST_MAIN(TestPullRefreshScreens)
#include "test_pull_refresh_screens.moc"
