// The chat models, read from the back-end's JSON (REST answers, "message"
// events and the local cache all share one message shape). Every reader is
// lenient: a missing or wrongly typed value gives its default and nothing
// throws, except BlockedUser, which is strict.
#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMetaType>
#include <QString>

#include <optional>

namespace zr {

// Lenient whole number: an integer as is, a real number truncated towards
// zero, anything else turned into text and parsed as a decimal whole number;
// failing that (or null), 0.
qint64 _asInt(const QJsonValue& value);

// A server time: a text without a zone is UTC; an offset is converted to
// UTC; empty or unparsable gives none.
std::optional<QDateTime> parseServerTime(const QJsonValue& value);

struct ReplyRef {
  qint64 id = 0;
  QString senderName;
  QString content;

  static ReplyRef fromJson(const QJsonObject& json);
};

struct Reaction {
  QString emoji;
  qint64 count = 0;
  bool mine = false;

  static Reaction fromJson(const QJsonObject& json);
  // Not a list: empty; items that are not objects are skipped.
  static QList<Reaction> parseList(const QJsonValue& value);
};

struct ChatMessage {
  qint64 id = 0;
  qint64 senderId = 0;
  QString senderName;
  std::optional<QString> senderAvatar;
  QString content;
  QString msgType = QStringLiteral("text");
  std::optional<QString> fileUrl;
  std::optional<qint64> duration;
  std::optional<ReplyRef> replyTo;
  std::optional<QDateTime> createdAt;
  QList<Reaction> reactions;

  static ChatMessage fromJson(const QJsonObject& json);
  // The message in the server's shape, as the cache keeps it (the sender's
  // avatar is not kept).
  QJsonObject toMap() const;
  ChatMessage copyWith(const QList<Reaction>& newReactions) const;

  // The file's address below the back-end: none without a file path, or when
  // the path does not start with one "/" or the joined address would leave
  // the back-end's scheme, host or port.
  std::optional<QString> mediaUrl() const;
  // Not a text message and a file path is set.
  bool isMedia() const;
};

struct LastMessage {
  qint64 id = 0;
  QString content;
  QString senderName;
  QString msgType = QStringLiteral("text");
  std::optional<QDateTime> createdAt;
  bool isMine = false;
  std::optional<bool> read;  // none: no read state

  static LastMessage fromJson(const QJsonObject& json);
  // A copy marked read.
  LastMessage copyWith() const;
  // The content, or a fixed tag for images, videos and voice messages.
  QString previewText() const;
};

struct ChatUser {
  qint64 id = 0;
  QString username;
  std::optional<QString> nickname;
  std::optional<QString> avatarUrl;
  QString relation = QStringLiteral("none");

  static ChatUser fromJson(const QJsonObject& json);
  QString displayName() const;
};

struct GroupMember {
  qint64 id = 0;
  QString username;
  std::optional<QString> nickname;
  std::optional<QString> avatarUrl;
  QString role = QStringLiteral("member");

  static GroupMember fromJson(const QJsonObject& json);
  QString displayName() const;
  bool isOwner() const { return role == QLatin1String("owner"); }
};

// Strict: fromJson throws DecodeException on any value of the wrong type.
struct BlockedUser {
  qint64 userId = 0;
  QString username;
  std::optional<QString> nickname;

  static BlockedUser fromJson(const QJsonValue& json);
  QString displayName() const;
};

// The values Conversation::copyWith may replace; unset ones are kept.
struct ConversationChanges {
  std::optional<LastMessage> lastMessage{};
  std::optional<qint64> memberCount{};
  std::optional<bool> muted{};
  std::optional<QString> name{};
  std::optional<bool> pinned{};
  std::optional<qint64> unreadCount{};
};

struct Conversation {
  qint64 id = 0;
  QString type = QStringLiteral("direct");
  QString name;
  qint64 memberCount = 0;
  std::optional<ChatUser> otherUser;
  std::optional<LastMessage> lastMessage;
  qint64 unreadCount = 0;
  bool pinned = false;
  bool muted = false;
  std::optional<QString> announcement;
  QString joinMode = QStringLiteral("open");
  bool muteAll = false;
  std::optional<qint64> ownerId;

  static Conversation fromJson(const QJsonObject& json);
  bool isGroup() const { return type == QLatin1String("group"); }
  QString displayName() const;
  Conversation copyWith(const ConversationChanges& changes) const;
};

// One entry of the call history.
struct CallRecord {
  QString direction = QStringLiteral("in");  // "out": made by this user
  qint64 peerId = 0;
  QString peerName;
  QString status;
  std::optional<QDateTime> created;  // local time
  qint64 durationSec = 0;

  // Lenient, except that a "peer" present but not an object throws
  // DecodeException (it fails the whole list).
  static CallRecord fromJson(const QJsonObject& json);
  bool isOutgoing() const { return direction == QLatin1String("out"); }
  bool isMissed() const;
};

// Joins a back-end path ("/x/y") to the back-end base URL; none when the path
// is not a single-slash path or the result leaves the back-end.
std::optional<QString> backendFileUrl(const QString& path);

}  // namespace zr

// A conversation travels as a screen argument (Routes::build).
Q_DECLARE_METATYPE(zr::Conversation)
