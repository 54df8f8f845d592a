/*
 * Plays both a relay and the wallet behind it. Sockets come in through start() or attach() and are
 * checked by adopt(); their frames go through onText(), where a publication is recorded, stored,
 * delivered to subscribers and, if the wallet holds the topic's key, handed to walletReceive().
 * The wallet's replies go through walletPublish() into the same store, so they follow the same
 * delivery rules as the app's messages. pair() gives the wallet its first key, and an approved
 * proposal adds a session key; sending on a topic needs its key first.
 */
#include "fake_wallet_relay.h"

#include "fake_backend.h"
#include "services/finance/wallet_crypto.h"
#include "services/finance/wallet_sign_client.h"

#include <QDateTime>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>
#include <QWebSocket>
#include <QWebSocketServer>

namespace zr::test {

namespace {

QString str(const char* s) { return QString::fromLatin1(s); }

QByteArray compactJson(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

// A frame's id as a number: JSON numbers, digit strings and the "<digits>n"
// a JavaScript client writes for an id it read as a big integer.
qint64 frameIdOf(const QJsonValue& v) {
  // Nothing here reports an error: a missing id or text that is not a number is read as 0.
  if (!v.isString()) return v.toInteger();
  QString text = v.toString();
  if (text.endsWith(QLatin1Char('n'))) text.chop(1);
  return text.toLongLong();
}

// walletReceive() asks this for methods it has no branch for, so a settle or a ping gets a plain
// true, and 0 keeps the wallet silent.
int responseTagOf(const QString& method) {
  if (method == QLatin1String("wc_sessionPropose")) return 1101;
  if (method == QLatin1String("wc_sessionSettle")) return 1103;
  if (method == QLatin1String("wc_sessionRequest")) return 1109;
  if (method == QLatin1String("wc_sessionDelete")) return 1113;
  if (method == QLatin1String("wc_sessionPing")) return 1115;
  return 0;
}

}  // namespace

FakeWalletRelay::FakeWalletRelay(QObject* parent) : QObject(parent) {
  // The default reply to a session request is "0x" and 64 hex digits, the length of a 32-byte
  // hash. Tests replace the function to script other replies.
  answer = [](const Request&) {
    return QJsonObject{{str("result"), str("0x") + QString(64, QLatin1Char('a'))}};
  };
}

FakeWalletRelay::~FakeWalletRelay() { stop(); }

// Expiry, token times and timestamps all read this, so a test that sets a clock can move them
// without waiting.
qint64 FakeWalletRelay::nowMs() const {
  return clock ? clock->nowMs() : QDateTime::currentMSecsSinceEpoch();
}

bool FakeWalletRelay::start(quint16 port) {
  // The web-socket server does the handshake; the plain server in front of
  // it reads the request line first and refuses a target that is not a path.
  _server = new QWebSocketServer(str("fake relay"), QWebSocketServer::NonSecureMode, this);
  _tcp = new QTcpServer(this);
  if (!_tcp->listen(QHostAddress::LocalHost, port)) return false;
  // With port 0 the system picks a free port, so the real number is read back for url().
  _port = _tcp->serverPort();
  connect(_tcp, &QTcpServer::newConnection, this, [this] {
    while (_tcp->hasPendingConnections()) {
      QTcpSocket* socket = _tcp->nextPendingConnection();
      // Waits for a complete line and only peeks at it: the bytes must stay in the socket, because
      // the web-socket server reads the same handshake from its start.
      auto readLine = [this, socket] {
        if (!socket->canReadLine()) return;
        // Stops listening before the socket is handed over; otherwise later data would be taken
        // for another request line.
        socket->disconnect(this);
        const QList<QByteArray> parts = socket->peek(socket->bytesAvailable()).split('\n').first().trimmed().split(' ');
        // "GET /?auth=x HTTP/1.1" splits into three parts, the second being the target. Any other
        // shape gives an empty target, which is recorded and refused like one without a leading
        // slash.
        const QString target = parts.size() == 3 ? QString::fromUtf8(parts[1]) : QString();
        _targets << target;
        if (!target.startsWith(QLatin1Char('/'))) {
          ++_badRequests;
          socket->write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
          socket->disconnectFromHost();
          connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
          return;
        }
        _server->handleConnection(socket);
      };
      connect(socket, &QTcpSocket::readyRead, this, readLine);
      // The line may have arrived before readyRead was connected, and no further signal need come
      // for it, so it is checked once directly.
      readLine();
    }
  });
  // Like the real relay, a ping every few seconds: the official kit drops a
  // connection that has not been pinged for 35 seconds.
  if (!_pinger) {
    _pinger = new QTimer(this);
    connect(_pinger, &QTimer::timeout, this, [this] {
      for (const Client& c : std::as_const(_clients))
        if (c.socket && c.socket->state() == QAbstractSocket::ConnectedState) c.socket->ping();
    });
    _pinger->start(10000);
  }
  connect(_server, &QWebSocketServer::newConnection, this, [this] {
    while (_server->hasPendingConnections()) {
      QWebSocket* s = _server->nextPendingConnection();
      adopt(s, s->requestUrl());
    }
  });
  return true;
}

// Sockets are closed before the servers that may own them are deleted. The pointers are cleared,
// so a repeated call, such as the destructor's, has nothing left to delete. Client entries stay,
// and their guarded socket pointers turn null once the sockets are gone.
void FakeWalletRelay::stop() {
  dropAll();
  if (_tcp) {
    _tcp->close();
    delete _tcp;
    _tcp = nullptr;
  }
  if (_server) {
    _server->close();
    delete _server;
    _server = nullptr;
  }
}

QString FakeWalletRelay::url() const { return str("ws://127.0.0.1:%1").arg(_port); }

void FakeWalletRelay::attach(FakeBackend& backend, const QString& path) {
  // Sockets for other paths are left alone, so several fakes can share one back-end. They pass the
  // same token check in adopt() as direct connections.
  connect(&backend, &FakeBackend::webSocketConnected, this,
          [this, path](QWebSocket* socket, const RecordedRequest& request) {
            if (request.pathOnly() == path.toUtf8()) adopt(socket, socket->requestUrl());
          });
}

int FakeWalletRelay::openConnections() const {
  int n = 0;
  for (const Client& c : _clients)
    if (c.socket && c.socket->state() == QAbstractSocket::ConnectedState) ++n;
  return n;
}

// The connection must be a valid index. Sorting lets a test compare topics without caring about
// the order of subscription.
QStringList FakeWalletRelay::subscribedTopics(int connection) const {
  QStringList out = _clients[connection].subscriptions.keys();
  out.sort();
  return out;
}

void FakeWalletRelay::dropAll() {
  for (Client& c : _clients)
    if (c.socket) c.socket->close();
}

// Returns the reason for a refusal, or nothing when the token passes. The claims are filled in
// before the signature is checked, so a caller may use them only after a pass.
std::optional<QString> FakeWalletRelay::checkToken(const QUrl& url, QJsonObject* claims) const {
  const QUrlQuery query(url);
  if (!projectId.isEmpty() && query.queryItemValue(str("projectId")) != projectId)
    return str("bad project id");
  const QStringList parts = query.queryItemValue(str("auth")).split(QLatin1Char('.'));
  if (parts.size() != 3) return str("no token");
  const auto b64 = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;
  const QJsonObject header =
      QJsonDocument::fromJson(QByteArray::fromBase64(parts[0].toLatin1(), b64)).object();
  *claims = QJsonDocument::fromJson(QByteArray::fromBase64(parts[1].toLatin1(), b64)).object();
  if (header.value(str("alg")).toString() != QLatin1String("EdDSA")) return str("bad alg");
  // The key comes from the token's own issuer, so the signature shows that the sender holds that
  // key; the issuer then serves as the client's identity.
  const std::optional<QByteArray> key =
      wallet::publicKeyOfDidKey(claims->value(str("iss")).toString());
  if (!key) return str("bad issuer");
  // The signature covers the encoded parts exactly as sent. Encoding the decoded JSON again could
  // change its bytes and fail a valid token.
  const QByteArray signingInput = (parts[0] + QLatin1Char('.') + parts[1]).toLatin1();
  if (!wallet::ed25519Verify(*key, signingInput, QByteArray::fromBase64(parts[2].toLatin1(), b64)))
    return str("bad signature");
  // The official kit's tokens carry no "act"; one that is there must say client_auth.
  if (claims->contains(str("act")) && claims->value(str("act")).toString() != QLatin1String("client_auth"))
    return str("bad act");
  if (claims->value(str("sub")).toString().isEmpty()) return str("no subject");
  // Token times are in seconds. With now at 1000, an exp of 1000 is refused, an iat of 1060 passes
  // and 1061 does not. A missing exp reads as 0 and is refused.
  const qint64 now = nowMs() / 1000;
  if (claims->value(str("exp")).toInteger() <= now || claims->value(str("iat")).toInteger() > now + 60)
    return str("expired");
  QUrl bare = url;
  bare.setQuery(QString());
  // Behind the fake back-end the socket may see its address differently:
  // the audience must name this relay's path on this machine.
  // An address without a path names the root, as its request target does.
  const QUrl aud(claims->value(str("aud")).toString());
  const auto pathOf = [](const QUrl& u) { return u.path().isEmpty() ? str("/") : u.path(); };
  if (pathOf(aud) != pathOf(bare) || (aud.host() != QLatin1String("127.0.0.1") && aud.host() != QLatin1String("localhost")))
    return str("bad audience");
  return std::nullopt;
}

void FakeWalletRelay::adopt(QWebSocket* socket, const QUrl& url) {
  // A socket that already has a parent keeps it; one without gets this object, so that it is freed
  // in the end.
  if (!socket->parent()) socket->setParent(this);
  QJsonObject claims;
  // A returned value means refusal. Refused sockets are counted but get no client entry, so they
  // use up no connection index.
  if (checkToken(url, &claims)) {
    ++_refused;
    socket->close(QWebSocketProtocol::CloseCodePolicyViolated, str("unauthorized"));
    return;
  }
  // The lambda below finds its client by this index, so entries must keep their places; closing a
  // socket leaves its entry in the list.
  const int index = int(_clients.size());
  _clients.append(Client{QPointer<QWebSocket>(socket), claims.value(str("iss")).toString(), claims, {}});
  connect(socket, &QWebSocket::textMessageReceived, this,
          [this, index](const QString& text) { onText(index, text); });
}

void FakeWalletRelay::onText(int connection, const QString& text) {
  // Recorded and signalled before parsing, so a test also sees frames that are not valid JSON.
  _frames << text;
  emit frameReceived(connection, text);
  const QJsonObject frame = QJsonDocument::fromJson(text.toUtf8()).object();
  // The id is echoed in the form it came in, as number or text; the numeric form serves only to
  // match acknowledgements.
  const QJsonValue givenId = frame.value(str("id"));
  const qint64 id = frameIdOf(givenId);
  const QString method = frame.value(str("method")).toString();
  QWebSocket* socket = _clients[connection].socket;
  if (method.isEmpty()) {  // an acknowledgement
    if (frame.value(str("result")).toBool()) {
      const QPair<int, int> sent = _awaitingAck.take(id);
      // Raw deliveries carry index -1, as no stored message belongs to them. For the others the
      // client id is noted rather than the connection, so a client that reconnects with the same
      // identity does not get an acknowledged message again.
      if (sent.second >= 0 && sent.second < _stored.size())
        _stored[sent.second].ackedBy.insert(_clients[sent.first].clientId);
    }
    return;
  }
  _methods << method;
  const QJsonObject params = frame.value(str("params")).toObject();
  // Publications, unsubscriptions and the two session calls are answered with this plain true; the
  // other branches replace it.
  QJsonValue result = true;
  QStringList subscribed;  // topics whose kept messages go out after the answer
  if (method == QLatin1String("irn_subscribe")) {
    const QString topic = params.value(str("topic")).toString();
    result = subscribe(connection, topic);
    subscribed << topic;
  } else if (method == QLatin1String("irn_batchSubscribe")) {
    QJsonArray ids;
    for (const QJsonValue& t : params.value(str("topics")).toArray()) {
      ids.append(subscribe(connection, t.toString()));
      subscribed << t.toString();
    }
    result = ids;
  } else if (method == QLatin1String("irn_batchFetchMessages")) {
    // Kept messages reach a subscriber as deliveries; nothing extra here.
    result = QJsonObject{{str("messages"), QJsonArray()}, {str("hasMore"), false}};
  } else if (method == QLatin1String("irn_unsubscribe")) {
    _clients[connection].subscriptions.remove(params.value(str("topic")).toString());
  } else if (method == QLatin1String("irn_batchUnsubscribe")) {
    for (const QJsonValue& sub : params.value(str("subscriptions")).toArray())
      _clients[connection].subscriptions.remove(sub.toObject().value(str("topic")).toString());
  } else if (method != QLatin1String("irn_publish") && method != QLatin1String("wc_proposeSession") &&
             method != QLatin1String("wc_approveSession")) {
    // Returns before the steps below, so an unknown method is answered with an error and delivers
    // nothing.
    const QJsonObject error{{str("code"), -32601}, {str("message"), str("method not found")}};
    if (socket)
      socket->sendTextMessage(QString::fromUtf8(compactJson(
          {{str("id"), givenId}, {str("jsonrpc"), str("2.0")}, {str("error"), error}})));
    return;
  }
  // The answer goes out before any message, so the client knows its subscription id before a
  // delivery names it.
  if (socket)
    socket->sendTextMessage(QString::fromUtf8(
        compactJson({{str("id"), givenId}, {str("jsonrpc"), str("2.0")}, {str("result"), result}})));

  // Catches up on messages stored before the subscription; deliver() leaves out those that are
  // expired, acknowledged or the client's own.
  for (const QString& topic : std::as_const(subscribed))
    for (int i = 0; i < _stored.size(); ++i)
      if (_stored[i].topic == topic) deliver(connection, i);
  if (method == QLatin1String("irn_publish")) {
    published(connection, params.value(str("topic")).toString(), params.value(str("message")).toString(),
              int(params.value(str("tag")).toInteger()), int(params.value(str("ttl")).toInteger()),
              params.value(str("prompt")).toBool());
  } else if (method == QLatin1String("wc_proposeSession")) {
    // The official kit's proposal: the sealed proposal on the pairing topic,
    // to which the relay subscribes the proposer (the kit sends no
    // subscription of its own for it).
    subscribe(connection, params.value(str("pairingTopic")).toString());
    published(connection, params.value(str("pairingTopic")).toString(),
              params.value(str("sessionProposal")).toString(), 1100, 300, true);
  } else if (method == QLatin1String("wc_approveSession")) {
    // The official kit's approval: the proposal's answer on the pairing
    // topic and the settle on the new session topic, in one frame; the
    // relay subscribes the wallet to the session topic.
    subscribe(connection, params.value(str("sessionTopic")).toString());
    // Stored ahead of the settle, so a client subscribed to both topics gets the proposal's answer
    // first.
    published(connection, params.value(str("pairingTopic")).toString(),
              params.value(str("sessionProposalResponse")).toString(), 1101, 300, false);
    published(connection, params.value(str("sessionTopic")).toString(),
              params.value(str("sessionSettlementRequest")).toString(), 1102, 300, false);
  }
}

// Subscribing again to a topic returns the same id; a new one is 16 random bytes, written as 32
// hex digits. Subscriptions belong to the connection, so a client that reconnects has to subscribe
// again.
QString FakeWalletRelay::subscribe(int connection, const QString& topic) {
  QString subId = _clients[connection].subscriptions.value(topic);
  if (subId.isEmpty()) subId = wallet::toHex(wallet::randomBytes(16));
  _clients[connection].subscriptions.insert(topic, subId);
  return subId;
}

// The readable payload is kept only for topics whose key the wallet holds and stays empty for
// others. Storing comes before the wallet's turn, so the wallet's reply is always stored after the
// message it answers.
void FakeWalletRelay::published(int connection, const QString& topic, const QString& message, int tag,
                                int ttl, bool prompt) {
  Published p{connection, topic, tag, ttl, prompt, {}};
  if (_walletKeys.contains(topic))
    if (const auto plain = wallet::openEnvelope(_walletKeys.value(topic), message))
      p.payload = QString::fromUtf8(*plain);
  _published << p;
  store(topic, message, tag, ttl, _clients[connection].clientId);
  if (_walletKeys.contains(topic)) walletReceive(topic, message);
}

void FakeWalletRelay::store(const QString& topic, const QString& message, int tag, int ttl,
                            const QString& publisher) {
  // The ttl is in seconds: 300 adds 300000 ms. The cast makes the product 64-bit; as an int it
  // would overflow above 2147483 seconds, about 24 days.
  _stored.append(Stored{topic, message, tag, nowMs() + qint64(ttl) * 1000, publisher, {}});
  const int index = int(_stored.size()) - 1;
  // Subscribers of the moment get the message now, and later ones when they subscribe.
  for (int c = 0; c < _clients.size(); ++c)
    if (_clients[c].subscriptions.contains(topic)) deliver(c, index);
}

// Nothing is resent on a timer: an unacknowledged message goes out again when the client next
// subscribes to the topic. The wallet's messages have an empty publisher, so they are not held
// back as a client's own.
void FakeWalletRelay::deliver(int connection, int storedIndex) {
  Client& c = _clients[connection];
  const Stored& s = _stored[storedIndex];
  if (!c.socket || c.socket->state() != QAbstractSocket::ConnectedState ||
      s.expiresAtMs < nowMs() || s.publisher == c.clientId || s.ackedBy.contains(c.clientId))
    return;
  // The second copy has the same message but a new frame id, so the app has to recognise the
  // duplicate by its content and acknowledge both frames.
  for (int copy = 0; copy < (deliverTwice ? 2 : 1); ++copy) {
    const qint64 id = ++_nextFrameId;
    const QJsonObject data{{str("topic"), s.topic},
                           {str("message"), s.message},
                           {str("publishedAt"), nowMs()},
                           {str("tag"), s.tag}};
    const QJsonObject params{{str("id"), c.subscriptions.value(s.topic)}, {str("data"), data}};
    _awaitingAck.insert(id, {connection, storedIndex});
    c.socket->sendTextMessage(QString::fromUtf8(compactJson({{str("id"), id},
                                                         {str("jsonrpc"), str("2.0")},
                                                         {str("method"), str("irn_subscription")},
                                                         {str("params"), params}})));
  }
}

// Skips the store and the subscription check: the message goes once to each open connection, and
// one that connects later does not get it. The frame ids come from the same counter as in
// deliver(), which keeps acknowledgements apart.
void FakeWalletRelay::deliverRaw(const QString& topic, const QString& message) {
  for (int c = 0; c < _clients.size(); ++c) {
    if (!_clients[c].socket || _clients[c].socket->state() != QAbstractSocket::ConnectedState) continue;
    const qint64 id = ++_nextFrameId;
    const QJsonObject data{{str("topic"), topic}, {str("message"), message},
                           {str("publishedAt"), nowMs()}, {str("tag"), 1108}};
    const QJsonObject params{{str("id"), str("raw")}, {str("data"), data}};
    _awaitingAck.insert(id, {c, -1});
    _clients[c].socket->sendTextMessage(QString::fromUtf8(compactJson(
        {{str("id"), id}, {str("jsonrpc"), str("2.0")}, {str("method"), str("irn_subscription")},
         {str("params"), params}})));
  }
}

// ---- the wallet ----

void FakeWalletRelay::pair(const QString& uri) {
  // wc:<topic>@2?relay-protocol=irn&symKey=<hex>&expiryTimestamp=<s>
  const int at = uri.indexOf(QLatin1Char('@'));
  // The topic lies between "wc:" and the "@": in "wc:abcd@2?..." the "@" is at 7, so four
  // characters are taken from position 3.
  const QString topic = uri.mid(3, at - 3);
  const QUrlQuery query(uri.mid(uri.indexOf(QLatin1Char('?')) + 1));
  const std::optional<QByteArray> key = wallet::fromHex(query.queryItemValue(str("symKey")));
  if (!key) return;
  // Must be in place before any message is handled, since walletReceive() looks the key up by
  // topic.
  _walletKeys.insert(topic, *key);
  for (const Stored& s : std::as_const(_stored))
    if (s.topic == topic && s.expiresAtMs >= nowMs() && !s.publisher.isEmpty())
      walletReceive(topic, s.message);
}

// The topic's key must already be in _walletKeys. The empty publisher marks the message as the
// wallet's, which pair() uses to pass over it.
void FakeWalletRelay::walletPublish(const QString& topic, const QByteArray& payload, int tag, int ttl) {
  store(topic, wallet::sealEnvelope(_walletKeys.value(topic), payload), tag, ttl, {});
}

void FakeWalletRelay::walletRespond(const QString& topic, qint64 id, const QJsonObject& response,
                                    int tag) {
  // The response brings only its result or error; the id and version are set here and replace any
  // it already had.
  QJsonObject payload = response;
  payload.insert(str("id"), id);
  payload.insert(str("jsonrpc"), str("2.0"));
  walletPublish(topic, compactJson(payload), tag, 300);
}

// Builds the approval from the wallet's own accounts: "eip155:1:0xab" goes under "eip155" with
// chain "eip155:1", and a second account on that chain adds no second chain entry. Methods and
// events are copied from what the proposal asks, its required part first and the optional part if
// that is empty.
QJsonObject FakeWalletRelay::namespacesFor(const QJsonObject& proposal) const {
  QJsonObject out;
  for (const QString& account : accounts) {
    const QStringList parts = account.split(QLatin1Char(':'));
    if (parts.size() < 3) continue;
    const QString ns = parts[0];
    // JSON objects are copied out by value, so the entry is changed here and has to be put back at
    // the end of the loop.
    QJsonObject entry = out.value(ns).toObject();
    QJsonArray accountList = entry.value(str("accounts")).toArray();
    accountList.append(account);
    QJsonArray chains = entry.value(str("chains")).toArray();
    const QString chain = parts[0] + QLatin1Char(':') + parts[1];
    if (!chains.contains(chain)) chains.append(chain);
    entry.insert(str("accounts"), accountList);
    entry.insert(str("chains"), chains);
    QJsonObject asked = proposal.value(str("requiredNamespaces")).toObject().value(ns).toObject();
    if (asked.isEmpty()) asked = proposal.value(str("optionalNamespaces")).toObject().value(ns).toObject();
    entry.insert(str("methods"), asked.value(str("methods")).toArray());
    entry.insert(str("events"), asked.value(str("events")).toArray());
    out.insert(ns, entry);
  }
  return out;
}

void FakeWalletRelay::walletReceive(const QString& topic, const QString& message) {
  // The same message may come both from published() and from pair(), and must be answered once.
  // The digest is noted before opening, so a message that cannot be opened is not tried again.
  const QByteArray digest = wallet::sha256((topic + message).toUtf8());
  if (_handled.contains(digest)) return;
  _handled.insert(digest);
  const std::optional<QByteArray> plain = wallet::openEnvelope(_walletKeys.value(topic), message);
  if (!plain) return;
  const QJsonObject payload = QJsonDocument::fromJson(*plain).object();
  const qint64 id = payload.value(str("id")).toInteger();
  const QString method = payload.value(str("method")).toString();
  const QJsonObject params = payload.value(str("params")).toObject();
  if (method.isEmpty()) {  // an answer of the app
    // Only answers to a settle are acted on; others, such as a reply to a ping, can still be read
    // in the recorded publications.
    if (_settleIds.contains(id)) {
      _settleAnswer = payload;
      emit settleAcknowledged();
    }
    return;
  }
  if (method == QLatin1String("wc_sessionPropose")) {
    _proposals << params;
    _proposalPayloads << *plain;
    if (!approve) {
      const QJsonObject refusal{
          {str("error"), QJsonObject{{str("code"), 5000}, {str("message"), str("User rejected.")}}}};
      // A plain number takes the usual way; the other id forms need answerRequest(), which reads
      // just the topic and id of the request made up here.
      if (refusalIdForm == IdForm::number) {
        walletRespond(topic, id, refusal, 1101);
      } else {
        Request r;
        r.topic = topic;
        r.id = id;
        answerRequest(r, refusal, {}, refusalIdForm, 1101);
      }
      emit proposalReceived();
      return;
    }
    const wallet::X25519KeyPair mine = wallet::x25519Generate();
    const std::optional<QByteArray> peer =
        wallet::fromHex(params.value(str("proposer")).toObject().value(str("publicKey")).toString());
    // Both sides derive the same key from their own private key and the other's public key. The
    // topic is computed from that key, so the app can find it once it has the responder's public
    // key.
    const std::optional<QByteArray> sessionKey =
        peer ? wallet::deriveSymKey(mine.privateKey, *peer) : std::nullopt;
    // Without a usable proposer key the wallet stays silent: no answer, no settle and no signal,
    // though the proposal is already recorded.
    if (!sessionKey) return;
    const QString sessionTopic = wallet::topicOf(*sessionKey);
    _walletKeys.insert(sessionTopic, *sessionKey);
    _walletPairingOf.insert(sessionTopic, topic);
    _walletSessions << sessionTopic;
    const QJsonObject relay{{str("protocol"), str("irn")}};
    const QJsonObject answerPart{
        {str("result"), QJsonObject{{str("relay"), relay}, {str("responderPublicKey"), wallet::toHex(mine.publicKey)}}}};
    // The settle needs an id of its own, so that the app's answer to it can be recognised:
    // proposal 500 gives settle 501.
    const qint64 settleId = id + 1;
    _settleIds.insert(settleId, sessionTopic);
    const QJsonObject controller{
        {str("publicKey"), wallet::toHex(wallet::x25519Generate().publicKey)},
        {str("metadata"), QJsonObject{{str("name"), str("Test Wallet")}, {str("url"), str("https://wallet.test")}}}};
    const QJsonObject settle{
        {str("id"), settleId},
        {str("jsonrpc"), str("2.0")},
        {str("method"), str("wc_sessionSettle")},
        {str("params"), QJsonObject{{str("relay"), relay},
                                    {str("namespaces"), namespacesFor(params)},
                                    {str("controller"), controller},
                                    {str("sessionProperties"), sessionProperties},
                                    {str("expiry"), nowMs() / 1000 + 7 * 86400}}}};
    // Tests can put the settle ahead of the proposal's answer or hold it back. Sent early, it
    // waits in the store until the app subscribes to the session topic.
    if (settleFirst && sendSettle) walletPublish(sessionTopic, compactJson(settle), 1102, 300);
    walletRespond(topic, id, answerPart, 1101);
    if (!settleFirst && sendSettle) walletPublish(sessionTopic, compactJson(settle), 1102, 300);
    emit proposalReceived();
    return;
  }
  if (method == QLatin1String("wc_sessionRequest")) {
    Request r;
    r.topic = topic;
    r.id = id;
    r.chainId = params.value(str("chainId")).toString();
    r.method = params.value(str("request")).toObject().value(str("method")).toString();
    r.params = params.value(str("request")).toObject().value(str("params"));
    r.payload = *plain;
    _requests << r;
    // An empty object, or no function at all, means no reply now; the request is already recorded,
    // so a test can answer it later with answerRequest().
    const QJsonObject response = answer ? answer(r) : QJsonObject();
    if (!response.isEmpty()) walletRespond(topic, id, response, 1109);
    emit requestReceived();
    return;
  }
  if (method == QLatin1String("wc_sessionDelete")) {
    _deletes << params;
    // Only the session entry goes. The key stays, because the reply on the next line is still
    // sealed with it.
    _walletSessions.removeAll(topic);
    walletRespond(topic, id, {{str("result"), true}}, 1113);
    emit deleteReceived();
    return;
  }
  const int tag = responseTagOf(method);
  if (tag) walletRespond(topic, id, {{str("result"), true}}, tag);
}

void FakeWalletRelay::answerRequest(const Request& request, const QJsonObject& response,
                                    const QString& topic, IdForm idForm, int tag) {
  const QString on = topic.isEmpty() ? request.topic : topic;
  if (idForm == IdForm::number) {
    walletRespond(on, request.id, response, tag);
    return;
  }
  QJsonObject payload = response;
  const QString digits = QString::number(request.id);
  // For id 42 the forms are "42", "42n" and the text "[object Object]", which no longer holds the
  // number.
  payload.insert(str("id"), idForm == IdForm::text         ? digits
                            : idForm == IdForm::bigIntText ? digits + QLatin1Char('n')
                                                           : str("[object Object]"));
  payload.insert(str("jsonrpc"), str("2.0"));
  walletPublish(on, compactJson(payload), tag, 300);
}

void FakeWalletRelay::updateSession(const QString& topic, const QJsonObject& namespaces) {
  // The id is the time in milliseconds times a million, near 1.7e18: within 64 bits, but beyond
  // the 2^53 up to which a double is exact. The endings 7, 8 and 9 keep update, delete and ping
  // apart within one millisecond.
  const QJsonObject payload{{str("id"), nowMs() * 1000000 + 7},
                            {str("jsonrpc"), str("2.0")},
                            {str("method"), str("wc_sessionUpdate")},
                            {str("params"), QJsonObject{{str("namespaces"), namespaces}}}};
  walletPublish(topic, compactJson(payload), 1104, 86400);
}

void FakeWalletRelay::deleteSession(const QString& topic) {
  const QJsonObject payload{
      {str("id"), nowMs() * 1000000 + 8},
      {str("jsonrpc"), str("2.0")},
      {str("method"), str("wc_sessionDelete")},
      {str("params"), QJsonObject{{str("code"), 6000}, {str("message"), str("User disconnected.")}}}};
  // Kept for a day, so an app that is offline now still learns of the deletion when it subscribes
  // again.
  walletPublish(topic, compactJson(payload), 1112, 86400);
  _walletSessions.removeAll(topic);
}

void FakeWalletRelay::pingSession(const QString& topic) {
  const QJsonObject payload{{str("id"), nowMs() * 1000000 + 9},
                            {str("jsonrpc"), str("2.0")},
                            {str("method"), str("wc_sessionPing")},
                            {str("params"), QJsonObject()}};
  // Expires after 30 seconds, so an app that subscribes later than that does not see the ping.
  walletPublish(topic, compactJson(payload), 1114, 30);
}

}  // namespace zr::test
