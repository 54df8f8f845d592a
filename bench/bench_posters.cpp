// Poster rendering: the AI story and square posters and a 200-candle chart
// poster drawn off screen at pixel ratio 3 and encoded as PNG (the fixed
// layout delay left out, the capture is what holds the UI thread), and one
// repaint of the share sheet's preview after a size change. Prints the
// median and worst of several runs, the median beside its budget with "ok"
// or "over". Run from a Release build:
//   QT_QPA_PLATFORM=offscreen build/out/bench_posters
#include "core/l10n.h"
#include "pages/ai/ai_share_sheet.h"
#include "testing/ai_share_sheet_testing.h"
#include "ui/ai_share_card.h"
#include "ui/market_chart_poster.h"
#include "ui/share_poster.h"
#include "test_util.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace zr;
using namespace zr::test;

namespace {

// Apart from the current time, the values are fixed, so each poster draws the same content. The
// report also feeds the share sheet measured at the end of main.
AiShareCardData sampleData() {
  AiShareCardData d;
  d.instId = "BTC-USDT-SWAP";
  d.bar = "1H";
  // A syntax error in this text would not stop the bench: fromJson then yields a null document,
  // the map comes out empty and the timings cover a report with no content.
  d.report = QJsonDocument::fromJson(R"({
    "trend": {"direction": "bullish", "confidence": 72, "ma_status": "MA5>MA20", "reason": "higher lows"},
    "patterns": [{"name": "Flag", "description": "bull flag"}],
    "key_levels": {"supports": [65432.1, 64000], "resistances": [70000, 72000]},
    "volume": {"state": "rising", "divergence": "none"},
    "signal": {"action": "buy", "stop_loss": 63000, "take_profit": 71000,
               "summary": "Momentum builds above the range.", "risks": ["funding high"]}})")
                 .object()
                 .toVariantMap();
  d.inviteCode = "TW7K2Q";
  d.link = "https://tidewell.app/s/sh123";
  d.time = QDateTime::currentDateTime();
  d.price = 65432.1;
  d.changePct = 2.3;
  d.priceAt = 1767571200000;
  return d;
}

// Candles an hour apart whose opens climb by 20. Every third one, from the first, closes 40 lower
// and the others 50 higher, with wicks 25 beyond the body: i = 0 gives open 60000, close 59960,
// high 60025, low 59935.
QList<Candle> candles(int n) {
  QList<Candle> out;
  for (int i = 0; i < n; ++i) {
    const double o = 60000 + i * 20, c = o + ((i % 3) ? 50 : -40);
    out << Candle{{"ts", 1.7e12 + i * 3.6e6}, {"o", o}, {"h", std::max(o, c) + 25},
                  {"l", std::min(o, c) - 25}, {"c", c}, {"v", 100.0 + i}};
  }
  return out;
}

// Sorts its own copy of the samples, which must not be empty. The median is the element at size /
// 2: the 8th of 15, or the upper of the two middle ones of 30. The worst run is printed but does
// not affect the verdict.
void report(const char* name, std::vector<double> ms, double target) {
  std::sort(ms.begin(), ms.end());
  const double median = ms[ms.size() / 2];
  std::printf("%-34s median %7.2f ms  worst %7.2f ms  budget < %.0f ms: %s\n", name, median, ms.back(),
              target, median < target ? "ok" : "over");
}

// Wall-clock milliseconds, one sample per call and no warm-up round, so first-use costs land in
// the first sample. The callable must finish its work before returning, or that work goes untimed.
template <typename F>
std::vector<double> timeRuns(int runs, F&& run) {
  std::vector<double> out;
  for (int i = 0; i < runs; ++i) {
    QElapsedTimer t;
    t.start();
    run();
    out.push_back(double(t.nsecsElapsed()) / 1e6);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  L10n::instance().setCode("en");
  const AiShareCardData data = sampleData();
  const QList<Candle> chart = candles(200);
  const std::chrono::milliseconds noDelay(0);
  // Waits for the result inside the timed call, so a sample spans the whole render. A run that
  // gives no image is reported on stderr, yet its time still counts.
  const auto poster = [&](std::function<QWidget*()> build) {
    const std::optional<QByteArray> png = await(renderPoster(nullptr, build, noDelay));
    if (!png) std::fprintf(stderr, "no poster\n");
  };
  report("AI story poster (1080x1920)", timeRuns(15, [&] {
           poster([&] { return new AiShareCardView(data, AiShareSize::story); });
         }), 100);
  report("AI square poster (1080x1080)", timeRuns(15, [&] {
           poster([&] { return new AiShareCardView(data, AiShareSize::square); });
         }), 100);
  report("chart poster, 200 candles", timeRuns(15, [&] {
           poster([&] {
             return new _ShareCardView("BTC", 67890.5, 1.2, chart, "1H", QColor(0xFF00E388),
                                       QColor(0xFFFF6363));
           });
         }), 100);

  _AiShareSheet sheet("BTC-USDT-SWAP", "1H", data.report, 65432.1, 2.3, 1767571200000);
  sheet.resize(420, 780);
  sheet.show();
  // Handles the events pending from show() now, so that they don't fall into the first timed run.
  QCoreApplication::processEvents();
  _AiShareSheet::Testing::inviteLoaded(sheet, "TW7K2Q");
  bool square = false;
  report("sheet preview repaint after a size change", timeRuns(30, [&] {
           // Flipping on every run makes each one switch to the other size. repaint() paints
           // before it returns, where update() would only queue the paint outside the timing.
           square = !square;
           sheet.setSize(square ? AiShareSize::square : AiShareSize::story);
           sheet.preview()->repaint();
         }), 16);
  return 0;
}
