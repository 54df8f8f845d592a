// The cost of one text lookup: a key of the last page table (four misses
// and a hit) and a key of the base table (five misses, then the base table).
#include "core/l10n.h"
#include "core/tr.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

void lookup(benchmark::State& state, const QString& key, const QString& code) {
  zr::L10n::instance().setCode(code);
  QString text = zr::tr(key);  // builds the tables
  if (text == key) {
    state.SkipWithError("key not found");
    return;
  }
  for (auto _ : state) {
    text = zr::tr(key);
    benchmark::DoNotOptimize(text);
  }
}

void BM_TrGroup5(benchmark::State& state) {
  lookup(state, QStringLiteral("ai_member_teaser"), QStringLiteral("en"));
}
void BM_TrBaseTable(benchmark::State& state) {
  lookup(state, QStringLiteral("logout_confirm"), QStringLiteral("en"));
}
// A language without its own text falls back to the simplified Chinese one.
void BM_TrUnknownCode(benchmark::State& state) {
  lookup(state, QStringLiteral("logout_confirm"), QStringLiteral("fr"));
}

BENCHMARK(BM_TrGroup5);
BENCHMARK(BM_TrBaseTable);
BENCHMARK(BM_TrUnknownCode);

}  // namespace

int main(int argc, char** argv) {
  // The language choice is stored: keep it out of the user's preferences.
  QTemporaryDir dataDir;
  qputenv("ZR_DATA_DIR", dataDir.path().toUtf8());
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
