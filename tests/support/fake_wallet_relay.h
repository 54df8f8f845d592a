// A local wallet-pairing relay on 127.0.0.1 with a mobile wallet inside it.
//
// Relay side: answers 400 to a request whose target is not a path (as web
// servers do: "GET ?auth=... HTTP/1.1" is no request); checks each client's
// auth token (EdDSA signature, did:key issuer, audience, act) and project id
// and closes the socket of a client that fails them; serves irn_subscribe / irn_publish; keeps each published
// message for its TTL and hands it to current and later subscribers (never
// back to its publisher, and not again to a client that acknowledged it);
// counts the irn_subscription frames a client has not acknowledged.
//
// Wallet side: after `pair(uri)` (the user scanned the link) it reads the
// proposal, approves or rejects it as scripted, answers requests through
// `answer`, and can update or delete its sessions, with the same envelopes
// and key agreement a phone wallet uses.
#pragma once

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QTcpServer;
class QTimer;
class QWebSocket;
class QWebSocketServer;

namespace zr {
class WalletClock;
}

namespace zr::test {

class FakeBackend;
struct RecordedRequest;

class FakeWalletRelay : public QObject {
  Q_OBJECT

 public:
  explicit FakeWalletRelay(QObject* parent = nullptr);
  ~FakeWalletRelay() override;

  bool start(quint16 port = 0);
  void stop();
  QString url() const;  // "ws://127.0.0.1:<port>", without a path like the default setting
  quint16 port() const { return _port; }
  // Serves the web sockets that reach `backend` at `path` as well.
  void attach(FakeBackend& backend, const QString& path = QStringLiteral("/relay"));

  // Only this project id is let in (empty: any).
  QString projectId = QStringLiteral("b0c9e8d1f2a3b4c5d6e7f809a1b2c3d4");
  // Every message goes out twice (a relay retrying).
  bool deliverTwice = false;
  // The relay's and the wallet's time (message lifetimes, token checks,
  // session expiry); the wall clock when null.
  const WalletClock* clock = nullptr;

  // The request target of every web-socket request to the relay's own port,
  // as it stood in the request line, and how many were refused with 400.
  QStringList requestTargets() const { return _targets; }
  int badRequests() const { return _badRequests; }

  // ---- what the relay saw ----
  struct Client {
    QPointer<QWebSocket> socket;
    QString clientId;  // the token's issuer
    QJsonObject claims;
    QHash<QString, QString> subscriptions;  // topic -> subscription id
  };
  int connectionCount() const { return int(_clients.size()); }
  int openConnections() const;
  int refusedConnections() const { return _refused; }
  const Client& client(int index) const { return _clients[index]; }
  QStringList subscribedTopics(int connection) const;
  struct Published {
    int connection;
    QString topic;
    int tag;
    int ttl;
    bool prompt;
    QString payload;  // opened with the topic's key when the wallet knows it, else ""
  };
  QList<Published> published() const { return _published; }
  // irn_subscription frames sent and not acknowledged yet.
  int unacknowledged() const { return int(_awaitingAck.size()); }
  QStringList framesFromClients() const { return _frames; }
  // The methods of every request clients sent, in order.
  QStringList methodsFromClients() const { return _methods; }
  // Closes every client connection from the relay's side.
  void dropAll();
  // Sends an irn_subscription of `topic` with `message` to every open client.
  void deliverRaw(const QString& topic, const QString& message);

  // ---- the wallet ----
  struct Request {
    QString topic;
    qint64 id = 0;
    QString chainId;
    QString method;
    QJsonValue params;
    QByteArray payload;  // the request as it arrived, opened
  };
  bool approve = true;
  bool settleFirst = false;            // settle published before the proposal answer
  bool sendSettle = true;              // false: answers a proposal but never settles it
  QStringList accounts;                // "<ns>:<ref>:<address>" of the approved session
  QJsonObject sessionProperties;       // announced in the settle
  // The wallet's answer to a request: {"result": ...} or {"error": {...}};
  // an empty object leaves it unanswered.
  std::function<QJsonObject(const Request&)> answer;

  void pair(const QString& uri);  // the wallet reads the link
  QList<QJsonObject> proposals() const { return _proposals; }  // params as received
  QList<QByteArray> proposalPayloads() const { return _proposalPayloads; }
  QList<Request> requests() const { return _requests; }
  QList<QJsonObject> deletes() const { return _deletes; }  // wc_sessionDelete params
  QStringList walletSessions() const { return _walletSessions; }
  QJsonObject lastSettleAnswer() const { return _settleAnswer; }
  // Wallet-side messages on a session.
  void updateSession(const QString& topic, const QJsonObject& namespaces);
  void deleteSession(const QString& topic);
  void pingSession(const QString& topic);
  // How an answer writes the request's id back.
  enum class IdForm {
    number,      // 1734500000000123
    text,        // "1734500000000123"
    bigIntText,  // "1734500000000123n": a JavaScript wallet that read it as a big integer
    garbled,     // "[object Object]": no id to be read at all
  };
  // Answers a request that was left unanswered: on `topic` when given (else
  // the request's own), its id written in `idForm`.
  void answerRequest(const Request& request, const QJsonObject& response,
                     const QString& topic = {}, IdForm idForm = IdForm::number, int tag = 1109);
  // How a refused proposal's answer writes the proposal's id back.
  IdForm refusalIdForm = IdForm::number;

 signals:
  void proposalReceived();
  void requestReceived();
  void settleAcknowledged();
  void deleteReceived();
  void frameReceived(int connection, const QString& text);

 private:
  struct Stored {
    QString topic;
    QString message;
    int tag;
    qint64 expiresAtMs;
    QString publisher;      // client id; empty for the wallet
    QSet<QString> ackedBy;  // client ids
  };
  void adopt(QWebSocket* socket, const QUrl& url);
  void onText(int connection, const QString& text);
  QString subscribe(int connection, const QString& topic);  // the subscription id
  void published(int connection, const QString& topic, const QString& message, int tag, int ttl,
                 bool prompt);
  void store(const QString& topic, const QString& message, int tag, int ttl,
             const QString& publisher);
  void deliver(int connection, int storedIndex);
  void walletReceive(const QString& topic, const QString& message);
  void walletPublish(const QString& topic, const QByteArray& payload, int tag, int ttl);
  void walletRespond(const QString& topic, qint64 id, const QJsonObject& response, int tag);
  std::optional<QString> checkToken(const QUrl& url, QJsonObject* claims) const;
  // Approved namespaces of `accounts`, with the methods and events a
  // proposal asked for in its required (else its optional) namespaces.
  QJsonObject namespacesFor(const QJsonObject& proposal) const;
  qint64 nowMs() const;

  QTcpServer* _tcp = nullptr;
  QTimer* _pinger = nullptr;
  QWebSocketServer* _server = nullptr;
  QStringList _targets;
  int _badRequests = 0;
  quint16 _port = 0;
  QList<Client> _clients;
  int _refused = 0;
  QList<Stored> _stored;
  QHash<qint64, QPair<int, int>> _awaitingAck;  // frame id -> (connection, stored index)
  qint64 _nextFrameId = 1000000000000000000LL;
  QList<Published> _published;
  QStringList _frames;
  QStringList _methods;
  // wallet
  QHash<QString, QByteArray> _walletKeys;  // topic -> key
  QHash<QString, QString> _walletPairingOf;
  QList<QJsonObject> _proposals;
  QList<QByteArray> _proposalPayloads;
  QList<Request> _requests;
  QList<QJsonObject> _deletes;
  QStringList _walletSessions;
  QJsonObject _settleAnswer;
  QHash<qint64, QString> _settleIds;
  QSet<QString> _handled;  // wallet-side digests of handled messages
};

}  // namespace zr::test
