// The message cache on a real SQLite file in a temporary folder: the cap,
// the order, lenient ids, merging pages, restarts, clearing at logout and a
// cache that cannot be opened.
#include "services/chat/chat_db.h"
#include "session_fixture.h"
#include "test_util.h"
#include "testing/chat_db_testing.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

using namespace zr;
using namespace zr::test;

namespace {

QJsonObject msg(const QJsonValue& id, const QString& content = QStringLiteral("m")) {
  QJsonObject m{{"content", content}, {"msg_type", "text"}};
  if (!id.isUndefined()) m.insert("id", id);
  return m;
}

QList<QJsonObject> range(int from, int to) {
  QList<QJsonObject> out;
  for (int i = from; i <= to; ++i) out << msg(i);
  return out;
}

QList<qint64> ids(const QList<QJsonObject>& list) {
  QList<qint64> out;
  for (const auto& m : list) out << ChatDb::msgId(m);
  return out;
}

// Runs statements on the cache file through a connection of its own.
void execRaw(const QStringList& statements) {
  {
    QSqlDatabase raw = QSqlDatabase::addDatabase("QSQLITE", "raw");
    raw.setDatabaseName(ChatDb::filePath());
    QVERIFY(raw.open());
    QSqlQuery q(raw);
    for (const QString& statement : statements) QVERIFY2(q.exec(statement), qPrintable(statement));
    raw.close();
  }
  QSqlDatabase::removeDatabase("raw");
}

// What the triggers installed by logWrites recorded, oldest first.
QStringList loggedWrites() {
  QStringList out;
  {
    QSqlDatabase raw = QSqlDatabase::addDatabase("QSQLITE", "raw");
    raw.setDatabaseName(ChatDb::filePath());
    if (raw.open()) {
      QSqlQuery q(raw);
      q.exec("SELECT what FROM write_log ORDER BY rowid");
      while (q.next()) out << q.value(0).toString();
    }
    raw.close();
  }
  QSqlDatabase::removeDatabase("raw");
  return out;
}

// Records every row the cache inserts, updates or deletes.
void logWrites() {
  execRaw({"CREATE TABLE write_log (what TEXT)",
           "CREATE TRIGGER log_insert AFTER INSERT ON chat_msgs BEGIN INSERT INTO write_log "
           "VALUES ('insert ' || new.conv || '/' || new.id); END",
           "CREATE TRIGGER log_update AFTER UPDATE ON chat_msgs BEGIN INSERT INTO write_log "
           "VALUES ('update ' || new.conv || '/' || new.id); END",
           "CREATE TRIGGER log_delete AFTER DELETE ON chat_msgs BEGIN INSERT INTO write_log "
           "VALUES ('delete ' || old.conv || '/' || old.id); END"});
}

}  // namespace

class TestChatDb : public QObject {
  Q_OBJECT

  std::unique_ptr<TempDataDir> data;

 private slots:
  void init() {
    data = std::make_unique<TempDataDir>();
    ChatDb::Testing::closeForRestart();
    await(ChatDb::init());
    QVERIFY(ChatDb::Testing::ready());
  }
  void cleanup() {
    ChatDb::Testing::closeForRestart();
    data.reset();
  }

  void capKeepsTheNewest_data() {
    QTest::addColumn<int>("cachedFrom");
    QTest::addColumn<int>("cachedTo");
    QTest::addColumn<QList<int>>("added");
    QTest::addColumn<bool>("asPage");
    QTest::addColumn<qint64>("first");
    QTest::addColumn<qint64>("last");
    QTest::newRow("newer message drops the oldest") << 1 << 500 << QList<int>{501} << false
                                                    << qint64(2) << qint64(501);
    QTest::newRow("older than all is dropped again") << 101 << 600 << QList<int>{50} << false
                                                     << qint64(101) << qint64(600);
    QTest::newRow("page past the cap") << 1 << 499 << QList<int>{500, 700, 600} << true
                                       << qint64(3) << qint64(700);
  }
  void capKeepsTheNewest() {
    QFETCH(int, cachedFrom);
    QFETCH(int, cachedTo);
    QFETCH(QList<int>, added);
    QFETCH(bool, asPage);
    QFETCH(qint64, first);
    QFETCH(qint64, last);
    ChatDb::saveMessages(9, range(cachedFrom, cachedTo), ChatDb::epoch());
    QList<QJsonObject> extra;
    for (int id : added) extra << msg(id);
    if (asPage)
      ChatDb::saveMessages(9, extra, ChatDb::epoch());
    else
      for (const auto& m : extra) ChatDb::saveMessage(9, m, ChatDb::epoch());

    const QList<qint64> stored = ids(ChatDb::messagesFor(9));
    QCOMPARE(stored.size(), ChatDb::kMaxPerConversation);
    QCOMPARE(stored.first(), first);
    QCOMPARE(stored.last(), last);
    QVERIFY(std::is_sorted(stored.begin(), stored.end()));
  }

  // Ids are read leniently; a message without a usable id is not cached.
  void sortedByLenientId() {
    const QList<QJsonObject> page{msg(5), msg("17"), msg(12.9), msg("abc"), msg(QJsonValue()),
                                  msg(0), msg(3), msg(QJsonValue::Null)};
    ChatDb::saveMessages(1, page, ChatDb::epoch());
    ChatDb::saveMessage(1, msg("letters"), ChatDb::epoch());
    ChatDb::saveMessage(1, msg(QJsonValue()), ChatDb::epoch());

    const auto stored = ChatDb::messagesFor(1);
    QCOMPARE(ids(stored), (QList<qint64>{3, 5, 12, 17}));
    QCOMPARE(stored[3].value("id"), QJsonValue("17"));  // kept as given
  }

  void sameIdKeepsTheLaterCopy() {
    ChatDb::saveMessage(2, msg(7, "first"), ChatDb::epoch());
    ChatDb::saveMessage(2, msg(8, "other"), ChatDb::epoch());
    ChatDb::saveMessage(2, msg(7, "second"), ChatDb::epoch());
    const auto stored = ChatDb::messagesFor(2);
    QCOMPARE(ids(stored), (QList<qint64>{7, 8}));
    QCOMPARE(stored[0].value("content").toString(), QString("second"));
  }

  // A fetched page replaces what overlaps, adds the rest, and within the page
  // a later duplicate wins.
  void pageMergesIntoTheCache() {
    ChatDb::saveMessages(3, {msg(1, "old"), msg(3, "old"), msg(5, "old")}, ChatDb::epoch());
    ChatDb::saveMessages(3, {msg(6, "new"), msg(3, "new"), msg(2, "new"), msg("3", "newer")},
                         ChatDb::epoch());
    const auto stored = ChatDb::messagesFor(3);
    QCOMPARE(ids(stored), (QList<qint64>{1, 2, 3, 5, 6}));
    QStringList contents;
    for (const auto& m : stored) contents << m.value("content").toString();
    QCOMPARE(contents, (QStringList{"old", "new", "newer", "old", "new"}));
  }

  void deleteAndClearConversation() {
    ChatDb::saveMessages(42, range(1, 3), ChatDb::epoch());
    ChatDb::saveMessages(43, range(1, 2), ChatDb::epoch());
    ChatDb::deleteMessage(42, 99);
    QCOMPARE(ids(ChatDb::messagesFor(42)), (QList<qint64>{1, 2, 3}));
    ChatDb::deleteMessage(42, 2);
    QCOMPARE(ids(ChatDb::messagesFor(42)), (QList<qint64>{1, 3}));
    ChatDb::clearConversation(42);
    QVERIFY(ChatDb::messagesFor(42).isEmpty());
    QCOMPARE(ids(ChatDb::messagesFor(43)), (QList<qint64>{1, 2}));
  }

  void survivesRestart() {
    ChatDb::saveMessages(1, range(1, 3), ChatDb::epoch());
    ChatDb::saveMessage(2, msg(10, "héllo 你好"), ChatDb::epoch());
    ChatDb::Testing::closeForRestart();
    QVERIFY(ChatDb::messagesFor(1).isEmpty());  // closed

    QFile file(ChatDb::filePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.read(16), QByteArray("SQLite format 3\0", 16));
    file.close();

    await(ChatDb::init());
    QVERIFY(ChatDb::Testing::ready());
    QCOMPARE(ids(ChatDb::messagesFor(1)), (QList<qint64>{1, 2, 3}));
    QCOMPARE(ChatDb::messagesFor(2).value(0).value("content").toString(), QString("héllo 你好"));
  }

  // Logout empties the cache, and a load that started before it can't
  // write its page back afterwards.
  void clearAllEmptiesAndDropsEarlierWrites() {
    ChatDb::saveMessages(1, range(1, 5), ChatDb::epoch());
    ChatDb::saveMessages(2, range(1, 5), ChatDb::epoch());
    const quint64 loadStarted = ChatDb::epoch();

    await(ChatDb::clearAll());

    QVERIFY(ChatDb::messagesFor(1).isEmpty());
    QVERIFY(ChatDb::messagesFor(2).isEmpty());
    ChatDb::saveMessages(1, range(6, 8), loadStarted);
    ChatDb::saveMessage(1, msg(9), loadStarted);
    QVERIFY(ChatDb::messagesFor(1).isEmpty());

    ChatDb::saveMessage(1, msg(20), ChatDb::epoch());
    QCOMPARE(ids(ChatDb::messagesFor(1)), QList<qint64>{20});
  }

  // Saving a message into a full conversation writes that message's row
  // (and drops the oldest past the cap), not the other 499.
  void saveMessageWritesOnlyItsRow() {
    ChatDb::saveMessages(9, range(1, 500), ChatDb::epoch());
    ChatDb::saveMessages(10, range(1, 3), ChatDb::epoch());
    logWrites();

    ChatDb::saveMessage(9, msg(250, "edited"), ChatDb::epoch());
    QCOMPARE(loggedWrites(), QStringList{"update 9/250"});

    ChatDb::saveMessage(9, msg(501, "live"), ChatDb::epoch());
    QCOMPARE(loggedWrites(), (QStringList{"update 9/250", "insert 9/501", "delete 9/1"}));

    const auto stored = ChatDb::messagesFor(9);
    QCOMPARE(stored.size(), ChatDb::kMaxPerConversation);
    QCOMPARE(ChatDb::msgId(stored.first()), qint64(2));
    QCOMPARE(stored.last().value("content").toString(), QString("live"));
    QCOMPARE(stored[248].value("content").toString(), QString("edited"));  // id 250
    QCOMPARE(ids(ChatDb::messagesFor(10)), (QList<qint64>{1, 2, 3}));
  }

  // A file of the earlier layout (one JSON list per conversation) is moved
  // into rows when the cache opens: a stored value that is not a list reads
  // as empty, items that are not maps or have no id are skipped, the rest
  // read in id order, and later writes add to them.
  void earlierListsAreMovedLeniently_data() {
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QList<qint64>>("read");
    QTest::newRow("an object") << QByteArray(R"({"id":1})") << QList<qint64>{};
    QTest::newRow("not JSON") << QByteArray("garbage") << QList<qint64>{};
    QTest::newRow("mixed items") << QByteArray(R"([1,"x",{"id":4},null,{"id":2},{"c":1}])")
                                 << QList<qint64>{2, 4};
  }
  void earlierListsAreMovedLeniently() {
    QFETCH(QByteArray, raw);
    QFETCH(QList<qint64>, read);
    ChatDb::Testing::closeForRestart();
    QFile::remove(ChatDb::filePath());
    const QString value = QString::fromUtf8(raw).replace("'", "''");
    execRaw({"CREATE TABLE chat_msgs (key TEXT PRIMARY KEY, value BLOB NOT NULL)",
             QString("INSERT INTO chat_msgs VALUES ('%1', '%2')").arg(ChatDb::Testing::key(5), value),
             QString("INSERT INTO chat_msgs VALUES ('%1', '[{\"id\":7,\"content\":\"kept\"}]')")
                 .arg(ChatDb::Testing::key(6))});
    await(ChatDb::init());
    QVERIFY(ChatDb::Testing::ready());

    QCOMPARE(ids(ChatDb::messagesFor(5)), read);
    QCOMPARE(ChatDb::messagesFor(6).value(0).value("content").toString(), QString("kept"));
    ChatDb::saveMessage(5, msg(3), ChatDb::epoch());
    QList<qint64> expected = read;
    expected << 3;
    std::sort(expected.begin(), expected.end());
    QCOMPARE(ids(ChatDb::messagesFor(5)), expected);
  }

  // A cache file that can't be opened leaves the cache closed for the rest
  // of the process; every operation quietly does nothing.
  void unopenableCacheStaysClosed_data() {
    QTest::addColumn<QString>("obstacle");
    QTest::newRow("a folder in the way") << "folder";
    QTest::newRow("not a database") << "garbage";
  }
  void unopenableCacheStaysClosed() {
    QFETCH(QString, obstacle);
    ChatDb::Testing::closeForRestart();
    QFile::remove(ChatDb::filePath());
    if (obstacle == "folder") {
      QVERIFY(QDir().mkpath(ChatDb::filePath()));
    } else {
      QFile f(ChatDb::filePath());
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(QByteArray(4096, 'x'));
    }

    await(ChatDb::init());  // completes normally
    QVERIFY(!ChatDb::Testing::ready());
    ChatDb::saveMessage(1, msg(1), ChatDb::epoch());
    ChatDb::saveMessages(1, range(1, 3), ChatDb::epoch());
    ChatDb::deleteMessage(1, 1);
    ChatDb::clearConversation(1);
    await(ChatDb::clearAll());
    QVERIFY(ChatDb::messagesFor(1).isEmpty());

    // No second try in the same process, even once the file could be opened.
    if (obstacle == "folder")
      QDir(ChatDb::filePath()).removeRecursively();
    else
      QFile::remove(ChatDb::filePath());
    await(ChatDb::init());
    QVERIFY(!ChatDb::Testing::ready());
    ChatDb::saveMessage(1, msg(1), ChatDb::epoch());
    QVERIFY(ChatDb::messagesFor(1).isEmpty());
  }
};

QTEST_MAIN(TestChatDb)
#include "test_chat_db.moc"
