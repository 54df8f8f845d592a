// The market chart poster's share: rendered off screen, offered as
// "<SYMBOL>-kline.png"; saved to Downloads when sharing fails.
#pragma once

#include "services/ai/ai_hooks.h"

#include <QByteArray>
#include <QCoroTask>

#include <optional>

namespace zr {

inline constexpr int kChartPosterDelayMs = 120;

// The poster's PNG; nothing when there is nothing to draw or no image.
QCoro::Task<std::optional<QByteArray>> renderChartPoster(QWidget* context, ShareCardRequest request);

// What ShareCard::share runs.
QCoro::Task<void> shareChartPoster(QWidget* context, ShareCardRequest request);

}  // namespace zr
