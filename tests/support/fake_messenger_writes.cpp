// The fake messenger's writes: sending (with replies and voice durations),
// multipart uploads, reactions, recalls, message search, message requests,
// reports, blocks, friends, user search, direct and group conversations and
// group management.
#include "fake_backend.h"
#include "fake_messenger.h"

#include <QJsonDocument>
#include <QMimeDatabase>
#include <QUrlQuery>

namespace zr::test {

namespace {

// Copies the extra fields and then sets ok, so an "ok" already in extra is overwritten with true.
// Callers can therefore echo a request body through it unchanged.
Answer okAnswer(const QJsonObject& extra = {}) {
  QJsonObject o = extra;
  o.insert("ok", true);
  return Answer::json(o);
}
// Errors carry their text under "detail" together with the HTTP status; success answers have no
// such key.
Answer refuse(int status, const QString& why) { return Answer::json(QJsonObject{{"detail", why}}, status); }

// Puts the smaller id first so that a friendship has one key whichever side asks: (8, 3) and (3,
// 8) both become (3, 8). Entries in _friends must be looked up and removed through this, while
// _requests keeps its pairs in from-to order.
QPair<qint64, qint64> orderedPair(qint64 a, qint64 b) { return a < b ? qMakePair(a, b) : qMakePair(b, a); }

// The "file" part of a multipart/form-data body: its file name and bytes.
bool filePart(const RecordedRequest& request, QString* name, QByteArray* bytes) {
  const QByteArray type = request.header("Content-Type");
  const int at = type.indexOf("boundary=");
  if (at < 0) return false;
  // The boundary is read up to the end of the header, 9 being the length of "boundary=". A quoted
  // value is cut at its closing quote, so "abc" in quotes gives abc.
  QByteArray boundary = type.mid(at + 9);
  if (boundary.startsWith('"')) boundary = boundary.mid(1, boundary.indexOf('"', 1) - 1);
  const QByteArray delimiter = "--" + boundary;
  const QByteArray& body = request.body;
  int from = body.indexOf(delimiter);
  while (from >= 0) {
    // The 2 skips the line break after the delimiter. On the closing delimiter it skips the two
    // dashes instead; no header block follows there, so the search ends with false.
    const int headStart = from + delimiter.size() + 2;
    const int headEnd = body.indexOf("\r\n\r\n", headStart);
    if (headEnd < 0) return false;
    // The line break before a delimiter belongs to the delimiter, not to the content. Searching
    // from headEnd + 4 also finds it directly after the headers, which makes an empty file come
    // out as zero bytes rather than as a failure.
    const int next = body.indexOf("\r\n" + delimiter, headEnd + 4);
    if (next < 0) return false;
    const QByteArray head = body.mid(headStart, headEnd - headStart);
    if (head.contains("name=\"file\"")) {
      // A file part without a file name is still accepted; *name is then left as the caller set
      // it.
      const int f = head.indexOf("filename=\"");
      if (f >= 0) {
        const int end = head.indexOf('"', f + 10);
        *name = QString::fromUtf8(head.mid(f + 10, end - f - 10));
      }
      *bytes = body.mid(headEnd + 4, next - headEnd - 4);
      return true;
    }
    // Steps over the line break so that from again points at the start of a delimiter, as the
    // offsets at the top of the loop expect.
    from = next + 2;
  }
  return false;
}

}  // namespace

bool FakeMessenger::friends(qint64 a, qint64 b) const { return _friends.contains(orderedPair(a, b)); }

// Only the path uses the cleaned name; the stored Upload keeps the original one. The running
// number keeps two uploads of the same name apart: with the counter at 4, "my photo.png" becomes
// /media/chat/4/my_photo.png and the next upload gets 5.
QString FakeMessenger::storeUpload(const QString& name, const QByteArray& bytes) {
  QString safe = name;
  for (QChar& c : safe)
    if (!(c.isLetterOrNumber() || c == '.' || c == '-' || c == '_')) c = '_';
  const QString path = QStringLiteral("/media/chat/%1/%2").arg(_nextUpload++).arg(safe);
  // The type is judged by the extension alone, never by the bytes, so a test can upload arbitrary
  // content. For .m4a the type is fixed by hand and does not depend on the MIME database.
  QByteArray type = QMimeDatabase().mimeTypeForFile(safe, QMimeDatabase::MatchExtension).name().toUtf8();
  if (safe.endsWith(".m4a")) type = "audio/mp4";
  uploads.insert(path, Upload{name, bytes, type});
  return path;
}

// Lets seedMessage create and store the basic message, then adds the optional duration and
// reply_to to the returned copy. An empty result is handed back before the conversation is
// touched.
QJsonObject FakeMessenger::seedRich(qint64 conversationId, qint64 senderId, const QJsonObject& fields,
                                    const QDateTime& createdAt) {
  QJsonObject m = seedMessage(conversationId, senderId, fields.value("content").toString(), createdAt,
                              fields.value("msg_type").toString("text"), fields.value("file_url").toString());
  if (m.isEmpty()) return m;
  for (const QString& key : {QStringLiteral("duration"), QStringLiteral("reply_to")})
    if (fields.contains(key)) m.insert(key, fields.value(key));
  // m is a copy, so the extended message has to be written back. This relies on seedMessage having
  // appended it as the last one of the conversation.
  Conv* c = conv(conversationId);
  c->messages.last() = m;
  return m;
}

// Reactions live apart from the messages, keyed by message id, and are merged in for one reader
// because "mine" differs per user. A message that never had a reaction gets no "reactions" key;
// one whose reactions were all taken back gets an empty list.
QJsonObject FakeMessenger::messageFor(const QJsonObject& stored, qint64 me) const {
  const qint64 id = stored.value("id").toInteger();
  const auto it = _reactions.constFind(id);
  if (it == _reactions.constEnd()) return stored;
  QJsonArray list;
  for (const auto& r : *it)
    list << QJsonObject{{"emoji", r.first}, {"count", int(r.second.size())}, {"mine", r.second.contains(me)}};
  QJsonObject out = stored;
  out.insert("reactions", list);
  return out;
}

// Recall driven by the test: unlike the recall request it checks neither sender nor age. An
// unknown conversation is ignored, but an unknown message id still sends the event.
void FakeMessenger::recallMessage(qint64 conversationId, qint64 messageId) {
  Conv* c = conv(conversationId);
  if (!c) return;
  c->messages.removeIf([messageId](const QJsonObject& m) { return m.value("id").toInteger() == messageId; });
  _reactions.remove(messageId);
  pushToMembers(conversationId, QJsonObject{{"type", "message_recalled"},
                                            {"conversation_id", conversationId},
                                            {"message_id", messageId}});
}

// The user who caused the event is not left out, so a sender also receives its own messages and
// recalls as pushes.
void FakeMessenger::pushToMembers(qint64 conversationId, const QJsonObject& event) {
  for (qint64 member : membersOf(conversationId)) pushTo(member, event);
}

// Routes one request by its path parts, which must not be empty since parts[0] is read at once. An
// empty optional means that no route here matched; a refusal is a real answer with an error
// status. The order of the branches matters: later ones rely on the membership and group checks
// made before them.
std::optional<Answer> FakeMessenger::handleWrite(const User& me, const RecordedRequest& request,
                                                 const QStringList& parts) {
  const qint64 my = me.id;
  const QByteArray& method = request.method;
  const QJsonObject body = request.json().toObject();
  const int n = int(parts.size());
  // Text that is not a number becomes -1, so a malformed id goes through the same lookups and
  // refusals as an unknown one.
  auto number = [](const QString& text) {
    bool okay = false;
    const qint64 v = text.toLongLong(&okay);
    return okay ? v : qint64(-1);
  };

  // Only stores the file and returns its path; a message refers to it later through its own
  // file_url.
  if (parts[0] == "files" && n == 1 && method == "POST") {
    QString name;
    QByteArray bytes;
    if (!filePart(request, &name, &bytes)) return refuse(422, QStringLiteral("file part missing"));
    return Answer::json(QJsonObject{{"file_url", storeUpload(name, bytes)}});
  }

  if (parts[0] == "messages") {
    if (n == 2 && parts[1] == "search" && method == "GET") {
      // QUrlQuery leaves a plus sign as it is, so the form-style blank is restored by hand:
      // q=red+car searches for "red car".
      const QString q = QUrlQuery(QUrl::fromEncoded(request.path).query(QUrl::FullyEncoded))
                            .queryItemValue("q", QUrl::FullyDecoded)
                            .replace('+', ' ');
      QJsonArray hits;
      // Only conversations the caller belongs to are searched. The test for an empty query is
      // needed because every string contains the empty one, which would return each message.
      for (const Conv& c : std::as_const(_convs)) {
        if (!memberOf(c, my)) continue;
        for (const QJsonObject& m : c.messages)
          if (!q.isEmpty() && m.value("content").toString().contains(q, Qt::CaseInsensitive))
            hits << QJsonObject{{"conversation_id", c.id}, {"message", messageFor(m, my)}};
      }
      return Answer::json(hits);
    }
    if (n != 3 || method != "POST") return std::nullopt;
    const qint64 id = number(parts[1]);
    // The path names no conversation, so the message is looked for in all of them. found and index
    // stay usable only while _convs and the message list are unchanged. A non-member gets the same
    // 404 as for a message that does not exist.
    Conv* found = nullptr;
    int index = -1;
    for (Conv& c : _convs)
      for (int i = 0; i < c.messages.size(); ++i)
        if (c.messages[i].value("id").toInteger() == id) {
          found = &c;
          index = i;
        }
    if (!found || !memberOf(*found, my)) return refuse(404, QStringLiteral("Message not found"));
    const QJsonObject stored = found->messages[index];
    if (parts[2] == "reactions") {
      const QString emoji = body.value("emoji").toString();
      // Reactions toggle: the first request with an emoji adds the user, the second takes the user
      // out again. An emoji whose last user leaves is removed, so a count of 0 is not reported.
      auto& list = _reactions[id];
      bool had = false;
      for (int i = 0; i < list.size(); ++i) {
        if (list[i].first != emoji) continue;
        // Stays true even when the entry is removed below; otherwise the emoji just taken back
        // would be added again after the loop.
        had = true;
        if (list[i].second.contains(my)) list[i].second.removeAll(my);
        else list[i].second << my;
        if (list[i].second.isEmpty()) list.removeAt(i);
        break;
      }
      if (!had) list << qMakePair(emoji, QList<qint64>{my});
      // Built separately for each member because the "mine" flags depend on who reads them.
      for (qint64 member : membersOf(found->id))
        pushTo(member, QJsonObject{{"type", "reaction"},
                                   {"conversation_id", found->id},
                                   {"message_id", id},
                                   {"reactions", messageFor(stored, member).value("reactions")}});
      return Answer::json(QJsonObject{{"reactions", messageFor(stored, my).value("reactions")}});
    }
    if (parts[2] == "recall") {
      if (stored.value("sender").toObject().value("id").toInteger() != my)
        return refuse(403, QStringLiteral("Only the sender can recall a message"));
      // A message whose created_at cannot be parsed has no time limit. An age of exactly
      // recallWindowSec still passes; one second more is refused.
      const QDateTime at = QDateTime::fromString(stored.value("created_at").toString(), Qt::ISODate);
      if (at.isValid() && at.secsTo(QDateTime::currentDateTimeUtc()) > recallWindowSec)
        return refuse(400, QStringLiteral("Messages can only be recalled within 2 minutes"));
      // index is still valid because nothing has changed the list since the search. The reactions
      // go too, as they are stored outside the message.
      found->messages.removeAt(index);
      _reactions.remove(id);
      pushToMembers(found->id, QJsonObject{{"type", "message_recalled"},
                                           {"conversation_id", found->id},
                                           {"message_id", id}});
      return okAnswer();
    }
    return std::nullopt;
  }

  if (parts[0] == "reports" && n == 1 && method == "POST") {
    // The report is kept as received and not checked, so a test can compare the whole body.
    reports << body;
    return okAnswer();
  }
  if (parts[0] == "blocks" && n == 1 && method == "POST") {
    const qint64 other = body.value("user_id").toInteger();
    if (!user(other)) return refuse(404, QStringLiteral("User not found"));
    // The block is recorded for the caller's side, but the friendship ends for both, since it is a
    // single shared entry.
    block(my, other);
    _friends.remove(orderedPair(my, other));
    return okAnswer();
  }

  if (parts[0] == "friends" && n == 2 && method == "POST") {
    if (parts[1] == "request") {
      const qint64 to = body.value("to_user_id").toInteger();
      if (!user(to) || to == my) return refuse(404, QStringLiteral("User not found"));
      if (friends(my, to)) return refuse(400, QStringLiteral("Already friends"));
      addFriendRequest(my, to);
      pushTo(to, QJsonObject{{"type", "friend_request"}, {"from_user_id", my}});
      return okAnswer();
    }
    if (parts[1] == "accept" || parts[1] == "reject") {
      const qint64 from = body.value("from_user_id").toInteger();
      // Requests are stored as (from, to). If 3 asked 8, the entry is (3, 8): user 8 finds it,
      // while 3 trying to accept would look for (8, 3) and get a 404.
      const auto pending = qMakePair(from, my);
      if (!_requests.contains(pending)) return refuse(404, QStringLiteral("No such request"));
      // The request goes away on either decision, with any duplicates; only accepting creates the
      // friendship.
      _requests.removeAll(pending);
      if (parts[1] == "accept") makeFriends(from, my);
      return okAnswer();
    }
  }
  if (parts[0] == "friends" && n == 2 && method == "DELETE") {
    const qint64 other = number(parts[1]);
    if (!friends(my, other)) return refuse(404, QStringLiteral("Not a friend"));
    _friends.remove(orderedPair(my, other));
    return okAnswer();
  }
  if (parts[0] == "users" && n == 2 && parts[1] == "search" && method == "GET") {
    const QString q = QUrlQuery(QUrl::fromEncoded(request.path).query(QUrl::FullyEncoded))
                          .queryItemValue("q", QUrl::FullyDecoded)
                          .replace('+', ' ');
    QJsonArray list;
    for (qint64 id : std::as_const(_userOrder)) {
      const User* u = user(id);
      if (q.isEmpty() || !(u->username.contains(q, Qt::CaseInsensitive) ||
                           u->nickname.contains(q, Qt::CaseInsensitive)))
        continue;
      QJsonObject o = chatUserJson(id, my);
      // A pending request overrides the relation from chatUserJson. If both users asked each
      // other, "incoming" is set last and wins.
      if (_requests.contains(qMakePair(my, id))) o.insert("relation", "outgoing");
      if (_requests.contains(qMakePair(id, my))) o.insert("relation", "incoming");
      list << o;
    }
    return Answer::json(list);
  }

  if (parts[0] != "conversations" || n < 2) return std::nullopt;
  if (n == 2 && parts[1] == "direct" && method == "POST") {
    const qint64 other = body.value("other_user_id").toInteger();
    if (!user(other)) return refuse(404, QStringLiteral("User not found"));
    // An existing direct conversation is returned instead of a second one, so repeating the
    // request gives the same id.
    for (const Conv& c : std::as_const(_convs))
      if (c.type == QLatin1String("direct") && memberOf(c, my) && memberOf(c, other))
        return Answer::json(conversationJson(c, my));
    return Answer::json(conversationJson(*conv(createDirect(my, other)), my));
  }
  if (n == 2 && parts[1] == "group" && method == "POST") {
    QList<qint64> members;
    for (const QJsonValue& v : body.value("member_ids").toArray()) members << v.toInteger();
    return Answer::json(conversationJson(*conv(createGroup(body.value("name").toString(), my, members)), my));
  }
  const qint64 id = number(parts[1]);
  Conv* c = conv(id);
  if (!c || !memberOf(*c, my)) return std::nullopt;
  const QString what = n > 2 ? parts[2] : QString();
  // mine points into the member list, which later branches may change. The two flags are taken as
  // copies here, before that can happen.
  const Member* mine = memberOf(*c, my);
  // The owner counts as an admin, so branches open to admins need no separate owner test.
  const bool admin = mine->role == QLatin1String("owner") || mine->role == QLatin1String("admin");
  const bool owner = mine->role == QLatin1String("owner");

  if (what == "messages" && n == 3 && method == "POST") {
    // A block in either direction stops sending in a direct conversation. Groups are not checked
    // for blocks.
    if (c->type == QLatin1String("direct")) {
      for (const Member& m : std::as_const(c->members))
        if (m.userId != my && (blocked(m.userId, my) || blocked(my, m.userId)))
          return refuse(403, QStringLiteral("You cannot message this user"));
    }
    QJsonObject fields{{"content", body.value("content").toString()},
                       {"msg_type", body.value("msg_type").toString("text")},
                       {"file_url", body.value("file_url").toString()}};
    if (body.contains("duration")) fields.insert("duration", body.value("duration"));
    // The quoted name and text are copied into the new message, so they survive a recall of the
    // original. The original must be in this conversation; with an unknown id the message is sent
    // without reply_to.
    if (body.contains("reply_to_id")) {
      const qint64 replyId = body.value("reply_to_id").toInteger();
      for (const QJsonObject& m : std::as_const(c->messages))
        if (m.value("id").toInteger() == replyId) {
          const QJsonObject sender = m.value("sender").toObject();
          const QString name = sender.value("nickname").toString().isEmpty() ? sender.value("username").toString()
                                                                             : sender.value("nickname").toString();
          fields.insert("reply_to", QJsonObject{{"id", replyId}, {"sender_name", name}, {"content", m.value("content")}});
        }
    }
    // The stored message, with its id, goes both to the members as a push and back as the answer,
    // so the sender sees the same id twice.
    const QJsonObject m = seedRich(id, my, fields, QDateTime::currentDateTimeUtc());
    pushToMembers(id, QJsonObject{{"type", "message"}, {"conversation_id", id}, {"message", m}});
    return Answer::json(m);
  }
  if (what == "request" && n == 4 && method == "POST") {
    // The request is settled whatever the last path part says, but only "accept" makes the
    // conversation visible again.
    _messageRequests[my].removeAll(id);
    if (parts[3] == "accept") c->hiddenFor.remove(my);
    return okAnswer();
  }
  if (what.isEmpty() && method == "PUT") {
    // The admin rule holds for groups only; either side of a direct conversation may set its name.
    if (c->type == QLatin1String("group") && !admin) return refuse(403, QStringLiteral("Admins only"));
    c->name = body.value("name").toString();
    pushToMembers(id, QJsonObject{{"type", "group_updated"}, {"conversation_id", id}, {"name", c->name}});
    return Answer::json(conversationJson(*c, my));
  }
  // Everything below is for groups; the same paths on a direct conversation count as not handled.
  if (c->type != QLatin1String("group")) return std::nullopt;
  if (what == "group" && n == 3 && method == "PUT") {
    if (!admin) return refuse(403, QStringLiteral("Admins only"));
    // The settings are echoed back but not stored in the conversation.
    return okAnswer(body);
  }
  if (what == "group" && n == 3 && method == "DELETE") {
    if (!owner) return refuse(403, QStringLiteral("Only the owner can dissolve the group"));
    // Members are told before the conversation is removed, because membersOf needs it. Each one
    // gets an event naming itself, the same type as for a single removal. After removeIf, c and
    // mine must not be used.
    for (qint64 member : membersOf(id))
      pushTo(member, QJsonObject{{"type", "member_removed"}, {"conversation_id", id}, {"user_id", member}});
    _convs.removeIf([id](const Conv& x) { return x.id == id; });
    return okAnswer();
  }
  if (what == "transfer" && n == 3 && method == "POST") {
    const qint64 to = body.value("user_id").toInteger();
    if (!owner || !memberOf(*c, to)) return refuse(403, QStringLiteral("Not allowed"));
    // The old owner is demoted first, so a transfer to oneself still ends with the owner role.
    // ownerId repeats what the roles say and has to change with them.
    setRole(id, my, QStringLiteral("admin"));
    setRole(id, to, QStringLiteral("owner"));
    c->ownerId = to;
    return okAnswer();
  }
  if (what == "invite-link" && n == 3 && method == "POST") {
    if (!admin) return refuse(403, QStringLiteral("Admins only"));
    return Answer::json(QJsonObject{{"url", QStringLiteral("https://tidewell.local/join/%1").arg(id)}});
  }
  if (what == "members" && n == 3 && method == "POST") {
    const qint64 who = body.value("user_id").toInteger();
    if (!user(who)) return refuse(404, QStringLiteral("User not found"));
    // Open to any member, not just admins. The count is read afterwards and so reflects the
    // addition.
    addMember(id, who);
    return Answer::json(QJsonObject{{"member_count", int(c->members.size())}});
  }
  if (what == "members" && n >= 4) {
    const qint64 who = number(parts[3]);
    // Shared checks for removing, changing a role and muting: an unknown member gives 404 even to
    // a caller without admin rights, who otherwise gets 403. Changing a role further requires the
    // owner.
    if (!memberOf(*c, who)) return refuse(404, QStringLiteral("Not a member"));
    if (!admin) return refuse(403, QStringLiteral("Admins only"));
    if (n == 4 && method == "DELETE") {
      removeMember(id, who);
      return okAnswer();
    }
    if (n == 5 && parts[4] == "role" && method == "POST") {
      if (!owner) return refuse(403, QStringLiteral("Only the owner can change roles"));
      setRole(id, who, body.value("role").toString());
      return okAnswer();
    }
    // Muting only echoes the minutes; no state is kept.
    if (n == 5 && parts[4] == "mute" && method == "POST") return okAnswer({{"minutes", body.value("minutes")}});
  }
  if (what == "join-requests" && n == 4 && method == "POST") {
    if (!admin) return refuse(403, QStringLiteral("Admins only"));
    const qint64 requestId = number(parts[3]);
    // The id is a 1-based position in the waiting list: with three requests, 3 takes index 2.
    // Positions shift once one is taken. Malformed ids arrive as -1 and are refused here.
    if (requestId < 1 || requestId > c->joinRequests.size()) return refuse(404, QStringLiteral("No such request"));
    // The request leaves the list on any action, but only "approve" adds the user.
    const qint64 who = c->joinRequests.takeAt(requestId - 1);
    if (body.value("action").toString() == QLatin1String("approve")) addMember(id, who);
    return okAnswer();
  }
  return std::nullopt;
}

}  // namespace zr::test
