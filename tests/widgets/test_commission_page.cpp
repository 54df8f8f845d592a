// The commission screen against the fake custodial account: the three cards
// from given answers, the records filter and the count it keeps, the record
// lines (names, tags, times, rates), all-or-none loading with the error box,
// "--" for the gap before any team answer, the reload button while loading,
// and times shown as the server wrote them whatever the local zone.
#include "account_harness.h"
#include "core/tr.h"
#include "fake_finance.h"
#include "fake_referral.h"
#include "frame/routes.h"
#include "pages/finance/commission_page.h"
#include "pages/finance/finance_ui.h"
#include "screen_host.h"
#include "testing/commission_page_testing.h"
#include "ui/pull_refresh_list.h"

#include <QAbstractButton>
#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

#include <ctime>

using namespace zr;
using namespace zr::test;

namespace {

// Builds the expected text from the translation, so the checks hold in each language. A pair n, 5
// replaces "{n}" with "5". The pairs are applied one after another, and a filled text can itself
// be a value, as with the gap inside the team line.
QString fill(const char* key, const QList<QPair<QString, QString>>& values) {
  QString s = t(key);
  for (const auto& [k, v] : values) s.replace("{" + k + "}", v);
  return s;
}

QString text(QWidget* root, const char* name) {
  auto* l = root->findChild<QLabel*>(QString::fromLatin1(name));
  // A missing label gives a marker text and not an empty one, so that a failed comparison tells an
  // absent label from a blank one.
  return l ? l->text() : QStringLiteral("<none>");
}

QStringList texts(QWidget* root, const char* name) {
  QStringList out;
  // The labels come in child order, which the tests rely on when they pick a record's line by its
  // index.
  for (QLabel* l : root->findChildren<QLabel*>(QString::fromLatin1(name))) out << l->text();
  return out;
}

QJsonArray sampleRecords() {
  // Each entry covers a case: a full record; one with numbers as strings and no rate, period or
  // times; one of generation 4 with no base amount; one that isn't a map at all; and a second
  // record of generation 2 for the filter. The tests index into this order, so new entries belong
  // at the end, and the count of 5 has to follow.
  return QJsonArray{
      QJsonObject{{"gen", 1}, {"buyer_username", "luna"}, {"order_id", 501}, {"period_no", 3},
                  {"base_amount", 1200}, {"rate", 0.05}, {"amount", 3.605},
                  {"settle_at", "2025-03-04T05:06:07Z"}, {"created_at", "2025-01-02T03:04:05.123Z"}},
      QJsonObject{{"gen", 2}, {"buyer_id", 7}, {"order_id", "A-9"}, {"base_amount", "800"}, {"amount", "1.2"}},
      QJsonObject{{"gen", 4}, {"buyer_id", 8}, {"order_id", 503}, {"rate", 0.035}, {"amount", 1}},
      QJsonValue("not a record"),
      QJsonObject{{"gen", 2}, {"buyer_username", "kelp"}, {"order_id", 504}, {"amount", 0.5}},
  };
}

}  // namespace

// Opens the commission screen through its route and compares its labels with what the fakes were
// told to answer. The harness lasts for the whole run, while init() logs in again and builds new
// fakes for each test. A test changes the fakes' fields first and then opens or reloads the page,
// since answers matter only at the time of a load.
class TestCommissionPage : public QObject {
  Q_OBJECT

  AccountHarness h;
  std::unique_ptr<FakeFinanceAccount> fin;
  std::unique_ptr<FakeReferral> ref;

  // Returns null when the screen doesn't come up, so callers check the pointer first. With wait
  // set to false it returns while the load may still be running, for tests of that state.
  CommissionPage* openPage(bool wait = true) {
    (void)h.open(QStringLiteral("/commission"));
    CommissionPage* page = nullptr;
    // The assignment inside the condition is intended: the wait ends as soon as the top screen is
    // a commission page, and keeps the pointer.
    waitUntil([&] { return (page = h.top<CommissionPage>()) != nullptr; });
    if (page && wait) waitUntil([&] { return !page->loading(); });
    return page;
  }

 private slots:
  // Data given here is global, so every test runs once for each language; init() reads the current
  // one.
  void initTestCase_data() {
    QTest::addColumn<QString>("lang");
    QTest::newRow("en") << "en";
    QTest::newRow("zh-CN") << "zh-CN";
  }
  void initTestCase() {
    QVERIFY(h.start());
    Routes::setLoggedInCheck([] { return AuthStore::instance().isLoggedIn(); });
  }
  void init() {
    QFETCH_GLOBAL(QString, lang);
    // The reset has to precede the login and the fakes, which set up the state the test then uses.
    h.reset(lang);
    QVERIFY(logIn(h.server, "tok-c", 21));
    fin = std::make_unique<FakeFinanceAccount>(h.server, "tok-c");
    fin->summary = QJsonObject{{"total", 12.3}, {"today", 0}};
    fin->commissions = sampleRecords();
    ref = std::make_unique<FakeReferral>(h.server, "tok-c");
    // Forgets what was requested during the setup, so the tests can count the page's own reads
    // from zero.
    h.server.clearRequests();
  }
  void cleanup() {
    h.finish();
    // Requests still on their way must not reach the fakes' routes once the
    // fakes are gone.
    h.server.reset();
    fin.reset();
    ref.reset();
  }

  void cardsFromAnswers() {
    CommissionPage* page = openPage();
    QVERIFY(page && page->summary());
    QVERIFY(!page->error());
    // Money is shown with two decimals: 12.3 becomes "12.30", and a plain 0 for today becomes
    // "0.00".
    QCOMPARE(text(page, "commissionTotal"), QString("12.30"));
    QCOMPARE(text(page, "commissionToday"), fill("comm_today", {{"n", "0.00"}}));
    QCOMPARE(text(page, "teamLevel"), QString("Lv2"));
    QCOMPARE(text(page, "genRate1"), QString("10.00%"));
    QCOMPARE(text(page, "genRate2"), QString("5.00%"));
    QCOMPARE(text(page, "genRate3"), QString("2.00%"));
    // The gap is a translated text of its own, put into the team line as a value. The holding has
    // two decimals while the holding gap has none.
    QCOMPARE(text(page, "teamMeta"),
             fill("comm_team_meta", {{"members", "14"},
                                     {"holding", "52000.00"},
                                     {"gap", fill("comm_team_gap", {{"member_gap", "6"}, {"holding_gap", "18000"}, {"next", "3"}})}}));
    QCOMPARE(text(page, "recordsCount"), fill("comm_records_count", {{"n", "5"}}));
    // All five items are listed with the filter at "All", the non-map one too.
    QCOMPARE(page->findChildren<QWidget*>("commissionRecord").size(), 5);
    QVERIFY(h.screenshot("commission"));
    // Each read went out once, with the token.
    for (const char* path : {"/api/commissions/summary", "/api/team/me", "/api/commissions"}) {
      const auto sent = h.server.requests("GET", QString::fromLatin1(path));
      QCOMPARE(sent.size(), 1);
      QCOMPARE(sent[0].header("Authorization"), QByteArray("Bearer tok-c"));
    }
  }

  void recordLines() {
    CommissionPage* page = openPage();
    QVERIFY(page && page->records());
    const QStringList from = texts(page, "recordFrom");
    // The name is the username if there is one, otherwise the prefix with the buyer's id. The
    // entry that isn't a map has neither and leaves the bare prefix.
    QCOMPARE(from, (QStringList{fill("comm_from", {{"name", "luna"}}), fill("comm_from", {{"name", t("comm_user_prefix") + "7"}}),
                                fill("comm_from", {{"name", t("comm_user_prefix") + "8"}}),
                                fill("comm_from", {{"name", t("comm_user_prefix")}}), fill("comm_from", {{"name", "kelp"}})}));
    // Generation 4 has no label of its own and falls back to the numbered badge. The entry that
    // isn't a map counts as generation 0 and takes the same path.
    const QString gen4 = fill("comm_gen_badge", {{"n", "4"}});
    QCOMPARE(texts(page, "recordTag"),
             (QStringList{fill("comm_gen_rebate", {{"label", t("comm_gen1")}}), fill("comm_gen_rebate", {{"label", t("comm_gen2")}}),
                          fill("comm_gen_rebate", {{"label", gen4}}),
                          fill("comm_gen_rebate", {{"label", fill("comm_gen_badge", {{"n", "0"}})}}),
                          fill("comm_gen_rebate", {{"label", t("comm_gen2")}})}));
    QCOMPARE(texts(page, "recordBadge").at(2), gen4);
    const QStringList meta = texts(page, "recordMeta");
    QCOMPARE(meta.at(0), fill("comm_order_meta", {{"order", "501"}, {"period", "3"}, {"base", "1200.00"}, {"rate", "5.00%"}}));
    // The base amount "800" is read from a string, the missing period is a dash, and the missing
    // rate counts as zero: "0.00%".
    QCOMPARE(meta.at(1), fill("comm_order_meta", {{"order", "A-9"}, {"period", "-"}, {"base", "800.00"}, {"rate", "0.00%"}}));
    QCOMPARE(meta.at(2), fill("comm_order_meta", {{"order", "503"}, {"period", "-"}, {"base", "0.00"}, {"rate", "3.50%"}}));
    const QStringList times = texts(page, "recordTimes");
    // Seconds and fractions are cut, not rounded: 05:06:07 shows as 05:06.
    QCOMPARE(times.at(0), fill("comm_settle_line", {{"settle", "2025-03-04 05:06"}, {"create", "2025-01-02 03:04"}}));
    QCOMPARE(times.at(1), fill("comm_settle_line", {{"settle", "-"}, {"create", "-"}}));
    // 3.605 rounds up to 3.61, the string "1.2" is read as a number, and the entry that isn't a
    // map shows a zero amount.
    QCOMPARE(texts(page, "recordAmount"), (QStringList{"+3.61", "+1.20", "+1.00", "+0.00", "+0.50"}));
  }

  void filterKeepsCount() {
    CommissionPage* page = openPage();
    QVERIFY(page && page->records());
    tap(page->findChild<QAbstractButton*>("filterChip2"));
    QCOMPARE(page->filter(), 2);
    // The count stays at 5 although two records are listed: it tells how many the server sent, not
    // how many pass the filter.
    QCOMPARE(text(page, "recordsCount"), fill("comm_records_count", {{"n", "5"}}));
    QCOMPARE(texts(page, "recordFrom"),
             (QStringList{fill("comm_from", {{"name", t("comm_user_prefix") + "7"}}), fill("comm_from", {{"name", "kelp"}})}));
    QVERIFY(h.screenshot("commission_gen2"));
    // No sample has generation 3, so this filter gives the empty text while the records themselves
    // are still held.
    tap(page->findChild<QAbstractButton*>("filterChip3"));
    QCOMPARE(text(page, "commissionEmpty"), t("comm_empty"));
    QCOMPARE(page->findChildren<QWidget*>("commissionRecord").size(), 0);
    // No request for a filter; the filter survives a reload.
    QCOMPARE(h.server.requests("GET", "/api/commissions").size(), 1);
    // Created before the tap, so the signal can't be missed.
    QSignalSpy settled(page, &CommissionPage::loadSettled);
    tap(page->reloadButton());
    QVERIFY(waitUntil([&] { return settled.count() == 1; }));
    QCOMPARE(page->filter(), 3);
    QCOMPARE(h.server.requests("GET", "/api/commissions").size(), 2);
  }

  void failedReadChangesNothing_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("summary") << "/api/commissions/summary";
    QTest::newRow("team") << "/api/team/me";
    QTest::newRow("records") << "/api/commissions";
  }
  void failedReadChangesNothing() {
    QFETCH(QString, path);
    CommissionPage* page = openPage();
    QVERIFY(page && page->summary());
    const QStringList before = {text(page, "commissionTotal"), text(page, "teamMeta"), text(page, "recordsCount"),
                                text(page, "genRate1")};
    // All three answers change, so a page that took over the two good ones would show it,
    // whichever path fails.
    fin->summary = QJsonObject{{"total", 99}, {"today", 1}};
    fin->team = QJsonObject{{"team_level", 5}, {"gen1_rate", 0.2}};
    fin->commissions = QJsonArray{};
    fin->failing.insert(path);
    QSignalSpy settled(page, &CommissionPage::loadSettled);
    // Reloads the way a pull on the list does, where filterKeepsCount() uses the button.
    await(page->list()->refresh());
    QVERIFY(waitUntil([&] { return settled.count() == 1; }));
    auto* box = page->findChild<FinanceErrorBox*>();
    QVERIFY(box);
    QCOMPARE(box->message(), "Service busy: " + path);
    QCOMPARE((QStringList{text(page, "commissionTotal"), text(page, "teamMeta"), text(page, "recordsCount"),
                          text(page, "genRate1")}),
             before);
    // The failure belongs in the error box alone; a notice as well would report it twice.
    QCOMPARE(h.notice(), QString());
    if (path == "/api/team/me") QVERIFY(h.screenshot("commission_error"));
  }

  void nothingLoadedYet() {
    fin->failing.insert("/api/team/me");
    // The records arrive 300 ms late, which keeps the page loading long enough for the spinner and
    // the disabled button to be checked.
    fin->delayMs.insert("/api/commissions", 300);
    CommissionPage* page = openPage(false);
    QVERIFY(page);
    QVERIFY(page->loading());
    QVERIFY(page->findChild<QWidget*>("commissionSpinner")->isVisible());
    QVERIFY(!page->reloadButton()->isEnabled());
    QVERIFY(waitUntil([&] { return !page->loading(); }));
    QVERIFY(page->reloadButton()->isEnabled());
    // Zeros and dashes; the gap is unknown, so "--" rather than the top level.
    QCOMPARE(text(page, "commissionTotal"), QString("0.00"));
    QCOMPARE(text(page, "genRate1"), QString("—"));
    QCOMPARE(text(page, "teamLevel"), QString("Lv0"));
    QCOMPARE(text(page, "teamMeta"), fill("comm_team_meta", {{"members", "0"}, {"holding", "0.00"}, {"gap", "--"}}));
    QCOMPARE(text(page, "commissionEmpty"), t("comm_empty"));
    QVERIFY(page->findChild<FinanceErrorBox*>());
  }

  void teamWithoutNextLevel() {
    // The answer names no next level and no gaps. That means the top level here, whereas no team
    // answer at all gives "--".
    fin->team = QJsonObject{{"team_level", 10}, {"member_count", 1200}, {"total_holding", 1500000},
                            {"gen1_rate", QJsonValue::Null}, {"gen2_rate", 0.066}};
    CommissionPage* page = openPage();
    QVERIFY(page && page->team());
    QCOMPARE(text(page, "teamMeta"),
             fill("comm_team_meta", {{"members", "1200"}, {"holding", "1500000.00"}, {"gap", t("comm_team_max")}}));
    // A null rate and a missing one, as for generation 3, both show a dash; 0.066 becomes "6.60%".
    QCOMPARE(text(page, "genRate1"), QString("—"));
    QCOMPARE(text(page, "genRate2"), QString("6.60%"));
    QCOMPARE(text(page, "genRate3"), QString("—"));
  }

  void fmtTimeIgnoresZone_data() {
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("shown");
    QTest::newRow("Z") << QJsonValue("2025-03-04T05:06:07Z") << "2025-03-04 05:06";
    QTest::newRow("fraction") << QJsonValue("2025-01-02T03:04:05.123Z") << "2025-01-02 03:04";
    // Converted to Tokyo time this would be 00:59 on the next day; the expected text keeps the
    // 23:59 as written.
    QTest::newRow("offset") << QJsonValue("2025-01-02T23:59:00+08:00") << "2025-01-02 23:59";
    // Has no time part, so the date is shown as it came.
    QTest::newRow("short") << QJsonValue("2025-01-02") << "2025-01-02";
    QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << "-";
    QTest::newRow("null") << QJsonValue(QJsonValue::Null) << "-";
    QTest::newRow("empty") << QJsonValue("") << "-";
  }
  void fmtTimeIgnoresZone() {
    QFETCH(QJsonValue, value);
    QFETCH(QString, shown);
    const QByteArray saved = qgetenv("TZ");
    QStringList seen;
    // One zone lies ahead of UTC and one behind it, so a conversion to local time would change the
    // text in at least one of them.
    for (const char* zone : {"Asia/Tokyo", "America/Los_Angeles"}) {
      qputenv("TZ", zone);
      // Makes the C library read the changed variable; without it the old zone could stay in
      // force.
      tzset();
      seen << CommissionPage::Testing::fmtTime(value);
    }
    // Restored before the comparison, because a failed one returns at once and would leave the
    // zone changed for the tests that follow.
    qputenv("TZ", saved);
    tzset();
    QCOMPARE(seen, (QStringList{shown, shown}));
  }

  void actionsOpenRoutes_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("screen");
    QTest::newRow("withdraw") << "withdrawAction" << "WithdrawPage";
    QTest::newRow("invite") << "inviteAction" << "InvitePage";
    QTest::newRow("team card") << "teamCard" << "TeamPage";
  }
  void actionsOpenRoutes() {
    QFETCH(QString, action);
    QFETCH(QString, screen);
    CommissionPage* page = openPage();
    QVERIFY(page);
    tap(page->findChild<QWidget*>(action));
    QWidget* top = nullptr;
    // The new screen may come a little later, so the wait goes on until there is a top screen
    // other than this page.
    QVERIFY(waitUntil([&] { return (top = h.app->topScreen()) && top != page; }));
    QCOMPARE(top->objectName(), screen);
  }
};

// The class is declared in this .cpp file, so the generated moc code is included below it.
QTEST_MAIN(TestCommissionPage)
#include "test_commission_page.moc"
