/*
 * Plays a chat server in memory, with people, conversations, messages and calls held in this
 * object and reached over HTTP and WebSocket. Nothing arrives until attach() has hooked it to a
 * backend. HTTP requests enter at handle(), which finds the user by bearer token and passes the
 * request on by its path. A socket is tied to a user by the token in its address; from then on
 * pings and call frames are read from it, and events leave through pushTo(). Tests can also change
 * the same state directly: seedMessage() does so silently, while postMessage() tells the members
 * too.
 */
#include "fake_messenger.h"

#include "fake_backend.h"

#include <QJsonDocument>
#include <QUrlQuery>
#include <QWebSocket>

#include <algorithm>

namespace zr::test {

namespace {

Answer unauthorised() {
  return Answer::json(QJsonObject{{"detail", "Not authenticated"}}, 401);
}
Answer notFoundAnswer() { return Answer::json(QJsonObject{{"detail", "Not Found"}}, 404); }
Answer forbidden(const QString& why) { return Answer::json(QJsonObject{{"detail", why}}, 403); }
// The flag is inserted last, so it replaces any "ok" already among the extra fields.
Answer ok(const QJsonObject& extra = {}) {
  QJsonObject o = extra;
  o.insert("ok", true);
  return Answer::json(o);
}

// Puts the smaller id first, so (7, 3) and (3, 7) are one friendship. Every lookup in the friends
// set must go through here, or it misses half of the cases.
QPair<qint64, qint64> pairOf(qint64 a, qint64 b) { return a < b ? qMakePair(a, b) : qMakePair(b, a); }

// Converting to UTC first makes the text end in Z, whatever zone the caller's time was in.
QString iso(const QDateTime& t) { return t.toUTC().toString(Qt::ISODate); }

}  // namespace

FakeMessenger::FakeMessenger(QObject* parent) : QObject(parent) {}
FakeMessenger::~FakeMessenger() = default;

// The handlers capture this object, so it must outlive the backend's use of them. The socket
// connection, by contrast, ends by itself when this object is destroyed.
void FakeMessenger::attach(FakeBackend& backend) {
  for (const QByteArray& method : {QByteArray("GET"), QByteArray("POST"), QByteArray("DELETE"),
                                  QByteArray("PUT")})
    backend.onPrefix(method, QStringLiteral("/api/chat/"),
                     [this](const RecordedRequest& r) {
                       Answer a = handle(r);
                       // Set after handling, so one delay applies to every chat answer, refusals
                       // included, and replaces any delay set further down.
                       a.delayMs = answerDelayMs;
                       return a;
                     });
  backend.onPrefix("GET", QStringLiteral("/media/chat/"), [this](const RecordedRequest& r) {
    // Uploads are keyed by the path without its query, so extra query parameters do not hide a
    // file.
    const auto it = uploads.constFind(QString::fromUtf8(r.pathOnly()));
    if (it == uploads.constEnd()) return notFoundAnswer();
    Answer a = Answer::raw(200, it->bytes, it->contentType);
    a.delayMs = answerDelayMs;
    return a;
  });
  connect(&backend, &FakeBackend::webSocketConnected, this,
          [this](QWebSocket* socket, const RecordedRequest& request) {
            if (request.pathOnly() != "/api/chat/ws") return;
            // The query stays encoded until the token has been cut out. A token "a&b" is sent as
            // a%26b; decoding earlier would split it at the ampersand.
            const QUrlQuery query(QUrl::fromEncoded(request.path).query(QUrl::FullyEncoded));
            adopt(socket, query.queryItemValue("token", QUrl::FullyDecoded));
          });
}

// Ties a socket to its user for as long as it lives. An unknown or empty token closes the socket
// with the policy code, and it is never listed.
void FakeMessenger::adopt(QWebSocket* socket, const QString& token) {
  const User* u = userByToken(token);
  if (!u) {
    socket->close(QWebSocketProtocol::CloseCodePolicyViolated);
    return;
  }
  // The handler below keeps the id and not the user pointer, because addUser() can change the
  // table while the socket is still open.
  const qint64 id = u->id;
  // Closed sockets are not taken out of the list here. The pointer turns null once the socket is
  // destroyed, so readers test both the pointer and the connection state.
  _sockets[id] << QPointer<QWebSocket>(socket);
  connect(socket, &QWebSocket::textMessageReceived, this, [this, socket, id](const QString& text) {
    const QJsonObject frame = QJsonDocument::fromJson(text.toUtf8()).object();
    // Text that is not a JSON object parses to an empty one, matches neither branch and is
    // ignored.
    if (frame.value("type") == QJsonValue("ping"))
      socket->sendTextMessage(QStringLiteral("{\"type\":\"pong\"}"));
    else if (frame.value("type").toString().startsWith(QLatin1String("call_")))
      relayCall(id, text);
  });
  // Emitted after the socket is listed and connected, so a slot can push to this user at once.
  emit socketOpened(id);
}

// Sends to every open socket of the user. Nothing is queued: with no socket open, the event is
// lost and the client has to learn of the change over HTTP.
void FakeMessenger::pushTo(qint64 userId, const QJsonObject& event) {
  const QString text = QString::fromUtf8(QJsonDocument(event).toJson(QJsonDocument::Compact));
  for (const QPointer<QWebSocket>& s : std::as_const(_sockets[userId]))
    if (s && s->state() == QAbstractSocket::ConnectedState) s->sendTextMessage(text);
}

// Counts connections, not people, so a user with two open clients gives 2. Presence and the
// reachability test for calls both depend on it.
int FakeMessenger::openSockets(qint64 userId) const {
  int n = 0;
  for (const QPointer<QWebSocket>& s : _sockets.value(userId))
    if (s && s->state() == QAbstractSocket::ConnectedState) ++n;
  return n;
}

// People -------------------------------------------------------------------

void FakeMessenger::addUser(qint64 id, const QString& username, const QString& nickname,
                            const QString& token) {
  // Adding a known id again replaces the person but keeps their place in the order used by the
  // friends list.
  if (!_users.contains(id)) _userOrder << id;
  _users.insert(id, User{id, username, nickname, token, {}});
}

// The pointer leads into the user table, so it should not be kept across a later addUser().
const FakeMessenger::User* FakeMessenger::user(qint64 id) const {
  auto it = _users.constFind(id);
  return it == _users.constEnd() ? nullptr : &*it;
}

const FakeMessenger::User* FakeMessenger::userByToken(const QString& token) const {
  // Without this guard, a request carrying no token would match a user who was added with an empty
  // one.
  if (token.isEmpty()) return nullptr;
  for (const User& u : _users)
    if (u.token == token) return &u;
  return nullptr;
}

void FakeMessenger::makeFriends(qint64 a, qint64 b) { _friends.insert(pairOf(a, b)); }
// Direction matters here, so the pair is not put in order: the same entry is outgoing for the
// first person and incoming for the second.
void FakeMessenger::addFriendRequest(qint64 from, qint64 to) { _requests << qMakePair(from, to); }
void FakeMessenger::setOnline(qint64 id, bool online) {
  if (online) _online.insert(id);
  else _online.remove(id);
}
// Blocking twice keeps one entry, and the list stays in the order of blocking.
void FakeMessenger::block(qint64 blocker, qint64 blocked) {
  if (!_blocks[blocker].contains(blocked)) _blocks[blocker] << blocked;
}

QJsonObject FakeMessenger::userJson(qint64 id) const {
  const User* u = user(id);
  if (!u) return {};
  return QJsonObject{{"id", u->id},
                     {"username", u->username},
                     {"nickname", u->nickname},
                     {"email", u->username + "@tidewell.local"},
                     {"avatar", u->avatarUrl},
                     {"has_fund_password", false},
                     {"has_2fa", false},
                     {"anti_phishing_code", ""}};
}

// Describes a person as seen by the viewer, since the relation depends on both. An unknown id
// still gives an object, with only its id and relation.
QJsonObject FakeMessenger::chatUserJson(qint64 id, qint64 me) const {
  const User* u = user(id);
  QString relation = QStringLiteral("none");
  if (id == me) relation = QStringLiteral("self");
  else if (_friends.contains(pairOf(id, me))) relation = QStringLiteral("friend");
  QJsonObject o{{"id", id}, {"relation", relation}};
  if (u) {
    o.insert("username", u->username);
    // An empty nickname is sent as null, not as an empty text; the avatar below is treated alike.
    o.insert("nickname", u->nickname.isEmpty() ? QJsonValue() : QJsonValue(u->nickname));
    o.insert("avatar_url", u->avatarUrl.isEmpty() ? QJsonValue() : QJsonValue(u->avatarUrl));
  }
  return o;
}

// Conversations ------------------------------------------------------------

FakeMessenger::Conv* FakeMessenger::conv(qint64 id) {
  // The pointer leads into the list itself. Creating another conversation may move the elements,
  // so look it up again after createDirect() or createGroup().
  for (Conv& c : _convs)
    if (c.id == id) return &c;
  return nullptr;
}
const FakeMessenger::Conv* FakeMessenger::conv(qint64 id) const {
  for (const Conv& c : _convs)
    if (c.id == id) return &c;
  return nullptr;
}
const FakeMessenger::Member* FakeMessenger::memberOf(const Conv& c, qint64 userId) const {
  for (const Member& m : c.members)
    if (m.userId == userId) return &m;
  return nullptr;
}

// Does not look for an existing chat between the two, so a second call makes a second
// conversation.
qint64 FakeMessenger::createDirect(qint64 a, qint64 b) {
  Conv c;
  c.id = _nextConv++;
  c.type = QStringLiteral("direct");
  c.members = {Member{a, "member"}, Member{b, "member"}};
  _convs << c;
  return c.id;
}

qint64 FakeMessenger::createGroup(const QString& name, qint64 ownerId, const QList<qint64>& members) {
  Conv c;
  c.id = _nextConv++;
  c.type = QStringLiteral("group");
  c.name = name;
  c.ownerId = ownerId;
  c.members << Member{ownerId, "owner"};
  // The owner was added first; skipping them here keeps them from appearing twice when the caller
  // lists them as a member too.
  for (qint64 m : members)
    if (m != ownerId) c.members << Member{m, "member"};
  _convs << c;
  return c.id;
}

// Changes the role only, not the stored owner id. Seeing join requests depends on the role,
// whereas the ban on leaving depends on the owner id.
void FakeMessenger::setRole(qint64 conversationId, qint64 userId, const QString& role) {
  if (Conv* c = conv(conversationId))
    for (Member& m : c->members)
      if (m.userId == userId) m.role = role;
}

void FakeMessenger::addJoinRequest(qint64 conversationId, qint64 userId) {
  if (Conv* c = conv(conversationId)) {
    // The request is noted in two lists, once as a bare user id and once with its own number. The
    // join-requests route reads the first.
    c->joinRequests << userId;
    c->pendingJoins << qMakePair(_nextJoin++, userId);
  }
}

void FakeMessenger::addMessageRequest(qint64 userId, qint64 conversationId) {
  _messageRequests[userId] << conversationId;
  // Hides the chat from the user's main list, so it shows only under requests. A message added
  // later clears this again, so seed the messages first.
  if (Conv* c = conv(conversationId)) c->hiddenFor.insert(userId);
}

bool FakeMessenger::hasConversation(qint64 conversationId) const { return conv(conversationId); }

QList<qint64> FakeMessenger::membersOf(qint64 conversationId) const {
  QList<qint64> out;
  if (const Conv* c = conv(conversationId))
    for (const Member& m : c->members) out << m.userId;
  return out;
}

QJsonObject FakeMessenger::messageJson(qint64 id, const Conv&, qint64 senderId,
                                       const QString& content, const QString& type,
                                       const QString& fileUrl, const QDateTime& at) {
  // The sender's names are copied into the message, so changing the person later does not alter
  // messages already stored.
  const User* u = user(senderId);
  QJsonObject sender{{"id", senderId}};
  if (u) {
    sender.insert("username", u->username);
    sender.insert("nickname", u->nickname);
    sender.insert("avatar_url", u->avatarUrl);
  }
  QJsonObject m{{"id", id},         {"sender", sender},       {"content", content},
                {"msg_type", type}, {"created_at", iso(at)}, {"reactions", QJsonArray()}};
  if (!fileUrl.isEmpty()) m.insert("file_url", fileUrl);
  return m;
}

// Stores a message without telling anyone. Ids rise in the order of calls, whatever time is passed
// in; paging and unread counts compare ids, so seed from oldest to newest.
QJsonObject FakeMessenger::seedMessage(qint64 conversationId, qint64 senderId,
                                       const QString& content, const QDateTime& createdAt,
                                       const QString& msgType, const QString& fileUrl) {
  Conv* c = conv(conversationId);
  if (!c) return {};
  const QJsonObject m =
      messageJson(_nextMessage++, *c, senderId, content, msgType, fileUrl, createdAt);
  c->messages << m;
  // Writing counts as having read: the sender's mark jumps to the new message, so earlier messages
  // from others are no longer unread for them.
  c->readMarks[senderId] = m.value("id").toInteger();
  // A new message brings the chat back for everyone who had hidden or deleted it.
  c->hiddenFor.clear();
  return m;
}

QJsonObject FakeMessenger::postMessage(qint64 conversationId, qint64 senderId,
                                       const QString& content, const QString& msgType,
                                       const QString& fileUrl) {
  const QJsonObject m = seedMessage(conversationId, senderId, content,
                                    QDateTime::currentDateTimeUtc(), msgType, fileUrl);
  // Empty means the conversation does not exist, so there is nobody to tell.
  if (m.isEmpty()) return m;
  const QJsonObject event{{"type", "message"}, {"conversation_id", conversationId}, {"message", m}};
  // The sender is told as well, so their other open clients show the message too.
  for (qint64 member : membersOf(conversationId)) pushTo(member, event);
  return m;
}

int FakeMessenger::messageCount(qint64 conversationId) const {
  const Conv* c = conv(conversationId);
  return c ? int(c->messages.size()) : 0;
}

// Returns the newest first, the reverse of how messages are stored.
QList<QJsonObject> FakeMessenger::messages(qint64 conversationId) const {
  QList<QJsonObject> out;
  if (const Conv* c = conv(conversationId))
    for (auto it = c->messages.crbegin(); it != c->messages.crend(); ++it) out << *it;
  return out;
}

// Sets the mark as given, even backwards, which lets a test make messages unread again. The read
// route only moves it forward.
void FakeMessenger::setReadMark(qint64 conversationId, qint64 userId, qint64 messageId) {
  if (Conv* c = conv(conversationId)) c->readMarks[userId] = messageId;
}

qint64 FakeMessenger::readMark(qint64 conversationId, qint64 userId) const {
  const Conv* c = conv(conversationId);
  return c ? c->readMarks.value(userId, 0) : 0;
}

// Counts messages above the mark that others wrote. With the mark at 5 and messages 4, 5, 6 (own)
// and 7 (from another), the result is 1. A missing mark counts as 0.
int FakeMessenger::unreadFor(qint64 conversationId, qint64 userId) const {
  const Conv* c = conv(conversationId);
  if (!c) return 0;
  const qint64 mark = c->readMarks.value(userId, 0);
  int n = 0;
  for (const QJsonObject& m : c->messages)
    if (m.value("id").toInteger() > mark &&
        m.value("sender").toObject().value("id").toInteger() != userId)
      ++n;
  return n;
}

bool FakeMessenger::pinned(qint64 conversationId, qint64 userId) const {
  const Conv* c = conv(conversationId);
  return c && c->pinnedBy.contains(userId);
}
bool FakeMessenger::muted(qint64 conversationId, qint64 userId) const {
  const Conv* c = conv(conversationId);
  return c && c->mutedBy.contains(userId);
}

void FakeMessenger::removeMember(qint64 conversationId, qint64 userId) {
  Conv* c = conv(conversationId);
  if (!c) return;
  // The members are noted before the removal, so the person removed is told along with those who
  // stay.
  const QList<qint64> before = membersOf(conversationId);
  c->members.removeIf([userId](const Member& m) { return m.userId == userId; });
  const QJsonObject event{{"type", "member_removed"},
                          {"conversation_id", conversationId},
                          {"user_id", userId}};
  for (qint64 m : before) pushTo(m, event);
}

void FakeMessenger::addMember(qint64 conversationId, qint64 userId) {
  Conv* c = conv(conversationId);
  // An existing member is not added twice, and no event goes out for them.
  if (!c || memberOf(*c, userId)) return;
  c->members << Member{userId, "member"};
  const QJsonObject event{{"type", "member_added"},
                          {"conversation_id", conversationId},
                          {"user_id", userId},
                          {"member_count", int(c->members.size())}};
  // Sent after the insertion, so the new member hears of it too and the count includes them.
  for (const Member& m : std::as_const(c->members)) pushTo(m.userId, event);
}

// Builds the list entry as one member sees it: unread count, pin, mute and the other person all
// depend on the viewer.
QJsonObject FakeMessenger::conversationJson(const Conv& c, qint64 me) const {
  QJsonObject o{{"id", c.id},
                {"type", c.type},
                {"name", c.name},
                {"member_count", int(c.members.size())},
                {"unread_count", unreadFor(c.id, me)},
                {"pinned", c.pinnedBy.contains(me)},
                {"muted", c.mutedBy.contains(me)},
                {"join_mode", c.joinMode},
                {"mute_all", c.muteAll}};
  if (!c.announcement.isEmpty()) o.insert("announcement", c.announcement);
  if (c.type == QLatin1String("group")) {
    o.insert("owner_id", c.ownerId);
  } else {
    for (const Member& m : c.members)
      if (m.userId != me) o.insert("other_user", chatUserJson(m.userId, me));
  }
  if (!c.messages.isEmpty()) {
    const QJsonObject& last = c.messages.last();
    const QJsonObject sender = last.value("sender").toObject();
    const qint64 lastId = last.value("id").toInteger();
    const bool mine = sender.value("id").toInteger() == me;
    QJsonObject lm{{"id", lastId},
                   {"content", last.value("content")},
                   {"sender_name", sender.value("nickname").toString().isEmpty()
                                       ? sender.value("username")
                                       : sender.value("nickname")},
                   {"msg_type", last.value("msg_type")},
                   {"created_at", last.value("created_at")},
                   {"is_mine", mine}};
    // A read flag is given only for the viewer's own last message in a direct chat. With that
    // message at id 12, a peer mark of 12 gives true and 11 gives false.
    if (mine && c.type != QLatin1String("group")) {
      bool read = false;
      for (const Member& m : c.members)
        if (m.userId != me && c.readMarks.value(m.userId, 0) >= lastId) read = true;
      lm.insert("read", read);
    }
    o.insert("last_message", lm);
  }
  return o;
}

// Calls --------------------------------------------------------------------

void FakeMessenger::addCall(qint64 userId, qint64 peerId, const QString& direction,
                            const QString& status, int durationSec, const QDateTime& at) {
  // Only an incoming call that was not answered starts unseen; outgoing calls never add to the
  // missed count.
  const bool missed = direction == QLatin1String("in") && status != QLatin1String("answered");
  // The last field, the call id, stays empty for seeded calls. The calls route then makes one up
  // from the record number.
  _calls[userId].prepend(Call{peerId, direction, status, durationSec, at, !missed, _nextCall++, {}});
}

int FakeMessenger::unseenMissedCalls(qint64 userId) const {
  int n = 0;
  for (const Call& c : _calls.value(userId))
    if (!c.seen) ++n;
  return n;
}

QJsonObject FakeMessenger::CallFrame::json() const {
  return QJsonDocument::fromJson(text.toUtf8()).object();
}

// Both parties hold a record of a relayed call, but setCallStatus() changes them together, so the
// first one found will do.
QString FakeMessenger::callStatus(const QString& callId) const {
  for (const QList<Call>& list : _calls)
    for (const Call& c : list)
      if (c.callId == callId) return c.status;
  return {};
}

// Updates the caller's and the callee's record in one go, as both carry the same call id. An
// unknown id changes nothing.
void FakeMessenger::setCallStatus(const QString& callId, const QString& status) {
  for (QList<Call>& list : _calls)
    for (Call& c : list)
      if (c.callId == callId) {
        // Once a call has left ringing, only "ended" gets past this point, so a late reject or
        // cancel cannot overwrite an answered call.
        if (c.status != QLatin1String("ringing") && status != QLatin1String("ended")) continue;
        if (status == QLatin1String("ended")) {
          // Ending is never stored as a status. An answered call stays "answered" and gains its
          // length: accepted at 10:00:00 and ended at 10:01:05 gives 65 seconds.
          if (c.status == QLatin1String("answered") && _relays.contains(callId))
            c.durationSec = int(_relays[callId].acceptedAt.secsTo(QDateTime::currentDateTimeUtc()));
          else if (c.status == QLatin1String("ringing"))
            c.status = QStringLiteral("canceled");
          continue;
        }
        c.status = status;
        // An answered call must no longer count as missed for the callee.
        if (status == QLatin1String("answered")) c.seen = true;
      }
}

// Acts as the go-between for two callers: it notes the frame, updates the call's state and passes
// the frame on to the other side.
void FakeMessenger::relayCall(qint64 from, const QString& text) {
  QJsonObject frame = QJsonDocument::fromJson(text.toUtf8()).object();
  // Noted before any check, so tests also see frames that are refused or dropped below.
  callFrames << CallFrame{from, text};
  emit callFrameReceived(from, frame);
  const QString type = frame.value("type").toString();
  const QString callId = frame.value("call_id").toString();
  const qint64 to = frame.value("to_user_id").toInteger();
  const User* sender = user(from);
  if (type == QLatin1String("call_invite")) {
    // Only the caller hears of this refusal, and no call record is made on either side.
    if (!_friends.contains(pairOf(from, to))) {
      pushTo(from, QJsonObject{{"type", "call_error"}, {"call_id", callId}, {"reason", "not_friend"}});
      return;
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Each side gets its own record with its own number, joined by the shared call id. The
    // callee's starts unseen and so counts as missed until it is answered or marked seen.
    _calls[from].prepend(Call{to, "out", "ringing", 0, now, true, _nextCall++, callId});
    _calls[to].prepend(Call{from, "in", "ringing", 0, now, false, _nextCall++, callId});
    _relays.insert(callId, Relay{from, to, 0, {}});
    // The records have to exist before this point, because setCallStatus() finds them by call id.
    // With no open socket the call is missed at once and no invite is sent.
    if (openSockets(to) == 0) {
      setCallStatus(callId, QStringLiteral("missed"));
      pushTo(from, QJsonObject{{"type", "call_unavailable"}, {"call_id", callId}});
      return;
    }
    // The invite is built afresh instead of forwarded: it adds the caller's username and leaves
    // out any other field the client sent, apart from the conversation id.
    QJsonObject invite{{"type", "call_invite"},
                       {"call_id", callId},
                       {"from_user", QJsonObject{{"id", from},
                                                 {"username", sender ? sender->username : QString()}}}};
    if (frame.contains("conversation_id")) invite.insert("conversation_id", frame.value("conversation_id"));
    pushTo(to, invite);
    return;
  }
  if (type == QLatin1String("call_accept")) {
    setCallStatus(callId, QStringLiteral("answered"));
    // This time is the start from which the call's length is measured when it ends.
    if (_relays.contains(callId)) _relays[callId].acceptedAt = QDateTime::currentDateTimeUtc();
  } else if (type == QLatin1String("call_reject")) {
    setCallStatus(callId, QStringLiteral("rejected"));
  } else if (type == QLatin1String("call_cancel")) {
    setCallStatus(callId, QStringLiteral("canceled"));
  } else if (type == QLatin1String("call_end")) {
    setCallStatus(callId, QStringLiteral("ended"));
  } else if (type == QLatin1String("call_signal")) {
    const QJsonObject data = frame.value("data").toObject();
    const QString kind = data.value("type").toString();
    if (kind == QLatin1String("sdp") &&
        data.value("sdp").toObject().value("type") == QJsonValue("offer") && _relays.contains(callId))
      ++_relays[callId].offers;
    // Simulates a first session whose candidates get lost. After the first offer the count is 1
    // and candidates are dropped and counted; from the second offer on they pass.
    if (kind == QLatin1String("candidate") && dropFirstSessionCandidates &&
        _relays.value(callId).offers < 2) {
      ++droppedCandidates;
      return;
    }
  } else {
    // Other call types have been noted above but are not passed on.
    return;
  }
  // The receiver needs to know who sent the frame, not whom it was for, so the target is swapped
  // for the sender's id.
  frame.remove("to_user_id");
  frame.insert("from_user", QJsonObject{{"id", from}});
  pushTo(to, frame);
}

// Requests -----------------------------------------------------------------

Answer FakeMessenger::handle(const RecordedRequest& request) {
  const QByteArray auth = request.header("Authorization");
  // The seven skipped characters are "Bearer " with its space. Any other scheme is treated like a
  // missing token.
  const User* me = auth.startsWith("Bearer ") ? userByToken(QString::fromUtf8(auth.mid(7))) : nullptr;
  if (!me) return unauthorised();
  const qint64 my = me->id;
  // Leaves the part after the common prefix: /api/chat/friends/online becomes "friends" and
  // "online".
  const QString path = QString::fromUtf8(request.pathOnly()).mid(QStringLiteral("/api/chat/").size());
  const QStringList parts = path.split('/', Qt::SkipEmptyParts);
  const QByteArray& method = request.method;
  if (parts.isEmpty()) return notFoundAnswer();
  // These two get the first say. An empty result means the request is not theirs; any answer they
  // give keeps it from the branches below.
  if (std::optional<Answer> social = handleSocial(*me, request, parts)) return *social;
  if (std::optional<Answer> written = handleWrite(*me, request, parts)) return *written;

  if (parts[0] == "conversations") return handleConversation(*me, request, parts);

  if (parts[0] == "friends") {
    if (parts.size() == 1 && method == "GET") {
      QJsonArray list;
      for (qint64 id : _userOrder)
        if (id != my && _friends.contains(pairOf(id, my))) list << chatUserJson(id, my);
      return Answer::json(list);
    }
    if (parts.size() == 2 && parts[1] == "requests" && method == "GET") {
      QJsonArray incoming, outgoing;
      // The id sent is the other person's user id, not a number of the request itself.
      for (const auto& r : _requests) {
        if (r.second == my)
          incoming << QJsonObject{{"id", r.first}, {"username", user(r.first) ? user(r.first)->username : ""}};
        if (r.first == my)
          outgoing << QJsonObject{{"id", r.second}, {"username", user(r.second) ? user(r.second)->username : ""}};
      }
      return Answer::json(QJsonObject{{"incoming", incoming}, {"outgoing", outgoing}});
    }
    if (parts.size() == 2 && parts[1] == "online" && method == "GET") {
      QJsonArray ids;
      // A friend is online if a test has set them so or, when presenceFromSockets is on, if they
      // have a socket open. Others are left out even when online.
      for (qint64 id : _userOrder)
        if ((_online.contains(id) || (presenceFromSockets && openSockets(id) > 0)) &&
            _friends.contains(pairOf(id, my)))
          ids << id;
      return Answer::json(QJsonObject{{"online_ids", ids}});
    }
    return notFoundAnswer();
  }

  if (parts[0] == "blocks") {
    if (parts.size() == 1 && method == "GET") {
      QJsonArray list;
      for (qint64 id : _blocks.value(my)) {
        const User* u = user(id);
        list << QJsonObject{{"user_id", id},
                            {"username", u ? QJsonValue(u->username) : QJsonValue()},
                            {"nickname", u && !u->nickname.isEmpty() ? QJsonValue(u->nickname) : QJsonValue()},
                            {"avatar_url", QJsonValue()}};
      }
      return Answer::json(list);
    }
    if (parts.size() == 2 && method == "DELETE") {
      bool isNumber = false;
      const qint64 id = parts[1].toLongLong(&isNumber);
      // Text that is not a number and a person who is not blocked both give the same 404.
      if (!isNumber || !_blocks[my].contains(id)) return Answer::json(QJsonObject{{"detail", "User is not blocked"}}, 404);
      _blocks[my].removeAll(id);
      return ok();
    }
    return notFoundAnswer();
  }

  // Any status but 200 makes the route fail with that status, so tests can play an outage.
  if (parts[0] == "turn-servers" && parts.size() == 1 && method == "GET")
    return turnServersStatus == 200
               ? Answer::json(turnServers)
               : Answer::json(QJsonObject{{"detail", "unavailable"}}, turnServersStatus);

  // Has to come before the general calls branch, which would answer this path with 404. The body
  // is kept as the raw bytes received.
  if (parts[0] == "calls" && parts.size() == 3 && parts[2] == "quality" && method == "POST") {
    qualityReports << QualityReport{my, QUrl::fromPercentEncoding(parts[1].toUtf8()), request.body};
    return ok();
  }

  if (parts[0] == "calls") {
    if (parts.size() == 1 && method == "GET") {
      // A missing or unreadable limit becomes 0, which means no limit.
      const int limit = QUrlQuery(QUrl::fromEncoded(request.path).query()).queryItemValue("limit").toInt();
      QJsonArray list;
      for (const Call& c : _calls.value(my)) {
        if (limit > 0 && list.size() >= limit) break;
        list << QJsonObject{{"id", c.id},
                            {"call_id", c.callId.isEmpty() ? QStringLiteral("call-%1").arg(c.id) : c.callId},
                            {"direction", c.direction},
                            {"status", c.status},
                            {"peer", chatUserJson(c.peerId, my)},
                            {"created_at", c.at.toMSecsSinceEpoch()},
                            {"duration_sec", c.durationSec}};
      }
      return Answer::json(list);
    }
    if (parts.size() == 2 && parts[1] == "unread" && method == "GET")
      return Answer::json(QJsonObject{{"count", unseenMissedCalls(my)}});
    if (parts.size() == 2 && parts[1] == "seen" && method == "POST") {
      for (Call& c : _calls[my]) c.seen = true;
      return ok();
    }
    return notFoundAnswer();
  }
  return notFoundAnswer();
}

Answer FakeMessenger::handleConversation(const User& me, const RecordedRequest& request,
                                         const QStringList& parts) {
  const qint64 my = me.id;
  const QByteArray& method = request.method;
  if (parts.size() == 1 && method == "GET") {
    QList<const Conv*> mine;
    // Hidden chats are left out for this user only. The pointers stay valid because nothing is
    // added to the list while they are in use.
    for (const Conv& c : _convs)
      if (memberOf(c, my) && !c.hiddenFor.contains(my)) mine << &c;
    // Pinned first, then the latest activity first.
    auto lastId = [](const Conv* c) {
      // A chat without messages counts as 0 and so falls behind those that have some. Message ids
      // come from one counter, so they compare across chats.
      return c->messages.isEmpty() ? 0 : c->messages.last().value("id").toInteger();
    };
    // The stable sort leaves chats that tie, such as two empty ones, in the order they were
    // created.
    std::stable_sort(mine.begin(), mine.end(), [&](const Conv* a, const Conv* b) {
      const bool pa = a->pinnedBy.contains(my), pb = b->pinnedBy.contains(my);
      if (pa != pb) return pa;
      return lastId(a) > lastId(b);
    });
    QJsonArray list;
    for (const Conv* c : mine) list << conversationJson(*c, my);
    return Answer::json(list);
  }
  // Tested before the id is parsed, since "requests" would fail as a number and end in a 404.
  if (parts.size() == 2 && parts[1] == "requests" && method == "GET") {
    QJsonArray list;
    for (qint64 id : _messageRequests.value(my))
      if (const Conv* c = conv(id)) list << conversationJson(*c, my);
    return Answer::json(list);
  }
  bool isNumber = false;
  const qint64 id = parts[1].toLongLong(&isNumber);
  Conv* c = isNumber ? conv(id) : nullptr;
  // An outsider gets the same answer as for a chat that does not exist. Everything below relies on
  // the user being a member.
  if (!c || !memberOf(*c, my)) return notFoundAnswer();
  const QString what = parts.size() > 2 ? parts[2] : QString();

  // Deleting means leaving for a group, but only hiding for a direct chat: its messages stay, and
  // the next one brings it back.
  if (what.isEmpty() && method == "DELETE") {
    if (c->type == QLatin1String("group")) {
      if (c->ownerId == my) return forbidden(QStringLiteral("The owner cannot leave the group"));
      removeMember(id, my);
    } else {
      c->hiddenFor.insert(my);
    }
    return ok();
  }
  if (what == "messages" && method == "GET") {
    const QUrlQuery query(QUrl::fromEncoded(request.path).query());
    int limit = query.queryItemValue("limit").toInt();
    if (limit <= 0) limit = 50;
    bool hasBefore = false;
    const qint64 before = query.queryItemValue("before_id").toLongLong(&hasBefore);
    QJsonArray page;
    // Walks from the newest backwards. With ids 1 to 5, before_id 4 and limit 2, the page is 3, 2;
    // without before_id it is 5, 4.
    for (auto it = c->messages.crbegin(); it != c->messages.crend() && page.size() < limit; ++it)
      if (!hasBefore || it->value("id").toInteger() < before) page << messageFor(*it, my);
    return Answer::json(page);
  }
  if (what == "messages" && method == "POST") {
    const QJsonObject body = request.json().toObject();
    const QJsonObject m = postMessage(id, my, body.value("content").toString(),
                                      body.value("msg_type").toString("text"),
                                      body.value("file_url").toString());
    return Answer::json(m);
  }
  if (what == "read" && method == "POST") {
    const qint64 upTo = request.json().toObject().value("message_id").toInteger();
    // Reads may arrive out of order, so the mark only moves forward.
    if (upTo > c->readMarks.value(my, 0)) c->readMarks[my] = upTo;
    const QJsonObject event{{"type", "read"}, {"conversation_id", id}, {"user_id", my},
                            {"message_id", upTo}};
    for (const Member& m : std::as_const(c->members))
      if (m.userId != my) pushTo(m.userId, event);
    return ok();
  }
  if (what == "read-state" && method == "GET") {
    // Stays null until another member has a read mark.
    QJsonValue mark;
    for (const Member& m : std::as_const(c->members))
      if (m.userId != my && c->readMarks.contains(m.userId)) mark = c->readMarks.value(m.userId);
    return Answer::json(QJsonObject{{"peer_last_read_message_id", mark}});
  }
  if (what == "mute" && method == "POST") {
    // The route is a switch: each call flips the setting, and the answer tells the client where it
    // ended up. Pinning below works the same way.
    if (c->mutedBy.contains(my)) c->mutedBy.remove(my);
    else c->mutedBy.insert(my);
    return ok({{"muted", c->mutedBy.contains(my)}});
  }
  if (what == "pin" && method == "POST") {
    if (c->pinnedBy.contains(my)) c->pinnedBy.remove(my);
    else c->pinnedBy.insert(my);
    return ok({{"pinned", c->pinnedBy.contains(my)}});
  }
  if (what == "members" && method == "GET") {
    QJsonArray list;
    for (const Member& m : std::as_const(c->members)) {
      QJsonObject o = chatUserJson(m.userId, my);
      // The member list leaves out the relation and gives the role in the group instead.
      o.remove("relation");
      o.insert("role", m.role);
      list << o;
    }
    return Answer::json(list);
  }
  if (what == "join-requests" && method == "GET") {
    // Cannot be null here, as membership was checked on the way in.
    const Member* mine = memberOf(*c, my);
    if (mine->role != QLatin1String("owner") && mine->role != QLatin1String("admin"))
      return forbidden(QStringLiteral("Only admins can see join requests"));
    QJsonArray list;
    int n = 0;
    for (qint64 uid : std::as_const(c->joinRequests)) {
      const User* u = user(uid);
      // The outer id is the position in this list, counted from 1; the applicant's own id is
      // inside "user".
      list << QJsonObject{{"id", ++n},
                          {"user", QJsonObject{{"id", uid},
                                               {"username", u ? u->username : QString()},
                                               {"nickname", u ? u->nickname : QString()}}}};
    }
    return Answer::json(list);
  }
  return notFoundAnswer();
}

}  // namespace zr::test
