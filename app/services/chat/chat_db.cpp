#include "services/chat/chat_db.h"

#include "core/prefs.h"
#include "services/chat/chat_api.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <algorithm>

namespace zr {

const QString ChatDb::kBox = QStringLiteral("chat_msgs");

namespace {

const QString kConnection = QStringLiteral("zr_chat_cache");

struct State {
  bool initRan = false;
  bool ready = false;
  quint64 epoch = 0;
};

State& state() {
  static State s;
  return s;
}

QSqlDatabase db() { return QSqlDatabase::database(kConnection, false); }

bool exec(QSqlQuery& q) { return q.exec(); }

// The raw list stored under a key, or an empty list.
QList<QJsonObject> readList(const QString& key) {
  QList<QJsonObject> out;
  QSqlQuery q(db());
  q.prepare(QStringLiteral("SELECT value FROM chat_msgs WHERE key = ?"));
  q.addBindValue(key);
  if (!exec(q) || !q.next()) return out;
  const QJsonDocument doc = QJsonDocument::fromJson(q.value(0).toByteArray());
  if (!doc.isArray()) return out;
  for (const QJsonValue& item : doc.array())
    if (item.isObject()) out << item.toObject();
  return out;
}

void writeList(const QString& key, const QList<QJsonObject>& list) {
  QJsonArray array;
  for (const QJsonObject& m : list) array.append(m);
  QSqlQuery q(db());
  q.prepare(QStringLiteral("INSERT OR REPLACE INTO chat_msgs (key, value) VALUES (?, ?)"));
  q.addBindValue(key);
  q.addBindValue(QJsonDocument(array).toJson(QJsonDocument::Compact));
  exec(q);  // a failed write leaves the previous list
}

void removeKey(const QString& key) {
  QSqlQuery q(db());
  q.prepare(QStringLiteral("DELETE FROM chat_msgs WHERE key = ?"));
  q.addBindValue(key);
  exec(q);
}

// Sorted by id, oldest first, at most the newest kMaxPerConversation.
void sortAndCap(QList<QJsonObject>& list) {
  std::stable_sort(list.begin(), list.end(), [](const QJsonObject& a, const QJsonObject& b) {
    return ChatDb::_msgId(a) < ChatDb::_msgId(b);
  });
  if (list.size() > ChatDb::kMaxPerConversation)
    list.erase(list.begin(), list.begin() + (list.size() - ChatDb::kMaxPerConversation));
}

bool writable(quint64 epoch) { return state().ready && epoch == state().epoch; }

}  // namespace

QString ChatDb::filePath() { return QDir(Prefs::dataDir()).filePath(QStringLiteral("chat_cache.db")); }

QString ChatDb::_key(qint64 conversationId) {
  return QStringLiteral("conv_") + QString::number(conversationId);
}

qint64 ChatDb::_msgId(const QJsonObject& message) { return _asInt(message.value(QStringLiteral("id"))); }

bool ChatDb::_ready() { return state().ready; }

quint64 ChatDb::epoch() { return state().epoch; }

QCoro::Task<void> ChatDb::init() {
  State& s = state();
  if (s.initRan) co_return;
  s.initRan = true;

  QDir().mkpath(Prefs::dataDir());
  bool ok = false;
  {
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConnection);
    database.setDatabaseName(filePath());
    if (database.open()) {
      QSqlQuery q(database);
      // One table per box; a file that is no database fails here.
      ok = q.exec(QStringLiteral("PRAGMA journal_mode=WAL")) &&
           q.exec(QStringLiteral(
               "CREATE TABLE IF NOT EXISTS chat_msgs (key TEXT PRIMARY KEY, value BLOB NOT NULL)")) &&
           q.exec(QStringLiteral("SELECT count(*) FROM chat_msgs"));
    }
    if (!ok) database.close();
  }
  if (!ok) QSqlDatabase::removeDatabase(kConnection);
  s.ready = ok;
}

void ChatDb::_closeForRestart() {
  State& s = state();
  if (s.ready) {
    {
      QSqlDatabase database = db();
      database.close();
    }
    QSqlDatabase::removeDatabase(kConnection);
  }
  s.ready = false;
  s.initRan = false;
}

QList<QJsonObject> ChatDb::messagesFor(qint64 conversationId) {
  if (!_ready()) return {};
  return readList(_key(conversationId));
}

void ChatDb::saveMessage(qint64 conversationId, const QJsonObject& message, quint64 epoch) {
  if (!writable(epoch)) return;
  const qint64 id = _msgId(message);
  if (id == 0) return;
  const QString key = _key(conversationId);
  QList<QJsonObject> list = readList(key);
  list.removeIf([id](const QJsonObject& m) { return _msgId(m) == id; });
  list << message;
  sortAndCap(list);
  writeList(key, list);
}

void ChatDb::saveMessages(qint64 conversationId, const QList<QJsonObject>& messages,
                          quint64 epoch) {
  if (!writable(epoch)) return;
  const QString key = _key(conversationId);
  QList<QJsonObject> list = readList(key);
  QHash<qint64, qsizetype> position;
  for (qsizetype i = 0; i < list.size(); ++i) position.insert(_msgId(list[i]), i);
  for (const QJsonObject& m : messages) {
    const qint64 id = _msgId(m);
    if (id == 0) continue;
    const auto it = position.constFind(id);
    if (it == position.constEnd()) {
      position.insert(id, list.size());
      list << m;
    } else {
      list[it.value()] = m;
    }
  }
  sortAndCap(list);
  writeList(key, list);
}

void ChatDb::deleteMessage(qint64 conversationId, qint64 messageId) {
  if (!_ready()) return;
  const QString key = _key(conversationId);
  QList<QJsonObject> list = readList(key);
  list.removeIf([messageId](const QJsonObject& m) { return _msgId(m) == messageId; });
  writeList(key, list);
}

void ChatDb::clearConversation(qint64 conversationId) {
  if (!_ready()) return;
  removeKey(_key(conversationId));
}

QCoro::Task<void> ChatDb::clearAll() {
  // Raised even while closed: writes that began before this clear are stale.
  ++state().epoch;
  if (!_ready()) co_return;
  QSqlQuery q(db());
  q.exec(QStringLiteral("DELETE FROM chat_msgs"));
}

}  // namespace zr
