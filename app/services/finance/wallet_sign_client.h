// Our wallet-pairing client (the sign side of the WalletConnect v2 protocol):
// it offers pairings as "wc:" links, sends session proposals through the
// relay, keeps the sessions wallets approve, and carries requests to them.
//
// Relay: one web socket to the relay URL with the query items "auth=<token>"
// and "projectId=<id>" added, the token signed by a persistent Ed25519
// identity. Every message on a topic
// travels in a type-0 envelope sealed with that topic's symmetric key.
// Storage: non-secret records of pairings and sessions in a JSON file in the
// storage folder; every key (identity, pairing and session keys) in the
// secure store, one entry each.
#pragma once

#include "core/json_writer.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <exception>
#include <map>
#include <memory>
#include <optional>

class QUrl;
class QWebSocket;

namespace zr {

// A failure of the wallet client: no relay, a refusal by the wallet, an
// error answer, or a time-out.
class WalletClientError : public std::exception {
 public:
  // Codes of the client's own failures (a wallet's refusal carries its code).
  static constexpr int kTimedOut = -1;      // no answer within the time-out
  static constexpr int kSessionEnded = -2;  // the session was deleted or expired meanwhile
  static constexpr int kUnfitTransaction = -3;  // refused before the wallet was asked

  explicit WalletClientError(QString message, int code = 0);
  QString message;
  int code;
  const char* what() const noexcept override { return _what.constData(); }

 private:
  QByteArray _what;
};

// An answer that comes later (an approval, a wallet's reply, a relay's
// acknowledgement). Shared by the client and whoever waits for it.
class WalletReply : public QObject {
  Q_OBJECT

 public:
  bool isFinished() const { return _finished; }
  bool failed() const { return _error.has_value(); }
  void resolve(const QJsonValue& result);
  void reject(const QString& message, int code = 0);

  // The result once there is one; throws WalletClientError for a failure or
  // when `timeoutMs` (> 0) passes first.
  static QCoro::Task<QJsonValue> wait(std::shared_ptr<WalletReply> reply, int timeoutMs = 0);

 signals:
  void finished();

 private:
  bool _finished = false;
  QJsonValue _result;
  std::optional<QPair<QString, int>> _error;
};

// The time the client goes by: the wall clock unless a test gives its own.
class WalletClock {
 public:
  virtual ~WalletClock() = default;
  virtual qint64 nowMs() const { return QDateTime::currentMSecsSinceEpoch(); }
};

// An approved connection with one wallet.
struct WalletSession {
  QString topic;
  QString pairingTopic;
  qint64 expiry = 0;        // unix seconds
  QJsonObject namespaces;   // as the wallet approved (or last updated) them
  QJsonObject peer;         // the wallet's {publicKey, metadata}
  // What the wallet announced about itself on approval (for example which
  // form of a TRON signing request it reads, "tron_method_version").
  QJsonObject sessionProperties;

  // The accounts ("<namespace>:<reference>:<address>") of one namespace.
  QStringList accounts(const QString& ns) const;
  QJsonObject toRecord() const;
  static std::optional<WalletSession> fromRecord(const QJsonObject& record);
};

class WalletSignClient : public QObject {
  Q_OBJECT

 public:
  struct Testing;  // the access tests have, defined under tests/support/testing
  friend struct Testing;

  struct Options {
    QString relayUrl;
    QString projectId;
    QString storageDir;
    OrderedJson metadata;           // name, description, url, icons
    int connectTimeoutMs = 15000;   // the first relay connection
    int requestTimeoutMs = 5 * 60 * 1000;  // a wallet's answer to a request
    std::shared_ptr<const WalletClock> clock = std::make_shared<WalletClock>();
  };

  // The address the web socket opens: the relay setting with an empty path
  // made "/", its own query kept, and the auth token and project id added.
  static QUrl relayAddress(const QString& relayUrl, const QString& authToken,
                           const QString& projectId);

  // Loads the identity and the stored records and opens the relay
  // connection. Throws WalletClientError when the relay cannot be reached or
  // refuses the client, or the secure store fails.
  // The caller owns the client it gets.
  static QCoro::Task<WalletSignClient*> create(Options options);
  ~WalletSignClient() override;

  struct Connection {
    QString uri;                            // the pairing link
    std::shared_ptr<WalletReply> approval;  // resolves with the session's record
  };
  // A new pairing with a session proposal of `namespaces`, offered as the
  // proposal's optional namespaces (its required ones stay empty: wallets
  // built on the current official kit treat required namespaces as
  // deprecated, and a wallet lacking one method of a required namespace
  // would have to refuse the whole connection).
  QCoro::Task<Connection> connect(QJsonObject namespaces);

  // Unexpired sessions in storage order.
  QList<WalletSession> sessions() const;
  std::optional<WalletSession> session(const QString& topic) const;

  // Sends `method` with `paramsJson` (JSON text, written by the caller so its
  // member order stays) to the wallet of a session and waits for its answer.
  // Fails with kSessionEnded when the session ends first, and with kTimedOut
  // after Options::requestTimeoutMs.
  QCoro::Task<QJsonValue> request(QString topic, QString chainId, QString method,
                                  QByteArray paramsJson);

  // Tells the wallet the session ends and removes it here in any case. Throws
  // when the relay has not acknowledged the message within 10 seconds.
  QCoro::Task<void> disconnect(QString topic, int code, QString message);

  // Ends every session with the wallet (`code`, `message`; each delete waits
  // for the relay's acknowledgement, none is sent while the relay is
  // unreachable) and then erases all the client keeps: its records file,
  // every pairing and session key and its identity. The client holds nothing
  // afterwards; its owner deletes it.
  QCoro::Task<void> endAndErase(int code, QString message);
  // Erases the stored records of a client that is not running: the records
  // file in `storageDir`, the keys of every topic it names or `topics` holds,
  // and the identity.
  static QCoro::Task<void> eraseStored(QString storageDir, QStringList topics = {});

  bool isRelayConnected() const { return _ready; }
  QString recordsPath() const;
  static QString recordsPathIn(const QString& storageDir);
  QString clientId() const;  // the identity's did:key

  // Publish tag and lifetime of a method's request (`response` false) or answer.
  struct Publish {
    int tag;
    int ttl;
  };
  static Publish publishOf(const QString& method, bool response);

  // How many entries the client's bookkeeping holds, by kind (tests read it).
  struct Bookkeeping {
    int seenDigests = 0;
    int pairings = 0;
    int keys = 0;
    int proposals = 0;
    int pendingSettles = 0;
    int requests = 0;
    int relayCalls = 0;
    qint64 oldestSeenMs = 0;  // when the oldest kept digest was first seen; 0 for none
  };
  Bookkeeping bookkeeping() const;

 signals:
  void relayAttemptFinished();
  void sessionsChanged();

 private:
  // How long disconnect waits for the relay's acknowledgement (tests shorten it).
  static inline int _ackTimeoutMs = 10000;
  explicit WalletSignClient(Options options);
  struct Proposal {
    QString pairingTopic;
    QByteArray privateKey;
    std::shared_ptr<WalletReply> approval;
    qint64 expiresAtMs = 0;  // the pairing link's end
  };
  struct PendingSettle {
    QString pairingTopic;
    std::shared_ptr<WalletReply> approval;
    qint64 expiresAtMs = 0;
  };
  struct PendingRequest {
    QString topic;  // the session topic it went out on
    std::shared_ptr<WalletReply> reply;
    qint64 deadlineMs = 0;
  };
  struct RelayCall {
    std::shared_ptr<WalletReply> reply;
    qint64 expiresAtMs = 0;  // after this nobody needs its answer
  };
  struct Pairing {
    QString topic;
    qint64 expiry = 0;
    bool active = false;
  };

  QCoro::Task<void> _load();
  void _open();
  void _onText(const QString& text);
  void _onReady();
  void _onDropped();
  qint64 _nextId();     // relay frames
  qint64 _nextRpcId();  // messages the wallet answers or echoes
  std::shared_ptr<WalletReply> _relayCall(const QString& method, const OrderedJson& params);
  void _subscribe(const QString& topic);
  std::shared_ptr<WalletReply> _publish(const QString& topic, const QByteArray& payload,
                                        const QString& method, bool response);
  void _respond(const QString& topic, qint64 id, const QString& method, const QJsonValue& result);
  void _handleMessage(const QString& topic, const QString& message);
  void _handleRequest(const QString& topic, qint64 id, const QString& method,
                      const QJsonObject& params);
  void _handleResponse(const QString& topic, qint64 id, const QJsonObject& payload);
  QCoro::Task<void> _settle(QString topic, qint64 id, QJsonObject params);
  void _removeSession(const QString& topic, const QString& reason);
  qint64 _nowMs() const { return _options.clock->nowMs(); }
  qint64 _nowSeconds() const { return _nowMs() / 1000; }
  // Drops what has expired or will never be answered, and fails whoever
  // waits on it; then sets the sweep timer for the next expiry.
  void _prune();
  void _sweepBy(qint64 atMs);
  void _removePairing(const QString& topic);
  void _saveRecords() const;
  QCoro::Task<void> _storeKey(QString topic, QByteArray key);
  QCoro::Task<void> _forgetKey(QString topic);
  static QString _keyEntry(const QString& topic);
  static QString _identityEntry();

  Options _options;
  QByteArray _identitySeed;
  QWebSocket* _socket = nullptr;
  bool _ready = false;       // connected and answered the first ping
  bool _attempting = false;  // the first connection is still being made
  int _backoffMs = 1000;
  QTimer _reconnect;
  qint64 _lastId = 0;
  qint64 _lastRpcId = 0;
  QHash<QString, QByteArray> _keys;  // topic -> symmetric key
  QList<Pairing> _pairings;
  QList<WalletSession> _sessions;
  QHash<qint64, Proposal> _proposals;
  QHash<QString, PendingSettle> _pendingSettles;  // session topic -> its proposal
  QHash<qint64, PendingRequest> _requests;
  QHash<qint64, QByteArray> _unacked;  // relay frames sent or waiting, by id
  QList<qint64> _unackedOrder;
  QHash<qint64, RelayCall> _relayCalls;
  // Digests of delivered messages, each kept while the relay may still
  // deliver its message again (the message's lifetime there).
  QHash<QByteArray, qint64> _seen;              // digest -> first seen
  std::multimap<qint64, QByteArray> _seenUntil;  // forget time -> digest
  QTimer _sweep;
  qint64 _sweepAtMs = 0;
};

}  // namespace zr
