// The call screen, the mini call bar, the call history and the call feature
// behind the desktop shell, against the fake back-end's event sockets, its
// call relay and call records, and a recording WebRTC plug-in. The app is
// user 1 ("alice"); the test plays bob (user 2) on his own socket.
#include "fake_backend.h"
#include "fake_messenger.h"
#include "fake_secure_store.h"
#include "fake_webrtc.h"
#include "frame/adaptive_shell.h"
#include "frame/desktop_shell.h"
#include "frame/mobile_shell.h"
#include "frame/routes.h"
#include "frame/screens_registry.h"
#include "frame/zerano_app.h"
#include "core/l10n.h"
#include "core/tr.h"
#include "pages/call/app_call_bridge.h"
#include "pages/call/call_history_page.h"
#include "pages/call/call_page.h"
#include "pages/call/mini_call_bar.h"
#include "pages/chat/chat_conversation_page.h"
#include "services/account/auth_store.h"
#include "services/call/call_service.h"
#include "services/chat/chat_api.h"
#include "services/chat/chat_ws.h"
#include "accessible_events.h"
#include "screen_host.h"
#include "session_fixture.h"
#include "test_util.h"
#include "testing/call_history_page_testing.h"
#include "testing/call_page_testing.h"
#include "testing/call_service_testing.h"
#include "testing/mini_call_bar_testing.h"
#include "ui/bottom_sheet.h"
#include "ui/pull_refresh_list.h"
#include "ui/toast.h"

#include <QClipboard>
#include <QScrollBar>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPlainTextEdit>
#include <QWebSocket>
#include <QtTest>

using namespace zr;
using namespace zr::test;

namespace {

// Plays both ends of a voice call in one process: the app's engine acts for alice, while a Party
// sends and records raw frames for bob. initTestCase installs the fakes, logs alice in and opens
// both sockets once; the engine, the server and its records then live on from test to test. That
// is why init clears the recorded frames and cleanup brings the engine back to idle. A call
// connects when bob's frames meet a connection state raised by hand in the fake WebRTC. Pages are
// checked alone in a ScreenHost or inside a whole ZeranoApp, where the shell opens them.
CallService& engine() { return CallService::instance(); }

// Has no call logic of its own: nothing is answered unless a test sends the reply, so the test
// decides the order of events.
class Party {
 public:
  void open(const QString& wsBase, const QString& token) {
    // Connected before the socket opens, so that the first frames are recorded too.
    QObject::connect(&socket, &QWebSocket::textMessageReceived, &socket, [this](const QString& t) {
      const QJsonObject o = QJsonDocument::fromJson(t.toUtf8()).object();
      // Keep-alive pings are dropped, which leaves frames that matter to a test. Text that is no
      // JSON object is still recorded, as an empty object.
      if (o.value("type") != QJsonValue("ping")) received << o;
    });
    socket.open(QUrl(wsBase + "/api/chat/ws?token=" + token));
  }
  // Returns without waiting for delivery, so callers wait for the effect of the frame before they
  // go on.
  void send(const QJsonObject& frame) {
    socket.sendTextMessage(QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
  }
  // Looks through all frames since init last cleared the list. It can't tell an earlier call from
  // a later one within the same test.
  bool got(const QString& type) const {
    for (const auto& o : received)
      if (o.value("type").toString() == type) return true;
    return false;
  }
  QString lastCallId() const {
    for (auto it = received.rbegin(); it != received.rend(); ++it)
      if (it->contains("call_id")) return it->value("call_id").toString();
    return {};
  }
  QWebSocket socket;
  QList<QJsonObject> received;
};

// An empty endReason leaves the field as CallState sets it, which is how the "ended, none" row
// reaches the default text.
CallState stateOf(CallPhase phase, const QString& endReason = {}) {
  CallState s;
  s.callId = "c";
  s.toUserId = 2;
  s.username = "bob";
  s.phase = phase;
  if (!endReason.isEmpty()) s.endReason = endReason;
  return s;
}

// Without ZR_SCREENSHOT_DIR at build time this neither saves nor waits, so no test may count on
// its 250 ms as a pause.
void shot(QWidget* window, const QString& name) {
#ifdef ZR_SCREENSHOT_DIR
  QDir().mkpath(QStringLiteral(ZR_SCREENSHOT_DIR));
  QTest::qWait(250);  // sheets and screens finish their slide
  window->grab().save(QStringLiteral(ZR_SCREENSHOT_DIR "/") + name + QStringLiteral(".png"));
#else
  Q_UNUSED(window);
  Q_UNUSED(name);
#endif
}

// Gives an empty string when the page has no status label, so a comparison fails instead of
// crashing. The page itself must not be null.
QString statusOf(QWidget* page) {
  auto* l = page->findChild<QLabel*>("callStatus");
  return l ? l->text() : QString();
}

}  // namespace

// Members are destroyed in reverse order: bob's socket goes first and the server last, after the
// messenger that is attached to it.
class TestCallPages : public QObject {
  Q_OBJECT

  FakeBackend server;
  FakeMessenger messenger;
  FakeSecureStore secure;
  FakeWebRtc rtc;
  std::unique_ptr<TempDataDir> data;
  Party bob;

  // Sees just the phase the engine is in when the condition is tested, so a phase that is passed
  // through quickly can be missed.
  bool waitPhase(CallPhase p, int ms = 8000) {
    return waitUntil([&] { return engine().phase().value() == p; }, ms);
  }
  // Alice calls bob and bob answers: the call is connected.
  void connectOutgoing() {
    // Both values are declared before the task that startCall returns, so they outlive it. A
    // failed QVERIFY in this helper returns from the helper alone; the calling test runs on,
    // already marked as failed.
    const qint64 bobId = 2;
    const QString name = "bob";
    auto started = engine().startCall(bobId, name);
    QVERIFY(waitPhase(CallPhase::outgoing));
    QVERIFY(waitUntil([&] { return bob.got("call_invite"); }));
    // The call id is made on alice's side, so it is read from the engine's state, which holds a
    // value once the phase is outgoing.
    bob.send({{"type", "call_accept"}, {"call_id", engine().state().value()->callId}, {"to_user_id", 1}});
    QVERIFY(waitPhase(CallPhase::connecting));
    // The fake connection does not come up by itself. The peer is dereferenced here, so the wait
    // for connecting has to come first.
    rtc.raiseState(*CallService::Testing::peer(engine()), "connected");
    QVERIFY(waitPhase(CallPhase::connected));
  }
  // Also works with no call at all: hangup is skipped and the wait for idle is met at once. An
  // ended call that still has its state is hung up too, which saves waiting for it to clear.
  void endCall() {
    if (engine().state().value()) engine().hangup();
    QVERIFY(waitPhase(CallPhase::idle));
  }

 private slots:
  void initTestCase() {
    data = std::make_unique<TempDataDir>();
    secure.install();
    rtc.install();
    QVERIFY(server.start());
    messenger.attach(server);
    // The address is known once the server has started, and it has to be in the environment before
    // logIn and the chat socket use it.
    qputenv("ZR_BACKEND_URL", server.baseUrl().toUtf8());
    messenger.addUser(1, "alice", {}, "tok-alice");
    messenger.addUser(2, "bob", {}, "tok-bob");
    messenger.makeFriends(1, 2);
    QVERIFY(logIn(server, "tok-alice", 1, "alice"));
    ChatWs::instance().connect();
    bob.open(server.wsBaseUrl(), "tok-bob");
    // Both sockets must be open before the first test, since calls are carried as frames between
    // them and a user without a socket counts as offline.
    QVERIFY(waitUntil([&] { return messenger.openSockets(1) == 1 && messenger.openSockets(2) == 1; }));
    registerScreens();
    Routes::setLoggedInCheck([] { return AuthStore::instance().token().has_value(); });
  }

  void init() {
    // Tests that switch the language set it back on their last line, which a failed check skips.
    // Setting it here keeps such a failure from spreading to the next test.
    L10n::instance().setCode("en");
    bob.received.clear();
    rtc.reset();
  }

  // QtTest runs this after a failed test as well, so a call left open there doesn't make the
  // engine refuse the next one.
  void cleanup() { endCall(); }

  // ---- texts ------------------------------------------------------------

  void statusText_data() {
    QTest::addColumn<int>("phase");  // -1: no call
    QTest::addColumn<QString>("reason");
    QTest::addColumn<int>("elapsed");
    QTest::addColumn<QString>("text");
    QTest::newRow("no call") << -1 << "" << 0 << "Calling…";
    QTest::newRow("outgoing") << int(CallPhase::outgoing) << "" << 0 << "Ringing…";
    QTest::newRow("incoming") << int(CallPhase::incoming) << "" << 0 << "Invites you to a voice call";
    QTest::newRow("connecting") << int(CallPhase::connecting) << "" << 0 << "Connecting audio…";
    QTest::newRow("connected 0") << int(CallPhase::connected) << "" << 0 << "In call 00:00";
    QTest::newRow("connected 59") << int(CallPhase::connected) << "" << 59 << "In call 00:59";
    QTest::newRow("connected 61") << int(CallPhase::connected) << "" << 61 << "In call 01:01";
    // 7384 s is 123 * 60 + 4: minutes run on past 59 and are not turned into hours.
    QTest::newRow("connected 2 h") << int(CallPhase::connected) << "" << 7384 << "In call 123:04";
    QTest::newRow("ended, reason") << int(CallPhase::ended) << "Peer hung up" << 0 << "Peer hung up";
    QTest::newRow("ended, none") << int(CallPhase::ended) << "" << 0 << "Call ended";
  }
  void statusText() {
    QFETCH(int, phase);
    QFETCH(QString, reason);
    QFETCH(int, elapsed);
    QFETCH(QString, text);
    std::optional<CallState> call;
    // A negative phase leaves the optional empty, which stands for a screen without a call.
    if (phase >= 0) call = stateOf(CallPhase(phase), reason);
    QCOMPARE(CallPage::Testing::statusText(call, elapsed), text);
  }

  void avatarAndMiniLabel() {
    QCOMPARE(CallPage::avatarLetter("bob"), QString("B"));
    // The letter is put in upper case by Unicode rules, not just for ASCII; an empty name gives a
    // question mark.
    QCOMPARE(CallPage::avatarLetter("élan"), QString("É"));
    QCOMPARE(CallPage::avatarLetter(""), QString("?"));
    QCOMPARE(CallPage::Testing::two(7), QString("07"));
    // Pads to at least two digits but cuts nothing off, which long calls need for their minutes.
    QCOMPARE(CallPage::Testing::two(100), QString("100"));
    const QDateTime now = QDateTime::currentDateTime();
    CallState s = stateOf(CallPhase::connected);
    // 75 minutes and 3 seconds before the same `now` that is passed to label, so the expected
    // 75:03 doesn't depend on how fast the test runs.
    s.startedAt = now.addSecs(-(75 * 60 + 3));
    QCOMPARE(MiniCallBar::Testing::label(s, now), QString("75:03"));
    s.startedAt.reset();
    // A connected call without a start time can't show a duration and falls back to the calling
    // label. The expected words are Chinese although init chose English, so the bar's label does
    // not follow the language.
    QCOMPARE(MiniCallBar::Testing::label(s, now), QString("呼叫中…"));
    QCOMPARE(MiniCallBar::Testing::label(stateOf(CallPhase::incoming), now), QString("来电"));
    QCOMPARE(MiniCallBar::Testing::label(stateOf(CallPhase::connecting), now), QString("连接中…"));
    QCOMPARE(MiniCallBar::Testing::label(stateOf(CallPhase::outgoing), now), QString("呼叫中…"));
  }

  void duration_data() {
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0 << "0秒";
    QTest::newRow("59") << 59 << "59秒";
    // A full minute still names its zero seconds.
    QTest::newRow("60") << 60 << "1分0秒";
    QTest::newRow("125") << 125 << "2分5秒";
    QTest::newRow("3599") << 3599 << "59分59秒";
    QTest::newRow("3600") << 3600 << "1小时0分";
    // 3725 s is 1 h 2 min 5 s; from one hour on the seconds are left out.
    QTest::newRow("3725") << 3725 << "1小时2分";
  }
  void duration() {
    QFETCH(int, seconds);
    QFETCH(QString, text);
    QCOMPARE(CallHistoryPage::Testing::duration(seconds), text);
  }

  void timeText_data() {
    // "now" is 2026-03-10 00:30 local time (the program runs under a non-UTC TZ).
    QTest::addColumn<QDateTime>("at");
    QTest::addColumn<QString>("text");
    const QDate d(2026, 3, 10);
    QTest::newRow("today") << QDateTime(d, QTime(0, 5)) << "00:05";
    // Just 31 minutes before `now`, yet yesterday: the calendar date decides, not the hours that
    // have passed.
    QTest::newRow("yesterday late") << QDateTime(d.addDays(-1), QTime(23, 59)) << "昨天 23:59";
    QTest::newRow("this year") << QDateTime(QDate(2026, 1, 7), QTime(9, 5)) << "1月7日 09:05";
    QTest::newRow("other year") << QDateTime(QDate(2025, 12, 31), QTime(23, 0)) << "2025-12-31";
    // A date ahead of `now` gets the full date without a time, even in the same year.
    QTest::newRow("future") << QDateTime(d.addDays(2), QTime(8, 0)) << "2026-03-12";
  }
  void timeText() {
    QFETCH(QDateTime, at);
    QFETCH(QString, text);
    // With the zone at UTC, mixing up local and UTC time would go unnoticed, so the test refuses
    // to run that way.
    QVERIFY(qgetenv("TZ") != "UTC");
    const QDateTime now(QDate(2026, 3, 10), QTime(0, 30));
    QCOMPARE(CallHistoryPage::Testing::timeText(at, now), text);
    QCOMPARE(CallHistoryPage::Testing::timeText(std::nullopt, now), QString());
  }

  void recordStatus_data() {
    QTest::addColumn<QString>("direction");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("duration");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("icon");
    QTest::newRow("answered 90 s") << "out" << "answered" << 90 << "1分30秒" << "outgoing";
    // An answered call of zero length shows the word instead of a duration of 0 seconds.
    QTest::newRow("answered 0 s") << "in" << "answered" << 0 << "Answered" << "incoming";
    QTest::newRow("missed") << "in" << "missed" << 0 << "Missed call" << "missed";
    // The icon depends on the direction first: outgoing calls keep the outgoing icon whatever
    // their status, and incoming ones that were not answered get the missed icon.
    QTest::newRow("rejected in") << "in" << "rejected" << 0 << "Declined" << "missed";
    QTest::newRow("rejected out") << "out" << "rejected" << 0 << "Declined" << "outgoing";
    QTest::newRow("canceled in") << "in" << "canceled" << 0 << "Canceled" << "missed";
    QTest::newRow("canceled out") << "out" << "canceled" << 0 << "Canceled" << "outgoing";
    QTest::newRow("ringing") << "out" << "ringing" << 0 << "No answer" << "outgoing";
    // A status the page doesn't know falls back to a text for the direction.
    QTest::newRow("other out") << "out" << "odd" << 0 << "Outgoing" << "outgoing";
    QTest::newRow("other in") << "in" << "odd" << 0 << "Peer" << "missed";
  }
  void recordStatus() {
    QFETCH(QString, direction);
    QFETCH(QString, status);
    QFETCH(int, duration);
    QFETCH(QString, text);
    QFETCH(QString, icon);
    CallRecord r;
    r.direction = direction;
    r.status = status;
    r.durationSec = duration;
    QCOMPARE(CallHistoryPage::Testing::statusText(r), text);
    QCOMPARE(CallHistoryPage::Testing::iconName(r), icon);
  }

  // ---- diagnostics --------------------------------------------------------

  void diagnosticsFromStats() {
    // The list mixes reports that count with ones that must be passed over: a pair still in
    // progress, which has no round trip time, and a video stream. The remote candidate has no
    // protocol, and the audio level comes as a string.
    const QVariantList reports{
        QVariantMap{{"type", "local-candidate"}, {"id", "L1"}, {"candidateType", "host"},
                    {"protocol", "udp"}, {"address", "10.0.0.2"}},
        QVariantMap{{"type", "remote-candidate"}, {"id", "R1"}, {"candidateType", "relay"},
                    {"address", "203.0.113.9"}},
        QVariantMap{{"type", "candidate-pair"}, {"state", "in-progress"}, {"nominated", true},
                    {"localCandidateId", "L1"}, {"remoteCandidateId", "R1"}},
        QVariantMap{{"type", "candidate-pair"}, {"state", "succeeded"}, {"selected", true},
                    {"localCandidateId", "L1"}, {"remoteCandidateId", "R1"},
                    {"currentRoundTripTime", 0.042}},
        QVariantMap{{"type", "inbound-rtp"}, {"kind", "audio"}, {"bytesReceived", 102400},
                    {"packetsReceived", 500}, {"packetsLost", 3}, {"audioLevel", "0.25"},
                    {"jitter", 0.004}},
        QVariantMap{{"type", "inbound-rtp"}, {"kind", "video"}, {"bytesReceived", 1}},
        QVariantMap{{"type", "outbound-rtp"}, {"kind", "audio"}, {"bytesSent", 51200}},
        QVariantMap{{"type", "remote-inbound-rtp"}, {"kind", "audio"}},
    };
    const QStringList lines = CallService::Testing::diagnosticsFrom("connected", QString("connected"),
                                                            reports, QString("s-9"), false);
    // Sizes are divided by 1024: 102400 bytes give 100.0 KB and 51200 give 50.0 KB. The missing
    // protocol leaves two spaces after relay, and missing counters read as 0.
    QCOMPARE(lines, (QStringList{
                        "阶段: connected", "连接状态: connected", "ICE 状态: connected",
                        "本地候选: host udp 10.0.0.2", "远端候选: relay  203.0.113.9", "RTT: 0.042s",
                        "收音频: 100.0 KB  包 500  丢包 3", "音量电平: 0.2500", "抖动: 0.004s",
                        "发音频: 50.0 KB", "对端收包: 0  丢包 0",
                        "远端音轨: s-9 enabled=true muted=false",
                        "本地音轨: enabled=true muted=false"}));
    // Nothing attached yet, microphone muted, no statistics.
    QCOMPARE(CallService::Testing::diagnosticsFrom("connecting", QString("new"), {}, std::nullopt, true),
             (QStringList{"阶段: connecting", "连接状态: new", "ICE 状态: new", "远端音频流: 未挂载",
                          "本地音轨: enabled=false muted=false"}));
  }

  void diagnosticsSheet() {
    ScreenHost host;
    // No call: the phase line and no peer connection.
    auto* view = new CallDiagnosticsView;
    auto* sheet = BottomSheet::openSheet(host.app.get(), view);
    QVERIFY(sheet);
    QVERIFY(waitUntil([&] { return !view->shownLines().isEmpty(); }));
    QCOMPARE(view->shownLines(), (QStringList{"阶段: idle", "RTCPeerConnection: 未建立"}));
    sheet->finish();
    QVERIFY(waitUntil([&] { return BottomSheet::shownIn(host.app.get()).isEmpty(); }));

    // A call: the rate line from two refreshes, then the copy.
    connectOutgoing();
    // The peer already exists here, since connectOutgoing ends in the connected phase, so the
    // sheet has a connection to ask for statistics.
    auto* page = host.push(new CallPage);
    rtc.stats = {QVariantMap{{"type", "inbound-rtp"}, {"kind", "audio"}, {"bytesReceived", 102400}}};
    CallPage::Testing::showDiagnostics(*page);
    QPointer<CallDiagnosticsView> diag;
    // Without a call the view shows two lines, so more than two means that the statistics of this
    // call have arrived.
    QVERIFY(waitUntil([&] {
      diag = host.app->findChild<CallDiagnosticsView*>();
      return diag && diag->shownLines().size() > 2;
    }));
    // A rate needs two samples, so the first refresh must not show one.
    QVERIFY(!diag->text().contains("接收速率"));
    // 133120 - 102400 is 30720 bytes, or 30.0 KB; the expected 15.0 KB/s is that growth spread
    // over two seconds.
    rtc.stats = {QVariantMap{{"type", "inbound-rtp"}, {"kind", "audio"}, {"bytesReceived", 133120}}};
    auto second = CallDiagnosticsView::Testing::refresh(*diag);
    QVERIFY(waitUntil([&] { return diag->shownLines().last() == "接收速率: 15.0 KB/s"; }));
    CallDiagnosticsView::Testing::copy(*diag);
    // The copied text is the title line followed by the lines on display, so the clipboard matches
    // what the user sees.
    QCOMPARE(QGuiApplication::clipboard()->text(),
             "通话诊断\n" + diag->shownLines().join('\n'));
    QCOMPARE(host.notice(), zr::tr("call_diag_copied"));
    QVERIFY(diag->refreshing());
    // Closed by the backdrop: the refreshes stop.
    BottomSheet::shownIn(host.app.get()).first()->finish();
    // The view may be deleted or merely stopped by now; either one ends the refreshes.
    QVERIFY(waitUntil([&] { return !diag || !diag->refreshing(); }));
  }

  // ---- the call screen on its own -----------------------------------------

  void screenFollowsTheCall() {
    ScreenHost host;
    auto* page = host.push(new CallPage);
    // A "second" of 100 ms turns the delay of 1.5 s into 150 ms. The setting is made on this page,
    // right after it is pushed.
    CallPage::Testing::setSecondMs(*page, 100);  // the close delay of 1.5 "seconds"
    QCOMPARE(statusOf(page), QString("Calling…"));
    // A screen opened without a call closes itself 1.5 s later.
    QVERIFY(page->closeArmed());
    // The page is deleted when it closes, so a QPointer tells when it is gone, where a plain
    // pointer would dangle.
    QPointer<CallPage> gone = page;
    QVERIFY(waitUntil([&] { return !gone; }, 3000));

    connectOutgoing();
    QPointer<CallPage> shown = host.push(new CallPage);
    QVERIFY(shown->clockRunning());
    // The last digit is left open, so a slow start of up to nine seconds still passes.
    QVERIFY(statusOf(shown).startsWith("In call 00:0"));
    // Hang-up closes the screen at once; nothing closes later.
    tap(shown->findChild<QAbstractButton*>("hangupButton"));
    QVERIFY(waitUntil([&] { return !shown; }));
    QVERIFY(waitUntil([&] { return bob.got("call_end"); }));
  }

  // The clock changes only the status line: a press on hang-up held across
  // a tick still ends the call, and no widget is made per tick.
  void pressHeldAcrossATick() {
    ScreenHost host;
    connectOutgoing();
    auto* page = host.push(new CallPage);
    QVERIFY(page->clockRunning());
    QPointer<QAbstractButton> hangup = page->findChild<QAbstractButton*>("hangupButton");
    QVERIFY(hangup);
    const QPoint centre(hangup->width() / 2, 6 + 34);  // the round button's circle
    QTest::mousePress(hangup, Qt::LeftButton, {}, centre);
    QVERIFY(hangup->isDown());
    // Counting starts after the press, so widgets made for the page itself or for the press are
    // not included.
    WidgetBirths births;
    const QString before = statusOf(page);
    // Any change of the text will do, so the test need not know at which second it began.
    QVERIFY(waitUntil([&] { return statusOf(page) != before; }, 4000));  // one tick
    QCOMPARE(births.count(), 0);
    // Checked before isDown: had the tick rebuilt the button, the pointer would be null and the
    // held press lost.
    QVERIFY(hangup);
    QVERIFY(hangup->isDown());
    QTest::mouseRelease(hangup, Qt::LeftButton, {}, centre);
    QVERIFY(waitUntil([&] { return bob.got("call_end"); }));
    QVERIFY(waitPhase(CallPhase::idle));
  }

  // Closed to the tray, the screen shows no ticks; shown again, its clock
  // reads the time since the call started, not the ticks it saw.
  void clockFollowsTheStartWhileHidden() {
    ScreenHost host;
    connectOutgoing();
    auto* page = host.push(new CallPage);
    // Both optionals are dereferenced without a test, which relies on connectOutgoing having
    // reached connected, where the start time is set.
    const QDateTime started = *engine().state().value()->startedAt;
    auto since = [&] { return int(started.secsTo(QDateTime::currentDateTime())); };
    host.app->hide();
    const int hiddenAt = since();
    // Real time has to pass here; three seconds are enough to tell a clock that stood still from
    // one that reads the start time.
    QVERIFY(waitUntil([&] { return since() >= hiddenAt + 3; }, 10000));
    host.app->show();
    QVERIFY(QTest::qWaitForWindowExposed(host.app.get()));
    // The page and the test round to whole seconds at different moments, so they may be one apart.
    QVERIFY(waitUntil([&] { return std::abs(page->elapsed() - since()) <= 1; }, 2500));
    // A clock that counted its own ticks would still be near hiddenAt, as it got none while
    // hidden.
    QVERIFY(page->elapsed() >= hiddenAt + 3);
    QCOMPARE(statusOf(page), CallPage::Testing::statusText(engine().state().value(), page->elapsed()));
  }

  void declineSendsReject() {
    ScreenHost host;
    // The invitation also goes through the server, so the relay knows the call and can pass the
    // rejection back to bob.
    bob.send({{"type", "call_invite"}, {"call_id", "dec-1"}, {"to_user_id", 1}});
    // The shell's part: the invitation rings the engine.
    engine().ringIncoming("dec-1", 2, "bob");
    QPointer<CallPage> page = host.push(new CallPage);
    QVERIFY(page->findChild<QAbstractButton*>("answerButton"));
    tap(page->findChild<QAbstractButton*>("declineButton"));
    QVERIFY(waitUntil([&] { return !page; }));
    QVERIFY(waitUntil([&] { return bob.got("call_reject"); }));
    // No wait is needed: by the time bob has the rejection, the engine must have let go of the
    // call.
    QCOMPARE(engine().phase().value(), CallPhase::idle);
  }

  // ---- the call feature behind the desktop shell ------------------------

  void incomingThroughTheShell() {
    // The bridge makes the engine's calls open screens in the app. Other tests install it again,
    // so a repeated call has to be harmless.
    installAppCallBridge();
    L10n::instance().setCode("zh-CN");
    std::unique_ptr<ZeranoApp> app(createZeranoApp());
    app->resize(1280, 800);
    app->show();
    QVERIFY(QTest::qWaitForWindowExposed(app.get()));
    // Counts call screens in the app's own list of screens, so a second one opened for the same
    // call would show up as 2.
    auto pages = [&] {
      int n = 0;
      for (QWidget* s : app->screens()) n += qobject_cast<CallPage*>(s) ? 1 : 0;
      return n;
    };
    MiniCallBar* bar = app->findChild<MiniCallBar*>();
    QVERIFY(bar);
    QVERIFY(bar->isHidden());
    // Unlike declineSendsReject, nothing rings the engine by hand here: the frame alone has to
    // open the screen.
    bob.send({{"type", "call_invite"}, {"call_id", "shell-1"}, {"to_user_id", 1}});
    QVERIFY(waitUntil([&] { return pages() == 1; }));
    QVERIFY(waitUntil([&] { return bar->label() == "来电"; }));
    QVERIFY(!bar->isHidden());
    // Counted again after the bar has reacted, since one invitation must not open a second screen.
    QCOMPARE(pages(), 1);
    CallPage* page = app->findChild<CallPage*>();
    tap(page->findChild<QAbstractButton*>("answerButton"));
    QVERIFY(waitUntil([&] { return bob.got("call_accept"); }));
    // Answer keeps the screen with its two buttons until the caller's offer.
    QVERIFY(page->findChild<QAbstractButton*>("answerButton"));
    // As the called side, alice sets up her audio from the caller's offer, so this frame takes the
    // call on to connecting.
    bob.send({{"type", "call_signal"}, {"call_id", "shell-1"}, {"to_user_id", 1},
              {"data", QJsonObject{{"type", "sdp"},
                                   {"sdp", QJsonObject{{"type", "offer"}, {"sdp", "v=0 offer"}}}}}});
    // The peer used below exists from this phase on, so the wait must stay ahead of raiseState.
    QVERIFY(waitPhase(CallPhase::connecting));
    QVERIFY(waitUntil([&] { return bar->label() == "连接中…"; }));
    rtc.raiseState(*CallService::Testing::peer(engine()), "connected");
    rtc.raiseTrack(*CallService::Testing::peer(engine()), "remote-1");
    // 204800 / 1024 is the 200.0 KB that the diagnostics have to show further down.
    rtc.stats = {QVariantMap{{"type", "inbound-rtp"}, {"kind", "audio"}, {"bytesReceived", 204800},
                             {"packetsReceived", 900}}};
    QVERIFY(waitUntil([&] { return bar->label() == "00:00"; }));
    QCOMPARE(pages(), 1);
    // Looked up afresh after the phase changes instead of trusting the pointer taken while the
    // phone rang.
    page = app->findChild<CallPage*>();
    QVERIFY(waitUntil([&] { return statusOf(page).startsWith(zr::tr("call_in_call") + " 00:0"); }));
    shot(app.get(), "call_connected_zh-CN");
    CallPage::Testing::showDiagnostics(*page);
    QVERIFY(waitUntil([&] {
      auto* d = app->findChild<CallDiagnosticsView*>();
      return d && d->text().contains("收音频: 200.0 KB");
    }));
    shot(app.get(), "call_diagnostics_connected_zh-CN");
    BottomSheet::shownIn(app.get()).first()->finish();
    QVERIFY(waitUntil([&] { return BottomSheet::shownIn(app.get()).isEmpty(); }));

    // Minimised: not reopened for this call, a tap on the mini bar reopens it.
    QPointer<CallPage> current = app->findChild<CallPage*>();
    tap(current->findChild<QAbstractButton*>("minimizeButton"));
    QVERIFY(waitUntil([&] { return pages() == 0; }));
    shot(app.get(), "call_minibar_desktop_zh-CN");
    // Muting changes the state of the call. It is done while the screen is minimised to show that
    // such a change doesn't bring the screen back.
    auto muting = engine().toggleMute();
    // Something that must not happen can't be waited for, so a wrongly opened screen gets 100 ms
    // to appear.
    QTest::qWait(100);
    QCOMPARE(pages(), 0);
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 3, bar->height() / 2));
    QVERIFY(waitUntil([&] { return pages() == 1; }));

    // The other side hangs up: the reason shows, the bar goes, the screen closes later.
    current = app->findChild<CallPage*>();
    bob.send({{"type", "call_end"}, {"call_id", "shell-1"}, {"to_user_id", 1}});
    // The screen is kept open for a while to show the reason. The pointer is tested first, because
    // the screen deletes itself when it closes.
    QVERIFY(waitUntil([&] { return current && statusOf(current) == zr::tr("call_ended_peer"); }));
    // Checked without a wait: the bar must be hidden by the time the reason shows.
    QVERIFY(bar->isHidden());
    shot(app.get(), "call_ended_zh-CN");
    QVERIFY(waitUntil([&] { return pages() == 0; }, 4000));
    L10n::instance().setCode("en");
  }

  void outgoingThroughTheShell_data() {
    QTest::addColumn<bool>("mobile");
    QTest::newRow("desktop") << false;
    QTest::newRow("mobile") << true;
  }
  void outgoingThroughTheShell() {
    QFETCH(bool, mobile);
    installAppCallBridge();
    L10n::instance().setCode("zh-CN");
    // The mobile row builds the app around an AdaptiveShell, with the desktop shell as its inner
    // builder; the desktop row uses the app's normal set-up. The width of 420 or 1280 set below
    // goes with that choice.
    std::unique_ptr<ZeranoApp> app(
        mobile ? new ZeranoApp(
                     [](const QString& key) {
                       return new AdaptiveShell(false, [key] { return new ZrShell(key); }, key);
                     },
                     &currentShellKey)
               : createZeranoApp());
    app->resize(mobile ? 420 : 1280, 800);
    app->show();
    QVERIFY(QTest::qWaitForWindowExposed(app.get()));
    const qint64 bobId = 2;
    const QString name = "bob";
    auto started = engine().startCall(bobId, name);
    // The shell opens the call screen for the outgoing call.
    QPointer<CallPage> page;
    // The assignment inside the condition is intended: it keeps the page that was found and tests
    // it in one step.
    QVERIFY(waitUntil([&] { return (page = app->findChild<CallPage*>()) != nullptr; }));
    tap(page->findChild<QAbstractButton*>("minimizeButton"));
    QVERIFY(waitUntil([&] { return !page; }));
    MiniCallBar* bar = nullptr;
    // An app may hold more than one bar, for instance one per layout, so the visible one is
    // picked.
    QVERIFY(waitUntil([&] {
      for (MiniCallBar* b : app->findChildren<MiniCallBar*>())
        if (b->isVisible()) bar = b;
      return bar != nullptr;
    }));
    QCOMPARE(bar->label(), QString("呼叫中…"));
    shot(app.get(), mobile ? "call_minibar_mobile_zh-CN" : "call_minibar_outgoing_zh-CN");
    // The bar's hang-up ends the call; the bar goes away at once.
    tap(bar->findChild<QAbstractButton*>("miniHangup"));
    // Bob has not answered yet. Which of the two frames reports the end is left open; he just has
    // to be told.
    QVERIFY(waitUntil([&] { return bob.got("call_cancel") || bob.got("call_end"); }));
    QVERIFY(waitUntil([&] { return bar->isHidden(); }));
    L10n::instance().setCode("en");
  }

  // The conversation's call button, a friend nobody holds online: the call
  // screen opens from the first tap, while the media are still being set up,
  // and when the back-end answers at once that he is unavailable it shows why
  // the call ended, in both shells.
  void callFromConversationAnsweredAtOnce_data() {
    QTest::addColumn<bool>("mobile");
    QTest::newRow("desktop") << false;
    QTest::newRow("mobile") << true;
  }
  void callFromConversationAnsweredAtOnce() {
    QFETCH(bool, mobile);
    installAppCallBridge();
    const qint64 carol = 3;
    // The users outlive a test row, so carol is added in the first row and found again in the
    // second.
    if (!messenger.user(carol)) {
      messenger.addUser(carol, "carol", {}, "tok-carol");
      messenger.makeFriends(1, carol);
    }
    // Having no open socket is what makes carol unavailable to the back-end.
    QCOMPARE(messenger.openSockets(carol), 0);
    std::unique_ptr<ZeranoApp> app(
        mobile ? new ZeranoApp(
                     [](const QString& key) {
                       return new AdaptiveShell(false, [key] { return new ZrShell(key); }, key);
                     },
                     &currentShellKey)
               : createZeranoApp());
    app->resize(mobile ? 420 : 1280, 800);
    app->show();
    QVERIFY(QTest::qWaitForWindowExposed(app.get()));
    Conversation c;
    c.id = messenger.createDirect(1, carol);
    c.otherUser = ChatUser{carol, "carol", QString("Carol"), std::nullopt, "friend"};
    auto* conversation = new ChatConversationPage(c);
    // The result of push is kept for the rest of the test, while the conversation stays on the
    // stack under the call screen.
    auto shown = app->push(conversation);
    QVERIFY(waitUntil([&] { return app->topScreen() == conversation; }));
    // The media take their time (the microphone, the peer): the screen shows
    // the call meanwhile, before the invitation goes out.
    rtc.hold("createPeer");
    tap(conversation->findChild<QWidget*>("callButton"));
    QPointer<CallPage> page;
    QVERIFY(waitUntil([&] { return (page = app->findChild<CallPage*>()) != nullptr; }));
    // Finding the page among the app's children is not enough; it must also be the screen on top.
    QVERIFY(waitUntil([&] { return page && app->topScreen() == page.data(); }));
    QCOMPARE(statusOf(page), zr::tr("call_ringing"));
    // One held request proves that the set-up is still waiting, so the ringing text above was
    // shown before the peer was ready.
    QVERIFY(waitUntil([&] { return rtc.heldCount() == 1; }));
    QVERIFY(page);
    // Counts over all frames recorded so far, including those of an earlier row, so the number is
    // useful just as a difference. Each comparison adds 1 or 0.
    const auto invitesToCarol = [&] {
      int n = 0;
      for (const auto& f : messenger.callFrames)
        n += f.json().value("type").toString() == "call_invite" &&
             f.json().value("to_user_id").toInteger() == carol;
      return n;
    };
    // Taken before the release, because the invitation may go out as soon as the peer is ready.
    const int invitesBefore = invitesToCarol();
    rtc.release();
    QVERIFY(waitUntil([&] { return invitesToCarol() == invitesBefore + 1; }));
    // The refusal comes back almost at once, yet the screen has to stay long enough for the reason
    // to be read.
    QVERIFY(waitUntil([&] { return page && statusOf(page) == zr::tr("call_peer_offline"); }));
    // The screen closes on its own after the end, back to the conversation.
    QVERIFY(waitUntil([&] { return !page; }, 4000));
    // The call screen must remove itself alone and leave the conversation beneath it in place.
    QCOMPARE(app->topScreen(), conversation);
    QVERIFY(waitPhase(CallPhase::idle));
  }

  // ---- call history --------------------------------------------------------

  void history() {
    const QDateTime now = QDateTime::currentDateTime();
    messenger.addCall(1, 2, "out", "answered", 125, now.addSecs(-600));
    messenger.addCall(1, 2, "in", "missed", 0, now.addDays(-1));
    messenger.addCall(1, 2, "in", "rejected", 0, now.addDays(-40));
    // Starts from 5 so that the 0 checked below proves that opening the page cleared the count.
    ChatApi::missedCalls().setValue(5);
    for (const QString lang : {"en", "zh-CN"}) {
      L10n::instance().setCode(lang);
      ScreenHost host;
      auto* page = host.push(new CallHistoryPage);
      QVERIFY(waitUntil([&] { return !page->loading(); }));
      // The server keeps the records of calls made by earlier tests, so the exact number isn't
      // known here.
      QVERIFY(page->records().size() >= 3);  // with the calls of the cases before
      QCOMPARE(ChatApi::missedCalls().value(), 0);
      QVERIFY(!server.requests("POST", "/api/chat/calls/seen").isEmpty());
      const auto subs = page->findChildren<QLabel*>("callSub");
      QCOMPARE(subs.size(), page->records().size());
      // 125 s is 2 min 5 s. The check runs for both languages, so the words of the duration stay
      // Chinese in the English list as well.
      QVERIFY(std::any_of(subs.begin(), subs.end(),
                          [](QLabel* l) { return l->text().startsWith("2分5秒 · "); }));
      host.screenshot("call_history_" + lang);
      // Every stop of the keyboard has a name of words: the refresh says what it does.
      QCOMPARE(face(page->findChild<QAbstractButton*>("refreshButton"))->text(QAccessible::Name), zr::tr("a11y_refresh"));
      QVERIFY2(focusStopFaults(page).isEmpty(), qPrintable(focusStopFaults(page).join("; ")));
      // The app bar's refresh loads and marks seen again.
      const auto seen = server.requests("POST", "/api/chat/calls/seen").size();
      tap(page->findChild<QAbstractButton*>("refreshButton"));
      // The request log keeps growing, so a new request shows as a higher count than before the
      // tap.
      QVERIFY(waitUntil([&] { return server.requests("POST", "/api/chat/calls/seen").size() > seen; }));
    }
    L10n::instance().setCode("en");
  }

  void screenshots() {
    for (const QString lang : {"en", "zh-CN", "ja", "hi"}) {
      L10n::instance().setCode(lang);
      ScreenHost host;
      const qint64 bobId = 2;
      const QString name = "bob";
      auto started = engine().startCall(bobId, name);
      // Waiting for outgoing ensures that the page opens with a call; without one it would close
      // itself after a short while.
      QVERIFY(waitPhase(CallPhase::outgoing));
      auto* page = host.push(new CallPage);
      shot(host.app.get(), "call_outgoing_" + lang);
      QVERIFY2(focusStopFaults(page).isEmpty(), qPrintable(focusStopFaults(page).join("; ")));
      bob.send({{"type", "call_accept"}, {"call_id", engine().state().value()->callId}, {"to_user_id", 1}});
      QVERIFY(waitPhase(CallPhase::connecting));
      rtc.raiseState(*CallService::Testing::peer(engine()), "connected");
      rtc.raiseTrack(*CallService::Testing::peer(engine()), "remote-1");
      QVERIFY(waitPhase(CallPhase::connected));
      // Waiting for the first tick gives the pictures of all four languages the same time.
      QVERIFY(waitUntil([&] { return statusOf(page).endsWith("00:01"); }, 3000));
      shot(host.app.get(), "call_connected_" + lang);
      // Set before the sheet opens, so that its first refresh already has the full set of lines to
      // draw.
      rtc.stats = {
          QVariantMap{{"type", "local-candidate"}, {"id", "L1"}, {"candidateType", "host"},
                      {"protocol", "udp"}, {"address", "192.168.1.20"}},
          QVariantMap{{"type", "remote-candidate"}, {"id", "R1"}, {"candidateType", "srflx"},
                      {"protocol", "udp"}, {"address", "203.0.113.9"}},
          QVariantMap{{"type", "candidate-pair"}, {"state", "succeeded"}, {"nominated", true},
                      {"localCandidateId", "L1"}, {"remoteCandidateId", "R1"},
                      {"currentRoundTripTime", 0.038}},
          QVariantMap{{"type", "inbound-rtp"}, {"kind", "audio"}, {"bytesReceived", 310272},
                      {"packetsReceived", 1520}, {"packetsLost", 2}, {"jitter", 0.003}},
          QVariantMap{{"type", "outbound-rtp"}, {"kind", "audio"}, {"bytesSent", 298000}}};
      CallPage::Testing::showDiagnostics(*page);
      QVERIFY(waitUntil([&] {
        auto* d = host.app->findChild<CallDiagnosticsView*>();
        return d && d->text().contains("收音频");
      }));
      shot(host.app.get(), "call_diagnostics_" + lang);
      // The engine refuses a second call while one is running, so this one has to end before the
      // incoming call below can ring.
      endCall();
      // The screen closes 1.5 s after the end, and its sheet with it.
      QVERIFY(waitUntil([&] { return BottomSheet::shownIn(host.app.get()).isEmpty(); }, 4000));
      // An incoming call.
      engine().ringIncoming("shot-" + lang, 2, "bob");
      // Pushed after the ringing has begun, since a page builds its buttons for the phase the call
      // is in.
      auto* incoming = host.push(new CallPage);
      shot(host.app.get(), "call_incoming_" + lang);
      QVERIFY2(focusStopFaults(incoming).isEmpty(), qPrintable(focusStopFaults(incoming).join("; ")));
      endCall();
    }
    L10n::instance().setCode("en");
  }

  // (The last two tests take the place of the back-end's call list.)
  //
  // A reload (the app bar's button or a pull) with the list scrolled and a
  // card focused keeps the scroll value and the focus; the cards are
  // updated in place, and a new call adds one card.
  void historyKeepsItsPlace_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("newCalls");
    QTest::newRow("refresh button") << "button" << 0;
    QTest::newRow("pull") << "pull" << 0;
    QTest::newRow("pull, a new call") << "pull" << 1;
  }
  void historyKeepsItsPlace() {
    QFETCH(QString, how);
    QFETCH(int, newCalls);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Builds one entry in the form the back-end sends: missed calls are incoming, the others
    // outgoing, and the time is in milliseconds since the epoch.
    auto record = [](const QString& status, int seconds, const QDateTime& at) {
      return QJsonObject{{"peer", QJsonObject{{"id", 2}, {"username", "bob"}}},
                         {"direction", status == "missed" ? "in" : "out"},
                         {"status", status},
                         {"duration_sec", seconds},
                         {"created_at", double(at.toMSecsSinceEpoch())}};
    };
    QJsonArray calls;
    // Newest first, one minute apart, starting an hour ago. Durations run from 60 to 89 s, so no
    // two cards have the same text.
    for (int i = 0; i < 30; ++i) calls << record("answered", 60 + i, now.addSecs(-3600 - i * 60));
    server.on("GET", "/api/chat/calls", Answer::json(calls));
    ScreenHost host;
    auto* page = host.push(new CallHistoryPage);
    QVERIFY(waitUntil([&] { return !page->loading() && page->records().size() == 30; }));
    QPointer<PullRefreshList> list = page->findChild<PullRefreshList*>("callList");
    QVERIFY(list);
    QPointer<QScrollBar> bar = list->verticalScrollBar();
    // The scroll range appears once the cards are laid out; over 600 px leaves room on both sides
    // of the middle.
    QVERIFY(waitUntil([&] { return bar->maximum() > 600; }));
    // The middle is neither end of the range, so a jump to the top or to the bottom would be
    // noticed.
    bar->setValue(bar->maximum() / 2);
    // Read before the card gets the focus, so the check at the end also covers scrolling caused by
    // the focus.
    const int position = bar->value();
    const QList<QWidget*> cards = page->findChildren<QWidget*>("callRow");
    QCOMPARE(cards.size(), page->records().size());
    QPointer<QWidget> focused = cards[cards.size() / 2];
    focused->setFocus(Qt::TabFocusReason);
    QVERIFY(waitUntil([&] { return focused->hasFocus(); }));
    // The card itself plus all widgets inside it: the exact number a new call may add to the tree.
    const int perCard = 1 + int(focused->findChildren<QWidget*>().size());
    const int before = int(page->records().size());
    for (int i = 0; i < newCalls; ++i) calls.prepend(record("missed", 0, now));
    server.on("GET", "/api/chat/calls", Answer::json(calls));
    // Clears the requests of the first load, so the counts below belong to the reload alone.
    server.clearRequests();
    // Started after the first load, so it counts just the widgets that the reload makes or
    // deletes.
    TreeWatch tree(page);
    if (how == "button") {
      tap(page->findChild<QAbstractButton*>("refreshButton"));
    } else {
      auto pulled = list->refresh();
    }
    // The widget with the focus as the reload starts (a clicked button takes it).
    const QPointer<QWidget> focus = QApplication::focusWidget();
    QVERIFY(focus);
    // A pull has no button to take the focus, so there it must still be on the card.
    QVERIFY(how == "button" || focus == focused);
    // loading() alone could still be false before the reload starts, so the wait also asks for the
    // seen request.
    QVERIFY(waitUntil([&] { return !server.requests("POST", "/api/chat/calls/seen").isEmpty() && !page->loading(); }));
    QCOMPARE(int(page->records().size()), before + newCalls);
    if (newCalls) QVERIFY(page->records().first().isMissed());
    // One reload asks for the list once, whichever way it was started.
    QCOMPARE(server.requests("GET", "/api/chat/calls").size(), 1);
    QVERIFY(list && list->isVisible());
    QVERIFY(bar);
    QCOMPARE(bar->value(), position);
    QVERIFY(focus && focus->hasFocus());
    QVERIFY(focused);
    // Not one widget may be deleted, which rules out clearing the list and filling it again.
    QCOMPARE(tree.deleted(), 0);
    // No new call allows 0 new widgets, and one new call allows exactly one card's worth.
    QCOMPARE(tree.made(), newCalls * perCard);
    QCOMPARE(page->findChildren<QWidget*>("callRow").size(), page->records().size());
    // The first card shows the newest call.
    const QString first = page->findChildren<QLabel*>("callSub").first()->text();
    QCOMPARE(first, CallHistoryPage::Testing::statusText(page->records().first()) + " · " +
                        CallHistoryPage::Testing::timeText(page->records().first().created, QDateTime::currentDateTime()));
    if (newCalls) host.screenshot("call_history_reloaded");
  }

  void historyFailureAndCallback() {
    ScreenHost host;
    // The peer is a string where an object is expected, so the reply arrives but can't be read,
    // and the page has to report a failure.
    server.on("GET", "/api/chat/calls", Answer::json(QJsonArray{QJsonObject{{"peer", "x"}}}));
    auto* page = host.push(new CallHistoryPage);
    QVERIFY(waitUntil([&] { return page->failed(); }));
    QAbstractButton* retry = buttonWithText(page, zr::tr("common_retry"));
    QVERIFY(retry);
    QVERIFY(retry->isVisible());
    host.screenshot("call_history_failed");
    server.on("GET", "/api/chat/calls",
              Answer::json(QJsonArray{QJsonObject{{"peer", QJsonObject{{"id", 42}}},
                                                  {"direction", "in"},
                                                  {"status", "missed"},
                                                  {"created_at", "2026-01-01T00:00:00Z"}}}));
    tap(retry);
    QVERIFY(waitUntil([&] { return !page->loading() && !page->failed(); }));
    QVERIFY(waitUntil([&] { return page->findChild<QLabel*>("callSub"); }));
    // The reply gives no name for the peer, so the id takes its place.
    QCOMPARE(page->findChild<QLabel*>("callPeer")->text(), QString("User 42"));
    // created_at is a text here, not a number of milliseconds; the card is still shown, with
    // nothing after the separator.
    QCOMPARE(page->findChild<QLabel*>("callSub")->text(), QString("Missed call · "));
    QVERIFY(page->findChild<QWidget*>("callIcon_missed"));
    // A call-back to peer id 0 does nothing; a refused one shows "Call failed".
    CallRecord none;
    await(CallHistoryPage::Testing::callback(*page, none));
    QCOMPARE(engine().phase().value(), CallPhase::idle);
    // The phase was idle until here. This ringing call stays open through the next call-back and
    // is ended by cleanup.
    engine().ringIncoming("busy-1", 2, "bob");  // busy: the engine refuses a second call
    CallRecord other;
    other.peerId = 2;
    other.peerName = "bob";
    await(CallHistoryPage::Testing::callback(*page, other));
    QCOMPARE(host.notice(), zr::tr("call_failed"));
  }
};

QTEST_MAIN(TestCallPages)
#include "test_call_pages.moc"
