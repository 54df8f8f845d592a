/*
 * Drives wallet payments through one client shared by the process. Connecting and looking up an
 * address go through _ensureClient, which joins concurrent first uses into one creation; sending
 * and signing need a client that already exists and a session holding the sender's address. A
 * network key selects the chain and namespace, these select the accounts, and the matching
 * session's topic carries the request. Sending, signing and disconnecting copy the shared pointer
 * before they wait, since forgetAll may drop the global one meanwhile.
 */
#include "services/finance/wallet_service.h"

#include "core/json_writer.h"
#include "core/settings.h"
#include "services/net/api.h"

#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>

namespace zr {

namespace {

// Empty until a creation succeeds, and again after forgetAll.
std::shared_ptr<WalletSignClient> g_client;
std::shared_ptr<WalletReply> g_creating;  // the creation under way, shared by every first use

QString latin1(const char* s) { return QString::fromLatin1(s); }

}  // namespace

// _what is made from the member, because the parameter has been moved from. This relies on message
// being declared before _what.
WalletStateError::WalletStateError(QString m) : message(std::move(m)), _what(message.toUtf8()) {}

// "eip155:56:0xAb" gives "0xAb". Without a colon lastIndexOf returns -1, so the text comes back
// whole.
QString accountAddress(const QString& account) {
  return account.mid(account.lastIndexOf(QLatin1Char(':')) + 1);
}

bool WalletService::isEvm(const QString& network) { return !evmChainId(network).isEmpty(); }

// The one table of EVM networks: isEvm tests this result, so a key added here counts as EVM
// throughout the class.
QString WalletService::evmChainId(const QString& network) {
  if (network == QLatin1String("erc20")) return latin1("eip155:1");
  if (network == QLatin1String("bep20")) return latin1("eip155:56");
  if (network == QLatin1String("arbitrum")) return latin1("eip155:42161");
  return {};
}

// A key that is not EVM gets the TRON proposal; accountsFor makes the same split when it reads the
// session back.
QJsonObject WalletService::_namespacesFor(const QString& network) {
  if (isEvm(network))
    return {{latin1("eip155"),
             QJsonObject{{latin1("chains"), QJsonArray{evmChainId(network)}},
                         {latin1("methods"), QJsonArray{latin1("eth_sendTransaction")}},
                         {latin1("events"), QJsonArray{latin1("chainChanged"), latin1("accountsChanged")}}}}};
  return {{latin1("tron"),
           QJsonObject{{latin1("chains"), QJsonArray{kTronChain}},
                       {latin1("methods"), QJsonArray{latin1("tron_signTransaction"), latin1("tron_signMessage")}},
                       {latin1("events"), QJsonArray{}}}}};
}

// The prefix ends in a colon so that "eip155:1:" does not match an account on "eip155:10".
QStringList WalletService::accountsFor(const WalletSession& session, const QString& network) {
  if (!isEvm(network)) return session.accounts(latin1("tron"));
  // An EVM session serves only the chains the wallet approved: one approved
  // for BNB Chain is no ERC20 connection (a new proposal asks for that).
  const QString prefix = evmChainId(network) + QLatin1Char(':');
  QStringList out;
  for (const QString& account : session.accounts(latin1("eip155")))
    if (account.startsWith(prefix)) out << account;
  return out;
}

WalletSignClient* WalletService::client() { return g_client.get(); }

void WalletService::_resetForTests() {
  g_client.reset();
  g_creating.reset();
}

// The first caller creates the client and later ones find g_creating and wait on the same reply.
// The creator passes through that wait as well, so success and failure reach all of them the same
// way.
QCoro::Task<WalletSignClient*> WalletService::_ensureClient() {
  if (g_client) co_return g_client.get();
  std::shared_ptr<WalletReply> creating = g_creating;
  if (!creating) {
    creating = std::make_shared<WalletReply>();
    // Set before the first co_await, so a caller arriving while this one is suspended joins it and
    // does not build a second client on the same storage.
    g_creating = creating;
    WalletSignClient::Options options;
    options.relayUrl = Settings::walletConnectRelayUrl();
    options.projectId = Settings::walletConnectProjectId();
    options.storageDir = Settings::walletConnectStorageDir();
    options.metadata.add(latin1("name"), latin1("Tidewell"))
        .add(latin1("description"), QStringLiteral("Tidewell · 链上充值"))
        .add(latin1("url"), Settings::walletConnectMetadataUrl())
        .add(latin1("icons"), QJsonArray());
    options.connectTimeoutMs = _connectTimeoutMs;
    try {
      WalletSignClient* made = co_await WalletSignClient::create(options);
      // Comparing pointers also tells this creation from a newer one, so a late result cannot
      // replace a newer client.
      if (g_creating == creating) {  // not reset meanwhile
        g_client.reset(made);
        g_creating.reset();
      } else {
        delete made;
      }
      // Resolved after g_client is set, because waiters may resume inside this call and read it.
      creating->resolve(true);
    } catch (const WalletClientError& e) {
      // Cleared before the rejection, since a resumed waiter may call again right away.
      if (g_creating == creating) g_creating.reset();  // the next use tries again
      creating->reject(e.message, e.code);
    }
  }
  co_await WalletReply::wait(creating);
  // The reply resolves even when a reset made the creator discard its client, so each waiter has
  // to look again.
  if (!g_client) throw WalletClientError(latin1("wallet client unavailable"));
  co_return g_client.get();
}

// Returns once the proposal is sent. The user's decision comes later through approval, which the
// caller awaits separately while it shows the link.
QCoro::Task<WalletService::Connection> WalletService::connect(QString network) {
  WalletSignClient* const c = co_await _ensureClient();
  const QJsonObject namespaces = _namespacesFor(network);
  const WalletSignClient::Connection made = co_await c->connect(namespaces);
  Connection out;
  if (!made.uri.isEmpty()) out.uri = made.uri;
  out.approval = made.approval;
  co_return out;
}

// Starts the client if needed, because sessions of an earlier run become known only through its
// loading. Any failure on the way counts as not connected.
QCoro::Task<std::optional<QString>> WalletService::connectedAddress(QString network) {
  try {
    WalletSignClient* const c = co_await _ensureClient();
    for (const WalletSession& s : c->sessions()) {
      const QStringList accounts = accountsFor(s, network);
      if (!accounts.isEmpty()) co_return accountAddress(accounts.first());
    }
  } catch (...) {
  }
  co_return std::nullopt;
}

WalletSession WalletService::_sessionFor(const QString& network, const QString& from) {
  if (!g_client || from.isEmpty()) throw WalletStateError(kNotConnected);
  const bool evm = isEvm(network);
  for (const WalletSession& s : g_client->sessions())
    for (const QString& account : accountsFor(s, network)) {
      const QString address = accountAddress(account);
      // EVM addresses are hex, where letter case carries at most a checksum. TRON addresses are
      // base58, where another case is another address.
      if (evm ? address.compare(from, Qt::CaseInsensitive) == 0 : address == from) return s;
    }
  throw WalletStateError(kNotConnected);
}

bool WalletService::evmTransactionFits(const QString& network, const QJsonObject& transaction) {
  static const QRegularExpression hexQuantity(QStringLiteral("^0x[0-9a-fA-F]+$"));
  for (const char* key : {"value", "gas", "gasLimit", "gasPrice", "maxFeePerGas",
                          "maxPriorityFeePerGas", "nonce", "chainId"}) {
    const QJsonValue v = transaction.value(latin1(key));
    // An absent field passes. A JSON null is not undefined, so it fails the string test below.
    if (v.isUndefined()) continue;
    if (!v.isString() || !hexQuantity.match(v.toString()).hasMatch()) return false;
  }
  const QJsonValue chain = transaction.value(latin1("chainId"));
  if (chain.isUndefined()) return true;
  bool ok = false;
  // "0x38" loses its first two characters and reads as 56, which matches "eip155:56". Comparing
  // numbers lets leading zeros through, and a value beyond 64 bits leaves ok false.
  const qulonglong given = chain.toString().mid(2).toULongLong(&ok, 16);
  return ok && QString::number(given) == evmChainId(network).section(QLatin1Char(':'), 1);
}

QCoro::Task<QString> WalletService::sendEvmTransaction(QString network, QJsonObject transaction) {
  if (!g_client) throw WalletStateError(kNotConnected);
  if (!isEvm(network)) throw WalletClientError(latin1("not an EVM network: ") + network);
  if (!evmTransactionFits(network, transaction))
    throw WalletClientError(latin1("the prepared transaction does not fit ") + network,
                            WalletClientError::kUnfitTransaction);
  const QString from = jsonValueText(transaction.value(latin1("from")), JsonTextRule::field());
  const WalletSession s = _sessionFor(network, from);
  // Keeps the client alive while the user decides in the wallet, even if forgetAll resets the
  // global pointer.
  const std::shared_ptr<WalletSignClient> c = g_client;
  const QString chain = evmChainId(network);
  const QString method = latin1("eth_sendTransaction");
  const QByteArray params = jsonText(QJsonArray{transaction});
  const QJsonValue answer = co_await c->request(s.topic, chain, method, params);
  const QString hash = jsonValueText(answer, JsonTextRule::field());
  // The wallet has answered without an error by now, so the transaction may be under way although
  // no hash can be reported.
  if (hash.isEmpty()) throw WalletStateError(kNoHash);
  co_return hash;
}

QCoro::Task<QJsonValue> WalletService::signTransaction(QString address, QJsonObject transaction) {
  if (!g_client) throw WalletStateError(kNotConnected);
  // "trc20" is no EVM key, so the lookup goes to the tron accounts and compares the address
  // exactly.
  const WalletSession s = _sessionFor(latin1("trc20"), address);
  const std::shared_ptr<WalletSignClient> c = g_client;
  // A wallet that announced version "v1" reads the transaction itself;
  // every other wallet (most in use) reads it nested one level deeper.
  OrderedJson params;
  params.add(latin1("address"), address);
  if (s.sessionProperties.value(latin1("tron_method_version")).toString() == QLatin1String("v1"))
    params.add(latin1("transaction"), transaction);
  else
    params.add(latin1("transaction"), QJsonObject{{latin1("transaction"), transaction}});
  const QString method = latin1("tron_signTransaction");
  const QByteArray body = params.toJson();
  const QJsonValue answer = co_await c->request(s.topic, kTronChain, method, body);
  co_return answer;
}

QCoro::Task<void> WalletService::disconnect() {
  if (!g_client) co_return;
  const std::shared_ptr<WalletSignClient> c = g_client;
  // Taken once before the loop, because each disconnect removes its session from the client's own
  // list.
  const QList<WalletSession> all = c->sessions();
  for (const WalletSession& s : all) {
    const QString topic = s.topic;
    const QString reason = latin1("user disconnected");
    try {
      co_await c->disconnect(topic, 6000, reason);
    } catch (...) {
      // Removed here in any case; the next one is tried.
    }
  }
}

// With no client, none being made and no records file, no relay connection is opened just to log
// out.
QCoro::Task<void> WalletService::forgetAll() {
  const QString dir = Settings::walletConnectStorageDir();
  std::shared_ptr<WalletSignClient> c = g_client;
  // Sessions stored by an earlier run are ended too: that needs the client.
  if (!c && (g_creating || QFile::exists(WalletSignClient::recordsPathIn(dir)))) {
    try {
      co_await _ensureClient();
    } catch (...) {
      // Unreachable relay: nothing can be told, the records go all the same.
    }
    c = g_client;
  }
  // Cleared before the waits below, so a use arriving during them does not get the client that is
  // being erased; c keeps that one alive. A creation still under way sees its entry gone and
  // discards its result.
  g_client.reset();
  g_creating.reset();
  const QString reason = latin1("user disconnected");
  if (c)
    co_await c->endAndErase(6000, reason);
  else
    co_await WalletSignClient::eraseStored(dir);
}

}  // namespace zr
