// The withdraw screen against the fake custodial account: quotes that follow
// the typed amount (late replies to superseded amounts dropped), "All"
// cutting the balance, input errors before any request, the confirmation's
// texts, the request body with and without a fund password, the lasting
// success message and its link to the records; one submission per tap from
// one snapshot of the inputs (with answers held back); the field checks of
// amount and address; screenshots in English and simplified Chinese (and the
// bad address in en, ja, hi, es).
#include "account_harness.h"
#include "core/tr.h"
#include "fake_finance.h"
#include "literal_glyphs.h"
#include "pages/finance/withdraw_page.h"
#include "ui/zr_spinner.h"
#include "testing/auth_store_testing.h"
#include "testing/withdraw_page_testing.h"
#include "ui/navigator.h"
#include "ui/toast.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QUrlQuery>
#include <QtTest>

using namespace zr;
using namespace zr::test;

namespace {

// This address has the length, the leading T and the alphabet that the trc20 check accepts. Rows
// further down spoil it in one respect at a time: 33 or 35 characters, a character outside base58,
// or another first letter.
const QString kTron = QStringLiteral("TQ7mZ3kLx9P2vWcR8nYhB4dF6sJ1aE5gUo");  // 34 characters
// "0x" and 40 hex digits. The bad variants are cut from it: left(41) leaves 39 digits, and mid(2)
// drops the prefix.
const QString kEvm = QStringLiteral("0x9d2fA3b4C5d6E7f8091a2B3c4D5e6F708192a3B4");  // 42 characters

// The order of the parameters matters, because the result is used as the key of a delay in the
// fake account and compared with the recorded path as text. The values go in unescaped, which
// suits plain digits and network names.
QString quotePath(const QString& amount, const QString& account = QStringLiteral("income"),
                  const QString& network = QStringLiteral("trc20")) {
  return QStringLiteral("/api/withdrawals/quote?account=%1&amount=%2&network=%3").arg(account, amount, network);
}

// Finds a button by its visible text in the current language. The callers click the result at
// once, so the text has to be the button's exact label; with no match the result is null.
QPushButton* dialogButton(QDialog* dialog, const QString& text) {
  for (auto* b : dialog->findChildren<QPushButton*>())
    if (b->text() == text) return b;
  return nullptr;
}

}  // namespace

class TestWithdrawPage : public QObject {
  Q_OBJECT

  AccountHarness h;
  // Made anew in init(), so delays, failures and balances set by one test don't reach the next. It
  // is declared after h and therefore destroyed before the server it works on.
  std::unique_ptr<FakeFinanceAccount> fin;

  // Reads the amounts out of the recorded quote requests in the order they were recorded. A
  // request counts even when its reply is late, held or dropped, and the count starts at the last
  // clearRequests().
  QStringList quoteAmounts() const {
    QStringList out;
    for (const RecordedRequest& r : h.server.requests("GET", "/api/withdrawals/quote"))
      out << QUrlQuery(QUrl(QString::fromUtf8(r.path)).query()).queryItemValue("amount");
    return out;
  }
  int posts() const { return int(h.server.requests("POST", "/api/withdrawals").size()); }

  // Opens the screen and returns once its balances are in, because the amount checks depend on
  // them. Pass false when the test empties or delays the network list. The recorded requests are
  // cleared at the end, so the counts in the tests start after the page's own loading.
  WithdrawPage* openPage(bool waitForNetworks = true) {
    (void)h.open(new WithdrawPage);
    auto* page = h.top<WithdrawPage>();
    if (!page) return nullptr;
    waitUntil([&] { return page->balances().has_value(); });
    // With an empty list in the fake account the condition could not come true, so the wait is
    // left out.
    if (waitForNetworks && !fin->withdrawNetworks.isEmpty()) waitUntil([&] { return !page->networks().isEmpty(); });
    h.server.clearRequests();
    return page;
  }

  // Types into the amount field and waits until every quote reply is in.
  void typeAmount(WithdrawPage* page, const QString& text) {
    // The spy must exist before the first key, or an early signal would be missed. One settling
    // per character is expected, so "150" waits for three, and quoting() must be false as well.
    QSignalSpy settled(page, &WithdrawPage::quoteSettled);
    QTest::keyClicks(page->amountField(), text);
    waitUntil([&] { return settled.count() >= text.size() && !page->quoting(); });
  }

  // Taps submit and waits for the confirmation dialog.
  QDialog* submitToDialog(WithdrawPage* page) {
    // Without a held quote the page first asks for one, so the dialog may come some time after the
    // click. If none appears before the wait gives up, the result is whatever openDialog() holds,
    // and the callers check it.
    page->submitButton()->click();
    waitUntil([&] { return page->openDialog() && page->openDialog()->isVisible(); });
    return page->openDialog();
  }

  // Rows count from 0: the amount, the two fees with a minus, and what arrives. The placeholder
  // texts make a failed comparison say whether the whole box or just the row was missing.
  QString quoteValue(WithdrawPage* page, int row) {
    auto* box = page->findChild<QWidget*>("quoteBox");
    if (!box) return QStringLiteral("<no quote box>");
    const auto values = box->findChildren<QLabel*>("quoteValue");
    return row < values.size() ? values[row]->text() : QStringLiteral("<none>");
  }

 private slots:
  // Data of initTestCase is global in Qt Test: the test functions run once per language, and those
  // with rows of their own run each row in both.
  void initTestCase_data() {
    QTest::addColumn<QString>("lang");
    QTest::newRow("en") << "en";
    QTest::newRow("zh-CN") << "zh-CN";
  }
  void initTestCase() { QVERIFY(h.start()); }
  // The order counts. The language and the session come first, then the fake account puts its
  // answers on the server, and the requests made by the login are cleared last so that no test
  // counts them.
  void init() {
    QFETCH_GLOBAL(QString, lang);
    h.reset(lang);
    QVERIFY(logIn(h.server, "tok-a", 17));
    // AuthStore is one instance for the whole process, so a fund password flag set by an earlier
    // test is taken back here.
    AuthStore::Testing::applySecurity(AuthStore::instance(), QJsonObject{});
    fin = std::make_unique<FakeFinanceAccount>(h.server);
    h.server.clearRequests();
  }
  void cleanup() {
    h.finish();
    // Requests still on their way (a quote asked by the last edit) must not
    // reach the fake account's routes once it is gone.
    h.server.reset();
    fin.reset();
  }

  // Typing "25" asks for "2" and then "25"; the "2" reply, arriving last,
  // is neither shown nor confirmed.
  void lateQuoteForAnEarlierAmountIsDropped() {
    WithdrawPage* page = openPage();
    QVERIFY(page);
    // The reply to "2" takes 400 ms while the one to "25" comes at once, which turns the order of
    // the replies round.
    fin->delayMs.insert(quotePath("2"), 400);
    QSignalSpy settled(page, &WithdrawPage::quoteSettled);
    QTest::keyClicks(page->amountField(), "25");
    // The spy counts dropped replies too, so the test can tell the moment between the two replies
    // from the moment after the late one.
    QVERIFY(waitUntil([&] { return settled.count() == 1; }));  // the "25" reply
    QVERIFY(page->quote() && !page->quoting());
    QCOMPARE(quoteValue(page, 0), QStringLiteral("25 USDT"));
    QVERIFY(waitUntil([&] { return settled.count() == 2; }));  // the late "2" reply
    // The requests still went out in typing order; just the replies were swapped.
    QCOMPARE(quoteAmounts(), (QStringList{"2", "25"}));
    QCOMPARE(page->quote()->value("amount").toDouble(), 25.0);
    // The tag keeps the inputs a quote was asked for. It must still say "25" after the late reply,
    // as the page compares by it.
    QCOMPARE(page->quoteTag()->amount, QStringLiteral("25"));
    QVERIFY(!page->quoting());
    QCOMPARE(quoteValue(page, 0), QStringLiteral("25 USDT"));
    QCOMPARE(quoteValue(page, 1), QStringLiteral("-1 USDT"));
    QCOMPARE(quoteValue(page, 2), QStringLiteral("-1 USDT"));
    // 25 less the two fees of 1 each leaves 23.
    QCOMPARE(quoteValue(page, 3), QStringLiteral("23 USDT"));
    QVERIFY(h.screenshot("withdraw_quote"));

    // The confirmation uses the held quote without asking again.
    page->addressField()->setText(QStringLiteral("  ") + kTron + QStringLiteral(" "));
    QDialog* dialog = submitToDialog(page);
    QVERIFY(dialog);
    // Still the two requests from typing, none added by Submit.
    QCOMPARE(quoteAmounts().size(), 2);
    const QString text = dialog->findChild<QLabel*>("confirmText")->text();
    QVERIFY2(text.contains(t("wd_confirm_line1").replace("{amount}", "25").replace("{network}", "TRC20 (TRON)")),
             qPrintable(text));
    QVERIFY(h.screenshot("withdraw_confirm"));
    dialogButton(dialog, t("cancel"))->click();
    // The pause gives a request sent by mistake time to arrive before the count is taken.
    QTest::qWait(50);
    QCOMPARE(posts(), 0);
  }

  void confirmationTexts_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("shown");
    QTest::newRow("42-character EVM address") << kEvm << QStringLiteral("0x9d2fA3b4C5...8192a3B4");
  }
  void confirmationTexts() {
    QFETCH(QString, address);
    QFETCH(QString, shown);
    WithdrawPage* page = openPage();
    // 150 is more than the 86.42 in the income account, so the principal account is chosen first;
    // otherwise the amount would be refused at its field.
    page->selectAccount("principal");
    page->selectNetwork("erc20");
    typeAmount(page, "150");
    page->addressField()->setText(address);
    QDialog* dialog = submitToDialog(page);
    QVERIFY(dialog);
    // The text is compared line by line, so the five lines must come in this order with nothing
    // between them. What arrives is 150 - 1.5 - 5 = 143.5.
    const QStringList lines = dialog->findChild<QLabel*>("confirmText")->text().split('\n');
    // 150: service 1.5 (1 %), network 5.
    const QStringList expected = {
        t("wd_acct_principal_full"),
        t("wd_confirm_line1").replace("{amount}", "150").replace("{network}", "ERC20 (Ethereum)"),
        t("wd_confirm_line2").replace("{service}", "1.5").replace("{network_fee}", "5"),
        t("wd_confirm_line3").replace("{arrive}", "143.5"),
        t("wd_confirm_addr") + " " + shown,
    };
    QCOMPARE(lines, expected);
    QCOMPARE(dialog->windowTitle(), t("wd_confirm_title"));
    QVERIFY(dialogButton(dialog, t("wd_confirm_submit")));
    // reject() is also what Escape does in a QDialog, so this covers leaving without any button.
    dialog->reject();  // closing it otherwise counts as no
    QTest::qWait(50);
    QCOMPARE(posts(), 0);
  }

  // Addresses of at most 20 characters are shown whole.
  void shortAddress_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("shown");
    QTest::newRow("34-character TRON address") << kTron << QStringLiteral("TQ7mZ3kLx9P2...J1aE5gUo");
    QTest::newRow("20 characters, whole") << QStringLiteral("TQ7mZ3kLx9P2vWcR8nYh") << QStringLiteral("TQ7mZ3kLx9P2vWcR8nYh");
    // The cut form is the first 12 characters, three dots and the last 8. At 21 characters it
    // drops a single one, the "v", and is longer than the address itself; the rule goes by length
    // alone.
    QTest::newRow("21 characters, cut") << QStringLiteral("TQ7mZ3kLx9P2vWcR8nYhB")
                                        << QStringLiteral("TQ7mZ3kLx9P2...WcR8nYhB");
  }
  void shortAddress() {
    QFETCH(QString, address);
    QFETCH(QString, shown);
    QCOMPARE(WithdrawPage::shortAddress(address), shown);
  }

  // The bodies are compared as bytes, so the order of the keys is fixed here too. The amount
  // travels as text, which keeps the last zero of "25.50", and the fund_password key is absent,
  // not empty, when the account has none.
  void requestBody_data() {
    QTest::addColumn<bool>("hasFundPassword");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("no fund password")
        << false << QByteArray(R"({"account":"income","network":"trc20","address":")" + kTron.toUtf8() +
                               R"(","amount":"25.50"})");
    QTest::newRow("fund password")
        << true << QByteArray(R"({"account":"income","network":"trc20","address":")" + kTron.toUtf8() +
                              R"(","amount":"25.50","fund_password":"482913"})");
  }
  void requestBody() {
    QFETCH(bool, hasFundPassword);
    QFETCH(QByteArray, body);
    // Set before the page opens, replacing the empty state from init(). With the flag on, the fake
    // account is told which password to expect.
    AuthStore::Testing::applySecurity(AuthStore::instance(), QJsonObject{{"has_fund_password", hasFundPassword}});
    if (hasFundPassword) fin->fundPassword = "482913";
    WithdrawPage* page = openPage();
    // The leading blank here and the trailing ones in the address must be gone from the body,
    // while the digits stay as typed.
    typeAmount(page, " 25.50");
    page->addressField()->setText(kTron + "  ");
    QDialog* confirm = submitToDialog(page);
    // The spy is set up before the click, so a submission that ends quickly is still counted.
    QSignalSpy done(page, &WithdrawPage::submitSettled);
    dialogButton(confirm, t("wd_confirm_submit"))->click();
    if (hasFundPassword) {
      // The page may still hold the confirmation for a moment, so the wait is for a dialog other
      // than that one.
      QVERIFY(waitUntil([&] { return page->openDialog() && page->openDialog() != confirm; }));
      QDialog* ask = page->openDialog();
      auto* field = ask->findChild<QLineEdit*>("fundPasswordField");
      QCOMPARE(field->echoMode(), QLineEdit::Password);
      QCOMPARE(field->maxLength(), 6);
      QTest::keyClicks(field, "4829137");  // the seventh character is refused
      QCOMPARE(field->text(), QStringLiteral("482913"));
      dialogButton(ask, t("confirm"))->click();
    }
    QVERIFY(waitUntil([&] { return done.count() == 1; }));
    const auto sent = h.server.requests("POST", "/api/withdrawals");
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].body, body);

    // The lasting success message; fields, quote and balances reset.
    QList<ZrToast*> shown = ZrToast::shownIn(h.app.get());
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0]->text(), t("wd_submitted"));
    // A duration of 0 marks the message that stays until it is used; the check after the pause
    // below confirms that it is still there.
    QCOMPARE(shown[0]->durationMs(), 0);
    QCOMPARE(shown[0]->background(), QColor::fromRgba(0xFF32353C));
    QCOMPARE(static_cast<QPushButton*>(shown[0]->actionButton())->text(), t("wd_view_records"));
    QVERIFY(page->amountField()->text().isEmpty() && page->addressField()->text().isEmpty());
    QVERIFY(!page->quote());
    QVERIFY(!page->findChild<QWidget*>("quoteBox"));
    // openPage() cleared the first read of the account, so this single request is the one made
    // after the withdrawal.
    QVERIFY(waitUntil([&] { return h.server.requests("GET", "/api/deposit/account").size() == 1; }));
    // The income account held 86.42, and 86.42 - 25.50 = 60.92: the balance shown is read back
    // from the server.
    QVERIFY(waitUntil([&] { return page->balances()->value("income_balance").toDouble() == 60.92; }));
    // The toast may be deleted at any time, so it is held by a QPointer, which turns null then.
    // The last line of the test waits for exactly that.
    QPointer<ZrToast> message = shown[0];
    QTest::qWait(100);
    QVERIFY(message && message->isVisible());

    // "View records" opens the funds screen on its withdrawals tab.
    static_cast<QPushButton*>(message->actionButton())->click();
    QVERIFY(waitUntil([&] { return h.app->topScreen() != page; }));
    QCOMPARE(h.app->topScreen()->property("routeName").toString(), QStringLiteral("/funds"));
    QCOMPARE(h.app->topScreen()->property("routeArgument"), QVariant(3));
    QVERIFY(waitUntil([&] { return message.isNull(); }));
  }

  void fundPasswordNotGiven_data() {
    QTest::addColumn<bool>("cancel");
    QTest::newRow("cancelled") << true;
    QTest::newRow("empty") << false;
  }
  void fundPasswordNotGiven() {
    QFETCH(bool, cancel);
    AuthStore::Testing::applySecurity(AuthStore::instance(), QJsonObject{{"has_fund_password", true}});
    WithdrawPage* page = openPage();
    typeAmount(page, "30");
    page->addressField()->setText(kTron);
    QDialog* confirm = submitToDialog(page);
    QSignalSpy done(page, &WithdrawPage::submitSettled);
    dialogButton(confirm, t("wd_confirm_submit"))->click();
    QVERIFY(waitUntil([&] { return page->openDialog() && page->openDialog() != confirm; }));
    QDialog* ask = page->openDialog();
    // Blanks are typed in both rows. With the confirm button they count as no password, so the
    // submission ends just as it does on cancel.
    QTest::keyClicks(ask->findChild<QLineEdit*>("fundPasswordField"), "   ");
    dialogButton(ask, cancel ? t("cancel") : t("confirm"))->click();
    QVERIFY(waitUntil([&] { return done.count() == 1; }));
    QCOMPARE(posts(), 0);
    // Backing out is no error: there is no notice, and the amount stays in its field for another
    // try.
    QCOMPARE(h.notice(), QString());
    QCOMPARE(page->amountField()->text(), QStringLiteral("30"));
  }

  // "All" cuts the balance to two decimals on its digits; a cut of 0.00
  // asks for no quote.
  void allCutsTheBalance_data() {
    // Each row gives the balance, the text "All" must leave in the field, and the number of quotes
    // asked for. The balance may come as a number or as text.
    QTest::addColumn<QJsonValue>("balance");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("quotes");
    // Working on the digits matters here: as a double, 0.29 * 100 is slightly below 29, and
    // cutting that would give 0.28.
    QTest::newRow("0.29") << QJsonValue(0.29) << "0.29" << 1;
    // Cut, not rounded: rounding would give 2345.68, more than the account holds.
    QTest::newRow("2345.678") << QJsonValue(2345.678) << "2345.67" << 1;
    // A remainder below a cent still fills the field with "0.00", while a balance of exactly 0
    // leaves it empty. Neither asks for a quote.
    QTest::newRow("0.004") << QJsonValue(0.004) << "0.00" << 0;
    QTest::newRow("text 2345.678") << QJsonValue("2345.678") << "2345.67" << 1;
    QTest::newRow("1234.5") << QJsonValue(1234.5) << "1234.50" << 1;
    QTest::newRow("0") << QJsonValue(0) << "" << 0;
  }
  void allCutsTheBalance() {
    QFETCH(QJsonValue, balance);
    QFETCH(QString, field);
    QFETCH(int, quotes);
    // The balance must be in place before the page opens, because the page reads it on loading.
    fin->account.insert("principal_balance", balance);
    WithdrawPage* page = openPage();
    // setText() changes the field once, so this asks for one quote, unlike typing, which asks per
    // key. 12 lies within the income balance.
    page->amountField()->setText("12");  // a quote held before
    QVERIFY(waitUntil([&] { return page->quote().has_value(); }));
    page->selectAccount("principal");
    // Drops the quote for "12" from the record, so that what is counted below comes from the tap
    // on "All".
    h.server.clearRequests();
    page->findChild<QAbstractButton*>("allButton")->click();
    QCOMPARE(page->amountField()->text(), field);
    // When a quote is due, the wait below is enough. When none is due there is nothing to wait
    // for, so 100 ms are given for an unwanted request to show up.
    QTest::qWait(quotes ? 0 : 100);
    QVERIFY(waitUntil([&] { return !page->quoting(); }));
    QCOMPARE(quoteAmounts().size(), quotes);
    if (quotes) QCOMPARE(quoteAmounts()[0], field);
    // The quote for "12" must not outlive an amount that has no quote of its own.
    if (!quotes) QVERIFY(!page->quote());
  }

  // Refused input: a notice, nothing sent; notices wait in line.
  void inputErrors_data() {
    // These rows hold input that is no usable amount, or no address at all. "1e3" is here because
    // a general number parser would take it for 1000, and "12,5" because of the decimal comma. The
    // amount is set in one go, past the key-by-key filtering a field may do.
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("amountRefused");  // else the address
    QTest::newRow("empty") << "" << kTron << true;
    QTest::newRow("abc") << "abc" << kTron << true;
    QTest::newRow("0") << "0" << kTron << true;
    QTest::newRow("0.00") << "0.00" << kTron << true;
    QTest::newRow("exponent") << "1e3" << kTron << true;
    QTest::newRow("comma") << "12,5" << kTron << true;
    QTest::newRow("negative") << "-5" << kTron << true;
    QTest::newRow("no address") << "25" << "   " << false;
  }
  void inputErrors() {
    QFETCH(QString, amount);
    QFETCH(QString, address);
    QFETCH(bool, amountRefused);
    // Such input is answered with a notice, unlike an amount above the balance or a malformed
    // address, which fieldChecks() expects at the fields.
    const QString notice = amountRefused ? t("wd_err_amount") : t("wd_err_addr").replace("{network}", "TRC20");
    fin->withdrawNetworks = QJsonArray();  // no list: the built-in networks
    WithdrawPage* page = openPage(false);
    QCOMPARE(WithdrawPage::Testing::networkLabel(*page), QStringLiteral("TRC20"));
    page->amountField()->setText(amount);
    page->addressField()->setText(address);
    // In the row without an address the amount 25 is good and may be quoted on its own. That
    // request is waited out and cleared, so the zero below speaks for Submit alone.
    QVERIFY(waitUntil([&] { return !page->quoting(); }));
    h.server.clearRequests();
    page->submitButton()->click();
    QVERIFY(waitUntil([&] { return h.notice() == notice; }));
    QCOMPARE(ZrToast::shownIn(h.app.get())[0]->background(), QColor::fromRgba(0xFF32353C));
    // A second refusal waits behind the first.
    page->submitButton()->click();
    // The first notice is still on screen, so the second tap adds one to the waiting line and
    // doesn't replace it.
    QCOMPARE(ZrToast::waitingIn(h.app.get()).size(), 1);
    QTest::qWait(50);
    QCOMPARE(quoteAmounts().size(), 0);
    QCOMPARE(posts(), 0);
    QVERIFY(!page->openDialog());
  }

  // An account tap drops the quote and asks for none; submitting then asks
  // for a fresh quote, whose refusal is shown without a dialog.
  void accountTapAndFreshQuote() {
    WithdrawPage* page = openPage();
    // 40 lies within both balances, so it stays valid when the account changes.
    page->amountField()->setText("40");
    QVERIFY(waitUntil([&] { return page->findChild<QWidget*>("quoteBox") != nullptr; }));
    // A real mouse click on the card, to go through the same path as a user's tap and not through
    // selectAccount().
    QTest::mouseClick(page->findChild<QWidget*>("principalCard"), Qt::LeftButton);
    QCOMPARE(page->account(), QStringLiteral("principal"));
    QVERIFY(!page->quote());
    QVERIFY(!page->findChild<QWidget*>("quoteBox"));
    QTest::qWait(50);
    // This one is the quote for "40" on the income account; the tap added none.
    QCOMPARE(quoteAmounts().size(), 1);

    // From here the quote route answers with an error, which the submission must pass on in its
    // notice.
    fin->failing.insert("/api/withdrawals/quote");
    page->addressField()->setText(kTron);
    QSignalSpy done(page, &WithdrawPage::submitSettled);
    page->submitButton()->click();
    QVERIFY(waitUntil([&] { return done.count() == 1; }));
    const auto asked = h.server.requests("GET", "/api/withdrawals/quote");
    QCOMPARE(asked.size(), 2);
    // The second request carries the newly chosen account, so Submit quotes the present inputs and
    // not those of the dropped quote.
    QCOMPARE(QString::fromUtf8(asked[1].path), quotePath("40", "principal"));
    QCOMPARE(h.notice(), QStringLiteral("Service busy: /api/withdrawals/quote"));
    QVERIFY(!page->openDialog());
    QCOMPARE(posts(), 0);
  }

  // A network tap asks for a quote on the new network; a later list keeps
  // the chosen network even when it lacks it.
  void networks() {
    // The list comes late enough for the built-in networks to be on screen first. The bep20 chip
    // has to be tapped in that time, as the late list has no such entry.
    fin->delayMs.insert("/api/withdrawals/networks", 300);
    fin->withdrawNetworks = QJsonArray{QJsonObject{{"network", "trc20"}, {"label", "Tron"}},
                                       QJsonObject{{"network", "erc20"}, {"label", "Ethereum"}}};
    WithdrawPage* page = openPage(false);
    // The four built-in networks, shown until the list of two arrives.
    QCOMPARE(page->networkEntries().size(), 4);
    page->amountField()->setText("50");
    QVERIFY(waitUntil([&] { return page->quote().has_value(); }));
    QWidget* bep = nullptr;
    // The chips share one object name, so the wanted one is told by its "network" property.
    for (QWidget* chip : page->findChildren<QWidget*>("networkChip"))
      if (chip->property("network") == "bep20") bep = chip;
    QVERIFY(bep);
    QTest::mouseClick(bep, Qt::LeftButton);
    QCOMPARE(page->network(), QStringLiteral("bep20"));
    // A quote for trc20 is already held, so having a quote proves nothing; the tag must name the
    // new network.
    QVERIFY(waitUntil([&] { return page->quote() && page->quoteTag()->network == "bep20"; }));
    QCOMPARE(QString::fromUtf8(h.server.requests("GET", "/api/withdrawals/quote").last().path),
             quotePath("50", "income", "bep20"));
    QVERIFY(waitUntil([&] { return page->networks().size() == 2; }));
    // Now neither of the two chips stands for the chosen network. Its label, the address caption
    // and the hint must still be those of bep20, so that the address typed for it isn't sent
    // elsewhere.
    QCOMPARE(page->network(), QStringLiteral("bep20"));
    QCOMPARE(WithdrawPage::Testing::networkLabel(*page), QStringLiteral("BEP20"));
    QCOMPARE(page->findChildren<QWidget*>("networkChip").size(), 2);
    QCOMPARE(page->findChild<QLabel*>("addressLabel")->text(), t("wd_addr_label").replace("{network}", "BEP20"));
    QCOMPARE(page->addressField()->placeholderText(), t("wd_addr_hint_evm"));
  }

  // One tap, one submission: the quote asked by Submit is held back while a
  // second tap, or a change of the inputs, happens. A second tap anywhere
  // from the tap to the answer of the request sends nothing; changed inputs
  // end the submission before any dialog.
  void submitOnce_data() {
    // The step names the disturbance, and the three numbers say how far the submission gets:
    // quotes asked, confirmations shown, withdrawals sent.
    QTest::addColumn<QString>("step");
    QTest::addColumn<int>("quotes");   // quote requests after the tap
    QTest::addColumn<int>("dialogs");  // confirmations shown
    QTest::addColumn<int>("sent");     // withdrawal requests
    QTest::newRow("double tap") << "double tap" << 1 << 1 << 1;
    QTest::newRow("tap during the quote") << "tap during the quote" << 1 << 1 << 1;
    QTest::newRow("tap during the confirmation") << "tap during the confirmation" << 1 << 1 << 1;
    QTest::newRow("tap during the request") << "tap during the request" << 1 << 1 << 1;
    // One quote, since an account tap asks for none; the submission ends when the held answer no
    // longer fits the inputs.
    QTest::newRow("account changed during the quote") << "account" << 1 << 0 << 0;
    QTest::newRow("amount changed during the quote") << "amount" << 2 << 0 << 0;  // the field asks its own
    QTest::newRow("address changed during the quote") << "address" << 1 << 0 << 0;
    // Two quotes: the one asked by Submit, and the one a network change asks for by itself.
    QTest::newRow("network changed during the quote") << "network" << 2 << 0 << 0;
  }
  void submitOnce() {
    QFETCH(QString, step);
    QFETCH(int, quotes);
    QFETCH(int, dialogs);
    QFETCH(int, sent);
    WithdrawPage* page = openPage();
    typeAmount(page, "25");
    page->addressField()->setText(kTron);
    // Changing the account drops the quote left by typing, which forces Submit to fetch one and
    // opens the gap the test needs.
    page->selectAccount("principal");  // no quote held for these inputs
    QVERIFY(!page->quote());
    h.server.clearRequests();
    // A delay of -1 holds the answers until release(), so the steps in between don't depend on
    // timing.
    h.server.delay("GET", "/api/withdrawals/quote", -1);
    QSignalSpy shown(page, &WithdrawPage::dialogShown);
    QSignalSpy done(page, &WithdrawPage::submitSettled);
    QAbstractButton* submit = page->submitButton();

    submit->click();
    // The state must be set within the click itself, before the event loop runs again. A disabled
    // button ignores click(), which is what stops the second tap.
    QVERIFY(page->submitting());
    QVERIFY(!submit->isEnabled());
    if (step == "double tap") submit->click();
    // From here the quote request is known to be on the server and unanswered, so the steps that
    // follow really fall within the wait.
    QVERIFY(waitUntil([&] { return h.server.heldCount("GET", "/api/withdrawals/quote") == 1; }));
    if (step == "tap during the quote") submit->click();
    if (step == "account") QTest::mouseClick(page->findChild<QWidget*>("incomeCard"), Qt::LeftButton);
    if (step == "amount") page->amountField()->setText("30");
    // The last character is replaced by another valid one. The address still passes the check, so
    // it is the change that ends the submission, not an error.
    if (step == "address") page->addressField()->setText(kTron.left(33) + "X");
    if (step == "network") page->selectNetwork("bep20");
    h.server.release("GET", "/api/withdrawals/quote");

    if (dialogs == 0) {
      QVERIFY(waitUntil([&] { return done.count() == 1; }));
    } else {
      QVERIFY(waitUntil([&] { return page->openDialog() && page->openDialog()->isVisible(); }));
      QDialog* confirm = page->openDialog();
      // The dialog reads what the request will carry.
      QCOMPARE(confirm->findChild<QLabel*>("confirmText")->text().split('\n').first(), t("wd_acct_principal_full"));
      if (step == "tap during the confirmation") submit->click();
      // The hold must be in place before the confirmation is clicked, or the answer could come
      // before the second tap.
      if (step == "tap during the request") h.server.delay("POST", "/api/withdrawals", -1);
      dialogButton(confirm, t("wd_confirm_submit"))->click();
      if (step == "tap during the request") {
        QVERIFY(waitUntil([&] { return h.server.heldCount("POST", "/api/withdrawals") == 1; }));
        QVERIFY(page->submitting() && !submit->isEnabled());
        submit->click();
        h.server.release("POST", "/api/withdrawals");
      }
      QVERIFY(waitUntil([&] { return done.count() == 1; }));
    }
    QTest::qWait(100);  // room for anything a second tap would have sent
    QCOMPARE(done.count(), 1);
    QCOMPARE(int(h.server.requests("GET", "/api/withdrawals/quote").size()), quotes);
    // dialogShown is counted from before the first tap, so a confirmation that opened and closed
    // again would be noticed.
    QCOMPARE(int(shown.count()), dialogs);
    const auto requests = h.server.requests("POST", "/api/withdrawals");
    QCOMPARE(int(requests.size()), sent);
    if (sent)
      QCOMPARE(requests[0].body, QByteArray(R"({"account":"principal","network":"trc20","address":")" +
                                            kTron.toUtf8() + R"(","amount":"25"})"));
    // However the submission ended, the button must be usable again, or the user would be stuck on
    // the form.
    QVERIFY(!page->submitting());
    QVERIFY(submit->isEnabled());
  }

  // A request sent without an answer may have gone through: the lasting
  // message says so and leads to the records, the form starts over and the
  // balances are read back; nothing is offered to send again.
  void unknownOutcome() {
    Answer cut;
    // The server takes the request and gives no answer, so the page can't tell whether the
    // withdrawal was made.
    cut.drop = true;
    WithdrawPage* page = openPage();
    // Set after openPage(), so that it replaces the answer the fake account gave for this route in
    // init().
    h.server.on("POST", "/api/withdrawals", cut);
    typeAmount(page, "25");
    page->addressField()->setText(kTron);
    QDialog* confirm = submitToDialog(page);
    QSignalSpy done(page, &WithdrawPage::submitSettled);
    // The reads so far are noted before the request goes out, so the wait further down sees just
    // the later ones.
    const int reads = int(h.server.requests("GET", "/api/deposit/account").size());
    dialogButton(confirm, t("wd_confirm_submit"))->click();
    QVERIFY(waitUntil([&] { return done.count() == 1; }));
    QCOMPARE(h.notice(), t("wd_outcome_unknown"));
    QList<ZrToast*> shown = ZrToast::shownIn(h.app.get());
    QCOMPARE(shown.last()->durationMs(), 0);
    QCOMPARE(static_cast<QPushButton*>(shown.last()->actionButton())->text(), t("wd_view_records"));
    QVERIFY(page->amountField()->text().isEmpty() && page->addressField()->text().isEmpty());
    QVERIFY(waitUntil([&] { return h.server.requests("GET", "/api/deposit/account").size() > reads; }));
    // The network layer may send a dropped request again, with the same body.
    const auto sent = h.server.requests("POST", "/api/withdrawals");
    // The number of requests is left open; what matters is that repeats carry the same data as the
    // first.
    QVERIFY(!sent.isEmpty());
    for (const auto& r : sent) QCOMPARE(r.body, sent[0].body);
    QVERIFY(!page->openDialog() || !page->openDialog()->isVisible());
  }

  // The amount against the chosen account's balance (income 86.42,
  // principal 1250.5) and the address against the network's form: what
  // fails shows at its field, and Submit sends nothing.
  void fieldChecks_data() {
    // The last two columns are independent, as both fields are checked in one go: 99999 with
    // "notanaddress" must show two errors at once. The amount rows sit on the limit, where the
    // whole balance passes and 0.01 more fails.
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("network");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("amountBad");
    QTest::addColumn<bool>("addressBad");
    const QString inc = "income", pri = "principal";
    QTest::newRow("trc20, whole balance") << inc << "trc20" << "86.42" << kTron << false << false;
    QTest::newRow("trc20, a cent above") << inc << "trc20" << "86.43" << kTron << true << false;
    QTest::newRow("99999 to notanaddress") << inc << "trc20" << "99999" << "notanaddress" << true << true;
    QTest::newRow("principal, whole balance") << pri << "trc20" << "1250.50" << kTron << false << false;
    QTest::newRow("principal, above") << pri << "trc20" << "1250.51" << kTron << true << false;
    QTest::newRow("trc20, 33 characters") << inc << "trc20" << "10" << kTron.left(33) << false << true;
    QTest::newRow("trc20, 35 characters") << inc << "trc20" << "10" << kTron + "a" << false << true;
    QTest::newRow("trc20, 0 not base58") << inc << "trc20" << "10" << kTron.left(33) + "0" << false << true;
    QTest::newRow("trc20, l not base58") << inc << "trc20" << "10" << kTron.left(33) + "l" << false << true;
    QTest::newRow("trc20, not starting with T") << inc << "trc20" << "10" << "A" + kTron.mid(1) << false << true;
    QTest::newRow("trc20, an EVM address") << inc << "trc20" << "10" << kEvm << false << true;
    QTest::newRow("erc20, EVM address") << inc << "erc20" << "50" << kEvm << false << false;
    QTest::newRow("erc20, a TRON address") << inc << "erc20" << "50" << kTron << false << true;
    QTest::newRow("erc20, 39 hex digits") << inc << "erc20" << "50" << kEvm.left(41) << false << true;
    QTest::newRow("erc20, 41 hex digits") << inc << "erc20" << "50" << kEvm + "a" << false << true;
    QTest::newRow("bep20, not hex") << inc << "bep20" << "50" << kEvm.left(41) + "g" << false << true;
    QTest::newRow("bep20, no 0x") << inc << "bep20" << "50" << "00" + kEvm.mid(2) << false << true;
    // The prefix is checked by case, too: "0X" is refused with 40 good digits after it.
    QTest::newRow("arbitrum, 0X") << inc << "arbitrum" << "50" << "0X" + kEvm.mid(2) << false << true;
    // 1000 is far above the income balance but within the principal one, so this passes only if
    // the chosen account is the one compared.
    QTest::newRow("arbitrum, EVM address") << pri << "arbitrum" << "1000" << kEvm << false << false;
  }
  void fieldChecks() {
    QFETCH(QString, account);
    QFETCH(QString, network);
    QFETCH(QString, amount);
    QFETCH(QString, address);
    QFETCH(bool, amountBad);
    QFETCH(bool, addressBad);
    // Emptied before the page opens. Without a list the labels are the network names in capitals,
    // which the expected error text below relies on.
    fin->withdrawNetworks = QJsonArray();  // the built-in networks and labels
    WithdrawPage* page = openPage(false);
    page->selectAccount(account);
    page->selectNetwork(network);
    page->amountField()->setText(amount);
    page->addressField()->setText(address);
    // Setting a valid amount may have asked for a quote. It has to be finished and cleared,
    // because a refused submission is expected to make no request of any kind.
    QVERIFY(waitUntil([&] { return !page->quoting(); }));
    h.server.clearRequests();
    QSignalSpy done(page, &WithdrawPage::submitSettled);
    page->submitButton()->click();
    const bool refused = amountBad || addressBad;
    if (refused) {
      QVERIFY(waitUntil([&] { return done.count() == 1; }));
      QTest::qWait(50);
      QCOMPARE(h.server.requests().size(), 0);
      QVERIFY(!page->openDialog());
      // These errors stand at the fields, so no notice appears beside them.
      QCOMPARE(h.notice(), QString());
    } else {
      QVERIFY(waitUntil([&] { return page->openDialog() && page->openDialog()->isVisible(); }));
      // Good input gets as far as the confirmation. Rejecting it ends the submission, so both
      // kinds of row finish with one signal and nothing sent.
      page->openDialog()->reject();
      QVERIFY(waitUntil([&] { return done.count() == 1; }));
      QCOMPARE(posts(), 0);
    }
    // The message names the available balance with two decimals: 1250.5 is written as 1250.50.
    const QString available = account == "income" ? "86.42" : "1250.50";
    QCOMPARE(page->amountError(), amountBad ? t("wd_err_over_balance").replace("{n}", available) : QString());
    QCOMPARE(page->addressError(),
             addressBad ? t("wd_err_addr").replace("{network}", network.toUpper()) : QString());
    QCOMPARE(page->findChild<QLabel*>("addressError")->isVisible(), addressBad);
    // Editing the field takes its error away.
    page->addressField()->setText(address + " ");
    page->amountField()->setText(amount + " ");
    QCOMPARE(page->addressError(), QString());
    QCOMPARE(page->amountError(), QString());
  }

  // The errors at the fields, as a person sees them.
  // Submit spins while the screen waits on the network (the quote Submit
  // asks for, the request) and not while the confirmation or the fund
  // password waits for the user; it stays inert throughout.
  void spinsOnlyWhileWaitingOnTheNetwork_data() {
    QTest::addColumn<bool>("fundPassword");
    QTest::newRow("confirmation") << false;
    QTest::newRow("confirmation and fund password") << true;
  }
  void spinsOnlyWhileWaitingOnTheNetwork() {
    QFETCH(bool, fundPassword);
    if (fundPassword)
      AuthStore::Testing::applySecurity(AuthStore::instance(), QJsonObject{{"has_fund_password", true}});
    WithdrawPage* page = openPage();
    typeAmount(page, "25");
    page->addressField()->setText(kTron);
    page->selectAccount("principal");  // no quote held: Submit asks for one
    QAbstractButton* submit = page->submitButton();
    // The spinner is a child of the button and exists before it is first needed, so one pointer
    // serves for the whole test.
    auto* spinner = submit->findChild<ZrSpinner*>();
    QVERIFY(spinner);
    h.server.delay("GET", "/api/withdrawals/quote", -1);
    submit->click();
    QVERIFY(waitUntil([&] { return h.server.heldCount("GET", "/api/withdrawals/quote") == 1; }));
    QVERIFY(page->waitingOnNetwork());
    // isVisibleTo() asks about the spinner within the button, whatever the state of the window
    // above. The label is empty meanwhile, so the two never show together.
    QVERIFY(spinner->isVisibleTo(submit) && submit->text().isEmpty() && !submit->isEnabled());
    h.server.release("GET", "/api/withdrawals/quote");

    QVERIFY(waitUntil([&] { return page->openDialog() && page->openDialog()->isVisible(); }));
    // Two states are kept apart here: submitting() lasts for the whole submission and keeps the
    // button disabled, while waitingOnNetwork() drives the spinner and pauses for the user's
    // dialogs.
    QVERIFY(!page->waitingOnNetwork());
    QVERIFY(!spinner->isVisibleTo(submit));
    QCOMPARE(submit->text(), t("wd_submit"));
    QVERIFY(page->submitting() && !submit->isEnabled());
    QDialog* confirm = page->openDialog();
    dialogButton(confirm, t("wd_confirm_submit"))->click();
    if (fundPassword) {
      // Both the confirmation and the password prompt come through openDialog(), so the wait asks
      // for a different dialog that is already visible.
      QVERIFY(waitUntil([&] { return page->openDialog() && page->openDialog() != confirm &&
                                     page->openDialog()->isVisible(); }));
      QVERIFY(!page->waitingOnNetwork());
      QVERIFY(!spinner->isVisibleTo(submit));
      QDialog* password = page->openDialog();
      password->findChild<QLineEdit*>("fundPasswordField")->setText("123456");
      // Held before the prompt is confirmed, so that the spinner can be looked at while the
      // request is open.
      h.server.delay("POST", "/api/withdrawals", -1);
      dialogButton(password, t("confirm"))->click();
    } else {
      h.server.delay("POST", "/api/withdrawals", -1);
    }
    QVERIFY(waitUntil([&] { return h.server.heldCount("POST", "/api/withdrawals") == 1; }));
    QVERIFY(page->waitingOnNetwork());
    QVERIFY(spinner->isVisibleTo(submit) && submit->text().isEmpty());
    // The answer is still held, so the signal can't have been sent yet and a spy made this late
    // misses nothing.
    QSignalSpy done(page, &WithdrawPage::submitSettled);
    h.server.release("POST", "/api/withdrawals");
    QVERIFY(waitUntil([&] { return done.count() == 1; }));
    QVERIFY(!page->waitingOnNetwork() && !spinner->isVisibleTo(submit) && submit->isEnabled());
    QCOMPARE(posts(), 1);
  }

  // An amount the field refuses is quoted nowhere: above the chosen
  // account's balance (86.42 in income) no quote is asked for and none shows.
  void noQuoteForAnAmountTheFieldRefuses_data() {
    QTest::addColumn<QString>("amount");
    QTest::addColumn<bool>("quoted");
    QTest::newRow("the balance") << "86.42" << true;
    QTest::newRow("a cent above") << "86.43" << false;
    QTest::newRow("far above") << "99998.01" << false;
  }
  void noQuoteForAnAmountTheFieldRefuses() {
    QFETCH(QString, amount);
    QFETCH(bool, quoted);
    WithdrawPage* page = openPage();
    // A valid amount first, so that a quote box is there and its disappearance means something.
    typeAmount(page, "25");
    QVERIFY(page->findChild<QWidget*>("quoteBox"));
    h.server.clearRequests();
    QSignalSpy settled(page, &WithdrawPage::quoteSettled);
    page->amountField()->setText(amount);
    // quoteSettled also comes for a refused amount, without any request, so the same wait serves
    // all the rows.
    QVERIFY(waitUntil([&] { return settled.count() >= 1 && !page->quoting(); }));
    QTest::qWait(50);
    QCOMPARE(quoteAmounts(), quoted ? QStringList{amount} : QStringList{});
    QWidget* box = page->findChild<QWidget*>("quoteBox");
    // The box may be gone or merely hidden; either counts as not shown.
    QCOMPARE(box != nullptr && box->isVisibleTo(page), quoted);
    if (quoted) QCOMPARE(quoteValue(page, 0), amount + " USDT");
  }

  // An EVM address in the field is drawn as typed ("0x9d…" keeps its x, in
  // the field's proportional face), with a screenshot of it.
  void evmAddressDrawnAsTyped() {
    WithdrawPage* page = openPage();
    page->selectNetwork("erc20");
    // 25 lies within the income balance, so the amount brings no error into the picture.
    typeAmount(page, "25");
    QTest::keyClicks(page->addressField(), kEvm);
    const DrawnGlyphs drawn = drawnGlyphs(page->addressField()->font(), page->addressField()->text());
    QCOMPARE(drawn.characters, 42);
    // One glyph per character: a font feature that joins "0" and "x" into one sign would give
    // fewer than 42.
    QCOMPARE(drawn.glyphs, drawn.characters);
    QVERIFY(drawn.ownGlyphs);
    QVERIFY(waitUntil([&] { return !page->quoting(); }));
    QVERIFY(h.screenshot("withdraw_evm_address"));
  }

  void fieldErrorsShot_data() {
    QTest::addColumn<QString>("shotLang");
    // This test has languages of its own, which the global pair would run twice; the skip below
    // leaves one run of four.
    for (const char* lang : {"en", "ja", "hi", "es"}) QTest::newRow(lang) << lang;
  }
  void fieldErrorsShot() {
    QFETCH(QString, shotLang);
    if (L10n::instance().current() != QLatin1String("en")) QSKIP("one run of the languages");
    // Another language means another reset, which undoes what init() prepared, so its login,
    // security state and fake account are set up again in the same order.
    h.reset(shotLang);
    QVERIFY(logIn(h.server, "tok-a", 17));
    AuthStore::Testing::applySecurity(AuthStore::instance(), QJsonObject{});
    fin = std::make_unique<FakeFinanceAccount>(h.server);
    WithdrawPage* page = openPage();
    page->amountField()->setText("99999");
    page->addressField()->setText("notanaddress");
    QVERIFY(waitUntil([&] { return !page->quoting(); }));
    QSignalSpy done(page, &WithdrawPage::submitSettled);
    page->submitButton()->click();
    QVERIFY(waitUntil([&] { return done.count() == 1; }));
    // Both errors must be there before the picture is taken, or it would show a plain form.
    QVERIFY(!page->addressError().isEmpty() && !page->amountError().isEmpty());
    QVERIFY(h.screenshot("withdraw_bad_address"));
  }
};

// QTEST_MAIN supplies main() with a QApplication. The .moc include after it is needed because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestWithdrawPage)
#include "test_withdraw_page.moc"
