// The community client against the local back-end: every request's method,
// path, body and token; the image upload chain and its failures; the
// lenient readers, mime types and the search query encoding.
#include "core/url_encode.h"
#include "fake_backend.h"
#include "fake_community.h"
#include "fake_secure_store.h"
#include "services/account/auth_store.h"
#include "services/community/community_api.h"
#include "services/net/api.h"
#include "services/net/error_text.h"
#include "session_fixture.h"
#include "test_util.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include <functional>

using namespace zr;
using namespace zr::test;

namespace {

using Call = std::function<QCoro::Task<void>()>;

// Drops the result type so that calls answering an object and calls answering an array fit in one
// list of operations. The returned coroutine reads make from its lambda's capture, not from its
// own frame, so the Call must stay alive until the task has finished.
template <typename T>
Call wrap(std::function<QCoro::Task<T>()> make) {
  return [make]() -> QCoro::Task<void> {
    // The client function runs here, when the Call is invoked, so building the table sends
    // nothing. The result is discarded, while an exception still passes on to whoever awaits the
    // wrapper.
    QCoro::Task<T> task = make();
    (void)co_await std::move(task);
  };
}

// One client call beside the request it must produce. The path includes the query and stays in its
// encoded form.
struct Op {
  QByteArray method;
  QString path;
  QByteArray body;  // exact bytes; empty = no body
  Call call;
};

// Builds the table afresh on each call. everyRequest_data() hands over only an index and
// everyRequest() looks it up in a second table, so the rows must come in the same order each time.
QList<std::pair<QString, Op>> allOps() {
  using O = QJsonObject;
  using A = QJsonArray;
  const QString b = QStringLiteral("/api/community");
  // The parameter type turns a row's bare lambda into a std::function, from which wrap() can't
  // deduce T by itself. Use o for calls that answer an object and a for those that answer an
  // array.
  auto o = [](std::function<QCoro::Task<O>()> f) { return wrap<O>(std::move(f)); };
  auto a = [](std::function<QCoro::Task<A>()> f) { return wrap<A>(std::move(f)); };
  // Bodies are compared byte by byte, so key order matters. OrderedJson keeps the order of the
  // add() calls, here type, asset_id, url; a QJsonObject would sort them to asset_id, type, url.
  OrderedJson media;
  media.add("type", "image").add("asset_id", 3).add("url", "http://x/y.png");
  OrderedJson profile;
  profile.add("alias", "Kai").add("bio", "hi").add("visibility", "public");
  // Several rows pin an edge case. The tab "a&b=1" must become a%26b%3D1, or it would add a second
  // query parameter, and the slash in "btc/usdt" must become %2F, or it would split the path.
  // Search trims its text and writes a space as +. An absent title or media list leaves its key
  // out, whereas absent notification ids are sent as null. The action POSTs without data send {},
  // the DELETEs no body.
  return {
      {"feed", {"GET", b + "/feed?tab=latest&limit=20", {}, o([] { return CommunityApi::feed("latest"); })}},
      {"feed odd tab", {"GET", b + "/feed?tab=a%26b%3D1&limit=20", {}, o([] { return CommunityApi::feed("a&b=1"); })}},
      {"postDetail", {"GET", b + "/posts/42", {}, o([] { return CommunityApi::postDetail(42); })}},
      {"createPost", {"POST", b + "/posts", R"({"kind":"short","body":"hi","draft":false})",
                      o([] { return CommunityApi::createPost("hi", false, {}); })}},
      {"createPost media", {"POST", b + "/posts",
                            R"({"kind":"short","body":"","media":[{"type":"image","asset_id":3,"url":"http://x/y.png"}],"draft":true})",
                            o([media] { return CommunityApi::createPost("", true, {media}); })}},
      {"updatePost", {"PUT", b + "/posts/7", R"({"kind":"short","body":"b","draft":false})",
                      o([] { return CommunityApi::updatePost(7, "b", "short", std::nullopt); })}},
      {"updatePost title", {"PUT", b + "/posts/7", R"({"kind":"long","body":"b","title":"T","draft":false})",
                            o([] { return CommunityApi::updatePost(7, "b", "long", QString("T")); })}},
      {"deletePost", {"DELETE", b + "/posts/7", {}, o([] { return CommunityApi::deletePost(7); })}},
      {"likePost", {"POST", b + "/posts/7/like", "{}", o([] { return CommunityApi::likePost(7); })}},
      {"bookmarkPost", {"POST", b + "/posts/7/bookmark", "{}", o([] { return CommunityApi::bookmarkPost(7); })}},
      {"comments", {"GET", b + "/posts/7/comments", {}, o([] { return CommunityApi::comments(7); })}},
      {"addComment", {"POST", b + "/posts/7/comments", R"({"content":"nice"})",
                      o([] { return CommunityApi::addComment(7, "nice"); })}},
      {"likeComment", {"POST", b + "/comments/9/like", "{}", o([] { return CommunityApi::likeComment(9); })}},
      {"presignMedia", {"POST", b + "/media/presign", R"({"kind":"image","mime":"image/png","size":2048})",
                        o([] { return CommunityApi::presignMedia("image/png", 2048); })}},
      {"completeMedia", {"POST", b + "/media/5/complete", "{}", o([] { return CommunityApi::completeMedia(5); })}},
      {"notifications", {"GET", b + "/notifications?limit=30", {}, o([] { return CommunityApi::notifications(); })}},
      {"notifications 1", {"GET", b + "/notifications?limit=1", {}, o([] { return CommunityApi::notifications(1); })}},
      {"markRead all", {"POST", b + "/notifications/read", R"({"ids":null})",
                        o([] { return CommunityApi::markNotificationsRead(); })}},
      {"markRead ids", {"POST", b + "/notifications/read", R"({"ids":[7,9]})",
                        o([] { return CommunityApi::markNotificationsRead(QList<qint64>{7, 9}); })}},
      {"announcements", {"GET", b + "/announcements", {}, a([] { return CommunityApi::announcements(); })}},
      {"appeals", {"GET", b + "/appeals", {}, a([] { return CommunityApi::appeals(); })}},
      {"drafts", {"GET", b + "/drafts", {}, a([] { return CommunityApi::drafts(); })}},
      {"topics", {"GET", b + "/topics?hot=true", {}, a([] { return CommunityApi::topics(); })}},
      {"serviceTickets", {"GET", b + "/service/tickets", {}, a([] { return CommunityApi::serviceTickets(); })}},
      {"topicDetail slash", {"GET", b + "/topics/btc%2Fusdt", {}, o([] { return CommunityApi::topicDetail("btc/usdt"); })}},
      {"search", {"GET", b + "/search?q=btc+eth", {}, o([] { return CommunityApi::search(" btc eth "); })}},
      {"search utf8", {"GET", b + "/search?q=%E6%AF%94%E7%89%B9%E5%B8%81%26~", {},
                       o([] { return CommunityApi::search(QString::fromUtf8("比特币&~")); })}},
      {"report", {"POST", b + "/reports", R"({"target_type":"post","target_id":7,"reason":"spam","detail":""})",
                  o([] { return CommunityApi::report("spam", 7); })}},
      {"createAppeal", {"POST", b + "/appeals", R"({"target_type":"user","target_id":0,"reason":"why"})",
                        o([] { return CommunityApi::createAppeal("why"); })}},
      {"ticketDetail", {"GET", b + "/service/tickets/4", {}, o([] { return CommunityApi::ticketDetail(4); })}},
      {"createTicket", {"POST", b + "/service/tickets", R"({"subject":"S","content":"M","category":"other"})",
                        o([] { return CommunityApi::createTicket("M", "S"); })}},
      {"replyTicket", {"POST", b + "/service/tickets/4/messages", R"({"content":"ok"})",
                       o([] { return CommunityApi::replyTicket(4, "ok"); })}},
      {"userProfile", {"GET", b + "/users/12", {}, o([] { return CommunityApi::userProfile(12); })}},
      {"follow", {"POST", b + "/users/12/follow", "{}", o([] { return CommunityApi::follow(12); })}},
      {"unfollow", {"DELETE", b + "/users/12/follow", {}, o([] { return CommunityApi::unfollow(12); })}},
      {"blockUser", {"POST", b + "/users/12/block", "{}", o([] { return CommunityApi::blockUser(12); })}},
      {"unblockUser", {"DELETE", b + "/users/12/block", {}, o([] { return CommunityApi::unblockUser(12); })}},
      {"updateProfile", {"PUT", b + "/profile", R"({"alias":"Kai","bio":"hi","visibility":"public"})",
                         o([profile] { return CommunityApi::updateProfile(profile); })}},
  };
}

}  // namespace

// The client functions are static and find the server through an environment variable and the
// token through AuthStore, so the tests share process-wide state. init() brings the session and
// the request log back to a known start before each test row.
class TestCommunityApi : public QObject {
  Q_OBJECT

  FakeBackend server;
  FakeSecureStore secure;
  std::unique_ptr<TempDataDir> data;
  // Calls of ZrApi::onUnauthorized, counted only while uploadFailures() has its handler installed.
  int logouts = 0;

  // Scripts all four steps of an image post, even for rows that must stop early: a chain that
  // wrongly went on would get an answer and show up in trail(). The asset id 5 from the presign
  // answer returns in the path of the complete step.
  void scriptUpload(int putStatus, const QString& uploadUrl = {}) {
    // Tests for null, not empty: a null address selects the local server, and other text is handed
    // to the client unchanged, however malformed.
    const QString url = uploadUrl.isNull() ? server.baseUrl() + "/up/1" : uploadUrl;
    server.on("POST", "/api/community/media/presign",
              Answer::json(QJsonObject{{"upload_url", url}, {"asset_id", 5},
                                       {"public_url", "http://cdn.test/5.png"}}));
    server.on("PUT", "/up/1", Answer::empty(putStatus));
    server.on("POST", "/api/community/media/5/complete", Answer::json(QJsonObject{}));
    server.on("POST", "/api/community/posts", Answer::json(QJsonObject{{"id", 77}}));
  }
  // The recorded requests in order of arrival, as method and path without the query, for example
  // "PUT /up/1". Nothing is filtered out, so a stray request makes a comparison fail.
  QStringList trail() const {
    QStringList out;
    for (const RecordedRequest& r : server.requests())
      out << QString::fromUtf8(r.method + " " + r.pathOnly());
    return out;
  }

 private slots:
  // The data directory and the secure store must be in place before init() logs in for the first
  // time. The address is exported after start(), once the server has one to give.
  void initTestCase() {
    data = std::make_unique<TempDataDir>();
    secure.install();
    QVERIFY(server.start());
    qputenv("ZR_BACKEND_URL", server.baseUrl().toUtf8());
  }
  // Logs in again only if an earlier row ended the session, as the anonymous rows of
  // everyRequest() do. The log is cleared last so that requests made by the login don't count in
  // the test.
  void init() {
    server.reset();
    logouts = 0;
    if (!AuthStore::instance().token()) QVERIFY(logIn(server, "tok-c", 12));
    server.clearRequests();
  }
  // The handler captures the test object. Qt Test runs cleanup() even after a failed check has
  // left the test early, so the handler never carries over into the next test.
  void cleanup() { ZrApi::onUnauthorized = nullptr; }

  // Each operation gives two rows, such as "feed token" and "feed anonymous", with the same
  // expected request except for the Authorization header.
  void everyRequest_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("loggedIn");
    const auto ops = allOps();
    for (int i = 0; i < ops.size(); ++i) {
      QTest::addRow("%s token", qPrintable(ops[i].first)) << i << true;
      QTest::addRow("%s anonymous", qPrintable(ops[i].first)) << i << false;
    }
  }
  void everyRequest() {
    QFETCH(int, index);
    QFETCH(bool, loggedIn);
    if (!loggedIn) logOut(server);
    // An empty object serves every operation, including those that return an array: the list calls
    // turn an answer that isn't an array into an empty list.
    for (const QByteArray m : {"GET", "POST", "PUT", "DELETE"})
      server.onPrefix(m, "/api/community/", [](const RecordedRequest&) { return Answer::json(QJsonObject{}); });
    // A copy, because allOps() returns a temporary. It also keeps the Call and its captures alive
    // while the coroutine runs.
    const Op op = allOps()[index].second;
    await(op.call());
    // (A fresh login may still register for pushes: only community requests count.)
    QList<RecordedRequest> got;
    for (const RecordedRequest& r : server.requests())
      if (r.path.startsWith("/api/community")) got << r;
    // Exactly one, so a repeated or additional community request fails the row.
    QCOMPARE(got.size(), 1);
    QCOMPARE(got[0].method, op.method);
    QCOMPARE(QString::fromUtf8(got[0].path), op.path);
    QCOMPARE(got[0].body, op.body);
    // Without a session the request is still sent, only without the header.
    QCOMPARE(got[0].hasHeader("Authorization"), loggedIn);
    if (loggedIn) QCOMPARE(got[0].header("Authorization"), QByteArray("Bearer tok-c"));
  }

  // The query is blank once trimmed, so the client answers an empty object by itself and doesn't
  // contact the server.
  void blankSearchSendsNothing() {
    QCOMPARE(await(CommunityApi::search("   ")), QJsonObject());
    QVERIFY(server.requests().isEmpty());
  }

  // Successful answers that hold no array. The call must yield an empty array for each of them
  // instead of throwing; drafts() stands in for the list calls.
  void listsTolerateOtherAnswers_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("object") << 200 << QByteArray(R"({"items":[1]})");
    QTest::newRow("empty") << 200 << QByteArray();
    QTest::newRow("204") << 204 << QByteArray();
  }
  void listsTolerateOtherAnswers() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    server.on("GET", "/api/community/drafts", Answer::raw(status, body, body.isEmpty() ? "" : "application/json"));
    QCOMPARE(await(CommunityApi::drafts()), QJsonArray());
  }

  // The whole chain against the stateful community: the bytes end up at the
  // public address and the post lists the image.
  void uploadChainInOrder() {
    // Answers all the steps itself and keeps the uploaded bytes and the completed ids by asset,
    // which the last two checks read.
    FakeCommunity community(server);
    // 8 signature bytes and 7 of text make 15, the size that presign must announce. The first byte
    // isn't valid UTF-8 on its own, so a detour through text would alter the data and fail the
    // comparison below.
    const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n-bytes-", 15);
    QVERIFY(await(CommunityApi::submitPost("  chart  ", true, png, "image/png")));
    const QList<RecordedRequest> got = server.requests();
    QCOMPARE(got.size(), 4);
    QCOMPARE(got[0].pathOnly(), QByteArray("/api/community/media/presign"));
    QCOMPARE(got[0].body, QByteArray(R"({"kind":"image","mime":"image/png","size":15})"));
    QCOMPARE(got[1].method, QByteArray("PUT"));
    QVERIFY(got[1].pathOnly().startsWith("/uploads/"));
    QCOMPARE(got[1].body, png);
    QCOMPARE(got[1].header("Content-Type"), QByteArray("image/png"));
    // The upload address comes out of the presign answer, and the session token must not be sent
    // along to it.
    QVERIFY(!got[1].hasHeader("Authorization"));
    // The fake picks the asset id, so it is read back from the path: mid(9) skips the nine
    // characters of "/uploads/", and "/uploads/12" gives 12.
    const qint64 asset = got[1].pathOnly().mid(9).toLongLong();
    QCOMPARE(got[2].pathOnly(), QByteArray("/api/community/media/%1/complete").replace("%1", QByteArray::number(asset)));
    QCOMPARE(got[2].body, QByteArray("{}"));
    // The first arg() fills both places marked %1, the asset id and the end of the public address;
    // the second fills %2 with the server's base address. The body also shows the text trimmed
    // from "  chart  " to "chart".
    const QByteArray expected = QStringLiteral(
        R"({"kind":"short","body":"chart","media":[{"type":"image","asset_id":%1,"url":"%2/media-files/%1"}],"draft":true})")
                                    .arg(asset).arg(server.baseUrl()).toUtf8();
    QCOMPARE(got[3].pathOnly(), QByteArray("/api/community/posts"));
    QCOMPARE(got[3].body, expected);
    QCOMPARE(community.state().uploads.value(asset), png);
    QVERIFY(community.state().completed.contains(asset));
  }

  // Each row names the status the caller sees and the requests made up to that point. A failed
  // step ends the chain, so neither the complete step nor the post follows a failed upload.
  void uploadFailures_data() {
    QTest::addColumn<int>("putStatus");
    QTest::addColumn<QString>("uploadUrl");  // null: the scripted local address
    QTest::addColumn<int>("failStatus");     // -1: succeeds
    QTest::addColumn<QStringList>("trail");
    const QString pre = "POST /api/community/media/presign";
    const QString put = "PUT /up/1";
    const QString done = "POST /api/community/media/5/complete";
    const QString post = "POST /api/community/posts";
    // The upper edge of success: an upload status below 400 lets the chain go on, and 400 in the
    // next row stops it.
    QTest::newRow("399 succeeds") << 399 << QString() << -1 << QStringList{pre, put, done, post};
    QTest::newRow("400") << 400 << QString() << 400 << QStringList{pre, put};
    QTest::newRow("401 keeps session") << 401 << QString() << 401 << QStringList{pre, put};
    QTest::newRow("403") << 403 << QString() << 403 << QStringList{pre, put};
    // In this row and the three after it the address is refused before anything is sent to it.
    // There is no HTTP answer then, so the status is 0 and the trail ends at presign, although the
    // scripted PUT would have answered 200.
    QTest::newRow("file url") << 200 << "file:///x.png" << 0 << QStringList{pre};
    QTest::newRow("ftp url") << 200 << "ftp://127.0.0.1/x.png" << 0 << QStringList{pre};
    QTest::newRow("relative") << 200 << "/up/1" << 0 << QStringList{pre};
    QTest::newRow("no host") << 200 << "http:///up/1" << 0 << QStringList{pre};
  }
  void uploadFailures() {
    QFETCH(int, putStatus);
    QFETCH(QString, uploadUrl);
    QFETCH(int, failStatus);
    QFETCH(QStringList, trail);
    // A 401 from the upload address says nothing about the session. The handler must stay uncalled
    // and the token must remain, which the last two checks confirm.
    ZrApi::onUnauthorized = [this](const QString&) { ++logouts; };
    scriptUpload(putStatus, uploadUrl);
    const QByteArray jpg("jpegbytes");
    std::exception_ptr other;
    const std::optional<ApiException> e =
        awaitFailure<ApiException>(CommunityApi::submitPost("x", false, jpg, "image/jpeg"), &other);
    // Checked first, because an exception of another type leaves e empty and would pass for
    // success in the 399 row.
    QVERIFY(!other);
    if (failStatus < 0) {
      QVERIFY(!e);
    } else {
      QVERIFY(e);
      QCOMPARE(e->statusCode, failStatus);
      QCOMPARE(e->message, QString::fromUtf8("图片上传失败"));
    }
    // The fetched column hides the method of the same name, hence this->.
    QCOMPARE(this->trail(), trail);
    QCOMPARE(logouts, 0);
    QVERIFY(AuthStore::instance().token().has_value());
  }

  // When presign itself fails, the caller sees the back-end's own detail text, not the general
  // upload message. The post text is empty here, so this also shows that an image alone is enough
  // to start the chain.
  void presignFailureShowsBackendMessage() {
    server.on("POST", "/api/community/media/presign",
              Answer::json(QJsonObject{{"detail", "too large"}}, 413));
    const std::optional<ApiException> e =
        awaitFailure<ApiException>(CommunityApi::submitPost("", false, QByteArray("x"), "image/jpeg"));
    QVERIFY(e);
    QCOMPARE(e->message, QString("too large"));
    // The retry wording passed in gives way to the text that came from the back-end.
    QCOMPARE(errorText(std::make_exception_ptr(*e), ErrorWording::retryLater()), QString("too large"));
    QCOMPARE(server.requests().size(), 1);
  }

  // With neither text nor image, submitPost() returns false and sends nothing. Text alone goes
  // straight to the post request, trimmed and without a media key.
  void blankWithoutImageSendsNothing() {
    QVERIFY(!await(CommunityApi::submitPost(" \n\t ", false, {}, "image/jpeg")));
    QVERIFY(server.requests().isEmpty());
    server.on("POST", "/api/community/posts", Answer::json(QJsonObject{}));
    QVERIFY(await(CommunityApi::submitPost(" hello ", false, {}, "image/jpeg")));
    QCOMPARE(server.requests().size(), 1);
    QCOMPARE(server.requests()[0].body, QByteArray(R"({"kind":"short","body":"hello","draft":false})"));
  }

  // The suffix decides, whatever its case. A name with another suffix, or with none, falls back to
  // image/jpeg, even chart.gif.
  void mimeTypes_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("mime");
    QTest::newRow("upper webp") << "Photo.WEBP" << "image/webp";
    QTest::newRow("png") << "scan.png" << "image/png";
    QTest::newRow("CHART.PNG") << "CHART.PNG" << "image/png";
    QTest::newRow("jpeg") << "pic.jpeg" << "image/jpeg";
    QTest::newRow("gif") << "chart.gif" << "image/jpeg";
    QTest::newRow("no suffix") << "image" << "image/jpeg";
  }
  void mimeTypes() {
    QFETCH(QString, name);
    QFETCH(QString, mime);
    QCOMPARE(cm::mimeForName(name), mime);
  }

  // A value of the wrong kind gives a default instead of an error: the string "true" is not a set
  // flag, a null or missing count is 0, and an object without a list has no items. Numbers are
  // still converted, so the id 12.9 is cut to 12 and the number 3 reads as the text "3".
  void lenientReaders() {
    // Being const matters: r["missing"] then yields an undefined value and doesn't insert the key.
    const QJsonObject r = QJsonDocument::fromJson(
        R"({"id":12.9,"liked":"true","bookmarked":true,"like_count":null,"title":null,"n":3})").object();
    QCOMPARE(cm::id(r["id"]), qint64(12));
    QCOMPARE(cm::flag(r["liked"]), false);
    QCOMPARE(cm::flag(r["bookmarked"]), true);
    QCOMPARE(cm::count(r["like_count"]), qint64(0));
    QCOMPARE(cm::count(r["missing"]), qint64(0));
    QCOMPARE(cm::text(r["title"]), QString());
    QCOMPARE(cm::text(r["n"]), QString("3"));
    QCOMPARE(cm::items(r), QJsonArray());
  }

  // A space becomes +, so a literal plus has to become %2B to stay distinct. Other characters
  // outside the unreserved set are encoded per UTF-8 byte, which makes two escapes of é.
  void queryPlusEncoding_data() {
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("space") << "btc eth" << "btc+eth";
    QTest::newRow("unreserved") << "A-z_0.9~" << "A-z_0.9~";
    QTest::newRow("reserved") << "a+b&c=d/e?" << "a%2Bb%26c%3Dd%2Fe%3F";
    QTest::newRow("utf8") << QString::fromUtf8("é") << "%C3%A9";
  }
  void queryPlusEncoding() {
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(encQueryPlus(in), out);
  }
};

// Runs on a QCoreApplication, which supplies the event loop for the network calls without needing
// a display.
QTEST_GUILESS_MAIN(TestCommunityApi)
#include "test_community_api.moc"
