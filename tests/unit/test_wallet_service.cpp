// The wallet service and its pairing client against the fake relay, whose
// wallet answers with the real envelopes and key agreement: the pairing
// link and proposal, EVM and TRON requests, the state errors, rejections,
// wallet-side updates and deletes, disconnecting, a restart over the same
// storage, relay drops, and a relay that cannot be reached or refuses the
// project id; the relay address built from the setting; sessions serving
// only their approved chains; requests failing when their session ends or
// after the time-out; answers matched by id and topic; and the client's
// bookkeeping over a simulated day.
#include "fake_backend.h"
#include "fake_secure_store.h"
#include "fake_wallet_relay.h"
#include "services/finance/wallet_crypto.h"
#include "services/finance/wallet_service.h"
#include "test_util.h"
#include "testing/wallet_service_testing.h"
#include "testing/wallet_sign_client_testing.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>
#include <QUrlQuery>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <list>

using namespace zr;
using namespace zr::test;

namespace {

// The EVM addresses are in mixed case on purpose: tests send them lower-cased or upper-cased and
// still expect a match. The TRON address has to match exactly, which noMatchingSession() checks.
const QString kEvmA = QStringLiteral("0xAbC0000000000000000000000000000000000001");
const QString kEvmB = QStringLiteral("0xDeF0000000000000000000000000000000000002");
const QString kTron = QStringLiteral("TXyZ1111111111111111111111111111111");

// Text that does not parse gives an empty object, so a malformed expectation shows up as a
// mismatch with {}.
QJsonObject jsonOf(const QString& text) { return QJsonDocument::fromJson(text.toUtf8()).object(); }

// A clock the test moves by hand.
class TestClock : public WalletClock {
 public:
  // Time stands still until a test writes now. Handing the same clock to the relay keeps both ends
  // agreed on when something expires.
  qint64 nowMs() const override { return now; }
  qint64 now = QDateTime::currentMSecsSinceEpoch();
};

// How one wallet request ended.
struct Outcome {
  // Set last, after either a value or an error code is stored, so a test can poll this one flag
  // and then read the other two.
  bool done = false;
  std::optional<QJsonValue> value;
  // Stays 0 unless the request ended in a WalletClientError.
  int code = 0;
};

// Runs one request in the background so the test can act while it waits. The topic is taken by
// value and so lives in the coroutine's frame; client and out are plain pointers and must outlive
// the request.
QCoro::Task<void> requestInto(WalletSignClient* client, QString topic, Outcome* out) {
  const QString chain = QStringLiteral("eip155:1");
  const QString method = QStringLiteral("eth_sendTransaction");
  try {
    // The three strings passed here belong to this coroutine's frame, so they remain valid however
    // long the wallet takes to answer.
    out->value = co_await client->request(topic, chain, method, QByteArray("[{}]"));
  } catch (const WalletClientError& e) {
    out->code = e.code;
  }
  out->done = true;
}

}  // namespace

// Most tests drive the static WalletService, which makes its client on first use from the
// environment that init() sets. Those that move time or look at bookkeeping build a
// WalletSignClient of their own instead. Either way the client talks to the fake relay, which also
// plays the wallet: a test sets how it will answer, pairs, acts, and then reads what the relay
// recorded.
class TestWalletService : public QObject {
  Q_OBJECT

  FakeSecureStore secure;
  std::unique_ptr<FakeWalletRelay> relay;
  std::unique_ptr<QTemporaryDir> storage;
  // Must be set before makeClient(), which copies it into the options. The relay holds only a raw
  // pointer to it, so cleanup() clears that pointer first.
  std::shared_ptr<TestClock> clock;  // for the tests that move time

  // Connects for `network`, lets the wallet read the link and waits for its approval.
  WalletSession pair(const QString& network) {
    // connect() returns as soon as the link exists; the approval is a separate wait. The relay
    // therefore has to read the link before the approval is awaited, or nothing would ever
    // complete it.
    const WalletService::Connection c = await(WalletService::connect(network));
    relay->pair(c.uri.value_or(QString()));
    const QJsonValue record = await(WalletReply::wait(c.approval, 5000));
    // Assumes the wallet approved with a usable record. A refusal throws from the await above, so
    // tests of refusals wait on the approval themselves instead of calling this.
    return *WalletSession::fromRecord(record.toObject());
  }
  // A client of its own (not the service's), on `clock`.
  std::unique_ptr<WalletSignClient> makeClient(int requestTimeoutMs = 5 * 60 * 1000) {
    // Uses the same relay and storage directory as the service would. The tests that call this
    // leave the service's own client uncreated, so two clients do not share the records.
    WalletSignClient::Options o;
    o.relayUrl = relay->url();
    o.projectId = relay->projectId;
    o.storageDir = storage->path();
    o.metadata.add(QStringLiteral("name"), QStringLiteral("Tidewell"));
    o.connectTimeoutMs = 5000;
    o.clock = clock;
    o.requestTimeoutMs = requestTimeoutMs;
    // create() hands over a raw pointer; the unique_ptr takes ownership, so the client is gone
    // when the test's locals are, before cleanup() takes the relay away.
    return std::unique_ptr<WalletSignClient>(await(WalletSignClient::create(o)));
  }
  WalletSession pairWith(WalletSignClient* client, const QString& network) {
    // Takes the namespaces from the service, so a client made here proposes exactly what the
    // service would for that network.
    const WalletSignClient::Connection c = await(client->connect(WalletService::Testing::namespacesFor(network)));
    relay->pair(c.uri);
    const QJsonValue record = await(WalletReply::wait(c.approval, 5000));
    return *WalletSession::fromRecord(record.toObject());
  }
  // Picks messages by protocol tag, keeping the relay's order. The tests tell the kinds apart by
  // it: 1100 is a proposal, 1108 a request, 1112 a delete, and 1103, 1105, 1113 and 1115 are the
  // answers to a settle, an update, a delete and a ping.
  QList<FakeWalletRelay::Published> publishedWithTag(int tag) const {
    QList<FakeWalletRelay::Published> out;
    for (const auto& p : relay->published())
      if (p.tag == tag) out << p;
    return out;
  }

 private slots:
  void init() {
    // Drops any client from earlier use before the settings change, so the next use builds one
    // from the new relay and storage.
    WalletService::Testing::resetForTests();
    WalletService::Testing::connectTimeoutMs() = 5000;
    // These limits are static and outlast a test. disconnectWithoutRelay() shortens this one to
    // 300 ms, so it has to be put back each time.
    WalletSignClient::Testing::ackTimeoutMs() = 10000;
    secure.install();
    secure.clear();
    relay = std::make_unique<FakeWalletRelay>();
    QVERIFY(relay->start());
    storage = std::make_unique<QTemporaryDir>();
    // A fresh relay and directory per test, published through the environment. This must be done
    // before the first use of the service, which is when a client is made.
    qputenv("ZR_WC_RELAY_URL", relay->url().toUtf8());
    qputenv("ZR_WC_PROJECT_ID", relay->projectId.toUtf8());
    qputenv("ZR_WC_STORAGE_DIR", storage->path().toUtf8());
    qputenv("ZR_WC_METADATA_URL", "https://tidewell.test");
  }
  // The order matters: the service lets go of its client while the relay still exists, and the
  // relay loses its pointer to the clock before the clock is released. The null check is for
  // relayBehindBackend(), which destroys the relay itself.
  void cleanup() {
    WalletService::Testing::resetForTests();
    if (relay) relay->clock = nullptr;
    relay.reset();
    clock.reset();
  }

  void isEvm_data() {
    QTest::addColumn<QString>("network");
    QTest::addColumn<bool>("evm");
    QTest::newRow("erc20") << "erc20" << true;
    QTest::newRow("bep20") << "bep20" << true;
    QTest::newRow("arbitrum") << "arbitrum" << true;
    QTest::newRow("trc20") << "trc20" << false;
    // An unknown network counts as not EVM, and proposal_data() shows that connecting for it then
    // offers the TRON namespace.
    QTest::newRow("btc") << "btc" << false;
  }
  void isEvm() {
    QFETCH(QString, network);
    QFETCH(bool, evm);
    QCOMPARE(WalletService::isEvm(network), evm);
  }

  void proposal_data() {
    QTest::addColumn<QString>("network");
    QTest::addColumn<QString>("namespaces");
    // Both EVM rows differ only in their chain. The texts are parsed before comparison, so the
    // order of keys is free, but the order inside each array counts.
    const char* evmEvents = "\"events\":[\"chainChanged\",\"accountsChanged\"]";
    QTest::newRow("erc20") << "erc20"
                           << QString("{\"eip155\":{\"chains\":[\"eip155:1\"],\"methods\":[\"eth_sendTransaction\"],%1}}").arg(evmEvents);
    QTest::newRow("bep20") << "bep20"
                           << QString("{\"eip155\":{\"chains\":[\"eip155:56\"],\"methods\":[\"eth_sendTransaction\"],%1}}").arg(evmEvents);
    const QString tron =
        "{\"tron\":{\"chains\":[\"tron:0x2b6653dc\"],\"methods\":[\"tron_signTransaction\",\"tron_signMessage\"],\"events\":[]}}";
    QTest::newRow("trc20") << "trc20" << tron;
    QTest::newRow("unknown key is tron") << "btc" << tron;
  }
  void proposal() {
    QFETCH(QString, network);
    QFETCH(QString, namespaces);
    // Taken before connecting, as the base for the link's expiry. If this is 1,000 the link should
    // say 1,300, and 1,298 to 1,302 is accepted to allow for a second ticking over meanwhile.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    const WalletService::Connection c = await(WalletService::connect(network));
    const QString uri = c.uri.value_or(QString());
    // Anchored at both ends, so an extra or reordered parameter fails. Capture 1 is the pairing
    // topic, used again below, capture 2 the symmetric key and capture 3 the expiry in seconds.
    const QRegularExpression format(
        QStringLiteral("^wc:([0-9a-f]{64})@2\\?relay-protocol=irn&symKey=([0-9a-f]{64})&expiryTimestamp=(\\d+)$"));
    const QRegularExpressionMatch m = format.match(uri);
    QVERIFY2(m.hasMatch(), qPrintable(uri));
    QVERIFY(qAbs(m.captured(3).toLongLong() - (before + 300)) <= 2);

    relay->pair(uri);
    // The proposal reaches the wallet through the relay, after pair() has returned, so its arrival
    // is polled for.
    QTRY_COMPARE(relay->proposals().size(), 1);
    const QJsonObject p = relay->proposals().first();
    // Offered as optional namespaces; the required ones stay empty.
    QCOMPARE(p.value("optionalNamespaces").toObject(), jsonOf(namespaces));
    // A QJsonValue that is missing also converts to an empty object, so this accepts an absent
    // field as well as an empty one.
    QCOMPARE(p.value("requiredNamespaces").toObject(), QJsonObject());
    QCOMPARE(p.value("relays").toArray(), (QJsonArray{QJsonObject{{"protocol", "irn"}}}));
    QVERIFY(QRegularExpression("^[0-9a-f]{64}$").match(p.value("proposer").toObject().value("publicKey").toString()).hasMatch());
    // The metadata, in its order, as the wallet shows it.
    QVERIFY(relay->proposalPayloads().first().contains(
        "\"metadata\":{\"name\":\"Tidewell\",\"description\":\"Tidewell · 链上充值\",\"url\":\"https://tidewell.test\",\"icons\":[]}"));
    const auto proposals = publishedWithTag(1100);
    QCOMPARE(proposals.size(), 1);
    QCOMPARE(proposals.first().topic, m.captured(1));
    // The message lives in the relay for 300 seconds, as long as the link itself is valid.
    QCOMPARE(proposals.first().ttl, 300);
    QVERIFY(proposals.first().prompt);
    // The relay let the client in with a valid token, for the project id.
    QCOMPARE(relay->connectionCount(), 1);
    QCOMPARE(relay->client(0).claims.value("act").toString(), QStringLiteral("client_auth"));
    QCOMPARE(relay->client(0).claims.value("aud").toString(), relay->url());
  }

  void evmRoundTrip() {
    // One wallet with a different address on each of two chains, so an address taken from the
    // wrong chain would be noticed.
    relay->accounts = {"eip155:1:" + kEvmA, "eip155:56:" + kEvmB};
    const WalletSession s = pair("erc20");
    QCOMPARE(s.accounts("eip155").size(), 2);
    // The settle was answered with its own tag.
    QTRY_COMPARE(publishedWithTag(1103).size(), 1);
    QCOMPARE(relay->lastSettleAnswer().value("result").toBool(), true);

    // Each EVM network finds the account on its own chain.
    QCOMPARE(await(WalletService::connectedAddress("erc20")), std::optional<QString>(kEvmA));
    QCOMPARE(await(WalletService::connectedAddress("bep20")), std::optional<QString>(kEvmB));
    // Arbitrum is an EVM network, but the session has no account on its chain. The result is empty
    // rather than an address borrowed from another chain.
    QCOMPARE(await(WalletService::connectedAddress("arbitrum")), std::optional<QString>());
    QCOMPARE(await(WalletService::connectedAddress("trc20")), std::optional<QString>());

    // The sender is lower-cased while the session holds it in mixed case. The request must still
    // find its session, and the comparison of params below shows that the wallet gets the spelling
    // given here.
    const QJsonObject tx{{"from", kEvmA.toLower()}, {"to", "0x1234"}, {"data", "0xa9059cbb00"}, {"value", "0x0"}};
    const QString hash = await(WalletService::sendEvmTransaction("erc20", tx));
    QCOMPARE(hash, "0x" + QString(64, 'a'));
    QCOMPARE(relay->requests().size(), 1);
    const auto r = relay->requests().first();
    QCOMPARE(r.method, QStringLiteral("eth_sendTransaction"));
    QCOMPARE(r.chainId, QStringLiteral("eip155:1"));
    QCOMPARE(r.params, QJsonValue(QJsonArray{tx}));
    QVERIFY(!r.payload.contains("expiry"));
    // A 16-digit id (within 2^53 - 1: a JavaScript wallet reads it as a number).
    const QRegularExpressionMatch idMatch =
        QRegularExpression("^\\{\"id\":(\\d{16}),\"jsonrpc\"").match(QString::fromUtf8(r.payload));
    QVERIFY2(idMatch.hasMatch(), r.payload.constData());
    // The digit count alone is not enough: 9999999999999999 also has 16 digits but lies above 2^53
    // - 1, which is 9007199254740991.
    QVERIFY(idMatch.captured(1).toLongLong() <= (1LL << 53) - 1);
    const auto sent = publishedWithTag(1108);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().ttl, 300);
    QCOMPARE(sent.first().topic, s.topic);
    // Every delivery was acknowledged.
    QTRY_COMPARE(relay->unacknowledged(), 0);
  }

  void tronSign_data() {
    QTest::addColumn<QJsonObject>("answer");
    // The two answers spell the transaction id differently. Both must come back whole, since
    // signTransaction() returns the wallet's object as it is instead of picking a field out of it.
    QTest::newRow("signed transaction") << QJsonObject{{"txID", "abc"}, {"signature", QJsonArray{"5f"}}};
    QTest::newRow("with txid") << QJsonObject{{"txid", "def"}};
  }
  void tronSign() {
    QFETCH(QJsonObject, answer);
    relay->accounts = {"tron:0x2b6653dc:" + kTron};
    // Captured by copy, because the relay keeps this function until cleanup(), when the test's
    // locals are gone.
    relay->answer = [answer](const FakeWalletRelay::Request&) { return QJsonObject{{"result", answer}}; };
    pair("trc20");
    const QJsonObject tx{{"txID", "abc"}, {"raw_data", QJsonObject{{"expiration", 1}}}};
    const QJsonValue got = await(WalletService::signTransaction(kTron, tx));
    QCOMPARE(got, QJsonValue(answer));
    const auto r = relay->requests().first();
    QCOMPARE(r.method, QStringLiteral("tron_signTransaction"));
    QCOMPARE(r.chainId, QStringLiteral("tron:0x2b6653dc"));
    // Looks at the raw text: params has to be an object that starts with the address, not the
    // one-element array an EVM request carries.
    QVERIFY2(r.payload.contains("\"params\":{\"address\":\"" + kTron.toUtf8() + "\",\"transaction\":{"),
             r.payload.constData());
    // No method version announced: the nested form most wallets read.
    QCOMPARE(r.params.toObject().value("transaction").toObject(), (QJsonObject{{"transaction", tx}}));
  }

  // Without an earlier connection, neither sending, signing nor disconnecting may create a client.
  // The connection count at the end covers all three calls at once.
  void stateErrorsWithoutClient() {
    const auto evm = awaitFailure<WalletStateError>(WalletService::sendEvmTransaction("erc20", {{"from", kEvmA}}));
    QVERIFY(evm);
    QCOMPARE(evm->message, QStringLiteral("未连接钱包"));
    const auto tron = awaitFailure<WalletStateError>(WalletService::signTransaction(kTron, {}));
    QVERIFY(tron);
    QCOMPARE(tron->message, QStringLiteral("未连接钱包"));
    await(WalletService::disconnect());
    QVERIFY(!WalletService::client());
    QCOMPARE(relay->connectionCount(), 0);
  }

  void noMatchingSession_data() {
    QTest::addColumn<QString>("network");
    QTest::addColumn<QString>("address");
    QTest::newRow("evm: other address") << "erc20" << kEvmB;
    // An empty sender must not act as a wildcard that picks whichever session is there.
    QTest::newRow("evm: empty from") << "erc20" << "";
    // TRON addresses are case-sensitive, so unlike the EVM ones a different case is a different
    // address.
    QTest::newRow("tron: case differs") << "trc20" << kTron.toLower();
    // Dropping the first three characters leaves a true ending of the session's account. Matching
    // with an ends-with test on the account string would accept it; only the full address may
    // match.
    QTest::newRow("tron: suffix only") << "trc20" << kTron.mid(3);
  }
  void noMatchingSession() {
    QFETCH(QString, network);
    QFETCH(QString, address);
    // The wallet holds an account for both kinds of network, so the failure comes from the address
    // and not from a missing namespace.
    relay->accounts = {"eip155:1:" + kEvmA, "tron:0x2b6653dc:" + kTron};
    pair(network);
    std::optional<WalletStateError> e;
    if (WalletService::isEvm(network))
      e = awaitFailure<WalletStateError>(WalletService::sendEvmTransaction(network, {{"from", address}}));
    else
      e = awaitFailure<WalletStateError>(WalletService::signTransaction(address, {}));
    QVERIFY(e);
    QCOMPARE(e->message, QStringLiteral("未连接钱包"));
    // The refusal has to happen on this side, before anything is sent to the wallet.
    QCOMPARE(relay->requests().size(), 0);
  }

  void sessionChosenByAddress() {
    // Two wallets: the request goes to the one holding `from`, in any case.
    relay->accounts = {"eip155:1:" + kEvmA};
    const WalletSession first = pair("erc20");
    relay->accounts = {"eip155:1:" + kEvmB, "eip155:56:" + kEvmB};
    const WalletSession second = pair("erc20");
    QCOMPARE(WalletService::client()->sessions().size(), 2);
    // toUpper() also turns the prefix into 0X, so it is put back. Only the hexadecimal digits then
    // differ in case from the session's account.
    await(WalletService::sendEvmTransaction("bep20", {{"from", kEvmB.toUpper().replace("0X", "0x")}}));
    QCOMPARE(relay->requests().last().topic, second.topic);
    QCOMPARE(relay->requests().last().chainId, QStringLiteral("eip155:56"));
    // The second session is newer and also has an account on chain 1, yet the request goes to the
    // first one, because the address decides and not the age.
    await(WalletService::sendEvmTransaction("erc20", {{"from", kEvmA}}));
    QCOMPARE(relay->requests().last().topic, first.topic);
  }

  void walletAnswers_data() {
    QTest::addColumn<QJsonObject>("response");
    QTest::addColumn<QString>("stateError");  // empty: a general failure
    // An empty result and a null one are both treated as a missing hash and give the same state
    // error. A refusal by the wallet is a WalletClientError instead, so callers can tell the two
    // apart.
    QTest::newRow("empty hash") << QJsonObject{{"result", ""}} << "钱包未返回交易哈希";
    QTest::newRow("null hash") << QJsonObject{{"result", QJsonValue::Null}} << "钱包未返回交易哈希";
    QTest::newRow("rejected") << QJsonObject{{"error", QJsonObject{{"code", 5000}, {"message", "User rejected."}}}} << "";
  }
  void walletAnswers() {
    QFETCH(QJsonObject, response);
    QFETCH(QString, stateError);
    relay->accounts = {"eip155:1:" + kEvmA};
    // Replaces the relay's default reply, which is the hash of 64 letters a that other tests
    // expect.
    relay->answer = [response](const FakeWalletRelay::Request&) { return response; };
    pair("erc20");
    std::exception_ptr other;
    // A WalletStateError comes back as the return value, and an exception of another type lands in
    // other. Exactly one of them is expected in each row.
    const auto e = awaitFailure<WalletStateError>(
        WalletService::sendEvmTransaction("erc20", {{"from", kEvmA}}), &other);
    if (stateError.isEmpty()) {
      QVERIFY(!e);
      QVERIFY(other);
      // An exception_ptr does not reveal its type, so it is thrown again to check that it is a
      // WalletClientError.
      QVERIFY_THROWS_EXCEPTION(WalletClientError, std::rethrow_exception(other));
    } else {
      QVERIFY(e);
      QCOMPARE(e->message, stateError);
    }
  }

  void notEvmKey() {
    relay->accounts = {"eip155:1:" + kEvmA};
    pair("erc20");
    // The session does hold this address, so a WalletStateError would be misleading. A network
    // that is not EVM is an error of its own kind, raised before anything is sent.
    QVERIFY(awaitFailure<WalletClientError>(WalletService::sendEvmTransaction("trc20", {{"from", kEvmA}})));
    QCOMPARE(relay->requests().size(), 0);
  }

  void rejectedProposal() {
    relay->approve = false;
    const WalletService::Connection c = await(WalletService::connect("erc20"));
    relay->pair(c.uri.value_or(QString()));
    QVERIFY(awaitFailure<WalletClientError>(WalletReply::wait(c.approval, 5000)));
    // A refused proposal leaves the client in place but without a session.
    QVERIFY(WalletService::client()->sessions().isEmpty());
  }

  // The relay may deliver the settle ahead of the answer to the proposal. The approval must still
  // complete, with the accounts from the settle.
  void settleBeforeProposalAnswer() {
    relay->settleFirst = true;
    relay->accounts = {"tron:0x2b6653dc:" + kTron};
    const WalletSession s = pair("trc20");
    QCOMPARE(s.accounts("tron"), QStringList{"tron:0x2b6653dc:" + kTron});
  }

  void duplicatesAndGarbage() {
    relay->deliverTwice = true;
    relay->accounts = {"eip155:1:" + kEvmA};
    const WalletSession s = pair("erc20");
    // Every message, the settle included, arrives twice here; the repeat must not add a second
    // session.
    QCOMPARE(WalletService::client()->sessions().size(), 1);
    QTRY_COMPARE(publishedWithTag(1103).size(), 1);  // the settle answered once
    // Not JSON inside, an envelope for another key, an unknown topic: acknowledged, dropped.
    relay->deliverRaw(s.topic, QStringLiteral("%%%"));
    relay->deliverRaw(s.topic, wallet::sealEnvelope(wallet::randomBytes(32), "{}"));
    relay->deliverRaw(QString(64, 'e'), wallet::sealEnvelope(wallet::randomBytes(32), "{}"));
    // Waits until the client has dealt with all three bad messages, so that the request below
    // shows the session still working after them.
    QTRY_COMPARE(relay->unacknowledged(), 0);
    QCOMPARE(await(WalletService::sendEvmTransaction("erc20", {{"from", kEvmA}})), "0x" + QString(64, 'a'));
  }

  void walletUpdatesAndDeletes() {
    relay->accounts = {"eip155:1:" + kEvmA};
    const WalletSession s = pair("erc20");
    // Replaces the EVM namespace the session was paired with by a TRON one, so a TRON address can
    // be found only once the update has been applied.
    const QJsonObject updated{{"tron", QJsonObject{{"accounts", QJsonArray{"tron:0x2b6653dc:" + kTron}}}}};
    relay->updateSession(s.topic, updated);
    // The update travels through the relay in its own time, so the address is asked for again on
    // each poll.
    QTRY_COMPARE(await(WalletService::connectedAddress("trc20")), std::optional<QString>(kTron));
    QTRY_COMPARE(publishedWithTag(1105).size(), 1);
    relay->pingSession(s.topic);
    QTRY_COMPARE(publishedWithTag(1115).size(), 1);
    relay->deleteSession(s.topic);
    QTRY_VERIFY(WalletService::client()->sessions().isEmpty());
    QTRY_COMPARE(publishedWithTag(1113).size(), 1);
    // The key has to leave the secure store together with its session, or keys of ended sessions
    // would pile up there.
    QVERIFY(!secure.value("wallet.key." + s.topic));
  }

  void disconnectAll() {
    relay->accounts = {"eip155:1:" + kEvmA};
    pair("erc20");
    relay->accounts = {"tron:0x2b6653dc:" + kTron};
    pair("trc20");
    await(WalletService::disconnect());
    QVERIFY(WalletService::client()->sessions().isEmpty());
    // One delete for each session, although the two were paired for different networks.
    QTRY_COMPARE(relay->deletes().size(), 2);
    for (const QJsonObject& d : relay->deletes())
      QCOMPARE(d, (QJsonObject{{"code", 6000}, {"message", "user disconnected"}}));
    const auto deletes = publishedWithTag(1112);
    QCOMPARE(deletes.size(), 2);
    // A delete stays in the relay for 86,400 seconds, one day, so a wallet that is offline can
    // still collect it.
    QCOMPARE(deletes.first().ttl, 86400);
  }

  void disconnectWithoutRelay() {
    // The relay is gone: each session waits for its acknowledgement, fails,
    // and is removed here all the same.
    relay->accounts = {"eip155:1:" + kEvmA};
    pair("erc20");
    relay->accounts = {"eip155:1:" + kEvmB};
    pair("erc20");
    // Shortened after pairing, so that pairing keeps the normal limit. Even one after the other
    // the two sessions then take about 600 ms to fail, where the usual 10 seconds each would take
    // 20.
    WalletSignClient::Testing::ackTimeoutMs() = 300;
    relay->stop();
    await(WalletService::disconnect());
    QVERIFY(WalletService::client()->sessions().isEmpty());
    // With the sessions gone the answer is empty rather than an error, even though the relay is
    // still down.
    QCOMPARE(await(WalletService::connectedAddress("erc20")), std::optional<QString>());
  }

  void restartFindsSession() {
    relay->accounts = {"eip155:1:" + kEvmA};
    const WalletSession s = pair("erc20");
    // Identity and path are read now because the reset below discards this client.
    const QString identity = WalletService::client()->clientId();
    const QString records = WalletService::client()->recordsPath();
    WalletService::Testing::resetForTests();  // as a new process over the same storage and keyring

    // This first call after the reset builds a new client, which must load the session from the
    // records file and its key from the secure store.
    QCOMPARE(await(WalletService::connectedAddress("erc20")), std::optional<QString>(kEvmA));
    QCOMPARE(WalletService::client()->clientId(), identity);
    // One connection for each of the two clients. Index 1 below is therefore the second client's
    // connection.
    QCOMPARE(relay->connectionCount(), 2);
    QTRY_VERIFY(relay->subscribedTopics(1).contains(s.topic));
    QCOMPARE(await(WalletService::sendEvmTransaction("erc20", {{"from", kEvmA}})), "0x" + QString(64, 'a'));

    // No key in the plain file; each key in its own secure entry.
    QFile file(records);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray plain = file.readAll();
    QVERIFY(plain.contains(s.topic.toUtf8()));
    const auto identitySeed = secure.value("wallet.identity");
    const auto sessionKey = secure.value("wallet.key." + s.topic);
    QVERIFY(identitySeed && sessionKey);
    QVERIFY(!plain.contains(identitySeed->toUtf8()));
    QVERIFY(!plain.contains(sessionKey->toUtf8()));
    // A session's topic is derived from its key, so deriving it again proves that the stored key
    // belongs to this session.
    QCOMPARE(wallet::topicOf(*wallet::fromHex(*sessionKey)), s.topic);
    // And the file is its user's alone.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther;
    QCOMPARE(file.permissions() & others, QFileDevice::Permissions());
  }

  void expiredRecordsDropped() {
    const QString topic(64, 'c');
    // Written by hand before the service is first used, so the client meets an already expired
    // session while loading.
    const QJsonObject session{{"topic", topic}, {"pairingTopic", QString(64, 'd')},
                              {"expiry", QDateTime::currentSecsSinceEpoch() - 10},
                              {"namespaces", QJsonObject{{"eip155", QJsonObject{{"accounts", QJsonArray{"eip155:1:" + kEvmA}}}}}}};
    QFile file(storage->filePath("wallet_client.json"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(QJsonObject{{"sessions", QJsonArray{session}}}).toJson());
    file.close();
    // Puts a key beside the expired record, so that its removal can be observed.
    secure.set("wallet.key." + topic, QString(64, '1'));
    QCOMPARE(await(WalletService::connectedAddress("erc20")), std::optional<QString>());
    // The removal may finish after the first call has returned, hence the polling.
    QTRY_VERIFY(!secure.value("wallet.key." + topic));
  }

  void relayDropReconnects() {
    relay->accounts = {"eip155:1:" + kEvmA};
    const WalletSession s = pair("erc20");
    relay->dropAll();
    // Sent while the connection is down: it waits for the next one.
    const QString hash = await(WalletService::sendEvmTransaction("erc20", {{"from", kEvmA}}));
    QCOMPARE(hash, "0x" + QString(64, 'a'));
    // Exactly one reconnect: the drop closed the first connection, and the waiting request used
    // the second.
    QCOMPARE(relay->connectionCount(), 2);
    QVERIFY(relay->subscribedTopics(1).contains(s.topic));
    // The token's subject differs between the two connections, so a reconnect makes a new token
    // instead of sending the old one again.
    QVERIFY(relay->client(0).claims.value("sub") != relay->client(1).claims.value("sub"));
  }

  void unreachableOrRefused_data() {
    QTest::addColumn<bool>("refuse");
    QTest::newRow("nothing listening") << false;
    QTest::newRow("bad project id") << true;
  }
  void unreachableOrRefused() {
    QFETCH(bool, refuse);
    if (refuse) {
      qputenv("ZR_WC_PROJECT_ID", QByteArray(32, 'f'));
    } else {
      // Lets the system choose a free port, then closes it, which leaves an address where a
      // connection attempt is turned down.
      QTcpServer probe;
      QVERIFY(probe.listen(QHostAddress::LocalHost));
      const quint16 port = probe.serverPort();
      probe.close();
      qputenv("ZR_WC_RELAY_URL", QStringLiteral("ws://127.0.0.1:%1/relay").arg(port).toUtf8());
    }
    QVERIFY(awaitFailure<WalletClientError>(WalletService::connect("erc20")));
    // A failed start must not leave a half-made client behind, since later calls would then use it
    // instead of trying afresh.
    QVERIFY(!WalletService::client());
    // Asking for an address gives an empty result when the relay cannot be used, where connect()
    // throws.
    QCOMPARE(await(WalletService::connectedAddress("erc20")), std::optional<QString>());
    // Two refusals, because the connect() and the connectedAddress() above each made an attempt of
    // their own.
    if (refuse) QCOMPARE(relay->refusedConnections(), 2);
    // A later use tries again.
    qputenv("ZR_WC_PROJECT_ID", relay->projectId.toUtf8());
    qputenv("ZR_WC_RELAY_URL", relay->url().toUtf8());
    // Succeeds because the settings are read again for the new attempt.
    QVERIFY(await(WalletService::connect("erc20")).uri);
  }

  void relayBehindBackend() {
    // The demo back-end serves the relay on its own port.
    FakeBackend backend;
    FakeWalletRelay attached;
    // The relay is attached before the back-end starts listening, so its path is in place for the
    // first connection.
    attached.attach(backend);
    QVERIFY(backend.start());
    qputenv("ZR_WC_RELAY_URL", (backend.wsBaseUrl() + "/relay").toUtf8());
    relay.reset();  // nothing else listens
    attached.accounts = {"eip155:1:" + kEvmA};
    const WalletService::Connection c = await(WalletService::connect("erc20"));
    attached.pair(c.uri.value_or(QString()));
    await(WalletReply::wait(c.approval, 5000));
    QCOMPARE(await(WalletService::sendEvmTransaction("erc20", {{"from", kEvmA}})), "0x" + QString(64, 'a'));
    QCOMPARE(attached.refusedConnections(), 0);
    // The back-end and its relay are locals and are destroyed before cleanup() runs, so the
    // service has to drop its client here, while both still exist.
    WalletService::Testing::resetForTests();
  }

  void relayAddress_data() {
    QTest::addColumn<QString>("setting");  // %1: the relay's port
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("ownQuery");  // the setting's query items, before the client's
    QTest::newRow("no path") << "ws://127.0.0.1:%1" << "/" << "";
    QTest::newRow("root") << "ws://127.0.0.1:%1/" << "/" << "";
    QTest::newRow("a path") << "ws://127.0.0.1:%1/relay/v2" << "/relay/v2" << "";
    // The setting's own query comes first and is kept: /relay?region=eu&x=1 becomes
    // /relay?region=eu&x=1&auth=...&projectId=... with a single question mark.
    QTest::newRow("a query of its own") << "ws://127.0.0.1:%1/relay?region=eu&x=1" << "/relay" << "region=eu&x=1&";
    // Needs both corrections at once: a slash is put in for the missing path, and the existing
    // query is extended, giving /?region=eu&auth=... as the target.
    QTest::newRow("no path, a query") << "ws://127.0.0.1:%1?region=eu" << "/" << "region=eu&";
  }
  void relayAddress() {
    QFETCH(QString, setting);
    QFETCH(QString, path);
    QFETCH(QString, ownQuery);
    qputenv("ZR_WC_RELAY_URL", setting.arg(relay->port()).toUtf8());
    QVERIFY(await(WalletService::connect("erc20")).uri);
    // What the relay read in the request line.
    QCOMPARE(relay->requestTargets().size(), 1);
    const QString target = relay->requestTargets().first();
    // Path and query are escaped because the question mark would otherwise be read as an operator.
    // The token part allows the URL-safe base64 letters and the dots between its three parts.
    const QRegularExpression form("^" + QRegularExpression::escape(path + "?" + ownQuery) +
                                  "auth=[A-Za-z0-9_.-]+&projectId=" + relay->projectId + "$");
    QVERIFY2(form.match(target).hasMatch(), qPrintable(target));
    QCOMPARE(relay->badRequests(), 0);
    QCOMPARE(relay->refusedConnections(), 0);
    QCOMPARE(relay->openConnections(), 1);
  }

  // Shows why an address without a path needs the added slash: apart from its target this
  // handshake is complete, and the relay still turns it down.
  void pathlessTargetRefused() {
    // The request line a bare "?auth=..." appended to "ws://host:port" makes.
    QTcpSocket raw;
    raw.connectToHost(QHostAddress::LocalHost, relay->port());
    QVERIFY(raw.waitForConnected(5000));
    raw.write("GET ?auth=x&projectId=" + relay->projectId.toUtf8() +
              " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
              "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
    // Polling keeps the event loop running while the relay answers.
    QTRY_VERIFY(raw.canReadLine());
    QCOMPARE(raw.readLine().trimmed(), QByteArray("HTTP/1.1 400 Bad Request"));
    QCOMPARE(relay->badRequests(), 1);
  }

  void evmSessionServesItsChainOnly() {
    // Approved for BNB Chain alone: no ERC20 connection, nothing asked of the
    // wallet for chain 1; an ERC20 connection proposes chain 1 anew.
    relay->accounts = {"eip155:56:" + kEvmA};
    pair("bep20");
    QCOMPARE(await(WalletService::connectedAddress("bep20")), std::optional<QString>(kEvmA));
    QCOMPARE(await(WalletService::connectedAddress("erc20")), std::optional<QString>());
    const auto e = awaitFailure<WalletStateError>(WalletService::sendEvmTransaction("erc20", {{"from", kEvmA}}));
    QVERIFY(e);
    QCOMPARE(e->message, QStringLiteral("未连接钱包"));
    QCOMPARE(relay->requests().size(), 0);
    relay->accounts = {"eip155:1:" + kEvmA};
    const WalletSession ethereum = pair("erc20");
    // The second connection for the same address made a new proposal instead of reusing the
    // session approved for another chain.
    QCOMPARE(relay->proposals().size(), 2);
    QCOMPARE(relay->proposals().last().value("optionalNamespaces").toObject().value("eip155").toObject().value("chains").toArray(),
             QJsonArray{"eip155:1"});
    QCOMPARE(await(WalletService::sendEvmTransaction("erc20", {{"from", kEvmA}})), "0x" + QString(64, 'a'));
    QCOMPARE(relay->requests().size(), 1);
    // Both sessions now hold this address, so it is the chain that picks the right one.
    QCOMPARE(relay->requests().first().topic, ethereum.topic);
    QCOMPARE(relay->requests().first().chainId, QStringLiteral("eip155:1"));
  }

  void waitingRequestEnds_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("code");
    QTest::newRow("the wallet deletes the session") << 0 << int(WalletClientError::kSessionEnded);
    QTest::newRow("the session expires") << 1 << int(WalletClientError::kSessionEnded);
    QTest::newRow("no answer in 5 minutes") << 2 << int(WalletClientError::kTimedOut);
  }
  // Starts a request the wallet leaves unanswered, then ends it in one of three ways. In each the
  // waiting coroutine must finish with the right code and its entry must be removed.
  void waitingRequestEnds() {
    QFETCH(int, kind);
    QFETCH(int, code);
    clock = std::make_shared<TestClock>();
    relay->clock = clock.get();
    // The session's end comes first in every row.
    const auto client = makeClient(kind == 1 ? 8 * 86400 * 1000 : 5 * 60 * 1000);
    relay->accounts = {"eip155:1:" + kEvmA};
    relay->answer = [](const FakeWalletRelay::Request&) { return QJsonObject(); };  // never
    const WalletSession s = pairWith(client.get(), "erc20");
    Outcome outcome;
    auto waiting = requestInto(client.get(), s.topic, &outcome);
    // The request has to be on its way before the session is deleted or the clock is moved, so
    // that it is really a waiting request that ends.
    QTRY_COMPARE(relay->requests().size(), 1);
    if (kind == 0) {
      relay->deleteSession(s.topic);
    } else {
      // Just short of the end, the request still waits.
      clock->now = kind == 1 ? s.expiry * 1000 - 1000 : clock->now + 5 * 60 * 1000 - 1000;
      // A message on an unknown topic serves only to make the client look at the clock. Once it is
      // acknowledged the client has handled it, so the check that nothing has ended yet means
      // something.
      relay->deliverRaw(QString(64, 'e'), QStringLiteral("nothing"));
      QTRY_COMPARE(relay->unacknowledged(), 0);
      QVERIFY(!outcome.done);
      // Lands exactly on the limit: 299,000 + 1,000 = 300,000 ms for the time-out, or expiry *
      // 1000 for the session. Reaching the limit already counts as over.
      clock->now += 1000;
      relay->deliverRaw(QString(64, 'e'), QStringLiteral("nothing"));  // any traffic, or the sweep timer
    }
    QTRY_VERIFY(outcome.done);
    QVERIFY(!outcome.value);
    QCOMPARE(outcome.code, code);
    QCOMPARE(client->bookkeeping().requests, 0);
    // A time-out ends the request alone and leaves the session usable; in the other two rows the
    // session is gone as well.
    QCOMPARE(client->sessions().isEmpty(), kind != 2);
  }

  void answerMatchedByIdAndTopic_data() {
    QTest::addColumn<int>("idForm");
    QTest::addColumn<bool>("decoyOnOtherTopic");
    // The wallet may send the id back as a number, as digits in a string or as a big-integer text.
    // All three must find the same request.
    const int number = int(FakeWalletRelay::IdForm::number);
    const int text = int(FakeWalletRelay::IdForm::text);
    const int bigInt = int(FakeWalletRelay::IdForm::bigIntText);
    QTest::newRow("id as a number") << number << false;
    QTest::newRow("id as a digit string") << text << false;
    QTest::newRow("id as a big-integer text") << bigInt << false;
    QTest::newRow("same id on another session first") << number << true;
    QTest::newRow("digit string, decoy on another session") << text << true;
    QTest::newRow("big-integer text, decoy on another session") << bigInt << true;
  }
  void answerMatchedByIdAndTopic() {
    QFETCH(int, idForm);
    QFETCH(bool, decoyOnOtherTopic);
    const auto form = FakeWalletRelay::IdForm(idForm);
    clock = std::make_shared<TestClock>();
    const auto client = makeClient();
    relay->accounts = {"eip155:1:" + kEvmA};
    relay->answer = [](const FakeWalletRelay::Request&) { return QJsonObject(); };
    const WalletSession mine = pairWith(client.get(), "erc20");
    // A second session with the same account, so that only the topic tells an answer on it apart
    // from one on the first.
    const WalletSession other = pairWith(client.get(), "erc20");
    Outcome outcome;
    auto waiting = requestInto(client.get(), mine.topic, &outcome);
    QTRY_COMPARE(relay->requests().size(), 1);
    // Copied, because the relay is asked to answer this same request up to twice.
    const FakeWalletRelay::Request sent = relay->requests().first();
    if (decoyOnOtherTopic) {
      relay->answerRequest(sent, {{"result", "0xdecoy"}}, other.topic, form);
      // Waits until the decoy has been handled; only then does an unfinished request show that it
      // was ignored and not merely late.
      QTRY_COMPARE(relay->unacknowledged(), 0);
      QVERIFY(!outcome.done);
    }
    relay->answerRequest(sent, {{"result", "0xmine"}}, {}, form);
    QTRY_VERIFY(outcome.done);
    QCOMPARE(outcome.value, std::optional<QJsonValue>(QJsonValue("0xmine")));
    QCOMPARE(client->bookkeeping().requests, 0);
  }

  void walletErrorEndsWaitAtOnce_data() {
    QTest::addColumn<int>("idForm");
    QTest::addColumn<bool>("proposal");  // the wait is a proposal's, else a request's
    // Gives six rows: two kinds of wait, each with three forms of id. The unreadable id appears
    // here and not among the successful answers above, since this leniency is tested for errors
    // alone.
    for (const bool proposal : {false, true}) {
      const char* what = proposal ? "proposal" : "request";
      QTest::addRow("%s, id as a number", what) << int(FakeWalletRelay::IdForm::number) << proposal;
      QTest::addRow("%s, id as a big-integer text", what) << int(FakeWalletRelay::IdForm::bigIntText) << proposal;
      QTest::addRow("%s, id unreadable", what) << int(FakeWalletRelay::IdForm::garbled) << proposal;
    }
  }
  void walletErrorEndsWaitAtOnce() {
    // A wallet's refusal ends the wait with its text, whatever form its id
    // takes: there is no other wait on that topic it could belong to.
    QFETCH(int, idForm);
    QFETCH(bool, proposal);
    const auto form = FakeWalletRelay::IdForm(idForm);
    clock = std::make_shared<TestClock>();
    const auto client = makeClient();
    relay->accounts = {"eip155:1:" + kEvmA};
    const QJsonObject refusal{{"error", QJsonObject{{"code", 5000}, {"message", "User rejected."}}}};
    if (proposal) {
      // Here the refusal comes while the link is being approved, so no session is made and
      // pairWith() cannot be used.
      relay->approve = false;
      relay->refusalIdForm = form;
      const WalletSignClient::Connection c = await(client->connect(WalletService::Testing::namespacesFor("erc20")));
      relay->pair(c.uri);
      const auto e = awaitFailure<WalletClientError>(WalletReply::wait(c.approval, 5000));
      QVERIFY(e);
      // The wallet's own text and code must reach the caller unchanged, not be replaced by a
      // general message.
      QCOMPARE(e->message, QStringLiteral("User rejected."));
      QCOMPARE(e->code, 5000);
      // The proposal's entry has to go at once and not linger until the link expires.
      QCOMPARE(client->bookkeeping().proposals, 0);
      return;
    }
    relay->answer = [](const FakeWalletRelay::Request&) { return QJsonObject(); };
    // The request rows need an approved session first; the refusal is then sent by hand in the
    // chosen id form.
    const WalletSession s = pairWith(client.get(), "erc20");
    Outcome outcome;
    auto waiting = requestInto(client.get(), s.topic, &outcome);
    QTRY_COMPARE(relay->requests().size(), 1);
    relay->answerRequest(relay->requests().first(), refusal, {}, form);
    QTRY_VERIFY(outcome.done);
    QVERIFY(!outcome.value);
    QCOMPARE(outcome.code, 5000);
    QCOMPARE(client->bookkeeping().requests, 0);
  }

  void rpcIdsFitJavaScript() {
    // Proposals, requests and deletes: ids within 2^53 - 1, always increasing.
    clock = std::make_shared<TestClock>();
    const auto client = makeClient();
    relay->accounts = {"eip155:1:" + kEvmA};
    const WalletSession s = pairWith(client.get(), "erc20");
    // The test clock does not move between these calls, so ids taken from the time alone would
    // repeat and fail the check for increasing order.
    for (int i = 0; i < 3; ++i) await(client->request(s.topic, "eip155:1", "eth_sendTransaction", "[{}]"));
    await(client->disconnect(s.topic, 6000, "user disconnected"));
    QTRY_COMPARE(relay->deletes().size(), 1);
    QList<qint64> ids;
    // Collected in the order of sending: one proposal, three requests and one delete, which makes
    // the five expected below.
    ids << jsonOf(QString::fromUtf8(relay->proposalPayloads().first())).value("id").toInteger();
    for (const auto& r : relay->requests()) ids << r.id;
    for (const auto& p : relay->published())
      if (p.tag == 1112) ids << jsonOf(p.payload).value("id").toInteger();
    QCOMPARE(ids.size(), 5);
    for (int i = 0; i < ids.size(); ++i) {
      QVERIFY2(ids[i] > 0 && ids[i] <= (1LL << 53) - 1, qPrintable(QString::number(ids[i])));
      if (i > 0) QVERIFY(ids[i] > ids[i - 1]);
    }
  }

  void bookkeepingOverADay() {
    // 10,000 messages over a simulated day, with now and then a link nobody
    // scans, a link whose settle never comes, a request the wallet never
    // answers and a relay drop: nothing expired stays behind.
    clock = std::make_shared<TestClock>();
    relay->clock = clock.get();
    const auto client = makeClient();
    relay->accounts = {"eip155:1:" + kEvmA};
    relay->answer = [](const FakeWalletRelay::Request&) { return QJsonObject(); };
    const WalletSession s = pairWith(client.get(), "erc20");
    // Turned off only after the main session is paired. Links scanned from here on are approved
    // but not settled, which leaves the client waiting for a settle that must expire.
    relay->sendSettle = false;
    const int total = 10000;
    // 86,400,000 ms over 10,000 messages is 8,640 ms a step.
    const qint64 step = 86400LL * 1000 / total;
    // Each request keeps a pointer to its Outcome. A std::list does not move its elements as it
    // grows, whereas a vector could and would leave those pointers dangling.
    std::list<Outcome> outcomes;
    std::list<QCoro::Task<void>> tasks;
    // Counts on from the answers already published, so that the waits below compare against the
    // right total.
    int answered = publishedWithTag(1115).size();
    for (int i = 0; i < total; ++i) {
      clock->now += step;
      // True 20 times, at 0, 500 and so on up to 9,500. The last round still has 499 steps after
      // it, about 72 simulated minutes, far more than the five minutes a request may wait.
      if (i % 500 == 0) {
        await(client->connect(WalletService::Testing::namespacesFor("erc20")));  // never scanned
        const WalletSignClient::Connection scanned = await(client->connect(WalletService::Testing::namespacesFor("bep20")));
        relay->pair(scanned.uri);
        outcomes.emplace_back();
        tasks.push_back(requestInto(client.get(), s.topic, &outcomes.back()));
      }
      relay->pingSession(s.topic);
      // Lets the client catch up after every 100 pings, so that the clock does not run far ahead
      // of messages still under way.
      if (i % 100 == 99) {
        answered += 100;
        QVERIFY2(waitUntil([&] { return publishedWithTag(1115).size() >= answered; }, 30000),
                 qPrintable(QString::number(i)));
      }
      // Four drops, at 2,499, 4,999, 7,499 and 9,999. Each index also ends a batch of 100, so the
      // pings sent so far have been answered before the connection goes.
      if (i % 2500 == 2499) {
        const int connections = relay->connectionCount();
        relay->dropAll();
        // A higher count proves that a new connection was made, and exactly one open connection
        // proves that the old one is gone.
        QVERIFY(waitUntil([&] { return relay->connectionCount() > connections && relay->openConnections() == 1; }, 15000));
      }
    }
    // Both directions have to be quiet before counting, or a call still in flight would show up as
    // something left behind.
    QTRY_VERIFY(relay->unacknowledged() == 0 && client->bookkeeping().relayCalls == 0);
    QCOMPARE(outcomes.size(), size_t(20));
    for (const Outcome& o : outcomes) {
      QVERIFY(o.done);
      QCOMPARE(o.code, int(WalletClientError::kTimedOut));
    }
    const WalletSignClient::Bookkeeping b = client->bookkeeping();
    QCOMPARE(b.requests, 0);
    QCOMPARE(b.proposals, 0);
    QCOMPARE(b.pendingSettles, 0);
    QCOMPARE(b.pairings, 1);  // the session's own
    QCOMPARE(b.keys, 2);      // the session and its pairing
    // Only digests of pings the relay may still deliver again (30 seconds).
    QVERIFY2(b.seenDigests > 0 && b.seenDigests <= 100, qPrintable(QString::number(b.seenDigests)));
    QVERIFY(b.oldestSeenMs >= clock->now - 30 * 1000);
    // A reconnect subscribes the live topics alone.
    const int connections = relay->connectionCount();
    relay->dropAll();
    QVERIFY(waitUntil([&] { return relay->connectionCount() > connections; }, 15000));
    // Sorted to compare with the relay's list, so the order of subscribing does not matter. Topics
    // of the expired links must not be among them.
    QStringList live{s.topic, s.pairingTopic};
    live.sort();
    QTRY_COMPARE(relay->subscribedTopics(relay->connectionCount() - 1), live);
  }

  // The network name is a local in each branch, so it outlives the suspended call. The flag is set
  // when the call has returned, and must outlive the task.
  static QCoro::Task<void> firstUse(bool* done, bool connecting) {
    if (connecting) {
      const QString network = QStringLiteral("trc20");
      const WalletService::Connection c = co_await WalletService::connect(network);
      Q_UNUSED(c);
    } else {
      const QString network = QStringLiteral("erc20");
      const std::optional<QString> a = co_await WalletService::connectedAddress(network);
      Q_UNUSED(a);
    }
    *done = true;
  }
  void firstUsesShareOneClient() {
    bool firstDone = false, secondDone = false;
    // A QCoro task starts running when it is called, so the second use begins while the first is
    // still waiting for its client. It has to join that start rather than make a second client,
    // which would show as a second connection.
    auto a = firstUse(&firstDone, false);
    auto b = firstUse(&secondDone, true);
    QTRY_VERIFY(firstDone && secondDone);
    QCOMPARE(relay->connectionCount(), 1);
  }
};

// The tests need an event loop for sockets and timers but no GUI, so a core application is enough.
QTEST_GUILESS_MAIN(TestWalletService)
#include "test_wallet_service.moc"
