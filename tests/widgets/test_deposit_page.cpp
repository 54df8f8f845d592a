// The deposit screen against the fake custodial account: the route argument,
// overlapping loads, the record poll and its announcement, the claim and its
// notices, the exact minimum, the QR code, the explorer link, wallet pay and
// the record rows; screenshots in English and simplified Chinese.
#include "account_harness.h"
#include "core/refresh_signals.h"
#include "core/tr.h"
#include "fake_finance.h"
#include "fake_plugins.h"
#include "frame/routes.h"
#include "ui/zr_dialog.h"
#include "pages/finance/deposit_page.h"
#include "literal_glyphs.h"
#include "qr_decode.h"
#include "screen_host.h"
#include "testing/deposit_page_testing.h"
#include "ui/navigator.h"
#include "ui/toast.h"
#include "ui/zr_label.h"
#include "ui/zr_text_box.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QtTest>

using namespace zr;
using namespace zr::test;

namespace {

QString labelText(QWidget* root, const char* name) {
  auto* l = root->findChild<QLabel*>(QString::fromLatin1(name));
  return l ? l->text() : QStringLiteral("<none>");
}

// The texts of all labels with this name in the order of the widget tree, which the row tests use
// to match texts to records.
QStringList labelTexts(QWidget* root, const char* name) {
  QStringList out;
  for (QLabel* l : root->findChildren<QLabel*>(QString::fromLatin1(name))) out << l->text();
  return out;
}

}  // namespace

// Each test opens a real page in the harness window against a fresh fake account. Some steps go
// through DepositPage::Testing, which reaches network switches, loads and claims without the
// matching widget.
class TestDepositPage : public QObject {
  Q_OBJECT

  AccountHarness h;
  std::unique_ptr<FakeFinanceAccount> fin;

  // Opens a page and returns once its first load is over. The default poll interval is ten
  // minutes, so no poll disturbs a test that does not ask for one; the poll tests pass 150 ms.
  DepositPage* openPage(int pollMs = 600000, const QVariant& argument = {}) {
    (void)h.open(new DepositPage(argument, {pollMs}));
    auto* page = h.top<DepositPage>();
    if (page) waitUntil([page] { return !page->isLoading(); });
    return page;
  }

  // Counts by path without the query, so the address reads of all networks fall under one path.
  int requestCount(const QString& path) const { return int(h.server.requests("GET", path).size()); }

 private slots:
  void initTestCase_data() {
    QTest::addColumn<QString>("lang");
    QTest::newRow("en") << "en";
    QTest::newRow("zh-CN") << "zh-CN";
  }
  void initTestCase() {
    QVERIFY(h.start());
    // The route test opens "/deposit" by name, so the routes have to know whether someone is
    // logged in.
    Routes::setLoggedInCheck([] { return AuthStore::instance().isLoggedIn(); });
  }
  void init() {
    QFETCH_GLOBAL(QString, lang);
    h.reset(lang);
    QVERIFY(logIn(h.server, "tok-d", 7));
    fin = std::make_unique<FakeFinanceAccount>(h.server);
    // Requests made while logging in are dropped, so they are not counted by the tests.
    h.server.clearRequests();
  }
  void cleanup() {
    // Screens end before the server's routes are cleared, and the fake account behind those routes
    // is destroyed last.
    h.finish();
    // Requests still on their way must not reach the fake account's routes
    // once it is gone.
    h.server.reset();
    fin.reset();
  }

  // The argument of "/deposit" selects a known network; anything else is ignored.
  void routeArgument_data() {
    QTest::addColumn<QVariant>("argument");
    QTest::addColumn<QString>("selected");
    QTest::newRow("erc20") << QVariant("erc20") << "erc20";
    QTest::newRow("arbitrum") << QVariant("arbitrum") << "arbitrum";
    // An unknown network and an argument of another type both fall back to trc20, the same as no
    // argument.
    QTest::newRow("btc") << QVariant("btc") << "trc20";
    QTest::newRow("number 7") << QVariant(7) << "trc20";
    QTest::newRow("none") << QVariant() << "trc20";
  }
  void routeArgument() {
    QFETCH(QVariant, argument);
    QFETCH(QString, selected);
    // Opened by route name rather than with openPage(), so the path from the route argument to the
    // page is tested too.
    auto shown = Navigator::instance()->pushNamed("/deposit", argument);
    DepositPage* page = nullptr;
    QVERIFY(waitUntil([&] { return (page = h.top<DepositPage>()) != nullptr; }));
    QVERIFY(waitUntil([&] { return !page->isLoading() && page->address(); }));
    QCOMPARE(page->selectedNetwork(), selected);
    QCOMPARE(*page->address(), fin->addresses.value(selected).value("address").toString());
    QStringList asked;
    for (const RecordedRequest& r : h.server.requests("GET", "/api/deposit/address")) asked << QString::fromUtf8(r.path);
    QVERIFY(asked.contains("/api/deposit/address?network=" + selected));
    // The page may read the default network before it takes up the argument, so trc20 is allowed
    // beside the selected one. For "erc20" a read of bep20 would fail here.
    for (const QString& p : asked)
      QVERIFY2(p == "/api/deposit/address?network=trc20" || p.endsWith(selected), qPrintable(p));
    QCOMPARE(labelText(page, "addressText"), *page->address());
  }

  // Two quick switches: the late answer of the first network is never shown.
  void lateAnswerNeverShown() {
    DepositPage* page = openPage();
    QVERIFY(page);
    const QString ercAddress = fin->addresses.value("erc20").value("address").toString();
    // Makes the first network answer after the second, which is the order that could put a stale
    // address on the screen.
    fin->delayMs.insert("/api/deposit/address?network=erc20", 400);
    QStringList shownAddresses;
    // Records what the page holds and what its label shows at each rebuild, so an address that
    // appears for a moment is caught as well.
    connect(page, &DepositPage::rebuilt, page, [&] {
      if (page->address()) shownAddresses << *page->address();
      shownAddresses << labelText(page, "addressText");
    });
    QSignalSpy settled(page, &DepositPage::loadSettled);
    DepositPage::Testing::switchNetwork(*page, "erc20");
    // Switched again without waiting, so both loads are under way together.
    DepositPage::Testing::switchNetwork(*page, "bep20");
    // The overtaken load settles too. Waiting for both makes sure the late answer has arrived
    // before the checks.
    QVERIFY(waitUntil([&] { return settled.count() == 2; }, 4000));
    QCOMPARE(page->selectedNetwork(), QString("bep20"));
    QCOMPARE(*page->address(), fin->addresses.value("bep20").value("address").toString());
    QVERIFY(!shownAddresses.contains(ercAddress));
    QCOMPARE(labelText(page, "addressText"), *page->address());
  }

  // A record turning credited is announced once, with one WalletRefresh and a reload.
  void creditAnnouncedOnce() {
    const int id = fin->addDeposit("trc20", 250, "a4c6e8f0b2d4f6a8c0e2d4f6b8a0c2e4", "confirming");
    // Already credited when the page opens, so it must not be announced at any time.
    fin->addDeposit("erc20", 40, "0x01", "credited");
    QSignalSpy refresh(&WalletRefresh::instance(), &WalletRefresh::changed);
    DepositPage* page = openPage(150);
    QVERIFY(page);
    QSignalSpy polls(page, &DepositPage::pollSettled);
    // At least one poll passes with nothing changed, to show that the poll alone announces
    // nothing.
    QVERIFY(waitUntil([&] { return polls.count() >= 1; }));
    QCOMPARE(refresh.count(), 0);
    QVERIFY(h.notice().isEmpty());
    // Taken before the credit, so any higher count afterwards comes from the reload it causes.
    const int accountReads = requestCount("/api/deposit/account");
    fin->credit(id);
    QVERIFY(waitUntil([&] { return refresh.count() == 1; }));
    QCOMPARE(h.notice(), t("dep_credited_toast").replace("{amount}", "250.00"));
    QCOMPARE(ZrToast::shownIn(h.app.get()).last()->background(), QColor::fromRgba(0xFF32353C));
    QCOMPARE(ZrToast::shownIn(h.app.get()).last()->durationMs(), 4000);
    QVERIFY(waitUntil([&] { return requestCount("/api/deposit/account") > accountReads; }));
    // The balance of 1250.5 plus the credited 250 gives 1500.5, which shows that the reload
    // brought new figures.
    QVERIFY(waitUntil([&] { return page->principalBalance() == 1500.5; }));
    // Two further polls see the same credited record again and must stay silent.
    const int after = int(polls.count());
    QVERIFY(waitUntil([&] { return polls.count() >= after + 2; }));
    QCOMPARE(refresh.count(), 1);
  }

  // Several credits in one tick: one notice each (the last stays), one refresh.
  void severalCreditsOneRefresh() {
    const int a = fin->addDeposit("trc20", 5, "0xaa", "confirming");
    const int b = fin->addDeposit("bep20", 7.125, "0xbb", "confirming");
    QSignalSpy refresh(&WalletRefresh::instance(), &WalletRefresh::changed);
    DepositPage* page = openPage(150);
    QSignalSpy polls(page, &DepositPage::pollSettled);
    QVERIFY(waitUntil([&] { return polls.count() >= 1; }));
    // Both are credited back to back, with no wait in between, so that a single poll finds the two
    // changes.
    fin->credit(a);
    fin->credit(b);
    QVERIFY(waitUntil([&] { return refresh.count() == 1; }));
    QCOMPARE(ZrToast::shownIn(h.app.get()).size(), 1);
    // The notice that stays is the one for 5, although 7.125 was credited last: the page goes
    // through the records with the newer one first.
    QCOMPARE(h.notice(), t("dep_credited_toast").replace("{amount}", "5.00"));
    const int after = int(polls.count());
    QVERIFY(waitUntil([&] { return polls.count() >= after + 2; }));
    QCOMPARE(refresh.count(), 1);
  }

  // Without a records read before, the first successful one is only the baseline.
  void firstFailedRecordsReadThenPoll() {
    fin->addDeposit("trc20", 30, "0x30", "credited");
    // Only the records fail, so the page still gets its address and shows the empty list instead
    // of an error.
    fin->failing.insert("/api/deposit/records");
    QSignalSpy refresh(&WalletRefresh::instance(), &WalletRefresh::changed);
    DepositPage* page = openPage(150);
    QVERIFY(page->address());
    QVERIFY(page->records().isEmpty());
    QCOMPARE(labelText(page, "noRecords"), t("dep_no_records"));
    fin->failing.clear();
    QSignalSpy polls(page, &DepositPage::pollSettled);
    // The first good poll sets the baseline and the second is compared with it. The record was
    // credited before either, so nothing may be announced.
    QVERIFY(waitUntil([&] { return polls.count() >= 2; }));
    QCOMPARE(page->records().size(), 1);
    QCOMPARE(refresh.count(), 0);
    QVERIFY(h.notice().isEmpty());
  }

  // A failed records read, in a load or in a poll, keeps the records held.
  void failedRecordsReadKeepsRecords() {
    fin->addDeposit("trc20", 30, "0x30", "confirming");
    DepositPage* page = openPage(150);
    QCOMPARE(page->records().size(), 1);
    fin->failing.insert("/api/deposit/records");
    QSignalSpy polls(page, &DepositPage::pollSettled);
    // The first half is the poll: it fails at least once while the page holds one record.
    QVERIFY(waitUntil([&] { return polls.count() >= 1; }));
    // Made after the first load has ended, so a count of one belongs to the reload below.
    QSignalSpy settled(page, &DepositPage::loadSettled);
    auto reload = DepositPage::Testing::load(*page);
    QVERIFY(waitUntil([&] { return settled.count() == 1; }));
    QCOMPARE(page->records().size(), 1);
    QCOMPARE(labelTexts(page, "recordAmount"), QStringList{"+30.00 USDT"});
  }

  // A failed address or account read shows the error card; retry recovers.
  void loadError() {
    fin->failing.insert("/api/deposit/account");
    DepositPage* page = openPage();
    QCOMPARE(page->error().value_or(""), QString("Service busy: /api/deposit/account"));
    QCOMPARE(labelText(page, "errorText"), *page->error());
    // The error card takes the place of the QR card, so its return after the retry shows that the
    // content was built again.
    QVERIFY(!page->findChild<QWidget*>("qrCard"));
    fin->failing.clear();
    tap(page->findChild<QAbstractButton*>("retryButton"));
    QVERIFY(waitUntil([&] { return page->findChild<QWidget*>("qrCard") != nullptr; }));
    QVERIFY(!page->error());
  }

  // A network switch whose address read is slow and then fails: the strip and
  // the rules never show the previous network's minimum or confirmations
  // beside the new network; "--" until the new network's figures arrive, the
  // failure keeps "--" and offers a retry that brings them.
  void switchDelayedThenFails() {
    // The two networks get figures that differ in both places, 10 and 19 against 25.5 and 64, so a
    // value left over from the old network can be recognised.
    fin->addresses.insert("trc20", QJsonObject{{"address", "TA"}, {"min_deposit", 10}, {"required_confirmations", 19}});
    fin->addresses.insert("erc20", QJsonObject{{"address", "0xE"}, {"min_deposit", 25.5}, {"required_confirmations", 64}});
    DepositPage* page = openPage();
    QCOMPARE(labelText(page, "minDepositValue"), QString("10 USDT"));
    QCOMPARE(labelText(page, "confirmationsValue"), t("dep_conf_blocks").replace("{n}", "19"));
    const QString erc = "/api/deposit/address?network=erc20";
    // Delay and failure are both tied to the erc20 read. The 600 ms leave time to look at the
    // strip and open the rules while the answer is out.
    fin->delayMs.insert(erc, 600);
    fin->failing.insert(erc);
    // Every state shown from the switch on, until the read settles.
    QStringList strips;
    connect(page, &DepositPage::rebuilt, page, [&] {
      strips << labelText(page, "minDepositValue") + " | " + labelText(page, "confirmationsValue");
    });
    QSignalSpy settled(page, &DepositPage::loadSettled);
    DepositPage::Testing::switchNetwork(*page, "erc20");
    // The selection changes at once, without waiting for the answer, so the old figures have to go
    // at the same moment.
    QCOMPARE(page->selectedNetwork(), QString("erc20"));
    QVERIFY(page->isLoading());
    QCOMPARE(labelText(page, "minDepositValue"), QString("--"));
    QCOMPARE(labelText(page, "confirmationsValue"), QString("--"));
    // The rules asked for while the read is out.
    tap(page->findChild<QAbstractButton*>("rulesButton"));
    ZrDialog* rules = waitDialog(page, "depositRulesDialog");
    QVERIFY(rules);
    const QString text = labelText(rules, "rulesText");
    QVERIFY2(text.contains(t("dep_rules_2").replace("{min}", "--")), qPrintable(text));
    QVERIFY2(text.contains(t("dep_rules_3").replace("{conf}", "--")), qPrintable(text));
    // 19 is the confirmation count of the previous network.
    QVERIFY(!text.contains("19"));
    tap(buttonWithText(rules, t("dep_got_it")));
    // The read may have settled while the dialog was open. wait() looks for a new signal only, so
    // it is called when none has been counted yet.
    QVERIFY(settled.count() > 0 || settled.wait(10000));
    QVERIFY(page->error());
    QVERIFY(!page->hasNetworkParams());
    QCOMPARE(labelText(page, "minDepositValue"), QString("--"));
    QCOMPARE(labelText(page, "confirmationsValue"), QString("--"));
    // Checks each rebuild since the switch, not just the final state, so a brief flash of the old
    // figures fails the test.
    for (const QString& strip : strips) QCOMPARE(strip, QString("-- | --"));
    // A retry that succeeds shows the new network's figures.
    fin->failing.clear();
    // The delay goes as well, so the retry is answered at once.
    fin->delayMs.clear();
    tap(page->findChild<QAbstractButton*>("retryButton"));
    QVERIFY(waitUntil([&] { return !page->isLoading() && !page->error(); }));
    QCOMPARE(labelText(page, "minDepositValue"), QString("25.5 USDT"));
    QCOMPARE(labelText(page, "confirmationsValue"), t("dep_conf_blocks").replace("{n}", "64"));
  }

  // The strip while a switch loads, for the screenshots.
  void switchScreenshot() {
    DepositPage* page = openPage();
    // Long enough for the page to be still loading when the screenshot is taken.
    fin->delayMs.insert("/api/deposit/address?network=bep20", 5000);
    DepositPage::Testing::switchNetwork(*page, "bep20");
    QVERIFY(page->isLoading());
    QCOMPARE(labelText(page, "minDepositValue"), QString("--"));
    QVERIFY(h.screenshot("deposit_switching"));
  }

  // The minimum exactly, in the strip and in the rules; defaults when missing.
  void minimumAndConfirmations_data() {
    QTest::addColumn<QJsonObject>("answer");
    QTest::addColumn<QString>("minimum");
    QTest::addColumn<int>("confirmations");
    QTest::newRow("25.5") << QJsonObject{{"address", "TA"}, {"min_deposit", 25.5}, {"required_confirmations", 19}}
                          << "25.5" << 19;
    // Figures that arrive as text are read too, and the minimum loses its trailing zero: "10.40"
    // is shown as 10.4.
    QTest::newRow("10.4 text") << QJsonObject{{"address", "TA"}, {"min_deposit", "10.40"}, {"required_confirmations", "15"}}
                               << "10.4" << 15;
    QTest::newRow("missing") << QJsonObject{{"address", "TA"}} << "0" << 12;
    // Values that cannot be read give the same defaults as missing ones, 0 and 12. The 2.5
    // confirmations are not cut down to 2.
    QTest::newRow("not integers") << QJsonObject{{"address", "TA"}, {"min_deposit", "abc"}, {"required_confirmations", 2.5}}
                                  << "0" << 12;
  }
  void minimumAndConfirmations() {
    QFETCH(QJsonObject, answer);
    QFETCH(QString, minimum);
    QFETCH(int, confirmations);
    // Set before the page opens, because the first load already reads it.
    fin->addresses.insert("trc20", answer);
    DepositPage* page = openPage();
    QCOMPARE(labelText(page, "minDepositValue"), minimum + " USDT");
    QCOMPARE(labelText(page, "confirmationsValue"), t("dep_conf_blocks").replace("{n}", QString::number(confirmations)));
    tap(page->findChild<QAbstractButton*>("rulesButton"));
    ZrDialog* rules = waitDialog(page, "depositRulesDialog");
    QVERIFY(rules);
    const QString text = labelText(rules, "rulesText");
    QVERIFY(text.contains(t("dep_rules_1").replace("{network}", "TRC20")));
    QVERIFY(text.contains(t("dep_rules_2").replace("{min}", minimum)));
    QVERIFY(text.contains(t("dep_rules_3").replace("{conf}", QString::number(confirmations))));
    QVERIFY(text.contains(t("dep_rules_4")));
    // One picture of the rules per language is enough, so a single data row takes it.
    if (QTest::currentDataTag() == QByteArray("25.5")) h.screenshot("deposit_rules");
    tap(buttonWithText(rules, t("dep_got_it")));
    QVERIFY(waitUntil([&] { return !page->findChild<ZrDialog*>("depositRulesDialog"); }));
  }

  // The claim sends the trimmed id with the selected network; each status has its notice.
  void claim_data() {
    QTest::addColumn<QJsonObject>("answer");  // empty: the back-end refuses
    QTest::addColumn<QString>("key");
    // A flat list of pairs, used to fill the placeholders in the translated text.
    QTest::addColumn<QStringList>("fill");  // placeholder, value, ...
    QTest::newRow("credited") << QJsonObject{{"status", "credited"}} << "dep_claim_credited" << QStringList();
    QTest::newRow("confirming") << QJsonObject{{"status", "confirming"}, {"confirmations", 3}, {"required_confirmations", 12}}
                                << "dep_claim_confirming" << QStringList{"{conf}", "3", "{req}", "12"};
    QTest::newRow("unmatched") << QJsonObject{{"status", "unmatched"}} << "dep_claim_unmatched" << QStringList();
    QTest::newRow("pending") << QJsonObject{{"status", "pending"}} << "dep_claim_submitted"
                             << QStringList{"{status}", "pending"};
    QTest::newRow("no status") << QJsonObject{} << "dep_claim_submitted" << QStringList{"{status}", ""};
  }
  void claim() {
    QFETCH(QJsonObject, answer);
    QFETCH(QString, key);
    QFETCH(QStringList, fill);
    // Written with its namespace because a plain tr() inside a QObject class would find
    // QObject::tr.
    QString notice = zr::tr(key);
    // Takes two entries at a time. For "confirming" this puts 3 in place of {conf} and 12 in place
    // of {req}.
    for (int n = 0; n + 1 < fill.size(); n += 2) notice.replace(fill[n], fill[n + 1]);
    fin->claimAnswers.insert("0xbeef01", answer);
    // A network other than the default, so the check of the sent claim shows that the selection is
    // used.
    DepositPage* page = openPage(600000, QVariant("bep20"));
    // The first load may have been for the default network, so the selection is waited for as
    // well.
    QVERIFY(waitUntil([&] { return page->selectedNetwork() == "bep20" && !page->isLoading(); }));
    tap(page->findChild<QAbstractButton*>("claimLink"));
    ZrDialog* dialog = waitDialog(page, "depositClaimDialog");
    QVERIFY(dialog);
    // The blanks and the line break are there to be trimmed; the answer above is registered for
    // the bare id.
    dialog->findChild<QPlainTextEdit*>("claimField")->setPlainText(" 0xbeef01 \n");
    if (QTest::currentDataTag() == QByteArray("credited")) h.screenshot("deposit_claim");
    // Counted before submitting, since the claim is followed by a reload of the account.
    const int accountReads = requestCount("/api/deposit/account");
    tap(buttonWithText(dialog, t("dep_claim_submit")));
    QVERIFY(waitUntil([&] { return !h.notice().isEmpty(); }));
    QCOMPARE(fin->claims.size(), 1);
    QCOMPARE(fin->claims[0], (QPair<QString, QString>("0xbeef01", "bep20")));
    QCOMPARE(h.notice(), notice);
    QCOMPARE(ZrToast::shownIn(h.app.get()).last()->durationMs(), 4000);
    QVERIFY(waitUntil([&] { return requestCount("/api/deposit/account") > accountReads; }));
  }

  // A second tap on the claim link while a claim is open or under way
  // opens nothing and sends nothing.
  void claimOnce_data() {
    QTest::addColumn<bool>("duringDialog");
    QTest::newRow("second tap during the claim") << false;
    QTest::newRow("second tap during the dialog") << true;
  }
  void claimOnce() {
    QFETCH(bool, duringDialog);
    fin->claimAnswers.insert("0xbeef02", QJsonObject{{"status", "credited"}});
    DepositPage* page = openPage(600000, QVariant("bep20"));
    QVERIFY(waitUntil([&] { return page->selectedNetwork() == "bep20" && !page->isLoading(); }));
    // With -1 the answer is held until release() is called, so the claim stays under way for as
    // long as the test needs.
    h.server.delay("POST", "/api/deposit/claim", -1);
    auto* link = page->findChild<QAbstractButton*>("claimLink");
    link->click();
    ZrDialog* dialog = waitDialog(page, "depositClaimDialog");
    QVERIFY(dialog);
    if (duringDialog) {
      // click() acts on the button itself, so it reaches the link even with the dialog in front of
      // it.
      link->click();
      QTest::qWait(50);
      QCOMPARE(page->findChildren<ZrDialog*>("depositClaimDialog").size(), 1);
    }
    dialog->findChild<QPlainTextEdit*>("claimField")->setPlainText("0xbeef02");
    tap(buttonWithText(dialog, t("dep_claim_submit")));
    // From here on the request has reached the server and waits there, so the next click falls
    // into a running claim.
    QVERIFY(waitUntil([&] { return h.server.heldCount("POST", "/api/deposit/claim") == 1; }));
    link->click();
    QTest::qWait(100);
    // The first dialog may still exist while it goes away, so a hidden one is accepted.
    QVERIFY(!page->findChild<ZrDialog*>("depositClaimDialog") ||
            !page->findChild<ZrDialog*>("depositClaimDialog")->isVisible());
    h.server.release("POST", "/api/deposit/claim");
    QVERIFY(waitUntil([&] { return h.notice() == t("dep_claim_credited"); }));
    // One request in all, in spite of the extra clicks.
    QCOMPARE(h.server.requests("POST", "/api/deposit/claim").size(), 1);
    QCOMPARE(h.server.requests("POST", "/api/deposit/claim")[0].json().toObject().value("txid").toString(),
             QString("0xbeef02"));
    // Offered again once answered (the answer reloads the screen, which
    // rebuilds its content: the link is found afresh).
    link = page->findChild<QAbstractButton*>("claimLink");
    QVERIFY(link);
    link->click();
    QVERIFY(waitDialog(page, "depositClaimDialog"));
    // Cancelled so that the dialog does not stay open at the end of the test.
    tap(buttonWithText(waitDialog(page, "depositClaimDialog"), t("cancel")));
  }

  void claimRefusedOrBlank() {
    DepositPage* page = openPage();
    // Only blanks: nothing is sent.
    tap(page->findChild<QAbstractButton*>("claimLink"));
    ZrDialog* dialog = waitDialog(page, "depositClaimDialog");
    dialog->findChild<QPlainTextEdit*>("claimField")->setPlainText("   ");
    tap(buttonWithText(dialog, t("dep_claim_submit")));
    QVERIFY(waitUntil([&] { return !page->findChild<ZrDialog*>("depositClaimDialog"); }));
    // Gives a request sent by mistake time to arrive before its absence is checked.
    QTest::qWait(50);
    QVERIFY(fin->claims.isEmpty());
    QVERIFY(h.notice().isEmpty());
    // A refusal shows the server's message and reloads nothing.
    h.server.on("POST", "/api/deposit/claim", Answer::json(QJsonObject{{"detail", "Too many claims"}}, 429));
    const int accountReads = requestCount("/api/deposit/account");
    // Starts the claim without the dialog, as the handling of the answer is what matters here.
    auto claim = DepositPage::Testing::doClaim(*page, "0x77");
    QVERIFY(waitUntil([&] { return !h.notice().isEmpty(); }));
    QCOMPARE(h.notice(), QString("Too many claims"));
    QTest::qWait(50);
    QCOMPARE(requestCount("/api/deposit/account"), accountReads);
  }

  // The QR code reads back as the address; without one the frame stays blank.
  void qrCodeAndCopy() {
    DepositPage* page = openPage();
    auto* code = page->findChild<QLabel*>("qrCode");
    QVERIFY(code);
    QCOMPARE(code->size(), QSize(160, 160));
    // Decodes the picture actually shown, so a code that looks right but holds another text fails.
    QCOMPARE(decodeQr(code->pixmap().toImage()).value_or("<none>"), *page->address());
    tap(page->findChild<QAbstractButton*>("copyAddressButton"));
    QCOMPARE(QGuiApplication::clipboard()->text(), *page->address());
    QCOMPARE(h.notice(), t("dep_addr_copied"));

    // An answer without an address is not an error: the page loads, but has nothing to encode or
    // copy.
    fin->addresses.insert("erc20", QJsonObject{{"min_deposit", 20}});
    // Removes the notice of the first copy; otherwise the check for no notice at the end would
    // find it.
    for (ZrToast* shown : ZrToast::shownIn(h.app.get())) shown->dismiss();
    QSignalSpy settled(page, &DepositPage::loadSettled);
    DepositPage::Testing::switchNetwork(*page, "erc20");
    QVERIFY(waitUntil([&] { return settled.count() == 1; }));
    QVERIFY(!page->address());
    // Looked up again because the load rebuilds the content, so the earlier pointer may no longer
    // be valid.
    code = page->findChild<QLabel*>("qrCode");
    QVERIFY(code->pixmap().isNull());
    // A known text, so the check can tell whether the button touched the clipboard.
    QGuiApplication::clipboard()->setText("before");
    tap(page->findChild<QAbstractButton*>("copyAddressButton"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("before"));
    QVERIFY(h.notice().isEmpty());
  }

  // The explorer link opens the configured home page unchanged.
  void explorerLink() {
    // The address has a query of its own, which would show if the page added to it or encoded it
    // again. It is set before the page opens.
    qputenv("ZR_EXPLORER_ERC20", "https://explorer.example/eth?lang=en");
    FakePlugins plugins;
    plugins.install({"zr/url_launcher"});
    // Answers that the launch worked, so the page has no failure to handle.
    plugins.answer("zr/url_launcher", "launch", true);
    DepositPage* page = openPage(600000, QVariant("erc20"));
    QVERIFY(waitUntil([&] { return page->selectedNetwork() == "erc20" && !page->isLoading(); }));
    tap(page->findChild<QAbstractButton*>("explorerLink"));
    QVERIFY(waitUntil([&] { return plugins.calls.size() == 1; }));
    // The log joins the channel, the method and the argument as JSON, hence the quotes around the
    // address.
    const QString expected = QStringLiteral("zr/url_launcher launch \"https://explorer.example/eth?lang=en\"");
    QCOMPARE(plugins.log(), QStringList{expected});
    // The environment is shared by the whole process, so the setting is taken back for the tests
    // that follow.
    qunsetenv("ZR_EXPLORER_ERC20");
  }

  // Wallet pay opens "/wallet-connect" with the selected key; the back
  // button closes a pushed screen.
  void walletPayAndBack() {
    DepositPage* page = openPage(600000, QVariant("arbitrum"));
    QVERIFY(waitUntil([&] { return page->selectedNetwork() == "arbitrum"; }));
    tap(page->findChild<QAbstractButton*>("walletPayButton"));
    QWidget* top = nullptr;
    // The condition also stores the top screen, so the checks below look at the very screen that
    // ended the wait.
    QVERIFY(waitUntil([&] { return (top = h.app->topScreen()) != page; }));
    QCOMPARE(top->property("routeName").toString(), QString("/wallet-connect"));
    QCOMPARE(top->property("routeArgument").toString(), QString("arbitrum"));
    // The connect screen is closed first, which leaves the deposit page on top with its own back
    // button to try.
    Navigator::instance()->pop(top);
    QVERIFY(waitUntil([&] { return h.app->topScreen() == page; }));
    tap(page->findChild<QAbstractButton*>("backButton"));
    QVERIFY(waitUntil([&] { return h.app->topScreen() != page; }));
  }

  // Tiles: only TRC20 recommended; ERC20's speed grey and "slower" in the strip.
  void networkCard() {
    DepositPage* page = openPage(600000, QVariant("erc20"));
    QVERIFY(waitUntil([&] { return page->selectedNetwork() == "erc20" && !page->isLoading(); }));
    QCOMPARE(labelText(page, "speedValue"), t("dep_speed_slow"));
    // One badge on the page and it sits in the trc20 tile, so no other tile can have one.
    QCOMPARE(page->findChildren<QWidget*>("recommendedBadge").size(), 1);
    QVERIFY(page->findChild<QWidget*>("networkTile_trc20")->findChild<QWidget*>("recommendedBadge"));
    QVERIFY(page->findChild<QWidget*>("networkTile_erc20")->property("selected").toBool());
    QVERIFY(!page->findChild<QWidget*>("networkTile_trc20")->property("selected").toBool());
    // Looked up inside the tile, because each tile has a label with this name.
    auto* ercSpeed = page->findChild<QWidget*>("networkTile_erc20")->findChild<ZrLabel*>("tileSpeed");
    QCOMPARE(ercSpeed->textStyle().color, QColor::fromRgba(0xFF9EA0B2));
    auto* bepSpeed = page->findChild<QWidget*>("networkTile_bep20")->findChild<ZrLabel*>("tileSpeed");
    QCOMPARE(bepSpeed->textStyle().color, QColor::fromRgba(0xFFB8C3FF));
    QCOMPARE(labelText(page, "principalBalance"), QString("1250.50 USDT"));
    tap(page->findChild<QWidget*>("networkTile_bep20"));
    QVERIFY(waitUntil([&] { return page->selectedNetwork() == "bep20" && !page->isLoading(); }));
  }

  // Rows: at most ten, badge and sub-line by status, chip by network.
  void recordRows() {
    // Written as raw JSON so that fields can be left out: the third record has no network and the
    // fourth no transaction id.
    fin->records = QJsonArray{
        QJsonObject{{"id", 1}, {"amount", 5}, {"txid", "0123456789abcdef0123"}, {"status", "credited"},
                    {"block_time", "2024-01-31T20:30:00"}, {"network", "trc20"}},
        QJsonObject{{"id", 2}, {"amount", "12.345"}, {"txid", "123456789012"}, {"status", "confirming"},
                    {"confirmations", 4}, {"required_confirmations", 19}, {"network", "polygon"}},
        QJsonObject{{"id", 3}, {"amount", 1}, {"txid", "1234567890123"}, {"status", "unmatched"}},
        QJsonObject{{"id", 4}, {"amount", 2}, {"status", "failed"}, {"network", "erc20"}},
    };
    // Eleven more make 15 records, which is above the ten rows the page shows.
    for (int n = 0; n < 11; ++n)
      fin->records.append(QJsonObject{{"id", 10 + n}, {"amount", n}, {"status", "credited"}, {"network", "bep20"}});
    DepositPage* page = openPage();
    auto* count = page->findChild<ZrTextBox*>("recordsCount");
    // The counter gives the full number of records, not the number of rows drawn.
    QCOMPARE(count->text(), QString("15"));
    QCOMPARE(page->findChildren<QWidget*>("recordTile").size(), 10);
    const QStringList amounts = labelTexts(page, "recordAmount");
    // The second amount came as the text "12.345" and is shown rounded to two decimals.
    QCOMPARE(amounts.mid(0, 4), (QStringList{"+5.00 USDT", "+12.35 USDT", "+1.00 USDT", "+2.00 USDT"}));
    QStringList chips, statuses;
    for (ZrTextBox* b : page->findChildren<ZrTextBox*>("recordNetwork")) chips << b->text();
    for (ZrTextBox* b : page->findChildren<ZrTextBox*>("recordStatus")) statuses << b->text();
    // A network the page does not offer is shown in capitals, and a missing one leaves the chip
    // empty.
    QCOMPARE(chips.mid(0, 4), (QStringList{"TRC20", "POLYGON", "", "ERC20"}));
    // A status without a translation of its own is shown as it came.
    QCOMPARE(statuses.mid(0, 4), (QStringList{t("dep_status_credited"), t("dep_status_confirming"),
                                              t("dep_status_unmatched"), "failed"}));
    const QStringList subs = labelTexts(page, "recordSub");
    // The first record has no confirmation figures, so 12 is shown; the second has both and shows
    // its progress, 4 of 19.
    QCOMPARE(subs.mid(0, 3), (QStringList{t("dep_conf_only").replace("{n}", "12"),
                                          t("dep_conf_progress").replace("{c}", "4").replace("{r}", "19"),
                                          t("dep_below_min")}));
    // Ten rows are drawn: three of the first four have a sub-line, and so do the six credited ones
    // after them.
    QCOMPARE(subs.size(), 3 + 6);  // the failed row has none
    const QStringList lines = labelTexts(page, "recordLine");
    // The time comes out eight hours later than the one in the record, which here moves it into
    // the next day and month.
    QCOMPARE(lines[0], QString("2024-02-01 04:30 · TXID: 012345...0123"));
    // An id of 12 characters is shown in full. The next record has 13 and is cut to its first six
    // and last four. Without a block time the line starts with a dash.
    QCOMPARE(lines[1], QString("- · TXID: 123456789012"));
    QCOMPARE(lines[2], QString("- · TXID: 123456...0123"));
    QCOMPARE(lines[3], QString("- · TXID: "));
  }

  // An EVM hash in a record's line is drawn as typed: one glyph per
  // character, each its own ("0x9d" keeps its x, not the face's "×").
  void recordHashDrawnAsTyped() {
    fin->records = QJsonArray{QJsonObject{{"id", 1}, {"amount", 120}, {"status", "credited"}, {"network", "erc20"},
                                          {"txid", "0x9d2f4b6a8c0e1d3f5a7b9c1e3d5f7a9b0c2e8e0f"},
                                          {"block_time", "2026-12-16T10:00:00Z"}}};
    DepositPage* page = openPage();
    QLabel* line = nullptr;
    // The pointer is set inside the condition, so the label that ended the wait is the one
    // examined.
    QVERIFY(waitUntil([&] { return (line = page->findChild<QLabel*>("recordLine")) != nullptr; }));
    QVERIFY(line->text().endsWith("TXID: 0x9d2f...8e0f"));
    const DrawnGlyphs drawn = drawnGlyphs(line->font(), line->text());
    // Fewer glyphs than characters would mean that the font had joined some of them. A swap that
    // keeps the number is left to the next check.
    QCOMPARE(drawn.glyphs, drawn.characters);
    QVERIFY(drawn.ownGlyphs);
  }

  void screenshots() {
    // Together with the record added below, the list shows a row for each of four statuses:
    // credited, unmatched, confirming and failed.
    fin->addDeposit("trc20", 500, "7c1e9a3f0b5d2e8c4a6f1b3d5e7a9c0b2d4f6e8a", "credited");
    fin->addDeposit("bep20", 8.5, "0x51aa03c9d4e7f2b6a8c0d1e3f5a7b9c2d4e6f8a0", "unmatched");
    fin->addDeposit("erc20", 120, "0x9d2f4b6a8c0e1d3f5a7b9c1e3d5f7a9b0c2e4d6f", "confirming", 5);
    fin->records.append(QJsonObject{{"id", 9}, {"amount", 60}, {"txid", "0xfeed"}, {"status", "failed"},
                                    {"network", "arbitrum"}, {"block_time", "2026-12-16T10:00:00Z"}});
    QVERIFY(openPage());
    // Tall enough to bring the content below the first screenful into the picture.
    h.app->resize(720, 2000);
    QTest::qWait(50);
    QVERIFY(h.screenshot("deposit"));
    // Puts the window back to its usual shape, since the harness and its window are shared with
    // other tests.
    h.app->resize(1280, 800);
  }
};

QTEST_MAIN(TestDepositPage)
#include "test_deposit_page.moc"
