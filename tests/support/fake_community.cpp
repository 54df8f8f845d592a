/*
 * Plays a community API out of one in-memory CommunityState: reads go through serve(), and writes
 * change the same lists that serve() reads. The route handlers share ownership of the state, so it
 * lives on as long as they do, while the add... helpers seed it directly. installWrites() handles
 * POST in general, and installPeopleAndService() adds longer prefixes that take over particular
 * paths, because the backend prefers the longest prefix. New posts, comments, tickets, messages,
 * appeals, notifications and media assets draw their ids from a single counter.
 */
#include "fake_community.h"

#include <QJsonDocument>
#include <QUrlQuery>

#include <algorithm>

namespace zr::test {

namespace {

const QString kBase = QStringLiteral("/api/community");

Answer notFound() {
  return Answer::json(QJsonObject{{QStringLiteral("detail"), QStringLiteral("Not found")}}, 404);
}

// Splits what follows the base: "/api/community/posts/12/comments?x=1" gives posts, 12, comments.
// The path must start with kBase, which the prefixes of the calling routes ensure. Segments stay
// percent-encoded.
QStringList segments(const RecordedRequest& r) {
  const QString path = QString::fromUtf8(r.pathOnly()).mid(kBase.size());
  return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

// Text that is not a number becomes -1, which matches no post from addPost(), as that replaces ids
// of 0 or less.
qint64 toId(const QString& s) {
  bool ok = false;
  const qint64 v = s.toLongLong(&ok);
  return ok ? v : -1;
}

// Works on a copy, so the stored object keeps the key.
QJsonObject withoutKey(QJsonObject o, const QString& key) {
  o.remove(key);
  return o;
}

// Seeded image addresses are paths until the server knows its port.
QJsonValue absolute(const QJsonValue& value, const QString& base) {
  // Only strings that begin with this path change: "/media-files/7" becomes the base URL followed
  // by "/media-files/7". Addresses that are already absolute do not match and pass through.
  if (value.isString() && value.toString().startsWith(QLatin1String("/media-files/")))
    return base + value.toString();
  if (value.isArray()) {
    QJsonArray out;
    for (const QJsonValue& v : value.toArray()) out.append(absolute(v, base));
    return out;
  }
  if (value.isObject()) {
    QJsonObject out;
    const QJsonObject o = value.toObject();
    // Recursion reaches addresses at any depth, such as those in a post's media list inside a
    // feed.
    for (auto it = o.begin(); it != o.end(); ++it) out.insert(it.key(), absolute(it.value(), base));
    return out;
  }
  return value;
}

}  // namespace

// Finds drafts and pending posts too. The pointer allows editing in place and is valid only until
// posts gains or loses an entry.
QJsonObject* CommunityState::post(qint64 id) {
  for (QJsonObject& p : posts)
    if (p.value(QStringLiteral("id")).toInteger() == id) return &p;
  return nullptr;
}

FakeCommunity::FakeCommunity(FakeBackend& backend) : _state(std::make_shared<CommunityState>()) {
  _state->backend = &backend;
  // Handlers capture this shared pointer and not the FakeCommunity, so they keep working after it
  // is destroyed.
  std::shared_ptr<CommunityState> s = _state;

  backend.onPrefix("GET", kBase + QStringLiteral("/"), [s](const RecordedRequest& r) -> Answer {
    Answer a = s->serve(r);
    // Errors and empty bodies go out as they are. The rewrite is done per answer, not when
    // seeding, because the port is known only once the backend listens.
    if (a.status < 300 && !a.body.isEmpty()) {
      const QJsonDocument doc = QJsonDocument::fromJson(a.body);
      const QJsonValue fixed = absolute(doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object()), s->baseUrl());
      a = Answer::json(fixed, a.status);
    }
    return a;
  });
  installWrites(backend);
  installPeopleAndService(backend);
}

// As with post(), the pointer serves for in-place edits until the ticket list changes.
QJsonObject* CommunityState::ticket(qint64 id) {
  for (QJsonObject& t : tickets)
    if (t.value(QStringLiteral("id")).toInteger() == id) return &t;
  return nullptr;
}

// Looks first in the users table, then among the authors embedded in posts, then falls back to a
// minimal record for the current user. An empty object means the user is unknown, and callers turn
// that into a 404.
QJsonObject CommunityState::user(qint64 id) const {
  if (users.contains(id)) {
    QJsonObject u = users.value(id);
    // Table entries are keyed by id and need not contain it, so it is added here.
    u.insert(QStringLiteral("id"), id);
    return u;
  }
  for (const QJsonObject& p : posts) {
    const QJsonObject a = p.value(QStringLiteral("author")).toObject();
    if (!a.isEmpty() && a.value(QStringLiteral("id")).toInteger() == id) return a;
  }
  if (id == meId) return QJsonObject{{QStringLiteral("id"), meId}, {QStringLiteral("alias"), meAlias}};
  return {};
}

// Dispatches on the first segment, with further checks on the segment count. A path that fits no
// branch ends in a 404, unlike an unknown POST, which succeeds.
Answer CommunityState::serve(const RecordedRequest& r) {
  CommunityState* s = this;
  {
    const QStringList seg = segments(r);
    if (seg.isEmpty()) return notFound();
    const QString head = seg[0];
    if (head == QLatin1String("feed")) {
      // The internal "draft" marker is removed, so clients see only published posts without it.
      QJsonArray items;
      for (const QJsonObject& p : s->posts)
        if (!p.value(QStringLiteral("draft")).toBool()) items.append(withoutKey(p, QStringLiteral("draft")));
      return Answer::json(QJsonObject{{QStringLiteral("items"), items}});
    }
    if (head == QLatin1String("drafts")) {
      // A submitted post also carries draft = true; its "pending" mark keeps it out of this list.
      QJsonArray items;
      for (const QJsonObject& p : s->posts)
        if (p.value(QStringLiteral("draft")).toBool() && !p.value(QStringLiteral("pending")).toBool()) items.append(p);
      return Answer::json(items);
    }
    // A single post is returned whatever its state, with its markers. A post without comments
    // gives an empty list, while an unknown post gives a 404.
    if (head == QLatin1String("posts") && seg.size() >= 2) {
      const QJsonObject* p = s->post(toId(seg[1]));
      if (!p) return notFound();
      if (seg.size() == 2) return Answer::json(*p);
      if (seg.size() == 3 && seg[2] == QLatin1String("comments"))
        return Answer::json(QJsonObject{{QStringLiteral("items"), s->comments.value(toId(seg[1]))}});
      return notFound();
    }
    if (head == QLatin1String("notifications")) {
      return Answer::json(QJsonObject{{QStringLiteral("unread"), s->unread},
                                      {QStringLiteral("items"), s->notifications}});
    }
    if (head == QLatin1String("topics")) {
      if (seg.size() == 1) return Answer::json(s->topics);
      QJsonArray posts;
      // A topic name may contain slashes, so the remaining segments are joined again and then
      // decoded: "topics/a/b" and "topics/a%2Fb" both look up "a/b". The comparison is exact and
      // case-sensitive.
      const QString slug = QUrl::fromPercentEncoding(seg.mid(1).join(QLatin1Char('/')).toUtf8());
      for (const QJsonObject& p : s->posts)
        if (p.value(QStringLiteral("topics")).toArray().contains(slug)) posts.append(p);
      return Answer::json(QJsonObject{{QStringLiteral("posts"), posts}});
    }
    if (head == QLatin1String("announcements")) return Answer::json(s->announcements);
    if (head == QLatin1String("appeals")) return Answer::json(s->appeals);
    // The list leaves out the messages; only a request for a single ticket returns them.
    if (head == QLatin1String("service") && seg.size() >= 2 && seg[1] == QLatin1String("tickets")) {
      if (seg.size() == 2) {
        QJsonArray list;
        for (const QJsonObject& t : s->tickets) list.append(withoutKey(t, QStringLiteral("messages")));
        return Answer::json(list);
      }
      const QJsonObject* t = s->ticket(toId(seg[2]));
      return t ? Answer::json(*t) : notFound();
    }
    if (head == QLatin1String("users") && seg.size() == 2) {
      const qint64 uid = toId(seg[1]);
      const QJsonObject user = s->user(uid);
      if (user.isEmpty()) return notFound();
      QJsonArray posts;
      for (const QJsonObject& p : s->posts)
        if (p.value(QStringLiteral("author")).toObject().value(QStringLiteral("id")).toInteger() == uid &&
            !p.value(QStringLiteral("draft")).toBool())
          posts.append(p);
      // Relations and counts are seen from the current user's side; totals never set read as 0.
      QJsonObject reply{{QStringLiteral("user"), user},
                        {QStringLiteral("posts"), posts},
                        {QStringLiteral("is_me"), uid == s->meId},
                        {QStringLiteral("is_following"), s->followed.contains(uid)},
                        {QStringLiteral("blocked"), s->blocked.contains(uid)},
                        {QStringLiteral("followers"), s->followers.value(uid, 0)},
                        {QStringLiteral("following"), s->following.value(uid, 0)}};
      // Extras are merged last, so they replace reply fields of the same name, and they appear
      // only in the user's own profile.
      if (uid == s->meId)
        for (auto it = s->meExtras.begin(); it != s->meExtras.end(); ++it) reply.insert(it.key(), it.value());
      return Answer::json(reply);
    }
    if (head == QLatin1String("search")) {
      // Qt's query parser leaves "+" as it is, so it is turned into a space here: "q=red+car"
      // searches for "red car". This runs after decoding, so an encoded plus becomes a space as
      // well.
      const QString q = QUrlQuery(QUrl(QString::fromUtf8(r.path)).query())
                            .queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded)
                            .replace(QLatin1Char('+'), QLatin1Char(' '));
      // An empty query finds nothing, although every text would contain the empty string.
      QJsonArray posts;
      for (const QJsonObject& p : s->posts)
        if (!q.isEmpty() && p.value(QStringLiteral("body")).toString().contains(q, Qt::CaseInsensitive))
          posts.append(p);
      QJsonArray people;
      QSet<qint64> seen;
      // Keeps one entry per user id. An id is marked as seen only after its alias matched, so a
      // later copy of the same user with a matching alias can still be added.
      auto consider = [&](const QJsonObject& u) {
        const qint64 uid = u.value(QStringLiteral("id")).toInteger();
        if (q.isEmpty() || seen.contains(uid)) return;
        if (!u.value(QStringLiteral("alias")).toString().contains(q, Qt::CaseInsensitive)) return;
        seen.insert(uid);
        people.append(u);
      };
      // The users table goes first, so its record is preferred to the copy embedded in a post.
      for (auto it = s->users.keyBegin(); it != s->users.keyEnd(); ++it) consider(s->user(*it));
      for (const QJsonObject& p : s->posts) consider(p.value(QStringLiteral("author")).toObject());
      return Answer::json(QJsonObject{{QStringLiteral("posts"), posts}, {QStringLiteral("users"), people}});
    }
    return notFound();
  }
}

// One handler takes POSTs under the base path, except where a longer prefix from
// installPeopleAndService() applies.
void FakeCommunity::installWrites(FakeBackend& backend) {
  std::shared_ptr<CommunityState> s = _state;
  backend.onPrefix("POST", kBase + QStringLiteral("/"), [s](const RecordedRequest& r) -> Answer {
    const QStringList seg = segments(r);
    const QJsonObject body = r.json().toObject();
    if (seg.isEmpty()) return notFound();
    const QString head = seg[0];
    if (head == QLatin1String("posts") && seg.size() == 1) {
      // The author is copied in as of now: a later change of alias does not alter posts already
      // stored.
      QJsonObject p{{QStringLiteral("id"), ++s->nextId},
                    {QStringLiteral("author_id"), s->meId},
                    {QStringLiteral("author"), QJsonObject{{QStringLiteral("id"), s->meId},
                                                           {QStringLiteral("alias"), s->meAlias}}},
                    {QStringLiteral("kind"), body.value(QStringLiteral("kind"))},
                    {QStringLiteral("body"), body.value(QStringLiteral("body"))},
                    {QStringLiteral("media"), body.value(QStringLiteral("media")).toArray()},
                    {QStringLiteral("draft"), body.value(QStringLiteral("draft")).toBool()},
                    {QStringLiteral("status"), QStringLiteral("pending")},
                    {QStringLiteral("like_count"), 0},
                    {QStringLiteral("comment_count"), 0}};
      // New posts wait for review: kept (drafts listed) but not in the feed.
      p.insert(QStringLiteral("draft"), true);
      // "pending" tells the two cases apart. Sent with draft = true, the post shows up under
      // drafts; sent without it, the post is in neither the drafts nor the feed.
      if (!body.value(QStringLiteral("draft")).toBool()) p.insert(QStringLiteral("pending"), true);
      s->posts.append(p);
      return Answer::json(QJsonObject{{QStringLiteral("id"), p.value(QStringLiteral("id"))}});
    }
    // Actions on one post, as posts/<id>/<action>. p points at the stored post, so the inserts
    // below take effect directly.
    if (head == QLatin1String("posts") && seg.size() == 3) {
      const qint64 id = toId(seg[1]);
      QJsonObject* p = s->post(id);
      if (!p) return notFound();
      if (seg[2] == QLatin1String("like")) {
        // A toggle, with a missing flag read as false: a post with 4 likes goes to 5 on the first
        // call and back to 4 on the second.
        const bool liked = !p->value(QStringLiteral("liked")).toBool();
        const qint64 n = p->value(QStringLiteral("like_count")).toInteger() + (liked ? 1 : -1);
        p->insert(QStringLiteral("liked"), liked);
        p->insert(QStringLiteral("like_count"), n);
        return Answer::json(QJsonObject{{QStringLiteral("liked"), liked}, {QStringLiteral("like_count"), n}});
      }
      if (seg[2] == QLatin1String("bookmark")) {
        const bool on = !p->value(QStringLiteral("bookmarked")).toBool();
        p->insert(QStringLiteral("bookmarked"), on);
        return Answer::json(QJsonObject{{QStringLiteral("bookmarked"), on}});
      }
      if (seg[2] == QLatin1String("comments")) {
        // Indexing creates the list on the first comment; being a reference, it stores the append
        // directly.
        QJsonArray& list = s->comments[id];
        list.append(QJsonObject{{QStringLiteral("id"), ++s->nextId},
                                {QStringLiteral("author"), QJsonObject{{QStringLiteral("alias"), s->meAlias}}},
                                {QStringLiteral("content"), body.value(QStringLiteral("content"))},
                                {QStringLiteral("like_count"), 0}});
        p->insert(QStringLiteral("comment_count"), p->value(QStringLiteral("comment_count")).toInteger() + 1);
        // nextId still holds the new comment's id, as nothing has advanced it since.
        return Answer::json(QJsonObject{{QStringLiteral("id"), s->nextId}});
      }
      return notFound();
    }
    if (head == QLatin1String("comments") && seg.size() == 3 && seg[2] == QLatin1String("like")) {
      const qint64 id = toId(seg[1]);
      // The request names only the comment, not its post, so the comments of all posts are
      // searched.
      for (auto it = s->comments.begin(); it != s->comments.end(); ++it) {
        QJsonArray& list = it.value();
        for (qsizetype i = 0; i < list.size(); ++i) {
          QJsonObject c = list[i].toObject();
          if (c.value(QStringLiteral("id")).toInteger() != id) continue;
          const bool liked = !c.value(QStringLiteral("liked")).toBool();
          const qint64 n = c.value(QStringLiteral("like_count")).toInteger() + (liked ? 1 : -1);
          c.insert(QStringLiteral("liked"), liked);
          c.insert(QStringLiteral("like_count"), n);
          // c is a copy, so without writing it back the like would be lost.
          list[i] = c;
          return Answer::json(QJsonObject{{QStringLiteral("liked"), liked}, {QStringLiteral("like_count"), n}});
        }
      }
      return notFound();
    }
    // First step of an upload: presign hands out the addresses, a PUT stores the bytes, and
    // "complete" confirms them. Both addresses carry the same asset id, for example "/uploads/7"
    // and "/media-files/7".
    if (head == QLatin1String("media") && seg.size() == 2 && seg[1] == QLatin1String("presign")) {
      const qint64 asset = ++s->nextId;
      return Answer::json(QJsonObject{
          {QStringLiteral("upload_url"), s->baseUrl() + QStringLiteral("/uploads/%1").arg(asset)},
          {QStringLiteral("asset_id"), asset},
          {QStringLiteral("public_url"), s->baseUrl() + QStringLiteral("/media-files/%1").arg(asset)}});
    }
    if (head == QLatin1String("media") && seg.size() == 3 && seg[2] == QLatin1String("complete")) {
      const qint64 asset = toId(seg[1]);
      // Completing before the bytes have arrived is refused with a 400.
      if (!s->uploads.contains(asset))
        return Answer::json(QJsonObject{{QStringLiteral("detail"), QStringLiteral("upload missing")}}, 400);
      s->completed.append(asset);
      return Answer::json(QJsonObject{});
    }
    // Reached for notification paths other than those starting with "notifications/read", which
    // have a longer prefix of their own. It resets the counter but leaves the entries unmarked.
    if (head == QLatin1String("notifications")) {
      s->unread = 0;
      return Answer::json(QJsonObject{});
    }
    if (head == QLatin1String("reports")) {
      // Kept exactly as sent, so the stored reports show what the client submitted.
      s->reports.append(body);
      return Answer::json(QJsonObject{});
    }
    // Any other POST succeeds with an empty object and changes nothing.
    return Answer::json(QJsonObject{});
  });

  // The upload target lies outside the community base. The asset id is the last path segment, and
  // the Content-Type sent with the bytes is kept for serving them later.
  backend.onPrefix("PUT", QStringLiteral("/uploads/"), [s](const RecordedRequest& r) -> Answer {
    const qint64 asset = toId(QString::fromUtf8(r.pathOnly()).section(QLatin1Char('/'), -1));
    s->uploads.insert(asset, r.body);
    s->uploadMime.insert(asset, r.header("Content-Type"));
    return Answer::empty(200);
  });
  backend.onPrefix("GET", QStringLiteral("/media-files/"), [s](const RecordedRequest& r) -> Answer {
    const qint64 asset = toId(QString::fromUtf8(r.pathOnly()).section(QLatin1Char('/'), -1));
    // Only the upload is required here: a file is served before "complete" is called, and also
    // when addImage() put it there.
    if (!s->uploads.contains(asset)) return Answer::empty(404);
    return Answer::raw(200, s->uploads.value(asset), s->uploadMime.value(asset));
  });
}

// An explicit positive id is kept and does not move the counter, so callers should pick ids the
// counter will not reach. A missing, zero or negative id is replaced by the next one.
qint64 FakeCommunity::addPost(QJsonObject post) {
  qint64 id = post.value(QStringLiteral("id")).toInteger();
  if (id <= 0) {
    id = ++_state->nextId;
    post.insert(QStringLiteral("id"), id);
  }
  _state->posts.append(post);
  return id;
}

// A null alias leaves the author out altogether, while an empty but non-null one gives an author
// with an empty alias. The post's own comment_count is not touched, and the post need not exist.
qint64 FakeCommunity::addComment(qint64 postId, const QString& alias, const QString& content, int likes) {
  const qint64 id = ++_state->nextId;
  QJsonObject c{{QStringLiteral("id"), id},
                {QStringLiteral("content"), content},
                {QStringLiteral("like_count"), likes}};
  if (!alias.isNull()) c.insert(QStringLiteral("author"), QJsonObject{{QStringLiteral("alias"), alias}});
  _state->comments[postId].append(c);
  return id;
}

void FakeCommunity::addUser(qint64 id, const QJsonObject& fields) { _state->users.insert(id, fields); }

// The ticket takes its id before its messages: with the counter at 100, the ticket is 101 and its
// two messages are 102 and 103. Each pair is sender type, then text.
qint64 FakeCommunity::addTicket(const QString& subject, const QString& status,
                                const QList<QPair<QString, QString>>& messages) {
  const qint64 id = ++_state->nextId;
  QJsonArray list;
  for (const auto& m : messages)
    list.append(QJsonObject{{QStringLiteral("id"), ++_state->nextId},
                            {QStringLiteral("sender_type"), m.first},
                            {QStringLiteral("content"), m.second}});
  _state->tickets.append(QJsonObject{{QStringLiteral("id"), id},
                                     {QStringLiteral("subject"), subject},
                                     {QStringLiteral("status"), status},
                                     {QStringLiteral("category"), QStringLiteral("other")},
                                     {QStringLiteral("messages"), list}});
  return id;
}

// Overwrites any id in the argument. Entries not marked as read raise the unread counter, keeping
// it in step with the list.
qint64 FakeCommunity::addNotification(const QJsonObject& notification) {
  QJsonObject n = notification;
  const qint64 id = ++_state->nextId;
  n.insert(QStringLiteral("id"), id);
  if (!n.value(QStringLiteral("read")).toBool()) ++_state->unread;
  _state->notifications.append(n);
  return id;
}

// These prefixes are longer than the general one in installWrites(), so they win in whichever
// order the two are called.
void FakeCommunity::installPeopleAndService(FakeBackend& backend) {
  std::shared_ptr<CommunityState> s = _state;
  auto ok = [] { return Answer::json(QJsonObject{{QStringLiteral("ok"), true}}); };
  // Follow and block: POST sets, DELETE clears.
  auto people = [s, ok](const RecordedRequest& r) -> Answer {
    const QStringList seg = segments(r);
    // Expects exactly users/<id>/<action>.
    if (seg.size() != 3) return notFound();
    const qint64 uid = toId(seg[1]);
    if (s->user(uid).isEmpty()) return notFound();
    const bool on = r.method == "POST";
    if (seg[2] == QLatin1String("follow")) {
      // Repeating a follow or unfollow succeeds without counting twice.
      if (on == s->followed.contains(uid)) return ok();
      if (on)
        s->followed.insert(uid);
      else
        s->followed.remove(uid);
      // Adjusts the other user's follower total. The floor of 0 matters when a user was seeded as
      // followed but without a follower count. The current user's own "following" total is not
      // changed.
      s->followers[uid] = std::max<qint64>(0, s->followers.value(uid, 0) + (on ? 1 : -1));
      return ok();
    }
    // Blocking leaves an existing follow and its count as they are.
    if (seg[2] == QLatin1String("block")) {
      if (on)
        s->blocked.insert(uid);
      else
        s->blocked.remove(uid);
      return ok();
    }
    return notFound();
  };
  backend.onPrefix("POST", kBase + QStringLiteral("/users/"), people);
  backend.onPrefix("DELETE", kBase + QStringLiteral("/users/"), people);

  backend.onPrefix("PUT", kBase + QStringLiteral("/profile"), [s, ok](const RecordedRequest& r) -> Answer {
    const QJsonObject body = r.json().toObject();
    // Starts from the stored record, or from the one user() puts together, so a first edit keeps
    // the known fields.
    QJsonObject me = s->users.value(s->meId, s->user(s->meId));
    // The table is keyed by id and user() adds it again on reading.
    me.remove(QStringLiteral("id"));
    // Only keys present in the body change, so a partial update keeps the rest.
    for (const char* key : {"alias", "bio"})
      if (body.contains(QLatin1String(key))) me.insert(QLatin1String(key), body.value(QLatin1String(key)));
    s->users.insert(s->meId, me);
    // New posts and comments take their author name from meAlias, so it has to follow the profile.
    if (body.contains(QStringLiteral("alias"))) s->meAlias = body.value(QStringLiteral("alias")).toString();
    // These go to the extras, which serve() shows only in the user's own profile.
    for (const char* key : {"visibility", "birth_date", "country_code"})
      if (body.contains(QLatin1String(key))) s->meExtras.insert(QLatin1String(key), body.value(QLatin1String(key)));
    return ok();
  });

  // Publishing a draft sends it to review; deleting removes the post.
  backend.onPrefix("PUT", kBase + QStringLiteral("/posts/"), [s, ok](const RecordedRequest& r) -> Answer {
    const QStringList seg = segments(r);
    // Any path other than posts/<id> leaves the pointer null and ends in a 404.
    QJsonObject* p = seg.size() == 2 ? s->post(toId(seg[1])) : nullptr;
    if (!p) return notFound();
    const QJsonObject body = r.json().toObject();
    for (const char* key : {"kind", "body", "title"})
      if (body.contains(QLatin1String(key))) p->insert(QLatin1String(key), body.value(QLatin1String(key)));
    // Only an explicit false submits the draft; a missing key is undefined, not false, so a plain
    // edit leaves it a draft. "draft" itself stays true, so the post leaves the drafts list
    // without entering the feed.
    if (body.value(QStringLiteral("draft")) == QJsonValue(false)) p->insert(QStringLiteral("pending"), true);
    return ok();
  });
  backend.onPrefix("DELETE", kBase + QStringLiteral("/posts/"), [s, ok](const RecordedRequest& r) -> Answer {
    const QStringList seg = segments(r);
    const qint64 id = seg.size() == 2 ? toId(seg[1]) : -1;
    // Returns straight after the removal, so the shifted indexes are never used. Comments stored
    // under the post's id are kept.
    for (qsizetype i = 0; i < s->posts.size(); ++i)
      if (s->posts[i].value(QStringLiteral("id")).toInteger() == id) {
        s->posts.removeAt(i);
        return ok();
      }
    return notFound();
  });

  backend.onPrefix("POST", kBase + QStringLiteral("/notifications/read"), [s, ok](const RecordedRequest& r) -> Answer {
    // An explicit null marks every notification as read. A missing key is undefined, not null, and
    // marks none.
    const QJsonValue ids = r.json().toObject().value(QStringLiteral("ids"));
    // The counter is rebuilt from the list instead of reduced, so marking the same entry twice
    // cannot skew it.
    int unread = 0;
    for (qsizetype i = 0; i < s->notifications.size(); ++i) {
      QJsonObject n = s->notifications[i].toObject();
      if (ids.isNull() || ids.toArray().contains(n.value(QStringLiteral("id")))) n.insert(QStringLiteral("read"), true);
      if (!n.value(QStringLiteral("read")).toBool()) ++unread;
      s->notifications[i] = n;
    }
    s->unread = unread;
    return ok();
  });

  backend.onPrefix("POST", kBase + QStringLiteral("/service/tickets"), [s](const RecordedRequest& r) -> Answer {
    const QStringList seg = segments(r);
    const QJsonObject body = r.json().toObject();
    // Two segments, service/tickets, open a new ticket; four, service/tickets/<id>/messages, add a
    // message to an existing one.
    if (seg.size() == 2) {
      const qint64 id = ++s->nextId;
      // Put in front, so the ticket list shows newly opened tickets first, whereas addTicket()
      // appends and keeps the seeding order.
      s->tickets.prepend(QJsonObject{
          {QStringLiteral("id"), id},
          {QStringLiteral("subject"), body.value(QStringLiteral("subject"))},
          {QStringLiteral("status"), QStringLiteral("open")},
          {QStringLiteral("category"), body.value(QStringLiteral("category"))},
          {QStringLiteral("messages"), QJsonArray{QJsonObject{{QStringLiteral("id"), ++s->nextId},
                                                              {QStringLiteral("sender_type"), QStringLiteral("user")},
                                                              {QStringLiteral("content"), body.value(QStringLiteral("content"))}}}}});
      return Answer::json(QJsonObject{{QStringLiteral("id"), id}});
    }
    QJsonObject* t = seg.size() == 4 && seg[3] == QLatin1String("messages") ? s->ticket(toId(seg[2])) : nullptr;
    if (!t) return notFound();
    // A closed ticket takes no more messages: the 409 is returned before anything changes.
    if (t->value(QStringLiteral("status")).toString() == QLatin1String("closed"))
      return Answer::json(QJsonObject{{QStringLiteral("detail"), QStringLiteral("Ticket closed")}}, 409);
    QJsonArray list = t->value(QStringLiteral("messages")).toArray();
    list.append(QJsonObject{{QStringLiteral("id"), ++s->nextId},
                            {QStringLiteral("sender_type"), QStringLiteral("user")},
                            {QStringLiteral("content"), body.value(QStringLiteral("content"))}});
    // The array taken from the ticket is a copy, so it must be stored back.
    t->insert(QStringLiteral("messages"), list);
    return Answer::json(QJsonObject{{QStringLiteral("id"), s->nextId}});
  });

  backend.onPrefix("POST", kBase + QStringLiteral("/appeals"), [s](const RecordedRequest& r) -> Answer {
    const QJsonObject body = r.json().toObject();
    const qint64 id = ++s->nextId;
    // The newest appeal comes first in the list that GET returns.
    s->appeals.prepend(QJsonObject{{QStringLiteral("id"), id},
                                   {QStringLiteral("target_type"), body.value(QStringLiteral("target_type"))},
                                   {QStringLiteral("target_id"), body.value(QStringLiteral("target_id"))},
                                   {QStringLiteral("reason"), body.value(QStringLiteral("reason"))},
                                   {QStringLiteral("status"), QStringLiteral("pending")}});
    return Answer::json(QJsonObject{{QStringLiteral("id"), id}});
  });
}

// Stores the bytes directly, skipping the presign and PUT steps, so the image can be fetched at
// once. The returned path is meant to be placed in seeded JSON.
QString FakeCommunity::addImage(const QByteArray& bytes, const QByteArray& mime) {
  const qint64 asset = ++_state->nextId;
  _state->uploads.insert(asset, bytes);
  _state->uploadMime.insert(asset, mime);
  return QStringLiteral("/media-files/%1").arg(asset);  // made absolute when served
}

}  // namespace zr::test
