// Voice messages on the conversation screen with the real recording
// plug-in (GStreamer's live test tone in place of a microphone): a hold of
// two seconds on the screen's clock uploads "voice.m4a" as AAC-LC, 44.1 kHz,
// stereo and sends "duration" 2 without the selected reply; no recording is
// left on disk after sending, cancelling, a lift while the recorder starts,
// or closing the screen; an hour and more is sent as 3600; a source that
// cannot start shows the recording notice.
#include "engine/plugin_registrar.h"
#include "fake_messenger.h"
#include "mp4_boxes.h"
#include "pages/chat/chat_conversation_page.h"
#include "core/tr.h"
#include "screen_host.h"
#include "services/chat/chat_db.h"
#include "services/chat/chat_ws.h"
#include "testing/chat_conversation_page_testing.h"
#include "ui/bottom_sheet.h"
#include "ui/zr_screen_frame.h"

#include <QDir>
#include <QtTest>

extern "C" void ZrAudioRecorderPluginRegisterWithRegistrar(ZrPluginRegistrarRef registrar);
extern "C" void ZrAudioPlayerPluginRegisterWithRegistrar(ZrPluginRegistrarRef registrar);

using namespace zr;
using namespace zr::test;

namespace {

constexpr qint64 kMe = 7;
constexpr qint64 kPeer = 8;
// logIn and the messenger's addUser both get this token, so the session made once in initTestCase
// still belongs to kMe for every new messenger.
const QString kToken = QStringLiteral("tok-voice");

// Lists plain files only. The list is also empty when the folder does not exist, so a test that
// relies on emptiness should first have seen a recording, as closedWhileRecording does.
QStringList recordings() {
  return QDir(ChatConversationPage::Testing::recordDir()).entryList(QDir::Files);
}

}  // namespace

// The registrars, login and data folder last for the whole run. The messenger, conversation and
// server state are made anew before each test and each data row.
class TestChatVoiceMessages : public QObject {
  Q_OBJECT

  PluginRegistrar recorderRegistrar{QStringLiteral("AudioRecorderPlugin")};
  PluginRegistrar playerRegistrar{QStringLiteral("AudioPlayerPlugin")};
  FakeBackend server;
  FakeSecureStore secure;
  std::unique_ptr<TempDataDir> data;
  std::unique_ptr<FakeMessenger> messenger;
  qint64 direct = 0;
  // The page reads this clock through a lambda and only hold() advances it. It is not set back
  // between tests, so it keeps growing; init() seeds its message relative to it.
  QDateTime now = QDateTime(QDate(2026, 5, 1), QTime(10, 0), Qt::UTC);

  Conversation conversation() const {
    Conversation c;
    c.id = direct;
    c.otherUser = ChatUser{kPeer, "ann", QString("Ann"), std::nullopt, "friend"};
    return c;
  }
  ChatConversationPage* open(ScreenHost& host) {
    auto* page = host.push(new ChatConversationPage(conversation()));
    page->clock = [this] { return now; };
    waitUntil([&] { return !page->loading(); });
    ChatConversationPage::Testing::setVoiceMode(*page, true);
    return page;
  }
  QList<RecordedRequest> sends() {
    return server.requests("POST", QStringLiteral("/api/chat/conversations/%1/messages").arg(direct));
  }
  // Holds the bar from y = 500 for `seconds` on the screen's clock (and a
  // little real time, so the recorder has sound), moving through `path`.
  void hold(ChatConversationPage* page, qint64 seconds, QList<double> path = {}) {
    page->holdStart(500);
    QVERIFY(waitUntil([&] { return page->recording(); }, 10000));
    QTest::qWait(400);
    for (double y : path) page->holdMove(y);
    // The clock jumps after recording has begun and before the lift, so the jump falls inside the
    // hold. An hour costs no real time, and the recorded sound is much shorter than the duration
    // sent.
    now = now.addSecs(seconds);
    page->holdEnd();
  }

 private slots:
  void initTestCase() {
    ZrAudioRecorderPluginRegisterWithRegistrar(recorderRegistrar.ref());
    ZrAudioPlayerPluginRegisterWithRegistrar(playerRegistrar.ref());
    data = std::make_unique<TempDataDir>();
    secure.install();
    QVERIFY(server.start());
    // The address is known only once the server has started, and it has to be in place before
    // logIn.
    qputenv("ZR_BACKEND_URL", server.baseUrl().toUtf8());
    QVERIFY(logIn(server, kToken, kMe, "me"));
    await(ChatDb::init());
    // The private folder of recordings.
    const QFileDevice::Permissions perms = QFileInfo(ChatConversationPage::Testing::recordDir()).permissions();
    // All three owner bits must be set here, while the next check fails on any single group or
    // other bit: mode 0700 passes, 0750 does not.
    QVERIFY(perms.testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    QVERIFY(!(perms & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                       QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther)));
  }
  void init() {
    // Set before every test because recorderCannotStart replaces it and cleanup() does not put it
    // back.
    qputenv("ZR_AUDIO_SOURCE", "audiotestsrc is-live=true");
    server.reset();
    messenger = std::make_unique<FakeMessenger>();
    messenger->addUser(kMe, "me", "Me", kToken);
    messenger->addUser(kPeer, "ann", "Ann");
    direct = messenger->createDirect(kMe, kPeer);
    messenger->seedMessage(direct, kPeer, "say it", now.addSecs(-60));
    messenger->attach(server);
  }
  // Runs after every test and data row, so a recording left behind fails the test that left it.
  void cleanup() {
    ChatWs::instance().disconnect();
    await(ChatDb::clearAll());
    messenger.reset();
    QVERIFY(recordings().isEmpty());
  }

  void twoSecondsWithoutTheReply() {
    ScreenHost host;
    auto* page = open(host);
    // A reply is selected; the voice message does not take it.
    auto actions = ChatConversationPage::Testing::showActions(*page, page->messages().first());
    QVERIFY(waitUntil([&] {
      const auto sheets = BottomSheet::shownIn(host.app.get());
      return !sheets.isEmpty() && sheets.last()->content()->findChild<QWidget*>("action_reply");
    }));
    tap(BottomSheet::shownIn(host.app.get()).last()->content()->findChild<QWidget*>("action_reply"));
    QVERIFY(waitUntil([&] { return page->replyTo().has_value(); }));
    hold(page, 2);
    // Waiting for pending() to empty as well as for the request lets the checks below read the
    // finished message from messages().first().
    QVERIFY(waitUntil([&] { return sends().size() == 1 && page->pending().isEmpty(); }, 10000));
    const QJsonObject body = sends().first().json().toObject();
    QCOMPARE(body.value("msg_type").toString(), QStringLiteral("audio"));
    QCOMPARE(body.value("duration").toInt(), 2);
    QCOMPARE(body.value("content").toString(), QString());
    // The key must be absent altogether; a null value would fail too.
    QVERIFY(!body.contains("reply_to_id"));
    QVERIFY(page->replyTo().has_value());  // kept for the next message
    const RecordedRequest upload = server.requests("POST", "/api/chat/files").first();
    QVERIFY(upload.body.contains("filename=\"voice.m4a\""));
    // The bytes are looked up by the message's own file_url, which also proves that the message
    // points at the file just uploaded.
    const QByteArray file = messenger->uploads.value(body.value("file_url").toString()).bytes;
    const Mp4Audio mp4 = readMp4Audio(file);
    QVERIFY(mp4.valid);
    QCOMPARE(mp4.codec, QStringLiteral("mp4a"));
    QCOMPARE(mp4.audioObjectType, 2);  // AAC-LC
    QCOMPARE(mp4.sampleRate, 44100);
    QCOMPARE(mp4.channels, 2);
    QCOMPARE(page->messages().first().msgType, QStringLiteral("audio"));
    QVERIFY(recordings().isEmpty());
  }

  void holds_data() {
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QList<double>>("path");
    QTest::addColumn<int>("sent");  // the duration sent, 0: nothing
    // Both ends of the range: 0 seconds is sent as 1, and 3700 as 3600.
    QTest::newRow("under a second") << qint64(0) << QList<double>{} << 1;
    QTest::newRow("over an hour") << qint64(3700) << QList<double>{} << 3600;
    // Holds start at y = 500. The last position decides: 400 is further up than the 419 that
    // cancels in the next row, but ending at 470, only 30 above the start, still sends.
    QTest::newRow("slid up and back") << qint64(3) << QList<double>{400, 470} << 3;
    QTest::newRow("released while up") << qint64(3) << QList<double>{419} << 0;
  }
  void holds() {
    QFETCH(qint64, seconds);
    QFETCH(QList<double>, path);
    QFETCH(int, sent);
    ScreenHost host;
    auto* page = open(host);
    hold(page, seconds, path);
    if (sent) {
      QVERIFY(waitUntil([&] { return sends().size() == 1; }, 10000));
      QCOMPARE(sends().first().json().toObject().value("duration").toInt(), sent);
    } else {
      QVERIFY(waitUntil([&] { return !page->recording(); }));
      // A request that must not come cannot be waited for, so a late one gets 200 ms to show up.
      QTest::qWait(200);
      QVERIFY(sends().isEmpty());
      QVERIFY(server.requests("POST", "/api/chat/files").isEmpty());
    }
    QVERIFY(waitUntil([&] { return recordings().isEmpty(); }));
  }

  // Lifted before the recorder ran: that recording is dropped.
  void liftedWhileStarting() {
    ScreenHost host;
    auto* page = open(host);
    page->holdStart(500);
    // No event loop runs between the two calls, so the lift comes before the page can report a
    // recording. The wait below gives the late start time to finish and be dropped.
    page->holdEnd();
    QTest::qWait(1500);
    QVERIFY(!page->recording());
    QVERIFY(sends().isEmpty());
    // The next hold works.
    hold(page, 1);
    // Exactly one send also shows that the dropped hold sent nothing afterwards.
    QVERIFY(waitUntil([&] { return sends().size() == 1; }, 10000));
  }

  void closedWhileRecording() {
    {
      ScreenHost host;
      auto* page = open(host);
      page->holdStart(500);
      QVERIFY(waitUntil([&] { return page->recording(); }, 10000));
      QTest::qWait(300);
      // Proves there is a file to remove; without it the empty folder below would mean nothing.
      QCOMPARE(recordings().size(), 1);
      QPointer<ChatConversationPage> guard(page);
      popScreen(page);
      // The guard turns null when the page is destroyed, so the folder is checked only after the
      // page is really gone.
      QVERIFY(waitUntil([&] { return !guard; }));
    }
    QVERIFY(waitUntil([&] { return recordings().isEmpty(); }, 5000));
    QVERIFY(sends().isEmpty());
  }

  void recorderCannotStart() {
    qputenv("ZR_AUDIO_SOURCE", "no_such_element_anywhere");
    ScreenHost host;
    auto* page = open(host);
    page->holdStart(500);
    QVERIFY(waitUntil([&] { return host.notice() == zr::tr("chat_record_failed"); }, 10000));
    QVERIFY(!page->recording());
  }
};

// Supplies main() and runs the private slots. The moc file is included below because the Q_OBJECT
// class is defined in this .cpp.
QTEST_MAIN(TestChatVoiceMessages)
#include "test_chat_voice_messages.moc"
