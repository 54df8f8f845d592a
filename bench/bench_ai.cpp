// bench_ai: the streamed AI answer.
//  - split_1MB: splitting and decoding 1 MB of stream in irregular chunks
//    (budget: under 50 ms).
//  - burst_100_pieces: 100 pieces arriving at once onto an assistant bubble
//    of 20,000 characters, up to the window repainted: one frame of pieces
//    (budget: under 16 ms).
// Each figure is printed with its budget and "ok" or "over".
#include "core/prefs.h"
#include "fake_backend.h"
#include "fake_secure_store.h"
#include "pages/ai/home_ai_page.h"
#include "services/ai/ai_api.h"
#include "session_fixture.h"
#include "testing/home_ai_page_testing.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

using namespace zr;

namespace {

QList<QByteArray> streamChunks() {
  QByteArray all;
  QRandomGenerator rng(7);
  while (all.size() < 1024 * 1024) {
    const QString piece = QStringLiteral("市场 **BTC** %1 ").arg(rng.bounded(100000));
    all += "data: " + QJsonDocument(QJsonObject{{"delta", piece}}).toJson(QJsonDocument::Compact) + "\n\n";
  }
  all += "data: [DONE]\n";
  QList<QByteArray> chunks;
  for (qsizetype at = 0; at < all.size();) {
    const qsizetype n = std::min<qsizetype>(all.size() - at, 1 + rng.bounded(4096));
    chunks << all.mid(at, n);
    at += n;
  }
  return chunks;
}

void split_1MB(benchmark::State& state) {
  const QList<QByteArray> chunks = streamChunks();
  for (auto _ : state) {
    AiStreamSplitter splitter;
    qsizetype pieces = 0;
    for (const QByteArray& c : chunks) pieces += splitter.feed(c).deltas.size();
    benchmark::DoNotOptimize(pieces);
  }
}
BENCHMARK(split_1MB)->Unit(benchmark::kMillisecond);

void burst_100_pieces(benchmark::State& state) {
  zr::test::TempDataDir data;
  zr::test::FakeSecureStore secure;
  secure.install();
  zr::test::FakeBackend server;
  server.start();
  qputenv("ZR_BACKEND_URL", server.baseUrl().toUtf8());
  server.on("GET", "/api/ai/access", zr::test::Answer::json(QJsonObject{{"enabled", false}}));
  zr::test::logIn(server, "tok", 5);
  QString longAnswer;
  while (longAnswer.size() < 20000) longAnswer += QStringLiteral("The market is **calm** today, funding flat. ");
  longAnswer.truncate(20000);
  const QJsonArray stored{QJsonObject{{"role", "user"}, {"content", "q"}},
                          QJsonObject{{"role", "assistant"}, {"content", longAnswer}}};
  Prefs::setString(QStringLiteral("ai_chat_5"), QString::fromUtf8(QJsonDocument(stored).toJson()));
  HomeAiPage page;
  page.resize(1000, 760);
  page.show();
  QCoreApplication::processEvents();
  for (auto _ : state) {
    for (int i = 0; i < 100; ++i) HomeAiPage::Testing::receive(page, QStringLiteral("word "));
    QCoreApplication::processEvents();  // the one layout of the burst
    page.repaint();
  }
}
BENCHMARK(burst_100_pieces)->Unit(benchmark::kMillisecond);

}  // namespace

// Prints each figure beside its budget: "ok" when the time per iteration
// (wall clock) is within it, "over" otherwise.
class BudgetReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const std::string name = run.benchmark_name();
      const double budget = name.rfind("split_1MB", 0) == 0 ? 50 : 16;
      const double wall = run.GetAdjustedRealTime();
      const double cpu = run.GetAdjustedCPUTime();
      GetOutputStream() << name << ": " << wall << " ms wall, " << cpu << " ms CPU per iteration ("
                        << run.iterations << " iterations), budget < " << budget << " ms: "
                        << (wall < budget ? "ok" : "over") << "\n";
    }
  }
};

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  BudgetReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  return 0;
}
