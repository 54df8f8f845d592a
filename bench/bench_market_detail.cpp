// The instrument detail screen of a swap, offscreen at 1280 x 800, fed over
// loopback at ten times the exchange's rate (ticker and book every 10 ms,
// 200 trades a second) for 10 s: CPU time of the UI thread per second and
// window repaints per second. Then one chart drag step on a full candle
// load, from the mouse event until the chart has repainted. The live-feed
// figures are printed beside their budgets with "ok" or "over".
// Run from a Release build: build/out/bench_market_detail
#include "demo/market.h"
#include "fake_backend.h"
#include "fake_quote_feed.h"

#include "pages/market/market_detail_page.h"
#include "pages/market/market_detail_views.h"
#include "testing/market_detail_page_testing.h"
#include "ui/theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonObject>
#include <QMouseEvent>
#include <QThread>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace zr;
using namespace zr::test;

namespace {

double threadCpuMs() {
  rusage u{};
  getrusage(RUSAGE_THREAD, &u);
  return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
}

bool waitFor(const std::function<bool()>& done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(1);
  }
  return true;
}

// Counts the window's repaint passes.
class RepaintCounter : public QObject {
 public:
  int count = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::UpdateRequest) ++count;
    return false;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  applyZrTheme(app, buildZrTheme());

  FakeBackend backend;
  if (!backend.start()) return 1;
  installDemoMarket(backend);
  qputenv("ZR_BACKEND_URL", backend.baseUrl().toUtf8());

  // The feed runs on its own thread, so the UI thread's time is the screen's.
  QThread feedThread;
  QObject anchor;  // lives on the feed's thread: calls queued to it run there
  anchor.moveToThread(&feedThread);
  feedThread.start();
  struct Stop {
    QThread& t;
    ~Stop() {
      t.quit();
      t.wait();
    }
  } stop{feedThread};
  FakeQuoteFeed* feed = nullptr;
  bool started = false;
  QMetaObject::invokeMethod(
      &anchor,
      [&] {
        feed = new FakeQuoteFeed;
        started = feed->start();
      },
      Qt::BlockingQueuedConnection);
  if (!started) {
    std::fprintf(stderr, "feed did not start\n");
    return 1;
  }
  qputenv("ZR_QUOTE_FEED_URL", feed->url().toUtf8());

  const QString id = QStringLiteral("BTC-USDT-SWAP");
  auto* page = new MarketDetailPage(id, QStringLiteral("BTC"));
  page->resize(1280, 800);
  page->show();
  RepaintCounter counter;
  page->installEventFilter(&counter);
  if (!waitFor([&] { return !page->candlesLoading() && !page->candles().isEmpty(); }, 10000)) {
    std::fprintf(stderr, "no candles\n");
    return 1;
  }
  bool subscribed = false;
  if (!waitFor([&] {
        QMetaObject::invokeMethod(
            feed, [&] { subscribed = feed->connectionCount() > 0 && feed->subscriptions(0).size() >= 3; },
            Qt::BlockingQueuedConnection);
        return subscribed;
      }, 10000)) {
    std::fprintf(stderr, "feed not subscribed\n");
    return 1;
  }
  page->selectTab(1);  // the busiest tab: the live book

  // Pushes every 10 ms from the feed's thread.
  QTimer* pusher = nullptr;
  QMetaObject::invokeMethod(
      feed,
      [&] {
        pusher = new QTimer;
        pusher->setInterval(10);
        auto tick = std::make_shared<int>(0);
        QObject::connect(pusher, &QTimer::timeout, feed, [feed, id, tick] {
          const int n = ++*tick;
          const double price = 67000 + (n % 50) * 0.5;
          feed->pushTicker(id, price, 65000, 68000, 64000, 120000);
          QJsonArray bids, asks;
          for (int i = 0; i < 5; ++i) {
            bids.append(QJsonArray{QString::number(price - 0.5 * (i + 1)), QString::number(1 + (n + i) % 7), "0", "3"});
            asks.append(QJsonArray{QString::number(price + 0.5 * (i + 1)), QString::number(1 + (n * 3 + i) % 5), "0", "2"});
          }
          feed->pushFrame(QStringLiteral("books5"), id,
                          QJsonArray{QJsonObject{{"bids", bids}, {"asks", asks}, {"ts", "1"}}});
          QJsonArray trades;
          for (int k = 0; k < 2; ++k)
            trades.append(QJsonObject{{"instId", id}, {"px", QString::number(price)}, {"sz", "0.01"},
                                      {"side", (n + k) % 2 ? "buy" : "sell"},
                                      {"ts", QString::number(QDateTime::currentMSecsSinceEpoch())}});
          feed->pushFrame(QStringLiteral("trades"), id, trades);
        });
        pusher->start();
      },
      Qt::BlockingQueuedConnection);

  waitFor([] { return false; }, 500);  // warm up
  const double cpu0 = threadCpuMs();
  const int paints0 = counter.count;
  const int redraws0 = page->redrawCount();
  QElapsedTimer wall;
  wall.start();
  {
    // The window is measured under the app's own event loop: a loop polling
    // every millisecond would count its own wake-ups as the screen's time.
    QEventLoop loop;
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
  }
  const double seconds = wall.elapsed() / 1000.0;
  const double cpu = threadCpuMs() - cpu0;
  const int paints = counter.count - paints0;
  const int redraws = page->redrawCount() - redraws0;
  QMetaObject::invokeMethod(feed, [&] { pusher->stop(); }, Qt::BlockingQueuedConnection);
  waitFor([] { return false; }, 200);

  const double share = cpu / seconds / 10.0;
  std::printf("live feed, %.1f s: UI thread CPU %.1f ms/s (%.1f %% of one core), budget < 10 %%: %s\n",
              seconds, cpu / seconds, share, share < 10 ? "ok" : "over");
  std::printf("live feed: %.1f repaints/s, budget <= 60: %s; %.1f screen updates/s\n", paints / seconds,
              paints / seconds <= 60 ? "ok" : "over", redraws / seconds);

  // One drag step on a full candle load, until the chart has repainted.
  page->selectTab(0);
  MarketDetailPage::Testing::flushRedraw(*page);
  waitFor([] { return false; }, 100);
  CandleChartView* chart = page->chart();
  const QPoint at(chart->width() / 2, 120);
  QMouseEvent press(QEvent::MouseButtonPress, at, chart->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
  QApplication::sendEvent(chart, &press);
  std::vector<double> steps;
  int x = at.x();
  for (int i = 0; i < 400; ++i) {
    x += (i / 40) % 2 ? -12 : 12;
    const QPoint to(x, 120);
    QElapsedTimer t;
    t.start();
    QMouseEvent move(QEvent::MouseMove, to, chart->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(chart, &move);
    MarketDetailPage::Testing::flushRedraw(*page);
    chart->repaint();
    steps.push_back(t.nsecsElapsed() / 1e6);
  }
  std::sort(steps.begin(), steps.end());
  std::printf("drag step on %d candles: median %.2f ms, p95 %.2f ms, max %.2f ms\n",
              int(page->candles().size()), steps[steps.size() / 2], steps[steps.size() * 95 / 100],
              steps.back());

  delete page;
  QMetaObject::invokeMethod(feed, [&] { delete pusher; delete feed; }, Qt::BlockingQueuedConnection);
  return 0;
}
