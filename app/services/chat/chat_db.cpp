#include "services/chat/chat_db.h"

#include "core/prefs.h"
#include "core/private_files.h"
#include "services/chat/chat_api.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <QSet>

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

// One row per message: (conversation, message id) -> the message as JSON.
const QString kCreateTable = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS chat_msgs (conv INTEGER NOT NULL, id INTEGER NOT NULL, "
    "value BLOB NOT NULL, PRIMARY KEY (conv, id)) WITHOUT ROWID");

// Adds or replaces one row (an upsert: the row is updated in place).
bool upsert(qint64 conv, const QJsonObject& message) {
  QSqlQuery q(db());
  q.prepare(QStringLiteral(
      "INSERT INTO chat_msgs (conv, id, value) VALUES (?, ?, ?) "
      "ON CONFLICT (conv, id) DO UPDATE SET value = excluded.value"));
  q.addBindValue(conv);
  q.addBindValue(ChatDb::msgId(message));
  q.addBindValue(QJsonDocument(message).toJson(QJsonDocument::Compact));
  return exec(q);
}

// Drops all but the newest kMaxPerConversation rows of a conversation.
void cap(qint64 conv) {
  QSqlQuery q(db());
  q.prepare(QStringLiteral(
      "DELETE FROM chat_msgs WHERE conv = ? AND id <= (SELECT id FROM chat_msgs "
      "WHERE conv = ? ORDER BY id DESC LIMIT 1 OFFSET ?)"));
  q.addBindValue(conv);
  q.addBindValue(conv);
  q.addBindValue(ChatDb::kMaxPerConversation);
  exec(q);
}

// The maps of a stored list value, skipping items that are not maps.
QList<QJsonObject> parseList(const QByteArray& value) {
  QList<QJsonObject> out;
  const QJsonDocument doc = QJsonDocument::fromJson(value);
  for (const QJsonValue& item : doc.array())
    if (item.isObject()) out << item.toObject();
  return out;
}

// Earlier files kept one JSON list per conversation under "conv_<id>" in a
// (key, value) table. Moves those lists into rows once, at open; returns
// false when the old table can't be read (the caller then starts empty).
bool migrateListTable(QSqlDatabase& database) {
  QSqlQuery q(database);
  if (!q.exec(QStringLiteral("SELECT 1 FROM pragma_table_info('chat_msgs') WHERE name = 'key'")))
    return false;
  if (!q.next()) return true;  // already one row per message (or no table yet)
  q.finish();
  const QString prefix = QStringLiteral("conv_");
  bool ok = database.transaction() &&
            q.exec(QStringLiteral("ALTER TABLE chat_msgs RENAME TO chat_msgs_lists")) &&
            q.exec(kCreateTable) && q.exec(QStringLiteral("SELECT key, value FROM chat_msgs_lists"));
  QSet<qint64> convs;
  while (ok && q.next()) {
    const QString key = q.value(0).toString();
    bool isNumber = false;
    const qint64 conv = key.startsWith(prefix) ? key.mid(prefix.size()).toLongLong(&isNumber) : 0;
    if (!isNumber) continue;
    convs.insert(conv);
    for (const QJsonObject& m : parseList(q.value(1).toByteArray()))
      if (ChatDb::msgId(m) != 0) ok = ok && upsert(conv, m);
  }
  q.finish();
  for (qint64 conv : std::as_const(convs)) cap(conv);
  ok = ok && q.exec(QStringLiteral("DROP TABLE chat_msgs_lists")) && database.commit();
  if (!ok) database.rollback();
  return ok;
}

// Writes the rows of the messages with an id, in order (a later duplicate
// wins), then the cap, in one transaction: a failed write leaves what was
// stored before.
void store(qint64 conv, const QList<QJsonObject>& messages) {
  QSqlDatabase database = db();
  bool ok = database.transaction();
  for (const QJsonObject& m : messages)
    if (ok && ChatDb::msgId(m) != 0) ok = upsert(conv, m);
  if (ok) cap(conv);
  if (!(ok && database.commit())) database.rollback();
}

bool writable(quint64 epoch) { return state().ready && epoch == state().epoch; }

}  // namespace

QString ChatDb::filePath() { return QDir(Prefs::dataDir()).filePath(QStringLiteral("chat_cache.db")); }

QString ChatDb::_key(qint64 conversationId) {
  return QStringLiteral("conv_") + QString::number(conversationId);
}

qint64 ChatDb::msgId(const QJsonObject& message) { return _asInt(message.value(QStringLiteral("id"))); }

bool ChatDb::_ready() { return state().ready; }

quint64 ChatDb::epoch() { return state().epoch; }

QCoro::Task<void> ChatDb::init() {
  State& s = state();
  if (s.initRan) co_return;
  s.initRan = true;

  // The log and its index, made beside the file later, take its mode.
  PrivateFiles::prepareFile(filePath());
  bool ok = false;
  {
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConnection);
    database.setDatabaseName(filePath());
    if (database.open()) {
      QSqlQuery q(database);
      // One table per box; a file that is no database fails here. An old
      // layout that can't be moved over is dropped: the cache refills itself.
      // So it needs no file sync at every commit: with the write-ahead log,
      // NORMAL keeps the file consistent and syncs only at checkpoints.
      // Deleted rows are overwritten with zeros, so what a logout clears
      // can't be read back from the file's free pages.
      ok = q.exec(QStringLiteral("PRAGMA synchronous=NORMAL")) &&
           q.exec(QStringLiteral("PRAGMA secure_delete=ON")) &&
           q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
      q.finish();  // an unfinished read would lock the tables the move drops
      if (ok && !migrateListTable(database))
        ok = q.exec(QStringLiteral("DROP TABLE IF EXISTS chat_msgs_lists")) &&
             q.exec(QStringLiteral("DROP TABLE IF EXISTS chat_msgs"));
      ok = ok && q.exec(kCreateTable) && q.exec(QStringLiteral("SELECT count(*) FROM chat_msgs"));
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
  QList<QJsonObject> out;
  if (!_ready()) return out;
  QSqlQuery q(db());
  q.setForwardOnly(true);
  q.prepare(QStringLiteral("SELECT value FROM chat_msgs WHERE conv = ? ORDER BY id"));
  q.addBindValue(conversationId);
  if (!exec(q)) return out;
  while (q.next()) {
    const QJsonDocument doc = QJsonDocument::fromJson(q.value(0).toByteArray());
    if (doc.isObject()) out << doc.object();
  }
  return out;
}

void ChatDb::saveMessage(qint64 conversationId, const QJsonObject& message, quint64 epoch) {
  if (!writable(epoch) || msgId(message) == 0) return;
  store(conversationId, {message});
}

void ChatDb::saveMessages(qint64 conversationId, const QList<QJsonObject>& messages,
                          quint64 epoch) {
  if (!writable(epoch)) return;
  store(conversationId, messages);
}

void ChatDb::deleteMessage(qint64 conversationId, qint64 messageId) {
  if (!_ready()) return;
  QSqlQuery q(db());
  q.prepare(QStringLiteral("DELETE FROM chat_msgs WHERE conv = ? AND id = ?"));
  q.addBindValue(conversationId);
  q.addBindValue(messageId);
  exec(q);
}

void ChatDb::clearConversation(qint64 conversationId) {
  if (!_ready()) return;
  QSqlQuery q(db());
  q.prepare(QStringLiteral("DELETE FROM chat_msgs WHERE conv = ?"));
  q.addBindValue(conversationId);
  exec(q);
}

QCoro::Task<void> ChatDb::clearAll() {
  // Raised even while closed: writes that began before this clear are stale.
  ++state().epoch;
  if (!_ready()) co_return;
  QSqlQuery q(db());
  q.exec(QStringLiteral("DELETE FROM chat_msgs"));
  // The write-ahead log still holds the pages as they were before: copy the
  // zeroed pages into the database and empty the log, so no message of the
  // user who left stays in any file of the cache.
  q.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
}

}  // namespace zr
