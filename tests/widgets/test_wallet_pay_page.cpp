// The wallet pay screen against the fake back-end and the fake relay's
// wallet: the network from the route argument, connecting (QR code, wallet
// links, copied link, rejection, the approval limit, a wallet without the
// network's account), paying on EVM and TRON networks with the back-end's
// prepare, broadcast and claim, the amount check, payment failures,
// disconnecting, the restored connection, a payment that finishes after the
// screen closed, a failed broadcast or claim after the wallet acted (retried
// with the same transaction only), a session of another chain, the wallet
// ending the session during a payment, TRON requests in the form the wallet
// announced and its answers wrapped or unusable, EVM transactions that do
// not fit the network, a logout that ends the wallet connection and leaves
// nothing for the next user, and screenshots.
#include "ui/secret_clipboard.h"
#include "core/l10n.h"
#include "core/prefs.h"
#include "core/tr.h"
#include "core/url_encode.h"
#include "fake_plugins.h"
#include "fake_secure_store.h"
#include "fake_wallet_relay.h"
#include "pages/finance/wallet_pay_page.h"
#include "platform/url_launcher.h"
#include "qr_decode.h"
#include "screen_host.h"
#include "services/account/auth_store.h"
#include "services/finance/wallet_service.h"
#include "session_fixture.h"
#include "ui/zr_screen_frame.h"
#include "testing/wallet_pay_page_testing.h"
#include "testing/wallet_service_testing.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QMimeData>
#include <QtTest>

using namespace zr;
using namespace zr::test;

using Phase = WalletConnectPage::Phase;

namespace {

// The mixed case matters: evmPayment has the back-end answer with the lower-case form, which must
// still count as the same account.
const QString kEvm = QStringLiteral("0x71C7656EC7ab88b098defB751B7401B5f6d8976F");
const QString kTron = QStringLiteral("TQn9Y2khEsLJW1ChVWFMSMeRDow5KcbLSE");
// "0x" and 64 digits, 66 characters in all. This is what the fake wallet answers when a test sets
// no relay->answer, so the EVM tests expect it in the claim.
const QString kHash = QStringLiteral("0x") + QString(64, QLatin1Char('a'));

// Gives a marker text when shownChild finds no such label, so a comparison fails readably and does
// not crash.
QString shownText(QWidget* page, const char* name) {
  const QLabel* l = shownChild<QLabel>(page, QLatin1String(name));
  return l ? l->text() : QStringLiteral("<none>");
}

}  // namespace

// The back-end, the keyring, the plugins and the login last for the whole class. The relay, the
// storage folder and the wallet client are new for each test. Most tests pair through
// openConnected(), script the back-end with scriptDeposit(), start the transfer with pay(), then
// wait for a phase and count what reached the back-end and the wallet.
class TestWalletPayPage : public QObject {
  Q_OBJECT

  FakeBackend server;
  // Never emptied between tests, so wallet keys from earlier tests stay in it. A test that counts
  // entries has to remove those first, as logoutForgetsWallet() does.
  FakeSecureStore secure;
  FakePlugins plugins;
  std::unique_ptr<TempDataDir> data;
  // Replaced for each test, so proposals, requests, deletes and sessions are counted from zero.
  std::unique_ptr<FakeWalletRelay> relay;
  // Holds the wallet client's records. It outlives WalletService::Testing::resetForTests(), which
  // is what lets a test play a restart over the same storage.
  std::unique_ptr<QTemporaryDir> storage;

  // Opens the screen for `network` and connects a wallet holding `accounts`.
  WalletConnectPage* openConnected(ScreenHost& host, const QString& network, const QStringList& accounts) {
    // Set before pairing, because the wallet approves the session with these accounts.
    relay->accounts = accounts;
    auto* page = host.push(new WalletConnectPage(network));
    shownChild<QPushButton>(page, "primaryButton")->click();
    // QVERIFY cannot be used here, as it returns without a value. A time-out gives a null page
    // instead, and each caller has to check it before going on.
    if (!waitUntil([&] { return page->pairingLink().has_value(); })) return nullptr;
    relay->pair(*page->pairingLink());
    if (!waitUntil([&] { return page->phase() == Phase::connected; })) return nullptr;
    return page;
  }
  // Scripts all three back-end steps to succeed. A later server.on() for the same path replaces
  // the answer, so a test wanting one step to fail calls this first and overrides that step
  // afterwards. "broadcast-id" differs from the ids inside the transactions, which shows whose id
  // was claimed.
  void scriptDeposit(const QJsonObject& transaction, const QString& claimStatus = QStringLiteral("credited")) {
    server.on("POST", "/api/deposit/prepare-transfer", Answer::json(QJsonObject{{"transaction", transaction}}));
    server.on("POST", "/api/deposit/broadcast", Answer::json(QJsonObject{{"txid", "broadcast-id"}}));
    server.on("POST", "/api/deposit/claim", Answer::json(QJsonObject{{"status", claimStatus}}));
  }
  // Goes through the field and the button as a user would. The amount check and the change to the
  // paying phase happen within the click, so callers may check either one right after this
  // returns.
  void pay(WalletConnectPage* page, const QString& amount) {
    page->amountField()->setText(amount);
    shownChild<QPushButton>(page, "primaryButton")->click();
  }

 private slots:
  void initTestCase() {
    data = std::make_unique<TempDataDir>();
    QVERIFY(server.start());
    // The address is known only once the server has started.
    qputenv("ZR_BACKEND_URL", server.baseUrl().toUtf8());
    secure.install();
    server.onPrefix("POST", "/api/push", [](const RecordedRequest&) { return Answer::json(QJsonObject{}); });
    QVERIFY(logInWith(server, {}));
    plugins.install({UrlLauncher::channelName});
    // By default each wallet link counts as opened; a test that needs a failing launch sets it and
    // puts this answer back.
    plugins.answer(UrlLauncher::channelName, "launch", true);
  }

  // Also undoes what tests leave behind: another language, a shortened approval limit, a wrong
  // project id, an unset storage folder. The old client goes first, so the next one is made from
  // the new settings and no client is using the old storage folder when it is deleted.
  void init() {
    L10n::instance().setCode("en");
    WalletService::Testing::resetForTests();
    WalletConnectPage::Testing::approvalLimitMs() = 120000;
    relay = std::make_unique<FakeWalletRelay>();
    QVERIFY(relay->start());
    storage = std::make_unique<QTemporaryDir>();
    qputenv("ZR_WC_RELAY_URL", relay->url().toUtf8());
    qputenv("ZR_WC_PROJECT_ID", relay->projectId.toUtf8());
    qputenv("ZR_WC_STORAGE_DIR", storage->path().toUtf8());
    server.clearRequests();
    plugins.calls.clear();
  }
  // The client is dropped before its relay, so it does not see the relay vanish and react to that
  // between tests.
  void cleanup() {
    WalletService::Testing::resetForTests();
    relay.reset();
  }

  // A known network is kept as given. "btc" and a missing argument both end up as trc20, and so in
  // the tron namespace.
  void argument_data() {
    QTest::addColumn<QVariant>("argument");
    QTest::addColumn<QString>("network");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("ns");
    QTest::newRow("bep20") << QVariant("bep20") << "bep20" << "BEP20" << "eip155";
    QTest::newRow("arbitrum") << QVariant("arbitrum") << "arbitrum" << "Arbitrum" << "eip155";
    QTest::newRow("btc is trc20") << QVariant("btc") << "trc20" << "TRC20" << "tron";
    QTest::newRow("no argument") << QVariant() << "trc20" << "TRC20" << "tron";
  }
  void argument() {
    QFETCH(QVariant, argument);
    QFETCH(QString, network);
    QFETCH(QString, label);
    QFETCH(QString, ns);
    ScreenHost host;
    // An account is written as namespace, chain and address joined by colons, for example
    // "eip155:56:0x71C7..." for bep20.
    relay->accounts = {ns == "tron" ? "tron:0x2b6653dc:" + kTron : WalletService::evmChainId(network) + ":" + kEvm};
    auto* page = host.push(new WalletConnectPage(argument));
    QCOMPARE(page->network(), network);
    QCOMPARE(WalletConnectPage::Testing::networkLabel(network), label);
    shownChild<QPushButton>(page, "primaryButton")->click();
    QVERIFY(waitUntil([&] { return page->pairingLink().has_value(); }));
    relay->pair(*page->pairingLink());
    QVERIFY(waitUntil([&] { return page->phase() == Phase::connected; }));
    // Just the screen's own namespace is proposed, and as an optional one; the required set stays
    // empty.
    QCOMPARE(relay->proposals().first().value("optionalNamespaces").toObject().keys(), QStringList{ns});
    QCOMPARE(relay->proposals().first().value("requiredNamespaces").toObject(), QJsonObject());
    // The blank before the label makes it match as a whole word in the English sentence. The full
    // text is printed on failure.
    QVERIFY2(shownText(page, "transferNote").contains(" " + label + " network"),
             qPrintable(shownText(page, "transferNote")));
  }

  void connectingShowsLinkAndQr() {
    ScreenHost host;
    auto* page = host.push(new WalletConnectPage(QVariant("erc20")));
    QCOMPARE(page->phase(), Phase::idle);
    shownChild<QPushButton>(page, "primaryButton")->click();
    // The phase changes within the click, before there is a link. The link comes later, so it has
    // to be awaited.
    QCOMPARE(page->phase(), Phase::connecting);
    QVERIFY(waitUntil([&] { return page->pairingLink().has_value(); }));
    QCOMPARE(shownText(page, "statusText"), zr::tr("wc_waiting"));
    auto* frame = page->findChild<QWidget*>("qrFrame");
    QVERIFY(frame);
    QCOMPARE(page->findChild<QLabel*>("qrCode")->size(), QSize(180, 180));
    // Reads the code back from the painted frame, so its size, margin and colours are tested along
    // with the text it carries.
    QCOMPARE(decodeQr(frame->grab().toImage()), std::optional<QString>(*page->pairingLink()));

    // Wallet links, then the copied link.
    buttonWithText(page, "Trust")->click();
    QVERIFY(waitUntil([&] { return plugins.calls.size() == 1; }));
    // The pairing link is percent-encoded as a whole. Otherwise its own "?" and "&" would be read
    // as parts of the outer link, and the wallet would get a shortened one.
    QCOMPARE(plugins.calls.first().arguments.toString(),
             "trust://wc?uri=" + encComponent(*page->pairingLink()));
    buttonWithText(page, "SafePal")->click();
    QVERIFY(waitUntil([&] { return plugins.calls.size() == 2; }));
    QCOMPARE(plugins.calls.last().arguments.toString(),
             "safepal://wc?uri=" + encComponent(*page->pairingLink()));
    QCOMPARE(host.notice(), QString());
    // The platform reports that no app handles the link. The page turns this into a notice; the
    // launches before it succeeded and showed none.
    plugins.fail(UrlLauncher::channelName, "launch", "ACTIVITY_NOT_FOUND", "no handler");
    buttonWithText(page, "Trust")->click();
    QVERIFY(waitUntil([&] { return host.notice() == zr::tr("wc_no_wallet"); }));
    // The plugins are shared by the whole class, so the failing answer must not stay for later
    // tests.
    plugins.answer(UrlLauncher::channelName, "launch", true);
    plugins.install({UrlLauncher::channelName});
    buttonWithText(page, zr::tr("wc_copy_link"))->click();
    QCOMPARE(QGuiApplication::clipboard()->text(), *page->pairingLink());
    // Besides the text, the clipboard carries SecretClipboard's hint format. A plain setText()
    // would pass the comparison above but fail here.
    QVERIFY(QGuiApplication::clipboard()->mimeData()->hasFormat(SecretClipboard::kHintFormat));
    QCOMPARE(host.notice(), zr::tr("wc_link_copied"));
    QCOMPARE(ZrToast::shownIn(host.app.get()).last()->durationMs(), 4000);
  }

  // Copying before a link exists replaces "old" with an empty text and still shows the copied
  // notice. The call goes to the page directly, without a button.
  void copyWithoutLink() {
    ScreenHost host;
    auto* page = host.push(new WalletConnectPage(QVariant("trc20")));
    QGuiApplication::clipboard()->setText("old");
    WalletConnectPage::Testing::copyLink(*page);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString());
    QCOMPARE(host.notice(), zr::tr("wc_link_copied"));
  }

  // A session approved without an account of the network gets a message of its own. The other
  // three causes share the general one.
  void connectFailures_data() {
    QTest::addColumn<int>("kind");  // 0 rejected, 1 time limit, 2 no account, 3 relay refuses
    QTest::addColumn<QString>("error");
    QTest::newRow("wallet rejects") << 0 << "Connection failed, please retry";
    QTest::newRow("120-second limit") << 1 << "Connection failed, please retry";
    QTest::newRow("no account of the network") << 2 << "No ERC20 account found";
    QTest::newRow("bad project id") << 3 << "Connection failed, please retry";
  }
  void connectFailures() {
    QFETCH(int, kind);
    QFETCH(QString, error);
    ScreenHost host;
    relay->approve = kind != 0;
    // A TRON account alone: with kind 2 the wallet approves, yet the session has nothing for the
    // ERC20 screen.
    relay->accounts = {"tron:0x2b6653dc:" + kTron};
    // Set before the click that starts the attempt. Nobody pairs in this case, so the 300 ms run
    // out.
    if (kind == 1) WalletConnectPage::Testing::approvalLimitMs() = 300;
    // Set before the page is made, because making it already starts a client that connects to the
    // relay; the wait below counts that refusal before anything is clicked.
    if (kind == 3) qputenv("ZR_WC_PROJECT_ID", QByteArray(32, '0'));
    auto* page = host.push(new WalletConnectPage(QVariant("erc20")));
    // True at once for the other kinds. For kind 3 the click comes only after the relay has
    // refused the client.
    QVERIFY(waitUntil([&] { return kind != 3 || relay->refusedConnections() > 0; }));
    shownChild<QPushButton>(page, "primaryButton")->click();
    // Kind 1 must leave the link unanswered to reach the limit, and kind 3 has no working relay to
    // pair over.
    if (kind != 1 && kind != 3) {
      QVERIFY(waitUntil([&] { return page->pairingLink().has_value(); }));
      relay->pair(*page->pairingLink());
    }
    // The click has already moved the page out of idle, unless the attempt failed at once, so this
    // waits for the failure and not for the state before the click.
    QVERIFY(waitUntil([&] { return page->phase() == Phase::idle; }, 10000));
    QCOMPARE(page->errorMessage(), std::optional<QString>(error));
    QCOMPARE(shownText(page, "errorText"), error);
    QVERIFY(!page->address());
  }

  // A credited claim shows a fixed sentence. A confirming one shows the transaction hash, so the
  // user can follow it on the chain.
  void evmPayment_data() {
    QTest::addColumn<QString>("claimStatus");
    QTest::addColumn<QString>("result");
    QTest::newRow("credited") << "credited" << "Payment successful, awaiting on-chain confirmation";
    QTest::newRow("confirming") << "confirming" << "On-chain: " + kHash;
  }
  void evmPayment() {
    QFETCH(QString, claimStatus);
    QFETCH(QString, result);
    ScreenHost host;
    auto* page = openConnected(host, "erc20", {"eip155:1:" + kEvm});
    QVERIFY(page);
    QCOMPARE(page->address(), std::optional<QString>(kEvm));
    QCOMPARE(page->findChild<QWidget*>("qrFrame"), nullptr);
    // The lower-case sender must be accepted for the mixed-case account, and the whole object must
    // reach the wallet unchanged, as compared further down.
    const QJsonObject tx{{"from", kEvm.toLower()}, {"to", "0xdAC17F958D2ee523a2206206994597C13D831ec7"},
                         {"data", "0xa9059cbb"}, {"value", "0x0"}};
    scriptDeposit(tx, claimStatus);
    // The blanks are trimmed before sending: "  12.5 " becomes "12.5".
    pay(page, "  12.5 ");
    QCOMPARE(page->phase(), Phase::paying);
    QVERIFY(!page->amountField()->isEnabled());
    QVERIFY(waitUntil([&] { return page->phase() == Phase::done; }));
    QCOMPARE(shownText(page, "statusText"), result);
    const auto prepare = server.requests("POST", "/api/deposit/prepare-transfer");
    QCOMPARE(prepare.size(), 1);
    // Compared byte for byte: the amount stays a string, the owner keeps the wallet's spelling,
    // and the keys keep this order. A body written from a QJsonObject would not match, because
    // that class sorts its keys.
    QCOMPARE(prepare.first().body,
             QByteArray("{\"owner_address\":\"" + kEvm.toUtf8() + "\",\"amount\":\"12.5\",\"network\":\"erc20\"}"));
    QCOMPARE(relay->requests().size(), 1);
    QCOMPARE(relay->requests().first().method, QStringLiteral("eth_sendTransaction"));
    QCOMPARE(relay->requests().first().chainId, QStringLiteral("eip155:1"));
    QCOMPARE(relay->requests().first().params, QJsonValue(QJsonArray{tx}));
    // An EVM wallet broadcasts the transaction itself and returns the hash, so the back-end is
    // asked for the claim alone.
    QCOMPARE(server.requests("POST", "/api/deposit/broadcast").size(), 0);
    const auto claim = server.requests("POST", "/api/deposit/claim");
    QCOMPARE(claim.size(), 1);
    QCOMPARE(claim.first().body, QByteArray("{\"txid\":\"" + kHash.toUtf8() + "\",\"network\":\"erc20\"}"));
    // Done closes the screen.
    shownChild<QPushButton>(page, "primaryButton")->click();
    // The screen is deleted some time after the click, hence the wait.
    QVERIFY(waitUntil([&] { return host.app->findChild<WalletConnectPage*>() == nullptr; }));
  }

  // Two things vary: how the transaction is handed to the wallet, and how the wallet's answer is
  // read. A signed transaction goes to the back-end's broadcast, and the id from that answer is
  // claimed. An answer that shows the wallet has broadcast already skips the step, and its own id
  // is claimed.
  void tronPayment_data() {
    QTest::addColumn<QString>("methodVersion");  // the wallet's sessionProperties.tron_method_version
    QTest::addColumn<QJsonObject>("walletAnswer");
    QTest::addColumn<QJsonObject>("broadcast");  // the signed_tx sent to the back-end; empty: none
    QTest::addColumn<QString>("txid");
    const QJsonObject signedTx{{"txID", "t1"}, {"signature", QJsonArray{"5f"}}, {"raw_data", QJsonObject{}}};
    QTest::newRow("signed transaction: broadcast") << "" << signedTx << signedTx << "broadcast-id";
    QTest::newRow("v1 wallet") << "v1" << signedTx << signedTx << "broadcast-id";
    // Wallets made for the older dapp adapters wrap it: the inner one is broadcast.
    QTest::newRow("wrapped in result") << "" << QJsonObject{{"result", signedTx}} << signedTx << "broadcast-id";
    // Here the spelling matters. A top-level "txid" means the wallet has sent the transaction,
    // while a top-level "txID" without a signature is refused in tronUnusableAnswer().
    QTest::newRow("txid: the wallet broadcast") << "" << QJsonObject{{"txid", "t2"}} << QJsonObject() << "t2";
    QTest::newRow("txID inside transaction")
        << "" << QJsonObject{{"transaction", QJsonObject{{"txID", "t3"}}}} << QJsonObject() << "t3";
  }
  void tronPayment() {
    QFETCH(QString, methodVersion);
    QFETCH(QJsonObject, walletAnswer);
    QFETCH(QJsonObject, broadcast);
    QFETCH(QString, txid);
    // Set before connecting, because the wallet announces its properties when it approves the
    // session.
    if (!methodVersion.isEmpty()) relay->sessionProperties = {{"tron_method_version", methodVersion}};
    ScreenHost host;
    auto* page = openConnected(host, "trc20", {"tron:0x2b6653dc:" + kTron});
    QVERIFY(page);
    // The answer is captured by value, since the relay keeps this function until cleanup(), after
    // the test's own variables are gone.
    relay->answer = [walletAnswer](const FakeWalletRelay::Request&) { return QJsonObject{{"result", walletAnswer}}; };
    const QJsonObject unsignedTx{{"txID", "t1"}, {"raw_data", QJsonObject{{"contract", QJsonArray{}}}}};
    scriptDeposit(unsignedTx, "confirming");
    pay(page, "30");
    QVERIFY(waitUntil([&] { return page->phase() == Phase::done; }));
    QCOMPARE(relay->requests().first().method, QStringLiteral("tron_signTransaction"));
    QCOMPARE(relay->requests().first().params.toObject().value("address").toString(), kTron);
    // The form the wallet announced: v1 the transaction itself, else nested.
    const QJsonObject expected = methodVersion == "v1" ? unsignedTx : QJsonObject{{"transaction", unsignedTx}};
    // For a wallet that is not v1 the nesting is double: the request's "transaction" holds an
    // object which again has a "transaction", and the unsigned one is inside that.
    QCOMPARE(relay->requests().first().params.toObject().value("transaction").toObject(), expected);
    const auto sent = server.requests("POST", "/api/deposit/broadcast");
    // An empty expected object stands for a wallet that broadcast by itself, where a second
    // broadcast from the back-end must not follow.
    QCOMPARE(sent.size(), broadcast.isEmpty() ? 0 : 1);
    if (!broadcast.isEmpty()) QCOMPARE(sent.first().json().toObject().value("signed_tx").toObject(), broadcast);
    // After a back-end broadcast this is "broadcast-id", not the "t1" of the signed transaction.
    QCOMPARE(server.requests("POST", "/api/deposit/claim").first().json().toObject().value("txid").toString(), txid);
    QCOMPARE(shownText(page, "statusText"), "On-chain: " + txid);
  }

  // A signed transaction needs both an id and a signature list that is not empty. The last row
  // shows that the same holds after a "result" wrapper is taken off.
  void tronUnusableAnswer_data() {
    QTest::addColumn<QJsonObject>("walletAnswer");
    QTest::newRow("no signature") << QJsonObject{{"txID", "t1"}, {"raw_data", QJsonObject{}}};
    QTest::newRow("empty signature list") << QJsonObject{{"txID", "t1"}, {"signature", QJsonArray{}}};
    QTest::newRow("no txID") << QJsonObject{{"signature", QJsonArray{"5f"}}, {"raw_data", QJsonObject{}}};
    QTest::newRow("wrapped, unsigned") << QJsonObject{{"result", QJsonObject{{"txID", "t1"}}}};
  }
  void tronUnusableAnswer() {
    // The user signed nothing that can be broadcast: the failure shows at
    // once, and nothing goes to the back-end.
    QFETCH(QJsonObject, walletAnswer);
    ScreenHost host;
    auto* page = openConnected(host, "trc20", {"tron:0x2b6653dc:" + kTron});
    QVERIFY(page);
    relay->answer = [walletAnswer](const FakeWalletRelay::Request&) { return QJsonObject{{"result", walletAnswer}}; };
    // Broadcast and claim would both succeed if called, so the zero counts at the end show that
    // the page stopped by itself.
    scriptDeposit(QJsonObject{{"txID", "t1"}});
    pay(page, "30");
    // The page was already connected before paying, so the phase alone does not show that the
    // attempt ended; the message has to be there too. It ends in connected and not in walletActed,
    // as there is no transaction to hold on to.
    QVERIFY(waitUntil([&] { return page->phase() == Phase::connected && page->errorMessage(); }));
    QCOMPARE(*page->errorMessage(), zr::tr("wc_bad_signed"));
    QCOMPARE(shownText(page, "errorText"), zr::tr("wc_bad_signed"));
    QCOMPARE(server.requests("POST", "/api/deposit/broadcast").size(), 0);
    QCOMPARE(server.requests("POST", "/api/deposit/claim").size(), 0);
  }

  // Only a plain positive decimal is accepted. "1e3" is refused although a number parser would
  // read it as 1000.
  void invalidAmount_data() {
    QTest::addColumn<QString>("amount");
    QTest::newRow("zero") << "0";
    QTest::newRow("negative") << "-5";
    QTest::newRow("blanks") << "   ";
    QTest::newRow("text") << "abc";
    QTest::newRow("exponent") << "1e3";
    QTest::newRow("two points") << "1.2.3";
  }
  void invalidAmount() {
    QFETCH(QString, amount);
    ScreenHost host;
    auto* page = openConnected(host, "erc20", {"eip155:1:" + kEvm});
    QVERIFY(page);
    // The prepare step would answer, so the count of zero requests is what shows that the amount
    // was stopped on the page.
    scriptDeposit(QJsonObject{{"from", kEvm}});
    pay(page, amount);
    // No wait is needed: the refusal is shown within the click, and the page never leaves the
    // connected phase.
    QCOMPARE(host.notice(), zr::tr("wc_err_amount"));
    QCOMPARE(page->phase(), Phase::connected);
    QCOMPARE(server.requests("POST", "/api/deposit/prepare-transfer").size(), 0);
  }

  // The kinds are numbered by how far the payment gets, and the checks at the end rely on that.
  // Kinds 0 and 1 reach the wallet. From 2 on the wallet is never asked. From 4 on the prepared
  // transaction is fetched once and then refused by the page.
  void paymentFailures_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("error");
    QTest::newRow("wallet declines") << 0 << "Payment failed, please retry";
    QTest::newRow("empty hash") << 1 << "钱包未返回交易哈希";
    QTest::newRow("back-end refuses") << 2 << "Amount below minimum";
    QTest::newRow("session lacks from") << 3 << "未连接钱包";
    // Refused before the wallet is asked.
    QTest::newRow("another chain's id") << 4 << "The prepared transfer does not fit the ERC20 network: it was not sent to your wallet.";
    QTest::newRow("decimal quantity") << 5 << "The prepared transfer does not fit the ERC20 network: it was not sent to your wallet.";
  }
  void paymentFailures() {
    QFETCH(int, kind);
    QFETCH(QString, error);
    ScreenHost host;
    auto* page = openConnected(host, "erc20", {"eip155:1:" + kEvm});
    QVERIFY(page);
    // For kind 3 the sender is an address the session does not hold. Otherwise it is the connected
    // account.
    QJsonObject tx{{"from", kind == 3 ? QStringLiteral("0x1111111111111111111111111111111111111111") : kEvm},
                   {"value", "0x0"}, {"chainId", "0x1"}};
    // 0x38 is 56, the chain id of BNB Chain, while ERC20 needs chain 1, written 0x1.
    if (kind == 4) tx.insert("chainId", "0x38");
    // Quantities have to be hexadecimal with a 0x prefix, as in the "0x0" this replaces.
    if (kind == 5) tx.insert("value", "1000000");
    scriptDeposit(tx);
    if (kind == 2)
      server.on("POST", "/api/deposit/prepare-transfer",
                Answer::json(QJsonObject{{"detail", "Amount below minimum"}}, 400));
    // Kind 0 gets an error from the wallet. The empty hash is meant for kind 1; the later kinds do
    // not get this far.
    relay->answer = [kind](const FakeWalletRelay::Request&) {
      if (kind == 0) return QJsonObject{{"error", QJsonObject{{"code", 5000}, {"message", "User rejected."}}}};
      return QJsonObject{{"result", ""}};
    };
    pay(page, "5");
    QVERIFY(waitUntil([&] { return page->phase() == Phase::connected && page->errorMessage(); }));
    QCOMPARE(*page->errorMessage(), error);
    QCOMPARE(shownText(page, "errorText"), error);
    // The amount stays in the field, so the user can try again without typing it. This differs
    // from a failure after the wallet has acted, where dismissing clears it.
    QCOMPARE(page->amountField()->text(), QStringLiteral("5"));
    QCOMPARE(server.requests("POST", "/api/deposit/claim").size(), 0);
    // Nothing was put before the user to approve, because the failure was found first.
    if (kind >= 2) QCOMPARE(relay->requests().size(), 0);
    if (kind >= 4) QCOMPARE(server.requests("POST", "/api/deposit/prepare-transfer").size(), 1);
  }

  void disconnectReturnsToIdle() {
    ScreenHost host;
    auto* page = openConnected(host, "erc20", {"eip155:1:" + kEvm});
    QVERIFY(page);
    page->findChild<QPushButton*>("disconnectButton")->click();
    QVERIFY(waitUntil([&] { return page->phase() == Phase::idle; }));
    QVERIFY(!page->address());
    // The page turns idle without waiting for the relay, so the message that ends the session may
    // arrive a little later.
    QTRY_COMPARE(relay->deletes().size(), 1);
    QCOMPARE(relay->deletes().first().value("code").toInt(), 6000);
  }

  void restoredConnection() {
    ScreenHost host;
    QVERIFY(openConnected(host, "trc20", {"tron:0x2b6653dc:" + kTron}));
    // Drops the client held in memory. What the next page finds can come only from the storage
    // folder and the keyring.
    WalletService::Testing::resetForTests();  // a new process over the same storage and keyring
    auto* again = host.push(new WalletConnectPage(QVariant("trc20")));
    // Nothing is clicked or paired here: opening the page is enough to bring the session back.
    QVERIFY(waitUntil([&] { return again->phase() == Phase::connected; }));
    QCOMPARE(again->address(), std::optional<QString>(kTron));
    QCOMPARE(again->findChild<QWidget*>("qrFrame"), nullptr);
  }

  // A stored session exists, but the user has already asked for a new connection. The late answer
  // of the restore must not replace the connection in progress.
  void restoreDoesNotOvertakeConnecting() {
    ScreenHost host;
    QVERIFY(openConnected(host, "trc20", {"tron:0x2b6653dc:" + kTron}));
    WalletService::Testing::resetForTests();
    auto* again = host.push(new WalletConnectPage(QVariant("trc20")));
    // Called in the same turn of the event loop as the push, so an answer that arrives through the
    // event loop cannot come first.
    WalletConnectPage::Testing::connect(*again);  // tapped before the restore answered
    QVERIFY(waitUntil([&] { return again->pairingLink().has_value(); }));
    // Leaves the restore time to answer. Had it won, the page would be connected now.
    QTest::qWait(100);
    QCOMPARE(again->phase(), Phase::connecting);
  }

  // Once the wallet has been asked, the payment no longer depends on the screen. If it did,
  // closing the page could leave a signed transfer that is never broadcast or claimed.
  void closedAfterWalletAnswered() {
    ScreenHost host;
    auto* page = openConnected(host, "trc20", {"tron:0x2b6653dc:" + kTron});
    QVERIFY(page);
    // An empty object makes the fake wallet stay silent. The test sends the answer itself with
    // answerRequest() once the screen is gone.
    relay->answer = [](const FakeWalletRelay::Request&) { return QJsonObject(); };  // later
    scriptDeposit(QJsonObject{{"txID", "t9"}});
    pay(page, "8");
    QVERIFY(waitUntil([&] { return relay->requests().size() == 1; }));
    QPointer<WalletConnectPage> gone = page;
    popScreen(page);
    // Waits for the real deletion, so the wallet's answer is certain to arrive without a page.
    QVERIFY(waitUntil([&] { return gone.isNull(); }));
    relay->answerRequest(relay->requests().first(), {{"result", QJsonObject{{"txID", "t9"}, {"signature", QJsonArray{"aa"}}}}});
    // The claim is the last step, so when it has arrived the broadcast can be counted without
    // another wait.
    QVERIFY(waitUntil([&] { return server.requests("POST", "/api/deposit/claim").size() == 1; }));
    QCOMPARE(server.requests("POST", "/api/deposit/broadcast").size(), 1);
  }

  // What matters is whether the failed step may have taken effect. A refused claim, a server error
  // and a time-out all repeat the same step. A refused broadcast moves on to the claim. An empty
  // error means the test does not compare a particular message.
  void failureAfterWalletActed_data() {
    QTest::addColumn<QString>("network");
    QTest::addColumn<QString>("failing");  // the step that fails: "broadcast" or "claim"
    QTest::addColumn<int>("status");       // its answer; 0: none (time-out)
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("retried");  // the step the retry runs
    QTest::addColumn<QString>("claimed");  // the transaction id claimed
    const QString bid = QStringLiteral("broadcast-id");
    QTest::newRow("claim refused") << "erc20" << "claim" << 400 << "Deposit not found yet" << "claim" << kHash;
    QTest::newRow("claim 502") << "erc20" << "claim" << 502 << "" << "claim" << kHash;
    QTest::newRow("claim time-out") << "erc20" << "claim" << 0 << "" << "claim" << kHash;
    // A refused broadcast (the wallet broadcast it already): the claim with
    // the signed transaction's own id is offered, never a second broadcast.
    QTest::newRow("broadcast refused") << "trc20" << "broadcast" << 400 << "Duplicate transaction" << "claim" << "t7";
    // Here the first attempt gave no clear refusal, so the same signed transaction is broadcast
    // again, and the id from that second answer is claimed.
    QTest::newRow("broadcast 503") << "trc20" << "broadcast" << 503 << "" << "broadcast" << bid;
    QTest::newRow("broadcast time-out") << "trc20" << "broadcast" << 0 << "" << "broadcast" << bid;
    QTest::newRow("claim after broadcast, 500") << "trc20" << "claim" << 500 << "" << "claim" << bid;
  }
  void failureAfterWalletActed() {
    QFETCH(QString, network);
    QFETCH(QString, failing);
    QFETCH(int, status);
    QFETCH(QString, error);
    QFETCH(QString, retried);
    QFETCH(QString, claimed);
    ScreenHost host;
    const bool evm = network != "trc20";
    auto* page = openConnected(host, network, {evm ? "eip155:1:" + kEvm : "tron:0x2b6653dc:" + kTron});
    QVERIFY(page);
    // TRON: the wallet only signs; the back-end broadcasts.
    const QJsonObject signedTx{{"txID", "t7"}, {"signature", QJsonArray{"5f"}}, {"raw_data", QJsonObject{}}};
    // On EVM networks the relay's default answer, kHash, is used.
    if (!evm) relay->answer = [signedTx](const FakeWalletRelay::Request&) { return QJsonObject{{"result", signedTx}}; };
    // The hash known when the step failed: the wallet's, the signed
    // transaction's own id, or the broadcast's.
    const QString hash = evm ? kHash : failing == "broadcast" ? QStringLiteral("t7") : QStringLiteral("broadcast-id");
    // One object serves both networks: the EVM rows need a sender that matches the account, and
    // the TRON rows carry the transaction id.
    scriptDeposit(QJsonObject{{"from", kEvm}, {"txID", "t7"}});
    const QString path = "/api/deposit/" + failing;
    // The server takes the request but sends nothing back, so the page has to run into its own
    // time-out. The wait for the phase is long for that reason.
    if (status == 0) {
      Answer silent;
      silent.noAnswer = true;
      server.on("POST", path, silent);
    } else {
      server.on("POST", path, Answer::json(QJsonObject{{"detail", error}}, status));
    }
    pay(page, "12.5");
    QVERIFY(waitUntil([&] { return page->phase() == Phase::walletActed; }, 30000));

    // The hash is shown; only a retry of the failed step and dismissing are offered.
    QCOMPARE(shownText(page, "heldHash"), hash);
    QVERIFY(page->errorMessage());
    // Three different messages: without an answer the outcome is unknown, a refused broadcast puts
    // the back-end's reason into a longer text, and any other refusal is shown in the back-end's
    // words.
    if (status == 0)
      QCOMPARE(*page->errorMessage(), zr::tr("wc_outcome_unknown"));
    else if (failing == "broadcast" && retried == "claim")
      QCOMPARE(*page->errorMessage(), tWith("wc_broadcast_refused", {{"message", error}}));
    else if (!error.isEmpty())
      QCOMPARE(*page->errorMessage(), error);
    QCOMPARE(shownText(page, "errorText"), *page->errorMessage());
    QCOMPARE(shownChild<QPushButton>(page, "primaryButton")->accessibleName(),
             zr::tr(retried == "broadcast" ? "wc_retry_broadcast" : "wc_retry_claim"));
    // isVisibleTo() asks whether the widget itself is hidden within the page, whatever the state
    // of the window. With both controls gone, the held transaction cannot be lost to a new payment
    // or a disconnect.
    QVERIFY(!page->amountField()->isVisibleTo(page));
    QVERIFY(!page->findChild<QPushButton*>("disconnectButton")->isVisibleTo(page));
    emit page->amountField()->returnPressed();  // no second transfer from the keyboard either
    QCOMPARE(page->phase(), Phase::walletActed);

    // What was sent: one prepare, one wallet request, one attempt of each step.
    const QByteArray claimBody = "{\"txid\":\"" + claimed.toUtf8() +
                                 "\",\"network\":\"" + network.toUtf8() + "\"}";
    // The prepare and wallet counts are fixed at one, so a second transfer would fail either call
    // of this check. A failed QCOMPARE in here leaves just the lambda: the test is marked as
    // failed, but the function runs on.
    auto check = [&](int broadcasts, int claims) {
      QCOMPARE(server.requests("POST", "/api/deposit/prepare-transfer").size(), 1);
      QCOMPARE(relay->requests().size(), 1);
      const auto b = server.requests("POST", "/api/deposit/broadcast");
      QCOMPARE(b.size(), broadcasts);
      // A retry must carry exactly the transaction the wallet signed, not one prepared again.
      for (const auto& r : b) QCOMPARE(r.json().toObject(), (QJsonObject{{"signed_tx", signedTx}}));
      const auto c = server.requests("POST", "/api/deposit/claim");
      QCOMPARE(c.size(), claims);
      for (const auto& r : c) QCOMPARE(r.body, claimBody);
    };
    // The counts before the retry. A failed claim has been tried once, while a failed broadcast
    // means that no claim was sent yet.
    const int broadcasts = evm ? 0 : 1;
    const int claims = failing == "claim" ? 1 : 0;
    check(broadcasts, claims);

    // The retry sends the same transaction once, busy until answered.
    scriptDeposit(QJsonObject{});
    // All steps now succeed, and prepare would return an empty transaction. Starting over instead
    // of retrying would show in the counts and in the bodies.
    shownChild<QPushButton>(page, "primaryButton")->click();
    QCOMPARE(page->phase(), Phase::paying);
    // With no primary button during the retry, a second click cannot send the same step twice.
    QCOMPARE(shownChild<QPushButton>(page, "primaryButton"), nullptr);
    QVERIFY(waitUntil([&] { return page->phase() == Phase::done; }));
    // For "broadcast 503" the counts go from 1 and 0 to 2 and 1. For "claim refused" they go from
    // 0 and 1 to 0 and 2. For "broadcast refused" they go from 1 and 0 to 1 and 1.
    check(broadcasts + (retried == "broadcast" ? 1 : 0), claims + 1);
    // The held transaction is let go only when the claim has succeeded, or when the user dismisses
    // it.
    QVERIFY(!page->walletResult());
  }

  void dismissingNeedsNewAmount() {
    ScreenHost host;
    auto* page = openConnected(host, "erc20", {"eip155:1:" + kEvm});
    QVERIFY(page);
    scriptDeposit(QJsonObject{{"from", kEvm}});
    // Replaces the good claim answer scripted one line above, so the order of the two lines
    // matters.
    server.on("POST", "/api/deposit/claim", Answer::json(QJsonObject{{"detail", "busy"}}, 503));
    pay(page, "40");
    QVERIFY(waitUntil([&] { return page->phase() == Phase::walletActed; }));
    buttonWithText(page, zr::tr("wc_dismiss"))->click();
    QCOMPARE(page->phase(), Phase::connected);
    QVERIFY(!page->walletResult());
    QVERIFY(!page->errorMessage());
    // The field is emptied because the first 40 may already be on its way. Left in place, one more
    // click would send it again.
    QCOMPARE(page->amountField()->text(), QString());
    shownChild<QPushButton>(page, "primaryButton")->click();  // nothing typed: nothing sent
    QCOMPARE(host.notice(), zr::tr("wc_err_amount"));
    // Still the counts of the first payment: the click on the empty field added neither a prepare
    // nor a wallet request.
    QCOMPARE(server.requests("POST", "/api/deposit/prepare-transfer").size(), 1);
    QCOMPARE(relay->requests().size(), 1);
  }

  void sessionOfAnotherChain() {
    // Connected for BNB Chain, then the ERC20 screen: it does not reuse that
    // session but proposes chain 1, and pays through the new session.
    ScreenHost host;
    auto* bnb = openConnected(host, "bep20", {"eip155:56:" + kEvm});
    QVERIFY(bnb);
    // Read while the BNB Chain session is the only one, so first() is certain to be that one.
    const QString bnbTopic = WalletService::client()->sessions().first().topic;
    // The wallet answers the second pairing with an account on chain 1; the first session keeps
    // its own.
    relay->accounts = {"eip155:1:" + kEvm};
    auto* page = host.push(new WalletConnectPage(QVariant("erc20")));
    QCOMPARE(page->phase(), Phase::idle);
    shownChild<QPushButton>(page, "primaryButton")->click();
    QVERIFY(waitUntil([&] { return page->pairingLink().has_value(); }));
    relay->pair(*page->pairingLink());
    QVERIFY(waitUntil([&] { return page->phase() == Phase::connected; }));
    // A second proposal shows that the session for chain 56 was not taken over, though it holds
    // the same address.
    QCOMPARE(relay->proposals().size(), 2);
    QCOMPARE(relay->proposals().last().value("optionalNamespaces").toObject(),
             WalletService::Testing::namespacesFor("erc20"));
    scriptDeposit(QJsonObject{{"from", kEvm}});
    pay(page, "9");
    QVERIFY(waitUntil([&] { return page->phase() == Phase::done; }));
    QCOMPARE(relay->requests().size(), 1);
    QCOMPARE(relay->requests().first().chainId, QStringLiteral("eip155:1"));
    // Both sessions exist at this point, so the topic shows which one carried the request.
    QVERIFY(relay->requests().first().topic != bnbTopic);
  }

  void walletEndsSessionWhilePaying() {
    ScreenHost host;
    auto* page = openConnected(host, "erc20", {"eip155:1:" + kEvm});
    QVERIFY(page);
    scriptDeposit(QJsonObject{{"from", kEvm}});
    // Keeps the request open, so the page is still paying when the session ends.
    relay->answer = [](const FakeWalletRelay::Request&) { return QJsonObject(); };  // the wallet waits
    pay(page, "15");
    QVERIFY(waitUntil([&] { return relay->requests().size() == 1; }));
    QCOMPARE(page->phase(), Phase::paying);
    relay->deleteSession(relay->requests().first().topic);
    // At once, not after the request's time-out.
    QVERIFY(waitUntil([&] { return page->phase() != Phase::paying; }));
    // Idle and not connected, because the session is gone and a new payment needs a new pairing.
    // The amount is cleared as well.
    QCOMPARE(page->phase(), Phase::idle);
    QVERIFY(!page->address());
    QCOMPARE(page->errorMessage(), std::optional<QString>(zr::tr("wc_session_ended")));
    QCOMPARE(shownText(page, "errorText"), zr::tr("wc_session_ended"));
    QCOMPARE(page->amountField()->text(), QString());
    QCOMPARE(server.requests("POST", "/api/deposit/claim").size(), 0);
    QCOMPARE(shownChild<QPushButton>(page, "primaryButton")->accessibleName(), zr::tr("wc_connect"));
  }

  // The cases differ in what logout has to work with: a running client, only its stored records,
  // or a client that cannot reach the relay.
  void logoutForgetsWallet_data() {
    QTest::addColumn<int>("kind");
    QTest::newRow("client running") << 0;
    QTest::newRow("after a restart, wallet pay not opened") << 1;
    QTest::newRow("relay unreachable at logout") << 2;
  }
  void logoutForgetsWallet() {
    // Two users on one data folder and keyring: what A paired must not
    // serve B.
    QFETCH(int, kind);
    // The client then keeps its records in the app's data folder, where the test looks for the
    // file. The next init() sets the variable again.
    qunsetenv("ZR_WC_STORAGE_DIR");  // the data folder
    const QString records = QDir(Prefs::dataDir()).filePath(QStringLiteral("wallet_client.json"));
    // Reads the keyring anew at each call, so the same check serves before and after the logout.
    auto walletEntries = [this] {
      QStringList out;
      for (const QString& key : secure.keys())
        if (key.startsWith(QLatin1String("wallet."))) out << key;
      return out;
    };
    for (const QString& key : walletEntries()) secure.remove(key);  // earlier tests' storage folders
    {
      // The inner block closes the screen before the logout, so forgetting the wallet cannot
      // depend on an open page.
      ScreenHost host;
      auto* page = openConnected(host, "erc20", {"eip155:1:" + kEvm});
      QVERIFY(page);
    }
    QVERIFY(QFile::exists(records));
    QVERIFY(walletEntries().size() >= 2);  // identity, pairing and session keys
    // Kept for the end of the test, where the second user's client must have a different identity.
    const QString oldIdentity = secure.value("wallet.identity").value_or(QString());
    QCOMPARE(relay->walletSessions().size(), 1);
    if (kind == 1) WalletService::Testing::resetForTests();  // a new process over the same storage
    if (kind == 2) {
      relay->stop();
      // Without this wait the client might still believe it is connected when the logout begins.
      QVERIFY(waitUntil([] { return !WalletService::client()->isRelayConnected(); }));
    }

    // Waits until the logout has finished, and forgetting the wallet is part of it, so the checks
    // below need no waiting of their own.
    await(AuthStore::instance().logout());
    if (kind == 2) {
      QCOMPARE(relay->deletes().size(), 0);  // nobody to tell
    } else {
      // This holds for kind 1 too, where no client was in memory: the logout had to bring it back
      // from the records to tell the wallet.
      QCOMPARE(relay->deletes().size(), 1);
      QCOMPARE(relay->deletes().first().value("code").toInt(), 6000);
      QVERIFY(relay->walletSessions().isEmpty());
    }
    // Checked for all three kinds: the local records and keys go even when the wallet could not be
    // told.
    QVERIFY(!QFile::exists(records));
    QCOMPARE(walletEntries(), QStringList());
    QVERIFY(!WalletService::client());

    // B logs in on the same machine: the screen offers pairing.
    if (kind == 2) QVERIFY(relay->start());
    // The relay may have a new address after its restart, and the next client has to be made with
    // that one.
    qputenv("ZR_WC_RELAY_URL", relay->url().toUtf8());
    server.on("POST", "/api/auth/login", Answer::json(loginAnswer("tok-2", 8, "bob")));
    await(AuthStore::instance().login("bob", "pw", QString()));
    QVERIFY(AuthStore::instance().isLoggedIn());
    ScreenHost host;
    auto* page = host.push(new WalletConnectPage(QVariant("erc20")));
    // What its restore asks finds no address, in a new client.
    QCOMPARE(await(WalletService::connectedAddress("erc20")), std::optional<QString>());
    QVERIFY(WalletService::client() && WalletService::client()->isRelayConnected());
    // Lets the page handle what its own restore brought before the phase is checked; otherwise
    // idle might only mean that the answer had not been handled yet.
    QCoreApplication::processEvents();
    QCOMPARE(page->phase(), Phase::idle);
    QVERIFY(!page->address());
    QCOMPARE(shownChild<QPushButton>(page, "primaryButton")->accessibleName(), zr::tr("wc_connect"));
    // No session of the first user came back from storage or over the relay.
    QVERIFY(WalletService::client()->sessions().isEmpty());
    QVERIFY(secure.value("wallet.identity").value_or(QString()) != oldIdentity);  // a new client
    QVERIFY(logInWith(server, {}));  // alice again, for the tests after this one
  }

  void screenshotsAfterFailedClaim_data() {
    QTest::addColumn<QString>("lang");
    QTest::newRow("zh-CN") << "zh-CN";
    QTest::newRow("en") << "en";
  }
  // Pictures the screen that holds a transaction whose claim failed: its hash, the message and the
  // retry.
  void screenshotsAfterFailedClaim() {
    QFETCH(QString, lang);
    L10n::instance().setCode(lang);
    ScreenHost host;
    auto* page = openConnected(host, "erc20", {"eip155:1:" + kEvm});
    QVERIFY(page);
    scriptDeposit(QJsonObject{{"from", kEvm}});
    // The 503 comes after the wallet has answered, which is what leads to the walletActed phase
    // waited for below.
    server.on("POST", "/api/deposit/claim", Answer::json(QJsonObject{{"detail", "Service unavailable"}}, 503));
    relay->answer = [](const FakeWalletRelay::Request&) {
      return QJsonObject{{"result", "0x9f1c2e7a5b3d4c6e8f0a1b2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d4e5f6a"}};
    };
    pay(page, "250.00");
    QVERIFY(waitUntil([&] { return page->phase() == Phase::walletActed; }));
    host.screenshot("wallet_pay_claim_failed_" + lang);
  }

  void screenshots_data() {
    QTest::addColumn<QString>("lang");
    QTest::newRow("zh-CN") << "zh-CN";
    QTest::newRow("en") << "en";
  }
  // One payment gives four pictures: connecting, connected, paying and done. Each is taken after
  // the phase or request it shows has been reached.
  void screenshots() {
    QFETCH(QString, lang);
    L10n::instance().setCode(lang);
    ScreenHost host;
    relay->accounts = {"eip155:1:" + kEvm};
    auto* page = host.push(new WalletConnectPage(QVariant("erc20")));
    shownChild<QPushButton>(page, "primaryButton")->click();
    QVERIFY(waitUntil([&] { return page->pairingLink().has_value(); }));
    host.screenshot("wallet_pay_connecting_" + lang);
    relay->pair(*page->pairingLink());
    QVERIFY(waitUntil([&] { return page->phase() == Phase::connected; }));
    page->amountField()->setText("250.00");
    host.screenshot("wallet_pay_connected_" + lang);
    // "confirming" makes the last picture show the hash line and not the fixed success text.
    scriptDeposit(QJsonObject{{"from", kEvm}}, "confirming");
    // With the wallet silent, the page stays in the paying phase for as long as its picture takes.
    relay->answer = [](const FakeWalletRelay::Request&) { return QJsonObject(); };  // answered below
    shownChild<QPushButton>(page, "primaryButton")->click();
    QVERIFY(waitUntil([&] { return relay->requests().size() == 1; }));
    host.screenshot("wallet_pay_paying_" + lang);
    // Releases the payment held above, so it can run through the claim to done.
    relay->answerRequest(relay->requests().first(),
                         {{"result", "0x9f1c2e7a5b3d4c6e8f0a1b2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d4e5f6a"}});
    QVERIFY(waitUntil([&] { return page->phase() == Phase::done; }));
    host.screenshot("wallet_pay_done_" + lang);
  }
};

QTEST_MAIN(TestWalletPayPage)
#include "test_wallet_pay_page.moc"
