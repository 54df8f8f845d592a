// Ending every session and erasing what the wallet-pairing client keeps
// (at logout: the next user starts unpaired).
#include "services/finance/wallet_sign_client.h"

#include "platform/secure_storage.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>

namespace zr {

QCoro::Task<void> WalletSignClient::endAndErase(int code, QString message) {
  QPointer<WalletSignClient> self = this;
  const QList<WalletSession> all = sessions();
  // The loop walks a copy, so sessions removed along the way don't disturb it. The guard is tested
  // on each pass because the client can be destroyed during the previous co_await.
  for (const WalletSession& s : all) {
    if (!self) co_return;
    if (!_ready) {
      _removeSession(s.topic, QStringLiteral("session disconnected"));
      continue;
    }
    const QString topic = s.topic;
    try {
      co_await disconnect(topic, code, message);
    } catch (...) {
      // Best effort: removed here in any case.
    }
  }
  if (!self) co_return;
  // Topics are gathered before the maps are cleared, since they name the key entries to erase from
  // secure storage.
  QStringList topics = _keys.keys();
  for (const Pairing& p : std::as_const(_pairings)) topics << p.topic;
  // Copies let the approvals be rejected after the members are empty, so code reacting to a
  // rejection finds no leftover state.
  const QList<Proposal> proposals = _proposals.values();
  const QList<PendingSettle> settles = _pendingSettles.values();
  _keys.clear();
  _pairings.clear();
  _sessions.clear();
  _proposals.clear();
  _pendingSettles.clear();
  _identitySeed.clear();
  const QString dir = _options.storageDir;
  emit sessionsChanged();
  for (const Proposal& p : proposals) p.approval->reject(QStringLiteral("client closed"));
  for (const PendingSettle& p : settles) p.approval->reject(QStringLiteral("client closed"));
  co_await eraseStored(dir, topics);
}

QCoro::Task<void> WalletSignClient::eraseStored(QString storageDir, QStringList topics) {
  const QString path = recordsPathIn(storageDir);
  QFile file(path);
  if (file.open(QIODevice::ReadOnly)) {
    // Read before the file is removed: its topics may name keys that memory no longer lists.
    // Unreadable JSON gives an empty object and adds nothing.
    const QJsonObject records = QJsonDocument::fromJson(file.readAll()).object();
    for (const char* kind : {"pairings", "sessions"})
      for (const QJsonValue& v : records.value(QLatin1String(kind)).toArray())
        topics << v.toObject().value(QStringLiteral("topic")).toString();
    // Closed first because Windows refuses to delete an open file.
    file.close();
  }
  topics.removeAll(QString());
  topics.removeDuplicates();
  QFile::remove(path);
  for (const QString& topic : std::as_const(topics)) {
    const QString entry = _keyEntry(topic);
    // Each removal has its own try, so one failure doesn't keep the remaining keys from being
    // erased.
    try {
      co_await SecureStorage::remove(entry);
    } catch (...) {
    }
  }
  try {
    const QString identity = _identityEntry();
    co_await SecureStorage::remove(identity);
  } catch (...) {
  }
}

}  // namespace zr
