// The wallet matrix against the fake custodial account: credited totals per
// network, the all-or-nothing load with its one notice, copy, and the deposit
// button opening the deposit screen on its network; screenshots in English
// and simplified Chinese.
#include "account_harness.h"
#include "core/tr.h"
#include "fake_finance.h"
#include "frame/routes.h"
#include "pages/finance/deposit_page.h"
#include "pages/finance/wallet_matrix_page.h"
#include "screen_host.h"
#include "testing/wallet_matrix_page_testing.h"
#include "ui/toast.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

using namespace zr;
using namespace zr::test;

namespace {

// Looks the label up inside its network's card, because each card uses the same label names. A
// missing card or label comes back as a marker text, so the comparison fails with a readable value
// and no null pointer is followed.
QString cardLabel(QWidget* page, const QString& key, const char* name) {
  QWidget* card = page->findChild<QWidget*>("networkCard_" + key);
  if (!card) return "<no card>";
  auto* l = card->findChild<QLabel*>(QString::fromLatin1(name));
  return l ? l->text() : "<none>";
}

}  // namespace

// The language rows are global data, so each test runs once in English and once in simplified
// Chinese. Expected texts therefore go through t() and are not written out.
class TestWalletMatrixPage : public QObject {
  Q_OBJECT

  AccountHarness h;
  // Answers through routes on h.server, so init() builds it after the harness reset and cleanup()
  // destroys it only after the server has dropped its routes.
  std::unique_ptr<FakeFinanceAccount> fin;

  // Returns once the first load has ended, whether it succeeded or failed, so callers can check
  // values at once. The result is null when another kind of screen is on top.
  WalletMatrixPage* openPage() {
    (void)h.open(new WalletMatrixPage);
    auto* page = h.top<WalletMatrixPage>();
    if (page) waitUntil([page] { return !page->isLoading(); });
    return page;
  }

 private slots:
  void initTestCase_data() {
    QTest::addColumn<QString>("lang");
    QTest::newRow("en") << "en";
    QTest::newRow("zh-CN") << "zh-CN";
  }
  void initTestCase() {
    QVERIFY(h.start());
    Routes::setLoggedInCheck([] { return AuthStore::instance().isLoggedIn(); });
  }
  // The login comes before the fake account, and the request log is cleared last, so it starts
  // without the login's own traffic.
  void init() {
    QFETCH_GLOBAL(QString, lang);
    h.reset(lang);
    QVERIFY(logIn(h.server, "tok-w", 7));
    fin = std::make_unique<FakeFinanceAccount>(h.server);
    h.server.clearRequests();
  }
  void cleanup() {
    h.finish();
    // Requests still on their way must not reach the fake account's routes
    // once it is gone.
    h.server.reset();
    fin.reset();
  }

  // Only credited records count; one without a network counts for TRC20.
  void totals() {
    // For trc20, 100 and the text amount "12.5" add up to 112.5. Records 3 and 4 have another
    // status and are left out. Record 5 is credited, but "lots" is no number and adds 0.
    fin->records = QJsonArray{
        QJsonObject{{"id", 1}, {"amount", 100}, {"status", "credited"}, {"network", "trc20"}},
        QJsonObject{{"id", 2}, {"amount", "12.5"}, {"status", "credited"}},
        QJsonObject{{"id", 3}, {"amount", 40}, {"status", "confirming"}, {"network", "erc20"}},
        QJsonObject{{"id", 4}, {"amount", 7}, {"status", "unmatched"}, {"network", "bep20"}},
        QJsonObject{{"id", 5}, {"amount", "lots"}, {"status", "credited"}, {"network", "bep20"}},
        QJsonObject{{"id", 6}, {"amount", 0.105}, {"status", "credited"}, {"network", "arbitrum"}},
    };
    WalletMatrixPage* page = openPage();
    QVERIFY(page);
    QCOMPARE(page->creditedTotal("trc20"), 112.5);
    QCOMPARE(page->creditedTotal("erc20"), 0.0);
    QCOMPARE(page->creditedTotal("bep20"), 0.0);
    QCOMPARE(cardLabel(page, "trc20", "totalLabel"), t("wm_total_deposit").replace("{n}", "112.50"));
    QCOMPARE(cardLabel(page, "erc20", "totalLabel"), t("wm_total_deposit").replace("{n}", "0.00"));
    // 0.105 is shown with two decimals and rounds up to 0.11; it is not cut to 0.10.
    QCOMPARE(cardLabel(page, "arbitrum", "totalLabel"), t("wm_total_deposit").replace("{n}", "0.11"));
    for (const QString key : {"trc20", "erc20", "bep20", "arbitrum"})
      QCOMPARE(cardLabel(page, key, "addressText"), fin->addresses.value(key).value("address").toString());
    QVERIFY(h.notice().isEmpty());
    h.app->resize(720, 1000);
    QVERIFY(h.screenshot("wallet_matrix"));
    h.app->resize(1280, 800);
  }

  // One failing address read fails the load: one notice, nothing shown;
  // a later failure keeps what the last good load showed.
  void allOrNothing() {
    // The key includes the query, so the other three address reads still succeed. The notice names
    // the path without the query.
    fin->failing.insert("/api/deposit/address?network=bep20");
    WalletMatrixPage* page = openPage();
    QCOMPARE(h.notice(), QString("Service busy: /api/deposit/address"));
    QCOMPARE(ZrToast::shownIn(h.app.get()).size(), 1);
    QCOMPARE(ZrToast::shownIn(h.app.get()).last()->durationMs(), 4000);
    for (const QString key : {"trc20", "erc20", "bep20", "arbitrum"}) {
      // Checked for all four networks: the three addresses that did arrive must not be shown
      // beside the missing one.
      QVERIFY(!page->address(key));
      QCOMPARE(cardLabel(page, key, "addressText"), t("loading"));
    }
    // Copy without an address does nothing.
    for (ZrToast* shown : ZrToast::shownIn(h.app.get())) shown->dismiss();
    // The earlier toasts were dismissed first, so an empty notice afterwards shows that the tap
    // itself raised none.
    tap(page->findChild<QWidget*>("networkCard_trc20")->findChild<QAbstractButton*>("copyButton"));
    QVERIFY(h.notice().isEmpty());

    fin->failing.clear();
    fin->addDeposit("erc20", 20, "0x1", "credited");
    // Created after the first load, so the count covers just the two reloads below: 1 after the
    // good one, 2 after the failing one.
    QSignalSpy settled(page, &WalletMatrixPage::loadSettled);
    auto reload = WalletMatrixPage::Testing::load(*page);
    QVERIFY(waitUntil([&] { return settled.count() == 1; }));
    QCOMPARE(page->creditedTotal("erc20"), 20.0);
    // This time the addresses answer and the records read fails. The total of 20 and the address
    // from the load before must both survive.
    fin->failing.insert("/api/deposit/records");
    auto again = WalletMatrixPage::Testing::load(*page);
    QVERIFY(waitUntil([&] { return settled.count() == 2; }));
    QCOMPARE(page->creditedTotal("erc20"), 20.0);
    QCOMPARE(*page->address("erc20"), fin->addresses.value("erc20").value("address").toString());
    QVERIFY(page->findChild<QWidget*>("networkCard_erc20"));
    QVERIFY(!page->findChild<QWidget*>("matrixSpinner"));
  }

  void copy() {
    WalletMatrixPage* page = openPage();
    // Uses a card other than the first, so a button copying a fixed network's address would be
    // noticed.
    tap(page->findChild<QWidget*>("networkCard_bep20")->findChild<QAbstractButton*>("copyButton"));
    QCOMPARE(QGuiApplication::clipboard()->text(), *page->address("bep20"));
    QCOMPARE(h.notice(), t("wm_addr_copied").replace("{network}", "BEP20"));
  }

  // The card's deposit button opens the deposit screen on its network.
  void depositOnNetwork() {
    WalletMatrixPage* page = openPage();
    tap(page->findChild<QWidget*>("networkCard_arbitrum")->findChild<QAbstractButton*>("depositButton"));
    DepositPage* deposit = nullptr;
    QVERIFY(waitUntil([&] { return (deposit = h.top<DepositPage>()) != nullptr; }));
    QCOMPARE(deposit->property("routeName").toString(), QString("/deposit"));
    // The network and its address are awaited together, because the next line dereferences the
    // address.
    QVERIFY(waitUntil([&] { return deposit->selectedNetwork() == "arbitrum" && deposit->address(); }));
    QCOMPARE(*deposit->address(), fin->addresses.value("arbitrum").value("address").toString());
  }
};

QTEST_MAIN(TestWalletMatrixPage)
#include "test_wallet_matrix_page.moc"
