/*
 * Turns the back-end's chat JSON into plain value structs, and a message back into JSON for the
 * cache. The lenient readers pull each key through small helpers that map null, missing or
 * mistyped values to a default, and a parent builds its children by calling their fromJson: a
 * conversation reads its other user and last message, a message its quoted reply and reactions. A
 * blocked user and the peer of a call record throw DecodeException instead. The structs keep no
 * link to the JSON they came from. File addresses depend on the base URL in Settings at the time
 * of the call.
 */
#include "services/chat/chat_models.h"

#include "core/json_number.h"

#include "core/settings.h"
#include "services/net/api.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QTimeZone>
#include <QUrl>

#include <cmath>

namespace zr {

namespace {

// QJsonObject::value gives undefined for a key that is not there, so a null and a missing key are
// treated alike.
bool absent(const QJsonValue& v) { return v.isNull() || v.isUndefined(); }

// Text with default: the value turned into text; null or missing gives the default.
QString textOr(const QJsonValue& v, const QString& fallback = {}) {
  // Only null or missing selects the fallback. An empty msg_type is a value of its own and does
  // not pick up the "text" default.
  return absent(v) ? fallback : jsonValueText(v);
}

// Text where empty (or null) means none.
std::optional<QString> textOrNone(const QJsonValue& v) {
  if (absent(v)) return std::nullopt;
  const QString t = jsonValueText(v);
  if (t.isEmpty()) return std::nullopt;
  return t;
}

// Nothing is converted: 1 and "true" both read as false, and only a JSON true counts.
bool flag(const QJsonValue& v) { return v.isBool() && v.toBool(); }

// The test for an empty nickname matters for BlockedUser, whose reader keeps an empty nickname as
// it came; ChatUser and GroupMember have already turned it into none through textOrNone.
QString nicknameOrUser(const std::optional<QString>& nickname, const QString& username) {
  return nickname && !nickname->isEmpty() ? *nickname : username;
}

[[noreturn]] void strictFail(const char* what) {
  throw DecodeException(QStringLiteral("blocked user: %1").arg(QLatin1String(what)));
}

}  // namespace

// Numbers and strings differ: 12.7 gives 12, but "12.7" gives 0 because toLongLong accepts no
// fraction, while " 42 " gives 42 after the trim. Booleans, arrays, objects and null give 0, so a
// caller that must tell missing from zero tests absent() first, as duration and owner_id do.
qint64 _asInt(const QJsonValue& value) {
  switch (value.type()) {
    case QJsonValue::Double:
      // Not finite or outside qint64: missing.
      return truncToInt64(value.toDouble()).value_or(0);
    case QJsonValue::String: {
      bool ok = false;
      const qint64 v = value.toString().trimmed().toLongLong(&ok, 10);
      return ok ? v : 0;
    }
    default:
      return 0;
  }
}

// Example: "2024-01-02 10:20:30+0530" already has an offset, so no Z is added; the space becomes
// T, the offset becomes +05:30, and the result is 04:50:30 UTC. "2024-01-02 10:20:30" gets a Z and
// keeps its clock fields.
std::optional<QDateTime> parseServerTime(const QJsonValue& value) {
  QString text = absent(value) ? QString() : jsonValueText(value);
  if (text.isEmpty()) return std::nullopt;
  // Anchored at the end and needing four digits after the sign, so the dashes of a date do not
  // pass for an offset: "2024-01-02" does not match, gets a Z, and is turned away below for having
  // no T.
  static const QRegularExpression zone(QStringLiteral("[+-]\\d{2}:?\\d{2}$"));
  static const QRegularExpression bareOffset(QStringLiteral("([+-]\\d{2})(\\d{2})$"));
  if (!text.endsWith(QLatin1Char('Z')) && !zone.match(text).hasMatch())
    text += QLatin1Char('Z');
  // A space may stand for the "T" between date and time.
  if (text.size() > 10 && text.at(10) == QLatin1Char(' ')) text[10] = QLatin1Char('T');
  // "+0530" -> "+05:30" (only after a time, not the date's own dashes).
  if (text.size() > 16 && text.indexOf(QLatin1Char('T')) > 0) {
    const int t = text.indexOf(QLatin1Char('T'));
    QString tail = text.mid(t);
    tail.replace(bareOffset, QStringLiteral("\\1:\\2"));
    text = text.left(t) + tail;
  }
  if (text.indexOf(QLatin1Char('T')) < 0) return std::nullopt;  // a date and a time
  const QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!parsed.isValid()) return std::nullopt;
  return parsed.toUTC();
}

std::optional<QString> backendFileUrl(const QString& path) {
  if (!path.startsWith(QLatin1Char('/'))) return std::nullopt;
  // A URL parser can read what follows two slashes as a host name, and some take a backslash for a
  // slash, so both forms are turned away before the join.
  if (path.startsWith(QLatin1String("//")) || path.startsWith(QLatin1String("/\\")))
    return std::nullopt;
  QString base = Settings::backendBaseUrl();
  while (base.endsWith(QLatin1Char('/'))) base.chop(1);
  const QUrl baseUrl(base);
  const QString joined = base + path;
  // In strict mode a raw space makes the address invalid instead of being encoded quietly, so
  // paths must arrive percent-encoded.
  const QUrl url(joined, QUrl::StrictMode);
  if (!url.isValid() || !baseUrl.isValid()) return std::nullopt;
  // The joined text is parsed as a whole and compared with the base. User info is refused
  // outright, so a base URL that contains a user name gives none for every path.
  if (url.scheme() != baseUrl.scheme() || url.host() != baseUrl.host() ||
      url.port() != baseUrl.port() || !url.userInfo().isEmpty())
    return std::nullopt;
  return joined;
}

ReplyRef ReplyRef::fromJson(const QJsonObject& json) {
  ReplyRef r;
  r.id = _asInt(json.value(QStringLiteral("id")));
  r.senderName = textOr(json.value(QStringLiteral("sender_name")));
  r.content = textOr(json.value(QStringLiteral("content")));
  return r;
}

Reaction Reaction::fromJson(const QJsonObject& json) {
  Reaction r;
  r.emoji = textOr(json.value(QStringLiteral("emoji")));
  r.count = _asInt(json.value(QStringLiteral("count")));
  r.mine = flag(json.value(QStringLiteral("mine")));
  return r;
}

QList<Reaction> Reaction::parseList(const QJsonValue& value) {
  QList<Reaction> out;
  if (!value.isArray()) return out;
  for (const QJsonValue& item : value.toArray())
    if (item.isObject()) out << fromJson(item.toObject());
  return out;
}

ChatMessage ChatMessage::fromJson(const QJsonObject& json) {
  ChatMessage m;
  m.id = _asInt(json.value(QStringLiteral("id")));
  // toObject() on a missing or mistyped sender gives an empty object, so the id becomes 0 and the
  // name empty, and the rest of the message is still read.
  const QJsonObject sender = json.value(QStringLiteral("sender")).toObject();
  m.senderId = _asInt(sender.value(QStringLiteral("id")));
  const QJsonValue nick = sender.value(QStringLiteral("nickname"));
  // A member without a nickname (null or empty) goes by the user name.
  const QString nickText = absent(nick) ? QString() : jsonValueText(nick);
  m.senderName = nickText.isEmpty() ? textOr(sender.value(QStringLiteral("username"))) : nickText;
  m.senderAvatar = textOrNone(sender.value(QStringLiteral("avatar_url")));
  m.content = textOr(json.value(QStringLiteral("content")));
  m.msgType = textOr(json.value(QStringLiteral("msg_type")), QStringLiteral("text"));
  const QJsonValue file = json.value(QStringLiteral("file_url"));
  // Set even when the text is empty, unlike the avatar above, which becomes none.
  if (!absent(file)) m.fileUrl = jsonValueText(file);
  const QJsonValue duration = json.value(QStringLiteral("duration"));
  // Missing and zero stay apart: null leaves the duration unset, while a value that cannot be read
  // as a whole number becomes 0.
  if (!absent(duration)) m.duration = _asInt(duration);
  const QJsonValue reply = json.value(QStringLiteral("reply_to"));
  if (reply.isObject()) m.replyTo = ReplyRef::fromJson(reply.toObject());
  m.createdAt = parseServerTime(json.value(QStringLiteral("created_at")));
  m.reactions = Reaction::parseList(json.value(QStringLiteral("reactions")));
  return m;
}

// The shown name is written as username with no nickname, so fromJson falls through to it:
// nickname "Bo" of user "bob1" is stored as username "Bo" and comes back as senderName "Bo".
QJsonObject ChatMessage::toMap() const {
  QJsonObject out;
  out.insert(QStringLiteral("id"), id);
  out.insert(QStringLiteral("sender"),
             QJsonObject{{QStringLiteral("id"), senderId}, {QStringLiteral("username"), senderName}});
  out.insert(QStringLiteral("content"), content);
  out.insert(QStringLiteral("msg_type"), msgType);
  // Unset optionals are left out, not written as 0 or an empty text, so that they come back unset.
  if (fileUrl) out.insert(QStringLiteral("file_url"), *fileUrl);
  if (duration) out.insert(QStringLiteral("duration"), *duration);
  if (replyTo)
    out.insert(QStringLiteral("reply_to"), QJsonObject{{QStringLiteral("id"), replyTo->id},
                                                       {QStringLiteral("sender_name"), replyTo->senderName},
                                                       {QStringLiteral("content"), replyTo->content}});
  // Being UTC, the text ends in Z, which parseServerTime accepts without adding a zone.
  if (createdAt)
    out.insert(QStringLiteral("created_at"), createdAt->toUTC().toString(Qt::ISODateWithMs));
  QJsonArray list;
  for (const Reaction& r : reactions)
    list.append(QJsonObject{{QStringLiteral("emoji"), r.emoji},
                            {QStringLiteral("count"), r.count},
                            {QStringLiteral("mine"), r.mine}});
  out.insert(QStringLiteral("reactions"), list);
  return out;
}

// The list is replaced, not merged, so the caller passes the full set of reactions.
ChatMessage ChatMessage::copyWith(const QList<Reaction>& newReactions) const {
  ChatMessage copy = *this;
  copy.reactions = newReactions;
  return copy;
}

std::optional<QString> ChatMessage::mediaUrl() const {
  if (!fileUrl || fileUrl->isEmpty()) return std::nullopt;
  return backendFileUrl(*fileUrl);
}

// An empty path counts as set here, whereas mediaUrl gives none for it, so a true answer does not
// promise an address.
bool ChatMessage::isMedia() const {
  return msgType != QLatin1String("text") && fileUrl.has_value();
}

LastMessage LastMessage::fromJson(const QJsonObject& json) {
  LastMessage m;
  m.id = _asInt(json.value(QStringLiteral("id")));
  m.content = textOr(json.value(QStringLiteral("content")));
  m.senderName = textOr(json.value(QStringLiteral("sender_name")));
  m.msgType = textOr(json.value(QStringLiteral("msg_type")), QStringLiteral("text"));
  m.createdAt = parseServerTime(json.value(QStringLiteral("created_at")));
  m.isMine = flag(json.value(QStringLiteral("is_mine")));
  // Going through flag() would turn a missing value into false and lose the third state.
  const QJsonValue read = json.value(QStringLiteral("read"));
  if (read.isBool()) m.read = read.toBool();
  return m;
}

// Sets read even when the original had no read state; the original itself is unchanged.
LastMessage LastMessage::copyWith() const {
  LastMessage copy = *this;
  copy.read = true;
  return copy;
}

// The type wins over the content, so an image that has text still shows its tag; an unlisted type
// shows its content.
QString LastMessage::previewText() const {
  if (msgType == QLatin1String("image")) return QStringLiteral("[图片]");
  if (msgType == QLatin1String("video")) return QStringLiteral("[视频]");
  if (msgType == QLatin1String("audio")) return QStringLiteral("[语音]");
  return content;
}

ChatUser ChatUser::fromJson(const QJsonObject& json) {
  ChatUser u;
  u.id = _asInt(json.value(QStringLiteral("id")));
  u.username = textOr(json.value(QStringLiteral("username")));
  u.nickname = textOrNone(json.value(QStringLiteral("nickname")));
  u.avatarUrl = textOrNone(json.value(QStringLiteral("avatar_url")));
  u.relation = textOr(json.value(QStringLiteral("relation")), QStringLiteral("none"));
  return u;
}

QString ChatUser::displayName() const { return nicknameOrUser(nickname, username); }

GroupMember GroupMember::fromJson(const QJsonObject& json) {
  GroupMember m;
  m.id = _asInt(json.value(QStringLiteral("id")));
  m.username = textOr(json.value(QStringLiteral("username")));
  m.nickname = textOrNone(json.value(QStringLiteral("nickname")));
  m.avatarUrl = textOrNone(json.value(QStringLiteral("avatar_url")));
  m.role = textOr(json.value(QStringLiteral("role")), QStringLiteral("member"));
  return m;
}

QString GroupMember::displayName() const { return nicknameOrUser(nickname, username); }

// Takes a QJsonValue so that a list entry of the wrong kind throws here instead of arriving as an
// empty object.
BlockedUser BlockedUser::fromJson(const QJsonValue& value) {
  if (!value.isObject()) strictFail("not an object");
  const QJsonObject json = value.toObject();
  BlockedUser b;
  const QJsonValue id = json.value(QStringLiteral("user_id"));
  // A missing id fails as well, since undefined is not a double. 12 and 12.0 pass; 12.5 and "12"
  // throw. The finite test is needed because an infinity equals its own trunc.
  if (!id.isDouble() || !std::isfinite(id.toDouble()) || id.toDouble() != std::trunc(id.toDouble()))
    strictFail("user_id is not an integer");
  b.userId = static_cast<qint64>(id.toDouble());
  const QJsonValue name = json.value(QStringLiteral("username"));
  if (name.isString()) b.username = name.toString();
  else if (!absent(name)) strictFail("username is not a text");
  const QJsonValue nick = json.value(QStringLiteral("nickname"));
  if (nick.isString()) b.nickname = nick.toString();
  else if (!absent(nick)) strictFail("nickname is not a text");
  const QJsonValue avatar = json.value(QStringLiteral("avatar_url"));
  // Checked for its type only; the struct has no field for it.
  if (!avatar.isString() && !absent(avatar)) strictFail("avatar_url is not a text");
  return b;
}

QString BlockedUser::displayName() const { return nicknameOrUser(nickname, username); }

Conversation Conversation::fromJson(const QJsonObject& json) {
  Conversation c;
  c.id = _asInt(json.value(QStringLiteral("id")));
  c.type = textOr(json.value(QStringLiteral("type")), QStringLiteral("direct"));
  c.name = textOr(json.value(QStringLiteral("name")));
  c.memberCount = _asInt(json.value(QStringLiteral("member_count")));
  const QJsonValue other = json.value(QStringLiteral("other_user"));
  if (other.isObject()) c.otherUser = ChatUser::fromJson(other.toObject());
  const QJsonValue last = json.value(QStringLiteral("last_message"));
  if (last.isObject()) c.lastMessage = LastMessage::fromJson(last.toObject());
  c.unreadCount = _asInt(json.value(QStringLiteral("unread_count")));
  c.pinned = flag(json.value(QStringLiteral("pinned")));
  c.muted = flag(json.value(QStringLiteral("muted")));
  c.announcement = textOrNone(json.value(QStringLiteral("announcement")));
  c.joinMode = textOr(json.value(QStringLiteral("join_mode")), QStringLiteral("open"));
  c.muteAll = flag(json.value(QStringLiteral("mute_all")));
  const QJsonValue owner = json.value(QStringLiteral("owner_id"));
  if (!absent(owner)) c.ownerId = _asInt(owner);
  return c;
}

QString Conversation::displayName() const {
  if (isGroup()) return name.isEmpty() ? QStringLiteral("群聊") : name;
  // The other user can be present with both names empty, hence the second test before falling back
  // to the conversation's name and then to the fixed label.
  if (otherUser) {
    const QString shown = otherUser->displayName();
    if (!shown.isEmpty()) return shown;
  }
  return name.isEmpty() ? QStringLiteral("私聊") : name;
}

// Unset means keep, so this cannot put lastMessage back to none. An unreadCount of 0 does take
// effect, because the test is on the optional and not on its value.
Conversation Conversation::copyWith(const ConversationChanges& changes) const {
  Conversation c = *this;
  if (changes.lastMessage) c.lastMessage = *changes.lastMessage;
  if (changes.memberCount) c.memberCount = *changes.memberCount;
  if (changes.muted) c.muted = *changes.muted;
  if (changes.name) c.name = *changes.name;
  if (changes.pinned) c.pinned = *changes.pinned;
  if (changes.unreadCount) c.unreadCount = *changes.unreadCount;
  return c;
}

CallRecord CallRecord::fromJson(const QJsonObject& json) {
  CallRecord r;
  r.direction = textOr(json.value(QStringLiteral("direction")), QStringLiteral("in"));
  const QJsonValue peerValue = json.value(QStringLiteral("peer"));
  // Null or missing passes and gives peerId 0 and an empty name.
  if (!absent(peerValue) && !peerValue.isObject())
    throw DecodeException(QStringLiteral("call record: peer is not an object"));
  const QJsonObject peer = peerValue.toObject();
  r.peerId = _asInt(peer.value(QStringLiteral("id")));
  r.peerName = nicknameOrUser(textOrNone(peer.value(QStringLiteral("nickname"))),
                              textOr(peer.value(QStringLiteral("username"))));
  r.status = textOr(json.value(QStringLiteral("status")));
  const QJsonValue created = json.value(QStringLiteral("created_at"));
  // This time is a number of milliseconds since 1970, unlike the text times of messages; a string
  // leaves created unset.
  if (created.isDouble() && std::isfinite(created.toDouble()))
    r.created = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(created.toDouble())).toLocalTime();
  r.durationSec = _asInt(json.value(QStringLiteral("duration_sec")));
  return r;
}

// An explicit status decides whatever the direction. With another or empty status, an incoming
// call counts as missed and an outgoing one does not.
bool CallRecord::isMissed() const {
  if (status == QLatin1String("missed")) return true;
  if (status == QLatin1String("answered")) return false;
  return !isOutgoing();
}

}  // namespace zr
