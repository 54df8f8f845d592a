// The news timeline's redraws, off-screen at 1280 x 800: replacing the
// timeline with a 20-item answer (a chip tap), and appending a 20-item page
// while 200 cards are shown. Each figure is the screen's own work from the
// answer being applied to the repaint: the rebuild (or append), the layout
// and one synchronous paint, in UI-thread CPU time; medians of several rounds. The answers come from
// a local back-end through the real client. Run from a Release build:
//   QT_QPA_PLATFORM=offscreen build/out/bench_news
#include "core/l10n.h"
#include "pages/news/news_page.h"
#include "services/news/news_timeline.h"
#include "fake_backend.h"
#include "session_fixture.h"
#include "test_util.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QUrlQuery>

#include <algorithm>
#include <cstdio>
#include <ctime>

using namespace zr;
using namespace zr::test;

namespace {

QJsonObject newsPage(int page, const QString& category) {
  QJsonArray items;
  for (int i = 0; i < 20; ++i) {
    const int id = page * 100 + i + (category == QLatin1String("flash") ? 50000 : 0);
    items.append(QJsonObject{
        {"id", id},
        {"title", QStringLiteral("Headline %1: spot ETF flows and funding rates move together").arg(id)},
        {"summary", QStringLiteral("A two-line summary of item %1 that wraps on the card the way real "
                                   "summaries do, with enough words to need a second line.").arg(id)},
        {"source", "Desk"},
        {"category", category},
        {"sentiment", i % 3 == 0 ? "positive" : (i % 3 == 1 ? "negative" : "neutral")},
        {"publish_at", QDateTime::currentDateTimeUtc().addSecs(-600 - id).toString(Qt::ISODate)},
        {"like_count", i * 3}});
  }
  return QJsonObject{{"items", items}};
}

// The UI thread's own CPU time: what the screen costs, whatever else the
// machine is busy with.
double threadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

double median(QList<double> v) {
  std::sort(v.begin(), v.end());
  return v.isEmpty() ? 0 : v.at(v.size() / 2);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  TempDataDir data;
  L10n::instance().setCode(QStringLiteral("en"));
  FakeBackend backend;
  if (!backend.start()) return 1;
  backend.on("GET", "/api/news", [](const RecordedRequest& r) {
    const QUrlQuery q(QString::fromUtf8(r.path).section('?', 1));
    if (q.queryItemValue("page_size") == "1") return Answer::json(QJsonObject{{"items", QJsonArray()}});
    return Answer::json(newsPage(q.queryItemValue("page").toInt(), q.queryItemValue("category")));
  });
  qputenv("ZR_BACKEND_URL", backend.baseUrl().toUtf8());

  NewsPage page;
  page.resize(1280, 800);
  page.show();
  NewsTimeline* timeline = page.timeline();
  waitUntil([&] { return !timeline->loading() && page.shownCards() == 20; }, 10000);
  QTest::qWait(300);

  // The screen's own slot, timed: rebuild or append, layout, one paint.
  QList<double>* sink = nullptr;
  QObject::disconnect(timeline, &NewsTimeline::changed, &page, &NewsPage::rebuild);
  QObject::connect(timeline, &NewsTimeline::changed, &page, [&] {
    const double t0 = threadCpuMs();
    page.rebuild();
    const double a = threadCpuMs();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const double b = threadCpuMs();
    page.repaint();
    const double c = threadCpuMs();
    if (qEnvironmentVariableIsSet("ZR_BENCH_PHASES"))
      std::printf("  rebuild %.2f  layout %.2f  paint %.2f\n", a - t0, b - a, c - b);
    if (sink) sink->append(c - t0);
  });

  QList<double> replace;
  for (int round = 0; round < 9; ++round) {
    QList<double> samples;
    sink = &samples;
    const QString category = round % 2 ? QStringLiteral("news") : QStringLiteral("flash");
    timeline->selectCategory(category);
    waitUntil([&] {
      return !timeline->loading() && !timeline->items().isEmpty() &&
             timeline->items().first().category == category;
    }, 10000);
    QTest::qWait(50);
    sink = nullptr;
    if (!samples.isEmpty()) replace << samples.last();  // the answer applied
  }

  // 200 cards, then further pages onto them.
  while (page.shownCards() < 200) {
    const int shown = page.shownCards();
    (void)timeline->loadMore();
    waitUntil([&] { return page.shownCards() > shown; }, 10000);
  }
  QTest::qWait(200);
  QList<double> append;
  const int rebuildsBefore = page.rebuilds();
  for (int round = 0; round < 5; ++round) {
    const int shown = page.shownCards();
    QList<double> samples;
    sink = &samples;
    (void)timeline->loadMore();
    waitUntil([&] { return page.shownCards() > shown; }, 10000);
    sink = nullptr;
    append << samples.last();  // the answer applied (the first change is the loading flag)
    QTest::qWait(50);
  }

  // Each figure against its budget: one frame at 60 Hz.
  constexpr double kBudgetMs = 16;
  auto report = [&](const char* what, const QList<double>& samples) {
    const double m = median(samples);
    std::printf("%s: %.2f ms (median of %d), budget < %.0f ms: %s\n", what, m, int(samples.size()), kBudgetMs,
                m < kBudgetMs ? "ok" : "over");
  };
  report("replace the timeline with a 20-item answer", replace);
  report("append a 20-item page under 200+ cards", append);
  std::printf("full rebuilds while appending: %d; cards shown: %d\n", page.rebuilds() - rebuildsBefore,
              page.shownCards());
  return 0;
}
