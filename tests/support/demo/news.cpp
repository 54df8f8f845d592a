// Demo interactions of the news articles: like and favourite state per
// article, comments paged by 20 with totals, replies, adding, reporting and
// deleting (the demo user's own only). Seeded with other users' comments.
#include "demo/demo_data.h"
#include "fake_backend.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QUrlQuery>

#include <memory>

namespace zr::test {

namespace {

// Registers handlers on a fake back-end that answer article reactions and comments from one
// in-memory store, which they share for reading and changing. An article's content is invented on
// the first state, list, post or like request that names its id, and later requests see it along
// with whatever was changed since. Reading needs no session, while handlers that post, report,
// delete, like or favourite first compare the Authorization header with one fixed bearer value and
// answer 401 when it differs. Likes and favourites belong to a single demo user, so they are plain
// sets of article ids.
const QByteArray kDemoBearer = "Bearer demo-session-token";

struct DemoComment {
  qint64 id;
  qint64 newsId;
  // Holds the id of the comment being answered, not of the article. Ids start at 1, which leaves 0
  // free to mean no parent.
  qint64 replyTo;  // 0 for a top-level comment
  QString username;
  QString content;
  QDateTime createdAt;
};

// Comments of all articles sit in one flat list, so counts and lookups scan it and filter by
// newsId or replyTo. No totals are stored that could drift after an add or delete.
struct NewsStore {
  qint64 nextId = 1;
  QList<DemoComment> comments;
  QSet<qint64> liked;
  QSet<qint64> favourited;
  QMap<qint64, qint64> otherLikes;  // likes of other users per article

  // Fills an article once. Its key in otherLikes marks it as seeded, so a repeated call returns at
  // once and neither duplicates comments nor brings deleted ones back. Article 100 gets 5 + 26 =
  // 31 likes and 3 + 4 = 7 top-level comments.
  void seed(qint64 newsId) {
    if (otherLikes.contains(newsId)) return;
    otherLikes[newsId] = 5 + newsId % 37;
    // Seven names against six texts: the same pairing returns only after 42 comments, more than
    // the 26 an article can have. One name is empty, so clients also meet a comment without a
    // username.
    static const QStringList users{"whale_watcher", "satoshi_fan", "黄金交易员", "macro_mike", "",
                                   "Émile", "lina.eth"};
    static const QStringList texts{
        "Big if true. Watching the funding rates closely.",
        "这个消息对市场影响不大，已经price in了。",
        "Anyone else think the timing is suspicious?",
        "Good summary, thanks for sharing.",
        "监管越来越严格，长期来看是好事。",
        "Volume confirms it, breakout incoming.",
    };
    const int count = int(3 + newsId % 24);  // some articles page past 20
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < count; ++i) {
      DemoComment c{nextId++, newsId, 0, users[i % users.size()], texts[i % texts.size()],
                    now.addSecs(-qint64(i) * 2900 - 120)};
      comments.append(c);
      // Every fourth comment gets one to three replies: one at i = 0, two at i = 4, three at i =
      // 8. The offset of r + 1 keeps the replier different from the comment's author.
      if (i % 4 == 0)
        for (int r = 0; r < 1 + i % 3; ++r)
          comments.append(DemoComment{nextId++, newsId, c.id, users[(i + r + 1) % users.size()],
                                      r % 2 ? "同意楼上" : "Agreed, the data backs it up.",
                                      c.createdAt.addSecs(600 * (r + 1))});
    }
  }
  int replyCount(qint64 id) const {
    int n = 0;
    for (const DemoComment& c : comments) n += c.replyTo == id;
    return n;
  }
  QJsonObject json(const DemoComment& c) const {
    return QJsonObject{{"id", c.id},
                       {"user", QJsonObject{{"username", c.username}}},
                       {"content", c.content},
                       {"reply_count", replyCount(c.id)},
                       {"like_count", 0},
                       {"liked_by_me", false},
                       {"created_at", c.createdAt.toString("yyyy-MM-ddTHH:mm:ss")}};
  }
  // comment_count includes replies, unlike the total of the comment list: article 100 starts with
  // 10 here and 7 there. The demo user's like counts for everyone, but the two by_me flags need me
  // to be true.
  QJsonObject state(qint64 newsId, bool me) const {
    int count = 0;
    for (const DemoComment& c : comments) count += c.newsId == newsId;
    return QJsonObject{{"like_count", otherLikes.value(newsId) + (liked.contains(newsId) ? 1 : 0)},
                       {"comment_count", count},
                       {"liked_by_me", me && liked.contains(newsId)},
                       {"favorited_by_me", me && favourited.contains(newsId)}};
  }
};

bool authorised(const RecordedRequest& r) { return r.header("Authorization") == kDemoBearer; }
Answer unauthorised() { return Answer::json(QJsonObject{{"detail", "Not authenticated"}}, 401); }

// Reads the digits after the prefix and ignores what follows, so a path ending in 42/report gives
// 42. Without digits it returns 0, an id no comment has.
qint64 commentIdIn(const QByteArray& path) {
  static const QRegularExpression re(QStringLiteral("^/api/interaction/comments/(\\d+)"));
  const QRegularExpressionMatch m = re.match(QString::fromUtf8(path));
  return m.hasMatch() ? m.captured(1).toLongLong() : 0;
}

}  // namespace

void installDemoNews(FakeBackend& backend) {
  // Each handler that needs the store captures this pointer by value, which keeps the store alive
  // after the function returns.
  auto store = std::make_shared<NewsStore>();
  backend.on("GET", "/api/interaction/state", [store](const RecordedRequest& r) {
    const QUrlQuery q(QString::fromUtf8(r.path).section('?', 1));
    const qint64 id = q.queryItemValue("target_id").toLongLong();
    store->seed(id);
    return Answer::json(store->state(id, authorised(r)));
  });
  backend.on("GET", "/api/interaction/comments", [store](const RecordedRequest& r) {
    const QUrlQuery q(QString::fromUtf8(r.path).section('?', 1));
    const qint64 id = q.queryItemValue("target_id").toLongLong();
    // A missing or non-numeric value parses as 0 and is raised to 1, so the start index below
    // can't be negative.
    const int page = std::max(1, q.queryItemValue("page").toInt());
    const int size = std::max(1, q.queryItemValue("page_size").toInt());
    store->seed(id);
    QList<DemoComment> top;
    for (const DemoComment& c : store->comments)
      if (c.newsId == id && c.replyTo == 0) top.prepend(c);  // newest first
    std::sort(top.begin(), top.end(),
              [](const DemoComment& a, const DemoComment& b) { return a.createdAt > b.createdAt; });
    QJsonArray items;
    // With 26 top-level comments, page 2 of size 20 covers indexes 20 to 25. A page past the end
    // gives an empty list with the total unchanged.
    for (int i = (page - 1) * size; i < std::min<int>(int(top.size()), page * size); ++i)
      items.append(store->json(top[i]));
    return Answer::json(QJsonObject{{"items", items}, {"total", int(top.size())}});
  });
  backend.on("POST", "/api/interaction/comments", [store](const RecordedRequest& r) {
    if (!authorised(r)) return unauthorised();
    const QJsonObject body = r.json().toObject();
    const QString content = body.value("content").toString().trimmed();
    if (content.isEmpty()) return Answer::json(QJsonObject{{"detail", "empty comment"}}, 422);
    const qint64 newsId = body.value("target_id").toInteger();
    store->seed(newsId);
    // An absent reply_to_id reads as 0, which makes the comment top-level. The fixed username is
    // what the delete handler later checks for ownership.
    DemoComment c{store->nextId++, newsId, body.value("reply_to_id").toInteger(), "demo", content,
                  QDateTime::currentDateTime()};
    store->comments.append(c);
    return Answer::json(store->json(c));
  });
  backend.onPrefix("GET", "/api/interaction/comments/", [store](const RecordedRequest& r) {
    const qint64 id = commentIdIn(r.pathOnly());
    QJsonArray items;
    for (const DemoComment& c : store->comments)
      if (c.replyTo == id) items.append(store->json(c));
    return Answer::json(QJsonObject{{"items", items}});
  });
  // Reporting changes nothing in the store; it only acknowledges.
  backend.onPrefix("POST", "/api/interaction/comments/", [](const RecordedRequest& r) {
    if (!authorised(r)) return unauthorised();
    if (!r.pathOnly().endsWith("/report")) return Answer::empty(404);
    return Answer::json(QJsonObject{{"ok", true}});
  });
  backend.onPrefix("DELETE", "/api/interaction/comments/", [store](const RecordedRequest& r) {
    if (!authorised(r)) return unauthorised();
    const qint64 id = commentIdIn(r.pathOnly());
    for (int i = 0; i < store->comments.size(); ++i) {
      if (store->comments[i].id != id) continue;
      if (store->comments[i].username != "demo")
        return Answer::json(QJsonObject{{"detail", "not your comment"}}, 403);
      store->comments.removeAt(i);
      // Direct replies go too, whoever wrote them. Both removals shift the list, so the handler
      // returns right after them instead of continuing the loop.
      store->comments.removeIf([id](const DemoComment& c) { return c.replyTo == id; });
      return Answer::json(QJsonObject{{"ok", true}});
    }
    return Answer::json(QJsonObject{{"detail", "not found"}}, 404);
  });
  // A toggle: a second call takes the like back. Seeding comes first so that the returned count
  // includes the other users' likes.
  backend.on("POST", "/api/interaction/like", [store](const RecordedRequest& r) {
    if (!authorised(r)) return unauthorised();
    const qint64 id = r.json().toObject().value("target_id").toInteger();
    store->seed(id);
    if (store->liked.contains(id))
      store->liked.remove(id);
    else
      store->liked.insert(id);
    return Answer::json(QJsonObject{{"liked", store->liked.contains(id)},
                                    {"like_count", store->state(id, true).value("like_count")}});
  });
  backend.on("POST", "/api/interaction/favorite", [store](const RecordedRequest& r) {
    if (!authorised(r)) return unauthorised();
    const qint64 id = r.json().toObject().value("target_id").toInteger();
    if (store->favourited.contains(id))
      store->favourited.remove(id);
    else
      store->favourited.insert(id);
    return Answer::json(QJsonObject{{"favorited", store->favourited.contains(id)}});
  });
}

}  // namespace zr::test
