// The fake messenger's friends, user and message search, message requests,
// direct and group creation, and group administration.
#include "fake_messenger.h"

#include "fake_backend.h"

#include <QJsonArray>
#include <QUrlQuery>

namespace zr::test {

namespace {

Answer fail(const QString& why, int status) { return Answer::json(QJsonObject{{"detail", why}}, status); }
// "ok" goes in last, so it wins over a key of the same name in extra; done({{"member_count", 4}})
// answers {"member_count": 4, "ok": true}.
Answer done(const QJsonObject& extra = {}) {
  QJsonObject o = extra;
  o.insert("ok", true);
  return Answer::json(o);
}
// Puts the smaller id first, so one entry in _friends stands for both directions: (7, 3) and (3,
// 7) both give (3, 7). Every lookup or removal has to go through this, or half of the calls would
// miss.
QPair<qint64, qint64> friendPair(qint64 a, qint64 b) { return a < b ? qMakePair(a, b) : qMakePair(b, a); }

// The decoded "q" of a search address ("+" is a blank).
QString searchText(const RecordedRequest& request) {
  const QByteArray path = request.path;
  const int at = path.indexOf("?");
  if (at < 0) return {};
  QByteArray query = path.mid(at + 1);
  // This must come before the percent-decoding below, since QUrlQuery leaves "+" alone and an
  // encoded plus has to survive: "a+b%2Bc" becomes "a b%2Bc" here and then "a b+c".
  query.replace('+', ' ');
  // Trimming makes a search of blanks an empty one, which both searches answer with an empty list.
  return QUrlQuery(QString::fromUtf8(query)).queryItemValue("q", QUrl::FullyDecoded).trimmed();
}

// A missing key, a value that is not a number, or a body that is not an object gives 0, so callers
// treat 0 like any other id and let their own lookup refuse it.
qint64 idIn(const RecordedRequest& request, const char* key) {
  return request.json().toObject().value(QLatin1String(key)).toInteger();
}

bool isAdminRole(const QString& role) { return role == QLatin1String("owner") || role == QLatin1String("admin"); }

}  // namespace

bool FakeMessenger::areFriends(qint64 a, qint64 b) const { return _friends.contains(friendPair(a, b)); }
// Unlike friendship, a request has a direction: one from 3 to 7 is not found when asked as (7, 3).
bool FakeMessenger::hasFriendRequest(qint64 from, qint64 to) const {
  return _requests.contains(qMakePair(from, to));
}

// Replaces all three settings at once, while the PUT in handleGroupAdmin changes just the keys it
// is sent. An unknown conversation is ignored.
void FakeMessenger::setGroupSettings(qint64 conversationId, const QString& announcement,
                                     const QString& joinMode, bool muteAll) {
  if (Conv* c = conv(conversationId)) {
    c->announcement = announcement;
    c->joinMode = joinMode;
    c->muteAll = muteAll;
  }
}
QString FakeMessenger::announcement(qint64 conversationId) const {
  const Conv* c = conv(conversationId);
  return c ? c->announcement : QString();
}
QString FakeMessenger::joinMode(qint64 conversationId) const {
  const Conv* c = conv(conversationId);
  return c ? c->joinMode : QString();
}
bool FakeMessenger::muteAll(qint64 conversationId) const {
  const Conv* c = conv(conversationId);
  return c && c->muteAll;
}
QString FakeMessenger::roleOf(qint64 conversationId, qint64 userId) const {
  const Conv* c = conv(conversationId);
  const Member* m = c ? memberOf(*c, userId) : nullptr;
  return m ? m->role : QString();
}
// Gives the number stored by the last mute request; nothing here counts it down as time passes.
int FakeMessenger::mutedMinutes(qint64 conversationId, qint64 userId) const {
  const Conv* c = conv(conversationId);
  return c ? c->mutedMinutes.value(userId, 0) : 0;
}
QString FakeMessenger::groupName(qint64 conversationId) const {
  const Conv* c = conv(conversationId);
  return c ? c->name : QString();
}
// Counts pendingJoins, the list with request ids that the approve and reject route works through,
// not joinRequests.
int FakeMessenger::pendingJoinRequests(qint64 conversationId) const {
  const Conv* c = conv(conversationId);
  return c ? int(c->pendingJoins.size()) : 0;
}
int FakeMessenger::inviteLinksMade(qint64 conversationId) const {
  const Conv* c = conv(conversationId);
  return c ? c->inviteLinks : 0;
}
QList<qint64> FakeMessenger::messageRequestsOf(qint64 userId) const { return _messageRequests.value(userId); }
void FakeMessenger::setAvatar(qint64 userId, const QString& avatarUrl) {
  auto it = _users.find(userId);
  if (it != _users.end()) it->avatarUrl = avatarUrl;
}

// Says how "other" stands to "me", so the order of the arguments matters. The first match wins:
// friendship hides a leftover request, and when both users have asked each other, each of them
// sees "outgoing".
QString FakeMessenger::relationOf(qint64 other, qint64 me) const {
  if (other == me) return QStringLiteral("self");
  if (areFriends(other, me)) return QStringLiteral("friend");
  if (hasFriendRequest(me, other)) return QStringLiteral("outgoing");
  if (hasFriendRequest(other, me)) return QStringLiteral("incoming");
  return QStringLiteral("none");
}

// An Answer, even a failing one, settles the request; nullopt means that it is not served here and
// the caller has to go on. The fixed words "direct" and "group" are tested before parts[1] is read
// as a conversation id.
std::optional<Answer> FakeMessenger::handleSocial(const User& me, const RecordedRequest& request,
                                                  const QStringList& parts) {
  const qint64 my = me.id;
  const QByteArray& method = request.method;
  const QString head = parts.value(0);

  if (head == "messages" && parts.size() == 2 && parts[1] == "search" && method == "GET") {
    const QString q = searchText(request);
    QJsonArray hits;
    for (const Conv& c : std::as_const(_convs)) {
      // The empty text is refused explicitly because contains("") is true for every message. The
      // member test keeps other people's conversations out of the hits.
      if (!memberOf(c, my) || q.isEmpty()) continue;
      QString name = c.name;
      // A conversation that is not a group is shown under the other member's nickname, or the
      // username when there is no nickname; c.name stays if that member is not a known user.
      if (c.type != QLatin1String("group"))
        for (const Member& m : c.members)
          if (m.userId != my && user(m.userId))
            name = user(m.userId)->nickname.isEmpty() ? user(m.userId)->username : user(m.userId)->nickname;
      // Messages are stored oldest first, so walking backwards lists the newest hits first. This
      // holds within one conversation; the conversations themselves follow the order of _convs and
      // are not merged by time.
      for (auto it = c.messages.crbegin(); it != c.messages.crend(); ++it) {
        const QString content = it->value("content").toString();
        if (!content.contains(q, Qt::CaseInsensitive)) continue;
        hits << QJsonObject{{"conversation_id", c.id},
                            {"conversation_name", name},
                            {"message_id", it->value("id")},
                            {"content", content},
                            {"created_at", it->value("created_at")}};
      }
    }
    return Answer::json(hits);
  }

  if (head == "users" && parts.size() == 2 && parts[1] == "search" && method == "GET") {
    const QString q = searchText(request);
    QJsonArray list;
    // Walks _userOrder because the _users hash has no stable order and a test needs repeatable
    // results. Each id in it must exist in _users, as u is used without a null check. Nicknames
    // are not searched, and the asking user can turn up with the relation "self".
    for (qint64 id : std::as_const(_userOrder)) {
      const User* u = user(id);
      if (q.isEmpty() || !u->username.contains(q, Qt::CaseInsensitive)) continue;
      QJsonObject o = chatUserJson(id, my);
      o.insert("relation", relationOf(id, my));
      list << o;
    }
    return Answer::json(list);
  }

  if (head == "friends" && method == "POST" && parts.size() == 2) {
    if (parts[1] == "request") {
      const qint64 to = idIn(request, "to_user_id");
      if (!user(to)) return fail(QStringLiteral("User not found"), 404);
      if (to == my) return fail(QStringLiteral("Cannot add yourself"), 400);
      if (areFriends(to, my)) return fail(QStringLiteral("Already friends"), 400);
      // Asking twice stores one request, but the event below is pushed each time.
      if (!hasFriendRequest(my, to)) _requests << qMakePair(my, to);
      pushTo(to, QJsonObject{{"type", "friend_request"},
                             {"from_user", QJsonObject{{"id", my}, {"username", me.username}}}});
      return done();
    }
    if (parts[1] == "accept" || parts[1] == "reject") {
      const qint64 from = idIn(request, "from_user_id");
      // The stored pair must be (from, my), so just the receiver can accept or reject; a sender
      // who tries it on their own request gets 404.
      if (!hasFriendRequest(from, my)) return fail(QStringLiteral("No such request"), 404);
      _requests.removeAll(qMakePair(from, my));
      if (parts[1] == "accept") makeFriends(from, my);
      return done();
    }
  }
  if (head == "friends" && method == "DELETE" && parts.size() == 2) {
    bool isNumber = false;
    const qint64 other = parts[1].toLongLong(&isNumber);
    if (!isNumber || !areFriends(other, my)) return fail(QStringLiteral("Not a friend"), 404);
    // The shared entry goes, so the friendship ends for both users at once.
    _friends.remove(friendPair(other, my));
    return done();
  }

  if (head != "conversations" || parts.size() < 2) return std::nullopt;

  if (parts.size() == 2 && parts[1] == "direct" && method == "POST") {
    const qint64 other = idIn(request, "other_user_id");
    if (!user(other) || other == my) return fail(QStringLiteral("User not found"), 404);
    // An existing direct conversation is reused, so two users do not get a second one by asking
    // again. It becomes visible again for the asking user alone; the other member's hidden mark
    // stays.
    for (Conv& c : _convs)
      if (c.type != QLatin1String("group") && memberOf(c, my) && memberOf(c, other)) {
        c.hiddenFor.remove(my);
        return Answer::json(conversationJson(c, my));
      }
    const qint64 id = createDirect(my, other);
    return Answer::json(conversationJson(*conv(id), my));
  }
  if (parts.size() == 2 && parts[1] == "group" && method == "POST") {
    const QJsonObject body = request.json().toObject();
    const QString name = body.value("name").toString().trimmed();
    // A name of blanks is refused before createGroup runs, so a failed request creates nothing.
    if (name.isEmpty()) return fail(QStringLiteral("Name required"), 422);
    QList<qint64> members;
    for (const QJsonValue& v : body.value("member_ids").toArray()) members << v.toInteger();
    const qint64 id = createGroup(name, my, members);
    return Answer::json(conversationJson(*conv(id), my));
  }

  bool isNumber = false;
  const qint64 id = parts[1].toLongLong(&isNumber);
  Conv* c = isNumber ? conv(id) : nullptr;
  // A part that is not a number, an unknown conversation and one the user is not in are all left
  // to the caller. Past this line the user is known to be a member, which handleGroupAdmin relies
  // on.
  if (!c || !memberOf(*c, my)) return std::nullopt;

  if (parts.size() == 4 && parts[2] == "request" && method == "POST") {
    // value() looks without adding an empty entry for the user, which operator[] would do.
    if (!_messageRequests.value(my).contains(id)) return fail(QStringLiteral("No such request"), 404);
    _messageRequests[my].removeAll(id);
    // Any other last part, such as "reject", drops the request and leaves the hidden mark as it
    // was.
    if (parts[3] == "accept") c->hiddenFor.remove(my);
    return done();
  }
  if (c->type == QLatin1String("group")) return handleGroupAdmin(me, request, *c, parts);
  return std::nullopt;
}

// The user must already be a member of c, because the result of memberOf is dereferenced at once;
// handleSocial checks this. The role is read once, before any branch changes it. c refers to an
// element of _convs, so it is invalid once that element is removed.
std::optional<Answer> FakeMessenger::handleGroupAdmin(const User& me, const RecordedRequest& request,
                                                      Conv& c, const QStringList& parts) {
  const qint64 my = me.id;
  const qint64 id = c.id;
  const QByteArray& method = request.method;
  const QString role = memberOf(c, my)->role;
  const bool admin = isAdminRole(role);
  const bool owner = role == QLatin1String("owner");
  const QString what = parts.value(2);
  const Answer notAllowed = fail(QStringLiteral("Permission denied"), 403);
  // Includes the user who made the change, so their other open sockets hear of it too.
  auto pushAll = [this, &c](const QJsonObject& event) {
    for (const Member& m : std::as_const(c.members)) pushTo(m.userId, event);
  };

  if (parts.size() == 2 && method == "PUT") {
    if (!owner) return notAllowed;
    const QString name = request.json().toObject().value("name").toString().trimmed();
    if (name.isEmpty()) return fail(QStringLiteral("Name required"), 422);
    c.name = name;
    pushAll(QJsonObject{{"type", "group_updated"}, {"conversation_id", id}, {"name", name}});
    return Answer::json(conversationJson(c, my));
  }
  if (what == "group" && parts.size() == 3 && method == "PUT") {
    if (!admin) return notAllowed;
    const QJsonObject body = request.json().toObject();
    // Keys that are absent keep their setting: {"mute_all": true} leaves the announcement and join
    // mode alone. A key that is present with a null value does count, and clears the announcement
    // to "".
    if (body.contains("announcement")) c.announcement = body.value("announcement").toString();
    if (body.contains("join_mode")) c.joinMode = body.value("join_mode").toString();
    if (body.contains("mute_all")) c.muteAll = body.value("mute_all").toBool();
    return done();
  }
  if (what == "group" && parts.size() == 3 && method == "DELETE") {
    if (!owner) return notAllowed;
    // The member ids are copied first because removeIf destroys the conversation that c refers to;
    // after it, only the local copies of ids may be used. Each member then gets the event with
    // their own id as "user_id".
    const QList<qint64> everyone = membersOf(id);
    _convs.removeIf([id](const Conv& x) { return x.id == id; });
    for (qint64 m : everyone) pushTo(m, QJsonObject{{"type", "member_removed"}, {"conversation_id", id}, {"user_id", m}});
    return done();
  }
  if (what == "transfer" && method == "POST") {
    if (!owner) return notAllowed;
    const qint64 to = idIn(request, "user_id");
    // Handing the group to oneself must be refused: the two setRole calls below would make the
    // user owner and then admin, leaving no owner.
    if (to == my || !memberOf(c, to)) return fail(QStringLiteral("Not a member"), 404);
    setRole(id, to, QStringLiteral("owner"));
    setRole(id, my, QStringLiteral("admin"));
    // ownerId repeats what the member roles say, so both have to change together.
    c.ownerId = to;
    return done();
  }
  if (what == "invite-link" && method == "POST") {
    if (!admin) return notAllowed;
    ++c.inviteLinks;
    // The group id and the running count make each code distinct: the second link of group 4 is
    // "g4-2".
    const QString code = QStringLiteral("g%1-%2").arg(id).arg(c.inviteLinks);
    return Answer::json(QJsonObject{{"url", QStringLiteral("https://tidewell.local/join/") + code}, {"code", code}});
  }
  if (what == "members" && parts.size() == 3 && method == "POST") {
    const qint64 who = idIn(request, "user_id");
    if (!user(who)) return fail(QStringLiteral("User not found"), 404);
    if (memberOf(c, who)) return fail(QStringLiteral("Already a member"), 400);
    addMember(id, who);
    // The count is taken after addMember so that it covers the newcomer.
    return done({{"member_count", int(c.members.size())}});
  }
  if (what == "members" && parts.size() >= 4) {
    bool isNumber = false;
    const qint64 who = parts[3].toLongLong(&isNumber);
    const Member* target = isNumber ? memberOf(c, who) : nullptr;
    if (!target) return fail(QStringLiteral("Not a member"), 404);
    // The role is copied because target points into the member list, which the calls below may
    // change.
    const QString targetRole = target->role;
    // Guards all the routes below: the owner can't be removed, demoted or muted, and nobody can
    // act on themselves here. Ownership moves through "transfer" instead.
    if (targetRole == QLatin1String("owner") || who == my) return notAllowed;
    if (parts.size() == 4 && method == "DELETE") {
      if (!admin) return notAllowed;
      removeMember(id, who);
      return done();
    }
    if (parts.size() == 5 && parts[4] == "role" && method == "POST") {
      if (!owner) return notAllowed;
      const QString newRole = request.json().toObject().value("role").toString();
      // "owner" is refused as well, so this route can't give a group a second owner.
      if (newRole != QLatin1String("admin") && newRole != QLatin1String("member"))
        return fail(QStringLiteral("Bad role"), 422);
      setRole(id, who, newRole);
      return done();
    }
    if (parts.size() == 5 && parts[4] == "mute" && method == "POST") {
      // Admins may mute plain members, but muting an admin takes the owner: admin on admin gives
      // 403, owner on admin passes.
      if (!admin || (!owner && targetRole == QLatin1String("admin"))) return notAllowed;
      // Replaces an earlier mute instead of adding to it: 10 and then 30 gives 30. Sending 0, or
      // no "minutes" at all, stores 0, which reads as not muted.
      c.mutedMinutes[who] = int(idIn(request, "minutes"));
      return done();
    }
  }
  if (what == "join-requests" && parts.size() == 3 && method == "GET") {
    if (!admin) return fail(QStringLiteral("Only admins can see join requests"), 403);
    QJsonArray list;
    for (const auto& [requestId, uid] : std::as_const(c.pendingJoins)) {
      // A request from an id without a user is still listed, with an empty username. A missing
      // nickname is sent as null, not as "".
      const User* u = user(uid);
      list << QJsonObject{{"id", requestId},
                          {"user", QJsonObject{{"id", uid},
                                               {"username", u ? u->username : QString()},
                                               {"nickname", u && !u->nickname.isEmpty() ? QJsonValue(u->nickname)
                                                                                        : QJsonValue()}}}};
    }
    return Answer::json(list);
  }
  if (what == "join-requests" && parts.size() == 4 && method == "POST") {
    if (!admin) return notAllowed;
    const qint64 requestId = parts[3].toLongLong();
    const QString action = request.json().toObject().value("action").toString();
    for (int i = 0; i < c.pendingJoins.size(); ++i) {
      if (c.pendingJoins[i].first != requestId) continue;
      const qint64 uid = c.pendingJoins[i].second;
      // The action is checked once the request is found, so an unknown request gives 404 whatever
      // the action says, and a bad action gives 422 and leaves the request pending.
      if (action != QLatin1String("approve") && action != QLatin1String("reject"))
        return fail(QStringLiteral("Bad action"), 422);
      c.pendingJoins.removeAt(i);
      // The same user is also held in joinRequests, by user id; both lists must drop the request.
      // uid was copied above because removeAt has just deleted the entry it came from.
      c.joinRequests.removeAll(uid);
      if (action == QLatin1String("approve")) addMember(id, uid);
      return done();
    }
    return fail(QStringLiteral("No such request"), 404);
  }
  return std::nullopt;
}

}  // namespace zr::test
