// Every list screen opened with a 20,000-item answer: the longest time the
// UI thread goes without turning its event loop (a 1 ms timer measures the
// gaps, from the end of the screen's construction until a second after its
// answer is shown; the construction, the same whatever the answer holds, is
// reported beside it), with the UI thread's CPU time in that gap, and the
// growth of the resident memory (peak and settled, against the
// figure just before the screen was built). The back-end is the fake one,
// run in a process of its own with its answers made beforehand, so that
// what is measured is the app's work alone: reading the answer, keeping it
// and building the screen.
//
// Each list runs in a process of its own (a table at the end). Run:
//   QT_QPA_PLATFORM=offscreen build/out/bench_lists
// One list: build/out/bench_lists news   (names: see lists() below);
// ZR_BENCH_STALLS=1 prints every gap over 10 ms.
#include "core/clock.h"
#include "core/l10n.h"
#include "fake_backend.h"
#include "fake_finance.h"
#include "long_answers.h"
#include "pages/call/call_history_page.h"
#include "pages/chat/chat_conversation_page.h"
#include "pages/chat/friends_page.h"
#include "pages/finance/funds_page.h"
#include "pages/market/home_market_page.h"
#include "pages/news/macro_calendar_page.h"
#include "pages/news/news_detail_page.h"
#include "pages/news/news_page.h"
#include "screen_host.h"
#include "services/news/macro_calendar.h"
#include "services/news/news_article.h"
#include "services/news/news_timeline.h"
#include "session_fixture.h"
#include "test_util.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QTimer>
#include <QTimeZone>
#include <QUrlQuery>

#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>

#include <malloc.h>
#include <unistd.h>

using namespace zr;
using namespace zr::test;
using namespace zr::test::long_answers;

namespace {

constexpr double kStallBudgetMs = 50;
constexpr double kGrowthBudgetMb = 50;

double threadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

double residentMb() {
  QFile statm(QStringLiteral("/proc/self/statm"));
  if (!statm.open(QIODevice::ReadOnly)) return -1;
  const QList<QByteArray> fields = statm.readAll().split(' ');
  return fields.size() > 1 ? double(fields[1].toLongLong()) * 4096 / (1024.0 * 1024.0) : -1;
}

// Pushes `screen` above the shell without turning the event loop (unlike
// ScreenHost::push): the answer is then never applied inside the build.
template <typename T>
T* open(ScreenHost& host, T* screen) {
  auto shown = host.app->push(screen);  // started, not awaited
  return screen;
}

// The answers of one list, scripted on the back-end's own thread.
using Script = std::function<void(FakeBackend&)>;
// Builds the screen in the host; returns it.
using Open = std::function<QWidget*(ScreenHost&)>;
// Whether the screen shows its answer.
using Loaded = std::function<bool(QWidget*)>;

struct List {
  const char* name;
  Script script;
  Open open;
  Loaded loaded;
};

const QList<List>& lists() {
  static const QList<List> all{
      {"news",
       [](FakeBackend& b) {
         const QByteArray one = QJsonDocument(QJsonObject{{"items", QJsonArray{newsItem(0)}}}).toJson(QJsonDocument::Compact);
         const QByteArray many = QJsonDocument(QJsonObject{{"items", manyOf(newsItem)}}).toJson(QJsonDocument::Compact);
         b.on("GET", "/api/news", [one, many](const RecordedRequest& r) {
           const QUrlQuery q(QString::fromUtf8(r.path).section('?', 1));
           return Answer::raw(200, q.queryItemValue("page_size") == "1" ? one : many);
         });
       },
       [](ScreenHost& host) -> QWidget* { return open(host, new NewsPage); },
       [](QWidget* w) {
         auto* t = static_cast<NewsPage*>(w)->timeline();
         return !t->loading() && !t->items().isEmpty();
       }},
      {"calendar",
       [](FakeBackend& b) {
         b.on("GET", "/api/news/macro-calendar", Answer::json(QJsonObject{{"items", manyOf(calendarEvent)}}));
       },
       [](ScreenHost& host) -> QWidget* {
         return open(host, new MacroCalendarPage(Clock::of([] { return QDateTime(QDate(2026, 3, 7), QTime(9, 0)); })));
       },
       [](QWidget* w) { return !static_cast<MacroCalendarPage*>(w)->calendar()->loading(); }},
      {"funds ledger",
       [](FakeBackend& b) {
         static FakeFinanceAccount* fin = nullptr;
         fin = new FakeFinanceAccount(b);
         fin->balanceLogs = manyOf(balanceLog);
         fin->settlementLogs = manyOf(settlement);
         fin->commissions = manyOf(commission);
         fin->withdrawalList = manyOf(withdrawal);
         fin->levelLogs = manyOf(levelLog);
       },
       [](ScreenHost& host) -> QWidget* { return open(host, new FundsPage(0)); },
       [](QWidget* w) { return !static_cast<FundsPage*>(w)->loading(); }},
      {"messages",
       [](FakeBackend& b) {
         b.on("GET", "/api/chat/conversations/5/messages", Answer::json(manyOf(message)));
       },
       [](ScreenHost& host) -> QWidget* {
         Conversation c;
         c.id = 5;
         c.otherUser = ChatUser{8, "ann", QString("Ann"), std::nullopt, "friend"};
         return open(host, new ChatConversationPage(c));
       },
       [](QWidget* w) { return !static_cast<ChatConversationPage*>(w)->loading(); }},
      {"call history",
       [](FakeBackend& b) {
         b.on("GET", "/api/chat/calls", Answer::json(manyOf(callRecord)));
       },
       [](ScreenHost& host) -> QWidget* { return open(host, new CallHistoryPage); },
       [](QWidget* w) { return !static_cast<CallHistoryPage*>(w)->loading(); }},
      {"comments",
       [](FakeBackend& b) {
         b.on("GET", "/api/news/1", Answer::json(QJsonObject{
                                       {"id", 1}, {"title", "A long-answer article"}, {"content", "Body."},
                                       {"source", "Desk"}, {"category", "news"}, {"publish_at", isoAt(0)}}));
         b.on("GET", "/api/interaction/comments",
              Answer::json(QJsonObject{{"total", kItems}, {"items", manyOf(comment)}}));
       },
       [](ScreenHost& host) -> QWidget* { return open(host, new NewsDetailPage(1)); },
       [](QWidget* w) {
         auto* a = static_cast<NewsDetailPage*>(w)->article();
         return !a->loading() && !a->loadingComments() && !a->comments().isEmpty();
       }},
      {"market list",
       [](FakeBackend& b) {
         b.on("GET", "/api/market/tickers", Answer::json(QJsonObject{{"data", manyOf(ticker)}}));
       },
       [](ScreenHost& host) -> QWidget* { return open(host, new HomeMarketPage); },
       [](QWidget* w) { return static_cast<HomeMarketPage*>(w)->loaded(); }},
      {"friends",
       [](FakeBackend& b) {
         b.on("GET", "/api/chat/friends", Answer::json(manyOf(friendJson)));
       },
       [](ScreenHost& host) -> QWidget* { return open(host, new FriendsPage); },
       [](QWidget* w) { return !static_cast<FriendsPage*>(w)->friendsLoading(); }},
  };
  return all;
}

// Scripts the fake back-end of one list: whatever the screens also ask for
// gets an empty answer, the login is answered, then the list's own answers.
void scriptBackend(FakeBackend& b, const Script& script) {
  b.onPrefix("GET", "/api/", [](const RecordedRequest& r) {
    return Answer::json(r.path.contains("/api/chat/") || r.path.contains("/api/market/sparklines")
                            ? QJsonValue(QJsonArray())
                            : QJsonValue(QJsonObject()));
  });
  for (const char* verb : {"POST", "PUT", "DELETE"})
    b.onPrefix(verb, "/api/", [](const RecordedRequest&) { return Answer::json(QJsonObject{}); });
  b.on("POST", QStringLiteral("/api/auth/login"),
       Answer::json(loginAnswer(QStringLiteral("tok-1"), 7, QStringLiteral("alice"))));
  script(b);
}

// Turns the event loop until `done` holds (checked every millisecond) or
// `timeoutMs` passed; unlike QTest::qWait it never sleeps between turns,
// so the heartbeat's gaps are the app's own.
bool turnUntil(const std::function<bool()>& done, int timeoutMs) {
  QEventLoop loop;
  QTimer check;
  check.setInterval(1);
  QObject::connect(&check, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
  check.start();
  if (!done()) loop.exec();
  return done();
}

// The back-end of one list in this process (`--serve NAME`): prints its
// port and answers until its input closes.
int serve(const List& list) {
  FakeBackend backend;
  if (!backend.start()) return 2;
  scriptBackend(backend, list.script);
  std::printf("%d\n", int(backend.port()));
  std::fflush(stdout);
  QSocketNotifier input(0, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, qApp, [] {
    char buffer[64];
    if (::read(0, buffer, sizeof buffer) <= 0) qApp->quit();
  });
  return qApp->exec();
}

struct Figures {
  double stallMs = 0;     // longest gap between two turns of the event loop
  double stallCpuMs = 0;  // the UI thread's CPU time within that gap
  double peakMb = 0;      // resident growth at its highest
  double settledMb = 0;   // resident growth a second after the answer was shown
  double loadMs = 0;      // from building the screen to its answer shown
  double buildMs = 0;     // building the screen (part of the stall when it is the longest)
};

int runOne(const List& list, const QString& program) {
  // The back-end runs in a process of its own: neither its work nor its
  // buffers count against the screen.
  QProcess server;
  server.setProcessChannelMode(QProcess::SeparateChannels);
  server.setStandardErrorFile(QProcess::nullDevice());
  server.start(program, {QStringLiteral("--serve"), QString::fromLatin1(list.name)});
  if (!server.waitForReadyRead(120000)) return 2;
  const int port = server.readLine().trimmed().toInt();
  if (port <= 0) return 2;
  qputenv("ZR_BACKEND_URL", QStringLiteral("http://127.0.0.1:%1").arg(port).toUtf8());
  try {
    await(AuthStore::instance().login(QStringLiteral("alice"), QStringLiteral("pw"), QString()));
  } catch (...) {
    std::fprintf(stderr, "login failed\n");
    return 2;
  }
  ScreenHost host;
  QElapsedTimer settle;
  settle.start();
  turnUntil([&] { return settle.elapsed() > 500; }, 1000);

  Figures f;
  const double before = residentMb();
  QElapsedTimer clock;
  clock.start();
  double last = 0, lastCpu = threadCpuMs();
  QTimer beat;
  beat.setTimerType(Qt::PreciseTimer);
  beat.setInterval(1);
  QObject::connect(&beat, &QTimer::timeout, [&] {
    const double now = clock.nsecsElapsed() / 1e6;
    const double cpu = threadCpuMs();
    if (qEnvironmentVariableIsSet("ZR_BENCH_STALLS") && now - last > 10)
      std::printf("  stall %.1f ms (UI-thread CPU %.1f ms) ending %.1f ms after the screen was built\n", now - last,
                  cpu - lastCpu, now);
    if (now - last > f.stallMs) {
      f.stallMs = now - last;
      f.stallCpuMs = cpu - lastCpu;
    }
    f.peakMb = std::max(f.peakMb, residentMb() - before);
    last = clock.nsecsElapsed() / 1e6;
    lastCpu = threadCpuMs();
  });
  beat.start();
  QWidget* page = list.open(host);
  f.buildMs = clock.nsecsElapsed() / 1e6;
  // From here on: what the answer costs (building the screen costs the same
  // whatever it holds, and is reported beside it).
  f.stallMs = f.stallCpuMs = 0;
  last = clock.nsecsElapsed() / 1e6;
  lastCpu = threadCpuMs();
  if (!turnUntil([&] { return list.loaded(page); }, 120000)) {
    std::fprintf(stderr, "%s: not loaded\n", list.name);
    return 3;
  }
  f.loadMs = clock.nsecsElapsed() / 1e6;
  const double shown = clock.nsecsElapsed() / 1e6;
  turnUntil([&] { return clock.nsecsElapsed() / 1e6 > shown + 1000; }, 2000);
  beat.stop();
  f.settledMb = residentMb() - before;
  f.peakMb = std::max(f.peakMb, f.settledMb);
  if (qEnvironmentVariableIsSet("ZR_BENCH_TRIM")) {
    malloc_trim(0);
    std::printf("after trim %.1f MB\n", residentMb() - before);
  }
  std::printf("%-14s stall %8.1f ms (cpu %8.1f)  growth peak %7.1f MB  settled %7.1f MB  built in %6.1f ms  shown after %7.1f ms  %s\n",
              list.name, f.stallMs, f.stallCpuMs, f.peakMb, f.settledMb, f.buildMs, f.loadMs,
              f.stallMs < kStallBudgetMs && f.peakMb < kGrowthBudgetMb ? "ok" : "OVER");
  std::fflush(stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc > 2 && QByteArray(argv[1]) == "--serve") {
    for (const List& list : lists())
      if (QByteArray(argv[2]) == list.name) return serve(list);
    return 1;
  }
  if (argc > 1) {
    TempDataDir data;
    FakeSecureStore secure;
    secure.install();
    L10n::instance().setCode(QStringLiteral("en"));
    const QString wanted = QString::fromLocal8Bit(argv[1]);
    for (const List& list : lists())
      if (wanted == QLatin1String(list.name)) return runOne(list, QString::fromLocal8Bit(argv[0]));
    std::fprintf(stderr, "unknown list: %s\n", argv[1]);
    return 1;
  }
  // Each list in a fresh process: one list's memory does not hide another's.
  std::printf("%d-item answers; budget: stall < %.0f ms, resident growth < %.0f MB\n", kItems, kStallBudgetMs,
              kGrowthBudgetMb);
  std::fflush(stdout);
  int failed = 0;
  for (const List& list : lists()) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QString::fromLocal8Bit(argv[0]), {QString::fromLatin1(list.name)});
    child.waitForFinished(-1);
    if (child.exitCode() != 0) ++failed;
  }
  return failed ? 1 : 0;
}
