// The market list under a burst of quotes: a full load (the majors and every
// coin the sector fill adds, the fill coins subscribed as another screen
// would) from the demo back-end, then 1,000 ticker pushes per second for
// 10 s (ticks of up to ±0.2 % around each coin's price) from a fake quote
// feed on its own thread, over loopback, through the
// real feed client into the real screen, shown off-screen at 1280 x 800.
// Prints the UI thread's CPU time per second (thread CPU clock) and the
// window's repaints per second, each beside its budget with "ok" or "over".
// Run from a Release build:
//   QT_QPA_PLATFORM=offscreen build/out/bench_market_screens
#include "core/l10n.h"
#include "pages/market/home_market_page.h"
#include "services/market/market_board.h"
#include "services/market/ticker_ws.h"
#include "services/market/zr_data.h"
#include "demo/market.h"
#include "fake_backend.h"
#include "fake_quote_feed.h"
#include "session_fixture.h"
#include "test_util.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QRandomGenerator>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <ctime>

using namespace zr;
using namespace zr::test;

namespace {

double threadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Counts the paints of one window.
class PaintCounter : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::UpdateRequest) ++paints;
    return QObject::eventFilter(o, e);
  }
};

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  TempDataDir data;
  L10n::instance().setCode(QStringLiteral("en"));

  FakeBackend backend;
  if (!backend.start()) return 1;
  installDemoMarket(backend);
  qputenv("ZR_BACKEND_URL", backend.baseUrl().toUtf8());

  // The feed lives on its own thread, so its work is not counted as the UI's.
  QThread feedThread;
  feedThread.start();
  QObject anchor;
  anchor.moveToThread(&feedThread);
  FakeQuoteFeed* feed = nullptr;
  QMetaObject::invokeMethod(&anchor, [&] {
    feed = new FakeQuoteFeed;
    feed->start();
  }, Qt::BlockingQueuedConnection);
  qputenv("ZR_QUOTE_FEED_URL", feed->url().toUtf8());

  auto* page = new HomeMarketPage;
  page->resize(1280, 800);
  page->show();
  PaintCounter counter;
  page->windowHandle() ? page->windowHandle()->installEventFilter(&counter) : void();
  page->installEventFilter(&counter);

  // A full load: the majors and the fill.
  int lastCount = -1;
  QElapsedTimer settle;
  settle.start();
  waitUntil([&] {
    if (page->rows().size() != lastCount) {
      lastCount = int(page->rows().size());
      settle.restart();
    }
    return page->rows().size() > 10 && settle.elapsed() > 1500;
  }, 30000);
  QStringList ids;
  QStringList fillIds;
  QHash<QString, double> volumes;  // keeps each row's turnover as loaded
  for (const board::RowData& r : page->rows()) {
    ids << r.instId;
    volumes.insert(r.instId, demoPrice(r.instId) > 0 ? r.notional / demoPrice(r.instId) : 1e6);
    if (!board::tenMajors().contains(r.symbol)) fillIds << r.instId;
  }
  TickerWs::instance().subscribe(fillIds);
  waitUntil([&] { return feed->openConnections() > 0; }, 10000);
  QTest::qWait(500);

  // 1,000 pushes per second: ten every 10 ms, on the feed's thread.
  QTimer* pusher = nullptr;
  QMetaObject::invokeMethod(&anchor, [&] {
    pusher = new QTimer;
    pusher->setTimerType(Qt::PreciseTimer);
    pusher->setInterval(10);
    QObject::connect(pusher, &QTimer::timeout, [feed, ids, volumes] {
      for (int i = 0; i < 10; ++i) {
        // A tick of up to ±0.2 % around the instrument's demo price.
        const QString& id = ids.at(QRandomGenerator::global()->bounded(int(ids.size())));
        const double base = demoPrice(id) > 0 ? demoPrice(id) : 1.0;
        const double last = base * (1 + (QRandomGenerator::global()->generateDouble() - 0.5) * 0.004);
        feed->pushTicker(id, last, base * 0.97, base * 1.05, base * 0.9, volumes.value(id));
      }
    });
    pusher->start();
  }, Qt::BlockingQueuedConnection);

  counter.paints = 0;
  const int redrawsBefore = page->redraws();
  const double cpu0 = threadCpuSeconds();
  QElapsedTimer wall;
  wall.start();
  {
    // Measured under the app's own event loop (a polling wait would count
    // its own wake-ups as the screen's time).
    QEventLoop loop;
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
  }
  const double seconds = wall.elapsed() / 1000.0;
  const double cpu = threadCpuSeconds() - cpu0;
  const int paints = counter.paints;
  const int redraws = page->redraws() - redrawsBefore;

  QMetaObject::invokeMethod(&anchor, [&] {
    pusher->stop();
    delete pusher;
    delete feed;
  }, Qt::BlockingQueuedConnection);
  feedThread.quit();
  feedThread.wait();

  std::printf("rows: %d (fill coins subscribed: %d)\n", int(ids.size()), int(fillIds.size()));
  const double share = cpu / seconds * 100;
  std::printf("UI thread CPU: %.1f ms per second (%.1f %% of one core), budget < 8 %%: %s\n",
              cpu / seconds * 1000, share, share < 8 ? "ok" : "over");
  std::printf("repaints: %.1f per second, budget <= 60: %s; screen redraws: %.1f per second\n",
              paints / seconds, paints / seconds <= 60 ? "ok" : "over", redraws / seconds);
  delete page;
  return 0;
}
