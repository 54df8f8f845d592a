/*
 * Renders a market chart poster to a PNG and offers it for sharing, with saving to a folder as the
 * fallback. Both attempts go through renderChartPoster, so the fallback draws the poster anew from
 * the same request.
 */
#include "pages/ai/chart_share.h"

#include "pages/ai/share_files.h"
#include "ui/market_chart_poster.h"
#include "ui/save_png.h"
#include "ui/share_poster.h"

#include <QPointer>

namespace zr {

QCoro::Task<std::optional<QByteArray>> renderChartPoster(QWidget* context, ShareCardRequest request) {
  // Written as a negated comparison so that a NaN price is refused along with zero and negative
  // ones.
  if (request.candles.isEmpty() || !(request.lastPrice > 0)) co_return std::nullopt;
  std::function<QWidget*()> build = [request] {
    return new _ShareCardView(request.symbol, request.lastPrice, request.changePercent,
                              request.candles, request.bar, request.upColor, request.downColor);
  };
  const std::chrono::milliseconds delay(kChartPosterDelayMs);
  QCoro::Task<std::optional<QByteArray>> task = renderPoster(context, build, delay);
  std::optional<QByteArray> png = co_await std::move(task);
  co_return png;
}

QCoro::Task<void> shareChartPoster(QWidget* context, ShareCardRequest request) {
  // The widget may be destroyed during a wait; the guarded pointer then turns null and the
  // fallback and its notice are skipped.
  QPointer<QWidget> screen = context;
  const QString name = fileNamePart(request.symbol) + QStringLiteral("-kline.png");
  bool failed = false;
  try {
    QCoro::Task<std::optional<QByteArray>> render = renderChartPoster(context, request);
    const std::optional<QByteArray> png = co_await std::move(render);
    if (!png) co_return;  // nothing to share
    QCoro::Task<QString> share = sharePngFile(*png, name);
    co_await std::move(share);
  } catch (...) {
    // Only noted here, since co_await is not allowed inside a catch handler.
    failed = true;
  }
  if (!failed || !screen) co_return;
  // Sharing failed: keep the poster in Downloads instead.
  std::optional<QString> saved;
  try {
    QCoro::Task<std::optional<QByteArray>> render = renderChartPoster(screen, request);
    const std::optional<QByteArray> png = co_await std::move(render);
    if (png) {
      const QByteArray bytes = *png;
      QCoro::Task<std::optional<QString>> save = savePngBytes(bytes, name, request.saveFolders);
      saved = co_await std::move(save);
    }
  } catch (...) {
    // An exception counts as not saved, and the notice is still shown.
    saved.reset();
  }
  if (!screen) co_return;
  showSaveNotice(screen, saved);
}

}  // namespace zr
