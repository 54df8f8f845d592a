#include "fake_community.h"

#include <QJsonDocument>
#include <QUrlQuery>

namespace zr::test {

namespace {

const QString kBase = QStringLiteral("/api/community");

Answer notFound() {
  return Answer::json(QJsonObject{{QStringLiteral("detail"), QStringLiteral("Not found")}}, 404);
}

QStringList segments(const RecordedRequest& r) {
  const QString path = QString::fromUtf8(r.pathOnly()).mid(kBase.size());
  return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

qint64 toId(const QString& s) {
  bool ok = false;
  const qint64 v = s.toLongLong(&ok);
  return ok ? v : -1;
}

QJsonObject withoutKey(QJsonObject o, const QString& key) {
  o.remove(key);
  return o;
}

// Seeded image addresses are paths until the server knows its port.
QJsonValue absolute(const QJsonValue& value, const QString& base) {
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
    for (auto it = o.begin(); it != o.end(); ++it) out.insert(it.key(), absolute(it.value(), base));
    return out;
  }
  return value;
}

}  // namespace

QJsonObject* CommunityState::post(qint64 id) {
  for (QJsonObject& p : posts)
    if (p.value(QStringLiteral("id")).toInteger() == id) return &p;
  return nullptr;
}

FakeCommunity::FakeCommunity(FakeBackend& backend) : _state(std::make_shared<CommunityState>()) {
  _state->backend = &backend;
  std::shared_ptr<CommunityState> s = _state;

  backend.onPrefix("GET", kBase + QStringLiteral("/"), [s](const RecordedRequest& r) -> Answer {
    Answer a = s->serve(r);
    if (a.status < 300 && !a.body.isEmpty()) {
      const QJsonDocument doc = QJsonDocument::fromJson(a.body);
      const QJsonValue fixed = absolute(doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object()), s->baseUrl());
      a = Answer::json(fixed, a.status);
    }
    return a;
  });
  installWrites(backend);
}

Answer CommunityState::serve(const RecordedRequest& r) {
  CommunityState* s = this;
  {
    const QStringList seg = segments(r);
    if (seg.isEmpty()) return notFound();
    const QString head = seg[0];
    if (head == QLatin1String("feed")) {
      QJsonArray items;
      for (const QJsonObject& p : s->posts)
        if (!p.value(QStringLiteral("draft")).toBool()) items.append(withoutKey(p, QStringLiteral("draft")));
      return Answer::json(QJsonObject{{QStringLiteral("items"), items}});
    }
    if (head == QLatin1String("drafts")) {
      QJsonArray items;
      for (const QJsonObject& p : s->posts)
        if (p.value(QStringLiteral("draft")).toBool() && !p.value(QStringLiteral("pending")).toBool()) items.append(p);
      return Answer::json(items);
    }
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
      const QString slug = QUrl::fromPercentEncoding(seg.mid(1).join(QLatin1Char('/')).toUtf8());
      for (const QJsonObject& p : s->posts)
        if (p.value(QStringLiteral("topics")).toArray().contains(slug)) posts.append(p);
      return Answer::json(QJsonObject{{QStringLiteral("posts"), posts}});
    }
    if (head == QLatin1String("announcements")) return Answer::json(s->announcements);
    if (head == QLatin1String("appeals") || head == QLatin1String("service"))
      return Answer::json(QJsonArray());
    if (head == QLatin1String("users") && seg.size() == 2) {
      const qint64 uid = toId(seg[1]);
      QJsonArray posts;
      QJsonObject user;
      for (const QJsonObject& p : s->posts) {
        const QJsonObject a = p.value(QStringLiteral("author")).toObject();
        if (a.value(QStringLiteral("id")).toInteger() == uid) {
          user = a;
          if (!p.value(QStringLiteral("draft")).toBool()) posts.append(p);
        }
      }
      if (user.isEmpty()) return notFound();
      return Answer::json(QJsonObject{{QStringLiteral("user"), user},
                                      {QStringLiteral("posts"), posts},
                                      {QStringLiteral("is_me"), uid == s->meId},
                                      {QStringLiteral("followers"), 0},
                                      {QStringLiteral("following"), 0}});
    }
    if (head == QLatin1String("search")) {
      const QString q = QUrlQuery(QUrl(QString::fromUtf8(r.path)).query())
                            .queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded)
                            .replace(QLatin1Char('+'), QLatin1Char(' '));
      QJsonArray posts;
      for (const QJsonObject& p : s->posts)
        if (!q.isEmpty() && p.value(QStringLiteral("body")).toString().contains(q, Qt::CaseInsensitive))
          posts.append(p);
      return Answer::json(QJsonObject{{QStringLiteral("posts"), posts}, {QStringLiteral("users"), QJsonArray()}});
    }
    return notFound();
  }
}

void FakeCommunity::installWrites(FakeBackend& backend) {
  std::shared_ptr<CommunityState> s = _state;
  backend.onPrefix("POST", kBase + QStringLiteral("/"), [s](const RecordedRequest& r) -> Answer {
    const QStringList seg = segments(r);
    const QJsonObject body = r.json().toObject();
    if (seg.isEmpty()) return notFound();
    const QString head = seg[0];
    if (head == QLatin1String("posts") && seg.size() == 1) {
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
      if (!body.value(QStringLiteral("draft")).toBool()) p.insert(QStringLiteral("pending"), true);
      s->posts.append(p);
      return Answer::json(QJsonObject{{QStringLiteral("id"), p.value(QStringLiteral("id"))}});
    }
    if (head == QLatin1String("posts") && seg.size() == 3) {
      const qint64 id = toId(seg[1]);
      QJsonObject* p = s->post(id);
      if (!p) return notFound();
      if (seg[2] == QLatin1String("like")) {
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
        QJsonArray& list = s->comments[id];
        list.append(QJsonObject{{QStringLiteral("id"), ++s->nextId},
                                {QStringLiteral("author"), QJsonObject{{QStringLiteral("alias"), s->meAlias}}},
                                {QStringLiteral("content"), body.value(QStringLiteral("content"))},
                                {QStringLiteral("like_count"), 0}});
        p->insert(QStringLiteral("comment_count"), p->value(QStringLiteral("comment_count")).toInteger() + 1);
        return Answer::json(QJsonObject{{QStringLiteral("id"), s->nextId}});
      }
      return notFound();
    }
    if (head == QLatin1String("comments") && seg.size() == 3 && seg[2] == QLatin1String("like")) {
      const qint64 id = toId(seg[1]);
      for (auto it = s->comments.begin(); it != s->comments.end(); ++it) {
        QJsonArray& list = it.value();
        for (qsizetype i = 0; i < list.size(); ++i) {
          QJsonObject c = list[i].toObject();
          if (c.value(QStringLiteral("id")).toInteger() != id) continue;
          const bool liked = !c.value(QStringLiteral("liked")).toBool();
          const qint64 n = c.value(QStringLiteral("like_count")).toInteger() + (liked ? 1 : -1);
          c.insert(QStringLiteral("liked"), liked);
          c.insert(QStringLiteral("like_count"), n);
          list[i] = c;
          return Answer::json(QJsonObject{{QStringLiteral("liked"), liked}, {QStringLiteral("like_count"), n}});
        }
      }
      return notFound();
    }
    if (head == QLatin1String("media") && seg.size() == 2 && seg[1] == QLatin1String("presign")) {
      const qint64 asset = ++s->nextId;
      return Answer::json(QJsonObject{
          {QStringLiteral("upload_url"), s->baseUrl() + QStringLiteral("/uploads/%1").arg(asset)},
          {QStringLiteral("asset_id"), asset},
          {QStringLiteral("public_url"), s->baseUrl() + QStringLiteral("/media-files/%1").arg(asset)}});
    }
    if (head == QLatin1String("media") && seg.size() == 3 && seg[2] == QLatin1String("complete")) {
      const qint64 asset = toId(seg[1]);
      if (!s->uploads.contains(asset))
        return Answer::json(QJsonObject{{QStringLiteral("detail"), QStringLiteral("upload missing")}}, 400);
      s->completed.append(asset);
      return Answer::json(QJsonObject{});
    }
    if (head == QLatin1String("notifications")) {
      s->unread = 0;
      return Answer::json(QJsonObject{});
    }
    if (head == QLatin1String("reports")) {
      s->reports.append(body);
      return Answer::json(QJsonObject{});
    }
    return Answer::json(QJsonObject{});
  });

  backend.onPrefix("PUT", QStringLiteral("/uploads/"), [s](const RecordedRequest& r) -> Answer {
    const qint64 asset = toId(QString::fromUtf8(r.pathOnly()).section(QLatin1Char('/'), -1));
    s->uploads.insert(asset, r.body);
    s->uploadMime.insert(asset, r.header("Content-Type"));
    return Answer::empty(200);
  });
  backend.onPrefix("GET", QStringLiteral("/media-files/"), [s](const RecordedRequest& r) -> Answer {
    const qint64 asset = toId(QString::fromUtf8(r.pathOnly()).section(QLatin1Char('/'), -1));
    if (!s->uploads.contains(asset)) return Answer::empty(404);
    return Answer::raw(200, s->uploads.value(asset), s->uploadMime.value(asset));
  });
}

qint64 FakeCommunity::addPost(QJsonObject post) {
  qint64 id = post.value(QStringLiteral("id")).toInteger();
  if (id <= 0) {
    id = ++_state->nextId;
    post.insert(QStringLiteral("id"), id);
  }
  _state->posts.append(post);
  return id;
}

qint64 FakeCommunity::addComment(qint64 postId, const QString& alias, const QString& content, int likes) {
  const qint64 id = ++_state->nextId;
  QJsonObject c{{QStringLiteral("id"), id},
                {QStringLiteral("content"), content},
                {QStringLiteral("like_count"), likes}};
  if (!alias.isNull()) c.insert(QStringLiteral("author"), QJsonObject{{QStringLiteral("alias"), alias}});
  _state->comments[postId].append(c);
  return id;
}

QString FakeCommunity::addImage(const QByteArray& bytes, const QByteArray& mime) {
  const qint64 asset = ++_state->nextId;
  _state->uploads.insert(asset, bytes);
  _state->uploadMime.insert(asset, mime);
  return QStringLiteral("/media-files/%1").arg(asset);  // made absolute when served
}

}  // namespace zr::test
