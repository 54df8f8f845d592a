// The local message cache: per conversation the 500 newest messages, sorted
// by id from the oldest, kept in an SQLite file beside the preferences (the
// box "chat_msgs", one row per message keyed by conversation and message id,
// so saving a message writes that row only; a file from the earlier layout of
// one list per conversation under "conv_<id>" is moved into rows at open).
//
// The cache is a convenience: when it cannot be opened every operation does
// nothing and reads give empty lists. No operation throws.
//
// Epoch: clearAll (run at logout) raises it. A caller that loads messages
// reads `epoch()` when its load starts and passes that value with its writes;
// a write whose epoch is no longer current does nothing, so a load still
// running at logout can't refill the cache with the previous user's messages.
#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace zr {

class ChatDb {
 public:
  struct Testing;  // the access tests have, defined under tests/support/testing
  friend struct Testing;
  static constexpr int kMaxPerConversation = 500;
  static const QString kBox;  // "chat_msgs"

  // Opens the store once per process (later calls do nothing, also after a
  // failed first run).
  static QCoro::Task<void> init();
 private:
  // Whether the store is open.
  static bool _ready();

 public:
  static quint64 epoch();

  // The cached messages of a conversation, oldest first (copies).
  static QList<QJsonObject> messagesFor(qint64 conversationId);
  // Adds or replaces one message (by its id; a message without a usable id
  // is not cached).
  static void saveMessage(qint64 conversationId, const QJsonObject& message, quint64 epoch);
  // Merges a fetched page: fetched copies replace cached ones, and within the
  // page a later duplicate replaces an earlier one.
  static void saveMessages(qint64 conversationId, const QList<QJsonObject>& messages,
                           quint64 epoch);
  static void deleteMessage(qint64 conversationId, qint64 messageId);
  static void clearConversation(qint64 conversationId);
  // Empties the box and raises the epoch. The deleted rows are zeroed and
  // the write-ahead log emptied: no cleared message stays in any file.
  static QCoro::Task<void> clearAll();

 private:
  // "conv_<id>": the key of a conversation's list in the earlier layout.
  static QString _key(qint64 conversationId);

 public:
  // The lenient id of a message map; 0 means no id.
  static qint64 msgId(const QJsonObject& message);
  // The cache file.
  static QString filePath();
 private:
  // Closes the store and lets init() run again (tests simulate a restart).
  static void _closeForRestart();
};

}  // namespace zr
