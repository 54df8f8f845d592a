/*
 * Registers two lambdas as hooks, through which a chart request opens the chart poster and an
 * answer map opens the AI share sheet.
 */
#include "pages/ai/share_posters.h"

#include "pages/ai/ai_share_sheet.h"
#include "pages/ai/chart_share.h"
#include "services/ai/ai_hooks.h"

namespace zr {

void registerSharePosters() {
  ShareCard::install([](QWidget* context, ShareCardRequest request) -> QCoro::Task<void> {
    return shareChartPoster(context, std::move(request));
  });
  installAiShareSheet(
      [](QWidget* context, const QVariantMap& answer) { openAiShareSheet(context, answer); });
}

}  // namespace zr
