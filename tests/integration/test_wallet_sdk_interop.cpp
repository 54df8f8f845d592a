// Wallet pay against a wallet built on the official WalletConnect sign kit
// (tests/interop/wallet_peer, installed by scripts/setup), through the fake
// relay on 127.0.0.1: the kit's wallet pairs with the screen's link and
// approves, answers eth_sendTransaction and tron_signTransaction (in the form
// it announced), refuses a connection and a payment (the failure shows at
// once and nothing is claimed), ends a session from either side, and after
// an app restart a second payment goes through without pairing again.
#include "core/l10n.h"
#include "core/tr.h"
#include "fake_backend.h"
#include "fake_secure_store.h"
#include "fake_wallet_relay.h"
#include "pages/finance/wallet_pay_page.h"
#include "screen_host.h"
#include "session_fixture.h"
#include "test_util.h"
#include "services/finance/wallet_service.h"
#include "testing/wallet_pay_page_testing.h"
#include "testing/wallet_service_testing.h"
#include "ui/zr_screen_frame.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace zr;
using namespace zr::test;

using Phase = WalletConnectPage::Phase;

namespace {

const QString kEvm = QStringLiteral("0x71C7656EC7ab88b098defB751B7401B5f6d8976F");
const QString kTron = QStringLiteral("TQn9Y2khEsLJW1ChVWFMSMeRDow5KcbLSE");
const QString kHash = QStringLiteral("0x") + QString(64, QLatin1Char('b'));
// Generous: the kit's wallet runs in its own process on a loaded machine.
constexpr int kPeerWaitMs = 30000;

// The kit's wallet in a process of its own: commands in, events out.
class KitWallet {
 public:
  ~KitWallet() { stop(); }

  bool start(const QString& relayUrl, const QString& projectId) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZR_PEER_RELAY_URL"), relayUrl);
    env.insert(QStringLiteral("ZR_PEER_PROJECT_ID"), projectId);
    _process.setProcessEnvironment(env);
    _process.setWorkingDirectory(QStringLiteral(ZR_WALLET_PEER_DIR));
    _process.setProcessChannelMode(QProcess::SeparateChannels);
    QObject::connect(&_process, &QProcess::readyReadStandardOutput, [this] { read(); });
    QObject::connect(&_process, &QProcess::readyReadStandardError,
                     [this] { _log += QString::fromUtf8(_process.readAllStandardError()); });
    _process.start(QStandardPaths::findExecutable(QStringLiteral("node")),
                   {QStringLiteral("wallet.mjs")});
    return _process.waitForStarted(10000) && waitFor("ready").has_value();
  }
  void stop() {
    if (_process.state() == QProcess::NotRunning) return;
    send({{"cmd", "quit"}});
    if (!_process.waitForFinished(5000)) {
      _process.kill();
      _process.waitForFinished(5000);
    }
  }
  void send(const QJsonObject& command) {
    _process.write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
  }
  // The first event named `name` not yet taken, waiting for it.
  std::optional<QJsonObject> waitFor(const QString& name, int timeoutMs = kPeerWaitMs) {
    QElapsedTimer clock;
    clock.start();
    while (true) {
      for (int i = 0; i < _events.size(); ++i)
        if (_events[i].value("event").toString() == name) return _events.takeAt(i);
      if (clock.elapsed() > timeoutMs || _process.state() == QProcess::NotRunning) return std::nullopt;
      QTest::qWait(20);
    }
  }
  // Sends a command and waits for the event that confirms it.
  bool command(const QJsonObject& c, const QString& confirmation) {
    send(c);
    return waitFor(confirmation).has_value();
  }
  QStringList errors() const { return _errors; }
  // Origins the kit tried to reach off the machine (refused).
  QStringList offsiteOrigins() const { return _offsite; }
  QString log() const { return _log; }

 private:
  void read() {
    while (_process.canReadLine()) {
      const QString line = QString::fromUtf8(_process.readLine()).trimmed();
      if (!line.startsWith(QLatin1String("@@ "))) {
        _log += line + QLatin1Char('\n');
        continue;
      }
      const QJsonObject event = QJsonDocument::fromJson(line.mid(3).toUtf8()).object();
      const QString name = event.value("event").toString();
      if (name == QLatin1String("error")) _errors << QString::fromUtf8(QJsonDocument(event).toJson(QJsonDocument::Compact));
      if (name == QLatin1String("offsite_fetch")) _offsite << event.value("origin").toString();
      _events << event;
    }
  }

  QProcess _process;
  QList<QJsonObject> _events;
  QStringList _errors;
  QStringList _offsite;
  QString _log;
};

}  // namespace

class TestWalletSdkInterop : public QObject {
  Q_OBJECT

  FakeBackend server;
  FakeSecureStore secure;
  std::unique_ptr<TempDataDir> data;
  std::unique_ptr<FakeWalletRelay> relay;
  std::unique_ptr<QTemporaryDir> storage;
  std::unique_ptr<KitWallet> wallet;
  QJsonObject proposal;  // the last proposal as the kit's wallet read it

  // Opens the screen for `network`, hands its link to the kit's wallet and
  // waits for the approval it gives.
  WalletConnectPage* openConnected(ScreenHost& host, const QString& network) {
    auto* page = host.push(new WalletConnectPage(network));
    shownChild<QPushButton>(page, "primaryButton")->click();
    if (!waitUntil([&] { return page->pairingLink().has_value(); }, kPeerWaitMs)) return nullptr;
    if (!wallet->command({{"cmd", "pair"}, {"uri", *page->pairingLink()}}, "paired")) return nullptr;
    proposal = wallet->waitFor("proposal").value_or(QJsonObject());
    if (!wallet->waitFor("approved")) return nullptr;
    if (!waitUntil([&] { return page->phase() == Phase::connected; }, kPeerWaitMs)) return nullptr;
    return page;
  }
  void setUpWallet(const QStringList& accounts, const QJsonObject& sessionProperties = {},
                   const QString& proposal = QStringLiteral("approve")) {
    QJsonObject c{{"cmd", "setup"}, {"proposal", proposal}, {"accounts", QJsonArray::fromStringList(accounts)}};
    if (!sessionProperties.isEmpty()) c.insert("sessionProperties", sessionProperties);
    QVERIFY(wallet->command(c, "setup_done"));
  }
  void answerWith(const QString& method, const QJsonValue& how) {
    QVERIFY(wallet->command({{"cmd", "answer"}, {"method", method}, {"with", how}}, "answer_set"));
  }
  void scriptDeposit(const QJsonObject& transaction) {
    server.on("POST", "/api/deposit/prepare-transfer", Answer::json(QJsonObject{{"transaction", transaction}}));
    server.on("POST", "/api/deposit/broadcast", Answer::json(QJsonObject{{"txid", "broadcast-id"}}));
    server.on("POST", "/api/deposit/claim", Answer::json(QJsonObject{{"status", "confirming"}}));
  }
  void pay(WalletConnectPage* page, const QString& amount) {
    page->amountField()->setText(amount);
    shownChild<QPushButton>(page, "primaryButton")->click();
  }

 private slots:
  void initTestCase() {
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    if (node.isEmpty()) QFAIL("node is not installed (scripts/setup installs it)");
    if (!QFile::exists(QStringLiteral(ZR_WALLET_PEER_DIR "/node_modules/@walletconnect/sign-client/package.json")))
      QFAIL("the wallet kit is not installed in tests/interop/wallet_peer (scripts/setup installs it)");
    data = std::make_unique<TempDataDir>();
    QVERIFY(server.start());
    qputenv("ZR_BACKEND_URL", server.baseUrl().toUtf8());
    secure.install();
    server.onPrefix("POST", "/api/push", [](const RecordedRequest&) { return Answer::json(QJsonObject{}); });
    QVERIFY(logInWith(server, {}));
  }

  void init() {
    L10n::instance().setCode("en");
    WalletService::Testing::resetForTests();
    WalletService::Testing::connectTimeoutMs() = kPeerWaitMs;
    WalletConnectPage::Testing::approvalLimitMs() = 120000;
    relay = std::make_unique<FakeWalletRelay>();
    QVERIFY(relay->start());
    storage = std::make_unique<QTemporaryDir>();
    qputenv("ZR_WC_RELAY_URL", relay->url().toUtf8());
    qputenv("ZR_WC_PROJECT_ID", relay->projectId.toUtf8());
    qputenv("ZR_WC_STORAGE_DIR", storage->path().toUtf8());
    server.clearRequests();
    wallet = std::make_unique<KitWallet>();
    QVERIFY2(wallet->start(relay->url(), relay->projectId), qPrintable(wallet->log()));
  }
  void cleanup() {
    const QStringList errors = wallet ? wallet->errors() : QStringList();
    const QString log = wallet ? wallet->log() : QString();
    // What the kit logged, when something went wrong.
    if (QTest::currentTestFailed()) qInfo().noquote() << "wallet log:\n" << log;
    wallet.reset();
    WalletService::Testing::resetForTests();
    // Every relay method either side used is one the relay serves.
    const QSet<QString> served{"irn_subscribe", "irn_batchSubscribe", "irn_batchFetchMessages",
                               "irn_unsubscribe", "irn_batchUnsubscribe", "irn_publish",
                               "wc_proposeSession", "wc_approveSession"};
    QStringList unknown;
    if (relay)
      for (const QString& m : relay->methodsFromClients())
        if (!served.contains(m)) unknown << m;
    relay.reset();
    QVERIFY2(unknown.isEmpty(), qPrintable(unknown.join(", ")));
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join("\n") + "\n" + log));
  }

  void evmPaymentThenRestart() {
    setUpWallet({"eip155:1:" + kEvm});
    answerWith("eth_sendTransaction", QJsonObject{{"result", kHash}});
    ScreenHost host;
    auto* page = openConnected(host, "erc20");
    QVERIFY2(page, qPrintable(wallet->log()));
    QCOMPARE(page->address(), std::optional<QString>(kEvm));
    // The namespaces came as optional ones; none are required.
    QCOMPARE(proposal.value("requiredNamespaces").toObject(), QJsonObject());
    QCOMPARE(proposal.value("optionalNamespaces").toObject(), WalletService::Testing::namespacesFor("erc20"));
    QCOMPARE(proposal.value("proposer").toObject().value("name").toString(), QStringLiteral("Tidewell"));

    const QJsonObject tx{{"from", kEvm}, {"to", "0xdAC17F958D2ee523a2206206994597C13D831ec7"},
                         {"data", "0xa9059cbb"}, {"value", "0x0"}, {"chainId", "0x1"}};
    scriptDeposit(tx);
    pay(page, "12.5");
    QVERIFY(waitUntil([&] { return page->phase() == Phase::done; }, kPeerWaitMs));
    const auto request = wallet->waitFor("request");
    QVERIFY(request);
    QCOMPARE(request->value("method").toString(), QStringLiteral("eth_sendTransaction"));
    QCOMPARE(request->value("chainId").toString(), QStringLiteral("eip155:1"));
    QCOMPARE(request->value("params").toArray(), QJsonArray{tx});
    // The kit read the request's id as a plain number and answered it.
    QVERIFY(request->value("id").isDouble());
    QCOMPARE(server.requests("POST", "/api/deposit/claim").first().json().toObject().value("txid").toString(), kHash);

    // A new process over the same storage and keyring: paying again needs no pairing.
    popScreen(page);
    WalletService::Testing::resetForTests();
    auto* again = host.push(new WalletConnectPage(QVariant("erc20")));
    QVERIFY(waitUntil([&] { return again->phase() == Phase::connected; }, kPeerWaitMs));
    QCOMPARE(again->address(), std::optional<QString>(kEvm));
    server.clearRequests();
    pay(again, "7");
    QVERIFY(waitUntil([&] { return again->phase() == Phase::done; }, kPeerWaitMs));
    QVERIFY(wallet->waitFor("request"));
    QCOMPARE(server.requests("POST", "/api/deposit/claim").size(), 1);
    QVERIFY(!wallet->waitFor("proposal", 0));  // no second pairing
  }

  void tronPayment_data() {
    QTest::addColumn<QString>("methodVersion");  // what the wallet announces; empty: nothing
    QTest::newRow("no method version: nested form") << "";
    QTest::newRow("v1") << "v1";
  }
  void tronPayment() {
    QFETCH(QString, methodVersion);
    setUpWallet({"tron:0x2b6653dc:" + kTron},
                methodVersion.isEmpty() ? QJsonObject() : QJsonObject{{"tron_method_version", methodVersion}});
    answerWith("tron_signTransaction", QStringLiteral("signed"));
    ScreenHost host;
    auto* page = openConnected(host, "trc20");
    QVERIFY2(page, qPrintable(wallet->log()));
    QCOMPARE(page->address(), std::optional<QString>(kTron));
    // The connection was offered as optional namespaces: the kit's wallet
    // approved it although it lacks the unused tron_signMessage.
    const QJsonObject unsignedTx{{"txID", "c0ffee"},
                                 {"raw_data", QJsonObject{{"contract", QJsonArray{}}, {"expiration", 1}}},
                                 {"raw_data_hex", "0a02"}};
    scriptDeposit(unsignedTx);
    pay(page, "30");
    QVERIFY(waitUntil([&] { return page->phase() == Phase::done; }, kPeerWaitMs));
    const auto request = wallet->waitFor("request");
    QVERIFY(request);
    QCOMPARE(request->value("method").toString(), QStringLiteral("tron_signTransaction"));
    QCOMPARE(request->value("chainId").toString(), WalletService::kTronChain);
    const QJsonObject params = request->value("params").toObject();
    QCOMPARE(params.value("address").toString(), kTron);
    const QJsonObject expected = methodVersion == "v1" ? unsignedTx : QJsonObject{{"transaction", unsignedTx}};
    QCOMPARE(params.value("transaction").toObject(), expected);
    // The signed transaction went to the back-end, then the claim.
    const auto broadcast = server.requests("POST", "/api/deposit/broadcast");
    QCOMPARE(broadcast.size(), 1);
    const QJsonObject signedTx = broadcast.first().json().toObject().value("signed_tx").toObject();
    QCOMPARE(signedTx.value("txID").toString(), QStringLiteral("c0ffee"));
    QCOMPARE(signedTx.value("signature").toArray().size(), 1);
    QCOMPARE(server.requests("POST", "/api/deposit/claim").first().json().toObject().value("txid").toString(),
             QStringLiteral("broadcast-id"));
  }

  void refusals_data() {
    QTest::addColumn<bool>("atConnection");  // refused the connection, else the payment
    QTest::newRow("connection") << true;
    QTest::newRow("payment") << false;
  }
  void refusals() {
    // The kit's refusal ends the wait at once (the screen would otherwise
    // wait 120 seconds for an approval, 5 minutes for a payment).
    QFETCH(bool, atConnection);
    ScreenHost host;
    QElapsedTimer shown;
    if (atConnection) {
      setUpWallet({"eip155:1:" + kEvm}, {}, QStringLiteral("reject"));
      auto* page = host.push(new WalletConnectPage(QVariant("erc20")));
      shownChild<QPushButton>(page, "primaryButton")->click();
      QVERIFY(waitUntil([&] { return page->pairingLink().has_value(); }, kPeerWaitMs));
      QVERIFY(wallet->command({{"cmd", "pair"}, {"uri", *page->pairingLink()}}, "paired"));
      QVERIFY(wallet->waitFor("rejected"));
      shown.start();
      QVERIFY(waitUntil([&] { return page->phase() == Phase::idle && page->errorMessage(); }, kPeerWaitMs));
      QCOMPARE(*page->errorMessage(), zr::tr("wc_connect_failed"));
    } else {
      setUpWallet({"eip155:1:" + kEvm});
      answerWith("eth_sendTransaction",
                 QJsonObject{{"error", QJsonObject{{"code", 5000}, {"message", "User rejected."}}}});
      auto* page = openConnected(host, "erc20");
      QVERIFY2(page, qPrintable(wallet->log()));
      scriptDeposit(QJsonObject{{"from", kEvm}, {"value", "0x0"}});
      pay(page, "5");
      QVERIFY(wallet->waitFor("answered"));
      shown.start();
      QVERIFY(waitUntil([&] { return page->phase() == Phase::connected && page->errorMessage(); }, kPeerWaitMs));
      QCOMPARE(*page->errorMessage(), zr::tr("wc_pay_failed"));
      QCOMPARE(page->amountField()->text(), QStringLiteral("5"));
    }
    QVERIFY(shown.elapsed() < kPeerWaitMs);
    QCOMPARE(server.requests("POST", "/api/deposit/broadcast").size(), 0);
    QCOMPARE(server.requests("POST", "/api/deposit/claim").size(), 0);
  }

  void endSession_data() {
    QTest::addColumn<bool>("byWallet");
    QTest::newRow("from the app") << false;
    QTest::newRow("from the wallet") << true;
  }
  void endSession() {
    QFETCH(bool, byWallet);
    setUpWallet({"eip155:56:" + kEvm});
    ScreenHost host;
    auto* page = openConnected(host, "bep20");
    QVERIFY2(page, qPrintable(wallet->log()));
    if (byWallet) {
      QVERIFY(wallet->command({{"cmd", "disconnect"}}, "disconnected"));
      QVERIFY(waitUntil([] { return WalletService::client()->sessions().isEmpty(); }, kPeerWaitMs));
    } else {
      page->findChild<QPushButton*>("disconnectButton")->click();
      QVERIFY(waitUntil([&] { return page->phase() == Phase::idle; }, kPeerWaitMs));
      QVERIFY(wallet->waitFor("session_delete"));
      QVERIFY(WalletService::client()->sessions().isEmpty());
    }
    // The next visit offers pairing again: its restore finds no address.
    popScreen(page);
    auto* again = host.push(new WalletConnectPage(QVariant("bep20")));
    QCOMPARE(await(WalletService::connectedAddress("bep20")), std::optional<QString>());
    QCoreApplication::processEvents();
    QCOMPARE(again->phase(), Phase::idle);
    QCOMPARE(shownChild<QPushButton>(again, "primaryButton")->accessibleName(), zr::tr("wc_connect"));
  }
};

QTEST_MAIN(TestWalletSdkInterop)
#include "test_wallet_sdk_interop.moc"
