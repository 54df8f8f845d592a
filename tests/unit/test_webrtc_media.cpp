// The WebRTC plug-in's translations: ICE servers in webrtcbin's URI forms,
// the session credentials of descriptions (which decide a pipeline
// rebuild), candidates' user fragments and media ids, and webrtcbin's
// statistics (a structure captured from a real call) in standard names.
#include "webrtc_gst_values.h"
#include "webrtc_media.h"

#define GST_USE_UNSTABLE_API
#include <gst/webrtc/webrtc.h>

#include <QtTest>

using namespace zr::webrtc;

namespace {

QVariantMap server(const QVariant& urls, const QVariant& user = {}, const QVariant& pass = {}) {
  QVariantMap m;
  m.insert(QStringLiteral("urls"), urls);
  if (user.isValid()) m.insert(QStringLiteral("username"), user);
  if (pass.isValid()) m.insert(QStringLiteral("credential"), pass);
  return m;
}

QString sdp(const QString& ufrag, const QString& fingerprint, bool mediaLevel = true) {
  QString s = QStringLiteral(
      "v=0\r\no=- 1 0 IN IP4 0.0.0.0\r\ns=-\r\nt=0 0\r\na=group:BUNDLE audio0\r\n");
  if (!mediaLevel) s += QStringLiteral("a=fingerprint:%1\r\n").arg(fingerprint);
  s += QStringLiteral("m=audio 9 UDP/TLS/RTP/SAVPF 111\r\nc=IN IP4 0.0.0.0\r\na=ice-ufrag:%1\r\n"
                      "a=ice-pwd:secretsecretsecretsecret\r\n")
           .arg(ufrag);
  if (mediaLevel) s += QStringLiteral("a=fingerprint:%1\r\n").arg(fingerprint);
  s += QStringLiteral("a=mid:audio0\r\na=sendrecv\r\na=rtpmap:111 OPUS/48000/2\r\n");
  return s;
}

// get-stats of a connected call between two webrtcbins on the loopback
// (GStreamer 1.22), serialised with gst_structure_to_string.
const char* kCapturedStats =
#include "data/webrtc_stats_capture.inc"
    ;

}  // namespace

class TestWebRtcMedia : public QObject {
  Q_OBJECT

 private slots:
  void iceServerUris_data() {
    QTest::addColumn<QVariantList>("servers");
    QTest::addColumn<QString>("stun");
    QTest::addColumn<QStringList>("turn");

    QTest::newRow("stun with port") << QVariantList{server("stun:stun.tidewell.app:3478")}
                                    << "stun://stun.tidewell.app:3478" << QStringList{};
    QTest::newRow("stun without port takes 3478")
        << QVariantList{server("stun:10.0.0.5")} << "stun://10.0.0.5:3478" << QStringList{};
    QTest::newRow("first stun wins, list of urls")
        << QVariantList{server(QStringList{"stun:a.example:1", "stun:b.example:2"}), server("stun:c.example:3")}
        << "stun://a.example:1" << QStringList{};
    QTest::newRow("ipv6 stun") << QVariantList{server("stun:[::1]:3478")} << "stun://[::1]:3478"
                               << QStringList{};
    QTest::newRow("turn with transport")
        << QVariantList{server("turn:turn.example:3478?transport=udp", "u", "p")} << ""
        << QStringList{"turn://u:p@turn.example:3478?transport=udp"};
    QTest::newRow("turns default port")
        << QVariantList{server("turns:turn.example?transport=tcp", "u", "p")} << ""
        << QStringList{"turns://u:p@turn.example:5349?transport=tcp"};
    QTest::newRow("credentials percent-encoded")
        << QVariantList{server("turn:1.2.3.4:3478", "171234:alice@x", "a/b+c=:%?#")} << ""
        << QStringList{"turn://171234%3Aalice%40x:a%2Fb%2Bc%3D%3A%25%3F%23@1.2.3.4:3478"};
    QTest::newRow("every url of an entry, order kept")
        << QVariantList{server("stun:s.example:3478"),
                        server(QVariantList{"turn:t1.example:3478?transport=udp", "turn:t1.example:3478?transport=tcp"},
                               "u", "p"),
                        server("turn:t2.example:80", "v", "q")}
        << "stun://s.example:3478"
        << QStringList{"turn://u:p@t1.example:3478?transport=udp", "turn://u:p@t1.example:3478?transport=tcp",
                       "turn://v:q@t2.example:80"};
    QTest::newRow("turn without credentials left out")
        << QVariantList{server("turn:t.example:3478"), server("turn:t.example:3478", "u"),
                        server("turn:t.example:3478", QVariant(), "p")}
        << "" << QStringList{};
    QTest::newRow("other schemes, bad ports and junk left out")
        << QVariantList{server("http://x.example"), server("stun:x.example:99999"), server(42), server(QVariant()),
                        QVariant(QStringLiteral("stun:loose.example")), server("stun:ok.example:1")}
        << "stun://ok.example:1" << QStringList{};
  }
  void iceServerUris() {
    QFETCH(QVariantList, servers);
    QFETCH(QString, stun);
    QFETCH(QStringList, turn);
    const IceUris uris = zr::webrtc::iceServerUris(servers);
    QCOMPARE(uris.stun, stun);
    QCOMPARE(uris.turn, turn);
  }

  void sessionCredentials_data() {
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("incoming");
    QTest::addColumn<bool>("newSession");
    const QString fp1 = "sha-256 AA:BB:CC";
    const QString fp2 = "sha-256 AA:BB:CD";
    QTest::newRow("same credentials: renegotiation") << sdp("u1", fp1) << sdp("u1", fp1) << false;
    QTest::newRow("fingerprint case and hash name case ignored")
        << sdp("u1", fp1) << sdp("u1", "SHA-256 aa:bb:cc") << false;
    QTest::newRow("session-level fingerprint equals media-level one")
        << sdp("u1", fp1, false) << sdp("u1", fp1) << false;
    QTest::newRow("new ufrag: restart") << sdp("u1", fp1) << sdp("u2", fp1) << true;
    QTest::newRow("new fingerprint: new pipeline on the other side") << sdp("u1", fp1) << sdp("u1", fp2) << true;
    QTest::newRow("nothing current: no rebuild") << QString() << sdp("u1", fp1) << false;
    QTest::newRow("credentials vanish") << sdp("u1", fp1) << QStringLiteral("v=0\r\nm=audio 9 RTP/AVP 0\r\n") << true;
  }
  void sessionCredentials() {
    QFETCH(QString, current);
    QFETCH(QString, incoming);
    QFETCH(bool, newSession);
    QCOMPARE(isNewSession(sdpCredentials(current), sdpCredentials(incoming)), newSession);
  }

  void credentialsRead() {
    const SdpCredentials c = sdpCredentials(sdp("Fr4g", "sha-256 ab:cd", false));
    QCOMPARE(c.ufrag, QStringLiteral("Fr4g"));
    QCOMPARE(c.fingerprint, QStringLiteral("sha-256 AB:CD"));
  }

  void midsAndUfrags() {
    const QString two = sdp("u", "sha-256 AA") + QStringLiteral("m=audio 9 UDP/TLS/RTP/SAVPF 0\r\na=mid:1\r\n");
    QCOMPARE(sdpMid(two, 0), QStringLiteral("audio0"));
    QCOMPARE(sdpMid(two, 1), QStringLiteral("1"));
    QCOMPARE(sdpMid(two, 2), QString());
    QCOMPARE(sdpMLineIndex(two, "1"), 1);
    QCOMPARE(sdpMLineIndex(two, "video"), -1);
    QCOMPARE(candidateUfrag("candidate:1 1 udp 2122260223 192.168.1.2 54321 typ host generation 0 ufrag AbCd "
                            "network-id 1"),
             QStringLiteral("AbCd"));
    QCOMPARE(candidateUfrag("candidate:1 1 UDP 2015363327 127.0.0.1 45678 typ host"), QString());
  }

  void statsFromCapturedStructure() {
    QVERIFY(gst_init_check(nullptr, nullptr, nullptr));
    g_type_ensure(gst_webrtc_stats_type_get_type());
    GstStructure* captured = gst_structure_from_string(kCapturedStats, nullptr);
    QVERIFY(captured);
    const QVariantMap raw = structureToMap(captured);
    gst_structure_free(captured);
    QVERIFY(raw.size() > 5);

    const QVariantList reports = standardStats(raw);
    QMap<QString, QVariantMap> byId;
    QMultiMap<QString, QVariantMap> byType;
    for (const QVariant& v : reports) {
      const QVariantMap r = v.toMap();
      byId.insert(r.value("id").toString(), r);
      byType.insert(r.value("type").toString(), r);
    }
    // Exactly one selected pair, the one the transport names; its round
    // trip from the remote-inbound report.
    QVariantMap selected;
    int selectedCount = 0;
    for (const QVariantMap& pair : byType.values("candidate-pair")) {
      QCOMPARE(pair.value("nominated"), pair.value("selected"));
      if (pair.value("selected").toBool()) {
        selected = pair;
        ++selectedCount;
      }
    }
    QCOMPARE(selectedCount, 1);
    const QVariantMap remoteInbound = byType.value("remote-inbound-rtp");
    QVERIFY(remoteInbound.contains("roundTripTime"));
    QCOMPARE(selected.value("currentRoundTripTime"), remoteInbound.value("roundTripTime"));
    QVERIFY(selected.value("currentRoundTripTime").toDouble() >= 0);

    // The pair's candidates, looked up by id, of the right kinds.
    const QVariantMap local = byId.value(selected.value("localCandidateId").toString());
    const QVariantMap remote = byId.value(selected.value("remoteCandidateId").toString());
    QCOMPARE(local.value("type").toString(), QStringLiteral("local-candidate"));
    QCOMPARE(remote.value("type").toString(), QStringLiteral("remote-candidate"));
    QCOMPARE(local.value("candidateType").toString(), QStringLiteral("host"));
    QCOMPARE(local.value("address").toString(), QStringLiteral("127.0.0.1"));
    QVERIFY(local.value("port").toInt() > 0);
    QCOMPARE(local.value("protocol").toString().toLower(), QStringLiteral("udp"));

    const QVariantMap in = byType.value("inbound-rtp");
    QCOMPARE(in.value("kind").toString(), QStringLiteral("audio"));
    for (const char* key : {"jitter", "packetsLost", "packetsReceived", "bytesReceived"})
      QVERIFY2(in.contains(key), key);
    QVERIFY(in.value("packetsReceived").toLongLong() > 0);
    QCOMPARE(in.value("jitter").typeId(), int(QMetaType::Double));
    const QVariantMap out = byType.value("outbound-rtp");
    QCOMPARE(out.value("kind").toString(), QStringLiteral("audio"));
    QVERIFY(out.value("bytesSent").toLongLong() > 0);
  }

  // Reports webrtcbin gives early: no transport selection yet, a
  // remote-inbound report before its first round trip, loss of -1.
  void statsEarlyAndSwapped() {
    QVariantMap raw;
    raw.insert("t", QVariantMap{{"type", "transport"}, {"id", "t"}});
    raw.insert("p", QVariantMap{{"type", "candidate-pair"}, {"id", "p"}, {"local-candidate-id", "L"},
                                {"remote-candidate-id", "R"}});
    // The two candidate kinds swapped, as webrtcbin 1.22 can give them.
    raw.insert("L", QVariantMap{{"type", "remote-candidate"}, {"id", "L"}, {"candidate-type", "relay"},
                                {"address", "127.0.0.1"}, {"port", 49170u}, {"protocol", "udp"}});
    raw.insert("R", QVariantMap{{"type", "local-candidate"}, {"id", "R"}, {"candidate-type", "host"}});
    raw.insert("ri", QVariantMap{{"type", "remote-inbound-rtp"}, {"id", "ri"}, {"packets-lost", -1}});
    raw.insert("in", QVariantMap{{"type", "inbound-rtp"}, {"id", "in"}, {"packets-lost", qlonglong(-1)},
                                 {"packets-received", 0u}, {"jitter", 0.0}});
    const QVariantList reports = standardStats(raw);
    QMap<QString, QVariantMap> byId;
    for (const QVariant& v : reports) byId.insert(v.toMap().value("id").toString(), v.toMap());
    QCOMPARE(byId.value("p").value("selected").toBool(), false);
    QVERIFY(!byId.value("p").contains("currentRoundTripTime"));
    QCOMPARE(byId.value("L").value("type").toString(), QStringLiteral("local-candidate"));
    QCOMPARE(byId.value("L").value("candidateType").toString(), QStringLiteral("relay"));
    QCOMPARE(byId.value("L").value("port").toInt(), 49170);
    QCOMPARE(byId.value("R").value("type").toString(), QStringLiteral("remote-candidate"));
    QVERIFY(!byId.value("ri").contains("roundTripTime"));
    QVERIFY(!byId.value("ri").contains("packetsLost"));
    QVERIFY(!byId.value("in").contains("packetsLost"));
    QCOMPARE(byId.value("in").value("packetsReceived").toLongLong(), 0);
    QVERIFY(!byId.contains("t"));
  }
};

QTEST_MAIN(TestWebRtcMedia)
#include "test_webrtc_media.moc"
