// The real WebRTC plug-in against a browser's WebRTC stack: a headless
// Chromium (fake microphone, fake permission prompt) loads a small page that
// answers this side's offer over a web socket served here, trickling
// candidates both ways (browser candidates carry "sdpMid" and "ufrag"). The
// call connects, this side hears the browser's fake-device beeps and the
// page reports, through getStats and an analyser, that it receives this
// side's tone. The browser is ended by its PID. Skipped when Chromium is not
// installed (scripts/setup installs it).
#include "engine/method_channel.h"
#include "engine/plugin_registrar.h"
#include "platform/webrtc.h"
#include "test_util.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWebSocket>
#include <QWebSocketServer>
#include <QtTest>

#include <csignal>

// Drives one audio call in which the test is both signalling server and offering peer, and the web
// page, held here as a string, is the answering peer. The order matters: the server listens before
// the page is written, the handlers are connected before the browser starts, and the offer waits
// for the page's "ready". Socket messages and plug-in signals only update local variables of the
// test, or pass descriptions and candidates on. The test body polls those variables against
// deadlines, then closes the peer and checks what the plug-in still holds.
extern "C" void ZrWebRtcPluginRegisterWithRegistrar(ZrPluginRegistrarRef registrar);

using namespace zr;
using namespace zr::test;

namespace {

// The page sends "ready" only after its microphone track is added, so the answer it later creates
// carries audio. It sends a report every 250 ms; packets and bytes are running totals, but peak
// covers just the analyser's current 2048 samples. A failure while handling a message comes back
// as "error" and ends up in the test's failure text.
const char* kPage = R"html(<!doctype html><html><body><script>
const ws = new WebSocket('ws://127.0.0.1:%PORT%/');
const pc = new RTCPeerConnection({iceServers: []});
let analyser = null, player = null;
const send = (o) => ws.send(JSON.stringify(o));
pc.onicecandidate = (e) => { if (e.candidate && e.candidate.candidate)
  send({type: 'candidate', candidate: e.candidate.candidate, sdpMid: e.candidate.sdpMid,
        sdpMLineIndex: e.candidate.sdpMLineIndex}); };
pc.ontrack = (e) => {
  player = new Audio(); player.srcObject = e.streams[0]; player.muted = true; player.play();
  const ctx = new AudioContext();
  const source = ctx.createMediaStreamSource(e.streams[0]);
  analyser = ctx.createAnalyser(); analyser.fftSize = 2048; source.connect(analyser);
};
ws.onopen = async () => {
  const stream = await navigator.mediaDevices.getUserMedia({audio: true, video: false});
  stream.getTracks().forEach((t) => pc.addTrack(t, stream));
  send({type: 'ready'});
};
ws.onmessage = async (m) => {
  const d = JSON.parse(m.data);
  try {
    if (d.type === 'offer') {
      await pc.setRemoteDescription({type: 'offer', sdp: d.sdp});
      const answer = await pc.createAnswer();
      await pc.setLocalDescription(answer);
      send({type: 'answer', sdp: answer.sdp});
    } else if (d.type === 'candidate') {
      await pc.addIceCandidate({candidate: d.candidate, sdpMid: d.sdpMid, sdpMLineIndex: d.sdpMLineIndex});
    }
  } catch (err) { send({type: 'error', text: String(err)}); }
};
setInterval(async () => {
  let packets = 0, bytes = 0;
  (await pc.getStats()).forEach((r) => { if (r.type === 'inbound-rtp' && r.kind === 'audio') {
    packets = r.packetsReceived; bytes = r.bytesReceived; } });
  let peak = 0;
  if (analyser) { const a = new Float32Array(analyser.fftSize); analyser.getFloatTimeDomainData(a);
    for (const v of a) peak = Math.max(peak, Math.abs(v)); }
  send({type: 'report', state: pc.connectionState, packets, bytes, peak});
}, 250);
</script></body></html>)html";

}  // namespace

class TestWebRtcBrowser : public QObject {
  Q_OBJECT

  PluginRegistrar registrar{QStringLiteral("WebRtcPlugin")};

 private slots:
  // The sine has an amplitude of 0.3, which the page's peak is later measured against. The
  // variables are set before registration, so they are in place for whatever the plug-in reads
  // then or when a peer is created.
  void initTestCase() {
    qputenv("ZR_CALL_AUDIO_SINK", "fakesink sync=true");
    qputenv("ZR_CALL_AUDIO_SOURCE", "audiotestsrc is-live=true wave=sine volume=0.3 freq=523");
    qputenv("ZR_CALL_LOOPBACK_ICE", "1");
    ZrWebRtcPluginRegisterWithRegistrar(registrar.ref());
  }

  void callsHeadlessChromium() {
    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (chromium.isEmpty()) QSKIP("chromium is not installed (scripts/setup installs it)");
    QWebSocketServer server(QStringLiteral("zr-browser-peer"), QWebSocketServer::NonSecureMode);
    // Port 0 lets the system pick a free port. The page can be written only after this, since it
    // needs the number from serverPort().
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    QTemporaryDir dir;
    QFile page(dir.filePath("peer.html"));
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.write(QByteArray(kPage).replace("%PORT%", QByteArray::number(server.serverPort())));
    // Closing flushes the page to disk before the browser opens it.
    page.close();

    QPointer<QWebSocket> socket;
    bool ready = false;
    QJsonObject report;
    QString pageError;
    double pagePeak = 0;
    WebRtc* rtc = WebRtc::instance();
    // Until createPeer returns, this stays -1, and the signal handlers below drop events whose id
    // differs from it.
    int pc = -1;
    QString state;
    double heard = -1000;
    connect(&server, &QWebSocketServer::newConnection, this, [&] {
      socket = server.nextPendingConnection();
      connect(socket, &QWebSocket::textMessageReceived, this, [&](const QString& text) {
        const QJsonObject m = QJsonDocument::fromJson(text.toUtf8()).object();
        const QString type = m.value("type").toString();
        if (type == "ready") ready = true;
        else if (type == "report") {
          report = m;
          // The highest peak so far is kept, because each new report replaces the last one and its
          // short sample window may catch a quiet moment.
          pagePeak = std::max(pagePeak, m.value("peak").toDouble());
        } else if (type == "error") pageError = m.value("text").toString();
        else if (type == "answer") {
          // The lambda captures nothing and takes its values as parameters. Parameters are copied
          // into the coroutine frame, while captures would die with the temporary lambda as soon
          // as the coroutine first suspended.
          [](int id, QString sdp) -> QCoro::Task<void> {
            const WebRtc::Description answer{QStringLiteral("answer"), sdp};
            QCoro::Task<void> set = WebRtc::instance()->setRemoteDescription(id, answer);
            co_await std::move(set);
          }(pc, m.value("sdp").toString());
        } else if (type == "candidate") {
          // A null or absent sdpMid gives hasMid false, which keeps it distinct from an empty
          // string. The candidate handler below does the reverse and sends JSON null when hasMid
          // is false.
          const QJsonValue mid = m.value("sdpMid");
          [](int id, QString c, QString mid, bool hasMid, int index) -> QCoro::Task<void> {
            QCoro::Task<void> add = WebRtc::instance()->addIceCandidate(id, c, mid, hasMid, index);
            co_await std::move(add);
          }(pc, m.value("candidate").toString(), mid.toString(), mid.isString(), m.value("sdpMLineIndex").toInt());
        }
      });
    });
    connect(rtc, &WebRtc::iceCandidate, this,
            [&](int from, const QString& candidate, const QString& mid, bool hasMid, int index) {
              if (from != pc || !socket) return;
              QJsonObject m{{"type", "candidate"}, {"candidate", candidate}, {"sdpMLineIndex", index}};
              m.insert("sdpMid", hasMid ? QJsonValue(mid) : QJsonValue());
              socket->sendTextMessage(QString::fromUtf8(QJsonDocument(m).toJson(QJsonDocument::Compact)));
            });
    connect(rtc, &WebRtc::connectionState, this, [&](int from, const QString& s) {
      if (from == pc) state = s;
    });

    QProcess browser;
    browser.setProcessChannelMode(QProcess::MergedChannels);
    // The fake prompt lets getUserMedia resolve with nobody to click, and the autoplay policy lets
    // the AudioContext run without a gesture, without which the analyser would read silence. With
    // the mDNS feature off, candidates carry plain IP addresses instead of .local names.
    const QStringList arguments{"--headless", "--no-sandbox", "--disable-gpu",
                                "--use-fake-device-for-media-stream", "--use-fake-ui-for-media-stream",
                                "--autoplay-policy=no-user-gesture-required",
                                "--allow-loopback-in-peer-connection",
                                "--disable-features=WebRtcHideLocalIpsWithMdns",
                                "--user-data-dir=" + dir.filePath("profile"), "--remote-debugging-port=0",
                                QUrl::fromLocalFile(page.fileName()).toString()};
    browser.start(chromium, arguments);
    QVERIFY(browser.waitForStarted());
    // Saved now because processId() returns 0 once the browser has ended, and kill() with 0 would
    // signal the test's own process group.
    const qint64 pid = browser.processId();
    // A failed QVERIFY returns from the function, so the guard ends the browser on every such
    // path. It is declared after the temporary directory and thus runs before the profile in it is
    // removed.
    auto stop = qScopeGuard([&] {
      ::kill(pid_t(pid), SIGTERM);
      if (!browser.waitForFinished(5000)) ::kill(pid_t(pid), SIGKILL);
      browser.waitForFinished(2000);
    });
    QVERIFY2(waitUntil([&] { return ready; }, 20000),
             qPrintable("the page did not start: " + QString::fromUtf8(browser.readAll().right(3000))));

    pc = await(rtc->createPeer({}, false));
    // As the call engine does: the offer goes out as soon as it is set as
    // the local description, before any candidate.
    await([](int id, QPointer<QWebSocket> to) -> QCoro::Task<void> {
      // Sending from the same coroutine puts the offer on the socket right after
      // setLocalDescription completes. A candidate that overtook it would be rejected by the page,
      // which has no remote description yet.
      QCoro::Task<WebRtc::Description> create = WebRtc::instance()->createOffer(id, false);
      const WebRtc::Description offer = co_await std::move(create);
      QCoro::Task<void> set = WebRtc::instance()->setLocalDescription(id, offer);
      co_await std::move(set);
      const QJsonObject message{{"type", "offer"}, {"sdp", offer.sdp}};
      if (to) to->sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    }(pc, socket));

    QVERIFY2(waitUntil([&] { return state == "connected" && report.value("state").toString() == "connected"; }, 15000),
             qPrintable(QStringLiteral("app %1, page %2 %3").arg(state, report.value("state").toString(), pageError)));
    // Both ways: the browser's beeps here, this side's tone there.
    QVERIFY2(waitUntil(
                 [&] {
                   // The maximum is kept since the beeps leave gaps: a beep caught by one poll
                   // still counts when a later poll falls between two.
                   heard = std::max(heard, await(rtc->playoutLevel(pc)));
                   // A tone of amplitude 0.3 clears the 0.05 limit about six times over, even
                   // after some coding loss.
                   return heard > -40 && pagePeak > 0.05 && report.value("packets").toInt() > 50;
                 },
                 10000),
             qPrintable(QStringLiteral("heard %1 dB, page peak %2, page packets %3")
                            .arg(heard)
                            .arg(pagePeak)
                            .arg(report.value("packets").toInt())));
    await(rtc->close(pc));
    // Status is read once with no retry, so the pipeline and capture must be gone by the time
    // close() completes.
    const QVariantMap status = await(rtc->status());
    QCOMPARE(status.value("pipelines").toInt(), 0);
    QCOMPARE(status.value("captures").toInt(), 0);
  }
};

QTEST_MAIN(TestWebRtcBrowser)
#include "test_webrtc_browser.moc"
