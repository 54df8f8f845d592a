// The orders screen, the order detail sheet and the VIP screen against the
// fake custodial account: sections, cards and chips; the detail's progress,
// figures and settlements; the VIP card before and after a load and its
// marked row; failed loads; screenshots in English and simplified Chinese.
#include "account_harness.h"
#include "core/tr.h"
#include "fake_finance.h"
#include "frame/routes.h"
#include "ui/zr_screen_frame.h"
#include "pages/finance/finance_ui.h"
#include "pages/finance/orders_page.h"
#include "pages/finance/vip_page.h"
#include "screen_host.h"
#include "testing/orders_page_testing.h"
#include "testing/vip_page_testing.h"
#include "ui/bottom_sheet.h"
#include "ui/lazy_row_list.h"
#include "ui/zr_card.h"

#include <QAbstractButton>
#include <QJsonDocument>
#include <QLabel>
#include <QMap>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

using namespace zr;
using namespace zr::test;

namespace {

// Puts the orders page, the order detail sheet and the VIP page in front of a scripted account and
// reads the result back through labels found by object name. A test first fills the fake account,
// then opens a page and waits for its loadSettled signal, and only then compares texts, since
// nothing is filled in before that. Tables that need translated texts hold text keys, which
// expand() turns into texts while the row runs. The global language rows make the whole set run
// once in English and once in simplified Chinese.
QJsonObject obj(const QString& text) { return QJsonDocument::fromJson(text.toUtf8()).object(); }

QString label(QWidget* root, const char* name) {
  auto* l = root->findChild<QLabel*>(QString::fromLatin1(name));
  return l ? l->text() : QStringLiteral("<none>");
}

// Searches the whole subtree and keeps the order findChildren() gives, so callers can compare a
// repeated label as one list.
QStringList labels(QWidget* root, const char* name) {
  QStringList out;
  for (QLabel* l : root->findChildren<QLabel*>(QString::fromLatin1(name))) out << l->text();
  return out;
}

// The texts of the labels of that name in the rows of a lazy list, row by
// row: only the rows in view exist, so the list is scrolled through.
QStringList rowLabels(LazyRowList* list, const char* name) {
  // Keyed by row number, because neighbouring scroll steps can show the same row: a second visit
  // replaces the entry instead of adding its texts twice.
  QMap<int, QStringList> byRow;
  QScrollBar* bar = list->verticalScrollBar();
  // Moves on by one page, and by at least 1 so that a page step of 0 cannot loop forever. The
  // scroll bar clamps the value, so the last step lands on the end of the list.
  for (int value = 0;; value += std::max(1, bar->pageStep())) {
    bar->setValue(value);
    for (int n : list->builtRows()) {
      QStringList texts;
      for (QLabel* l : list->rowWidget(n)->findChildren<QLabel*>(QString::fromLatin1(name))) texts << l->text();
      byRow.insert(n, texts);
    }
    // Tested after the rows are read, so the last page is included and a list that fits in view,
    // with maximum 0, is still read once.
    if (bar->value() >= bar->maximum()) break;
  }
  // Back to the top, so that a label() call or a screenshot after this one finds the first rows
  // built again.
  bar->setValue(0);
  QStringList out;
  // QMap iterates by ascending key, which gives the texts in row order. A row without such a label
  // adds nothing, so the result can be shorter than the list.
  for (const QStringList& texts : std::as_const(byRow)) out << texts;
  return out;
}

// A table cell naming a text: "key=n" is the text of key with {n} replaced,
// "{key}" the text itself; anything else is literal. Looked up when the row
// runs, in the row's language.
QString expand(const QString& cell) {
  // The part after "=" may be empty: "vip_to_next=" gives the text with {n} removed. Keys are
  // limited to lower-case letters and underscores, so cells such as "3500 USDT" or "≈360.00" match
  // neither pattern and come back unchanged.
  static const QRegularExpression withN(QStringLiteral("^([a-z_]+)=(.*)$"));
  static const QRegularExpression plain(QStringLiteral("^\\{([a-z_]+)\\}$"));
  if (const auto m = withN.match(cell); m.hasMatch()) return t(m.captured(1).toLatin1().constData()).replace("{n}", m.captured(2));
  if (const auto m = plain.match(cell); m.hasMatch()) return t(m.captured(1).toLatin1().constData());
  return cell;
}

QStringList expand(const QStringList& cells) {
  QStringList out;
  for (const QString& c : cells) out << expand(c);
  return out;
}

}  // namespace

class TestOrdersVipPages : public QObject {
  Q_OBJECT

  AccountHarness h;
  // Built anew in init() on h.server. Declared after h, so it is also destroyed before the harness
  // it refers to.
  std::unique_ptr<FakeFinanceAccount> fin;

  // Works for a page type that has a loadSettled signal. Gives nullptr when no load settles in
  // time, so callers check the result with QVERIFY before using it.
  template <typename Page>
  Page* openPage() {
    auto* page = new Page;
    // Attached before the page is opened, so that a load which settles early is counted too.
    QSignalSpy settled(page, &Page::loadSettled);
    (void)h.open(page);
    // A failed load settles as well, so the error tests can open their pages this way.
    if (!waitUntil([&] { return settled.count() >= 1; })) return nullptr;
    return page;
  }

 private slots:
  // Global data: each test function runs for both rows, and init() fetches the language from here.
  void initTestCase_data() {
    QTest::addColumn<QString>("lang");
    QTest::newRow("en") << "en";
    QTest::newRow("zh-CN") << "zh-CN";
  }
  void initTestCase() {
    QVERIFY(h.start());
    // The route check reads the real AuthStore, so it passes only after the login done in init().
    Routes::setLoggedInCheck([] { return AuthStore::instance().isLoggedIn(); });
  }
  void init() {
    QFETCH_GLOBAL(QString, lang);
    h.reset(lang);
    // The login comes before the fake account is set up and the log is cleared last, so the
    // requests a test counts are its own.
    QVERIFY(logIn(h.server, "tok-a", 17));
    fin = std::make_unique<FakeFinanceAccount>(h.server);
    h.server.clearRequests();
  }
  void cleanup() {
    // Order matters: the screens finish first, then the server drops its answers, and the account
    // object goes last.
    h.finish();
    h.server.reset();  // answers still on their way find no account
    fin.reset();
  }

  // The rate is shown as a percentage with three decimals, 0.012 as 1.200%. The expected total is
  // amount × rate × days, 1000 × 0.012 × 30 = 360, and is given only for an effective order with a
  // rate. A null rate shows "-".
  void cardFigures_data() {
    QTest::addColumn<QString>("order");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<QString>("expected");
    QTest::newRow("effective") << R"({"status": "effective", "amount": 1000, "actual_daily_rate": 0.012, "duration_days": 30})"
                               << "1.200%" << "≈360.00";
    QTest::newRow("finished") << R"({"status": "finished", "amount": 1000, "actual_daily_rate": 0.012, "duration_days": 30})"
                              << "1.200%" << "";
    QTest::newRow("rate not fixed") << R"({"status": "effective", "amount": 1000, "actual_daily_rate": null})"
                                    << "-" << "";
  }
  void cardFigures() {
    QFETCH(QString, order);
    // Both helpers are static and work on the order's JSON alone, so no page is opened here.
    QTEST(OrdersPage::rateText(obj(order)), "rate");
    QTEST(OrdersPage::expectedTotalText(obj(order)), "expected");
  }

  void chips_data() {
    QTest::addColumn<QString>("order");
    QTest::addColumn<QStringList>("chips");
    // Team level and lock bonus are both set here, yet neither gets a chip: without a VIP level
    // they are left out.
    QTest::newRow("no vip") << R"({"return_method": "daily", "duration_days": 30, "vip_level": null, "team_level": 2,
                                   "lock_bonus_rate": 0.05, "rule_version": 3})"
                            << QStringList{"每日返还", "ord_period=30", "ord_rule_ver=3"};
    // A null team level drops only its own chip. The rule version may be text and is shown as
    // sent, and 0.05 becomes 5.
    QTest::newRow("vip, no team") << R"({"return_method": "expiry", "duration_days": 90, "vip_level": 3,
                                         "team_level": null, "lock_bonus_rate": 0.05, "rule_version": "2b"})"
                                  << QStringList{"到期一次性返还", "ord_period=90", "ord_vip_at=3", "ord_lock_bonus=5",
                                                 "ord_rule_ver=2b"};
    // An unknown return method is shown as it came. The bonus is rounded to a whole percent: 0.125
    // is 12.5, shown as 13.
    QTest::newRow("vip and team") << R"({"return_method": "x", "duration_days": 7, "vip_level": 1, "team_level": 2,
                                         "lock_bonus_rate": 0.125, "rule_version": 1})"
                                  << QStringList{"x", "ord_period=7", "ord_vip_at=1", "ord_team_at=2", "ord_lock_bonus=13",
                                                 "ord_rule_ver=1"};
  }
  void chips() {
    QFETCH(QString, order);
    QFETCH(QStringList, chips);
    QCOMPARE(OrdersPage::chipTexts(obj(order)), expand(chips));
  }

  void sections() {
    // Orders 1 and 3 are effective and form the active section. The other three, including number
    // 4 with no status, fall into the second one.
    fin->orders = QJsonArray{
        obj(R"({"id": 1, "status": "effective", "product_name": "A", "amount": 1000, "actual_daily_rate": 0.012,
                "duration_days": 30, "return_method": "daily", "vip_level": 2, "team_level": 1, "lock_bonus_rate": 0.06,
                "rule_version": 3, "effective_at": "2026-12-01T00:00:00", "expires_at": "2026-12-31T00:00:00"})"),
        obj(R"({"id": 2, "status": "cancelled", "product_name": "B", "amount": 50})"),
        obj(R"({"id": 3, "status": "effective", "product_name": "C", "amount": 200, "actual_daily_rate": 0.01,
                "duration_days": 7})"),
        obj(R"({"id": 4, "product_name": "D", "amount": 10})"),
        obj(R"({"id": 5, "status": "finished", "product_name": "E", "amount": 300, "actual_daily_rate": 0.02})"),
    };
    auto* page = openPage<OrdersPage>();
    QVERIFY(page);
    QCOMPARE(rowLabels(page->list(), "sectionTitle"),
             (QStringList{t("ord_active").replace("{n}", "2"), t("ord_done").replace("{n}", "3")}));
    // Within a section the order of the answer is kept: 1, 3 and then 2, 4, 5.
    QCOMPARE(rowLabels(page->list(), "orderName"), (QStringList{"A", "C", "B", "D", "E"}));
    // A status without a known text is shown raw, and a missing one leaves the pill empty. The
    // pill texts are Chinese in both languages.
    QCOMPARE(rowLabels(page->list(), "statusPill"), (QStringList{"生效中", "生效中", "cancelled", "", "已完成"}));
    // 1000 × 0.012 × 30 = 360 and 200 × 0.01 × 7 = 14. The other orders have no such label at all,
    // so the list has two entries.
    QCOMPARE(rowLabels(page->list(), "orderExpected"), (QStringList{"≈360.00", "≈14.00"}));
    // The time sent as 00:00 is shown eight hours later, as 08:00.
    QCOMPARE(label(page, "orderEffective"), t("ord_effective_at").replace("{time}", "2026-12-01 08:00"));
    QVERIFY(!page->findChild<QLabel*>("ordersEmpty"));
    QVERIFY(h.screenshot("orders"));
  }

  void emptyAndFailed() {
    auto* page = openPage<OrdersPage>();
    QVERIFY(page);
    QCOMPARE(label(page, "ordersEmpty"), t("ord_empty"));
    popScreen(page);
    // The failure is set before the second page is opened, so its very first load fails.
    fin->failing.insert("/api/orders");
    page = openPage<OrdersPage>();
    QVERIFY(page);
    QVERIFY(page->findChild<FinanceErrorBox*>());
    // A failed load must not look like an account without orders.
    QVERIFY(!page->findChild<QLabel*>("ordersEmpty"));
    // A pull retries and drops the error.
    fin->failing.clear();
    fin->orders = QJsonArray{obj(R"({"id": 9, "status": "effective", "product_name": "Z", "amount": 5})")};
    // A fresh spy counts only the retry, not the load that openPage() already waited for.
    QSignalSpy settled(page, &OrdersPage::loadSettled);
    auto pull = OrdersPage::Testing::load(*page);
    QVERIFY(waitUntil([&] { return settled.count() == 1; }));
    QVERIFY(!page->error());
    QCOMPARE(labels(page, "orderName"), QStringList{"Z"});
  }

  void detailSheet() {
    // The list and the detail are separate answers. The card carries only the order; the figures
    // below come from the detail stored under the same id, 42.
    fin->orders = QJsonArray{obj(R"({"id": 42, "status": "effective", "product_name": "Stable 30", "amount": 1000})")};
    fin->orderDetails.insert(42, obj(R"({"product_name": "Stable 30", "status": "effective", "total_days": 30,
        "progress_days": 7.5, "settled_periods": 3, "total_periods": 30, "next_settle_at": "2026-12-18T00:00:00",
        "amount": 1000, "paid_income": 37.5, "expected_total_income": 375, "actual_daily_rate": 0.0125,
        "return_method": "daily", "float_pct": 0.2, "rule_version": 3, "effective_at": "2026-12-10T00:00:00",
        "expires_at": "2027-01-09T00:00:00", "settlements": [
          {"period_no": 1, "applied_rate": 0.0125, "income_amount": 12.5, "created_at": "2026-12-11T00:00:00"},
          {"period_no": 2, "applied_rate": 0.012, "income_amount": 12, "created_at": "2026-12-12T00:00:00"}]})"));
    auto* page = openPage<OrdersPage>();
    QVERIFY(page);
    auto* card = page->findChild<ZrCard*>("orderCard");
    QVERIFY(card);
    tap(card);
    OrderDetailSheet* sheet = nullptr;
    // The sheet is searched for under the app widget, not under the page. The assignment inside
    // the condition keeps the pointer once the sheet appears.
    QVERIFY(waitUntil([&] { return (sheet = h.app->findChild<OrderDetailSheet*>()); }));
    // The sheet exists only after the tap, so its load has to settle after this line for the wait
    // below to end.
    QSignalSpy settled(sheet, &OrderDetailSheet::loadSettled);
    QVERIFY(waitUntil([&] { return settled.count() == 1; }));
    QCOMPARE(sheet->orderId(), 42);
    QCOMPARE(label(sheet, "dayOf"), t("ord_day_of").replace("{d}", "7.5").replace("{t}", "30"));
    // Progress is days over term, 7.5 / 30 = 0.25. The settled periods, 3 of 30, would give 0.1
    // and play no part here.
    QCOMPARE(sheet->progress(), 0.25);
    QCOMPARE(label(sheet, "periodCount"), t("ord_period_count").replace("{n}", "3").replace("{t}", "30"));
    QCOMPARE(label(sheet, "nextSettle"), QString("2026-12-18 08:00"));
    // The amount is shown without added decimals, while the income figures below have two and a
    // sign in front.
    QCOMPARE(label(sheet, "detailAmount"), QString("1000 USDT"));
    QCOMPARE(label(sheet, "detailPaid"), QString("+37.50"));
    QCOMPARE(label(sheet, "detailExpected"), QString("≈375.00"));
    QCOMPARE(label(sheet, "detailRate"), QString("1.250%"));
    // A float_pct of 0.2 is shown as 20.
    QVERIFY(labels(sheet, "orderChip").contains(t("ord_float").replace("{n}", "20")));
    QCOMPARE(labels(sheet, "settlePeriod"),
             (QStringList{t("ord_period_n").replace("{n}", "1"), t("ord_period_n").replace("{n}", "2")}));
    QCOMPARE(labels(sheet, "settleMeta").first(),
             t("ord_settle_meta").replace("{rate}", "1.250%").replace("{time}", "2026-12-11 08:00"));
    QCOMPARE(labels(sheet, "settleIncome"), (QStringList{"+12.50", "+12.00"}));
    // Waits out the opening animation with 50 ms to spare, so the screenshot shows the sheet at
    // rest.
    QTest::qWait(BottomSheet::kAnimationMs + 50);
    QVERIFY(h.screenshot("order_detail"));
    // Counted before closing: closing the sheet must not read the orders again. The 100 ms wait
    // below gives such a request time to show up.
    const int reads = int(h.server.requests("GET", "/api/orders").size());
    tap(sheet->findChild<QAbstractButton*>("sheetClose"));
    QVERIFY(waitUntil([&] { return !h.app->findChild<OrderDetailSheet*>(); }));
    QTest::qWait(100);
    QCOMPARE(int(h.server.requests("GET", "/api/orders").size()), reads);
    QCOMPARE(labels(page, "orderName"), QStringList{"Stable 30"});
  }

  void detailEdges_data() {
    QTest::addColumn<QString>("detail");
    QTest::addColumn<double>("progress");
    QTest::addColumn<QString>("total");
    QTest::addColumn<bool>("floatChip");
    QTest::addColumn<bool>("noSettlement");
    // 40 of 30 days would be 1.33, so progress is held at 1.0.
    QTest::newRow("past the end") << R"({"total_days": 30, "progress_days": 40, "float_pct": 0, "settlements": []})"
                                  << 1.0 << "30" << false << true;
    // Without a term there is nothing to divide by: progress is 0 and the term reads 0.
    // Settlements that are null, missing or an empty list all give the "noSettlement" label.
    QTest::newRow("no term") << R"({"progress_days": 4, "settlements": null})" << 0.0 << "0" << false << true;
    QTest::newRow("zero term") << R"({"total_days": 0, "progress_days": 4})" << 0.0 << "0" << false << true;
  }
  void detailEdges() {
    QFETCH(QString, detail);
    QFETCH(double, progress);
    QFETCH(QString, total);
    QFETCH(bool, floatChip);
    QFETCH(bool, noSettlement);
    fin->orderDetails.insert(5, obj(detail));
    auto* sheet = new OrderDetailSheet(5);
    QSignalSpy settled(sheet, &OrderDetailSheet::loadSettled);
    // Shown directly on the app widget, without the orders page, so only the detail answer
    // matters.
    auto shown = BottomSheet::showSheet(h.app.get(), sheet, {.heightFactor = 0.9});
    QVERIFY(waitUntil([&] { return settled.count() == 1; }));
    QCOMPARE(sheet->progress(), progress);
    QVERIFY(label(sheet, "dayOf").contains(total));
    bool hasFloat = false;
    // The float chip is recognised by its ± sign, which does not depend on the language. A
    // float_pct of 0 or none at all must give no such chip.
    for (const QString& c : labels(sheet, "orderChip")) hasFloat |= c.contains("±");
    QCOMPARE(hasFloat, floatChip);
    QCOMPARE(sheet->findChild<QLabel*>("noSettlement") != nullptr, noSettlement);
    BottomSheet::close(sheet);
  }

  void detailFailure() {
    // Only this order's path fails, and the fake puts the path into the message checked below.
    fin->failing.insert("/api/orders/77");
    auto* sheet = new OrderDetailSheet(77);
    QSignalSpy settled(sheet, &OrderDetailSheet::loadSettled);
    auto shown = BottomSheet::showSheet(h.app.get(), sheet, {.heightFactor = 0.9});
    QVERIFY(waitUntil([&] { return settled.count() == 1; }));
    QCOMPARE(label(sheet, "detailError"), QString("Service busy: /api/orders/77"));
    QVERIFY(!sheet->findChild<QLabel*>("dayOf"));
    // The close button has to survive a failed load, or the sheet could not be left through it.
    QVERIFY(sheet->findChild<QAbstractButton*>("sheetClose"));
    BottomSheet::close(sheet);
  }

  void vipBeforeAnyLoad() {
    // Holds the first answer back for 300 ms, so the spinner can be checked right after opening,
    // while the load is still pending.
    fin->delayMs.insert("/api/vip/me", 300);
    auto* page = new VipPage;
    QSignalSpy settled(page, &VipPage::loadSettled);
    (void)h.open(page);
    QVERIFY(page->findChild<QWidget*>("vipSpinner")->isVisible());
    QVERIFY(waitUntil([&] { return settled.count() == 1; }));
    popScreen(page);
    // A failed first load: "--" everywhere and no row marked.
    fin->failing.insert("/api/vip/me");
    fin->delayMs.clear();
    auto* failed = openPage<VipPage>();
    QVERIFY(failed);
    QVERIFY(failed->findChild<FinanceErrorBox*>());
    // Unknown values read "--" and not 0, because level 0 is a real level with a row of its own.
    QCOMPARE(label(failed, "vipLevel"), QString("VIP --"));
    QCOMPARE(label(failed, "vipBonus"), QString("--"));
    QCOMPARE(label(failed, "vipHolding"), QString("--"));
    QCOMPARE(label(failed, "vipGap"), QString("--"));
    QVERIFY(!failed->markedLevel());
    QVERIFY(!failed->findChild<QWidget*>("vipRowCurrent"));
    QVERIFY(h.screenshot("vip_failed"));
  }

  void vipLoaded_data() {
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("level");
    QTest::addColumn<QString>("gap");
    QTest::addColumn<QString>("gapCaption");
    QTest::addColumn<double>("bar");  // -1: none
    QTest::addColumn<int>("marked");  // -1: none
    // The bar is the holding as a share of holding plus gap: 6500 / (6500 + 3500) = 0.65.
    QTest::newRow("level 3") << R"({"vip_level": 3, "bonus_rate": 0.07, "effective_holding": 6500, "gap_to_next": 3500,
                                    "next_level": 4})"
                             << "VIP3" << "3500 USDT" << "vip_to_next=4" << 0.65 << 3;
    // A null gap means the top level: a text replaces the amount, the bar is gone, and row 10 is
    // still marked.
    QTest::newRow("top") << R"({"vip_level": 10, "bonus_rate": 0.24, "effective_holding": 250000, "gap_to_next": null,
                                "next_level": null})"
                         << "VIP10" << "{vip_max_level}" << "{vip_max_congrats}" << -1.0 << 10;
    // A level beyond the table is shown as sent but marks no row. With no next level the caption
    // has an empty number and there is no bar.
    QTest::newRow("outside the table") << R"({"vip_level": 12, "effective_holding": 1, "gap_to_next": 5})"
                                       << "VIP12" << "5 USDT" << "vip_to_next=" << -1.0 << -1;
    // A missing level counts as 0 and marks row 0. The bar exists here with fraction 0, which
    // differs from having no bar.
    QTest::newRow("missing level") << R"({"effective_holding": 0, "gap_to_next": 1000, "next_level": 1})"
                                   << "VIP0" << "1000 USDT" << "vip_to_next=1" << 0.0 << 0;
  }
  void vipLoaded() {
    QFETCH(QString, data);
    QFETCH(double, bar);
    QFETCH(int, marked);
    fin->vip = obj(data);
    auto* page = openPage<VipPage>();
    QVERIFY(page);
    QTEST(label(page, "vipLevel"), "level");
    QFETCH(QString, gap);
    QFETCH(QString, gapCaption);
    QCOMPARE(label(page, "vipGap"), expand(gap));
    QCOMPARE(label(page, "vipGapCaption"), expand(gapCaption));
    QWidget* progress = page->findChild<QWidget*>("vipProgress");
    // A negative expected value means that the widget must be absent, and 0 that it must exist and
    // be empty.
    QCOMPARE(progress != nullptr, bar >= 0);
    if (progress) QVERIFY(qAbs(progress->property("fraction").toDouble() - bar) < 1e-9);
    QCOMPARE(page->markedLevel().value_or(-1), marked);
    QWidget* row = page->findChild<QWidget*>("vipRowCurrent");
    // markedLevel() is what the page reports and this is the row actually built; both must agree,
    // with -1 for none.
    QCOMPARE(row ? row->property("level").toInt() : -1, marked);
    // Bonus, holding and row caption are checked for one row only, which also takes the
    // screenshot. The row pointer is valid here because the check above found level 3.
    if (QTest::currentDataTag() == QByteArray("level 3")) {
      QCOMPARE(label(page, "vipBonus"), t("vip_bonus").replace("{n}", "7"));
      QCOMPARE(label(page, "vipHolding"), QString("6500.00"));
      QCOMPARE(label(row, "rowCurrent"), t("vip_current"));
      QVERIFY(h.screenshot("vip"));
    }
  }

  void vipTable() {
    // No VIP data is set, so the fake's own default is shown; the checks at the end expect it to
    // be level 2.
    auto* page = openPage<VipPage>();
    QVERIFY(page);
    QStringList holding, bonus;
    // Level 0 has texts of its own. The ten thresholds and ten percentages below belong to levels
    // 1 to 10, which makes eleven rows.
    holding << t("vip_any_holding");
    bonus << t("vip_no_bonus");
    for (const char* n : {"1000", "3000", "5000", "10000", "20000", "40000", "70000", "100000", "150000", "200000"})
      holding << t("vip_holding_ge").replace("{n}", n);
    for (const char* n : {"5", "6", "7", "8", "9", "12", "15", "18", "21", "24"})
      bonus << t("vip_bonus_pct").replace("{n}", n);
    QCOMPARE(labels(page, "rowHolding"), holding);
    QCOMPARE(labels(page, "rowBonus"), bonus);
    QCOMPARE(labels(page, "rowLevel").size(), 11);
    // Data stays under a later error.
    fin->failing.insert("/api/vip/me");
    QSignalSpy settled(page, &VipPage::loadSettled);
    auto pull = VipPage::Testing::load(*page);
    QVERIFY(waitUntil([&] { return settled.count() == 1; }));
    QVERIFY(page->findChild<FinanceErrorBox*>());
    // The error box appears beside the earlier figures: a failed reload does not turn them back
    // into "--".
    QCOMPARE(label(page, "vipLevel"), QString("VIP2"));
    QCOMPARE(page->markedLevel().value_or(-1), 2);
  }
};

QTEST_MAIN(TestOrdersVipPages)
#include "test_orders_vip_pages.moc"
