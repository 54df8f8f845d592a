// Seams between the market screens and the AI and poster features: the
// instrument detail screen opens the AI candle-chart report and shares the
// chart poster through these hooks, which those features install at start.
// Until a hook is installed its call answers false and the caller opens its
// placeholder.
#pragma once

#include "core/candle.h"
#include "core/save_folders.h"
#include "services/ai/ai_access.h"

#include <QColor>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

class QWidget;

namespace zr {

// showAiKlineReport(context, instId, bar): opens the report sheet; callers do
// not wait for it.
using AiKlineReportHook =
    std::function<void(QWidget* context, const QString& instId, const QString& bar)>;
void installAiKlineReport(AiKlineReportHook hook);
bool showAiKlineReport(QWidget* context, const QString& instId, const QString& bar);

// The report sheet's share button: showAiShareSheet(context, report), the
// report as the answer of the report request.
using AiShareSheetHook = std::function<void(QWidget* context, const QVariantMap& report)>;
void installAiShareSheet(AiShareSheetHook hook);
bool showAiShareSheet(QWidget* context, const QVariantMap& report);

// ShareCard::share: the candle-chart poster of an instrument, shared or
// saved. Candles oldest first; the colours of the current convention.
struct ShareCardRequest {
  QString symbol;
  QString bar;
  QList<Candle> candles;
  double lastPrice = 0;
  double changePercent = 0;
  QColor upColor;
  QColor downColor;
  SaveFolders saveFolders;  // where a poster that could not be shared is kept
};
struct ShareCard {
  using Hook = std::function<QCoro::Task<void>(QWidget* context, ShareCardRequest request)>;
  static void install(Hook hook);
  static bool installed();
  // Runs the installed hook; completes at once when there is none.
  static QCoro::Task<void> share(QWidget* context, ShareCardRequest request);
};

// The membership purchase dialog of the AI screens, opened from other
// screens (the profile) for the access record or none. Completes true when
// the access may have changed (bought, or a failed request that may have gone
// through) so the caller reads it back; false when nothing was bought and
// while no hook is installed.
struct AiMemberPurchase {
  using Hook = std::function<QCoro::Task<bool>(QWidget* context, std::optional<AiAccess> access)>;
  static void install(Hook hook);
  static QCoro::Task<bool> open(QWidget* context, std::optional<AiAccess> access);
};

}  // namespace zr
