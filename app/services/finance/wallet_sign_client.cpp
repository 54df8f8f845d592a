/*
 * Talks to a mobile wallet through a relay over one WebSocket, with wallet messages sealed under
 * the key of their topic. connect offers a link and a proposal, the wallet's answer yields the
 * session key, its settle request completes the session, and request then sends calls on it. Waits
 * sit in maps with deadlines and end by an answer, by the end of their session, by _prune or by
 * the destructor. Pairings and sessions go to a records file and their keys to the secure store,
 * and _load joins the two again. Clients come from create, which loads the identity before _open
 * signs with it.
 */
#include "services/finance/wallet_sign_client.h"
#include "core/private_files.h"

#include "platform/secure_storage.h"
#include "services/finance/wallet_crypto.h"

#include <QCoroSignal>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QUrl>
#include <QUrlQuery>
#include <QWebSocket>

#include <chrono>
#include <QWebSocketProtocol>

namespace zr {

namespace {

constexpr qint64 kPairingLifetime = 300;             // an offered link, seconds
// Seconds again, 30 days: what a pairing gets in place of the 300 once a session has settled on
// it.
constexpr qint64 kActivePairingLifetime = 30 * 86400;
constexpr int kMaxBackoffMs = 30000;
constexpr qint64 kLongestTtl = 86400;     // seconds a relay keeps a message at most
constexpr qint64 kMaxSweepDelayMs = 3600 * 1000;  // the sweep looks again at least hourly

QString str(const char* s) { return QString::fromLatin1(s); }

// A JSON-RPC id: a number, the same number written as a digit string, or
// that string with an "n" after it (how a JavaScript peer writes back an id
// it read as a big integer). 0 when it is none of these.
qint64 idOf(const QJsonValue& v) {
  // Digits are checked one by one because toLongLong would also take a sign or spaces. "42n" gives
  // 42, and a number too large for 64 bits gives 0.
  if (v.isString()) {
    QString text = v.toString();
    if (text.endsWith(QLatin1Char('n'))) text.chop(1);
    if (text.isEmpty()) return 0;
    for (const QChar c : text)
      if (c < QLatin1Char('0') || c > QLatin1Char('9')) return 0;
    bool ok = false;
    const qint64 id = text.toLongLong(&ok);
    return ok ? id : 0;
  }
  return v.toInteger(0);
}

// Joined by hand so that paramsJson goes in byte for byte: a QJsonObject would sort the members
// that OrderedJson keeps in order. paramsJson must be valid JSON already.
QByteArray rpcText(qint64 id, const QString& method, const QByteArray& paramsJson) {
  return "{\"id\":" + QByteArray::number(id) + ",\"jsonrpc\":\"2.0\",\"method\":" +
         jsonText(method) + ",\"params\":" + paramsJson + "}";
}

}  // namespace

// ---- errors and replies ----

WalletClientError::WalletClientError(QString m, int c)
    : message(std::move(m)), code(c), _what(message.toUtf8()) {}

// The first outcome wins. _finished is set before the signal, so a later resolve or reject, even
// one made while the signal is handled, changes nothing.
void WalletReply::resolve(const QJsonValue& result) {
  if (_finished) return;
  _finished = true;
  _result = result;
  emit finished();
}

void WalletReply::reject(const QString& message, int code) {
  if (_finished) return;
  _finished = true;
  _error = qMakePair(message, code);
  emit finished();
}

// The reply is held by value, so it outlives its removal from the client's maps while this
// coroutine waits. One that has already finished is read directly, since its signal will not come
// again. A timeout of 0 or less means no limit.
QCoro::Task<QJsonValue> WalletReply::wait(std::shared_ptr<WalletReply> reply, int timeoutMs) {
  if (!reply->_finished) {
    if (timeoutMs > 0) {
      const std::chrono::milliseconds limit(timeoutMs);
      const auto got = co_await qCoro(reply.get(), &WalletReply::finished, limit);
      // Running out of time ends this wait alone; the reply stays open for others. The second test
      // accepts an outcome that arrived just as the limit passed.
      if (!got.has_value() && !reply->_finished) throw WalletClientError(str("timed out"), -1);
    } else {
      co_await qCoro(reply.get(), &WalletReply::finished);
    }
  }
  if (reply->_error) throw WalletClientError(reply->_error->first, reply->_error->second);
  co_return reply->_result;
}

// ---- sessions ----

QStringList WalletSession::accounts(const QString& ns) const {
  // A missing namespace or a member of the wrong type reads as empty at each step, so odd data
  // gives an empty list.
  QStringList out;
  const QJsonArray list = namespaces.value(ns).toObject().value(str("accounts")).toArray();
  for (const QJsonValue& v : list)
    if (v.isString()) out << v.toString();
  return out;
}

// Besides the records file, this is what the approval of a connection resolves with, so both
// readers depend on these names.
QJsonObject WalletSession::toRecord() const {
  return QJsonObject{{str("topic"), topic},
                     {str("pairingTopic"), pairingTopic},
                     {str("expiry"), expiry},
                     {str("namespaces"), namespaces},
                     {str("peer"), peer},
                     {str("sessionProperties"), sessionProperties}};
}

std::optional<WalletSession> WalletSession::fromRecord(const QJsonObject& r) {
  WalletSession s;
  s.topic = r.value(str("topic")).toString();
  s.pairingTopic = r.value(str("pairingTopic")).toString();
  s.expiry = r.value(str("expiry")).toInteger();
  s.namespaces = r.value(str("namespaces")).toObject();
  s.peer = r.value(str("peer")).toObject();
  s.sessionProperties = r.value(str("sessionProperties")).toObject();
  // Without a topic the record cannot be tied to a key. Other gaps are tolerated here; a missing
  // expiry reads as 0, which _load treats as expired.
  if (s.topic.isEmpty()) return std::nullopt;
  return s;
}

// ---- the client ----

WalletSignClient::WalletSignClient(Options options) : _options(std::move(options)) {
  if (!_options.clock) _options.clock = std::make_shared<WalletClock>();
  // Both timers fire once per start: a dropped connection arms _reconnect, and _sweepBy arms
  // _sweep for the nearest deadline.
  _reconnect.setSingleShot(true);
  QObject::connect(&_reconnect, &QTimer::timeout, this, [this] { _open(); });
  _sweep.setSingleShot(true);
  QObject::connect(&_sweep, &QTimer::timeout, this, [this] { _prune(); });
}

WalletSignClient::~WalletSignClient() {
  if (_socket) {
    // Cut off first, because abort makes the socket report a disconnect, which would run
    // _onDropped on an object being destroyed.
    _socket->disconnect(this);
    _socket->abort();
    delete _socket;
  }
  // Whoever still waits is told now, since no answer can arrive after this. The replies are
  // shared, so waiters can read the error after the client is gone.
  for (const Proposal& p : std::as_const(_proposals)) p.approval->reject(str("client closed"));
  for (const PendingSettle& p : std::as_const(_pendingSettles)) p.approval->reject(str("client closed"));
  for (const PendingRequest& r : std::as_const(_requests)) r.reply->reject(str("client closed"));
  for (const RelayCall& r : std::as_const(_relayCalls)) r.reply->reject(str("client closed"));
}

namespace {

// Publish tag of each method's request (its answer's is one more) and the
// lifetime of both at the relay, in seconds.
struct PublishRow {
  const char* method;
  int tag;
  int ttl;
};
// A wc_sessionRequest goes out under 1108 and its answer under 1109. The request tags are all
// even, so an answer's tag cannot match another row's request.
constexpr PublishRow kRows[] = {
    {"wc_pairingDelete", 1000, 86400}, {"wc_pairingPing", 1002, 30},
    {"wc_sessionPropose", 1100, 300},  {"wc_sessionSettle", 1102, 300},
    {"wc_sessionUpdate", 1104, 86400}, {"wc_sessionExtend", 1106, 86400},
    {"wc_sessionRequest", 1108, 300},  {"wc_sessionEvent", 1110, 300},
    {"wc_sessionDelete", 1112, 86400}, {"wc_sessionPing", 1114, 30},
};

// How long the relay keeps a message of `tag`: the longest lifetime for an
// unknown tag.
qint64 ttlOfTag(int tag) {
  for (const PublishRow& r : kRows)
    if (tag == r.tag || tag == r.tag + 1) return r.ttl;
  return kLongestTtl;
}

}  // namespace

// An answer is looked up under the name of the request it answers. A name not in the table gets
// tag 0 and 300 seconds.
WalletSignClient::Publish WalletSignClient::publishOf(const QString& method, bool response) {
  for (const PublishRow& r : kRows)
    if (method == QLatin1String(r.method)) return {r.tag + (response ? 1 : 0), r.ttl};
  return {0, 300};
}

// The entry name is derived from the topic, so the records file can lead to a key without
// containing it.
QString WalletSignClient::_keyEntry(const QString& topic) { return str("wallet.key.") + topic; }

QString WalletSignClient::_identityEntry() { return str("wallet.identity"); }

QString WalletSignClient::recordsPath() const { return recordsPathIn(_options.storageDir); }

// Static, so that WalletService::forgetAll can look for the file without having a client.
QString WalletSignClient::recordsPathIn(const QString& storageDir) {
  return QDir(storageDir).filePath(str("wallet_client.json"));
}

// Worked out from the seed at each call, so the id stays the same across restarts for as long as
// the stored seed does.
QString WalletSignClient::clientId() const {
  return wallet::didKeyOf(wallet::ed25519FromSeed(_identitySeed).publicKey);
}

// Loads what is stored, then makes one connection attempt and hands out the client only if the
// relay answered in time. The unique_ptr destroys it whenever this throws; after release the
// caller owns it.
QCoro::Task<WalletSignClient*> WalletSignClient::create(Options options) {
  // Results pass through co_await as plain pointers: g++ 12 may destroy a
  // returned smart pointer twice.
  std::unique_ptr<WalletSignClient> client(new WalletSignClient(std::move(options)));
  // Other storage errors are turned into WalletClientError, the type that _ensureClient catches to
  // clear its pending creation.
  try {
    co_await client->_load();
  } catch (const WalletClientError&) {
    throw;
  } catch (const std::exception& e) {
    throw WalletClientError(str("wallet storage failed: ") + QString::fromUtf8(e.what()));
  }
  // While this is set, _onReady and _onDropped report through relayAttemptFinished, and a drop
  // starts no reconnect timer. It is set before _open so that no outcome goes unreported.
  client->_attempting = true;
  client->_open();
  const std::chrono::milliseconds limit(client->_options.connectTimeoutMs);
  const auto got = co_await qCoro(client.get(), &WalletSignClient::relayAttemptFinished, limit);
  client->_attempting = false;
  // The signal comes for success and failure alike, so _ready decides which it was.
  if (!got.has_value() || !client->_ready) throw WalletClientError(str("relay unreachable"));
  co_return client.release();
}

QCoro::Task<void> WalletSignClient::_load() {
  // The identity: made once, kept in the secure store.
  const std::optional<QString> stored = co_await SecureStorage::read(_identityEntry());
  const std::optional<QByteArray> seed = stored ? wallet::fromHex(*stored) : std::nullopt;
  // Text that is not hex of 32 bytes is treated like a missing entry: a new seed replaces it, and
  // with it the client id changes.
  if (seed && seed->size() == 32) {
    _identitySeed = *seed;
  } else {
    _identitySeed = wallet::randomBytes(32);
    const QString hex = wallet::toHex(_identitySeed);
    co_await SecureStorage::write(_identityEntry(), hex);
  }

  QFile file(recordsPath());
  QJsonObject records;
  // A missing file or broken JSON leaves records empty, and the client starts without pairings and
  // sessions.
  if (file.open(QIODevice::ReadOnly)) records = QJsonDocument::fromJson(file.readAll()).object();
  const qint64 now = _nowSeconds();
  QStringList dropped;
  for (const QJsonValue& v : records.value(str("pairings")).toArray()) {
    const QJsonObject o = v.toObject();
    Pairing p{o.value(str("topic")).toString(), o.value(str("expiry")).toInteger(),
              o.value(str("active")).toBool()};
    if (p.topic.isEmpty()) continue;
    if (p.expiry <= now) {
      // Remembered and not just skipped, so that its key is removed from the secure store below.
      dropped << p.topic;
      continue;
    }
    const std::optional<QString> key = co_await SecureStorage::read(_keyEntry(p.topic));
    const std::optional<QByteArray> bytes = key ? wallet::fromHex(*key) : std::nullopt;
    // A topic without its key can neither seal nor open anything. The record stays out of memory
    // and so disappears from the file at the next save.
    if (!bytes || bytes->size() != 32) continue;
    _keys.insert(p.topic, *bytes);
    _pairings << p;
  }
  for (const QJsonValue& v : records.value(str("sessions")).toArray()) {
    const std::optional<WalletSession> s = WalletSession::fromRecord(v.toObject());
    if (!s) continue;
    if (s->expiry <= now) {
      dropped << s->topic;
      continue;
    }
    const std::optional<QString> key = co_await SecureStorage::read(_keyEntry(s->topic));
    const std::optional<QByteArray> bytes = key ? wallet::fromHex(*key) : std::nullopt;
    if (!bytes || bytes->size() != 32) continue;
    _keys.insert(s->topic, *bytes);
    _sessions << *s;
  }
  if (!dropped.isEmpty()) {
    // The file is rewritten before the keys go. A run that ends in between leaves an unused key,
    // not a record without one.
    _saveRecords();
    for (const QString& topic : std::as_const(dropped)) {
      const QString entry = _keyEntry(topic);
      try {
        co_await SecureStorage::remove(entry);
      } catch (...) {
      }
    }
  }
}

// Writes the whole state from memory at each call. QSaveFile fills a temporary file and swaps it
// in at commit, so an interrupted write leaves the previous records intact.
void WalletSignClient::_saveRecords() const {
  QJsonArray pairings;
  for (const Pairing& p : _pairings)
    pairings.append(QJsonObject{{str("topic"), p.topic}, {str("expiry"), p.expiry},
                                {str("active"), p.active}});
  QJsonArray sessions;
  for (const WalletSession& s : _sessions) sessions.append(s.toRecord());
  PrivateFiles::makeFolder(_options.storageDir);
  QSaveFile file(recordsPath());
  if (!file.open(QIODevice::WriteOnly)) return;
  // Set before anything is written, so the content does not sit in a file with default permissions
  // for a while.
  file.setPermissions(PrivateFiles::kFile);
  const QJsonObject all{{str("pairings"), pairings}, {str("sessions"), sessions}};
  file.write(QJsonDocument(all).toJson(QJsonDocument::Compact));
  file.commit();
}

QCoro::Task<void> WalletSignClient::_storeKey(QString topic, QByteArray key) {
  const QString entry = _keyEntry(topic);
  const QString hex = wallet::toHex(key);
  co_await SecureStorage::write(entry, hex);
}

// Callers start this without awaiting it, so it owns its topic and lets no exception out; there
// would be nobody to catch one.
QCoro::Task<void> WalletSignClient::_forgetKey(QString topic) {
  const QString entry = _keyEntry(topic);
  try {
    co_await SecureStorage::remove(entry);
  } catch (...) {
  }
}

// ---- relay connection ----

void WalletSignClient::_open() {
  if (_socket) {
    // Disconnected before the abort, so that giving up the old socket is not taken for a lost
    // connection.
    _socket->disconnect(this);
    _socket->abort();
    _socket->deleteLater();
  }
  _ready = false;
  _socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
  const wallet::Ed25519KeyPair identity = wallet::ed25519FromSeed(_identitySeed);
  const qint64 iat = _nowSeconds();
  const QString subject = wallet::toHex(wallet::randomBytes(32));
  // Each connection gets a token of its own, valid for 86400 seconds from now, so a reconnect days
  // later does not present an expired one.
  const QString token =
      wallet::clientAuthToken(identity, subject, _options.relayUrl, iat, iat + 86400);
  const QUrl url = relayAddress(_options.relayUrl, token, _options.projectId);
  // The handlers below remember their own socket and compare it with _socket, so a late signal
  // from a replaced one has no effect.
  QWebSocket* socket = _socket;
  // An open socket does not count as ready yet. Only the pong leads to _onReady, so a relay that
  // accepts the connection and then closes it is seen as a failure.
  QObject::connect(socket, &QWebSocket::connected, this, [socket] { socket->ping(); });
  QObject::connect(socket, &QWebSocket::pong, this, [this, socket] {
    if (socket == _socket && !_ready) _onReady();
  });
  QObject::connect(socket, &QWebSocket::textMessageReceived, this, [this, socket](const QString& t) {
    if (socket == _socket) _onText(t);
  });
  QObject::connect(socket, &QWebSocket::disconnected, this, [this, socket] {
    if (socket == _socket) _onDropped();
  });
  socket->open(url);
}

QUrl WalletSignClient::relayAddress(const QString& relayUrl, const QString& authToken,
                                    const QString& projectId) {
  QUrl url(relayUrl);
  // A request target is a path: "ws://host:port" alone would send "?auth=...".
  if (url.path().isEmpty()) url.setPath(str("/"));
  QUrlQuery query(url);
  // Removed first, so the address ends up with one auth and one projectId even if the configured
  // URL brings its own. Other query items are kept.
  query.removeAllQueryItems(str("auth"));
  query.removeAllQueryItems(str("projectId"));
  query.addQueryItem(str("auth"), authToken);
  query.addQueryItem(str("projectId"), projectId);
  url.setQuery(query);
  return url;
}

void WalletSignClient::_onReady() {
  // Set before the subscriptions, because _relayCall sends nothing while this is false.
  _ready = true;
  _backoffMs = 1000;
  _prune();  // what has expired meanwhile is not subscribed again
  // Every known topic again (the relay forgets subscriptions with the
  // connection), then whatever waited for the connection.
  QStringList topics = _keys.keys();
  topics.sort();
  for (const QString& topic : std::as_const(topics)) {
    OrderedJson params;
    params.add(str("topic"), topic);
    _relayCall(str("irn_subscribe"), params);
  }
  // The frames go out in their first order and with their old ids, so an acknowledgement still
  // finds its entry in _relayCalls.
  for (const qint64 id : std::as_const(_unackedOrder))
    if (_unacked.contains(id)) _socket->sendTextMessage(QString::fromUtf8(_unacked.value(id)));
  if (_attempting) emit relayAttemptFinished();
}

void WalletSignClient::_onDropped() {
  _ready = false;
  // During create a drop is the result of the attempt. No retry is planned, since create throws
  // and destroys the client.
  if (_attempting) {
    emit relayAttemptFinished();
    return;
  }
  // _onReady sets the delay to 1000 ms, so repeated drops after it wait 1, 2, 4, 8, 16 and then 30
  // seconds: 32000 is cut to the maximum.
  _reconnect.start(_backoffMs);
  _backoffMs = std::min(_backoffMs * 2, kMaxBackoffMs);
}

qint64 WalletSignClient::_nextId() {
  // Relay frames: 19 digits, milliseconds and six random digits.
  qint64 id = _nowMs() * 1000000 + qint64(QRandomGenerator::global()->bounded(1000000));
  // Covers two ids in one millisecond and a clock that was set back. The values are near 1.8e18,
  // well below the 9.2e18 a qint64 can hold.
  if (id <= _lastId) id = _lastId + 1;
  _lastId = id;
  return id;
}

qint64 WalletSignClient::_nextRpcId() {
  // Messages the wallet answers or echoes: milliseconds and three random
  // digits (16 digits, within 2^53 - 1, so a JavaScript wallet reads them as
  // plain numbers), always increasing.
  qint64 id = _nowMs() * 1000 + qint64(QRandomGenerator::global()->bounded(1000));
  // Within one millisecond the random part may come out lower than before: after an id ending in
  // 500, a draw of 200 gives 501.
  if (id <= _lastRpcId) id = _lastRpcId + 1;
  _lastRpcId = id;
  return id;
}

// Registers the call, then sends it if the connection is ready. The reply reports what the relay
// says about the frame, not what the wallet answers.
std::shared_ptr<WalletReply> WalletSignClient::_relayCall(const QString& method,
                                                          const OrderedJson& params) {
  const qint64 id = _nextId();
  const QByteArray frame = rpcText(id, method, params.toJson());
  auto reply = std::make_shared<WalletReply>();
  // A published message is worth sending until its lifetime at the relay
  // ends; a subscription is renewed at every reconnect anyway.
  const qint64 ttl = params.toObject().value(str("ttl")).toInteger(kPairingLifetime);
  // A subscription has no ttl member and so gets 300 seconds here, while a published
  // wc_sessionDelete gets 86400.
  const qint64 expiresAtMs = _nowMs() + ttl * 1000;
  _relayCalls.insert(id, RelayCall{reply, expiresAtMs});
  _sweepBy(expiresAtMs);
  if (method != QLatin1String("irn_subscribe")) {
    _unacked.insert(id, frame);
    _unackedOrder << id;
  }
  // Without a ready connection nothing is lost: _onReady later sends the kept frame, or subscribes
  // from _keys.
  if (_ready && _socket) _socket->sendTextMessage(QString::fromUtf8(frame));
  return reply;
}

// The topic's key has to be in _keys beforehand, because _handleMessage drops whatever arrives on
// a topic it has no key for.
void WalletSignClient::_subscribe(const QString& topic) {
  OrderedJson params;
  params.add(str("topic"), topic);
  _relayCall(str("irn_subscribe"), params);
}

// Seals with the key found in _keys, so whoever ends a topic must publish its last message before
// removing that key.
std::shared_ptr<WalletReply> WalletSignClient::_publish(const QString& topic,
                                                        const QByteArray& payload,
                                                        const QString& method, bool response) {
  const Publish p = publishOf(method, response);
  OrderedJson params;
  params.add(str("topic"), topic)
      .add(str("message"), wallet::sealEnvelope(_keys.value(topic), payload))
      .add(str("ttl"), p.ttl)
      .add(str("tag"), p.tag);
  // Set on the two requests that the user has to act on in the wallet, not on answers.
  if (!response && (method == QLatin1String("wc_sessionPropose") ||
                    method == QLatin1String("wc_sessionRequest")))
    params.add(str("prompt"), true);
  return _relayCall(str("irn_publish"), params);
}

// The method is that of the request being answered; it selects the tag and lifetime and does not
// appear in the payload.
void WalletSignClient::_respond(const QString& topic, qint64 id, const QString& method,
                                const QJsonValue& result) {
  const QByteArray payload = "{\"id\":" + QByteArray::number(id) +
                             ",\"jsonrpc\":\"2.0\",\"result\":" + jsonText(result) + "}";
  _publish(topic, payload, method, true);
}

// A frame with a method is something the relay sends by itself, and one without is its answer to a
// call of ours. Text that is not a JSON object is dropped.
void WalletSignClient::_onText(const QString& text) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return;
  const QJsonObject frame = doc.object();
  // The timer may be late, for instance after the device slept, so deadlines are applied before
  // the message can act on an expired wait.
  _prune();
  const qint64 id = idOf(frame.value(str("id")));
  const QString method = frame.value(str("method")).toString();
  if (!method.isEmpty()) {
    if (method != QLatin1String("irn_subscription")) return;
    // Acknowledged first (with the id as the relay wrote it), whatever the
    // message turns out to be.
    const QJsonValue given = frame.value(str("id"));
    const QByteArray ack = "{\"id\":" + (given.isString() ? jsonText(given) : QByteArray::number(id)) +
                           ",\"jsonrpc\":\"2.0\",\"result\":true}";
    _socket->sendTextMessage(QString::fromUtf8(ack));
    const QJsonObject data = frame.value(str("params")).toObject().value(str("data")).toObject();
    const QString topic = data.value(str("topic")).toString();
    const QString message = data.value(str("message")).toString();
    // A message can be delivered again, for instance when its acknowledgement was lost. Envelopes
    // with equal text still differ by their nonce, so the digest matches real repeats.
    const QByteArray digest = wallet::sha256((topic + QLatin1Char('|') + message).toUtf8());
    if (_seen.contains(digest)) return;
    // The relay delivers a message again only while it keeps it.
    const qint64 ttl = ttlOfTag(int(data.value(str("tag")).toInteger()));
    const qint64 now = _nowMs();
    _seen.insert(digest, now);
    // _seen answers the lookup, while _seenUntil is ordered by end time so that _prune can take
    // from its front. A message tagged 1108 is remembered for 300 seconds.
    _seenUntil.emplace(now + ttl * 1000, digest);
    _handleMessage(topic, message);
    return;
  }
  if (id == 0) return;
  // An acknowledged frame must not be sent again at the next reconnect. For an unknown or repeated
  // id the take below returns an empty entry, and nothing happens.
  _unacked.remove(id);
  _unackedOrder.removeAll(id);
  if (const std::shared_ptr<WalletReply> reply = _relayCalls.take(id).reply) {
    if (frame.contains(str("error")))
      reply->reject(frame.value(str("error")).toObject().value(str("message")).toString(),
                    int(frame.value(str("error")).toObject().value(str("code")).toInteger()));
    else
      reply->resolve(frame.value(str("result")));
  }
}

// Messages for forgotten topics, or ones that do not open with the topic's key, are dropped
// without an answer.
void WalletSignClient::_handleMessage(const QString& topic, const QString& message) {
  if (!_keys.contains(topic)) return;
  const std::optional<QByteArray> plain = wallet::openEnvelope(_keys.value(topic), message);
  if (!plain) return;
  const QJsonDocument doc = QJsonDocument::fromJson(*plain);
  if (!doc.isObject()) return;
  const QJsonObject payload = doc.object();
  const qint64 id = idOf(payload.value(str("id")));
  if (payload.contains(str("method"))) {
    // A request needs an id to be answered. A response passes on even with 0, because
    // _handleResponse can place some errors by topic.
    if (id == 0) return;
    _handleRequest(topic, id, payload.value(str("method")).toString(),
                   payload.value(str("params")).toObject());
  } else {
    _handleResponse(topic, id, payload);
  }
}

// An id counts together with its topic, so an answer on one topic does not end a wait on another.
// A proposal's answer leads to a session key and a pending settle; a request's answer goes
// straight to its waiter.
void WalletSignClient::_handleResponse(const QString& topic, qint64 id, const QJsonObject& payload) {
  const bool known = (_proposals.contains(id) && _proposals.value(id).pairingTopic == topic) ||
                     (_requests.contains(id) && _requests.value(id).topic == topic);
  if (!known) {
    // An error answer whose id cannot be matched (a wallet that wrote it back
    // in a form of its own) still ends the one wait on its topic at once.
    if (!payload.contains(str("error"))) return;
    QList<qint64> waiting;
    for (auto it = _proposals.cbegin(); it != _proposals.cend(); ++it)
      if (it->pairingTopic == topic) waiting << it.key();
    for (auto it = _requests.cbegin(); it != _requests.cend(); ++it)
      if (it->topic == topic) waiting << it.key();
    // With several waits on the topic it is open which one failed, so they are left to their own
    // answers or deadlines.
    if (waiting.size() != 1) return;
    id = waiting.first();
  }
  if (_proposals.contains(id) && _proposals.value(id).pairingTopic == topic) {
    // Taken out at once, so a second answer with this id finds no proposal and cannot derive
    // another session.
    const Proposal proposal = _proposals.take(id);
    // An answer with neither member counts as a refusal too, with the text "rejected" and code 0.
    if (payload.contains(str("error")) || !payload.contains(str("result"))) {
      const QJsonObject e = payload.value(str("error")).toObject();
      proposal.approval->reject(e.value(str("message")).toString(str("rejected")),
                                int(e.value(str("code")).toInteger()));
      return;
    }
    const QString peerHex =
        payload.value(str("result")).toObject().value(str("responderPublicKey")).toString();
    const std::optional<QByteArray> peer = wallet::fromHex(peerHex);
    // Text that is not hex and a key that x25519 refuses both end up empty here and reject the
    // approval below.
    const std::optional<QByteArray> key =
        peer ? wallet::deriveSymKey(proposal.privateKey, *peer) : std::nullopt;
    if (!key) {
      proposal.approval->reject(str("bad responder key"));
      return;
    }
    // The wallet computes the same topic from the same key, so it is not sent by either side.
    const QString sessionTopic = wallet::topicOf(*key);
    // Held in memory for now, so that the settle can be opened; _settle writes it to the secure
    // store.
    _keys.insert(sessionTopic, *key);
    // The settle comes right after the answer; it is waited for as long as
    // the pairing link would have lasted.
    const qint64 settleBy = _nowMs() + kPairingLifetime * 1000;
    _pendingSettles.insert(sessionTopic, {proposal.pairingTopic, proposal.approval, settleBy});
    _sweepBy(settleBy);
    // The settle may already wait on the relay.
    _subscribe(sessionTopic);
    return;
  }
  // An answer counts only on the topic its request went out on.
  if (!_requests.contains(id) || _requests.value(id).topic != topic) return;
  if (const std::shared_ptr<WalletReply> reply = _requests.take(id).reply) {
    if (payload.contains(str("error"))) {
      const QJsonObject e = payload.value(str("error")).toObject();
      reply->reject(e.value(str("message")).toString(str("error")),
                    int(e.value(str("code")).toInteger()));
    } else {
      reply->resolve(payload.value(str("result")));
    }
  }
}

// The order of the checks matters: a settle arrives before its session exists, pairing methods
// belong to pairings, and what follows needs a session that has not expired.
void WalletSignClient::_handleRequest(const QString& topic, qint64 id, const QString& method,
                                      const QJsonObject& params) {
  const bool isSession = session(topic).has_value();
  if (method == QLatin1String("wc_sessionSettle")) {
    // _settle takes this entry out before it first suspends, so a repeated settle is ignored.
    if (_pendingSettles.contains(topic)) {
      auto settling = _settle(topic, id, params);  // started, not awaited
    }
    return;
  }
  if (method == QLatin1String("wc_pairingPing") || method == QLatin1String("wc_pairingDelete")) {
    bool known = false;
    for (const Pairing& p : std::as_const(_pairings)) known = known || p.topic == topic;
    if (!known) return;
    // Answered before the removal, which drops the key the answer is sealed with.
    _respond(topic, id, method, true);
    if (method == QLatin1String("wc_pairingDelete")) _removePairing(topic);
    return;
  }
  if (!isSession) return;
  if (method == QLatin1String("wc_sessionUpdate")) {
    for (WalletSession& s : _sessions)
      if (s.topic == topic) s.namespaces = params.value(str("namespaces")).toObject();
    _saveRecords();
    emit sessionsChanged();
  } else if (method == QLatin1String("wc_sessionExtend")) {
    const qint64 expiry = params.value(str("expiry")).toInteger();
    // An expiry only moves forward. An earlier one, or a missing one read as 0, leaves the session
    // as it is, though the request is still answered.
    for (WalletSession& s : _sessions)
      if (s.topic == topic && expiry > s.expiry) s.expiry = expiry;
    _saveRecords();
  } else if (method != QLatin1String("wc_sessionDelete") &&
             method != QLatin1String("wc_sessionPing") &&
             method != QLatin1String("wc_sessionEvent")) {
    return;  // nothing else is served by this side
  }
  // The update or extension is already applied when the wallet hears yes. A deletion comes after
  // the answer, because _removeSession takes the key away.
  _respond(topic, id, method, true);
  if (method == QLatin1String("wc_sessionDelete")) _removeSession(topic, str("session deleted by the wallet"));
}

// The parameters are taken by value because nobody awaits this coroutine, and it outlives the
// handler that started it.
QCoro::Task<void> WalletSignClient::_settle(QString topic, qint64 id, QJsonObject params) {
  const PendingSettle pending = _pendingSettles.take(topic);
  WalletSession s;
  s.topic = topic;
  s.pairingTopic = pending.pairingTopic;
  s.expiry = params.value(str("expiry")).toInteger();
  s.namespaces = params.value(str("namespaces")).toObject();
  s.peer = params.value(str("controller")).toObject();
  s.sessionProperties = params.value(str("sessionProperties")).toObject();
  _respond(topic, id, str("wc_sessionSettle"), true);
  // The client may be destroyed while the secure store is writing. The check after the wait keeps
  // this from using members that no longer exist.
  QPointer<WalletSignClient> self = this;
  try {
    const QByteArray key = _keys.value(topic);
    co_await _storeKey(topic, key);
  } catch (...) {
    // Kept for this run; it will not be found after a restart.
  }
  if (!self) co_return;
  _sessions << s;
  for (Pairing& p : _pairings)
    if (p.topic == pending.pairingTopic) {
      p.active = true;
      // Without this the pairing would still end 300 seconds after its link was made.
      p.expiry = _nowSeconds() + kActivePairingLifetime;
    }
  _saveRecords();
  emit sessionsChanged();
  // Resolved last, so a waiter that resumes at once already finds the session in sessions().
  pending.approval->resolve(s.toRecord());
}

// topic must not refer to the stored session's own field, because that entry is removed before
// topic is used again. The callers pass copies.
void WalletSignClient::_removeSession(const QString& topic, const QString& reason) {
  // Runs backwards so that a removal does not shift entries still to be visited.
  for (qsizetype i = _sessions.size() - 1; i >= 0; --i)
    if (_sessions[i].topic == topic) _sessions.removeAt(i);
  _keys.remove(topic);
  _saveRecords();
  auto forget = _forgetKey(topic);  // started, not awaited
  // Whoever waits on the session hears now: no answer can come any more.
  QList<std::shared_ptr<WalletReply>> waiting;
  for (auto it = _requests.begin(); it != _requests.end();) {
    if (it->topic == topic) {
      waiting << it->reply;
      it = _requests.erase(it);
    } else {
      ++it;
    }
  }
  emit sessionsChanged();
  // Done last and from a separate list, since a resumed waiter may send a new request and change
  // _requests.
  for (const auto& reply : std::as_const(waiting))
    reply->reject(reason, WalletClientError::kSessionEnded);
}

// Leaves a timer that fires early enough alone and otherwise moves it up. A moment already past
// becomes a delay of 0. The hourly cap also keeps the delay within an int: 30 days would be
// 2592000000 ms, above its limit of 2147483647.
void WalletSignClient::_sweepBy(qint64 atMs) {
  if (_sweep.isActive() && _sweepAtMs <= atMs) return;
  _sweepAtMs = atMs;
  _sweep.start(int(std::clamp<qint64>(atMs - _nowMs(), 0, kMaxSweepDelayMs)));
}

// Takes out whatever has expired, arms the timer for the next expiry and then fails the waits.
// Besides the timer, each relay frame and each new connection runs it.
void WalletSignClient::_prune() {
  const qint64 now = _nowMs();
  // Digests whose messages the relay no longer keeps.
  while (!_seenUntil.empty() && _seenUntil.begin()->first <= now) {
    _seen.remove(_seenUntil.begin()->second);
    _seenUntil.erase(_seenUntil.begin());
  }
  // Collected first and failed at the end: a failed wait may resume its
  // caller at once, which may send the next request.
  QList<QPair<std::shared_ptr<WalletReply>, QString>> failed;
  for (auto it = _requests.begin(); it != _requests.end();) {
    if (it->deadlineMs <= now) {
      failed << qMakePair(it->reply, str("the wallet did not answer in time"));
      it = _requests.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = _proposals.begin(); it != _proposals.end();) {
    if (it->expiresAtMs <= now) {
      failed << qMakePair(it->approval, str("proposal expired"));
      it = _proposals.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = _pendingSettles.begin(); it != _pendingSettles.end();) {
    if (it->expiresAtMs <= now) {
      failed << qMakePair(it->approval, str("the wallet never settled the session"));
      // This key was never written to the secure store, so removing it from memory is enough.
      _keys.remove(it.key());
      it = _pendingSettles.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = _relayCalls.begin(); it != _relayCalls.end();) {
    if (it->expiresAtMs <= now) {
      failed << qMakePair(it->reply, str("the relay did not answer"));
      // Its lifetime at the relay is over, so the frame is not kept for the next reconnect.
      _unacked.remove(it.key());
      _unackedOrder.removeAll(it.key());
      it = _relayCalls.erase(it);
    } else {
      ++it;
    }
  }
  // Topics are gathered first because _removePairing changes the list being walked. Stored
  // expiries are in seconds, hence the factor of 1000 against now.
  QStringList endedPairings;
  for (const Pairing& p : std::as_const(_pairings))
    if (p.expiry * 1000 <= now) endedPairings << p.topic;
  for (const QString& topic : std::as_const(endedPairings)) _removePairing(topic);
  QStringList endedSessions;
  for (const WalletSession& s : std::as_const(_sessions))
    if (s.expiry * 1000 <= now) endedSessions << s.topic;
  for (const QString& topic : std::as_const(endedSessions)) _removeSession(topic, str("session expired"));

  // The next expiry of anything held.
  qint64 next = now + kMaxSweepDelayMs;
  for (const PendingRequest& r : std::as_const(_requests)) next = std::min(next, r.deadlineMs);
  for (const Proposal& p : std::as_const(_proposals)) next = std::min(next, p.expiresAtMs);
  for (const PendingSettle& p : std::as_const(_pendingSettles)) next = std::min(next, p.expiresAtMs);
  for (const RelayCall& r : std::as_const(_relayCalls)) next = std::min(next, r.expiresAtMs);
  for (const Pairing& p : std::as_const(_pairings)) next = std::min(next, p.expiry * 1000);
  for (const WalletSession& s : std::as_const(_sessions)) next = std::min(next, s.expiry * 1000);
  // Stopped first, because _sweepBy would keep a running timer whose earlier moment may belong to
  // something just removed.
  _sweep.stop();
  _sweepBy(next);

  // By now the maps and the timer are in order for callers that resume here.
  for (const auto& [reply, message] : std::as_const(failed))
    reply->reject(message, WalletClientError::kTimedOut);
}

// Counts what is held at the moment, without pruning first. oldestSeenMs is the earliest arrival
// time among the remembered digests.
WalletSignClient::Bookkeeping WalletSignClient::bookkeeping() const {
  Bookkeeping b;
  b.seenDigests = int(_seen.size());
  b.pairings = int(_pairings.size());
  b.keys = int(_keys.size());
  b.proposals = int(_proposals.size());
  b.pendingSettles = int(_pendingSettles.size());
  b.requests = int(_requests.size());
  b.relayCalls = int(_relayCalls.size());
  for (const qint64 seenAt : _seen)
    if (b.oldestSeenMs == 0 || seenAt < b.oldestSeenMs) b.oldestSeenMs = seenAt;
  return b;
}

// A session made through this pairing goes on, since it has a topic and key of its own. As with
// _removeSession, topic must not refer into the list.
void WalletSignClient::_removePairing(const QString& topic) {
  for (qsizetype i = _pairings.size() - 1; i >= 0; --i)
    if (_pairings[i].topic == topic) _pairings.removeAt(i);
  _keys.remove(topic);
  _saveRecords();
  auto forget = _forgetKey(topic);  // started, not awaited
}

// ---- operations ----

QList<WalletSession> WalletSignClient::sessions() const {
  // Filters by time itself, because the sweep may not have run yet. session() builds on this, so
  // an expired session is refused by request as well.
  QList<WalletSession> out;
  const qint64 now = _nowSeconds();
  for (const WalletSession& s : _sessions)
    if (s.expiry > now) out << s;
  return out;
}

std::optional<WalletSession> WalletSignClient::session(const QString& topic) const {
  for (const WalletSession& s : sessions())
    if (s.topic == topic) return s;
  return std::nullopt;
}

// Makes a pairing with a random key and topic, publishes a proposal on it and returns the link
// with the pending approval. This topic is random, unlike a session's, which is the hash of its
// key. The link contains the pairing key, so it needs to be handled as a secret.
QCoro::Task<WalletSignClient::Connection> WalletSignClient::connect(QJsonObject namespaces) {
  const QByteArray symKey = wallet::randomBytes(32);
  const QString topic = wallet::toHex(wallet::randomBytes(32));
  const qint64 expiry = _nowSeconds() + kPairingLifetime;
  // The client may be closed while the key is being stored, and from here on its members are
  // needed.
  QPointer<WalletSignClient> self = this;
  co_await _storeKey(topic, symKey);
  if (!self) throw WalletClientError(str("client closed"));
  // In place before subscribing and publishing, which open and seal with it.
  _keys.insert(topic, symKey);
  _pairings << Pairing{topic, expiry, false};
  _saveRecords();
  _subscribe(topic);

  // This pair serves one proposal. Its private half stays in _proposals and is not stored, so an
  // unanswered proposal does not survive a restart.
  const wallet::X25519KeyPair pair = wallet::x25519Generate();
  OrderedJson relay;
  relay.add(str("protocol"), str("irn"));
  OrderedJson proposer;
  proposer.add(str("publicKey"), wallet::toHex(pair.publicKey)).add(str("metadata"), _options.metadata);
  OrderedJson params;
  // The chains are asked for as optional, so a wallet that lacks one can still approve.
  // WalletService::accountsFor later checks what was really granted.
  params.add(str("requiredNamespaces"), QJsonObject())
      .add(str("optionalNamespaces"), namespaces)
      .add(str("relays"), QList<OrderedJson>{relay})
      .add(str("proposer"), proposer)
      .add(str("expiryTimestamp"), QJsonValue(expiry));
  const qint64 id = _nextRpcId();
  auto approval = std::make_shared<WalletReply>();
  // A proposal nobody answers ends with its pairing link.
  _proposals.insert(id, Proposal{topic, pair.privateKey, approval, expiry * 1000});
  _sweepBy(expiry * 1000);
  // The relay keeps the proposal for 300 seconds, as long as the link is valid, so it is there
  // when the wallet opens the link.
  _publish(topic, rpcText(id, str("wc_sessionPropose"), params.toJson()), str("wc_sessionPropose"),
           false);

  Connection c;
  c.uri = str("wc:") + topic + str("@2?relay-protocol=irn&symKey=") + wallet::toHex(symKey) +
          str("&expiryTimestamp=") + QString::number(expiry);
  c.approval = approval;
  co_return c;
}

// paramsJson goes into the message as it is, so the wallet sees the members in the caller's order.
QCoro::Task<QJsonValue> WalletSignClient::request(QString topic, QString chainId, QString method,
                                                  QByteArray paramsJson) {
  if (!session(topic)) throw WalletClientError(str("no such session"));
  const qint64 id = _nextRpcId();
  const QByteArray body = "{\"request\":{\"method\":" + jsonText(method) + ",\"params\":" +
                          paramsJson + "},\"chainId\":" + jsonText(chainId) + "}";
  auto reply = std::make_shared<WalletReply>();
  const qint64 deadline = _nowMs() + _options.requestTimeoutMs;
  // Registered before publishing, so the answer finds its entry whenever it comes.
  _requests.insert(id, PendingRequest{topic, reply, deadline});
  _sweepBy(deadline);
  _publish(topic, rpcText(id, str("wc_sessionRequest"), body), str("wc_sessionRequest"), false);
  // No limit is passed here. _prune fails the wait at its deadline with kTimedOut, and
  // _removeSession fails it with kSessionEnded.
  const QJsonValue answer = co_await WalletReply::wait(reply);
  co_return answer;
}

QCoro::Task<void> WalletSignClient::disconnect(QString topic, int code, QString message) {
  // Without the key there is nothing to seal the message with, so an unknown topic counts as
  // already ended.
  if (!_keys.contains(topic)) co_return;
  OrderedJson reason;
  reason.add(str("code"), code).add(str("message"), message);
  const qint64 id = _nextRpcId();
  const std::shared_ptr<WalletReply> ack =
      _publish(topic, rpcText(id, str("wc_sessionDelete"), reason.toJson()),
               str("wc_sessionDelete"), false);
  // After the publish, which needs the key, and before the wait, so the session is gone here even
  // if the relay stays silent.
  _removeSession(topic, str("session disconnected"));
  const int limit = _ackTimeoutMs;
  // Waits for the relay to accept the message, not for the wallet's answer. It throws on a
  // timeout, when the local removal is already done.
  co_await WalletReply::wait(ack, limit);
}

}  // namespace zr
