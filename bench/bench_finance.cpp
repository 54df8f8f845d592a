// The funds screen with long ledgers: six answers of 5,000 entries each
// (the account and five lists) applied to the screen and the balance tab
// painted, shown off-screen at 1280 x 800; then one scroll step of the
// balance list and one switch to the next tab, each up to its repaint. Also
// a full reload through the fake back-end (requests, decoding, apply, paint)
// for reference. Prints medians and maxima in milliseconds.
// Run: QT_QPA_PLATFORM=offscreen build/out/bench_finance
#include "core/l10n.h"
#include "fake_backend.h"
#include "fake_finance.h"
#include "pages/finance/funds_page.h"
#include "testing/funds_page_testing.h"
#include "ui/lazy_row_list.h"
#include "session_fixture.h"
#include "test_util.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QSignalSpy>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace zr;
using namespace zr::test;

namespace {

// Spreads entry n over December 2026 with each field wrapping on its own, so the text is valid for
// every n from 0 up: days stay within 1 to 28, hours within 0 to 23. Entry 4999 gives
// 2026-12-16T07:19:00. The stamps do not rise with n (entry 27 is on the 28th, entry 28 back on
// the 1st) and repeat after 840 entries.
QString at(int n) {
  return QStringLiteral("2026-12-%1T%2:%3:00").arg(1 + n % 28, 2, 10, QLatin1Char('0')).arg(n % 24, 2, 10, QLatin1Char('0')).arg(n % 60, 2, 10, QLatin1Char('0'));
}

struct Ledgers {
  QJsonObject account{{"principal_balance", 1250.5}, {"income_balance", 86.42}, {"principal_pending", 12},
                      {"income_pending", 3.15}};
  QJsonArray logs, settlements, commissions, withdrawals, levels;
};

// Fills the five lists in one pass from the index alone, so each run of the program measures the
// same data.
Ledgers make(int count) {
  Ledgers l;
  const char* types[] = {"purchase", "income_settled", "commission", "convert_in", "withdraw_request", "refund"};
  for (int n = 0; n < count; ++n) {
    // Type, account and sign cycle independently (6, 2 and 3 entries), so the sign does not follow
    // the type: entry 3 is a convert_in of -4.11, entry 4 a withdraw_request of +5.48.
    QJsonObject log{{"change_type", types[n % 6]}, {"account", n % 2 ? "income" : "principal"},
                    {"amount", (n % 3 ? 1 : -1) * (n * 1.37)}, {"balance_after", 1000 + n * 0.5},
                    {"created_at", at(n)}};
    // These two keys are missing from the other entries, not empty; entry 20 has both, entry 21
    // neither.
    if (n % 4 == 0) log.insert("product_name", "Stable Daily 30");
    if (n % 5 == 0) log.insert("period_no", n % 30 + 1);
    l.logs.append(log);
    // Principal comes back only with period 30: entry 29 carries 1000, entries 0 to 28 carry 0.
    l.settlements.append(QJsonObject{{"order_id", 7000 + n}, {"period_no", n % 30 + 1}, {"income_amount", n * 0.12},
                                     {"principal_amount", n % 30 == 29 ? 1000 : 0}, {"created_at", at(n)}});
    l.commissions.append(QJsonObject{{"gen", n % 3 + 1}, {"order_id", 8000 + n}, {"base_amount", 100 + n},
                                     {"rate", 0.1}, {"amount", n * 0.01}, {"receiver_team_level", 2},
                                     {"created_at", at(n)}});
    // The arriving amount is the amount less both fees: 100 - 2 - 1 = 97 for entry 0.
    l.withdrawals.append(QJsonObject{{"account", n % 2 ? "income" : "principal"}, {"amount", 100 + n},
                                     {"arrive_amount", 97 + n}, {"service_fee", 2}, {"network_fee", 1},
                                     {"status", n % 3 ? "approved" : "pending"}, {"payout_status", "paid"},
                                     {"payout_txid", "9f1c2e7a55b0d3c8e4f6a2b1c0d9e8f7"}, {"created_at", at(n)}});
    l.levels.append(QJsonObject{{"kind", n % 2 ? "vip" : "team"}, {"level", n % 10}, {"source", "purchase"},
                                {"holding", 1000 + n}, {"created_at", at(n)}});
  }
  return l;
}

struct Stats {
  double median, max;
};

// Takes its own copy because it sorts. The samples must not be empty. With an even count the
// median is the upper of the two middle values: index 18 of 36.
Stats stats(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return {v[v.size() / 2], v.back()};
}

// The verdict looks at the median alone and needs it strictly below the target; a miss is only
// printed and leaves the exit code at 0.
void print(const char* what, const Stats& s, double target) {
  std::printf("%-44s median %7.2f ms   max %7.2f ms   target < %.0f ms  %s\n", what, s.median, s.max, target,
              s.median < target ? "ok" : "MISSED");
}

}  // namespace

int main(int argc, char** argv) {
  // Has to come before QApplication, which picks its platform plugin while it is constructed.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  TempDataDir data;
  L10n::instance().setCode(QStringLiteral("en"));
  FakeBackend backend;
  if (!backend.start()) return 1;
  qputenv("ZR_BACKEND_URL", backend.baseUrl().toUtf8());
  FakeFinanceAccount fin(backend);
  const Ledgers ledgers = make(5000);

  std::vector<double> apply, scroll, tabs, reload;
  for (int run = 0; run < 9; ++run) {
    // A new page per run, so that no run starts with the rows of the one before.
    auto* page = new FundsPage(0);
    page->resize(1280, 800);
    page->show();
    QSignalSpy settled(page, &FundsPage::loadSettled);
    waitUntil([&] { return settled.count() == 1; });  // the first load, empty lists
    QCoreApplication::processEvents();

    QElapsedTimer timer;
    timer.start();
    // The answers go in directly, without requests or decoding; repaint() paints at once, where
    // update() would leave the painting to a later event outside the timer.
    FundsPage::Testing::apply(*page, ledgers.account, ledgers.logs, ledgers.settlements, ledgers.commissions, ledgers.withdrawals,
                 ledgers.levels);
    page->repaint();
    apply.push_back(timer.nsecsElapsed() / 1e6);

    LazyRowList* list = page->list(0);
    // Gives 20 samples per run, 180 in all. The scroll bar clamps at its maximum, so the list must
    // be long enough for every step to move it.
    for (int step = 0; step < 20; ++step) {
      timer.restart();
      list->verticalScrollBar()->setValue(list->verticalScrollBar()->value() + list->verticalScrollBar()->singleStep());
      page->repaint();
      scroll.push_back(timer.nsecsElapsed() / 1e6);
    }
    // Tabs 1 to 4 are each switched to once per page, which makes 36 samples.
    for (int tab = 1; tab <= 4; ++tab) {
      timer.restart();
      page->setTab(tab);
      page->repaint();
      tabs.push_back(timer.nsecsElapsed() / 1e6);
    }
    page->setTab(0);
    delete page;
    QCoreApplication::processEvents();
  }

  // A full reload through the fake back-end.
  fin.account = ledgers.account;
  fin.balanceLogs = ledgers.logs;
  fin.settlementLogs = ledgers.settlements;
  fin.commissions = ledgers.commissions;
  fin.withdrawalList = ledgers.withdrawals;
  fin.levelLogs = ledgers.levels;
  auto* page = new FundsPage(0);
  page->resize(1280, 800);
  page->show();
  QSignalSpy settled(page, &FundsPage::loadSettled);
  // This first load already carries the full ledgers and is not timed, hence the longer limit.
  waitUntil([&] { return settled.count() == 1; }, 20000);
  for (int run = 0; run < 5; ++run) {
    QElapsedTimer timer;
    timer.start();
    auto load = FundsPage::Testing::load(*page);
    // The spy keeps counting across loads, and the first one made it 1: run 0 waits for 2, run 4
    // for 6.
    waitUntil([&] { return settled.count() == run + 2; }, 20000);
    page->repaint();
    reload.push_back(timer.nsecsElapsed() / 1e6);
  }
  delete page;

  std::printf("funds screen, six answers of 5,000 entries, 1280 x 800 offscreen\n");
  print("apply six answers + paint the balance tab", stats(apply), 200);
  print("one scroll step of the balance list", stats(scroll), 8);
  print("one tab switch", stats(tabs), 8);
  const Stats r = stats(reload);
  std::printf("%-44s median %7.2f ms   max %7.2f ms   (reference: requests, decoding, apply, paint)\n",
              "full reload through the fake back-end", r.median, r.max);
  return 0;
}
