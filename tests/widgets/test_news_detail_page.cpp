// The news article screen and its comments against the local back-end, with
// the URL launcher and share plug-ins replaced by handlers on their
// channels: login before an action, optimistic like with rollback, comment
// paging with a failed page, replies, reply target, delete of own comments,
// the source link's checks, share, and screenshots.
#include "core/l10n.h"
#include "core/tr.h"
#include "demo/demo_data.h"
#include "fake_backend.h"
#include "fake_plugins.h"
#include "fake_secure_store.h"
#include "pages/news/news_detail_page.h"
#include "platform/share_service.h"
#include "platform/url_launcher.h"
#include "services/account/auth_store.h"
#include "services/news/news_article.h"
#include "session_fixture.h"
#include "test_util.h"
#include "ui/bottom_sheet.h"
#include "ui/navigator.h"
#include "ui/toast.h"
#include "ui/zr_icon.h"
#include "pixels.h"

#include <QAccessible>
#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QUrlQuery>
#include <QtTest>

using namespace zr;
using namespace zr::test;

namespace {

// The directory is taken relative to the test binary, so the pictures land in the same place
// whatever the working directory is. mkpath() also succeeds when the directory already exists.
QString shotPath(const QString& name) {
  const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../../screenshots");
  QDir().mkpath(dir);
  return QDir(dir).filePath(name);
}

// Stands in for the real navigator by recording named routes instead of opening screens. For
// "/login" it runs onLogin before the coroutine finishes, so a caller that awaits the push finds
// the session already changed. The result is an empty QVariant whether or not a login took place,
// so only the session tells the two apart.
class FakeNavigator : public Navigator {
 public:
  QStringList routes;
  std::function<void()> onLogin;  // what the login screen does before closing
  QCoro::Task<QVariant> pushNamed(QString route, QVariant) override {
    routes << route;
    if (route == "/login" && onLogin) onLogin();
    co_return QVariant();
  }
  // The pushed screen is never shown, so it is deleted here to keep it from leaking.
  QCoro::Task<QVariant> push(QWidget* screen) override {
    delete screen;
    co_return QVariant();
  }
  void pop(QWidget*, QVariant) override {}
  void popToRoot() override {}
};

// The creation time lies 300 seconds back from the moment of the call, so the comment is always
// five minutes old when it is scripted.
QJsonObject comment(qint64 id, const QString& user, const QString& content, int replies = 0) {
  return QJsonObject{{"id", id},
                     {"user", QJsonObject{{"username", user}}},
                     {"content", content},
                     {"reply_count", replies},
                     {"created_at", QDateTime::currentDateTime().addSecs(-300).toString(Qt::ISODate)}};
}

// Ids and user names count up from the first id, and total is independent of the number of items.
// commentPage(1, 20, 21) holds ids 1 to 20 and announces one more comment that is still to be
// fetched.
QJsonObject commentPage(int from, int count, int total) {
  QJsonArray items;
  for (int i = 0; i < count; ++i) items.append(comment(from + i, "user" + QString::number(from + i), "c"));
  return QJsonObject{{"items", items}, {"total", total}};
}

// Gives the text of the last toast in the page's window, or an empty string when there is none, so
// a test can compare for "no message" directly.
QString lastToast(QWidget* page) {
  const QList<ZrToast*> shown = ZrToast::shownIn(page->window());
  return shown.isEmpty() ? QString() : shown.last()->text();
}

}  // namespace

// One server, navigator and plug-in fake serve all tests, and init() clears what the previous test
// left in them. A test scripts its answers first, then calls open() and acts on the settled page.
// A later server.on() for the same method and path replaces the earlier answer, which many tests
// use to change one part of scriptBasics().
class TestNewsDetailPage : public QObject {
  Q_OBJECT

  FakeBackend server;
  FakeSecureStore secure;
  std::unique_ptr<TempDataDir> data;
  FakeNavigator navigator;
  FakePlugins plugins;

  // A null string leaves its key out of the JSON altogether, while an empty one would be sent as
  // an empty value. By default there is a source link and no cover. The content has a blank line
  // and padded spaces around its second paragraph.
  QJsonObject article(const QString& sourceUrl = "https://example.com/a",
                      const QString& cover = QString()) {
    QJsonObject a{{"id", 7},
                  {"title", "Bitcoin ETF inflows hit a record"},
                  {"summary", "Spot funds took in $1.2B."},
                  {"content", "First paragraph.\n\n  Second paragraph.  \n"},
                  {"source", "CoinDesk"},
                  {"category", "research"},
                  {"publish_at", QDateTime::currentDateTime().addSecs(-59 * 60).toString(Qt::ISODate)},
                  {"like_count", 4},
                  {"comment_count", 2},
                  {"share_count", 9}};
    if (!sourceUrl.isNull()) a.insert("source_url", sourceUrl);
    if (!cover.isNull()) a.insert("cover_url", cover);
    return a;
  }

  // The state answer has no "liked_by_me", so the article starts out as not liked. Its counts
  // match those in the article, and the comment list holds ids 1 and 2.
  void scriptBasics(const QJsonObject& a) {
    server.on("GET", "/api/news/7", Answer::json(a));
    server.on("GET", "/api/interaction/state",
              Answer::json(QJsonObject{{"like_count", 4}, {"comment_count", 2}}));
    server.on("GET", "/api/interaction/comments", Answer::json(commentPage(1, 2, 2)));
  }

  std::unique_ptr<NewsDetailPage> open() {
    auto page = std::make_unique<NewsDetailPage>(7);
    page->resize(720, 900);
    page->show();
    // QVERIFY expands to a plain return on failure, which does not compile in a function that
    // returns a pointer, so it is wrapped in a lambda returning void.
    [&] { QVERIFY(QTest::qWaitForWindowExposed(page.get())); }();
    // Waits for the article, the interaction state and the comments together. Tests that clear the
    // recorded requests afterwards rely on none of these first loads still being under way.
    waitUntil([&] {
      return page->article()->article() && page->article()->stateLoaded() &&
             !page->article()->loadingComments();
    });
    return page;
  }

 private slots:
  void initTestCase() {
    data = std::make_unique<TempDataDir>();
    secure.install();
    QVERIFY(server.start());
    qputenv("ZR_BACKEND_URL", server.baseUrl().toUtf8());
    // The navigator is installed by address; as a member of the test object it outlives the pages
    // the tests create.
    Navigator::install(&navigator);
    plugins.install({UrlLauncher::channelName, ShareService::channelName});
  }
  // Each row starts logged out and without recorded routes or plug-in calls. onLogin is cleared
  // too, since a lambda left from an earlier test would log the user in as soon as "/login" is
  // opened.
  void init() {
    logOut(server);
    server.reset();
    navigator.routes.clear();
    navigator.onLogin = nullptr;
    plugins.calls.clear();
    L10n::instance().setCode("en");
  }

  // A fixed "now" keeps the results independent of the clock. 59 minutes back is still relative,
  // exactly 24 hours back is written as a date (7 March 12:00 becomes 6 March 12:00), and a time
  // 30 seconds ahead reads "Just now" instead of a negative age.
  void texts() {
    const QDateTime now(QDate(2026, 3, 7), QTime(12, 0));
    QCOMPARE(NewsArticle::fmtTime(now.addSecs(-59 * 60), now), QString("59m ago"));
    QCOMPARE(NewsArticle::fmtTime(now.addSecs(-24 * 3600), now), QString("2026-03-06 12:00"));
    QCOMPARE(NewsArticle::fmtTime(now.addSecs(30), now), QString("Just now"));
    QCOMPARE(NewsArticle::categoryLabel("research"), zr::tr("news_research"));
  }

  // Logged out: like opens the login; after logging in, state and comments
  // are reloaded and then the like is sent. Backing out sends nothing.
  void likeNeedsLogin() {
    scriptBasics(article());
    server.on("POST", "/api/interaction/like",
              Answer::json(QJsonObject{{"liked", true}, {"like_count", 5}}));
    auto page = open();
    server.clearRequests();
    // onLogin is not set yet, so the login route returns with no session, as if the user had
    // backed out.
    await(page->onLike());
    QCOMPARE(navigator.routes, QStringList{"/login"});
    QVERIFY(server.requests("POST", "/api/interaction/like").isEmpty());

    navigator.onLogin = [&] { QVERIFY(logIn(server, "tok-9", 3, "alice")); };
    // Drops what the first attempt recorded, so the order checked below belongs to the second
    // attempt alone.
    server.clearRequests();
    await(page->onLike());
    // Both conditions are needed: the like's answer and the end of the comment reload are separate
    // events.
    QVERIFY(waitUntil([&] { return page->article()->liked() && !page->article()->loadingComments(); }));
    QStringList order;
    // Keeps only the interaction calls, because the login may add requests of its own between
    // them.
    for (const RecordedRequest& r : server.requests())
      if (r.path.startsWith("/api/interaction")) order << QString(r.method + " " + r.pathOnly());
    // value() gives an empty string for an index past the end, so a missing request fails the
    // comparison instead of reading out of range.
    QCOMPARE(order.value(0), QString("GET /api/interaction/state"));
    QCOMPARE(order.value(1), QString("GET /api/interaction/comments"));
    QCOMPARE(order.value(2), QString("POST /api/interaction/like"));
    // The reloaded state still says 4, so a count of 5 can only come from the like's own answer,
    // which therefore has to be applied last.
    QCOMPARE(page->article()->likeCount(), qint64(5));
    QCOMPARE(page->findChild<QPushButton*>("NewsLike")->text().endsWith(zr::tr("news_like") + " 5"), true);
  }

  // A failed toggle puts the state back and says so; unliking at 0 stays 0.
  void likeRollback() {
    QVERIFY(logIn(server, "tok-9", 3, "alice"));
    scriptBasics(article());
    // Liked by me with a count of 0 is chosen on purpose: taking one away would give -1, so the
    // test sees whether the count stops at 0.
    server.on("GET", "/api/interaction/state",
              Answer::json(QJsonObject{{"like_count", 0}, {"liked_by_me", true}}));
    Answer slowFail = Answer::empty(500);
    // The answer takes 200 ms and the test looks after 50 ms, so the checks in between see the
    // optimistic state before the failure arrives.
    slowFail.delayMs = 200;
    server.on("POST", "/api/interaction/like", slowFail);
    auto page = open();
    auto task = page->onLike();
    QTest::qWait(50);
    QVERIFY(!page->article()->liked());
    QCOMPARE(page->article()->likeCount(), qint64(0));
    await(std::move(task));
    QVERIFY(page->article()->liked());
    QCOMPARE(lastToast(page.get()), zr::tr("news_op_failed"));
  }

  // Total 21: page 1 of 20 and a load-more; page 2 fails (retry line under
  // the list), then the retry and the load-more both ask for page 2.
  void commentPaging() {
    scriptBasics(article());
    // Only the first request for page 2 fails: 1 > 0 is true and leaves 0, and the next request
    // compares 0 > 0. Page 1 does not use up the failure, because the && stops before the
    // decrement.
    int failures = 1;
    server.on("GET", "/api/interaction/comments", [&](const RecordedRequest& r) {
      // The recorded path still carries its query string, so the part after the first '?' is cut
      // out and parsed.
      const int page = QUrlQuery(QString::fromUtf8(r.path).section('?', 1)).queryItemValue("page").toInt();
      if (page == 2 && failures-- > 0) return Answer::empty(500);
      return Answer::json(page == 1 ? commentPage(1, 20, 21) : commentPage(21, 1, 21));
    });
    auto page = open();
    QCOMPARE(page->article()->comments().size(), 20);
    // Gives the event loop a moment, so the widgets can catch up with the loaded comments before
    // they are looked up.
    QTest::qWait(20);
    QVERIFY(page->findChild<QPushButton*>("NewsCommentsMore"));
    server.clearRequests();
    page->findChild<QPushButton*>("NewsCommentsMore")->click();
    QVERIFY(waitUntil([&] { return page->article()->commentsError(); }));
    QTest::qWait(20);
    // The failed page must leave the 20 comments already loaded untouched.
    QCOMPARE(page->article()->comments().size(), 20);
    QVERIFY(page->findChild<QWidget*>("NewsCommentsRetry"));
    page->findChild<QPushButton*>("NewsCommentsMore")->click();
    QVERIFY(waitUntil([&] { return page->article()->comments().size() == 21; }));
    const QList<RecordedRequest> asked = server.requests("GET", "/api/interaction/comments");
    // Two requests, both for page 2, show that the page number moves on only after a successful
    // load; otherwise the second click would ask for page 3 and skip comment 21.
    QCOMPARE(asked.size(), 2);
    for (const RecordedRequest& r : asked)
      QCOMPARE(QUrlQuery(QString::fromUtf8(r.path).section('?', 1)).queryItemValue("page"), QString("2"));
    QTest::qWait(20);
    // With 21 of 21 comments loaded there is nothing left to ask for, so the button has to go.
    QVERIFY(!page->findChild<QPushButton*>("NewsCommentsMore"));
  }

  // Reply target in the body, the target cleared and page 1 reloaded; a
  // blank text sends nothing; delete offered on own comments only.
  void replyAndDelete() {
    QVERIFY(logIn(server, "tok-9", 3, "alice"));
    scriptBasics(article());
    // Replaces the basic list with one comment by the logged-in user and one by somebody else, so
    // both kinds of tile appear side by side.
    server.on("GET", "/api/interaction/comments",
              Answer::json(QJsonObject{{"items", QJsonArray{comment(11, "alice", "mine"), comment(12, "bob", "his", 2)}},
                                       {"total", 2}}));
    server.on("POST", "/api/interaction/comments", Answer::json(comment(99, "alice", "re")));
    server.on("GET", "/api/interaction/comments/12/replies",
              Answer::json(QJsonObject{{"items", QJsonArray{comment(13, "", "anon reply")}}}));
    auto page = open();
    QTest::qWait(20);
    const QList<QWidget*> tiles = page->findChildren<QWidget*>("NewsCommentTile");
    QCOMPARE(tiles.size(), 2);
    for (QWidget* t : tiles) {
      // Comment 11 belongs to alice, who is logged in. Delete and report exclude each other: own
      // comments can be deleted, those of others reported.
      const bool own = t->property("commentId").toLongLong() == 11;
      QCOMPARE(t->findChild<QPushButton*>("NewsDeleteButton") != nullptr, own);
      QCOMPARE(t->findChild<QPushButton*>("NewsReportButton") != nullptr, !own);
    }

    server.clearRequests();
    page->composer()->setPlainText("   ");
    await(page->sendComment());
    QVERIFY(server.requests("POST", "/api/interaction/comments").isEmpty());
    // Blank input is ignored quietly, without an error message.
    QVERIFY(lastToast(page.get()).isEmpty());

    page->setReplyTo(page->article()->comments()[1]);
    QTest::qWait(20);
    QCOMPARE(page->findChild<QLabel*>("NewsReplyTo")->text(), QString("Reply to @bob"));
    page->composer()->setPlainText("  re  ");
    await(page->sendComment());
    const QList<RecordedRequest> posts = server.requests("POST", "/api/interaction/comments");
    QCOMPARE(posts.size(), 1);
    // The text arrives trimmed, "  re  " as "re". The comparison is byte for byte, so it also
    // fixes the order of the keys; a QJsonObject would sort them and put "content" first.
    QCOMPARE(posts[0].body, QByteArray(R"({"target_type":"news","target_id":7,"content":"re","reply_to_id":12})"));
    QVERIFY(!page->article()->replyTarget());
    QVERIFY(page->composer()->toPlainText().isEmpty());
    // One state request after the post shows that the reload ran, and that it ran once.
    QVERIFY(waitUntil([&] { return server.requests("GET", "/api/interaction/state").size() == 1; }));
    QCOMPARE(QUrlQuery(QString::fromUtf8(server.requests("GET", "/api/interaction/comments").value(0).path)
                           .section('?', 1)).queryItemValue("page"), QString("1"));

    // Replies of bob's comment: an anonymous reply shows the fallbacks.
    await(page->article()->toggleReplies(page->article()->comments()[1]));
    // The replies are loaded by now; this wait lets their tiles be built.
    QTest::qWait(20);
    QWidget* reply = page->findChild<QWidget*>("NewsReplyTile");
    QVERIFY(reply);
    // The scripted reply has an empty user name, so both the avatar letter and the name must come
    // from the translated fallbacks.
    QCOMPARE(reply->findChild<QLabel*>("NewsAvatar")->text(), zr::tr("news_anon_initial"));
    QCOMPARE(reply->findChild<QLabel*>("NewsCommentUser")->text(), zr::tr("news_anonymous"));
  }

  // A comment is posted once: a second tap on Send while the post is under
  // way, or while the comments reload after it, sends nothing; as soon as
  // the post has answered the field is empty and unfocused, the reply target
  // gone and "comment posted" shown, before the reloads have answered.
  void commentPostedOnce_data() {
    QTest::addColumn<QString>("held");  // what is held back when Send is tapped again
    QTest::addColumn<bool>("reply");
    QTest::newRow("second tap during the post") << "POST" << false;
    QTest::newRow("second tap during the reload") << "GET" << false;
    QTest::newRow("reply, second tap during the reload") << "GET" << true;
  }
  void commentPostedOnce() {
    QFETCH(QString, held);
    QFETCH(bool, reply);
    QVERIFY(logIn(server, "tok-9", 3, "alice"));
    scriptBasics(article());
    server.on("POST", "/api/interaction/comments", Answer::json(comment(99, "alice", "first!")));
    auto page = open();
    QTest::qWait(20);
    // The second comment of the basic list has id 2, which returns as "reply_to_id" in the
    // expected body.
    if (reply) page->setReplyTo(page->article()->comments()[1]);
    server.clearRequests();
    // A delay of -1 holds the matching answers back until release() is called, so the second tap
    // falls into the wanted phase without depending on timing.
    server.delay(held.toLatin1(), "/api/interaction/comments", -1);
    page->composer()->setPlainText("first!");
    page->composer()->setFocus();
    // Taps the real button instead of calling sendComment(), so whatever the button does against a
    // repeated tap is part of the test.
    auto send = [&] { page->findChild<QPushButton*>("NewsSend")->click(); };
    send();
    if (held == "POST") {
      // Waits until the first post has reached the server; only then is the second tap certain to
      // fall during the post.
      QVERIFY(waitUntil([&] { return server.heldCount("POST", "/api/interaction/comments") == 1; }));
      send();
      server.release("POST", "/api/interaction/comments");
      QVERIFY(waitUntil([&] { return lastToast(page.get()) == zr::tr("news_comment_published"); }));
    } else {
      // The post answered, the comments' reload is held.
      QVERIFY(waitUntil([&] { return server.heldCount("GET", "/api/interaction/comments") == 1; }));
      QCOMPARE(lastToast(page.get()), zr::tr("news_comment_published"));
      QVERIFY(page->composer()->toPlainText().isEmpty());
      QVERIFY(!page->composer()->hasFocus());
      QVERIFY(!page->article()->replyTarget());
      // The hint is waited for, unlike the text, the focus and the reply target, which must
      // already be right when the reload request arrives.
      QVERIFY(waitUntil([&] { return page->composer()->placeholderText() == zr::tr("news_comment_hint"); }));
      // Proves that the checks above held before the reload was answered, so none of them can owe
      // their result to it.
      QCOMPARE(server.heldCount("GET", "/api/interaction/comments"), 1);  // still reloading
      send();
      server.release("GET", "/api/interaction/comments");
    }
    QVERIFY(waitUntil([&] { return server.requests("GET", "/api/interaction/state").size() == 1; }));
    // Leaves time for an unwanted second post to arrive; counting at once could miss it.
    QTest::qWait(100);
    const QList<RecordedRequest> posts = server.requests("POST", "/api/interaction/comments");
    QCOMPARE(posts.size(), 1);
    QCOMPARE(posts[0].body, reply ? QByteArray(R"({"target_type":"news","target_id":7,"content":"first!","reply_to_id":2})")
                                  : QByteArray(R"({"target_type":"news","target_id":7,"content":"first!"})"));
    // The ignored second tap must not start another reload of the comments either.
    QCOMPARE(server.requests("GET", "/api/interaction/comments").size(), 1);
    QVERIFY(page->composer()->toPlainText().isEmpty());
    QVERIFY(!page->article()->replyTarget());
  }

  // Logged out, reply and report open the login and stop (even when it
  // succeeds, nothing more happens); favourite waits for it and goes on.
  // Logged in: the report sheet's reason goes into the body; closing the
  // sheet without one sends nothing; favourite toggles with its message.
  void favouriteReplyAndReport() {
    scriptBasics(article());
    server.on("GET", "/api/interaction/comments",
              Answer::json(QJsonObject{{"items", QJsonArray{comment(12, "bob", "his")}}, {"total", 1}}));
    server.on("POST", "/api/interaction/favorite", Answer::json(QJsonObject{{"favorited", true}}));
    server.on("POST", "/api/interaction/comments/12/report", Answer::json(QJsonObject{{"ok", true}}));
    auto page = open();
    // A copy, not a reference into the article's list, since the logins below may reload the
    // comments and replace that list.
    const ZrComment bob = page->article()->comments().at(0);
    navigator.onLogin = [&] { QVERIFY(logIn(server, "tok-9", 3, "alice")); };

    page->setReplyTo(bob);
    // setReplyTo() is not awaited here, so the test waits for the login route to show up instead.
    QVERIFY(waitUntil([&] { return navigator.routes.size() == 1; }));
    QVERIFY(!page->article()->replyTarget());
    // The login screen did log the user in, so the session is ended again to let the report start
    // logged out as well.
    logOut(server);
    navigator.routes.clear();
    server.clearRequests();
    await(page->reportComment(bob));
    QCOMPARE(navigator.routes, QStringList{"/login"});
    // Although the login succeeded, the report stops there: neither a sheet nor a request may
    // follow.
    QVERIFY(BottomSheet::shownIn(page.get()).isEmpty());
    QVERIFY(server.requests("POST", "/api/interaction/comments/12/report").isEmpty());

    logOut(server);
    navigator.routes.clear();
    await(page->onFavorite());
    QCOMPARE(navigator.routes, QStringList{"/login"});
    const QList<RecordedRequest> favs = server.requests("POST", "/api/interaction/favorite");
    QCOMPARE(favs.size(), 1);
    QCOMPARE(favs[0].body, QByteArray(R"({"target_type":"news","target_id":7})"));
    // The token exists only since the login inside onFavorite(), so the header proves that the
    // request was sent after it.
    QCOMPARE(favs[0].header("Authorization"), QByteArray("Bearer tok-9"));
    QCOMPARE(lastToast(page.get()), zr::tr("news_favorited"));

    // The sheet closed without a reason: nothing sent.
    auto dismissed = page->reportComment(bob);
    QVERIFY(waitUntil([&] { return !BottomSheet::shownIn(page.get()).isEmpty(); }));
    // An invalid QVariant is the sheet's result when no reason was picked.
    BottomSheet::close(page->findChild<QWidget*>("NewsReportSheet"), QVariant());
    await(std::move(dismissed));
    QVERIFY(server.requests("POST", "/api/interaction/comments/12/report").isEmpty());
    // The closed sheet must be gone before the next one opens, or the lookup of the reason button
    // could find the old sheet's.
    QVERIFY(waitUntil([&] { return page->findChild<QWidget*>("NewsReportSheet") == nullptr; }));

    auto reported = page->reportComment(bob);
    QVERIFY(waitUntil([&] { return page->findChild<QPushButton*>("NewsReason_fraud") != nullptr; }));
    page->findChild<QPushButton*>("NewsReason_fraud")->click();
    await(std::move(reported));
    const QList<RecordedRequest> reports = server.requests("POST", "/api/interaction/comments/12/report");
    QCOMPARE(reports.size(), 1);
    // The part of the button's name after "NewsReason_" matches the reason sent in the body.
    QCOMPARE(reports[0].json().toObject().value("reason").toString(), QString("fraud"));
    QCOMPARE(lastToast(page.get()), zr::tr("report_done"));
  }

  void sourceLink_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QVariant>("launcherAnswer");
    QTest::addColumn<int>("launches");
    QTest::addColumn<QString>("message");
    QTest::newRow("file") << "file:///etc/passwd" << QVariant(true) << 0 << "news_link_invalid";
    QTest::newRow("mailto") << "mailto:a@b.c" << QVariant(true) << 0 << "news_link_invalid";
    QTest::newRow("no host") << "https:///x" << QVariant(true) << 0 << "news_link_invalid";
    QTest::newRow("https") << "https://example.com/a" << QVariant(true) << 1 << "";
    QTest::newRow("launcher fails") << "https://example.com/a" << QVariant(false) << 1
                                    << "news_link_cannot_open";
  }
  void sourceLink() {
    QFETCH(QString, url);
    QFETCH(QVariant, launcherAnswer);
    QFETCH(int, launches);
    QFETCH(QString, message);
    scriptBasics(article(url));
    plugins.answer(UrlLauncher::channelName, "launch", launcherAnswer);
    auto page = open();
    await(page->openSource(url));
    int calls = 0;
    // The comparison adds 1 for a call on the launcher's channel and 0 for one on another channel.
    for (const auto& c : plugins.calls) calls += c.channel == UrlLauncher::channelName;
    QCOMPARE(calls, launches);
    // An empty message means that no toast may appear, not one with empty text.
    QCOMPARE(lastToast(page.get()), message.isEmpty() ? QString() : zr::tr(message));
  }

  // Title and summary are joined by a blank line; with an empty summary the title stands alone,
  // with no line breaks left at its end.
  void share_data() {
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("text");
    QTest::newRow("with summary") << "Spot funds took in $1.2B."
                                  << "Bitcoin ETF inflows hit a record\n\nSpot funds took in $1.2B.";
    QTest::newRow("empty summary") << "" << "Bitcoin ETF inflows hit a record";
  }
  void share() {
    QFETCH(QString, summary);
    QFETCH(QString, text);
    QJsonObject a = article();
    a.insert("summary", summary);
    scriptBasics(a);
    // The plug-in reports that the text was copied rather than shared, which is why the page is
    // expected to say "copied" afterwards.
    plugins.answer(ShareService::channelName, "shareText", ShareService::copied);
    auto page = open();
    await(page->onShare());
    QCOMPARE(plugins.calls.size(), 1);
    QCOMPARE(plugins.calls[0].arguments.toMap().value("text").toString(), text);
    QCOMPARE(lastToast(page.get()), zr::tr("chat_copied"));
  }

  // Body from the summary when content is empty; a "file:" cover is a
  // failed load (nothing shown).
  void bodyAndCover() {
    // A null source URL leaves the key out, so the same article also shows that no source card is
    // built without a link.
    QJsonObject a = article(QString(), "file:///tmp/cover.png");
    a.insert("content", "");
    scriptBasics(a);
    auto page = open();
    QTest::qWait(50);
    const QList<QLabel*> paragraphs = page->findChildren<QLabel*>("NewsParagraph");
    // The empty content is replaced by the summary as a single paragraph, and the summary card is
    // still shown beside it.
    QCOMPARE(paragraphs.size(), 1);
    QCOMPARE(paragraphs[0]->text(), QString("Spot funds took in $1.2B."));
    QVERIFY(page->findChild<QWidget*>("NewsSummaryCard"));
    QWidget* cover = page->findChild<QWidget*>("NewsCover");
    QVERIFY(cover);
    // The cover's result is read from its "state" property, because a failed cover stays in the
    // widget tree and is merely hidden.
    QVERIFY(waitUntil([&] { return cover->property("state").toString() == "failed"; }));
    QVERIFY(!cover->isVisible());
    QVERIFY(!page->findChild<QWidget*>("NewsSourceCard"));
    QCOMPARE(page->findChild<QLabel*>("NewsDetailCategory")->text(), zr::tr("news_research"));
  }

  // A background reload while the user types keeps the field, its text and
  // the keyboard focus; new counts are written in place (no widget built).
  void reloadKeepsTheComposer() {
    QVERIFY(logIn(server, "tok-9", 3, "alice"));
    scriptBasics(article());
    auto page = open();
    // The pointer is kept to check later that the composer is still the very same widget after the
    // reloads.
    QPlainTextEdit* field = page->composer();
    // A widget has keyboard focus only while its window is active, so the window is activated
    // before the focus is set and awaited.
    page->activateWindow();
    field->setFocus();
    QVERIFY(waitUntil([&] { return field->hasFocus(); }, 2000));
    QTest::keyClicks(field, "half a thought");
    QTest::qWait(20);

    server.on("GET", "/api/interaction/state",
              Answer::json(QJsonObject{{"like_count", 6}, {"comment_count", 3}, {"liked_by_me", true}}));
    // Counting starts after the page has settled, so any widget counted was built by the state
    // refresh itself.
    WidgetBirths births;
    await(page->article()->refreshState());
    QCOMPARE(births.count(), 0);
    QCOMPARE(page->findChild<QLabel*>("NewsCommentsHeader")->text(), zr::tr("news_comment") + " 3");
    QCOMPARE(page->findChild<QPushButton*>("NewsLike")->text(), zr::tr("news_like") + " 6");
    QVERIFY(field->hasFocus());

    // A comment list reload (someone else commented) rebuilds the list only.
    server.on("GET", "/api/interaction/comments",
              Answer::json(QJsonObject{{"items", QJsonArray{comment(1, "user1", "c"), comment(2, "user2", "c"),
                                                            comment(3, "bob", "new")}},
                                       {"total", 3}}));
    await(page->article()->loadComments(true));
    QTest::qWait(20);
    QCOMPARE(page->findChildren<QWidget*>("NewsCommentTile").size(), 3);
    QCOMPARE(page->composer(), field);
    QVERIFY(field->hasFocus());
    QCOMPARE(field->toPlainText(), QString("half a thought"));
    // The cursor still stands at the end. Writing the same text back with setPlainText() would
    // move it to the start, which comparing the text alone would not notice.
    QCOMPARE(field->textCursor().position(), field->toPlainText().size());
  }

  // Like and favourite are painted icons in the state's colour (a colour
  // emoji ignores it); their names give the action, the count and the state.
  void barIconsFollowTheState() {
    QVERIFY(logIn(server, "tok-9", 3, "alice"));
    scriptBasics(article());
    server.on("POST", "/api/interaction/like", Answer::json(QJsonObject{{"liked", true}, {"like_count", 5}}));
    server.on("POST", "/api/interaction/favorite", Answer::json(QJsonObject{{"favorited", true}}));
    auto page = open();
    // The buttons are looked up once and read again after the state has changed, so they have to
    // be updated in place and not replaced.
    auto* like = qobject_cast<ZrIconButton*>(page->findChild<QPushButton*>("NewsLike"));
    auto* fav = qobject_cast<ZrIconButton*>(page->findChild<QPushButton*>("NewsFavorite"));
    QVERIFY(like && fav);
    // Counts the pixels that match a colour within a tolerance of 6, which allows for small
    // differences from painting. The widget is drawn over a fixed dark background, so the theme
    // behind it does not matter.
    auto count = [](QWidget* w, QRgb colour) {
      const QImage img = shot(w, QColor(0xFF191C22));
      int n = 0;
      for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) n += near(img.pixelColor(x, y), QColor::fromRgba(colour), 6);
      return n;
    };
    QCOMPARE(like->iconName(), QString("thumb"));
    QCOMPARE(like->accessibleName(), zr::tr("news_like") + ", 4");
    QVERIFY(!like->isChecked());
    // Before the like, no pixel may have the active colour and some must have the idle one;
    // afterwards more than 40 must have the active colour, too many for a few stray edge pixels.
    QCOMPARE(count(like, 0xFF82A4FF), 0);
    QVERIFY(count(like, 0xFF9EA0B2) > 0);

    // Both actions are awaited, so the icons are read after the server has answered and not in the
    // optimistic state.
    await(page->onLike());
    await(page->onFavorite());
    QCOMPARE(like->iconName(), QString("thumb_filled"));
    QCOMPARE(like->accessibleName(), zr::tr("a11y_liked") + ", 5");
    QVERIFY(like->isChecked());
    QVERIFY(count(like, 0xFF82A4FF) > 40);  // a filled thumb and the label
    QCOMPARE(fav->iconName(), QString("star_filled"));
    QVERIFY(fav->isChecked());
    QVERIFY(count(fav, 0xFFF2CA50) > 40);
    // The accessible state reads checked: a screen reader says "Liked, 5, pressed".
    QVERIFY(QAccessible::queryAccessibleInterface(like)->state().checked);
  }

  void loadFailure() {
    // Only the article's own route is scripted, and it fails, so the page never gets as far as
    // showing an article.
    server.on("GET", "/api/news/7", Answer::empty(500));
    NewsDetailPage page(7);
    // The page is never shown in this test, so the load has to start from the constructor and not
    // from a show event.
    QVERIFY(waitUntil([&] { return page.article()->error(); }));
    QTest::qWait(20);
    QCOMPARE(page.findChild<QLabel*>("NewsDetailErrorText")->text(), zr::tr("news_load_failed"));
    // The working answers replace the failing one before Retry is clicked, so the same page
    // recovers without being built again.
    scriptBasics(article());
    page.findChild<QPushButton*>("NewsDetailRetry")->click();
    QVERIFY(waitUntil([&] { return page.article()->article().has_value(); }));
  }

  // One row per language; its code also ends up in the picture's file name, so the rows do not
  // overwrite each other.
  void screenshots_data() {
    QTest::addColumn<QString>("lang");
    QTest::newRow("en") << "en";
    QTest::newRow("zh-CN") << "zh-CN";
    QTest::newRow("ja") << "ja";
  }
  void screenshots() {
    QFETCH(QString, lang);
    L10n::instance().setCode(lang);
    // The demo data takes the place of scriptBasics() here and has to be installed before the page
    // is built, as article 1000 comes from it.
    installDemoData(server);
    QVERIFY(logIn(server, "demo-session-token", 1, "demo"));
    auto page = std::make_unique<NewsDetailPage>(1000);
    page->resize(720, 1100);
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    QVERIFY(waitUntil([&] { return page->article()->article() && !page->article()->comments().isEmpty(); }));
    // Opens the replies of the first comment that has some, so they appear in the picture. The
    // loop ends right after the await, so it does not go on walking a list that loading the
    // replies may have changed.
    for (const ZrComment& c : page->article()->comments())
      if (c.replyCount > 0) {
        await(page->article()->toggleReplies(c));
        break;
      }
    // Sets a reply target only so that its line above the composer is in the picture as well.
    page->setReplyTo(page->article()->comments().first());
    QTest::qWait(300);
    QVERIFY(page->grab().save(shotPath("news_article_" + lang + ".png")));
    // Scrolls to half of the range, so the second picture shows the part of the page below the
    // first one's.
    page->scroll()->verticalScrollBar()->setValue(page->scroll()->verticalScrollBar()->maximum() / 2);
    QTest::qWait(100);
    QVERIFY(page->grab().save(shotPath("news_article_comments_" + lang + ".png")));
  }
};

QTEST_MAIN(TestNewsDetailPage)
#include "test_news_detail_page.moc"
