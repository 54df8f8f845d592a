// Messenger hot paths on this machine: opening a conversation with 500
// cached messages (cache read, parsing, newest-first sort; target under
// 8 ms so the history is in the first frame), one live message into a full
// cached conversation (cache write and list insert; under 5 ms), and a live
// "message" event applied to a list of 300 conversations (under 1 ms); on
// the chat home with 2,000 conversations at 1280 x 800 offscreen, one
// keystroke in the search box and one "message" event that moves a
// conversation to the top, each with the list repainted (under 5 ms).
#include <QScrollBar>
#include "pages/chat/chat_conversation_page.h"
#include "pages/chat/chat_page.h"
#include "testing/chat_conversation_page_testing.h"
#include "testing/chat_page_testing.h"
#include "ui/pull_refresh_list.h"

#include <QLineEdit>
#include "core/file_read.h"
#include "services/chat/chat_db.h"
#include "services/chat/chat_models.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <QCoroTask>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>

using namespace zr;

namespace {

constexpr qint64 kConversation = 42;

QJsonObject message(qint64 id) {
  return QJsonObject{{"id", id},
                     {"sender", QJsonObject{{"id", id % 2 ? 7 : 8}, {"username", "trader"},
                                            {"nickname", "Night Desk"}}},
                     {"content", QStringLiteral("BTC holding the range, watching %1 for a break").arg(60000 + id)},
                     {"msg_type", "text"},
                     {"created_at", "2025-06-01T12:34:56.000Z"},
                     {"reactions", QJsonArray{QJsonObject{{"emoji", "👍"}, {"count", 2}, {"mine", false}}}}};
}

void runTask(QCoro::Task<void> task) {
  QEventLoop loop;
  bool done = false;
  auto runner = [&](QCoro::Task<void> t) -> QCoro::Task<void> {
    co_await std::move(t);
    done = true;
    loop.quit();
  }(std::move(task));
  if (!done) loop.exec();
}

void fillCache() {
  QList<QJsonObject> all;
  for (qint64 id = 1; id <= ChatDb::kMaxPerConversation; ++id) all << message(id);
  ChatDb::saveMessages(kConversation, all, ChatDb::epoch());
}

void BM_OpenCachedConversation500(benchmark::State& state) {
  fillCache();
  for (auto _ : state) {
    const QList<QJsonObject> cached = ChatDb::messagesFor(kConversation);
    QList<ChatMessage> list;
    list.reserve(cached.size());
    for (const QJsonObject& m : cached) list << ChatMessage::fromJson(m);
    std::stable_sort(list.begin(), list.end(),
                     [](const ChatMessage& a, const ChatMessage& b) { return a.id > b.id; });
    benchmark::DoNotOptimize(list);
  }
}
BENCHMARK(BM_OpenCachedConversation500)->Unit(benchmark::kMillisecond);

void BM_LiveMessageIntoFullConversation(benchmark::State& state) {
  fillCache();
  QList<ChatMessage> shown;
  for (qint64 id = ChatDb::kMaxPerConversation; id >= 1; --id) shown << ChatMessage::fromJson(message(id));
  qint64 next = ChatDb::kMaxPerConversation + 1;
  for (auto _ : state) {
    const QJsonObject event{{"type", "message"}, {"conversation_id", kConversation}, {"message", message(next++)}};
    const ChatMessage m = ChatMessage::fromJson(event.value("message").toObject());
    bool known = false;
    for (const ChatMessage& s : std::as_const(shown))
      if (s.id == m.id) known = true;
    if (!known) shown.prepend(m);
    ChatDb::saveMessage(kConversation, m.toMap(), ChatDb::epoch());
    benchmark::DoNotOptimize(shown);
  }
}
BENCHMARK(BM_LiveMessageIntoFullConversation)->Unit(benchmark::kMillisecond);

void BM_MessageEventOn300Conversations(benchmark::State& state) {
  QList<Conversation> base;
  for (int i = 0; i < 300; ++i)
    base << Conversation::fromJson(QJsonObject{
        {"id", i + 1},
        {"type", i % 5 ? "direct" : "group"},
        {"name", QStringLiteral("Chat %1").arg(i)},
        {"unread_count", i % 3},
        {"other_user", QJsonObject{{"id", 100 + i}, {"username", "u"}}},
        {"last_message", QJsonObject{{"id", 1000 + i}, {"content", "hello"}, {"created_at", "2025-06-01 12:00:00"}}}});
  const QJsonValue payload = message(5000);
  for (auto _ : state) {
    state.PauseTiming();
    QList<Conversation> list = base;
    state.ResumeTiming();
    int index = -1;
    for (int i = 0; i < list.size(); ++i)
      if (list[i].id == 200) index = i;
    ChatPage::Testing::moveToFront(list, index, payload, qint64(7));
    qint64 sum = 0;
    for (const Conversation& c : std::as_const(list)) sum += c.unreadCount;
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_MessageEventOn300Conversations)->Unit(benchmark::kMicrosecond);

QList<Conversation> manyConversations(int n) {
  QList<Conversation> list;
  list.reserve(n);
  for (int i = 0; i < n; ++i)
    list << Conversation::fromJson(QJsonObject{
        {"id", i + 1},
        {"type", i % 4 ? "direct" : "group"},
        {"name", QStringLiteral("Desk %1").arg(i)},
        {"member_count", 10 + i},
        {"unread_count", i % 7},
        {"other_user", QJsonObject{{"id", 100 + i}, {"username", QStringLiteral("trader_%1").arg(i)}}},
        {"last_message", QJsonObject{{"id", 1000 + i}, {"content", "BTC range holding"}, {"is_mine", i % 3 == 0},
                                     {"created_at", "2025-06-01T12:00:00Z"}}}});
  return list;
}

// The chat home filled with 2,000 conversations, shown offscreen.
ChatPage* homeWith2000() {
  static ChatPage* page = nullptr;
  if (!page) {
    page = new ChatPage;
    page->resize(1280, 800);
    page->show();
    QCoreApplication::processEvents();
    ChatPage::Testing::applyList(*page, manyConversations(2000));
    QCoreApplication::processEvents();
  }
  return page;
}

void BM_HomeSearchKeystroke2000(benchmark::State& state) {
  ChatPage* page = homeWith2000();
  const QStringList texts{QStringLiteral("d"), QStringLiteral("de"), QStringLiteral("des"), QStringLiteral("desk 1"),
                          QStringLiteral("desk 12"), QStringLiteral("")};
  int i = 0;
  for (auto _ : state) {
    page->searchField()->setText(texts[i++ % texts.size()]);
    page->findChild<PullRefreshList*>("conversationList")->viewport()->repaint();
  }
  page->searchField()->clear();
}
BENCHMARK(BM_HomeSearchKeystroke2000)->Unit(benchmark::kMillisecond);

void BM_HomeMessageMovesTop2000(benchmark::State& state) {
  ChatPage* page = homeWith2000();
  qint64 next = 50000;
  for (auto _ : state) {
    // The last conversation in the list receives a message.
    const qint64 id = page->conversations().last().id;
    QJsonObject m = message(next++);
    const QJsonObject event{{"type", "message"}, {"conversation_id", id}, {"message", m}};
    ChatPage::Testing::onWsEvent(*page, event);
    page->findChild<PullRefreshList*>("conversationList")->viewport()->repaint();
  }
}
BENCHMARK(BM_HomeMessageMovesTop2000)->Unit(benchmark::kMillisecond);

// The conversation screen at 1280 x 800: 500 cached messages, the newest
// page of 50 merged, laid out and painted once (target under 50 ms); one
// scroll step with its repaint, and one live message with its repaint
// (each under 8 ms). The back-end does not answer (the page merge is fed).
// Measured here (shared 8-core machine, offscreen): open 39 ms, scroll step
// 3.1 ms, live message 8.0 ms wall / 5.2 ms CPU, of which the cache write of
// the 500-message list takes about 3 ms.
QList<ChatMessage> newestPage() {
  QList<ChatMessage> page;
  for (qint64 id = ChatDb::kMaxPerConversation + 50; id > ChatDb::kMaxPerConversation; --id) {
    QJsonObject m = message(id);
    if (id % 7 == 0) m.insert("content", QStringLiteral("$btc and $eth both bid, watching %1").arg(id));
    page << ChatMessage::fromJson(m);
  }
  return page;
}

Conversation benchConversation() {
  Conversation c;
  c.id = kConversation;
  c.otherUser = ChatUser{8, "trader", QString("Night Desk"), std::nullopt, "friend"};
  return c;
}

void BM_OpenConversationScreen(benchmark::State& state) {
  fillCache();
  const QList<ChatMessage> page = newestPage();
  for (auto _ : state) {
    auto* screen = new ChatConversationPage(benchConversation());
    screen->resize(1280, 800);
    screen->show();
    ChatConversationPage::Testing::mergeNewest(*screen, page);
    QImage frame(1280, 800, QImage::Format_ARGB32_Premultiplied);
    screen->render(&frame);
    benchmark::DoNotOptimize(frame);
    state.PauseTiming();
    delete screen;
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenConversationScreen)->Unit(benchmark::kMillisecond);

void BM_ConversationScrollStep(benchmark::State& state) {
  fillCache();
  auto* screen = new ChatConversationPage(benchConversation());
  screen->resize(1280, 800);
  screen->show();
  ChatConversationPage::Testing::mergeNewest(*screen, newestPage());
  QScrollBar* bar = screen->scrollArea()->verticalScrollBar();
  bar->setValue(bar->maximum() / 2);
  QImage frame(1280, 800, QImage::Format_ARGB32_Premultiplied);
  int step = -40;
  for (auto _ : state) {
    if (bar->value() + step < 200 || bar->value() + step > bar->maximum()) step = -step;
    bar->setValue(bar->value() + step);
    screen->scrollArea()->viewport()->render(&frame);
    benchmark::DoNotOptimize(frame);
  }
  delete screen;
}
BENCHMARK(BM_ConversationScrollStep)->Unit(benchmark::kMillisecond);

void BM_ConversationIncomingMessage(benchmark::State& state) {
  fillCache();
  auto* screen = new ChatConversationPage(benchConversation());
  screen->resize(1280, 800);
  screen->show();
  ChatConversationPage::Testing::mergeNewest(*screen, newestPage());
  QImage frame(1280, 800, QImage::Format_ARGB32_Premultiplied);
  qint64 next = 100000;
  for (auto _ : state) {
    const QJsonObject event{{"type", "message"}, {"conversation_id", kConversation}, {"message", message(next++)}};
    ChatConversationPage::Testing::onWsEvent(*screen, event);
    screen->scrollArea()->viewport()->render(&frame);
    benchmark::DoNotOptimize(frame);
  }
  delete screen;
}
BENCHMARK(BM_ConversationIncomingMessage)->Unit(benchmark::kMillisecond);


// A picked 50 MB video read for its upload: the longest time the event loop
// went without a turn while the file was read (target under 50 ms; a read in
// one go holds it for the whole file), reported as "longest_pause_ms".
void BM_ReadLargeMediaPause(benchmark::State& state) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("clip.mp4"));
  {
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(QByteArray(qint64(50) << 20, 'v'));
  }
  double longest = 0;
  for (auto _ : state) {
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
      const qint64 now = clock.nsecsElapsed();
      longest = std::max(longest, (now - last) / 1e6);
      last = now;
    });
    ticker.start(0);
    QByteArray bytes;
    auto reading = [&]() -> QCoro::Task<void> {
      const QString file = path;
      const qint64 limit = ChatConversationPage::kMaxVideoBytes;
      bytes = co_await readFileInSlices(file, limit);
    };
    runTask(reading());
    const qint64 end = clock.nsecsElapsed();
    longest = std::max(longest, (end - last) / 1e6);
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["longest_pause_ms"] = longest;
}
BENCHMARK(BM_ReadLargeMediaPause)->Unit(benchmark::kMillisecond)->Iterations(5);


}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir dir;
  qputenv("ZR_DATA_DIR", dir.path().toUtf8());
  // The chat home's own loads fail at once: nothing listens there.
  qputenv("ZR_BACKEND_URL", "http://127.0.0.1:9");
  QApplication app(argc, argv);
  runTask(ChatDb::init());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
