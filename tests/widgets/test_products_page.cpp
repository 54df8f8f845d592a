// The products screen and the purchase sheet against the fake custodial
// account: the product figures and estimates as tables, a card's texts, the
// loading states, the silent refreshes, the purchase with its exact body and
// idempotency key, the inviter check's branches (also a sheet closed during
// it), the refresh signals' order, the success dialog; screenshots in English
// and simplified Chinese.
#include "account_harness.h"
#include "core/refresh_signals.h"
#include "core/tr.h"
#include "fake_finance.h"
#include "frame/routes.h"
#include "ui/zr_dialog.h"
#include "ui/zr_screen_frame.h"
#include "pages/finance/finance_ui.h"
#include "testing/products_page_testing.h"
#include "ui/lazy_row_list.h"
#include "pages/finance/products_page.h"
#include "screen_host.h"
#include "ui/bottom_sheet.h"
#include "services/finance/finance_api.h"
#include "ui/toast.h"
#include "ui/zr_clamp_text.h"
#include "ui/zr_label.h"

#include <QAbstractButton>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTimer>
#include <QUuid>
#include <QtTest>

using namespace zr;
using namespace zr::test;

namespace {

// Turns JSON text into an object. Text that does not parse gives an empty object rather than a
// failure, so a slip in a literal shows up later as missing fields.
QJsonObject obj(const QString& text) { return QJsonDocument::fromJson(text.toUtf8()).object(); }

QString label(QWidget* root, const char* name) {
  if (auto* l = root->findChild<QLabel*>(QString::fromLatin1(name))) return l->text();
  if (auto* c = root->findChild<ZrClampText*>(QString::fromLatin1(name))) return c->text();
  return QStringLiteral("<none>");
}

// The product most tests start from. Its rate of 0.01 with a float of 0.2 gives 0.80%–1.20% a day
// and 24%–36% over 30 days, and its range of 100 to 50000 decides which typed amounts are
// accepted.
const char* kProduct = R"({"id": 11, "name": "Stable 30", "description": "Daily income", "return_method": "daily",
  "base_daily_rate": 0.01, "duration_days": 30, "rate_float_pct": 0.2, "min_amount": 100, "max_amount": 50000,
  "vip_level_req": null, "team_level_req": 2, "max_purchases": 2, "remaining_purchases": 1, "purchased_count": 1})";

}  // namespace

// Each test gets a fresh login and a fresh fake account from init(), opens the screen through
// openPage() and the sheet through openSheet(), then checks widgets, signals and the requests the
// fake server recorded.
class TestProductsPage : public QObject {
  Q_OBJECT

  AccountHarness h;
  // Made anew by init() for each test, and again in the middle of emptyAndFailed(). It works on
  // h.server, so cleanup() resets the server before letting go of it.
  std::unique_ptr<FakeFinanceAccount> fin;

  // Opens the full screen form and returns once its first load has settled, whether that load
  // succeeded or failed. Gives nullptr on a timeout, which callers check.
  ProductsPage* openPage() {
    auto* page = new ProductsPage(false);
    // The spy is connected before the page opens, so a load that settles early is still counted.
    QSignalSpy settled(page, &ProductsPage::loadSettled);
    (void)h.open(page);
    if (!waitUntil([&] { return settled.count() >= 1; })) return nullptr;
    return page;
  }
  // Counts the recorded GET requests for one path. init() clears the record after logging in, so
  // the count starts with the page's own requests.
  int reads(const char* path) const { return int(h.server.requests("GET", QString::fromLatin1(path)).size()); }

  // Taps the first card and waits for its sheet.
  PurchaseSheet* openSheet(ProductsPage* page, int card = 0) {
    // Only rows that are built have a widget, and other kinds of row are skipped, so the index
    // counts product cards and not list rows.
    QList<QWidget*> cards;
    for (int row : page->list()->builtRows())
      if (QWidget* w = page->list()->rowWidget(row); w && w->objectName() == "productCard") cards << w;
    if (cards.size() <= card) return nullptr;
    tap(cards[card]);
    // The sheet just opened (one closed before may not be gone yet).
    PurchaseSheet* sheet = nullptr;
    // The result of the wait is not needed: sheet stays null on a timeout. A sheet that is still
    // closing is passed over, which matters when a test opens a second one.
    waitUntil([&] {
      for (PurchaseSheet* s : h.app->findChildren<PurchaseSheet*>())
        if (BottomSheet::of(s) && !BottomSheet::of(s)->closing()) sheet = s;
      return sheet != nullptr;
    });
    if (sheet) {
      // The balance must have arrived before a test reads the available line. If it does not
      // settle in time, the sheet is still returned and the test's own checks decide.
      QSignalSpy balance(sheet, &PurchaseSheet::balanceSettled);
      waitUntil([&] { return balance.count() >= 1; });
      // Lets the opening animation finish, so that taps and screenshots meet the sheet at its
      // final place.
      QTest::qWait(BottomSheet::kAnimationMs + 50);
    }
    return sheet;
  }
  // Replaces the amount through real key events, so the field reacts as it does to a user,
  // including to characters that make the amount invalid.
  void type(PurchaseSheet* sheet, const QString& text) {
    sheet->amountField()->clear();
    QTest::keyClicks(sheet->amountField(), text);
  }
  // Replaces the server's answer to the inviter check. The answer and the delay are captured by
  // value because the handler runs long after this call has returned.
  void setInvite(const QJsonObject& answer, int delay = 0) {
    h.server.on("GET", "/api/invite/me", [answer, delay](const RecordedRequest&) {
      Answer a = Answer::json(answer);
      a.delayMs = delay;
      return a;
    });
  }

 private slots:
  // Global data: every test function runs once for each language, and one with its own table runs
  // every row in both.
  void initTestCase_data() {
    QTest::addColumn<QString>("lang");
    QTest::newRow("en") << "en";
    QTest::newRow("zh-CN") << "zh-CN";
  }
  void initTestCase() {
    QVERIFY(h.start());
    Routes::setLoggedInCheck([] { return AuthStore::instance().isLoggedIn(); });
  }
  // The order matters: the reset comes first, then the login, then the fake account on the same
  // server. The request record is cleared last so that nothing from the set-up counts in a test.
  void init() {
    QFETCH_GLOBAL(QString, lang);
    h.reset(lang);
    QVERIFY(logIn(h.server, "tok-a", 17));
    fin = std::make_unique<FakeFinanceAccount>(h.server);
    fin->account.insert("principal_balance", 5000);
    fin->products = QJsonArray{obj(kProduct)};
    // The default account already has an inviter, so a purchase goes through without the bind
    // dialog unless a test sets another answer.
    setInvite(QJsonObject{{"invite_code", "ZR8K2Q"}, {"inviter_id", 3}, {"can_bind", false}});
    h.server.clearRequests();
  }
  void cleanup() {
    h.finish();
    h.server.reset();  // answers still on their way find no account
    fin.reset();
  }

  // The daily range is the rate times one minus and one plus the float: 0.01 × 0.8 and 0.01 × 1.2
  // give 0.80%–1.20%. The expected return multiplies both ends by the days, here 30, for
  // 24.0%–36.0%.
  void rates_data() {
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("range");
    QTest::addColumn<QString>("expected");
    QTest::newRow("float 0.2") << R"({"base_daily_rate": 0.01, "duration_days": 30, "rate_float_pct": 0.2})"
                               << "0.80%–1.20%" << "24.0%–36.0%";
    // A float above 0.5 counts as 0.5, so 0.01 spreads to 0.005 and 0.015, and over 30 days to
    // 15.0%–45.0%. The float comes as text here, which must be read like a number.
    QTest::newRow("float 0.8 clamped") << R"({"base_daily_rate": 0.01, "duration_days": 30, "rate_float_pct": "0.8"})"
                                       << "0.50%–1.50%" << "15.0%–45.0%";
    QTest::newRow("no float") << R"({"base_daily_rate": 0.01, "duration_days": 30})" << "1.00%" << "30.0%";
    // Rate and days given as text still count, while a float that is no number is treated as
    // absent and leaves a single figure instead of a range.
    QTest::newRow("unreadable float") << R"({"base_daily_rate": "0.01", "duration_days": "30", "rate_float_pct": "x"})"
                                      << "1.00%" << "30.0%";
    // A negative float is ignored rather than turned round: 0.012 stays 1.20%, and 0.012 × 7 days
    // is 8.4%.
    QTest::newRow("negative float") << R"({"base_daily_rate": 0.012, "duration_days": 7, "rate_float_pct": -0.1})"
                                    << "1.20%" << "8.4%";
  }
  void rates() {
    QFETCH(QString, product);
    const QJsonObject p = obj(product);
    QTEST(_rateRange(p, FinanceApi::d(p.value("base_daily_rate"))), "range");
    QTEST(expectedReturnText(p), "expected");
  }

  // The income for one payout of 1000 at 0.01 a day, which is 10.00 for a day. The method decides
  // how many days a payout covers, and an empty expected income means that no estimate is shown.
  void estimates_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("days");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("income");
    QTest::newRow("expiry") << "expiry" << "30" << "1000" << "300.00";
    // 12.50 equals the income of the whole term divided by 24: 1000 × 0.01 × 30 / 24. The term
    // therefore counts in the hourly case.
    QTest::newRow("period_1h") << "period_1h" << "30" << "1000" << "12.50";
    // Seven days' income, 1000 × 0.01 × 7, whatever the term of 30 days is.
    QTest::newRow("period_7d") << "period_7d" << "30" << "1000" << "70.00";
    QTest::newRow("period_30d") << "period_30d" << "30" << "1000" << "300.00";
    QTest::newRow("daily") << "daily" << "30" << "1000" << "10.00";
    // A method that is not known falls back to one day's income, and spaces around the typed
    // amount are ignored.
    QTest::newRow("other method") << "weekly" << "30" << " 1000 " << "10.00";
    QTest::newRow("whole 30.0 text") << "expiry" << R"("30.0")" << "1000" << "300.00";
    // Without a whole number of days, expiry falls back to one day's income, 10.00 instead of
    // 300.00. The next row shows the same for 30.5, whereas the text "30.0" above counts as 30.
    QTest::newRow("days missing") << "expiry" << "" << "1000" << "10.00";
    QTest::newRow("days 30.5") << "expiry" << "30.5" << "1000" << "10.00";
    QTest::newRow("empty") << "daily" << "30" << "" << "";
    QTest::newRow("zero") << "daily" << "30" << "0.00" << "";
    QTest::newRow("negative") << "daily" << "30" << "-5" << "";
    QTest::newRow("letters") << "daily" << "30" << "abc" << "";
    // A usual number parser would read 1e3 as 1000. The estimate accepts plain decimals only, the
    // same rule the confirm button applies in invalidAmounts().
    QTest::newRow("exponent") << "daily" << "30" << "1e3" << "";
    QTest::newRow("comma") << "daily" << "30" << "12,5" << "";
  }
  void estimates() {
    QFETCH(QString, method);
    QFETCH(QString, days);
    QFETCH(QString, typed);
    QFETCH(QString, income);
    // The object is put together as text so that a row can give the days as a number, as quoted
    // text or not at all. The closing brace is added only after the optional field.
    QString text = QString(R"({"base_daily_rate": 0.01, "return_method": "%1")").arg(method);
    if (!days.isEmpty()) text += ", \"duration_days\": " + days;
    const QJsonObject p = obj(text + "}");
    QCOMPARE(_estimateText(p, typed),
             income.isEmpty() ? QString() : t("prod_estimate_one").replace("{amount}", income));
  }

  // With a float the estimate has two ends: 1000 × 0.008 = 8.00 and 1000 × 0.012 = 12.00. The
  // success dialog's income must show the same figures, and a single one when there is no float.
  void estimateWithFloat() {
    const QJsonObject p = obj(R"({"base_daily_rate": 0.01, "return_method": "daily", "rate_float_pct": 0.2})");
    QCOMPARE(_estimateText(p, "1000"), t("prod_estimate_range").replace("{min}", "8.00").replace("{max}", "12.00"));
    QCOMPARE(buySuccessIncome(p, 1000), QString("8.00 – 12.00"));
    QCOMPARE(buySuccessIncome(obj(R"({"base_daily_rate": 0.01, "return_method": "daily"})"), 1000), QString("10.00"));
  }

  // The bought amount is shown with at least two decimals, but further decimals the user typed are
  // kept and not rounded away. Missing or surplus zeros before the point are put right.
  void boughtAmount_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("whole") << "1000" << "1000.00";
    QTest::newRow("one decimal") << "12.5" << "12.50";
    QTest::newRow("three decimals") << "1000.125" << "1000.125";
    QTest::newRow("leading point") << ".5" << "0.50";
    QTest::newRow("trailing point") << "5." << "5.00";
    QTest::newRow("leading zeros") << "007.5" << "7.50";
    // Twenty significant digits are more than a double can hold, so this row passes only if the
    // text is formatted without going through a floating-point number.
    QTest::newRow("long") << "123456789012345678.25" << "123456789012345678.25";
  }
  void boughtAmount() {
    QFETCH(QString, typed);
    QTEST(boughtAmountText(typed), "shown");
  }

  // Two cards side by side cover both forms of each field: the first has a float, a team level and
  // a limit, the second has null or zero in their place and a VIP level instead.
  void cardTexts() {
    QJsonObject plain = obj(kProduct);
    plain.insert("id", 12);
    plain.insert("name", "Vault 180");
    // A default QJsonValue is JSON null, so the key stays in the product with a null value, as a
    // back-end may send it.
    plain.insert("description", QJsonValue());
    plain.insert("rate_float_pct", QJsonValue());
    plain.insert("vip_level_req", 3);
    plain.insert("team_level_req", QJsonValue());
    // A maximum of zero means no limit, so the second card has no limit chip at all.
    plain.insert("max_purchases", 0);
    plain.insert("return_method", "expiry");
    fin->products = QJsonArray{obj(kProduct), plain};
    ProductsPage* page = openPage();
    QVERIFY(page);
    // Both rows must be built before their widgets are used below.
    QCOMPARE(page->list()->builtRows(), (QList<int>{0, 1}));
    QWidget* first = page->list()->rowWidget(0);
    QWidget* second = page->list()->rowWidget(1);
    QCOMPARE(label(first, "productName"), QString("Stable 30"));
    // The method names are compared with fixed Chinese text, which must appear in the English run
    // too, unlike the translated texts around them.
    QCOMPARE(label(first, "methodTag"), QString("每日返还"));
    QCOMPARE(label(first, "productDescription"), QString("Daily income"));
    QCOMPARE(label(first, "rateValue"), QString("0.80%–1.20%"));
    QCOMPARE(label(first, "rateValueLabel"), t("prod_float_daily"));
    // A range is longer than a single rate, so it is set at 16 pixels where the second card's
    // single figure has 22.
    QCOMPARE(first->findChild<QLabel*>("rateValue")->font().pixelSize(), 16);
    QCOMPARE(label(first, "termValue"), "30 " + t("prod_days"));
    QCOMPARE(label(first, "returnValue"), QString("24.0%–36.0%"));
    QCOMPARE(label(first, "amountRange"), QString("100 ~ 50000 USDT"));
    QCOMPARE(label(first, "vipChip"), t("prod_no_vip"));
    QCOMPARE(label(first, "teamChip"), t("prod_team_req").replace("{n}", "2"));
    QCOMPARE(label(first, "limitChip"), t("prod_limit_times").replace("{n}", "2"));
    QCOMPARE(label(second, "productDescription"), QString("<none>"));
    QCOMPARE(label(second, "rateValue"), QString("1.00%"));
    QCOMPARE(label(second, "rateValueLabel"), t("prod_base_daily"));
    QCOMPARE(second->findChild<QLabel*>("rateValue")->font().pixelSize(), 22);
    QCOMPARE(label(second, "methodTag"), QString("到期一次性返还"));
    QCOMPARE(label(second, "vipChip"), QString("VIP3"));
    QCOMPARE(label(second, "teamChip"), t("prod_no_team"));
    QCOMPARE(label(second, "limitChip"), QString("<none>"));
    QVERIFY(h.screenshot("products"));
  }

  // A long description shows two lines and a long product name in the sheet
  // two lines, each time the last one ending in "…" (never a slice cut
  // through the middle of a line); short texts are shown whole.
  void longTextsEndInEllipsis() {
    QJsonObject p = obj(kProduct);
    // The sheet spans the window (1280 wide): the name is long enough to
    // need more than two lines even at that width.
    QString longName = "Stable income vault with a very long name";
    for (int i = 0; i < 6; ++i) longName += " that cannot fit on two lines of the sheet at all because it keeps going";
    QString longDescription;
    for (int i = 0; i < 12; ++i) longDescription += "Daily income paid to your principal account. ";
    p.insert("name", longName);
    p.insert("description", longDescription.trimmed());
    // The second product keeps its short description and serves as the counter-check that a text
    // which fits is not cut.
    fin->products = QJsonArray{p, obj(kProduct)};
    ProductsPage* page = openPage();
    QVERIFY(page);
    QWidget* card = page->list()->rowWidget(0);
    QVERIFY(card);
    auto* desc = card->findChild<ZrClampText*>("productDescription");
    QVERIFY(desc);
    // Whether a text is cut depends on its width, which is known only after the layout has run.
    QVERIFY(waitUntil([&] { return desc->width() > 0 && desc->isCut(); }));
    QStringList lines = desc->shownLines();
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines.last().endsWith(QStringLiteral("…")), qPrintable(lines.last()));
    QVERIFY(lines.first().startsWith("Daily income"));
    // Both lines are inside the card.
    QVERIFY(desc->height() >= desc->heightForWidth(desc->width()));
    // Maps the bottom edge of the text into the card's coordinates, so a description that hangs
    // out below the card fails even if the widget itself is tall enough.
    QVERIFY(desc->mapTo(card, QPoint(0, desc->heightForWidth(desc->width()))).y() <= card->height());
    auto* shortDesc = page->list()->rowWidget(1)->findChild<ZrClampText*>("productDescription");
    QVERIFY(shortDesc);
    QVERIFY(!shortDesc->isCut());
    QCOMPARE(shortDesc->shownLines(), QStringList{"Daily income"});
    QVERIFY(h.screenshot("products_long_texts"));
    PurchaseSheet* sheet = openSheet(page);
    QVERIFY(sheet);
    auto* name = sheet->findChild<ZrClampText*>("sheetProductName");
    QVERIFY(name);
    QCOMPARE(name->text(), longName);
    QVERIFY(waitUntil([&] { return name->width() > 0 && name->isCut(); }));
    lines = name->shownLines();
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines.last().endsWith(QStringLiteral("…")), qPrintable(lines.last()));
    QCOMPARE(lines.first().left(6), QString("Stable"));
    QVERIFY(h.screenshot("purchase_sheet_long_name"));
  }

  void loadingStates() {
    // The delay keeps the load running long enough to look at the state in between.
    fin->delayMs.insert("/api/products", 300);
    // openPage() cannot be used here, because it returns only after the load has settled and the
    // spinner has gone.
    auto* page = new ProductsPage(false);
    QSignalSpy settled(page, &ProductsPage::loadSettled);
    (void)h.open(page);
    QVERIFY(page->findChild<QWidget*>("productsSpinner")->isVisible());
    QVERIFY(waitUntil([&] { return settled.count() == 1; }));
    QVERIFY(!page->findChild<QWidget*>("productsSpinner")->isVisible());
    // A visible reload keeps the list.
    auto load = ProductsPage::Testing::load(*page);
    // The second load is still waiting for its delayed answer, so the page counts as loading while
    // the old card stays and no spinner covers it.
    QVERIFY(page->loading());
    QVERIFY(!page->findChild<QWidget*>("productsSpinner")->isVisible());
    QCOMPARE(page->list()->count(), 1);
    // A tick during a visible load starts nothing.
    ProductsPage::Testing::tick(*page);
    QVERIFY(waitUntil([&] { return settled.count() == 2; }));
    // Leaves a request wrongly started by the tick time to reach the server before the count. The
    // two expected reads are the opening one and the visible reload.
    QTest::qWait(50);
    QCOMPARE(reads("/api/products"), 2);
    QVERIFY(page->timer()->isActive());
    QCOMPARE(page->timer()->interval(), 45000);
    // A tick otherwise: one silent load.
    ProductsPage::Testing::tick(*page);
    // A silent load does not set the loading state, so the screen gives no sign of it.
    QVERIFY(!page->loading());
    QVERIFY(waitUntil([&] { return settled.count() == 3; }));
    QCOMPARE(reads("/api/products"), 3);
  }

  void emptyAndFailed() {
    fin->products = QJsonArray{};
    ProductsPage* page = openPage();
    QVERIFY(page);
    QCOMPARE(label(page, "productsEmpty"), t("prod_empty"));
    QVERIFY(!page->findChild<FinanceErrorBox*>());
    // Starts over inside one test by repeating the steps of init() in the same language, so the
    // failing page has no items from the empty one.
    h.finish();
    h.reset(L10n::instance().current());
    QVERIFY(logIn(h.server, "tok-a", 17));
    fin = std::make_unique<FakeFinanceAccount>(h.server);
    fin->failing.insert("/api/products");
    page = openPage();
    QVERIFY(page);
    auto* box = page->findChild<FinanceErrorBox*>();
    QVERIFY(box);
    QCOMPARE(box->message(), QString("Service busy: /api/products"));
    QVERIFY(!page->findChild<QLabel*>("productsEmpty"));
  }

  void silentLoads() {
    ProductsPage* page = openPage();
    QVERIFY(page);
    // Created after the page has opened, so the opening load is not counted and each step below
    // adds exactly one.
    QSignalSpy settled(page, &ProductsPage::loadSettled);
    // A failing silent load shows nothing and keeps the list.
    fin->failing.insert("/api/products");
    AppRefresh::instance().raise();
    QVERIFY(waitUntil([&] { return settled.count() == 1; }));
    // The error stays unset because the failing load was silent. The same failure in a visible
    // load sets it further down.
    QVERIFY(!page->error());
    QCOMPARE(page->items().size(), 1);
    // A failed visible load shows the error; a later successful silent
    // load replaces the list but leaves the error.
    auto visible = ProductsPage::Testing::load(*page);
    QVERIFY(waitUntil([&] { return settled.count() == 2; }));
    QVERIFY(page->error());
    fin->failing.clear();
    fin->products = QJsonArray{obj(kProduct), obj(kProduct)};
    AppRefresh::instance().raise();
    QVERIFY(waitUntil([&] { return settled.count() == 3; }));
    QCOMPARE(page->items().size(), 2);
    QVERIFY(page->error());
    // The opening load, the failed silent one, the failed visible one and the last silent one make
    // four reads.
    QCOMPARE(reads("/api/products"), 4);
    // Closed: the timer goes with the screen.
    QPointer<QTimer> timer = page->timer();
    // The QPointer becomes null only when the timer is destroyed, so this proves more than a
    // stopped timer would.
    popScreen(page);
    QVERIFY(waitUntil([&] { return !timer; }));
  }

  void purchase() {
    ProductsPage* page = openPage();
    QVERIFY(page);
    PurchaseSheet* sheet = openSheet(page);
    QVERIFY(sheet);
    QCOMPARE(label(sheet, "detailLine"), t("prod_detail_line")
                                             .replace("{rate}", "1.00")
                                             .replace("{days}", "30")
                                             .replace("{method}", "每日返还"));
    QCOMPARE(label(sheet, "rangeLine"), t("prod_range_line")
                                            .replace("{min}", "100")
                                            .replace("{max}", "50000")
                                            .replace("{vip}", "")
                                            .replace("{team}", t("prod_need_team").replace("{n}", "2")));
    QCOMPARE(label(sheet, "availableLine"), t("prod_available").replace("{amount}", "5000.00"));
    QCOMPARE(label(sheet, "limitLine"), t("prod_limit_detail").replace("{n}", "2").replace("{used}", "1"));
    // The estimate line stays hidden until a valid amount is typed.
    QVERIFY(!sheet->findChild<QLabel*>("estimateLine")->isVisible());
    // The spaces are typed on purpose: the estimate must ignore them and the request below must
    // carry "1000" without them.
    type(sheet, " 1000 ");
    QCOMPARE(label(sheet, "estimateLine"), t("prod_estimate_range").replace("{min}", "8.00").replace("{max}", "12.00"));
    QVERIFY(h.screenshot("purchase_sheet"));

    // Both signals write into one list, which shows their order. Two separate spies would give
    // only the counts.
    QStringList order;
    auto a = connect(&WalletRefresh::instance(), &WalletRefresh::changed, [&] { order << "wallet"; });
    auto b = connect(&AppRefresh::instance(), &AppRefresh::changed, [&] { order << "app"; });
    QSignalSpy shown(page, &ProductsPage::buySuccessShown);
    tap(sheet->confirmButton());
    QVERIFY(waitUntil([&] { return shown.count() == 1; }));
    // The lambdas refer to the local list while the two signal objects outlive this test, so the
    // connections must end before the list does.
    disconnect(a);
    disconnect(b);
    QCOMPARE(order, (QStringList{"wallet", "app"}));
    const QList<RecordedRequest> posts = h.server.requests("POST", "/api/orders");
    QCOMPARE(posts.size(), 1);
    // The body is compared byte by byte, so the order of the fields, the amount as text rather
    // than as a number, and the absence of further fields are all fixed.
    QCOMPARE(posts[0].body, QByteArray(R"({"product_id":11,"amount":"1000","idempotency_key":")") +
                                sheet->idemKey().toUtf8() + "\"}");
    QVERIFY(!QUuid::fromString(sheet->idemKey()).isNull());
    // The key must be a random UUID, that is version 4, and not merely a readable one.
    QCOMPARE(QUuid::fromString(sheet->idemKey()).version(), QUuid::Random);
    ZrDialog* dialog = waitDialog(page, "buySuccessDialog");
    QVERIFY(dialog);
    QCOMPARE(label(dialog, "buyOkBody"),
             t("prod_buy_ok_body").replace("{name}", "Stable 30").replace("{amount}", "1000.00"));
    QCOMPARE(label(dialog, "buyOkExpected"), QString("8.00 – 12.00 USDT"));
    QVERIFY(h.screenshot("purchase_success"));
    tap(dialog->findChild<QAbstractButton*>("buyOkButton"));
    QVERIFY(waitUntil([&] { return !page->findChild<ZrDialog*>("buySuccessDialog"); }));
    // Visible reload after the purchase, silent one from AppRefresh.
    QVERIFY(waitUntil([&] { return reads("/api/products") == 3; }));
    QCOMPARE(fin->orders.size(), 1);
    // The fake account really books the order: 5000 less 1000 leaves 4000.
    QCOMPARE(fin->account.value("principal_balance").toDouble(), 4000.0);
  }

  // The same kinds of text that give no estimate must also stop the purchase.
  void invalidAmounts_data() {
    QTest::addColumn<QString>("typed");
    QTest::newRow("empty") << "";
    QTest::newRow("zero") << "0";
    QTest::newRow("negative") << "-5";
    QTest::newRow("letters") << "abc";
    QTest::newRow("exponent") << "1e3";
    QTest::newRow("comma") << "12,5";
  }
  void invalidAmounts() {
    QFETCH(QString, typed);
    ProductsPage* page = openPage();
    QVERIFY(page);
    PurchaseSheet* sheet = openSheet(page);
    QVERIFY(sheet);
    type(sheet, typed);
    QVERIFY(sheet->estimate().isEmpty());
    tap(sheet->confirmButton());
    // The message at the field is fixed Chinese text in both languages, while the notice beside it
    // is translated.
    QCOMPARE(label(sheet, "amountError"), QString("请输入有效金额"));
    QCOMPARE(h.notice(), t("prod_err_amount"));
    // Gives a request that should not exist time to arrive. Neither the order nor the inviter
    // check may be sent, so the amount is checked before both.
    QTest::qWait(100);
    QCOMPARE(h.server.requests("POST", "/api/orders").size(), 0);
    QCOMPARE(h.server.requests("GET", "/api/invite/me").size(), 0);
    // The next change of the text clears the message.
    QTest::keyClicks(sheet->amountField(), "5");
    QVERIFY(!sheet->error());
  }

  // The dialog appears only when there is no inviter and binding is possible. With an inviter,
  // can_bind no longer matters, and a failed check does not hold up the purchase.
  void inviteBranches_data() {
    QTest::addColumn<QString>("invite");
    QTest::addColumn<int>("answer");  // 0 no dialog, 1 bind now, 2 buy directly, 3 dismissed
    QTest::addColumn<bool>("sends");
    QTest::newRow("has inviter") << R"({"invite_code": "A1", "inviter_id": 3, "can_bind": true})" << 0 << true;
    QTest::newRow("cannot bind") << R"({"invite_code": "A1", "can_bind": false})" << 0 << true;
    QTest::newRow("bind now") << R"({"invite_code": "A1", "can_bind": true})" << 1 << false;
    QTest::newRow("buy directly") << R"({"invite_code": "A1", "can_bind": true})" << 2 << true;
    QTest::newRow("dismissed") << R"({"invite_code": "A1", "can_bind": true})" << 3 << false;
    QTest::newRow("check refused") << "500" << 0 << true;
  }
  void inviteBranches() {
    QFETCH(QString, invite);
    QFETCH(int, answer);
    QFETCH(bool, sends);
    // "500" is a mark for this table and not an invite object: the server then answers the check
    // with an error status.
    if (invite == "500")
      h.server.on("GET", "/api/invite/me", Answer::json(QJsonObject{{"detail", "Service busy"}}, 500));
    else
      setInvite(obj(invite));
    ProductsPage* page = openPage();
    QVERIFY(page);
    PurchaseSheet* sheet = openSheet(page);
    QVERIFY(sheet);
    type(sheet, "500");
    QSignalSpy settled(sheet, &PurchaseSheet::submitSettled);
    tap(sheet->confirmButton());
    if (answer != 0) {
      ZrDialog* dialog = waitDialog(sheet, "prebuyDialog");
      QVERIFY(dialog);
      if (answer == 1 && QTest::currentDataTag() == QByteArray("bind now")) QVERIFY(h.screenshot("purchase_invite"));
      if (answer == 1) tap(dialog->findChild<QAbstractButton*>("goBind"));
      if (answer == 2) tap(dialog->findChild<QAbstractButton*>("continueBuy"));
      if (answer == 3) dialog->reject();
    }
    if (sends) {
      QVERIFY(waitUntil([&] { return h.server.requests("POST", "/api/orders").size() == 1; }));
    } else {
      // When nothing is sent, the submit must still settle and leave the sheet open, with the
      // amount kept and the button ready for another try.
      QVERIFY(waitUntil([&] { return settled.count() == 1; }));
      QCOMPARE(h.server.requests("POST", "/api/orders").size(), 0);
      QVERIFY(sheet->confirmButton()->isEnabled());
      QVERIFY(!sheet->submitting());
      QCOMPARE(sheet->amountField()->text(), QString("500"));
      QVERIFY(BottomSheet::of(sheet));
    }
  }

  void closedDuringInviterCheckSendsNothing() {
    // The 400 ms delay leaves room to close the sheet between the check and the purchase.
    setInvite(QJsonObject{{"invite_code", "A1"}, {"can_bind", false}}, 400);
    ProductsPage* page = openPage();
    QVERIFY(page);
    // The sheet may be destroyed once it is closed, so it is held by a pointer that becomes null
    // with it.
    QPointer<PurchaseSheet> sheet = openSheet(page);
    QVERIFY(sheet);
    type(sheet, "500");
    tap(sheet->confirmButton());
    // Waiting for the request to arrive makes sure that the sheet closes during the check and not
    // before it.
    QVERIFY(waitUntil([&] { return h.server.requests("GET", "/api/invite/me").size() == 1; }));
    BottomSheet::close(sheet);
    // Longer than the 400 ms delay, so the answer has come and an order would have been sent by
    // now.
    QTest::qWait(700);
    QCOMPARE(h.server.requests("POST", "/api/orders").size(), 0);
    QVERIFY(!page->findChild<ZrDialog*>("buySuccessDialog"));
  }

  // The counterpart to the test above: once the order is on its way, closing the sheet does not
  // undo it. The refresh signals must still come, in the same order, but no success dialog.
  void closedDuringPurchaseStillRaises() {
    fin->delayMs.insert("/api/orders", 400);
    ProductsPage* page = openPage();
    QVERIFY(page);
    PurchaseSheet* sheet = openSheet(page);
    QVERIFY(sheet);
    type(sheet, "500");
    QStringList order;
    auto a = connect(&WalletRefresh::instance(), &WalletRefresh::changed, [&] { order << "wallet"; });
    auto b = connect(&AppRefresh::instance(), &AppRefresh::changed, [&] { order << "app"; });
    tap(sheet->confirmButton());
    QVERIFY(waitUntil([&] { return h.server.requests("POST", "/api/orders").size() == 1; }));
    BottomSheet::close(sheet);
    QVERIFY(waitUntil([&] { return order.size() == 2; }));
    disconnect(a);
    disconnect(b);
    QCOMPARE(order, (QStringList{"wallet", "app"}));
    QTest::qWait(200);
    QVERIFY(!page->findChild<ZrDialog*>("buySuccessDialog"));
  }

  // The key belongs to one opening of the sheet and not to one attempt, so a retry can be
  // recognised as the same purchase even after the amount has changed.
  void sameKeyForEveryAttempt() {
    ProductsPage* page = openPage();
    QVERIFY(page);
    PurchaseSheet* sheet = openSheet(page);
    QVERIFY(sheet);
    // Refused twice: above the maximum, then a busy back-end.
    type(sheet, "60000");
    QSignalSpy settled(sheet, &PurchaseSheet::submitSettled);
    tap(sheet->confirmButton());
    QVERIFY(waitUntil([&] { return settled.count() == 1; }));
    QCOMPARE(label(sheet, "amountError"), QString("Above the maximum amount"));
    QVERIFY(h.screenshot("purchase_refused"));
    type(sheet, "700");
    fin->failing.insert("/api/orders");
    tap(sheet->confirmButton());
    QVERIFY(waitUntil([&] { return settled.count() == 2; }));
    QCOMPARE(label(sheet, "amountError"), QString("Service busy: /api/orders"));
    fin->failing.clear();
    tap(sheet->confirmButton());
    QVERIFY(waitUntil([&] { return fin->orders.size() == 1; }));
    const QString key = sheet->idemKey();
    // The fake records each attempt in purchases, refused ones included, but only the accepted one
    // in orders.
    QCOMPARE(fin->purchases.size(), 3);
    for (const QJsonObject& body : fin->purchases) QCOMPARE(body.value("idempotency_key").toString(), key);
    ZrDialog* dialog = waitDialog(page, "buySuccessDialog");
    QVERIFY(dialog);
    dialog->reject();
    QVERIFY(waitUntil([&] { return !page->findChild<ZrDialog*>("buySuccessDialog"); }));
    // A new opening makes a new key.
    QVERIFY(waitUntil([&] { return !page->loading(); }));
    PurchaseSheet* again = openSheet(page);
    QVERIFY(again);
    QVERIFY(again->idemKey() != key);
  }

  void networkFailureToasts() {
    ProductsPage* page = openPage();
    QVERIFY(page);
    PurchaseSheet* sheet = openSheet(page);
    QVERIFY(sheet);
    type(sheet, "500");
    // The server drops the connection without an answer, unlike the error answers above, which
    // carry a message.
    h.server.on("POST", "/api/orders", [](const RecordedRequest&) {
      Answer a;
      a.drop = true;
      return a;
    });
    QSignalSpy settled(sheet, &PurchaseSheet::submitSettled);
    tap(sheet->confirmButton());
    QVERIFY(waitUntil([&] { return settled.count() == 1; }, 15000));
    QCOMPARE(h.notice(), t("net_error_retry"));
    // Without a message from the server, the failure is reported as a notice and not at the field,
    // and the button can be used again at once.
    QVERIFY(!sheet->error());
    QVERIFY(sheet->confirmButton()->isEnabled());
  }

  // Only the number 0 closes the purchase. The text "0" does not count as reached, although other
  // fields accept numbers given as text.
  void limitReached_data() {
    QTest::addColumn<QJsonValue>("remaining");
    QTest::addColumn<bool>("reached");
    QTest::newRow("number 0") << QJsonValue(0) << true;
    QTest::newRow("text 0") << QJsonValue("0") << false;
    QTest::newRow("number 1") << QJsonValue(1) << false;
  }
  void limitReached() {
    QFETCH(QJsonValue, remaining);
    QFETCH(bool, reached);
    QJsonObject p = obj(kProduct);
    p.insert("remaining_purchases", remaining);
    fin->products = QJsonArray{p};
    ProductsPage* page = openPage();
    QVERIFY(page);
    PurchaseSheet* sheet = openSheet(page);
    QVERIFY(sheet);
    QCOMPARE(PurchaseSheet::Testing::limitReached(*sheet), reached);
    QCOMPARE(sheet->confirmButton()->isEnabled(), !reached);
    QCOMPARE(sheet->confirmButton()->text(), reached ? t("prod_limit_reached") : t("prod_confirm_buy"));
    auto* limit = sheet->findChild<ZrLabel*>("limitLine");
    // The limit line changes colour with the state: one colour when no purchase is left and
    // another while some remain.
    QCOMPARE(limit->palette().color(QPalette::WindowText), QColor::fromRgba(reached ? 0xFFFF6363 : 0xFFF2CA50));
    if (reached) QVERIFY(h.screenshot("purchase_limit"));
  }

  void embeddedForms() {
    QWidget* embedded = Routes::build("ProductsPage", QVariantMap{{"embedded", true}});
    auto* page = qobject_cast<ProductsPage*>(embedded);
    QVERIFY(page && page->embedded());
    QVERIFY(!page->findChild<QWidget*>("appBar"));
    // The embedded form was built without being opened on a screen, so the test deletes it itself.
    delete embedded;
    (void)h.open(QStringLiteral("/products"));
    ProductsPage* full = nullptr;
    // The assignment inside the condition is intended: it keeps the page that was found, and the
    // wait goes on while it is null.
    QVERIFY(waitUntil([&] { return (full = h.top<ProductsPage>()); }));
    QVERIFY(!full->embedded());
    QCOMPARE(label(full, "appBarTitle"), t("prod_title"));
  }
};

// Supplies main() with an application object, which the widgets need. The generated moc file is
// included after it because the test class with its Q_OBJECT lives in this source file and not in
// a header.
QTEST_MAIN(TestProductsPage)
#include "test_products_page.moc"
