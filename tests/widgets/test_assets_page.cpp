// The assets screen against the fake custodial account: placeholders before
// any answer, the sums and texts of given answers, failed reads keeping
// earlier values, the recent commissions, copying, the reload signals and the
// conversion's reload; screenshots in English and simplified Chinese.
#include "account_harness.h"
#include "core/refresh_signals.h"
#include "core/tr.h"
#include "fake_finance.h"
#include "frame/routes.h"
#include "pages/finance/assets_page.h"
#include "pages/finance/convert_sheet.h"
#include "ui/bottom_sheet.h"
#include "screen_host.h"
#include "ui/navigator.h"
#include "ui/toast.h"
#include "ui/zr_text_box.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

using namespace zr;
using namespace zr::test;

namespace {

QString text(QWidget* root, const char* name) {
  auto* l = root->findChild<QLabel*>(QString::fromLatin1(name));
  if (l) return l->text();
  auto* b = root->findChild<ZrTextBox*>(QString::fromLatin1(name));
  return b ? b->text() : QStringLiteral("<none>");
}

}  // namespace

// fin works on the server inside h and is declared after it, so it is destroyed first. The helpers
// stand outside the private slots because Qt Test runs each private slot as a test.
class TestAssetsPage : public QObject {
  Q_OBJECT

  AccountHarness h;
  std::unique_ptr<FakeFinanceAccount> fin;

  // With wait set, returns once a round of reads has settled and the invite code is known. The spy
  // is attached after the page opens, so it relies on the answers coming later through the event
  // loop. The result of waitUntil() is not passed on: after a timeout the caller's own comparisons
  // decide. Without wait, the page comes back still showing its placeholders.
  AssetsPage* openPage(bool wait = true) {
    (void)h.open(new AssetsPage);
    auto* page = h.top<AssetsPage>();
    if (page && wait) {
      QSignalSpy settled(page, &AssetsPage::loadSettled);
      waitUntil([&] { return settled.count() >= 1 && page->inviteCode(); });
    }
    return page;
  }

  // Counts the GETs on one path since init() cleared the log, so the page's first load is
  // included.
  int reads(const char* path) const { return int(h.server.requests("GET", QString::fromLatin1(path)).size()); }

 private slots:
  void initTestCase_data() {
    QTest::addColumn<QString>("lang");
    QTest::newRow("en") << "en";
    QTest::newRow("zh-CN") << "zh-CN";
  }
  void initTestCase() {
    QVERIFY(h.start());
    // Set once for the whole run; it asks AuthStore on each call, and init() has logged in by the
    // time a test opens a route.
    Routes::setLoggedInCheck([] { return AuthStore::instance().isLoggedIn(); });
  }
  void init() {
    QFETCH_GLOBAL(QString, lang);
    h.reset(lang);
    QVERIFY(logIn(h.server, "tok-a", 17));
    fin = std::make_unique<FakeFinanceAccount>(h.server);
    // Drops the login request from the log, so the counts given by reads() start from zero.
    h.server.clearRequests();
  }
  void cleanup() {
    h.finish();
    // Requests still on their way must not reach the fake account's routes
    // once it is gone.
    h.server.reset();
    fin.reset();
  }

  void beforeAnyAnswer() {
    // Holding back each answer for 400 ms leaves time to read the placeholders below before the
    // first value arrives.
    for (const char* p : {"/api/deposit/account", "/api/vip/me", "/api/team/me", "/api/commissions/summary",
                          "/api/commissions", "/api/invite/me"})
      fin->delayMs.insert(p, 400);
    AssetsPage* page = openPage(false);
    QVERIFY(page);
    for (const char* name : {"totalValue", "totalCommission", "todayCommission", "inviteesValue", "todayMetric",
                             "teamLevelMetric"})
      QCOMPARE(text(page, name), QString("--"));
    QCOMPARE(text(page, "figuresLine"),
             t("assets_available") + "--  •  " + t("assets_holding") + "--  •  " + t("assets_pending") + "--");
    QCOMPARE(text(page, "vipSubtitle"), t("assets_loading"));
    QCOMPARE(text(page, "teamSubtitle"), t("assets_loading"));
    QCOMPARE(text(page, "inviteCode"), t("assets_loading"));
    QCOMPARE(text(page, "teamTag"), t("assets_team"));
    QCOMPARE(text(page, "noCommission"), t("assets_no_commission"));
    QVERIFY(!page->findChild<QAbstractButton*>("copyInviteButton")->isEnabled());
    // Lets the delayed answers come in before the test ends, and shows that six separate reads
    // settle with a single signal.
    QSignalSpy settled(page, &AssetsPage::loadSettled);
    QVERIFY(waitUntil([&] { return settled.count() == 1; }));
  }

  void givenAnswers() {
    // Five commissions go in but only the first two are expected on the page. The second lacks the
    // name, generation and period, so it must fall back to the user prefix with the buyer's id 17
    // and to "-". Its rate and amount are strings: "0.05" has to show as 5.00 and "1.2" as +1.20,
    // just as numbers would.
    QJsonArray five;
    five.append(QJsonObject{{"gen", 1}, {"buyer_username", "luna"}, {"order_id", 501}, {"period_no", 3},
                            {"rate", 0.1}, {"amount", 3.605}});
    five.append(QJsonObject{{"buyer_id", 17}, {"order_id", 502}, {"rate", "0.05"}, {"amount", "1.2"}});
    for (int n = 0; n < 3; ++n) five.append(QJsonObject{{"gen", 3}, {"buyer_id", 90 + n}, {"amount", 1}});
    fin->commissions = five;
    AssetsPage* page = openPage();
    // The total is available plus holding plus pending: 1336.92 + 3200.00 + 3.15 = 4540.07.
    QCOMPARE(text(page, "totalValue"), QString("4540.07"));
    QCOMPARE(text(page, "figuresLine"), t("assets_available") + "1336.92  •  " + t("assets_holding") + "3200.00  •  " +
                                            t("assets_pending") + "3.15");
    QCOMPARE(text(page, "vipTitle"), t("assets_vip_level").replace("{n}", "2"));
    QCOMPARE(text(page, "vipSubtitle"), t("vip_to_next").replace("{n}", "3") + " 1800 USDT");
    QCOMPARE(text(page, "teamTitle"), t("assets_team_level").replace("{n}", "2"));
    QCOMPARE(text(page, "teamTag"), t("assets_team_level").replace("{n}", "2"));
    QCOMPARE(text(page, "teamSubtitle"), t("team_to_next")
                                             .replace("{next}", "3")
                                             .replace("{member_gap}", "6")
                                             .replace("{holding_gap}", "18000"));
    QCOMPARE(text(page, "totalCommission"), QString("412.38"));
    QCOMPARE(text(page, "todayCommission"), QString("+6.25"));
    QCOMPARE(text(page, "todayMetric"), QString("+6.25"));
    QCOMPARE(text(page, "inviteesValue"), t("assets_people").replace("{n}", "14"));
    QCOMPARE(text(page, "teamLevelMetric"), QString("Lv2 (10.0%)"));
    QCOMPARE(text(page, "inviteCode"), QString("ZR8K2Q"));
    QCOMPARE(text(page, "inviteCodeBox"), QString("ZR8K2Q"));
    QCOMPARE(text(page, "userId"), QString("ID: 17"));
    QStringList titles, subs, amounts;
    for (QLabel* l : page->findChildren<QLabel*>("commissionTitle")) titles << l->text();
    for (QLabel* l : page->findChildren<QLabel*>("commissionSub")) subs << l->text();
    for (QLabel* l : page->findChildren<QLabel*>("commissionAmount")) amounts << l->text();
    // Comparing whole lists checks the order and the number of rows as well as their texts.
    QCOMPARE(titles, (QStringList{t("assets_commission_from").replace("{name}", "luna").replace("{gen}", "1"),
                                  t("assets_commission_from")
                                      .replace("{name}", t("assets_user_prefix") + "17")
                                      .replace("{gen}", "-")}));
    QCOMPARE(subs, (QStringList{t("assets_commission_sub").replace("{order}", "501").replace("{period}", "3").replace("{rate}", "10.00"),
                                t("assets_commission_sub").replace("{order}", "502").replace("{period}", "-").replace("{rate}", "5.00")}));
    // Amounts get a sign and two decimals; 3.605 is rounded to 3.61.
    QCOMPARE(amounts, (QStringList{"+3.61", "+1.20"}));
    h.app->resize(720, 1500);
    QVERIFY(h.screenshot("assets"));
    h.app->resize(1280, 800);
  }

  // Levels at the top, and a team without a first-generation rate.
  void maxLevels() {
    // The VIP answer still names a next level of 6, yet level 5 must read as the top. The team
    // answer has no next level and no rate, so its subtitle says the same and the metric drops the
    // bracketed percentage, "Lv2" instead of "Lv2 (10.0%)".
    fin->vip = QJsonObject{{"vip_level", 5}, {"effective_holding", 10}, {"next_level", 6}};
    fin->team = QJsonObject{{"team_level", 2}, {"member_count", 3}};
    AssetsPage* page = openPage();
    QCOMPARE(text(page, "vipSubtitle"), t("vip_max_level"));
    QCOMPARE(text(page, "teamSubtitle"), t("team_max_level"));
    QCOMPARE(text(page, "teamLevelMetric"), QString("Lv2"));
  }

  // With the VIP read failing the total leaves the holding out.
  void vipReadFails() {
    fin->failing.insert("/api/vip/me");
    AssetsPage* page = openPage();
    // 1336.92 + 3.15 = 1340.07: the unknown holding adds nothing to the sum, while its own figure
    // stays "--" so that it does not pass for a zero.
    QCOMPARE(text(page, "totalValue"), QString("1340.07"));
    QVERIFY(text(page, "figuresLine").contains(t("assets_holding") + "--"));
    QCOMPARE(text(page, "vipSubtitle"), t("assets_loading"));
  }

  // A reload on WalletRefresh or AppRefresh: a failed read keeps its value,
  // the others take theirs.
  void laterFailureKeepsValue_data() {
    QTest::addColumn<bool>("appRefresh");
    QTest::newRow("WalletRefresh") << false;
    QTest::newRow("AppRefresh") << true;
  }
  void laterFailureKeepsValue() {
    QFETCH(bool, appRefresh);
    AssetsPage* page = openPage();
    QCOMPARE(text(page, "totalValue"), QString("4540.07"));
    // Changed only after the first load, so the page already has an available sum to keep when
    // this read fails.
    fin->failing.insert("/api/deposit/account");
    fin->team.insert("team_level", 3);
    fin->vip.insert("effective_holding", 100);
    QSignalSpy settled(page, &AssetsPage::loadSettled);
    if (appRefresh)
      AppRefresh::instance().raise();
    else
      WalletRefresh::instance().raise();
    // The round settles, once, even though one of its reads fails.
    QVERIFY(waitUntil([&] { return settled.count() == 1; }));
    // Old and new values mix: the kept 1336.92 and 3.15 plus the new holding of 100 make 1440.07.
    QCOMPARE(text(page, "totalValue"), QString("1440.07"));
    QVERIFY(text(page, "figuresLine").startsWith(t("assets_available") + "1336.92"));
    QCOMPARE(text(page, "teamTag"), t("assets_team_level").replace("{n}", "3"));
    // The invite code was read by the first load only; a reload does not ask for it again.
    QCOMPARE(reads("/api/invite/me"), 1);
  }

  void copyInvite() {
    AssetsPage* page = openPage();
    // Puts a known other text on the clipboard first, so a code left there by an earlier row
    // cannot make the test pass.
    QGuiApplication::clipboard()->setText("x");
    tap(page->findChild<QWidget*>("inviteRow"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("ZR8K2Q"));
    QCOMPARE(h.notice(), t("assets_invite_copied"));
    const ZrToast* shown = ZrToast::shownIn(h.app.get()).last();
    QCOMPARE(shown->background(), QColor::fromRgba(0xFF32353C));
    QCOMPARE(shown->durationMs(), 1000);
  }

  // The conversion sheet gets the income; only a conversion reloads.
  void conversion_data() {
    QTest::addColumn<bool>("convert");
    QTest::newRow("converted") << true;
    QTest::newRow("closed") << false;
  }
  void conversion() {
    QFETCH(bool, convert);
    AssetsPage* page = openPage();
    const int before = reads("/api/deposit/account");
    tap(page->findChild<QAbstractButton*>("convertButton"));
    ConvertSheet* sheet = nullptr;
    QVERIFY(waitUntil([&] { return (sheet = h.app->findChild<ConvertSheet*>()) != nullptr; }));
    QCOMPARE(sheet->incomeBalance(), 86.42);
    QVERIFY(BottomSheet::of(sheet));
    // Attached after the first load has settled, so a count of 1 can only come from the reload
    // that follows the conversion.
    QSignalSpy settled(page, &AssetsPage::loadSettled);
    if (convert) {
      QTest::keyClicks(sheet->amountField(), "60");
      // One button does both steps: the first press asks for a quote, and the second, once the
      // quote is there, converts. 60 stays within the income of 86.42.
      sheet->actionButton()->click();
      QVERIFY(waitUntil([&] { return sheet->quote().has_value(); }));
      sheet->actionButton()->click();
      QVERIFY(waitUntil([&] { return settled.count() == 1; }));
      QCOMPARE(reads("/api/deposit/account"), before + 1);
      // The count taken on the deposit path serves here too, since each load reads both paths
      // once.
      QCOMPARE(reads("/api/vip/me"), before + 1);
    } else {
      sheet->findChild<QAbstractButton*>("convertClose")->click();
      // Waits past the closing animation, so a reload started by the closing sheet would show in
      // the count.
      QTest::qWait(BottomSheet::kAnimationMs + 100);
      QCOMPARE(reads("/api/deposit/account"), before);
    }
  }

  void actionsOpenRoutes_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("route");
    QTest::newRow("deposit") << "depositButton" << "/deposit";
    QTest::newRow("wallet matrix") << "walletMatrixButton" << "/wallet-matrix";
    QTest::newRow("withdraw") << "withdrawButton" << "/withdraw";
  }
  void actionsOpenRoutes() {
    QFETCH(QString, button);
    QFETCH(QString, route);
    AssetsPage* page = openPage();
    tap(page->findChild<QAbstractButton*>(button));
    QWidget* top = nullptr;
    // The new screen takes the place of the page as topScreen() after the tap, and its routeName
    // property tells which route was opened.
    QVERIFY(waitUntil([&] { return (top = h.app->topScreen()) != page; }));
    QCOMPARE(top->property("routeName").toString(), route);
  }
};

QTEST_MAIN(TestAssetsPage)
#include "test_assets_page.moc"
