// The block list, the friends, group-creation and group-information loads,
// the image viewer and the video player, against the fake messenger and
// files served by the fake back-end.
#include "core/tr.h"
#include "fake_messenger.h"
#include "pages/chat/blocked_users_page.h"
#include "pages/chat/chat_ui.h"
#include "pages/chat/friends_page.h"
#include "pages/chat/group_create_page.h"
#include "pages/chat/group_info_page.h"
#include "pages/chat/image_viewer_page.h"
#include "pages/chat/video_player_page.h"
#include "platform/video_playback.h"
#include "screen_host.h"
#include "services/chat/chat_api.h"
#include "testing/blocked_users_page_testing.h"
#include "testing/friends_page_testing.h"
#include "testing/group_info_page_testing.h"
#include "ui/lazy_row_list.h"
#include "ui/navigator.h"
#include "ui/net_image.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

#include <gst/gst.h>

using namespace zr;
using namespace zr::test;

namespace {

// The pair initTestCase() logs in with once for the whole run. seed() registers the same pair in
// each new fake messenger, so the two places must keep agreeing.
constexpr qint64 kMe = 7;
const QString kToken = QStringLiteral("tok-side-me");

// The process's peak resident memory so far (KiB).
qint64 peakKiB() {
  // Gives -1 both when the status file can't be opened and when it has no peak line, so a caller
  // can't tell the two apart.
  QFile status("/proc/self/status");
  if (!status.open(QIODevice::ReadOnly)) return -1;
  // The six characters of the label are cut off, then the padding, then the unit: "VmHWM:   51200
  // kB" gives 51200.
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLongLong();
  return -1;
}

QByteArray pngBytes() {
  QImage image(320, 200, QImage::Format_RGB32);
  QPainter p(&image);
  p.fillRect(image.rect(), QColor(0x2E, 0x5C, 0xFF));
  p.fillRect(QRect(40, 40, 120, 80), QColor(0x00, 0xE3, 0x88));
  // Painting has to be finished before the image is encoded below.
  p.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// A short H.264 MP4 (moov first, so it plays while it streams), or empty
// when the encoder is missing.
QByteArray makeMp4(const QString& path) {
  gst_init(nullptr, nullptr);
  // 45 frames at 15 a second make a clip of 3 seconds. The fixed frame count also ends the stream
  // by itself, which is what the wait for end-of-stream below depends on.
  const QString description = QStringLiteral(
      "videotestsrc num-buffers=45 ! video/x-raw,width=320,height=180,framerate=15/1 ! videoconvert ! "
      "openh264enc ! h264parse ! mp4mux faststart=true ! filesink location=%1").arg(path);
  GError* error = nullptr;
  GstElement* pipeline = gst_parse_launch(description.toUtf8().constData(), &error);
  if (!pipeline) {
    if (error) g_error_free(error);
    return {};
  }
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  GstBus* bus = gst_element_get_bus(pipeline);
  // Blocks for at most 20 seconds. A timeout returns no message, which counts as a failure just
  // like an error message does, and the caller gets empty bytes.
  GstMessage* msg = gst_bus_timed_pop_filtered(bus, 20 * GST_SECOND,
                                               GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
  const bool ok = msg && GST_MESSAGE_TYPE(msg) == GST_MESSAGE_EOS;
  if (msg) gst_message_unref(msg);
  gst_object_unref(bus);
  // The pipeline has to be back in the null state before its last reference is dropped. Stopping
  // it also closes the output file, so the read below sees the finished clip.
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(pipeline);
  if (!ok) return {};
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Whether a library whose file name holds `name` is mapped into this process.
bool libraryLoaded(const QString& name) {
  // The search covers the whole text of the mappings, so a fragment such as "libQt6Multimedia" is
  // enough, and a leading slash ties the match to the start of a file name. An unreadable mappings
  // file counts as not loaded.
  QFile maps(QStringLiteral("/proc/self/maps"));
  return maps.open(QIODevice::ReadOnly) && QString::fromLocal8Bit(maps.readAll()).contains(name);
}

// Press and release land on the same point with no move between them, so the widget sees a plain
// tap and not a drag.
void clickAt(QWidget* w, QPoint at) {
  QTest::mousePress(w, Qt::LeftButton, {}, at);
  QTest::mouseRelease(w, Qt::LeftButton, {}, at);
}

}  // namespace

// Runs the chat side screens one test at a time. The back-end, the login and the video clip last
// for the whole run, while init() clears the server's routes and builds a new messenger for each
// test, so what one test unblocks or overrides doesn't reach the next. Qt Test runs the slots in
// the order they are declared, and the video tests need that: the one on library loading has to
// come before the others that open a video.
class TestChatSidePages : public QObject {
  Q_OBJECT

  FakeBackend server;
  // Installed by initTestCase() before the login.
  FakeSecureStore secure;
  std::unique_ptr<TempDataDir> data;
  std::unique_ptr<FakeMessenger> messenger;
  QTemporaryDir files;
  // Stays empty when the clip can't be made; videoPlays() then skips itself.
  QByteArray mp4;
  // The id of the group seed() made for the current test; it is set afresh each time.
  qint64 group = 0;

  // The numbers the tests expect come from here: two blocked users, one friend, one incoming
  // friend request, and a group of three (8, the logged-in user and 9) with one join request.
  // Changing a line here changes the counts in several tests.
  void seed() {
    messenger = std::make_unique<FakeMessenger>();
    messenger->addUser(kMe, "me", "Me", kToken);
    messenger->addUser(8, "ann", "Ann Lee");
    // No display name, so the screens have to fall back to the username "bo".
    messenger->addUser(9, "bo", "");
    messenger->addUser(10, "cy", "Cy");
    messenger->block(kMe, 8);
    messenger->block(kMe, 9);
    messenger->makeFriends(kMe, 10);
    messenger->addFriendRequest(9, kMe);
    group = messenger->createGroup("Desk", 8, {kMe, 9});
    messenger->addJoinRequest(group, 10);
    // Puts the messenger's answers on the server. A test that calls server.reset() has to attach
    // again, or the chat paths stay unanswered by the fake.
    messenger->attach(server);
  }

 private slots:
  void initTestCase() {
    data = std::make_unique<TempDataDir>();
    secure.install();
    QVERIFY(server.start());
    // The address is put in the environment once the server is up and before the login, the first
    // step that talks to it.
    qputenv("ZR_BACKEND_URL", server.baseUrl().toUtf8());
    QVERIFY(logIn(server, kToken, kMe, "me"));
    // Made once for all tests, since encoding can take up to 20 seconds.
    mp4 = makeMp4(files.filePath("clip.mp4"));
  }
  void init() {
    // The reset comes first: after seed() it would wipe the routes the new messenger has just
    // attached.
    server.reset();
    seed();
  }
  void cleanup() { messenger.reset(); }

  void blockList() {
    ScreenHost host;
    auto* page = host.push(new BlockedUsersPage);
    QVERIFY(waitUntil([&] { return !page->loading(); }));
    QCOMPARE(page->blockedUsers().size(), 2);
    const auto names = page->findChildren<QLabel*>("blockedName");
    QCOMPARE(names.size(), 2);
    QCOMPARE(names[0]->text(), QString("Ann Lee"));
    QCOMPARE(names[1]->text(), QString("bo"));
    host.screenshot("blocked_users_list");
    // Unblock: a notice, then a reload without that user.
    page->findChildren<QPushButton*>("unblockButton")[0]->click();
    // The notice is awaited before the reload, so the two waits follow the order in which the page
    // does them.
    QVERIFY(waitUntil([&] { return host.notice() == zr::tr("unblock_done"); }));
    QVERIFY(waitUntil([&] { return !page->loading() && page->blockedUsers().size() == 1; }));
    QCOMPARE(page->blockedUsers()[0].userId, 9);
    // A refused unblock shows the server's message and keeps the list.
    host.clearNotice();
    // Takes the place of the messenger's own answer for this one path; the messenger still holds
    // user 9 as blocked.
    server.on("DELETE", "/api/chat/blocks/9", Answer::json(QJsonObject{{"detail", "Try again later"}}, 429));
    page->findChildren<QPushButton*>("unblockButton")[0]->click();
    QVERIFY(waitUntil([&] { return host.notice() == QString("Try again later"); }));
    QCOMPARE(page->blockedUsers().size(), 1);
    // Empty.
    server.reset();
    // The messenger keeps its state across the server reset: user 8 is already unblocked there, so
    // removing 9 now leaves nobody.
    messenger->attach(server);
    // Awaited directly instead of clicked, so the reload is over too when it returns and the list
    // can be checked without a wait.
    await(BlockedUsersPage::Testing::unblock(*page, page->blockedUsers()[0]));
    QVERIFY(page->blockedUsers().isEmpty());
    auto* empty = page->findChild<QLabel*>("emptyText");
    QVERIFY(empty);
    QCOMPARE(empty->text(), zr::tr("blocked_empty"));
    host.clearNotice();
    host.screenshot("blocked_users_empty");
  }

  // An unblock updates the list in place: the rows stay shown through the
  // reload that follows, the view keeps its scroll position, and the focus
  // goes to the unblock button of the user that takes the unblocked one's
  // place.
  void blockListKeepsPlace() {
    // 40 users on top of the two seeded blocks make 42 rows, enough to scroll. The padded numbers
    // give names of equal length, "user00" to "user39".
    for (int n = 0; n < 40; ++n) {
      messenger->addUser(100 + n, QStringLiteral("user%1").arg(n, 2, 10, QLatin1Char('0')), "");
      messenger->block(kMe, 100 + n);
    }
    ScreenHost host;
    auto* page = host.push(new BlockedUsersPage);
    QVERIFY(waitUntil([&] { return !page->loading(); }));
    const qsizetype total = page->blockedUsers().size();
    QCOMPARE(total, 42);
    LazyRowList* list = page->list();
    QScrollBar* bar = list->verticalScrollBar();
    // The range must reach well past 600: if the list were barely longer, losing one row could
    // clamp the scroll position and the later check would fail for the wrong reason.
    QVERIFY(bar->maximum() > 900);
    bar->setValue(600);
    // Taken from the rows built around the new scroll position, because a lazy list has no widget
    // for a row it hasn't built. The fourth one has neighbours on both sides.
    const int row = list->builtRows().at(3);
    // Name and path are read before the unblock, since afterwards the same index belongs to
    // another user.
    const QString next = page->blockedUsers().at(row + 1).displayName();
    const QString path = QStringLiteral("/api/chat/blocks/%1").arg(page->blockedUsers().at(row).userId);
    auto* button = list->rowWidget(row)->findChild<QPushButton*>("unblockButton");
    QVERIFY(button);
    button->setFocus();
    bool listShown = true;
    // The flag is only ever and-ed, so one rebuild with the list hidden turns it false for good,
    // even if the list is back by the time the test looks.
    connect(page, &BlockedUsersPage::rebuilt, this, [&] { listShown = listShown && list->isVisible(); });
    button->click();
    button->click();  // a second tap while the first is on its way sends nothing
    QVERIFY(waitUntil([&] { return !page->loading() && page->blockedUsers().size() == total - 1; }));
    // A single request shows that the second click was swallowed; the list size alone wouldn't, as
    // a repeated unblock could end with the same list.
    QCOMPARE(server.requests("DELETE", path).size(), 1);
    QVERIFY2(listShown, "the list was replaced while it reloaded");
    QCOMPARE(bar->value(), 600);
    // The window's own focus widget is asked, not the application's, so the check holds even when
    // the test window isn't the active one.
    QWidget* focus = page->window()->focusWidget();
    QVERIFY(focus);
    QCOMPARE(focus->objectName(), QString("unblockButton"));
    // Climbs from the focused button to its row, to read the name that belongs to it.
    QWidget* focusRow = focus;
    while (focusRow && focusRow->objectName() != "blockedRow") focusRow = focusRow->parentWidget();
    QVERIFY(focusRow);
    QCOMPARE(focusRow->findChild<QLabel*>("blockedName")->text(), next);
    host.screenshot("blocked_users_scrolled");
  }

  // A failed read is a failure with a retry, not an empty list.
  void blockListFailure_data() {
    QTest::addColumn<Answer>("answer");
    QTest::newRow("JSON error body") << Answer::json(QJsonObject{{"detail", "down"}}, 500);
    QTest::newRow("empty error body") << Answer::empty(503);
    // The id is a string where a number is expected. The whole read must fail, instead of the item
    // being dropped and an empty list shown.
    QTest::newRow("one bad item") << Answer::json(QJsonArray{QJsonObject{{"user_id", "8"}}});
  }
  void blockListFailure() {
    QFETCH(Answer, answer);
    // Set before the page is pushed, so that its first load already meets the failure.
    server.on("GET", "/api/chat/blocks", answer);
    ScreenHost host;
    auto* page = host.push(new BlockedUsersPage);
    QVERIFY(waitUntil([&] { return !page->loading(); }));
    QVERIFY(page->failed());
    // The failure and the empty state exclude each other: an empty text here would tell the user
    // that nobody is blocked.
    QVERIFY(!page->findChild<QLabel*>("emptyText"));
    QCOMPARE(page->findChild<QLabel*>("failureText")->text(), zr::tr("load_failed"));
    auto* retry = page->findChild<QPushButton*>("retryButton");
    QCOMPARE(retry->text(), zr::tr("common_retry"));
    if (QString(QTest::currentDataTag()) == "JSON error body") host.screenshot("blocked_users_failed");
    // Clears the failing route so that the same retry button now succeeds, and brings back the two
    // seeded users.
    server.reset();
    messenger->attach(server);
    retry->click();
    QVERIFY(waitUntil([&] { return !page->loading() && !page->failed(); }));
    QCOMPARE(page->blockedUsers().size(), 2);
  }

  // Join requests are read only by an owner or an admin, once per member load.
  void groupInfoJoinRequests_data() {
    QTest::addColumn<QString>("role");
    // How many join-request reads one member load makes. It doubles as the expected admin flag: 1
    // for an owner or admin, 0 for a plain member.
    QTest::addColumn<int>("asked");
    QTest::newRow("member") << "member" << 0;
    QTest::newRow("admin") << "admin" << 1;
    QTest::newRow("owner") << "owner" << 1;
  }
  void groupInfoJoinRequests() {
    QFETCH(QString, role);
    QFETCH(int, asked);
    // The role must be set before the page opens, as the page decides from the loaded members
    // whether to ask.
    messenger->setRole(group, kMe, role);
    Conversation c;
    c.id = group;
    c.type = "group";
    c.name = "Desk";
    ScreenHost host;
    auto* page = host.push(new GroupInfoPage(c));
    // Checked before the wait: the name comes from the conversation handed in, not from the load.
    QCOMPARE(page->name(), QString("Desk"));
    QVERIFY(waitUntil([&] { return !page->loading(); }));
    QCOMPARE(page->members().size(), 3);
    QCOMPARE(GroupInfoPage::Testing::isAdmin(*page), asked == 1);
    const QString path = QStringLiteral("/api/chat/conversations/%1/join-requests").arg(group);
    if (asked) QVERIFY(waitUntil([&] { return page->joinRequests().size() == 1; }));
    // Leaves time for a stray request to arrive. Without the pause, the expected zero for a member
    // could pass merely because the check ran too early.
    QTest::qWait(50);
    QCOMPARE(int(server.requests("GET", path).size()), asked);
    await(GroupInfoPage::Testing::load(*page));
    QTest::qWait(50);
    // One more member load adds the same number again: 0 stays 0, and 1 becomes 2.
    QCOMPARE(int(server.requests("GET", path).size()), asked * 2);
  }

  void friendsAndGroupCreation() {
    ScreenHost host;
    // The count is shared across the program and outlives a page, so it is zeroed to make sure the
    // 1 below comes from this load.
    ChatApi::friendRequestCount().setValue(0);
    auto* friends = host.push(new FriendsPage);
    QVERIFY(waitUntil([&] { return !friends->friendsLoading() && !friends->requestsLoading(); }));
    QCOMPARE(friends->friends().size(), 1);
    QCOMPARE(friends->requests().incoming.size(), 1);
    QCOMPARE(ChatApi::friendRequestCount().value(), 1);
    // A failed reload keeps what was shown.
    server.on("GET", "/api/chat/friends", Answer::empty(500));
    await(FriendsPage::Testing::loadFriends(*friends));
    QCOMPARE(friends->friends().size(), 1);
    // Reads the friends while that path still answers 500. Unlike the page before, it has no
    // earlier list to keep.
    auto* create = host.push(new GroupCreatePage);
    QVERIFY(waitUntil([&] { return !create->loading(); }));
    QVERIFY(create->friends().isEmpty());  // the read failed: an empty list
  }

  // A picture past the decoding limit (5000 x 5000: 100 MB as decoded
  // pixels, which the toolkit's own limit lets through) shows the broken
  // image, and the process's peak memory does not grow by the picture.
  void oversizedPictureShowsBrokenImage() {
    QByteArray body;
    {
      // 5000 x 5000 pixels at 4 bytes are 100,000,000 bytes. The enclosing block frees this image
      // before the peak is measured, and the single colour keeps the PNG small.
      QImage huge(5000, 5000, QImage::Format_RGB32);
      huge.fill(QColor(0x30, 0x60, 0x90));
      QBuffer buffer(&body);
      buffer.open(QIODevice::WriteOnly);
      QVERIFY(huge.save(&buffer, "PNG"));
    }
    server.on("GET", "/files/huge.png", Answer::raw(200, body, "image/png"));
    // A cached picture would bypass the download and the decoding under test.
    NetImage::clearCache();
    ScreenHost host;
    // From here on the peak is measured afresh.
    QFile clear("/proc/self/clear_refs");
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
      QSKIP("the peak resident memory can't be reset on this system");
    clear.close();
    // Read after the reset and before the viewer opens, so the difference covers only what happens
    // from the viewer's start.
    const qint64 before = peakKiB();
    auto* viewer = host.push(new ImageViewerPage(server.baseUrl() + "/files/huge.png"));
    QVERIFY(waitUntil([&] { return viewer->state() == ImageViewerPage::State::failed; }, 20000));
    QVERIFY(viewer->imageRect().isNull());
    const qint64 grown = peakKiB() - before;
    // The limit is 32 MiB, while the decoded picture alone would add about 97,656 KiB. The gap
    // leaves room for ordinary growth and still catches a full decode.
    QVERIFY2(grown < 32 * 1024, qPrintable(QStringLiteral("peak grew by %1 KiB").arg(grown)));
  }

  void imageViewer() {
    server.on("GET", "/files/chart.png", Answer::raw(200, pngBytes(), "image/png"));
    server.on("GET", "/files/missing.png", Answer::json(QJsonObject{{"detail", "Not Found"}}, 404));
    NetImage::clearCache();
    ScreenHost host;
    auto* viewer = host.push(new ImageViewerPage(server.baseUrl() + "/files/chart.png"));
    QVERIFY(waitUntil([&] { return viewer->state() == ImageViewerPage::State::shown; }));
    const QRectF fitted = viewer->imageRect();
    // Half a pixel is allowed for rounding in the fitted size.
    QVERIFY(fitted.width() <= viewer->width() + 0.5 && fitted.height() <= viewer->height() + 0.5);
    host.screenshot("image_viewer");
    // Wheel zoom, then a drag pans and does not close.
    QWheelEvent wheel(QPointF(viewer->width() / 2.0, viewer->height() / 2.0), viewer->mapToGlobal(QPointF(0, 0)),
                      QPoint(), QPoint(0, 240), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // Delivered synchronously, so the zoom can be checked on the next line without waiting.
    QApplication::sendEvent(viewer, &wheel);
    QVERIFY(viewer->zoom() > 1.3);
    const QPoint from(viewer->width() / 2, viewer->height() / 2);
    QTest::mousePress(viewer, Qt::LeftButton, {}, from);
    // The move has to be long enough to count as a drag; otherwise the release would be taken for
    // a tap and close the viewer.
    QTest::mouseMove(viewer, from + QPoint(60, 30));
    QTest::mouseRelease(viewer, Qt::LeftButton, {}, from + QPoint(60, 30));
    QVERIFY(viewer->pan() != QPointF());
    QVERIFY(viewer->isVisible());
    // A click without a drag closes it.
    QSignalSpy closing(viewer, &ImageViewerPage::closeRequested);
    clickAt(viewer, from);
    QCOMPARE(closing.size(), 1);

    auto* broken = host.push(new ImageViewerPage(server.baseUrl() + "/files/missing.png"));
    QVERIFY(waitUntil([&] { return broken->state() == ImageViewerPage::State::failed; }));
    host.screenshot("image_viewer_broken");
    // A tap while loading closes too.
    server.on("GET", "/files/slow.png", [](const RecordedRequest&) {
      Answer a = Answer::raw(200, pngBytes(), "image/png");
      // Two seconds of delay keep the viewer in its loading state when the tap below arrives.
      a.delayMs = 2000;
      return a;
    });
    auto* slow = host.push(new ImageViewerPage(server.baseUrl() + "/files/slow.png"));
    QSignalSpy slowClosing(slow, &ImageViewerPage::closeRequested);
    clickAt(slow, QPoint(20, 20));
    QCOMPARE(slowClosing.size(), 1);
  }

  // The player library, and Qt Multimedia with it, comes with the first
  // video opened, not before (the screens above open none).
  void videoLibraryWithTheFirstVideo() {
    // Holds only while nothing in this process has opened a video, so a test that does so must not
    // be moved above this one.
    QVERIFY(!libraryLoaded(QStringLiteral("libQt6Multimedia")));
    QVERIFY(!libraryLoaded(QStringLiteral("zr_video_playback")));
    server.on("GET", "/files/gone.mp4", Answer::json(QJsonObject{{"detail", "Not Found"}}, 404));
    ScreenHost host;
    auto* player = host.push(new VideoPlayerPage(server.baseUrl() + "/files/gone.mp4"));
    // The controller is there as soon as the page is pushed: the library is loaded on opening,
    // whatever becomes of the file, which here is a 404.
    QVERIFY(player->controller());
    QVERIFY(libraryLoaded(QStringLiteral("/zr_video_playback.so")));
    QVERIFY(libraryLoaded(QStringLiteral("libQt6Multimedia")));
    QVERIFY(waitUntil([&] { return player->failed(); }, 15000));
  }

  // Without its player library (missing, or not a player library) the screen
  // fails at once as where the platform has no video player: the same
  // crossed-out camera as a bad address, taps do nothing, close still closes.
  void videoWithoutPlayerLibrary_data() {
    QTest::addColumn<QString>("library");
    // Both rows point into the real library's folder, so they differ from the working setup only
    // in the file name.
    const QString folder = QFileInfo(videoPlaybackLibrary()).absolutePath();
    QTest::newRow("missing") << folder + "/no_such_player.so";
    QTest::newRow("no player entry") << folder + "/app.so";
  }
  void videoWithoutPlayerLibrary() {
    QFETCH(QString, library);
    QVERIFY(QFileInfo::exists(videoPlaybackLibrary()));
    ScreenHost host;
    // The reference picture, grabbed while the real library is still set. The page without a
    // library must match it pixel for pixel.
    auto* badAddress = host.push(new VideoPlayerPage(QStringLiteral("no address")));
    QVERIFY(waitUntil([&] { return badAddress->failed(); }));
    const QImage failure = badAddress->grab().toImage();

    setVideoPlaybackLibrary(library);
    // A failed check returns from the function early; the guard still undoes the change then, so
    // later tests don't inherit the wrong library.
    const auto restore = qScopeGuard([] { setVideoPlaybackLibrary({}); });
    server.on("GET", "/files/clip.mp4", Answer::raw(200, mp4, "video/mp4"));
    // Must be registered before the page is opened, because the warning comes while it opens. Qt
    // Test also fails the test if the warning never appears.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^video player: the video player library")));
    auto* player = host.push(new VideoPlayerPage(server.baseUrl() + "/files/clip.mp4"));
    QVERIFY(!player->controller());
    QVERIFY(waitUntil([&] { return player->failed(); }));
    QVERIFY(!player->ready());
    clickAt(player, player->videoFrame().center());
    QVERIFY(!player->playing());
    // The address is good and the clip is served, yet nothing may be fetched when there is no
    // player to show it.
    QVERIFY(server.requests("GET", "/files/clip.mp4").isEmpty());
    QCOMPARE(player->grab().toImage(), failure);
    host.screenshot("video_player_no_library");
    // Becomes null if closing deletes the page, so the wait below accepts a deleted page as well
    // as a hidden one without touching freed memory.
    QPointer<VideoPlayerPage> alive = player;
    static_cast<QPushButton*>(player->closeButton())->click();
    QVERIFY(waitUntil([&] { return !alive || !alive->isVisible(); }));
  }

  void videoPlays() {
    if (mp4.isEmpty()) QSKIP("no H.264 encoder to make the test clip");
    server.on("GET", "/files/clip.mp4", Answer::raw(200, mp4, "video/mp4"));
    ScreenHost host;
    auto* player = host.push(new VideoPlayerPage(server.baseUrl() + "/files/clip.mp4"));
    // Taps before it is ready do nothing.
    clickAt(player, player->videoFrame().center());
    QVERIFY(!player->ready());
    // Waits for either outcome, so a clip that fails to load is reported at once and not after the
    // full 15 seconds.
    QVERIFY(waitUntil([&] { return player->ready() || player->failed(); }, 15000));
    QVERIFY2(!player->failed(), "the clip did not load");
    // Playback starts without a tap. Waiting for a picture as well keeps the screenshot from being
    // taken before the first frame.
    QVERIFY(waitUntil([&] { return player->playing() && player->hasPicture(); }, 10000));
    // The clip is 320 x 180 but the frame is square, so the frame doesn't take its shape from the
    // video.
    QCOMPARE(player->videoFrame().width(), player->videoFrame().height());
    host.screenshot("video_player_playing");
    // The same tap toggles: the first one pauses, the next one resumes.
    clickAt(player, player->videoFrame().center());
    QVERIFY(waitUntil([&] { return !player->playing(); }));
    host.screenshot("video_player_paused");
    clickAt(player, player->videoFrame().center());
    QVERIFY(waitUntil([&] { return player->playing(); }));
  }

  void videoFails() {
    server.on("GET", "/files/gone.mp4", Answer::json(QJsonObject{{"detail", "Not Found"}}, 404));
    ScreenHost host;
    auto* player = host.push(new VideoPlayerPage(server.baseUrl() + "/files/gone.mp4"));
    QVERIFY(waitUntil([&] { return player->failed(); }, 15000));
    QVERIFY(!player->ready());
    // A tap in the failed state must not start playback; the close button further down still has
    // to work.
    clickAt(player, player->videoFrame().center());
    QVERIFY(!player->playing());
    host.screenshot("video_player_failed");
    QPointer<VideoPlayerPage> alive = player;
    static_cast<QPushButton*>(player->closeButton())->click();
    QVERIFY(waitUntil([&] { return !alive || !alive->isVisible(); }));
  }
};

// The class is declared in a .cpp file, so its generated moc code has to be included after it.
QTEST_MAIN(TestChatSidePages)
#include "test_chat_side_pages.moc"
