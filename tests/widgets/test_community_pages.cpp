// The community home, feed, post detail and composer against the stateful
// community of the local back-end, in en and zh-CN, with screenshots.
#include "core/l10n.h"
#include "core/tr.h"
#include "engine/method_channel.h"
#include "fake_backend.h"
#include "fake_community.h"
#include "fake_secure_store.h"
#include "frame/adaptive_shell.h"
#include "frame/desktop_shell.h"
#include "frame/routes.h"
#include "frame/screens_registry.h"
#include "frame/zerano_app.h"
#include "ui/zr_dialog.h"
#include "pages/community/community_home_page.h"
#include "pages/community/community_kit.h"
#include "pages/community/community_ui.h"
#include "pages/community/post_detail_page.h"
#include "screen_host.h"
#include "services/account/auth_store.h"
#include "session_fixture.h"
#include "test_util.h"
#include "testing/post_detail_page_testing.h"
#include "ui/bottom_sheet.h"
#include "ui/pull_refresh_list.h"
#include "ui/text_styles.h"
#include "ui/toast.h"
#include "ui/zr_avatar.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QApplication>
#include <QtTest>

#include <ctime>

using namespace zr;
using namespace zr::test;

namespace {

// Encodes a flat 320 by 200 image in memory. The same bytes are used as a feed image served by the
// fake community and as a file handed over by the fake picker, so a test can compare what was
// uploaded with what was picked, byte for byte.
QByteArray pngBytes(QColor color) {
  QImage image(320, 200, QImage::Format_RGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// Yields real JPEG data, beginning with the FF D8 FF marker that composerDeclaresWhatItUploads
// checks for. Paired with a name ending in ".png", it shows whether the upload type follows the
// bytes or the name.
QByteArray jpegBytes() {
  QImage image(64, 48, QImage::Format_RGB32);
  image.fill(Qt::darkBlue);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG", 85);
  return bytes;
}

// One pixel each; Qt writes neither format.
QByteArray gifBytes() {
  return QByteArray::fromBase64("R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7");
}
QByteArray webpBytes() { return QByteArray::fromBase64("UklGRhoAAABXRUJQVlA4TA0AAAAvAAAAEAcQERGIiP4HAA=="); }

QString labelText(QWidget* root, const QString& name) {
  auto* l = root->findChild<QLabel*>(name);
  return l ? l->text() : QStringLiteral("<none>");
}

// Every widget under `root`, watched: a rebuild deletes some of them.
QList<QPointer<QWidget>> watchTree(QWidget* root) {
  // A QPointer turns null when its widget is destroyed, so treeChanges can count the deleted ones
  // later without touching freed memory. `root` itself is not in the list, as findChildren returns
  // descendants.
  QList<QPointer<QWidget>> out;
  for (QWidget* w : root->findChildren<QWidget*>()) out << w;
  return out;
}

// Widgets made or deleted under `root` since `before` was taken.
int treeChanges(QWidget* root, const QList<QPointer<QWidget>>& before) {
  // A widget dropped with deleteLater() still exists until its DeferredDelete event is delivered.
  // Without this flush it would be counted as surviving, and a rebuild could go unnoticed.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  int deleted = 0;
  for (const QPointer<QWidget>& w : before)
    if (!w) ++deleted;
  // Widgets there now, less the survivors, are the new ones. With 10 before, 2 deleted and 11 now,
  // 8 survived, 3 were made and the result is 5. The two numbers are added, not netted, so a
  // widget replaced by an equal one counts as 2 and not as 0.
  const int made = int(root->findChildren<QWidget*>().size()) - (int(before.size()) - deleted);
  return made + deleted;
}

// The feed requests in the order received, each with its query string. Comparing the whole list
// catches a repeated or surplus load as well as a missing one.
QStringList feedPaths(FakeBackend& server) {
  QStringList paths;
  for (const RecordedRequest& r : server.requests("GET", "/api/community/feed")) paths << QString::fromUtf8(r.path);
  return paths;
}

// tzset() makes the C library read TZ again after the variable changes. The setting holds for the
// whole process, which is why cleanup() puts a fixed zone back after each test.
void setTz(const QByteArray& tz) {
  qputenv("TZ", tz);
  tzset();
}

}  // namespace

// One server, secure store and file directory serve the whole run, while fresh() gives a test its
// own community state and an empty request log. A test then seeds posts or overrides answers,
// opens a page in a ScreenHost, drives it with taps, and checks both the widgets and the recorded
// requests. The seeding has to come before the page opens, since the page loads at once. Each
// ScreenHost is local to its test, so its pages are gone before the next fresh() replaces the
// community.
class TestCommunityPages : public QObject {
  Q_OBJECT

  FakeBackend server;
  FakeSecureStore secure;
  std::unique_ptr<TempDataDir> data;
  // Replaced by each fresh(). Tests write to its state to set up a case, such as the unread count,
  // and read it back to see what arrived, such as uploaded bytes by asset id.
  std::unique_ptr<FakeCommunity> community;
  QTemporaryDir files;

  // Resets the server and brings the session to the wanted state. An existing login is kept from
  // one test to the next, so the login is done just when no token is held, and the logout just
  // when one is. The answers for logout and push are set first because either step may call them.
  void fresh(bool loggedIn = true) {
    server.reset();
    server.on("POST", "/api/auth/logout", Answer::json(QJsonObject{}));
    server.onPrefix("POST", "/api/push", [](const RecordedRequest&) { return Answer::json(QJsonObject{}); });
    server.onPrefix("DELETE", "/api/push", [](const RecordedRequest&) { return Answer::json(QJsonObject{}); });
    if (loggedIn && !AuthStore::instance().token()) QVERIFY(logIn(server, "tok-cm", 1));
    if (!loggedIn && AuthStore::instance().token()) logOut(server);
    // Built after the server's reset, so what it sets up there isn't wiped. The log is cleared
    // last, which keeps login and logout traffic out of the tests' request checks;
    // loggedOutShowsPrompt relies on that when it expects no request at all.
    community = std::make_unique<FakeCommunity>(server);
    server.clearRequests();
  }

  // Pushes the home and waits until it has tabs and none of the started ones is loading. It suits
  // a logged-in session: logged out, the page has no tabs and the wait would run to its limit, so
  // loggedOutShowsPrompt pushes the page itself. The short wait at the end lets layout and other
  // queued events run before widgets are checked.
  CommunityHomePage* openHome(ScreenHost& host, bool embedded = true) {
    auto* home = host.push(new CommunityHomePage(embedded));
    // Only the tabs shown so far load.
    waitUntil([&] {
      for (CommunityFeedTab* t : home->tabs())
        if (t->started() && t->loading()) return false;
      return !home->tabs().isEmpty();
    });
    QTest::qWait(30);
    return home;
  }

  // Waits for the end of loading, whether it succeeded or failed, so the error test can use it
  // too. A caller that needs the post must check page->post() itself.
  PostDetailPage* openDetail(ScreenHost& host, qint64 id) {
    auto* page = host.push(new PostDetailPage(id));
    waitUntil([&] { return !page->loading(); });
    QTest::qWait(20);
    return page;
  }

  // Adds a post with usable defaults and returns its id, which tests use to build request paths.
  qint64 seedPost(const QJsonObject& extra = {}) {
    QJsonObject p{{"author", QJsonObject{{"id", 21}, {"alias", "Mika"}}},
                  {"author_id", 21},
                  {"body", "Hello"},
                  {"like_count", 3}};
    // insert() replaces a default of the same key, so {"author", Null} yields a post whose author
    // is present but null, not one that falls back to Mika.
    for (auto it = extra.begin(); it != extra.end(); ++it) p.insert(it.key(), it.value());
    return community->addPost(p);
  }

  // The file is flushed and closed when `f` goes out of scope on return, so its content is
  // complete by the time the composer reads it.
  QString pickedFile(const QString& name, const QByteArray& bytes) {
    const QString path = files.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
  }

  // Stands in for the system's file picker by handling its method channel; the latest call decides
  // the answer. `temporary` tells the composer whether the file is a copy it should delete after
  // reading. The values are captured by copy because the handler runs long after this function has
  // returned.
  void pickerAnswers(const QString& path, const QString& name, bool temporary = false) {
    MethodChannel("zr/file_selector").setMethodCallHandler(
        [path, name, temporary](const MethodCall& call, MethodResult result) {
          // Checks the request as well as answering it: a gallery pick limited to 1600 wide at
          // quality 85. With other arguments the page gets an error and no file, so the test fails
          // at its preview or upload step.
          const QVariantMap args = call.arguments.toMap();
          if (call.method != "pickImage" || args.value("maxWidth").toInt() != 1600 ||
              args.value("quality").toInt() != 85 || args.value("source").toString() != "gallery")
            return result.error("bad_args", "unexpected call");
          result.success(QVariantMap{{"path", path}, {"name", name}, {"temporary", temporary}});
        });
  }

 private slots:
  // The data directory and secure store are in place before a test touches the login, and the
  // server is started before its base URL is put in the environment. Registering the screens lets
  // pages be opened by route name.
  void initTestCase() {
    data = std::make_unique<TempDataDir>();
    secure.install();
    QVERIFY(server.start());
    qputenv("ZR_BACKEND_URL", server.baseUrl().toUtf8());
    registerScreens();
  }
  // Runs before every data row, so a language set by one test doesn't leak into the next. Tests in
  // another language set it themselves before opening a page.
  void init() { L10n::instance().setCode("en"); }
  void cleanup() { setTz("Asia/Tokyo"); }

  // Two languages by three counts give six rows. 0 checks the hidden badge; 2048 checks that a
  // large number is neither shortened nor given a thousands separator.
  void badge_data() {
    QTest::addColumn<QString>("lang");
    QTest::addColumn<int>("unread");
    for (const char* lang : {"en", "zh-CN"})
      for (int n : {0, 7, 2048}) QTest::addRow("%s %d", lang, n) << QString(lang) << n;
  }
  // The unread count comes from the notifications list asked for with limit=1, apart from the
  // feed's own requests. The test pins that exact path, then checks that the badge is hidden at 0
  // and shows the plain number otherwise.
  void badge() {
    QFETCH(QString, lang);
    QFETCH(int, unread);
    L10n::instance().setCode(lang);
    fresh();
    community->state().unread = unread;
    ScreenHost host;
    auto* home = openHome(host);
    QVERIFY(waitUntil([&] { return !server.requests("GET", "/api/community/notifications").isEmpty(); }));
    QTest::qWait(50);
    QCOMPARE(QString::fromUtf8(server.requests("GET", "/api/community/notifications")[0].path),
             QString("/api/community/notifications?limit=1"));
    QCOMPARE(home->badge()->isVisible(), unread > 0);
    if (unread > 0) QCOMPARE(home->badge()->text(), QString::number(unread));
    QCOMPARE(home->tabBar()->tabText(0), zr::tr("cm_tab_recommended"));
    // openHome embeds the page by default, and an embedded home has no back button.
    // loggedOutShowsPrompt checks the opposite with a pushed one.
    QVERIFY(!home->findChild<QWidget*>("backButton"));
  }

  // Opening the home loads the shown tab only; another tab loads when it is
  // first shown, and a tab shown again keeps its list.
  void feedTabsLoadWhenShown() {
    fresh();
    seedPost();
    ScreenHost host;
    auto* home = openHome(host);
    // An unwanted request has no event to wait for, so the test gives it 100 ms to turn up before
    // comparing the list.
    QTest::qWait(100);
    QCOMPARE(feedPaths(server), QStringList{"/api/community/feed?tab=recommended&limit=20"});
    QCOMPARE(home->tabs()[0]->cards().size(), 1);
    QVERIFY(!home->tabs()[2]->started());
    home->tabBar()->setCurrentIndex(2);
    QVERIFY(waitUntil([&] { return !home->tabs()[2]->loading(); }));
    // Going back to the first tab must add no request: the expected list still has two entries,
    // one for each tab shown, and not a third for a reload.
    home->tabBar()->setCurrentIndex(0);
    QTest::qWait(100);
    QCOMPARE(feedPaths(server), QStringList({"/api/community/feed?tab=recommended&limit=20",
                                             "/api/community/feed?tab=latest&limit=20"}));
  }

  // The count shows in full and the badge lies wholly in view, however wide
  // it is (it used to be cut at the bell's 36-pixel edge: 150 read "15").
  void badgeInFull_data() {
    QTest::addColumn<QString>("lang");
    QTest::addColumn<int>("unread");
    for (int n : {9, 99, 150, 12345}) QTest::addRow("en %d", n) << QString("en") << n;
    QTest::newRow("zh-CN 150") << QString("zh-CN") << 150;
  }
  void badgeInFull() {
    QFETCH(QString, lang);
    QFETCH(int, unread);
    L10n::instance().setCode(lang);
    fresh();
    community->state().unread = unread;
    ScreenHost host;
    auto* home = openHome(host);
    // Waits for the page's own count, not for the request to reach the server, because the label
    // can't change until the answer has been handled.
    QVERIFY(waitUntil([&] { return home->unread() == unread; }));
    QTest::qWait(50);
    QLabel* badge = home->badge();
    QVERIFY(badge->isVisible());
    QCOMPARE(badge->text(), QString::number(unread));
    // The text is measured in the badge's own font and compared with the contents rectangle, which
    // leaves out margins and frame. A wide enough widget with too much margin would still fail
    // here.
    const QFontMetrics fm = badge->fontMetrics();
    // The text fits the badge...
    QVERIFY2(badge->contentsRect().width() >= fm.horizontalAdvance(badge->text()),
             qPrintable(QString("badge %1 wide for text %2").arg(badge->contentsRect().width()).arg(fm.horizontalAdvance(badge->text()))));
    QVERIFY(badge->contentsRect().height() >= fm.height());
    // ...and nothing above the badge cuts it.
    QCOMPARE(badge->visibleRegion().boundingRect(), badge->rect());
    QVERIFY(QRect(QPoint(0, 0), home->size()).contains(QRect(badge->mapTo(home, QPoint(0, 0)), badge->size())));
    // It sits at the bell's upper right.
    const QRect bell(home->bell()->mapTo(home, QPoint(0, 0)), home->bell()->size());
    // Bell and badge are both mapped into the page's coordinates, since their own positions are
    // relative to their parents. The badge must start at least 16 pixels in from the bell's left
    // edge and have its top in the bell's upper half.
    const QRect shown(badge->mapTo(home, QPoint(0, 0)), badge->size());
    QVERIFY(shown.left() >= bell.left() + 16);
    QVERIFY(shown.top() >= bell.top() && shown.top() < bell.center().y());
    // Both 150 rows take a picture, with the language in the file name; "zh-CN" becomes "zh_CN".
    if (unread == 150)
      host.screenshot(QString("community_bell_150_%1").arg(QString(lang).replace('-', '_')));
  }

  // A card shows at most six lines of its body, the sixth ending in "…",
  // whole lines only (no line cut by a maximum height).
  void cardBodySixLines_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("cut");
    QStringList ten;
    for (int i = 1; i <= 10; ++i) ten << QString("line %1").arg(i);
    QTest::newRow("ten short lines") << ten.join('\n') << 6 << true;
    // Long enough to need more than six lines on a card as wide as the 1280-pixel window (about 12).
    QTest::newRow("one long paragraph") << QString("Funding flipped neutral overnight and open interest rebuilt. ").repeated(40) << 6 << true;
    QTest::newRow("two lines") << QString("Watching 66.2k.\nStops below 63k.") << 2 << false;
    // The boundary case: exactly six lines fit, so nothing is cut and no "…" may be added.
    QTest::newRow("six lines exactly") << ten.mid(0, 6).join('\n') << 6 << false;
  }
  void cardBodySixLines() {
    QFETCH(QString, body);
    QFETCH(int, lines);
    QFETCH(bool, cut);
    fresh();
    seedPost({{"body", body}});
    ScreenHost host;
    auto* home = openHome(host);
    // value(0) returns null for an empty list, so a feed that failed to load ends in a failed
    // check here and not in an out-of-range access.
    CommunityPostCard* card = home->tabs()[0]->cards().value(0);
    QVERIFY(card);
    CmClampText* text = card->body();
    const QStringList shown = text->shownLines();
    QCOMPARE(shown.size(), lines);
    QCOMPARE(text->isCut(), cut);
    QCOMPARE(shown.last().endsWith(QString::fromUtf8("…")), cut);
    // Stops before the last line, as that one alone may carry the ellipsis.
    for (int i = 0; i + 1 < shown.size(); ++i) QVERIFY(!shown[i].endsWith(QString::fromUtf8("…")));
    // Every shown line fits the width, and the widget is as tall as its lines.
    const QFontMetricsF fm(ZrText::sans({.height = 1.4, .size = 14}).font());
    // Text advances are fractional while widget widths are whole pixels, hence the half pixel of
    // tolerance.
    for (const QString& l : shown) QVERIFY(fm.horizontalAdvance(l) <= text->width() + 0.5);
    QVERIFY(text->height() >= text->heightForWidth(text->width()));
    QVERIFY(text->geometry().bottom() < card->likeButton()->mapTo(card, QPoint(0, 0)).y());
  }

  // Without a login the home shows a prompt in place of its tabs and asks the server for nothing.
  // The compose button then leads to another screen, and even after that no community request may
  // have been sent.
  void loggedOutShowsPrompt() {
    fresh(false);
    ScreenHost host;
    auto* home = host.push(new CommunityHomePage(false));
    QTest::qWait(100);
    QVERIFY(home->findChild<QWidget*>("loginPrompt")->isVisible());
    QVERIFY(home->tabs().isEmpty());
    QVERIFY(home->findChild<QWidget*>("backButton"));
    QVERIFY(server.requests().isEmpty());
    tap(home->composeButton());
    QVERIFY(waitUntil([&] { return host.app->topScreen() && host.app->topScreen() != home; }));
    for (const RecordedRequest& r : server.requests()) QVERIFY(!r.path.startsWith("/api/community"));
  }

  void bellReloadsUnreadWhenClosed() {
    fresh();
    community->state().unread = 2;
    ScreenHost host;
    auto* home = openHome(host);
    QVERIFY(waitUntil([&] { return home->unread() == 2; }));
    // The server's count changes from 2 to 5 without the page being told, so the badge can reach 5
    // only by asking again. The steps below show when that happens: not after closing the search,
    // not on opening the notifications, but on closing them.
    community->state().unread = 5;
    tap(home->findChild<QWidget*>("action_CommunitySearchPage"));
    QTest::qWait(50);
    host.app->pop(host.app->topScreen());
    QTest::qWait(100);
    // Badge requests only (the notifications screen asks for its own list).
    auto badgeRequests = [&] {
      int n = 0;
      // The badge's request is told apart by its ending, limit=1.
      for (const RecordedRequest& r : server.requests("GET", "/api/community/notifications"))
        if (r.path.endsWith("limit=1")) ++n;
      return n;
    };
    // Still the single request from opening the home: a visit to the search screen didn't cause
    // another.
    QCOMPARE(badgeRequests(), 1);
    tap(home->findChild<QWidget*>("action_CommunityNotificationsPage"));
    QTest::qWait(50);
    QCOMPARE(badgeRequests(), 1);
    host.app->pop(host.app->topScreen());
    QVERIFY(waitUntil([&] { return home->unread() == 5; }));
    QCOMPARE(home->badge()->text(), QString("5"));
  }

  // The four posts check the fallbacks of a card. A null author is shown by its id, and an empty
  // title gets no label. An image appears just when the first media entry is an object with a
  // usable url: an empty url first hides the good one after it, and a bare string isn't accepted.
  void cards() {
    fresh();
    const QString img = community->addImage(pngBytes(Qt::darkCyan));
    seedPost({{"body", "no author"}, {"author", QJsonValue::Null}, {"author_id", 42}, {"title", ""}});
    seedPost({{"body", "later media"}, {"media", QJsonArray{QJsonObject{{"url", ""}}, QJsonObject{{"url", img}}}}});
    seedPost({{"body", "first media"}, {"title", "Chart"}, {"media", QJsonArray{QJsonObject{{"type", "image"}, {"url", img}}}}});
    seedPost({{"body", "string media"}, {"media", QJsonArray{img}}});
    ScreenHost host;
    auto* home = openHome(host);
    const QList<CommunityPostCard*> cards = home->tabs()[0]->cards();
    QCOMPARE(cards.size(), 4);
    // The language is English here, yet the fallback name is this fixed Chinese text, so the test
    // compares with a literal and not with a translation.
    QCOMPARE(labelText(cards[0], "cardAuthor"), QString::fromUtf8("用户 #42"));
    QVERIFY(!cards[0]->findChild<QLabel*>("cardTitle"));
    QVERIFY(!cards[0]->showsImage());
    QVERIFY(!cards[1]->showsImage());
    QVERIFY(cards[2]->showsImage());
    QCOMPARE(labelText(cards[2], "cardTitle"), QString("Chart"));
    QVERIFY(!cards[3]->showsImage());
  }

  // A horizontal swipe over the feed moves one tab per gesture; vertical
  // scrolling stays with the list; the ends stay put.
  void swipeBetweenTabs() {
    fresh();
    ScreenHost host;
    auto* home = openHome(host);
    QCOMPARE(home->tabBar()->currentIndex(), 0);
    // Sends a wheel event whose distance is in the angle delta, with the pixel delta left empty.
    // sendEvent() delivers it before returning, so the tab index can be checked on the next line.
    auto swipe = [&](int dx, int dy, Qt::ScrollPhase phase = Qt::NoScrollPhase) {
      // Where a list's unused horizontal scrolling arrives: the tabs' view.
      QWidget* target = home->tabs()[0]->parentWidget();
      const QPointF at(target->width() / 2.0, target->height() / 2.0);
      QWheelEvent e(at, target->mapToGlobal(at), QPoint(), QPoint(dx, dy), Qt::NoButton, Qt::NoModifier,
                    phase, false);
      QApplication::sendEvent(target, &e);
    };
    swipe(-80, 0);
    QCOMPARE(home->tabBar()->currentIndex(), 0);  // not far enough yet
    // Distances within a gesture add up: 80 is too short, 80 + 80 = 160 is enough. A negative
    // delta moves to the next tab, a positive one to the previous.
    swipe(-80, 0);
    QCOMPARE(home->tabBar()->currentIndex(), 1);
    swipe(-400, 0);  // the same gesture: one tab only
    QCOMPARE(home->tabBar()->currentIndex(), 1);
    // These events carry no phase, so a pause is what separates one gesture from the next. Without
    // it the following swipe would still belong to the gesture that has already moved a tab.
    QTest::qWait(400);
    swipe(-200, 0);
    QCOMPARE(home->tabBar()->currentIndex(), 2);
    QTest::qWait(400);
    swipe(0, -300);  // vertical: the list's
    QCOMPARE(home->tabBar()->currentIndex(), 2);
    // This swipe announces itself with a begin phase and needs no pause after the vertical scroll
    // before it.
    swipe(200, 0, Qt::ScrollBegin);
    QCOMPARE(home->tabBar()->currentIndex(), 1);
    QTest::qWait(400);
    swipe(200, 0);
    QCOMPARE(home->tabBar()->currentIndex(), 0);
    QTest::qWait(400);
    // Already at the first tab, so a further swipe back neither wraps round to the last tab nor
    // leaves the range.
    swipe(200, 0);
    QCOMPARE(home->tabBar()->currentIndex(), 0);
  }

  // The post starts with 9 likes and the stubbed reply says liked but gives no count. The card
  // then shows 0, not 10, which proves that it takes the count from the reply and doesn't add one
  // itself.
  void likeAndBookmarkFromReply() {
    fresh();
    const qint64 id = seedPost({{"like_count", 9}});
    server.on("POST", QString("/api/community/posts/%1/like").arg(id), Answer::json(QJsonObject{{"liked", true}}));
    ScreenHost host;
    auto* home = openHome(host);
    CommunityPostCard* card = home->tabs()[0]->cards().value(0);
    QVERIFY(card);
    QCOMPARE(card->likeButton()->text(), QString("9"));
    tap(card->likeButton());
    QVERIFY(waitUntil([&] { return card->likeButton()->text() == "0"; }));
    QCOMPARE(card->likeButton()->glyph(), QString("heart_filled"));
    tap(card->bookmarkButton());
    QVERIFY(waitUntil([&] { return card->bookmarkButton()->glyph() == "bookmark_filled"; }));
    QCOMPARE(card->bookmarkButton()->glyphColor(), QColor::fromRgba(kCmGold));
    // A failing toggle changes nothing.
    server.on("POST", QString("/api/community/posts/%1/bookmark").arg(id), Answer::empty(500));
    tap(card->bookmarkButton());
    // Nothing is expected to change, so there is no condition to wait for; the delay gives the
    // failed reply time to arrive.
    QTest::qWait(200);
    QCOMPARE(card->bookmarkButton()->glyph(), QString("bookmark_filled"));
  }

  void feedErrorAndRetry_data() {
    QTest::addColumn<QString>("lang");
    QTest::addColumn<bool>("timeout");
    QTest::newRow("en api") << "en" << false;
    QTest::newRow("zh-CN api") << "zh-CN" << false;
    QTest::newRow("en timeout") << "en" << true;
  }
  // Runs the same failure and retry in two forms: a 503 whose detail text is shown as sent, and a
  // server that stays silent, which yields the translated network message. Only the first tab is
  // involved, so the override is set on its exact path and query.
  void feedErrorAndRetry() {
    QFETCH(QString, lang);
    QFETCH(bool, timeout);
    L10n::instance().setCode(lang);
    fresh();
    seedPost();
    const QString path = "/api/community/feed?tab=recommended&limit=20";
    if (timeout) {
      // The request is received but not answered, so loading ends when the client gives up. The
      // wait below is raised to 15 seconds to outlast that.
      Answer silent;
      silent.noAnswer = true;
      server.on("GET", path, silent);
    } else {
      server.on("GET", path, Answer::json(QJsonObject{{"detail", "Feed under maintenance"}}, 503));
    }
    ScreenHost host;
    auto* home = host.push(new CommunityHomePage(true));
    CommunityFeedTab* tab = home->tabs()[0];
    QVERIFY(waitUntil([&] { return !tab->loading(); }, 15000));
    QTest::qWait(20);
    const QString expected = timeout ? zr::tr("net_error_retry") : QString("Feed under maintenance");
    QCOMPARE(labelText(tab, "feedError"), expected);
    auto* retry = tab->findChild<QPushButton*>("feedRetry");
    QVERIFY(retry->isVisible());
    QCOMPARE(retry->text(), zr::tr("common_retry"));
    host.screenshot(QString("community_feed_error_%1").arg(QTest::currentDataTag()).replace(' ', '_'));
    // Replaces the failing answer on the same path, so the retry finds the seeded post. A reply
    // without an error must clear the old one as well as fill the list.
    server.on("GET", path, Answer::json(QJsonObject{{"items", QJsonArray{community->state().posts[0]}}}));
    tap(retry);
    QVERIFY(waitUntil([&] { return !tab->loading() && !tab->error(); }));
    QTest::qWait(20);
    QCOMPARE(tab->cards().size(), 1);
  }

  // A reply with no "items" at all counts as an empty feed and shows the empty text, not the error
  // with its retry button.
  void emptyFeed() {
    fresh();
    server.on("GET", "/api/community/feed", Answer::json(QJsonObject{}));
    ScreenHost host;
    auto* home = openHome(host);
    QCOMPARE(labelText(home->tabs()[0], "feedEmptyText"), zr::tr("cm_empty"));
  }

  void detailTime_data() {
    QTest::addColumn<QByteArray>("tz");
    QTest::addColumn<QString>("createdAt");
    QTest::addColumn<QString>("shown");
    // A timestamp without a zone is shown as written, so 01:05 stays 01:05 in both Tokyo and New
    // York.
    for (const char* tz : {"Asia/Tokyo", "America/New_York"})
      QTest::addRow("no zone %s", tz) << QByteArray(tz) << "2026-03-07T01:05:00" << "3-07 01:05";
    // With a zone the time is converted to local time: 00:05 UTC is 09:05 the same day in Tokyo,
    // nine hours ahead. In New York, five hours behind on that date, it is 19:05 the day before,
    // so the shown day changes too.
    QTest::newRow("utc tokyo") << QByteArray("Asia/Tokyo") << "2026-03-07T00:05:00Z" << "3-07 09:05";
    QTest::newRow("utc new york") << QByteArray("America/New_York") << "2026-03-07T00:05:00Z" << "3-06 19:05";
    // 23:30 at +01:00 is 22:30 UTC, and nine hours later it is 07:30 on the 21st. The row also
    // covers fractional seconds, which are accepted and not shown.
    QTest::newRow("offset tokyo") << QByteArray("Asia/Tokyo") << "2026-11-20T23:30:15.250+01:00" << "11-21 07:30";
    QTest::newRow("blank separator") << QByteArray("Asia/Tokyo") << "2026-03-07 01:05:00" << "3-07 01:05";
    // Text that can't be read as a time gives an empty string, the same as a missing value, so the
    // page shows no time instead of a wrong one.
    QTest::newRow("garbage") << QByteArray("Asia/Tokyo") << "yesterday" << "";
    QTest::newRow("missing") << QByteArray("Asia/Tokyo") << QString() << "";
  }
  void detailTime() {
    QFETCH(QByteArray, tz);
    QFETCH(QString, createdAt);
    QFETCH(QString, shown);
    setTz(tz);
    // A null QString put into a QJsonValue would become an empty JSON string. Passing a default
    // QJsonValue makes the "missing" row a real JSON null.
    const QJsonValue v = createdAt.isNull() ? QJsonValue() : QJsonValue(createdAt);
    QCOMPARE(PostDetailPage::Testing::time(v), shown);
  }

  void detailShowsPostAndComments() {
    L10n::instance().setCode("zh-CN");
    fresh();
    // The alias starts with an emoji plus a skin tone, two code points that read as one character.
    // The avatar's letter must be the pair, as taking a single code unit or code point would break
    // it.
    const qint64 id = seedPost({{"author", QJsonObject{{"id", 21}, {"alias", QString::fromUtf8("👍🏽ok")}, {"avatar_url", "/a.png"}}},
                                {"title", "Levels"},
                                {"created_at", "2026-03-07T01:05:00"}});
    // The first comment has no author name, so its row falls back to the generic name and its
    // avatar to "?". The second has a name starting with "é", whose avatar letter is shown in
    // upper case.
    community->addComment(id, QString(), "anonymous");
    community->addComment(id, QString::fromUtf8("éclair"), "first");
    ScreenHost host;
    auto* page = openDetail(host, id);
    QVERIFY(page->post());
    QCOMPARE(labelText(page, "detailTitle"), QString("Levels"));
    QCOMPARE(labelText(page, "detailTime"), QString("3-07 01:05"));
    auto* authorAvatar = page->findChild<QWidget*>("authorRow")->findChild<ZrAvatar*>();
    QCOMPARE(authorAvatar->fullUrl(), QString());  // a path is not resolved
    QCOMPARE(authorAvatar->shownLetter(), QString::fromUtf8("👍🏽"));
    const QList<QWidget*> rows = page->findChildren<QWidget*>("commentRow");
    QCOMPARE(rows.size(), 2);
    QCOMPARE(labelText(rows[0], "commentAuthor"), QString::fromUtf8("用户"));
    QCOMPARE(rows[0]->findChild<ZrAvatar*>()->shownLetter(), QString("?"));
    QCOMPARE(rows[1]->findChild<ZrAvatar*>()->shownLetter(), QString::fromUtf8("É"));
    QVERIFY(page->findChild<QWidget*>("reportButton")->isVisible());
    QVERIFY(page->findChild<QWidget*>("commentComposer")->isVisible());
    host.screenshot("community_post_detail");
  }

  // The post itself loads, but a failure of the comments fails the whole page: no post is kept,
  // the server's detail is shown, and the actions that need a post are hidden along with the
  // composer.
  void detailFailsWhenCommentsFail() {
    fresh();
    const qint64 id = seedPost();
    server.on("GET", QString("/api/community/posts/%1/comments").arg(id),
              Answer::json(QJsonObject{{"detail", "comments unavailable"}}, 500));
    ScreenHost host;
    auto* page = openDetail(host, id);
    QVERIFY(!page->post());
    QCOMPARE(labelText(page, "detailError"), QString("comments unavailable"));
    QVERIFY(!page->findChild<QWidget*>("reportButton")->isVisible());
    QVERIFY(!page->findChild<QWidget*>("bookmarkButton")->isVisible());
    QVERIFY(!page->findChild<QWidget*>("commentComposer")->isVisible());
  }

  void sendComment() {
    fresh();
    const qint64 id = seedPost();
    // Without the field the count has to start from 0, so one accepted comment makes it 1.
    community->state().post(id)->remove("comment_count");
    ScreenHost host;
    auto* page = openDetail(host, id);
    auto* send = page->findChild<QAbstractButton*>("sendButton");
    // Blank input counts as empty, and tapping send makes no request.
    page->input()->setText("   ");
    tap(send);
    QTest::qWait(100);
    QVERIFY(server.requests("POST", QString("/api/community/posts/%1/comments").arg(id)).isEmpty());
    // Enter does not send.
    page->input()->setText("  nice call ");
    QTest::keyClick(page->input(), Qt::Key_Return);
    QTest::qWait(100);
    QVERIFY(server.requests("POST", QString("/api/community/posts/%1/comments").arg(id)).isEmpty());
    tap(send);
    QVERIFY(waitUntil([&] { return !page->sending() && page->comments().size() == 1; }));
    // The exact body shows that surrounding blanks are trimmed before sending, and that the text
    // is the sole field.
    QCOMPARE(server.requests("POST", QString("/api/community/posts/%1/comments").arg(id))[0].body,
             QByteArray(R"({"content":"nice call"})"));
    QCOMPARE(page->post()->value("comment_count").toInteger(), 1);
    QCOMPARE(page->input()->text(), QString());
    // Accepted, but the reload fails: it still counts, and the failure shows.
    server.on("GET", QString("/api/community/posts/%1/comments").arg(id),
              Answer::json(QJsonObject{{"detail", "reload failed"}}, 500));
    page->input()->setText("second");
    tap(send);
    QVERIFY(waitUntil([&] { return host.notice() == "reload failed"; }));
    // The notice may appear while the send is still finishing, so the test waits for both before
    // looking at the count and the input.
    QVERIFY(waitUntil([&] { return !page->sending(); }));
    QCOMPARE(page->post()->value("comment_count").toInteger(), 2);
    QCOMPARE(page->input()->text(), QString());
    QCOMPARE(host.noticeColor(), QColor::fromRgba(kCmSubmissionBg));
    // Refused: the text stays.
    host.clearNotice();
    // From here a post is refused with 403. The count stays at 2 and the input keeps "third",
    // unlike the case above, where the comment was accepted and the input cleared.
    server.on("POST", QString("/api/community/posts/%1/comments").arg(id),
              Answer::json(QJsonObject{{"detail", "muted"}}, 403));
    page->input()->setText("third");
    tap(send);
    QVERIFY(waitUntil([&] { return host.notice() == "muted"; }));
    QCOMPARE(page->input()->text(), QString("third"));
    QCOMPARE(page->post()->value("comment_count").toInteger(), 2);
  }

  // Liking the last of 60 comments, liking the post and a comment's new
  // count keep the view where it was and make or delete no widget.
  void detailKeepsItsPlace() {
    fresh();
    const qint64 id = seedPost({{"title", "Levels"}});
    QList<qint64> commentIds;
    for (int i = 0; i < 60; ++i) commentIds << community->addComment(id, QString("user%1").arg(i), QString("comment %1").arg(i));
    ScreenHost host;
    auto* page = openDetail(host, id);
    QScrollBar* bar = page->scrollArea()->verticalScrollBar();
    // The column grows over several layout passes after the load.
    QTRY_VERIFY(bar->maximum() > 1000);
    bar->setValue(bar->maximum());
    QTest::qWait(50);
    // Taken after the view has settled at the bottom, as is the list of widgets. Anything changed
    // by the likes below then shows as a moved position or a count other than 0.
    const int position = bar->value();
    const auto before = watchTree(page);
    QList<QWidget*> rows = page->findChildren<QWidget*>("commentRow");
    QCOMPARE(rows.size(), 60);
    // The pointer is used again after the tap, which works because the row is updated in place; a
    // page that rebuilt its rows would delete this button.
    auto* lastLike = rows.last()->findChild<CmGlyphButton*>("commentLike");
    QCOMPARE(lastLike->text(), QString("0"));
    tap(lastLike);
    QVERIFY(waitUntil([&] { return lastLike->text() == "1"; }));
    QCOMPARE(lastLike->glyph(), QString("heart_filled"));
    QCOMPARE(bar->value(), position);
    // The post's like goes through the testing hook, not through a tap, and what it returns is
    // held until the test ends. The button's glyph is checked at the end to show that the visible
    // state followed.
    auto t = PostDetailPage::Testing::toggleLike(*page);
    QVERIFY(waitUntil([&] { return page->post()->value("liked").toBool(); }));
    QTest::qWait(50);
    QCOMPARE(bar->value(), position);
    // Covers the whole page since the list was taken: both likes together made and deleted no
    // widget.
    QCOMPARE(treeChanges(page, before), 0);
    QCOMPARE(page->findChild<CmGlyphButton*>("detailLike")->glyph(), QString("heart_filled"));
  }

  // A new own comment at the end of a long list is scrolled into view; the
  // rows already there stay.
  void ownCommentScrolledIntoView() {
    fresh();
    const qint64 id = seedPost();
    for (int i = 0; i < 60; ++i) community->addComment(id, QString("user%1").arg(i), QString("comment %1").arg(i));
    ScreenHost host;
    auto* page = openDetail(host, id);
    QScrollArea* scroll = page->scrollArea();
    QCOMPARE(scroll->verticalScrollBar()->value(), 0);
    // Holds the rows as QPointers, so a row deleted and recreated with the same text would still
    // be noticed at the end.
    const QList<QPointer<QWidget>> rowsBefore = [&] {
      QList<QPointer<QWidget>> out;
      for (QWidget* w : page->findChildren<QWidget*>("commentRow")) out << w;
      return out;
    }();
    page->input()->setText("mine, at the end");
    tap(page->findChild<QAbstractButton*>("sendButton"));
    QVERIFY(waitUntil([&] { return !page->sending() && page->comments().size() == 61; }));
    QWidget* mine = nullptr;
    // The row is found by its text, then its rectangle is compared with the viewport on every try.
    // Layout and scrolling follow the reload in later events, so a single look right after sending
    // could come too early.
    QVERIFY(waitUntil([&] {
      for (QWidget* row : page->findChildren<QWidget*>("commentRow"))
        if (labelText(row, "commentContent") == "mine, at the end") mine = row;
      if (!mine) return false;
      const QRect inView(mine->mapTo(scroll->viewport(), QPoint(0, 0)), mine->size());
      return scroll->viewport()->rect().contains(inView);
    }));
    for (const QPointer<QWidget>& row : rowsBefore) QVERIFY(row);
    QCOMPARE(page->findChildren<QWidget*>("commentRow").size(), 61);
  }

  // The sheet is opened twice. Dismissing it must send nothing; choosing a reason must send one
  // report and show the confirmation.
  void report() {
    fresh();
    const qint64 id = seedPost();
    ScreenHost host;
    auto* page = openDetail(host, id);
    tap(page->findChild<QWidget*>("reportButton"));
    QVERIFY(waitUntil([&] { return !BottomSheet::shownIn(page).isEmpty(); }));
    QTest::qWait(300);
    host.screenshot("community_report_sheet");
    // Dismissed: nothing is sent.
    BottomSheet::shownIn(page).first()->finish();
    // Gives the closing sheet time to go, so that the sheet found after the next tap is the new
    // one.
    QTest::qWait(300);
    QVERIFY(server.requests("POST", "/api/community/reports").isEmpty());
    tap(page->findChild<QWidget*>("reportButton"));
    QVERIFY(waitUntil([&] { return !BottomSheet::shownIn(page).isEmpty(); }));
    QTest::qWait(300);
    auto* fraud = BottomSheet::shownIn(page).first()->findChild<QPushButton*>("report_fraud");
    QCOMPARE(fraud->text(), zr::tr("cm_report_fraud"));
    tap(fraud);
    QVERIFY(waitUntil([&] { return host.notice() == zr::tr("cm_report_sent"); }));
    const QList<RecordedRequest> sent = server.requests("POST", "/api/community/reports");
    QCOMPARE(sent.size(), 1);
    // The body is compared as bytes, so the order of the fields matters here, as does the empty
    // detail being present.
    QCOMPARE(sent[0].body,
             QStringLiteral(R"({"target_type":"post","target_id":%1,"reason":"fraud","detail":""})").arg(id).toUtf8());
  }

  // Follows one post with an image from the composer to the server. Picking shows the preview, and
  // publishing closes with the pending notice. The requests must then run in order: a media
  // request, the PUT of the bytes, a second media request, and last the post, which refers to the
  // image by its asset id.
  void composerPublishesWithImage() {
    fresh();
    ScreenHost host;
    auto* home = openHome(host);
    const QByteArray png = pngBytes(QColor(0x2E, 0x5C, 0xFF));
    // The file on disk has no extension; the name comes separately from the picker, here with an
    // upper-case one.
    pickerAnswers(pickedFile("x1", png), "Chart.PNG");
    tap(home->composeButton());
    ZrDialog* dialog = waitDialog(home, "composeDialog");
    QVERIFY(dialog);
    auto* body = dialog->findChild<QPlainTextEdit*>("composeBody");
    body->setPlainText("Breakout incoming");
    tap(dialog->findChild<QWidget*>("composeAddImage"));
    QVERIFY(waitUntil([&] { return dialog->findChild<QWidget*>("composePreview")->isVisible(); }));
    // "Breakout incoming" has 8 + 1 + 8 = 17 characters.
    QCOMPARE(labelText(dialog, "composeCounter"), QString("17/2000"));
    host.screenshot("community_composer", dialog->window());
    tap(dialog->findChild<QWidget*>("composePublish"));
    QVERIFY(waitUntil([&] { return host.notice() == zr::tr("cm_pending_review"); }));
    QVERIFY(waitUntil([&] { return !home->posting() && home->composeButton()->isEnabled(); }));
    // Lists the requests other than GET, each cut after the third part of its path, so "POST
    // /api/community/media/presign" reads "POST /api/community/media". The upload's own last part
    // isn't known beforehand and is taken from the trail itself.
    QStringList trail;
    for (const RecordedRequest& r : server.requests())
      if (r.method != "GET") trail << QString::fromUtf8(r.method + " " + r.pathOnly()).section('/', 0, 3);
    QCOMPARE(trail, QStringList({"POST /api/community/media", "PUT /uploads/" + trail.value(1).section('/', 2),
                                 "POST /api/community/media", "POST /api/community/posts"}));
    const QJsonObject posted = server.requests("POST", "/api/community/posts")[0].json().toObject();
    QCOMPARE(posted.value("body").toString(), QString("Breakout incoming"));
    QCOMPARE(posted.value("draft").toBool(), false);
    const QJsonObject media = posted.value("media").toArray().first().toObject();
    // The asset id in the post leads to the bytes the server stored, which ties the published post
    // to the file that was picked.
    const qint64 asset = media.value("asset_id").toInteger();
    QCOMPARE(community->state().uploads.value(asset), png);
    QCOMPARE(community->state().uploadMime.value(asset), QByteArray("image/png"));
    QCOMPARE(host.noticeColor(), QColor::fromRgba(kCmSubmissionBg));
    QVERIFY(home->keptText().isEmpty());
  }

  // The type presigned and sent is that of the bytes read, whatever the
  // name says (the picker re-encodes a PNG to JPEG); a copy the picker made
  // is gone once read, a file of the user's stays.
  void composerDeclaresWhatItUploads_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("temporary");
    QTest::addColumn<QByteArray>("mime");
    QTest::addColumn<QByteArray>("magic");
    QTest::newRow("PNG") << pngBytes(Qt::green) << "Chart.PNG" << false << QByteArray("image/png")
                         << QByteArray("\x89PNG");
    QTest::newRow("PNG re-encoded to JPEG, old name") << jpegBytes() << "Chart.png" << true
                                                      << QByteArray("image/jpeg") << QByteArray("\xff\xd8\xff");
    QTest::newRow("WEBP") << webpBytes() << "shot.webp" << true << QByteArray("image/webp") << QByteArray("RIFF");
    QTest::newRow("GIF") << gifBytes() << "anim.gif" << false << QByteArray("image/gif") << QByteArray("GIF89a");
    QTest::newRow("JPEG") << jpegBytes() << "photo.jpeg" << true << QByteArray("image/jpeg")
                          << QByteArray("\xff\xd8\xff");
  }
  void composerDeclaresWhatItUploads() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QFETCH(bool, temporary);
    QFETCH(QByteArray, mime);
    QFETCH(QByteArray, magic);
    fresh();
    ScreenHost host;
    auto* home = openHome(host);
    // The stored file has no extension, so its path gives no hint of the type; the bytes and the
    // separate name are the two sources, and they disagree in the re-encoded row.
    const QString path = pickedFile("prepared_" + QString::number(qHash(name)), bytes);
    pickerAnswers(path, name, temporary);
    tap(home->composeButton());
    ZrDialog* dialog = waitDialog(home, "composeDialog");
    QVERIFY(dialog);
    tap(dialog->findChild<QWidget*>("composeAddImage"));
    // The button being enabled again marks the end of the pick. Checking sooner could find a
    // temporary copy that hasn't been read and deleted yet.
    QVERIFY(waitUntil([&] { return dialog->findChild<QWidget*>("composeAddImage")->isEnabled(); }));
    QCOMPARE(QFile::exists(path), !temporary);
    tap(dialog->findChild<QWidget*>("composePublish"));
    QVERIFY(waitUntil([&] { return !server.requests("POST", "/api/community/posts").isEmpty(); }));
    // The type is checked at both ends: the one declared when asking for the upload, here, and the
    // one that came with the bytes, below.
    const QJsonObject presigned = server.requests("POST", "/api/community/media/presign")[0].json().toObject();
    QCOMPARE(presigned.value("mime").toString().toUtf8(), mime);
    const qint64 asset = server.requests("POST", "/api/community/posts")[0].json().toObject()
                             .value("media").toArray().first().toObject().value("asset_id").toInteger();
    QCOMPARE(community->state().uploads.value(asset), bytes);
    QVERIFY(community->state().uploads.value(asset).startsWith(magic));
    QCOMPARE(community->state().uploadMime.value(asset), mime);
    QVERIFY(waitUntil([&] { return !home->posting(); }));
    // Clears away the files that were not temporary. For the others the path is already gone and
    // the call just returns false.
    QFile::remove(path);
  }

  // A saved draft says it was saved; a published post that it awaits review.
  void composerDraftSaysSaved() {
    fresh();
    ScreenHost host;
    auto* home = openHome(host);
    tap(home->composeButton());
    ZrDialog* dialog = waitDialog(home, "composeDialog");
    QVERIFY(dialog);
    dialog->findChild<QPlainTextEdit*>("composeBody")->setPlainText("For later");
    tap(dialog->findChild<QWidget*>("composeDraft"));
    QVERIFY(waitUntil([&] { return host.notice() == zr::tr("cm_draft_saved"); }));
    // Were the two messages the same text, the wait above would pass with the wrong one, so the
    // test also makes sure that they differ.
    QVERIFY(zr::tr("cm_draft_saved") != zr::tr("cm_pending_review"));
    const QJsonObject posted = server.requests("POST", "/api/community/posts")[0].json().toObject();
    QCOMPARE(posted.value("draft").toBool(), true);
    QVERIFY(waitUntil([&] { return !home->posting(); }));
  }

  // The upload is refused, so no post may be created. The text and image are kept on the home page
  // and offered when the composer opens again, while closing the dialog with reject() drops them.
  void composerKeepsTextAfterFailure() {
    fresh();
    ScreenHost host;
    auto* home = openHome(host);
    pickerAnswers(pickedFile("x2", pngBytes(Qt::red)), "pic.jpeg");
    // Overrides the uploads after fresh() has set up the community, for whatever path the
    // presigning hands out.
    server.onPrefix("PUT", "/uploads/", [](const RecordedRequest&) { return Answer::empty(403); });
    tap(home->composeButton());
    ZrDialog* dialog = waitDialog(home, "composeDialog");
    dialog->findChild<QPlainTextEdit*>("composeBody")->setPlainText("keep me");
    tap(dialog->findChild<QWidget*>("composeAddImage"));
    QVERIFY(waitUntil([&] { return dialog->findChild<QWidget*>("composePreview")->isVisible(); }));
    tap(dialog->findChild<QWidget*>("composeDraft"));
    QVERIFY(waitUntil([&] { return host.notice() == QString::fromUtf8("图片上传失败"); }));
    QVERIFY(server.requests("POST", "/api/community/posts").isEmpty());
    QVERIFY(waitUntil([&] { return !home->posting(); }));
    QCOMPARE(home->keptText(), QString("keep me"));
    // A 403 from the upload is about that file and must not end the session, so the token is still
    // there.
    QVERIFY(AuthStore::instance().token());
    // Offered again at the next opening.
    tap(home->composeButton());
    dialog = waitDialog(home, "composeDialog");
    QCOMPARE(dialog->findChild<QPlainTextEdit*>("composeBody")->toPlainText(), QString("keep me"));
    QVERIFY(dialog->findChild<QWidget*>("composePreview")->isVisible());
    dialog->reject();
    QTest::qWait(100);
    QVERIFY(home->keptText().isEmpty());
  }

  // Submission results wait behind the message shown: 4 seconds each on
  // 0xFF32353C, the next one appearing when the first goes.
  void submissionMessagesQueue() {
    // A bare window is enough here: the messages are shown on, and looked up by, the widget they
    // were given.
    QWidget window;
    window.resize(600, 500);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    ZrToast* first = showSubmissionMessage(&window, "published");
    ZrToast* second = showSubmissionMessage(&window, "saved");
    QCOMPARE(ZrToast::shownIn(&window).size(), 1);
    QCOMPARE(ZrToast::shownIn(&window).first()->text(), QString("published"));
    QCOMPARE(ZrToast::waitingIn(&window).size(), 1);
    QVERIFY(second->isQueued());
    // The waiting message is checked as well as the shown one; its colour and duration are set
    // before it appears.
    for (ZrToast* t : {first, second}) {
      QCOMPARE(t->background().rgba(), 0xFF32353Cu);
      QCOMPARE(t->durationMs(), 4000);
    }
    // Dismissing the first message brings up the second without the test sitting out its 4
    // seconds.
    first->dismiss();
    QVERIFY(waitUntil([&] {
      const QList<ZrToast*> shown = ZrToast::shownIn(&window);
      return shown.size() == 1 && shown.first()->text() == QString("saved");
    }));
    QVERIFY(ZrToast::waitingIn(&window).isEmpty());
  }

  void composerBlankAndLimit() {
    fresh();
    ScreenHost host;
    auto* home = openHome(host);
    tap(home->composeButton());
    ZrDialog* dialog = waitDialog(home, "composeDialog");
    auto* body = dialog->findChild<QPlainTextEdit*>("composeBody");
    // Text set in one go is cut like typed text: 2001 letters leave 2000.
    body->setPlainText(QString(2001, 'a'));
    QCOMPARE(body->toPlainText().size(), 2000);
    // Only blanks and a line break count as no text: publishing sends nothing and shows no
    // message.
    body->setPlainText("  \n ");
    tap(dialog->findChild<QWidget*>("composePublish"));
    QTest::qWait(200);
    QVERIFY(server.requests("POST", "/api/community/posts").isEmpty());
    QCOMPARE(host.notice(), QString());
  }

  // The body's 2000 are user-perceived characters: an emoji or a letter with
  // its accent counts once, the counter says so, and the text posted never
  // ends in half of one.
  void composerLimitCountsCharacters_data() {
    // Each row is one character to a reader but several UTF-16 units to QString, so a limit based
    // on QString::size() would fail the test.
    QTest::addColumn<QString>("one");
    QTest::newRow("emoji") << QString::fromUtf8("\xF0\x9F\x9A\x80");
    QTest::newRow("combining accent") << QString::fromUtf8("a\xCC\x8A");
    QTest::newRow("family (joined)")
        << QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
  }
  void composerLimitCountsCharacters() {
    QFETCH(QString, one);
    fresh();
    ScreenHost host;
    auto* home = openHome(host);
    tap(home->composeButton());
    ZrDialog* dialog = waitDialog(home, "composeDialog");
    auto* body = dialog->findChild<QPlainTextEdit*>("composeBody");
    // 1000 copies take at least 2000 code units, yet the counter must read 1000 and leave the text
    // uncut.
    body->setPlainText(one.repeated(1000));
    QCOMPARE(labelText(dialog, "composeCounter"), QString("1000/2000"));
    // 1999 letters and the first copy make exactly 2000, so the second copy is dropped whole. A
    // cut by code units would stop too early or leave part of a character at the end.
    body->setPlainText(QString(1999, 'b') + one + one);
    QCOMPARE(body->toPlainText(), QString(1999, 'b') + one);
    QCOMPARE(labelText(dialog, "composeCounter"), QString("2000/2000"));
    tap(dialog->findChild<QWidget*>("composePublish"));
    QVERIFY(waitUntil([&] { return !server.requests("POST", "/api/community/posts").isEmpty(); }));
    const QString posted =
        server.requests("POST", "/api/community/posts")[0].json().toObject().value("body").toString();
    QCOMPARE(posted, QString(1999, 'b') + one);
    QVERIFY(waitUntil([&] { return !home->posting(); }));
  }

  // The feed inside the desktop shell and pushed, from the demo-like state.
  // The feed (a body cut at six lines, the bell at 150) and a post detail
  // scrolled to its comments, in three languages.
  void placeScreenshots_data() {
    QTest::addColumn<QString>("lang");
    for (const char* lang : {"en", "ja", "hi"}) QTest::newRow(lang) << QString(lang);
  }
  void placeScreenshots() {
    QFETCH(QString, lang);
    L10n::instance().setCode(lang);
    fresh();
    community->state().unread = 150;
    QStringList lines;
    // Nine lines, from "Level 1: 61k" to "Level 9: 69k", so the card has to cut the body at six.
    for (int i = 1; i <= 9; ++i) lines << QString("Level %1: %2k holds on the daily close").arg(i).arg(60 + i);
    seedPost({{"title", "BTC levels for the week"}, {"body", lines.join('\n')}, {"like_count", 42}, {"comment_count", 12}});
    const qint64 id = seedPost({{"title", "Funding flipped"},
                                {"body", QString("Funding flipped neutral overnight while open interest rebuilt; ").repeated(8)},
                                {"liked", true},
                                {"like_count", 128}});
    for (int i = 0; i < 12; ++i)
      community->addComment(id, QString("trader%1").arg(i), QString("Comment %1: watching the 66.2k shelf.").arg(i), i % 3);
    ScreenHost host;
    auto* home = openHome(host);
    // The badge and the feed load separately, so the picture waits for both.
    QVERIFY(waitUntil([&] { return home->unread() == 150 && home->tabs()[0]->cards().size() == 2; }));
    QTest::qWait(200);
    host.screenshot(QString("community_feed_%1").arg(lang));
    auto* page = openDetail(host, id);
    QTest::qWait(100);
    // Half of the scroll range shows the end of the post together with comments in one picture.
    page->scrollArea()->verticalScrollBar()->setValue(page->scrollArea()->verticalScrollBar()->maximum() / 2);
    QTest::qWait(100);
    host.screenshot(QString("community_post_detail_%1").arg(lang));
  }

  // Uses the real application window and not a ScreenHost, so the home is seen in both of its
  // places: embedded in the desktop shell, and pushed on top as a screen of its own.
  void screenshots() {
    L10n::instance().setCode("zh-CN");
    fresh();
    const QString img = community->addImage(pngBytes(QColor(0x1B, 0x2A, 0x6B)));
    seedPost({{"title", "BTC holding the 64k shelf"}, {"body", "Funding flipped neutral overnight.\nWatching 66.2k."},
              {"media", QJsonArray{QJsonObject{{"type", "image"}, {"url", img}}}}, {"liked", true}, {"like_count", 128}});
    seedPost({{"author", QJsonValue::Null}, {"author_id", 77}, {"body", QString::fromUtf8("ETH 交易所净流出连续第五天。")},
              {"bookmarked", true}, {"comment_count", 4}});
    community->state().unread = 3;
    std::unique_ptr<ZeranoApp> app(createZeranoApp());
    app->resize(1280, 800);
    app->show();
    QVERIFY(QTest::qWaitForWindowExposed(app.get()));
    // At 1280 pixels wide the adaptive shell is expected to hold the desktop shell. Should it hold
    // another, the cast gives null and the check below stops the test.
    auto* shell = qobject_cast<DesktopShell*>(qobject_cast<AdaptiveShell*>(app->shell())->current());
    QVERIFY(shell);
    shell->select("community");
    CommunityHomePage* home = nullptr;
    // The page is looked up again on each try, because it may not exist yet right after the
    // section is selected.
    QVERIFY(waitUntil([&] {
      home = shell->findChild<CommunityHomePage*>();
      return home && !home->tabs().isEmpty() && !home->tabs()[0]->loading();
    }));
    QVERIFY(home->embedded());
    QTest::qWait(400);
    app->grab().save(QString(ZR_SCREENSHOT_DIR) + "/community_feed_embedded.png");
    // Built by route name with arguments, the way registered screens are opened, which also checks
    // that "embedded" reaches the page.
    auto pushed = app->push(Routes::build("CommunityHomePage", QVariantMap{{"embedded", false}}));
    QTest::qWait(600);
    auto* top = qobject_cast<CommunityHomePage*>(app->topScreen());
    QVERIFY(top);
    QVERIFY(!top->embedded());
    app->grab().save(QString(ZR_SCREENSHOT_DIR) + "/community_feed_pushed.png");
  }
};

// Supplies main() with the application object that widgets need. The .moc include after it is
// required because the Q_OBJECT class is declared in this .cpp and not in a header.
QTEST_MAIN(TestCommunityPages)
#include "test_community_pages.moc"
