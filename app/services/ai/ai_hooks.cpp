/*
 * Holds one replaceable callback for each AI or poster feature and forwards calls to it. Features
 * install their callbacks first; a call made earlier does nothing and reports that through its
 * result or by completing at once. The two sheet calls return immediately, while sharing and
 * purchasing wait for the hook's task.
 */
#include "services/ai/ai_hooks.h"

#include <QVariantMap>

namespace zr {

namespace {
// A static inside a function is built on first use, so a hook can be installed at any point of
// start-up.
AiKlineReportHook& klineHook() {
  static AiKlineReportHook hook;
  return hook;
}
AiShareSheetHook& shareSheetHook() {
  static AiShareSheetHook hook;
  return hook;
}
ShareCard::Hook& shareCardHook() {
  static ShareCard::Hook hook;
  return hook;
}
AiMemberPurchase::Hook& memberPurchaseHook() {
  static AiMemberPurchase::Hook hook;
  return hook;
}
}  // namespace

void installAiKlineReport(AiKlineReportHook hook) { klineHook() = std::move(hook); }

bool showAiKlineReport(QWidget* context, const QString& instId, const QString& bar) {
  if (!klineHook()) return false;
  klineHook()(context, instId, bar);
  // True says that the hook was called, not that a report was shown.
  return true;
}

void installAiShareSheet(AiShareSheetHook hook) { shareSheetHook() = std::move(hook); }

bool showAiShareSheet(QWidget* context, const QVariantMap& report) {
  if (!shareSheetHook()) return false;
  shareSheetHook()(context, report);
  return true;
}

void ShareCard::install(Hook hook) { shareCardHook() = std::move(hook); }
bool ShareCard::installed() { return bool(shareCardHook()); }

QCoro::Task<void> ShareCard::share(QWidget* context, ShareCardRequest request) {
  if (!shareCardHook()) co_return;
  QCoro::Task<void> task = shareCardHook()(context, std::move(request));
  co_await std::move(task);
}

void AiMemberPurchase::install(Hook hook) { memberPurchaseHook() = std::move(hook); }

QCoro::Task<bool> AiMemberPurchase::open(QWidget* context, std::optional<AiAccess> access) {
  // The same false as from a hook that reports no change, so the caller has nothing to read back.
  if (!memberPurchaseHook()) co_return false;
  QCoro::Task<bool> task = memberPurchaseHook()(context, std::move(access));
  const bool changed = co_await std::move(task);
  co_return changed;
}

}  // namespace zr
