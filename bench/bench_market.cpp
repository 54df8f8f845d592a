// Market data hot paths on this machine: one ticker push frame into a
// TickerPush, a 300-item swap tickers answer into OkxTickers, and candle
// charts painted off-screen (200 candles on 1280 x 240, 2,000 on 2,100 x 240).
#include "testing/ticker_ws_testing.h"
#include "testing/zr_data_testing.h"
#include "ui/candle_painter.h"
#include "services/market/ticker_ws.h"
#include "services/market/zr_data.h"

#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>

using namespace zr;

namespace {

// Prices and sizes are strings inside the JSON, so the measured work includes turning them into
// numbers wherever the decoder reads them.
QString tickerFrame() {
  return QStringLiteral(
      R"({"arg":{"channel":"tickers","instId":"BTC-USDT-SWAP"},"data":[{"instType":"SWAP",)"
      R"("instId":"BTC-USDT-SWAP","last":"67250.4","lastSz":"0.12","askPx":"67250.5","askSz":"4.2",)"
      R"("bidPx":"67250.4","bidSz":"1.8","open24h":"65731.2","high24h":"67844.9","low24h":"65402.1",)"
      R"("volCcy24h":"121934.52","vol24h":"12193452","ts":"1700000000123","sodUtc0":"66012.3",)"
      R"("sodUtc8":"65890.1"}]})");
}

// Entry i has the price 0.5 + i * 37.25, from 0.5 to 11138.25 for 300 entries. The 0.5 keeps the
// first price above zero, which the division for volCcy24h needs; the other prices are small fixed
// ratios of it.
QByteArray swapTickersAnswer(int n) {
  QJsonArray data;
  for (int i = 0; i < n; ++i) {
    const double last = 0.5 + i * 37.25;
    const QString id = QStringLiteral("C%1-USDT-SWAP").arg(i);
    data.append(QJsonObject{{"instType", "SWAP"},
                            {"instId", id},
                            {"last", QString::number(last, 'f', 4)},
                            {"lastSz", "3"},
                            {"askPx", QString::number(last * 1.0001, 'f', 4)},
                            {"askSz", "12"},
                            {"bidPx", QString::number(last * 0.9999, 'f', 4)},
                            {"bidSz", "9"},
                            {"open24h", QString::number(last * 0.98, 'f', 4)},
                            {"high24h", QString::number(last * 1.03, 'f', 4)},
                            {"low24h", QString::number(last * 0.96, 'f', 4)},
                            {"volCcy24h", QString::number(1.5e6 / last, 'f', 2)},
                            {"vol24h", "1500000"},
                            {"ts", "1700000000123"}});
  }
  return QJsonDocument(QJsonObject{{"code", "0"}, {"msg", ""}, {"data", data}}).toJson(QJsonDocument::Compact);
}

// A repeatable walk without random numbers: each candle opens at the close before it. The first
// goes from 67000 to 67000 * 1.002 = 67134.
QList<Candle> candles(int n) {
  QList<Candle> out;
  double price = 67000;
  for (int i = 0; i < n; ++i) {
    const double open = price;
    price *= 1 + 0.004 * std::sin(i * 0.37) + 0.002 * std::cos(i * 1.3);
    // Taken from the larger and smaller of open and close, so the wicks enclose the body whichever
    // way the price went.
    const double high = std::max(open, price) * 1.002, low = std::min(open, price) * 0.998;
    // Timestamps are in milliseconds, 3.6e6 apart, which is one hour and matches the "1H" passed
    // to the painter.
    out.append({{"ts", 1.7e12 + i * 3.6e6}, {"o", open}, {"h", high}, {"l", low}, {"c", price},
                {"v", 1000 + 400 * std::sin(i * 0.9)}});
  }
  return out;
}

// The frame is handed straight to the message handler, so no socket is involved. The lambda runs
// directly within the emit, which puts signal delivery inside the measured time.
void BM_TickerPushFrame(benchmark::State& state) {
  TickerWs ws(TickerWs::Timing{});
  double seen = 0;
  QObject::connect(&ws, &TickerWs::stream, [&](const TickerPush& p) { seen += p.last; });
  const QString frame = tickerFrame();
  for (auto _ : state) TickerWs::Testing::onMessage(ws, frame);
  benchmark::DoNotOptimize(seen);
  // Labels are only printed beside the result; nothing compares the time with the target.
  state.SetLabel("target < 20 us");
}
BENCHMARK(BM_TickerPushFrame)->Unit(benchmark::kMicrosecond);

// The body is built once outside the loop; each iteration pays for both the JSON parsing and the
// conversion to tickers. Handing the list's data to DoNotOptimize keeps the result from being
// discarded as unused.
void BM_SwapTickersAnswer300(benchmark::State& state) {
  const QByteArray body = swapTickersAnswer(300);
  for (auto _ : state) {
    const QJsonObject answer = QJsonDocument::fromJson(body).object();
    const QList<OkxTicker> list = ZrData::Testing::tickersFrom(answer);
    benchmark::DoNotOptimize(list.constData());
  }
  state.SetLabel("target < 3 ms (bytes to tickers)");
}
BENCHMARK(BM_SwapTickersAnswer300)->Unit(benchmark::kMillisecond);

// Needs n of at least 1, because the last candle's close is read. Candles and image are made once,
// while both painters are built in every iteration and count towards its time. The QPainter must
// end before the next one begins on the same image, which its scope ensures.
void paintCandles(benchmark::State& state, int n, int width) {
  const QList<Candle> list = candles(n);
  QImage image(width, 240, QImage::Format_ARGB32_Premultiplied);
  image.fill(0xFF10131A);
  const QColor up = QColor::fromRgba(0xFF00E388), down = QColor::fromRgba(0xFFFF6363);
  const QColor grid = QColor::fromRgba(0xFF2B2E3A), text = QColor::fromRgba(0xFF9EA0B2);
  for (auto _ : state) {
    QPainter p(&image);
    ZrCandlePainter(list, list.last().value("c"), "1H", up, down, grid, text).paint(p, QSizeF(width, 240));
  }
}

void BM_Paint200Candles(benchmark::State& state) {
  paintCandles(state, 200, 1280);
  state.SetLabel("1280 x 240, target < 2 ms");
}
BENCHMARK(BM_Paint200Candles)->Unit(benchmark::kMillisecond);

// About one pixel of image width per candle (2100 / 2000), against 6.4 in the 200-candle case.
void BM_Paint2000Candles(benchmark::State& state) {
  paintCandles(state, 2000, 2100);
  state.SetLabel("2100 x 240");
}
BENCHMARK(BM_Paint2000Candles)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Only a default: a platform set by the caller is kept. It must be in place before the
  // application object is built.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);  // fonts for the chart labels
  // Initialize removes the flags it knows from argc and argv, so whatever is left afterwards is a
  // mistyped argument and ends the program before any benchmark runs.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
