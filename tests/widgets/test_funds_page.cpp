// The funds screen against the fake custodial account: the fixed labels as
// tables, the texts of each ledger's rows, the clamped first tab and the
// routes that open it, the six reads applied together or not at all, the
// balance filter, the conversion's reload, only visible rows built; and
// screenshots in English and simplified Chinese.
#include "account_harness.h"
#include "core/tr.h"
#include "fake_finance.h"
#include "frame/routes.h"
#include "pages/finance/finance_ui.h"
#include "pages/finance/funds_page.h"
#include "testing/funds_page_testing.h"
#include "ui/bottom_sheet.h"
#include "pages/finance/convert_sheet.h"
#include "ui/lazy_row_list.h"
#include "screen_host.h"
#include "services/finance/fin_labels.h"
#include "ui/navigator.h"

#include <QAbstractButton>
#include <QJsonDocument>
#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

using namespace zr;
using namespace zr::test;

namespace {

// QJsonDocument parses only an array or an object at the top level, so the value is wrapped in
// brackets and taken out again: 7 becomes [7], and at(0) gives the number 7. Text that does not
// parse gives an Undefined value, not a failure.
QJsonValue json(const QString& text) {
  return QJsonDocument::fromJson(("[" + text + "]").toUtf8()).array().at(0);
}

// Text that does not parse, or is no object, gives an empty object. A slip in a raw string
// therefore shows up as missing fields in the row under test and not as a parse error.
QJsonObject obj(const QString& text) { return QJsonDocument::fromJson(text.toUtf8()).object(); }


// Table cells name texts as {key}; they are looked up when the row runs, in
// the row's language.
QString expand(QString text) {
  // Only the keys listed here are replaced. A new {key} in a table needs an entry in this list, or
  // its braces stay in the expected text and the comparison fails.
  for (const char* key : {"funds_income_short", "funds_principal_short", "funds_balance", "funds_state_paid",
                          "funds_state_paying", "funds_state_payout_failed", "funds_state_approved"})
    text.replace("{" + QString::fromLatin1(key) + "}", t(key));
  return text;
}

}  // namespace

// The global language table makes each test run once per language. init() gives every run a new
// login and a new fake account, so a test may change the account freely without touching the next
// one.
class TestFundsPage : public QObject {
  Q_OBJECT

  AccountHarness h;
  // What the back-end answers for the finance reads. Tests change its fields directly; a screen
  // sees the change only with its next load, so data for the first load must be in place before
  // the page is opened.
  std::unique_ptr<FakeFinanceAccount> fin;

  // Opens the page and returns it once its first load has ended, successfully or not:
  // failedFirstLoad() gets its page from here too. Gives nullptr when the load does not settle in
  // time, so callers check the result before using it.
  FundsPage* openPage(int tab = 0) {
    auto* page = new FundsPage(tab);
    QSignalSpy settled(page, &FundsPage::loadSettled);
    (void)h.open(page);
    // The spy is connected before the page is opened, so a signal sent while it opens is counted
    // as well.
    if (!waitUntil([&] { return settled.count() >= 1; })) return nullptr;
    return page;
  }
  // Counts the GET requests for this path since the last clearRequests(). init() clears them after
  // the login, so in a test the count starts with the page's own first load.
  int reads(const char* path) const { return int(h.server.requests("GET", QString::fromLatin1(path)).size()); }

  // The balances mix numbers and text on purpose: the income "86.425" is a string and must still
  // be shown rounded as 86.43. The principal's pending amount is 0 and its label stays hidden,
  // while 3.15 pending income is shown.
  void seed() {
    fin->account = obj(R"({"principal_balance": 1250.5, "income_balance": "86.425", "principal_pending": 0,
                           "income_pending": 3.15})");
    // One entry for the principal, one for the income and one that names no account. The filters
    // in loadShowsAll() rest on this: three rows for all, one for each account.
    fin->balanceLogs = QJsonArray{
        obj(R"({"change_type": "purchase", "account": "principal", "amount": -1000, "balance_after": 250.5,
                "product_name": "Stable 30", "created_at": "2026-12-16T16:30:00"})"),
        obj(R"({"change_type": "income_settled", "account": "income", "amount": "3", "balance_after": 86.42,
                "period_no": 4, "created_at": "2026-12-17T00:00:00Z"})"),
        obj(R"({"change_type": "refund", "amount": 0, "balance_after": null})"),
    };
    // Two settlements, the second without a time and with no principal returned, so the list has
    // to cope with both forms.
    fin->settlementLogs = QJsonArray{obj(R"({"order_id": 88, "period_no": 3, "income_amount": 12.5,
                                             "principal_amount": 1000, "created_at": "2026-12-17T01:00:00"})"),
                                     obj(R"({"order_id": 87, "period_no": 30, "income_amount": 4, "principal_amount": 0})")};
    fin->commissions = QJsonArray{obj(R"({"gen": 1, "order_id": 501, "base_amount": 100, "rate": 0.1, "amount": 3.605,
                                          "receiver_team_level": 2, "created_at": "2026-12-16T13:30:00"})")};
    // Approved and still being paid out: the payout status decides the shown state, which
    // loadShowsAll() expects as funds_state_paying.
    fin->withdrawalList = QJsonArray{obj(R"({"account": "income", "amount": 30, "arrive_amount": 28.7, "service_fee": 0.3,
                                             "network_fee": 1, "status": "approved", "payout_status": "paying",
                                             "txid": "abc", "created_at": "2026-12-15T11:40:00"})")};
    fin->levelLogs = QJsonArray{obj(R"({"kind": "vip", "level": 2, "source": "purchase", "holding": 3200,
                                        "created_at": "2026-12-12T08:00:00"})")};
  }

 private slots:
  // Columns added in initTestCase_data() are global: QtTest runs each test function once per row
  // here, and init() reads the row with QFETCH_GLOBAL.
  void initTestCase_data() {
    QTest::addColumn<QString>("lang");
    QTest::newRow("en") << "en";
    QTest::newRow("zh-CN") << "zh-CN";
  }
  void initTestCase() {
    QVERIFY(h.start());
    // The lambda asks AuthStore each time it is called, so the logins made later by init() count
    // although the check is installed once.
    Routes::setLoggedInCheck([] { return AuthStore::instance().isLoggedIn(); });
  }
  // The order matters: the reset comes first, then the login, then the account's answers. The
  // requests are cleared last so that those of the login do not count in reads(). If the login
  // fails here, QtTest skips the test function.
  void init() {
    QFETCH_GLOBAL(QString, lang);
    h.reset(lang);
    QVERIFY(logIn(h.server, "tok-a", 17));
    fin = std::make_unique<FakeFinanceAccount>(h.server);
    h.server.clearRequests();
  }
  // The account was built on h.server, so the server is reset while the account still exists, and
  // only then is the account destroyed.
  void cleanup() {
    h.finish();
    h.server.reset();  // answers still on their way find no account
    fin.reset();
  }

  // The labels are the same Chinese text in both languages, so they stand here as literals. A code
  // without a label, or a value of another type such as 7, gives the general label; null and empty
  // text give a dash.
  void changeTypeLabels_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("label");
    QTest::newRow("convert_in") << R"("convert_in")" << "转化入账(本金)";
    QTest::newRow("deposit_credited") << R"("deposit_credited")" << "充值入账";
    QTest::newRow("ai_member_purchase") << R"("ai_member_purchase")" << "AI 会员购买";
    QTest::newRow("convert") << R"("convert")" << "收益转本金";
    QTest::newRow("unknown") << R"("airdrop")" << "其他变动";
    QTest::newRow("number") << "7" << "其他变动";
    QTest::newRow("null") << "null" << "-";
    QTest::newRow("empty") << R"("")" << "-";
  }
  void changeTypeLabels() {
    QFETCH(QString, value);
    QFETCH(QString, label);
    QCOMPARE(FinLabels::changeType(json(value)), label);
    // Undefined is what a missing key gives. It cannot be written as a JSON cell, so it is checked
    // directly, once with each row.
    QCOMPARE(FinLabels::changeType(QJsonValue(QJsonValue::Undefined)), QString("-"));
  }

  // An unknown code is shown as it came: "weekly" stays "weekly". A null order status gives an
  // empty text, unlike a null change type, which gives a dash.
  void fixedLabels() {
    QCOMPARE(FinLabels::returnMethod(json(R"("daily")")), QString("每日返还"));
    QCOMPARE(FinLabels::returnMethod(json(R"("period_1h")")), QString("每小时返还"));
    QCOMPARE(FinLabels::returnMethod(json(R"("period_7d")")), QString("每 7 天返还"));
    QCOMPARE(FinLabels::returnMethod(json(R"("period_30d")")), QString("每 30 天返还"));
    QCOMPARE(FinLabels::returnMethod(json(R"("expiry")")), QString("到期一次性返还"));
    QCOMPARE(FinLabels::returnMethod(json(R"("weekly")")), QString("weekly"));
    QCOMPARE(FinLabels::orderStatus(json(R"("effective")")), QString("生效中"));
    QCOMPARE(FinLabels::orderStatus(json(R"("finished")")), QString("已完成"));
    QCOMPARE(FinLabels::orderStatus(json(R"("cancelled")")), QString("cancelled"));
    QCOMPARE(FinLabels::orderStatus(json("null")), QString());
  }

  // The payout counts only for an approved withdrawal: pending with payout "paid" is still under
  // review, and the unknown status "frozen" shows its own code. Paid and rejected have a colour
  // each, everything else shares a third. An empty cell means the key is missing.
  void withdrawalStates_data() {
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("payout");
    QTest::addColumn<QString>("label");
    QTest::addColumn<uint>("color");
    QTest::newRow("paid") << R"("approved")" << R"("paid")" << "{funds_state_paid}" << 0xFF00E388u;
    QTest::newRow("paying") << R"("approved")" << R"("paying")" << "{funds_state_paying}" << 0xFFF2CA50u;
    QTest::newRow("failed") << R"("approved")" << R"("failed")" << "{funds_state_payout_failed}" << 0xFFF2CA50u;
    QTest::newRow("no payout") << R"("approved")" << "" << "{funds_state_approved}" << 0xFFF2CA50u;
    QTest::newRow("other payout") << R"("approved")" << R"("queued")" << "{funds_state_approved}" << 0xFFF2CA50u;
    QTest::newRow("pending") << R"("pending")" << R"("paid")" << "审核中" << 0xFFF2CA50u;
    QTest::newRow("rejected") << R"("rejected")" << "" << "已拒绝" << 0xFFFF6363u;
    QTest::newRow("other") << R"("frozen")" << R"("paid")" << "frozen" << 0xFFF2CA50u;
    QTest::newRow("missing") << "" << "" << "" << 0xFFF2CA50u;
  }
  void withdrawalStates() {
    QFETCH(QString, status);
    QFETCH(QString, payout);
    QFETCH(QString, label);
    QFETCH(uint, color);
    // An empty cell becomes Undefined, as reading an absent key would give, and not null, so these
    // rows test the missing field itself.
    const QJsonValue s = status.isEmpty() ? QJsonValue(QJsonValue::Undefined) : json(status);
    const QJsonValue p = payout.isEmpty() ? QJsonValue(QJsonValue::Undefined) : json(payout);
    const FinLabels::WithdrawalState state = FinLabels::withdrawalState(s, p);
    QCOMPARE(state.label, expand(label));
    // QCOMPARE needs the same type on both sides, so the colour is cast to the type of the table's
    // column.
    QCOMPARE(uint(state.color), color);
  }

  // Amounts get two decimals and a plus only above zero: "3" becomes +3.00, 0 stays 0.00 in the
  // colour of the gains. The balance is shown as it came instead: the text "8.10" keeps its zero,
  // the number 100.0 becomes 100. A time without a zone is shown eight hours later, 01:00 as
  // 09:00.
  void balanceRows_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("period");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("value");
    QTest::addColumn<uint>("color");
    QTest::newRow("zero") << R"({"change_type": "refund", "account": "income", "amount": 0, "balance_after": 5,
                                 "created_at": "2026-12-17T01:00:00"})"
                          << "退款" << "" << "{funds_income_short} · {funds_balance} 5 · 2026-12-17 09:00"
                          << "0.00" << 0xFF00E388u;
    QTest::newRow("negative") << R"({"change_type": "purchase", "account": "principal", "amount": -12.5,
                                     "balance_after": 100.0, "product_name": "Stable 30"})"
                              << "购买产品 · Stable 30" << ""
                              << "{funds_principal_short} · {funds_balance} 100 · -"
                              << "-12.50" << 0xFFFF6363u;
    QTest::newRow("text amount") << R"({"change_type": "income_settled", "amount": "3", "period_no": 4,
                                        "balance_after": "8.10"})"
                                 << "收益结算" << "4"
                                 << "{funds_income_short} · {funds_balance} 8.10 · -"
                                 << "+3.00" << 0xFF00E388u;
    // An entry with no fields at all still makes a row: no account reads as income, no balance as
    // the word null, no time as a dash and no amount as 0.00.
    QTest::newRow("missing") << R"({})" << "-" << ""
                             << "{funds_income_short} · {funds_balance} null · -" << "0.00"
                             << 0xFF00E388u;
  }
  // QTEST compares with the table column directly. Period and detail are fetched first, because
  // their expected texts are built in the language of the run.
  void balanceRows() {
    QFETCH(QString, entry);
    const FundsRow r = FundsPage::Testing::logRow(obj(entry));
    QTEST(r.title, "title");
    QFETCH(QString, period);
    QFETCH(QString, detail);
    // The period is a text of its own and not part of the title: 4 gives ord_period_n with {n}
    // replaced by 4, and an entry without a period leaves it empty.
    QCOMPARE(r.period, period.isEmpty() ? QString() : t("ord_period_n").replace("{n}", period));
    QCOMPARE(r.detail, expand(detail));
    QTEST(r.value, "value");
    QTEST(uint(r.valueColor), "color");
  }

  // The remaining four ledgers, each with a full entry; settlements, withdrawals and levels also
  // get a second entry that shows what changes when a field is absent, zero or of another kind.
  void otherRows() {
    FundsRow s = FundsPage::Testing::settlementRow(obj(R"({"order_id": 88, "period_no": 3, "income_amount": 12.5,
                                                   "principal_amount": 1000, "created_at": "2026-12-17T01:00:00"})"));
    QCOMPARE(s.title, t("funds_order_period").replace("{order}", "88").replace("{period}", "3"));
    QCOMPARE(s.detail, QString("2026-12-17 09:00"));
    QCOMPARE(s.value, QString("+12.50"));
    QCOMPARE(s.valueSub, t("funds_principal_return").replace("{n}", "1000.00"));
    // With no principal returned the second value line is empty; it does not say 0.00.
    s = FundsPage::Testing::settlementRow(obj(R"({"order_id": 88, "period_no": 3, "income_amount": 1, "principal_amount": 0})"));
    QCOMPARE(s.valueSub, QString());

    // Each number has its own form: the base 100 is shown with one decimal as 100.0, and the rate
    // 0.1 as a percentage with two decimals, 10.00%. The absent time becomes a dash.
    const FundsRow c = FundsPage::Testing::commissionRow(obj(R"({"gen": 2, "order_id": 501, "base_amount": 100, "rate": 0.1,
                                                         "amount": 3.605, "receiver_team_level": 2})"));
    QCOMPARE(c.title, t("funds_gen_order").replace("{gen}", "2").replace("{order}", "501"));
    QCOMPARE(c.detail, t("funds_commission_meta")
                           .replace("{base}", "100.0")
                           .replace("{rate}", "10.00%")
                           .replace("{level}", "2")
                           .replace("{time}", "-"));
    // A half is rounded up: 3.605 gives 3.61. Rounding halves to the even digit would give 3.60.
    QCOMPARE(c.value, QString("+3.61"));
    QCOMPARE(c.valueColor, 0xFFF2CA50u);

    // With both ids present the payout's own id p1 is shown and t1 is not. The parts of the detail
    // keep a fixed order: fees, time, id, remark.
    FundsRow w = FundsPage::Testing::withdrawalRow(obj(R"({"account": "income", "amount": 30, "arrive_amount": 28.7,
                                                   "service_fee": 0.3, "network_fee": 1, "status": "approved",
                                                   "payout_txid": "p1", "txid": "t1", "remark": "ok",
                                                   "created_at": "2026-12-15T11:40:00"})"));
    QCOMPARE(w.title, t("funds_income_short") + " · 30 USDT → 28.7");
    QCOMPARE(w.detail, t("funds_fee_line").replace("{service}", "0.3").replace("{network_fee}", "1") +
                           " · 2026-12-15 19:40 · txid p1 · ok");
    QCOMPARE(w.value, t("funds_state_approved"));
    // Without a payout id the plain txid is used. A missing account reads as principal here, while
    // a balance row reads it as income. The missing arrival amount appears as the word null.
    w = FundsPage::Testing::withdrawalRow(obj(R"({"amount": "30", "txid": "t1", "status": "rejected"})"));
    QCOMPARE(w.title, t("funds_principal_short") + " · 30 USDT → null");
    // Only the end is compared, so the text of the fee line without fees is left open.
    QVERIFY(w.detail.endsWith(" · - · txid t1"));
    QCOMPARE(w.value, QString("已拒绝"));

    // The kind decides what the detail counts: a team level shows its number of people, a vip
    // level the holding. It also sets badgeVip, which the row uses to tell the two badges apart.
    const FundsRow l = FundsPage::Testing::levelLogRow(obj(R"({"kind": "team", "level": 3, "source": "settle",
                                                       "member_count": 12, "created_at": null})"));
    QCOMPARE(l.badge, QString("3"));
    QVERIFY(!l.badgeVip);
    QCOMPARE(l.title, t("funds_team_level"));
    QCOMPARE(l.detail, t("funds_src_settle") + " · 12 " + t("funds_people") + " · -");
    const FundsRow v = FundsPage::Testing::levelLogRow(obj(R"({"kind": "vip", "level": 2, "source": "purchase", "holding": 3200})"));
    QVERIFY(v.badgeVip);
    QCOMPARE(v.detail, t("funds_src_purchase") + " · " + t("funds_holding") + " 3200 · -");
    QVERIFY(v.value.isEmpty());
  }

  // The tabs run from 0 to 4. A number below goes to the first and one above to the last: -1 opens
  // 0, 7 opens 4, and 3 is kept.
  void firstTab_data() {
    QTest::addColumn<int>("given");
    QTest::addColumn<int>("shown");
    QTest::newRow("-1") << -1 << 0;
    QTest::newRow("3") << 3 << 3;
    QTest::newRow("7") << 7 << 4;
  }
  void firstTab() {
    QFETCH(int, given);
    QFETCH(int, shown);
    FundsPage* page = openPage(given);
    QVERIFY(page);
    QCOMPARE(page->currentTab(), shown);
    // The tab button must agree with currentTab(), or the bar would mark another tab than the one
    // shown.
    QVERIFY(page->findChild<QAbstractButton*>(QString("fundsTab%1").arg(shown))->isChecked());
  }

  // Three ways in: the path, the name with an initialTab entry in a map, and the name with the
  // bare number.
  void routes() {
    (void)h.open(QStringLiteral("/funds"));
    FundsPage* page = nullptr;
    // The lambda assigns the page while it waits, so the pointer is set for the checks that
    // follow.
    QVERIFY(waitUntil([&] { return (page = h.top<FundsPage>()); }));
    QCOMPARE(page->currentTab(), 0);
    QWidget* withdrawals = Routes::build("FundsPage", QVariantMap{{"initialTab", 3}});
    QCOMPARE(qobject_cast<FundsPage*>(withdrawals)->currentTab(), 3);
    // The built screen was never handed to the navigator, so the test deletes it itself.
    delete withdrawals;
    QWidget* byNumber = Routes::build("FundsPage", 3);
    QCOMPARE(qobject_cast<FundsPage*>(byNumber)->currentTab(), 3);
    delete byNumber;
  }

  void loadShowsAll() {
    seed();
    // One slow answer is enough to keep the screen in its waiting state, because the six reads are
    // applied together. This leaves time to look at it before the load settles.
    fin->delayMs.insert("/api/level-logs", 300);
    // openPage() would return only after the load, too late for the checks on the waiting state.
    auto* page = new FundsPage(0);
    QSignalSpy settled(page, &FundsPage::loadSettled);
    (void)h.open(page);
    // Before the answers: zero balances and the progress in place of the tabs.
    QCOMPARE(page->findChild<QLabel*>("principalValue")->text(), QString("0.00"));
    QVERIFY(page->findChild<QWidget*>("fundsSpinner")->isVisible());
    QVERIFY(!page->findChild<QAbstractButton*>("reloadButton")->isEnabled());
    QVERIFY(waitUntil([&] { return settled.count() == 1; }));
    QCOMPARE(page->findChild<QLabel*>("principalValue")->text(), QString("1250.50"));
    QCOMPARE(page->findChild<QLabel*>("incomeValue")->text(), QString("86.43"));
    QVERIFY(page->findChild<QLabel*>("principalPending")->isHidden());
    QCOMPARE(page->findChild<QLabel*>("incomePending")->text(), t("funds_pending").replace("{n}", "3.15"));
    QVERIFY(page->findChild<QAbstractButton*>("reloadButton")->isEnabled());
    QVERIFY(!page->findChild<QWidget*>("fundsSpinner")->isVisible());
    // One load asks each of the six addresses exactly once.
    for (const char* p : {"/api/deposit/account", "/api/account/logs", "/api/settlements", "/api/commissions",
                          "/api/withdrawals", "/api/level-logs"})
      QCOMPARE(reads(p), 1);
    QCOMPARE(page->rowCount(0), 3);
    QCOMPARE(page->rowCount(1), 2);
    QCOMPARE(page->rowCount(3), 1);
    QCOMPARE(page->row(3, 0).value, t("funds_state_paying"));
    QCOMPARE(page->list(0)->builtRows(), (QList<int>{0, 1, 2}));
    // The filter: an entry without an account is hidden from both accounts.
    tap(page->findChild<QAbstractButton*>("filter:income"));
    QCOMPARE(page->filter(), QString("income"));
    QCOMPARE(page->rowCount(0), 1);
    QCOMPARE(page->row(0, 0).title, QString("收益结算"));
    // A second tap on the active filter must leave it on; a toggling button would otherwise end up
    // unchecked with the filter still applied.
    tap(page->findChild<QAbstractButton*>("filter:income"));
    QCOMPARE(page->filter(), QString("income"));
    QVERIFY(page->findChild<QAbstractButton*>("filter:income")->isChecked());
    tap(page->findChild<QAbstractButton*>("filter:principal"));
    QCOMPARE(page->rowCount(0), 1);
    // Only the filter for all brings back the entry that names no account.
    tap(page->findChild<QAbstractButton*>("filter:all"));
    QCOMPARE(page->rowCount(0), 3);
    QVERIFY(h.screenshot("funds"));
    tap(page->findChild<QAbstractButton*>("fundsTab4"));
    QCOMPARE(page->currentTab(), 4);
    QVERIFY(h.screenshot("funds_levels"));
  }

  // Nothing is seeded, so the commissions are empty. An empty list shows its own text and does not
  // count as an error.
  void emptyTabs() {
    FundsPage* page = openPage(2);
    QVERIFY(page);
    auto* empty = page->findChild<QLabel*>("fundsEmpty2");
    QVERIFY(empty->isVisible());
    QCOMPARE(empty->text(), t("funds_empty_commission"));
    QVERIFY(!page->error());
  }

  // The failing read is varied: one that feeds a list, the one that feeds the balances, and the
  // level logs, the last of the six in the check of loadShowsAll().
  void oneFailedReadReplacesNothing_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("withdrawals") << "/api/withdrawals";
    QTest::newRow("account") << "/api/deposit/account";
    QTest::newRow("level logs") << "/api/level-logs";
  }
  // Every changed value differs from the seeded one, so a partly applied load would be seen:
  // principal 9 against 1250.50, no balance entries against three, two withdrawals against one, no
  // levels against one.
  void oneFailedReadReplacesNothing() {
    QFETCH(QString, path);
    seed();
    FundsPage* page = openPage();
    QVERIFY(page);
    // The back-end changes everything, but one read fails.
    fin->account.insert("principal_balance", 9);
    fin->balanceLogs = QJsonArray{};
    fin->withdrawalList = QJsonArray{obj(R"({"status": "pending"})"), obj(R"({"status": "pending"})")};
    fin->levelLogs = QJsonArray{};
    fin->failing.insert(path);
    // This spy starts after the first load, so count 1 is the failed reload and count 2 the good
    // one.
    QSignalSpy settled(page, &FundsPage::loadSettled);
    tap(page->findChild<QAbstractButton*>("reloadButton"));
    QVERIFY(waitUntil([&] { return settled.count() == 1; }));
    QCOMPARE(page->error().value_or(""), "Service busy: " + path);
    auto* box = page->findChild<FinanceErrorBox*>();
    QVERIFY(box && box->isVisible());
    QCOMPARE(box->message(), "Service busy: " + path);
    QCOMPARE(page->findChild<QLabel*>("principalValue")->text(), QString("1250.50"));
    QCOMPARE(page->rowCount(0), 3);
    QCOMPARE(page->rowCount(3), 1);
    QCOMPARE(page->rowCount(4), 1);
    if (path == "/api/withdrawals") QVERIFY(h.screenshot("funds_error"));
    // The next load drops the error and applies everything.
    fin->failing.clear();
    tap(page->findChild<QAbstractButton*>("reloadButton"));
    QVERIFY(waitUntil([&] { return settled.count() == 2; }));
    QVERIFY(!page->error());
    // The box may be gone or just hidden; both are accepted.
    QVERIFY(!page->findChild<FinanceErrorBox*>() || !page->findChild<FinanceErrorBox*>()->isVisible());
    QCOMPARE(page->findChild<QLabel*>("principalValue")->text(), QString("9.00"));
    QCOMPARE(page->rowCount(3), 2);
  }

  // Two reads fail and either answer may arrive first, so only the start of the message is
  // compared. With no earlier load to keep, the lists stay empty and the balance stays at zero.
  void failedFirstLoad() {
    fin->failing.insert("/api/settlements");
    fin->failing.insert("/api/commissions");
    FundsPage* page = openPage();
    QVERIFY(page);
    QVERIFY(page->error()->startsWith("Service busy: /api/"));
    QCOMPARE(page->rowCount(0), 0);
    QCOMPARE(page->findChild<QLabel*>("principalValue")->text(), QString("0.00"));
  }

  // The conversion sheet opens over the screen with the income; only a
  // conversion reloads.
  void conversionReloads_data() {
    QTest::addColumn<bool>("convert");
    QTest::newRow("converted") << true;
    QTest::newRow("closed") << false;
  }
  // The sheet's button does two jobs: the first click fetches a quote, the second converts at it.
  // The test therefore waits for the quote before it clicks again.
  void conversionReloads() {
    QFETCH(bool, convert);
    seed();
    FundsPage* page = openPage();
    QVERIFY(page);
    tap(page->findChild<QAbstractButton*>("convertLink"));
    ConvertSheet* sheet = nullptr;
    // The sheet is looked for from the application's root, as it lies over the screen and need not
    // be a child of the page.
    QVERIFY(waitUntil([&] { return (sheet = h.app->findChild<ConvertSheet*>()) != nullptr; }));
    // The sheet gets the exact balance and not the 86.43 shown on the screen, which is more than
    // the account holds.
    QCOMPARE(sheet->incomeBalance(), 86.425);
    QVERIFY(BottomSheet::of(sheet));
    QSignalSpy settled(page, &FundsPage::loadSettled);
    if (convert) {
      QTest::keyClicks(sheet->amountField(), "60");
      sheet->actionButton()->click();
      QVERIFY(waitUntil([&] { return sheet->quote().has_value(); }));
      sheet->actionButton()->click();
      QVERIFY(waitUntil([&] { return settled.count() == 1; }));
      // One read from opening the page and one from the reload after the conversion.
      QCOMPARE(reads("/api/account/logs"), 2);
    } else {
      sheet->findChild<QAbstractButton*>("convertClose")->click();
      // No signal tells that a reload did not happen, so the test waits until the closing
      // animation is over and then counts the reads.
      QTest::qWait(BottomSheet::kAnimationMs + 150);
      QCOMPARE(reads("/api/account/logs"), 1);
    }
  }

  // The list knows all 2000 rows but makes widgets only for those in view. The limit of 30 leaves
  // room for the window's height while still catching a list that builds everything.
  void onlyVisibleRowsBuilt() {
    QJsonArray many;
    for (int n = 0; n < 2000; ++n)
      many.append(QJsonObject{{"change_type", "commission"}, {"account", "income"}, {"amount", n}, {"balance_after", n}});
    fin->balanceLogs = many;
    FundsPage* page = openPage();
    QVERIFY(page);
    QCOMPARE(page->rowCount(0), 2000);
    const QList<int> built = page->list(0)->builtRows();
    QVERIFY(!built.isEmpty());
    QVERIFY(built.size() < 30);
    QCOMPARE(built.first(), 0);
    // Jumps to row 1000 by its pixel offset. The built rows are read with no turn of the event
    // loop in between, and those left behind at the top must be gone as well.
    page->list(0)->verticalScrollBar()->setValue(page->list(0)->rowTop(1000));
    const QList<int> after = page->list(0)->builtRows();
    QVERIFY(after.contains(1000));
    QVERIFY(!after.contains(0));
    QVERIFY(after.size() < 30);
  }
};

QTEST_MAIN(TestFundsPage)
#include "test_funds_page.moc"
