// The community of the demo back-end: a lively feed with pictures,
// comments, likes and a few unread notifications.
#include "demo/demo_data.h"
#include "fake_backend.h"
#include "fake_community.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QJsonArray>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace zr::test {

namespace {

// A small chart-like picture: a gradient and a price line.
QByteArray demoChart(QRgb from, QRgb to, int seed) {
  QImage image(720, 360, QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, 720, 360);
  g.setColorAt(0, QColor::fromRgb(from));
  g.setColorAt(1, QColor::fromRgb(to));
  p.fillRect(image.rect(), g);
  p.setPen(QPen(QColor(255, 255, 255, 40), 1));
  // Five faint lines, at 60 to 300, are drawn before the price line so that it lies on top of
  // them.
  for (int y = 60; y < 360; y += 60) p.drawLine(0, y, 720, y);
  QPainterPath line;
  for (int x = 0; x <= 720; x += 12) {
    // Two waves are laid over a steady climb: y grows downwards, so subtracting 0.12 * x lifts the
    // right end by about 86 pixels. The seed shifts both waves, giving each picture its own shape.
    // For x = 0 and seed 1 the result is about 200 - 28 + 25 = 197. The terms keep y between about
    // 13 and 300, inside the 360 pixel height.
    const double y = 200 - 70 * std::sin((x + seed * 37) / 90.0) - 0.12 * x + 30 * std::sin(x / 23.0 + seed);
    // The first point only sets the start of the path; a lineTo here would draw a stray stroke
    // from the origin.
    if (x == 0)
      line.moveTo(x, y);
    else
      line.lineTo(x, y);
  }
  p.setPen(QPen(QColor(0x00, 0xE3, 0x88), 4));
  p.drawPath(line);
  // The painter must let go of the image before it is encoded.
  p.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// The short author object embedded in posts; its id should match a profile added with addUser, so
// that a named author has a profile too.
QJsonObject author(qint64 id, const QString& alias) {
  return QJsonObject{{"id", id}, {"alias", alias}};
}

}  // namespace

// Posts are added through the helper, then read and changed through s, a reference to the same
// state, so the order of the steps matters: comments, topics and notifications look up posts that
// must already be there.
void installDemoCommunity(FakeBackend& backend) {
  FakeCommunity community(backend);
  CommunityState& s = community.state();
  s.meAlias = QStringLiteral("demo");
  s.unread = 3;
  const QDateTime now = QDateTime::currentDateTimeUtc();
  // Turns an age into a UTC time in ISO form: 12 means 720 seconds before now, with the same now
  // for the whole feed.
  auto at = [&](int minutesAgo) { return now.addSecs(-60 * minutesAgo).toString(Qt::ISODate); };
  const QString chart1 = community.addImage(demoChart(0xFF1B2A6B, 0xFF0B0E14, 1));
  const QString chart2 = community.addImage(demoChart(0xFF3A1B5E, 0xFF10131A, 4));

  // One row of the feed. Empty strings and an author id of 0 mean that the field is absent, and
  // the loop below then leaves its key out of the post.
  struct Seed {
    qint64 authorId;
    QString alias;
    QString title;
    QString body;
    QString image;
    int likes;
    bool liked;
    bool bookmarked;
    int minutesAgo;
  };
  // Keep the order when adding rows: the code below picks posts by position (the first, 1 and 3)
  // to attach comments, topics and a notification.
  const QList<Seed> seeds{
      {21, QStringLiteral("Mika"), QStringLiteral("BTC holding the 64k shelf"),
       QStringLiteral("Funding flipped neutral overnight and spot bids keep soaking up the dips. "
                      "Watching 66.2k as the line for continuation."),
       chart1, 128, true, false, 12},
      {34, QStringLiteral("链上观察员"), QString(),
       QString::fromUtf8("ETH 交易所净流出连续第五天，质押队列也在变长。短线震荡，中线偏多。"), QString(), 56, false,
       true, 47},
      {0, QString(), QString(),
       QStringLiteral("First post here 👋 Anyone else trading the SOL range this week?"), QString(), 7, false, false,
       95},
      {52, QStringLiteral("Quant Ray"), QStringLiteral("Volatility is cheap again"),
       QStringLiteral("30-day implied vol just printed the lowest reading since spring.\nCheap optionality "
                      "before the macro calendar fills up."),
       chart2, 342, false, false, 180},
  };
  for (const Seed& seed : seeds) {
    // A row without an author still gets an author_id, 77, but no author object, so the app
    // receives a post with no name to show.
    QJsonObject post{{"author_id", seed.authorId ? seed.authorId : 77},
                     {"kind", "short"},
                     {"body", seed.body},
                     {"like_count", seed.likes},
                     {"liked", seed.liked},
                     {"bookmarked", seed.bookmarked},
                     {"comment_count", 0},
                     {"created_at", at(seed.minutesAgo)}};
    if (seed.authorId) post.insert("author", author(seed.authorId, seed.alias));
    if (!seed.title.isEmpty()) post.insert("title", seed.title);
    // The media list is added only for a row with a picture, using the URL that addImage returned.
    if (!seed.image.isEmpty())
      post.insert("media", QJsonArray{QJsonObject{{"type", "image"}, {"asset_id", 1}, {"url", seed.image}}});
    community.addPost(post);
  }
  // The id is kept instead of a pointer to the post, because more posts are added below and may
  // move the list's elements. Each later change looks the post up again.
  const qint64 first = s.posts.first().value("id").toInteger();
  community.addComment(first, QStringLiteral("Leo"), QStringLiteral("Same read here, the bid wall at 63.8k is thick."), 4);
  community.addComment(first, QString::fromUtf8("小鱼"), QString::fromUtf8("这个位置加了一点现货"), 1);
  // The empty alias gives a comment without a named author.
  community.addComment(first, QString(), QStringLiteral("What timeframe is the chart?"));
  // The post was seeded with a count of 0; this sets it to the three comments just added and has
  // to change along with them.
  s.post(first)->insert("comment_count", 3);
  // People, with follow counts; the own profile carries its birth date and
  // country at the top level.
  community.addUser(s.meId, {{"alias", "demo"}, {"bio", QString::fromUtf8("Long-term BTC, short-term noise. 长期主义。")}});
  // The ids 21, 34 and 52 are those of the named authors in the feed, so opening one of them finds
  // a profile.
  community.addUser(21, {{"alias", "Mika"}, {"bio", "Swing trader. Charts over opinions; levels over narratives."}});
  community.addUser(34, {{"alias", QString::fromUtf8("链上观察员")}, {"bio", QString::fromUtf8("每天看链上数据。")}});
  community.addUser(52, {{"alias", "Quant Ray"}, {"bio", "Vol, skew and the occasional meme."}});
  // Both maps go from user id to a count. The numbers are set by hand and don't follow from
  // s.followed, which holds just the one id 34.
  s.followers = {{s.meId, 128}, {21, 2048}, {34, 512}, {52, 96}};
  s.following = {{s.meId, 42}, {21, 180}, {34, 12}, {52, 301}};
  s.followed = {34};
  s.meExtras = QJsonObject{{"birth_date", "1990-04-01"}, {"country_code", "jp"}, {"visibility", "followers"}};
  community.addPost({{"author", author(s.meId, "demo")}, {"title", "Weekly plan"}, {"kind", "short"},
                     {"body", "Bids at 62k, trims above 70k. No leverage into CPI."}, {"like_count", 24},
                     {"comment_count", 5}, {"created_at", at(300)}, {"topics", QJsonArray{"btc"}}});
  // Topics are stored on posts as slugs, which must match the slug values in s.topics below, not
  // the display names.
  s.post(first)->insert("topics", QJsonArray{"btc"});
  s.post(s.posts[1].value("id").toInteger())->insert("topics", QJsonArray{"eth"});

  // Drafts kept by the back-end.
  community.addPost({{"author", author(s.meId, "demo")}, {"draft", true}, {"kind", "short"}, {"title", "Macro week ahead"},
                     {"body", "CPI Tuesday, FOMC minutes Wednesday, jobless claims Thursday, PCE Friday. "
                              "Expect chop until the print; keep size small and stops wide."}});
  // This draft has neither a title nor a kind, unlike the one before it, so the app also meets a
  // draft with only a body.
  community.addPost({{"author", author(s.meId, "demo")}, {"draft", true},
                     {"body", QString::fromUtf8("SOL 生态这周的活跃地址又创新高，等回踩再看。")}});

  const qint64 quantPost = s.posts[3].value("id").toInteger();
  s.notifications = QJsonArray{};
  // Drops the 3 set at the top before the notifications are added.
  s.unread = 0;
  // The id goes into the JSON as a double, which holds whole numbers exactly up to 2^53.
  community.addNotification({{"type", "like"}, {"title", "Mika liked your post"}, {"body", "Weekly plan"},
                             {"target_type", "post"}, {"target_id", double(first)}});
  community.addNotification({{"type", "comment"}, {"title", "Leo commented"},
                             {"body", "Same read here, the bid wall at 63.8k is thick."},
                             {"target_type", "post"}, {"target_id", double(first)}});
  community.addNotification({{"type", "follow"}, {"title", "Quant Ray followed you"}, {"target_type", "user"},
                             {"target_id", 52}});
  // From here on the notifications carry the read flag; the three before it leave it out.
  community.addNotification({{"type", "review"}, {"title", "Your post passed review"}, {"read", true},
                             {"target_type", "post"}, {"target_id", double(quantPost)}});
  // This one and the next have no target_type or target_id, so there is nothing for the app to
  // open from them.
  community.addNotification({{"type", "group"}, {"title", "New group"}, {"body", "You were added to the BTC traders group."}, {"read", true}});
  community.addNotification({{"type", "service"}, {"title", "Support replied to your ticket"}, {"read", true}});
  // The post counts are fixed numbers for display and aren't computed from the posts seeded above.
  s.topics = QJsonArray{QJsonObject{{"name", "BTC"}, {"slug", "btc"}, {"post_count", 1280}},
                        QJsonObject{{"name", "ETH"}, {"slug", "eth"}, {"post_count", 864}},
                        QJsonObject{{"name", QString::fromUtf8("宏观")}, {"slug", "macro"}, {"post_count", 97}}};
  s.announcements = QJsonArray{
      QJsonObject{{"title", "Community beta"},
                  {"body", "Welcome to the community beta. Posts are reviewed before they appear; "
                           "please keep discussions civil and never share keys or seed phrases."}},
      QJsonObject{{"title", QString::fromUtf8("维护通知")},
                  {"body", QString::fromUtf8("本周六 02:00–04:00（UTC+8）进行系统维护，期间社区暂停发帖。")}}};
  // The thread is a list of sender and text pairs in reading order; "user" is the account's own
  // side and "agent" is support.
  community.addTicket("Withdrawal pending for two hours", "open",
                      {{"user", "My USDT withdrawal (TRC-20) has been pending for two hours."},
                       {"agent", "Thanks for waiting. The network is congested; it should complete within the hour."},
                       {"user", "Thanks, I'll keep an eye on it."}});
  community.addTicket(QString::fromUtf8("身份认证失败"), "closed",
                      {{"user", QString::fromUtf8("上传护照后一直显示认证失败。")},
                       {"agent", QString::fromUtf8("已为您人工审核通过，工单关闭。")}});
  // The two appeals cover both states: the resolved one carries a decision, the pending one has no
  // such key.
  s.appeals = QJsonArray{
      QJsonObject{{"id", 1}, {"reason", "My post about ETH staking was removed, but it only quoted public data."},
                  {"status", "resolved"}, {"decision", "restored"}},
      QJsonObject{{"id", 2}, {"reason", "Muted for spam by mistake after posting two charts."}, {"status", "pending"}}};
}

}  // namespace zr::test
