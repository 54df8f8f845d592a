// Channel "zr/webrtc": audio-only peer connections on GStreamer's webrtcbin,
// one pipeline per connection; events go to the app on "zr/webrtc/events".
// The methods, their arguments and the events are those of the app's facade
// (app/platform/webrtc.h).
//
//   <capture> ! audioconvert ! audioresample ! S16LE 48 kHz mono
//             ! webrtcdsp (echo cancellation, noise suppression, gain)
//             ! volume (mute: silence, packets keep flowing)
//             ! opusenc 32 kbit/s ! rtpopuspay ! webrtcbin
//   webrtcbin ! rtpopusdepay ! opusdec ! ... 48 kHz ! level
//             ! webrtcechoprobe (the DSP's far end, named per pipeline) ! <playback>
//
// Environment settings:
//   ZR_CALL_AUDIO_SOURCE  capture element description (default "autoaudiosrc"),
//                         read when a peer is made (its rebuilds keep it)
//   ZR_CALL_AUDIO_SINK    playback element description (default "autoaudiosink")
//   ZR_CALL_LOOPBACK_ICE  "1": 127.0.0.1 is added to every ICE agent (machines
//                         whose only interface is the loopback, tests)
//
// What webrtcbin 1.22 does not do by itself is done here:
// - An offer whose ICE user fragment or DTLS fingerprint differs from the
//   current remote description (a restart, a relay-only offer) goes to a
//   fresh pipeline under the same peer id, mute kept; so does this side's
//   offer with "iceRestart". Candidates arriving until the new session's
//   remote description is set are held and then applied; those naming
//   another session's user fragment are dropped.
// - A connected peer that receives no RTP for 5 s is reported
//   "disconnected", and "connected" again when audio comes back.
// Every webrtcbin callback is handed to the UI thread tagged with its
// pipeline's serial number; events of a replaced or closed pipeline are
// dropped. Nothing waits for a promise: replies arrive in change functions.
// The bus is read through a sync handler (the default main context is not
// the Qt thread everywhere).
//
// The Windows build carries no GStreamer runtime: there, unless it is built
// with ZR_WEBRTC_HAVE_GST, every peer method answers "unavailable".
#include "engine/plugin_registrar.h"
#include "plugin_export.h"

#include <QCoreApplication>
#include <QVariantMap>

#if !defined(_WIN32) && !defined(ZR_CHECK_WIN32_BRANCH)
#define ZR_WEBRTC_HAVE_GST 1
#endif

#if defined(ZR_WEBRTC_HAVE_GST)

#include "webrtc_gst_values.h"
#include "webrtc_media.h"

#define GST_USE_UNSTABLE_API
#include <gst/gst.h>
#include <gst/sdp/sdp.h>
#include <gst/webrtc/webrtc.h>

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

using namespace zr::webrtc;

bool isKnownMethod(const QString& m) {
  static const QStringList known{"prepare", "createPeer", "createOffer", "createAnswer", "setLocalDescription",
                                 "setRemoteDescription", "addIceCandidate", "setMuted", "setMaxBitrate",
                                 "getStats", "playoutLevel", "close", "setSpeaker", "status"};
  return known.contains(m);
}

const QString kEvents = QStringLiteral("zr/webrtc/events");
constexpr qint64 kSilentRtpMs = 5000;
// A pipeline rebuilt during a call that had connected and that does not
// connect in this time is reported "failed" (webrtcbin never says so).
constexpr qint64 kRebuildConnectMs = 10000;
constexpr int kCaptureStartMs = 5000;
constexpr int kWatchTickMs = 250;
constexpr double kSilence = -std::numeric_limits<double>::infinity();

qint64 nowMs() { return g_get_monotonic_time() / 1000; }

// The UI-thread object everything is handed to; it lives as long as the process.
QObject* hub() {
  static QObject* object = new QObject;
  return object;
}

template <class F>
void toUi(F&& f) {
  QMetaObject::invokeMethod(hub(), std::forward<F>(f), Qt::QueuedConnection);
}

int gLivePipelines = 0;  // pipelines made and not yet stopped (UI thread)

// What the GStreamer threads share with a pipeline on the UI thread.
struct Shared {
  explicit Shared(quint64 s) : serial(s) {}
  const quint64 serial;
  std::atomic<bool> closing{false};
  std::atomic<qint64> lastRtpMs{0};
  std::atomic<double> level{kSilence};
  std::atomic<qint64> levelAtMs{0};
  GstElement* capture = nullptr;  // set before the pipeline starts; not owned
  GstElement* probe = nullptr;    // owned by the pipeline object
  QString sink;                   // playback description
};
using SharedPtr = std::shared_ptr<Shared>;

// User data for GStreamer callbacks: a shared pointer on the heap.
gpointer hold(const SharedPtr& s) { return new SharedPtr(s); }
void release(gpointer data, GClosure* = nullptr) { delete static_cast<SharedPtr*>(data); }
void releasePlain(gpointer data) { delete static_cast<SharedPtr*>(data); }
const SharedPtr& sharedOf(gpointer data) { return *static_cast<SharedPtr*>(data); }

void sendEvent(const QString& method, const QVariantMap& arguments) {
  zr::MethodChannel events(kEvents);
  auto ignored = events.invokeMethod(method, arguments);
  Q_UNUSED(ignored);
}

QString errorText(GError* error, const char* fallback) {
  QString text = error ? QString::fromUtf8(error->message) : QString::fromUtf8(fallback);
  if (error) g_error_free(error);
  return text;
}

QString sdpText(GstWebRTCSessionDescription* description) {
  if (!description || !description->sdp) return {};
  gchar* text = gst_sdp_message_as_text(description->sdp);
  QString out = QString::fromUtf8(text);
  g_free(text);
  return out;
}

// One running pipeline. Owned by its peer on the UI thread.
struct Pipeline {
  SharedPtr shared;
  GstElement* pipeline = nullptr;
  GstElement* webrtc = nullptr;
  GstElement* volume = nullptr;
  GstElement* encoder = nullptr;
  SdpCredentials remoteCredentials;
  QString remoteSdp;
  bool hasRemote = false;
  QString webrtcState = QStringLiteral("new");
  qint64 connectedAtMs = 0;
  const qint64 startedAtMs = nowMs();
  bool silent = false;  // connected, but no audio for a while
  bool failed = false;
  // Local candidates wait until the app has the local description (and
  // has sent it): a browser refuses candidates that come before it.
  bool localDelivered = false;
  QList<QVariantMap> earlyCandidates;

  Pipeline() { ++gLivePipelines; }
  ~Pipeline() {
    --gLivePipelines;
    if (pipeline) {
      shared->closing = true;
      GstBus* bus = gst_element_get_bus(pipeline);
      gst_element_set_state(pipeline, GST_STATE_NULL);
      gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
      gst_object_unref(bus);
      gst_object_unref(pipeline);
    }
    if (shared->probe) gst_object_unref(shared->probe);
    shared->probe = nullptr;
  }

  QString localSdp() const {
    GstWebRTCSessionDescription* description = nullptr;
    g_object_get(webrtc, "local-description", &description, nullptr);
    QString text = sdpText(description);
    if (description) gst_webrtc_session_description_free(description);
    return text;
  }

  // What the app sees: webrtcbin's state, with a silent connection shown as
  // "disconnected" and a broken pipeline as "failed".
  QString state() const {
    if (failed) return QStringLiteral("failed");
    if (webrtcState == QLatin1String("connected") && silent) return QStringLiteral("disconnected");
    return webrtcState;
  }
};

struct Candidate {
  QString text;
  QString mid;
  int index = 0;
};

struct Peer {
  int id = 0;
  bool muted = false;
  int bitrate = 32000;
  IceUris ice;
  bool relayOnly = false;
  QString source;
  QString sink;
  std::unique_ptr<Pipeline> pipe;
  bool holding = false;  // a new session waits for its remote description
  QList<Candidate> held;
  QString reported = QStringLiteral("new");
  bool wasConnected = false;  // some pipeline of this peer connected
  std::optional<zr::MethodResult> pendingCreate;
};

class WebRtcHost {
 public:
  static WebRtcHost& instance() {
    static WebRtcHost host;
    return host;
  }

  void handle(const zr::MethodCall& call, const zr::MethodResult& result) {
    const QVariantMap args = call.arguments.toMap();
    const QString& m = call.method;
    if (!isKnownMethod(m)) {
      result.notImplemented();
      return;
    }
    if (m == QLatin1String("status")) {
      QVariantMap answer;
      answer.insert(QStringLiteral("pipelines"), gLivePipelines);
      answer.insert(QStringLiteral("captures"), openCaptures());
      result.success(answer);
      return;
    }
    if (m == QLatin1String("setSpeaker")) {
      result.success();  // a desktop has no speakerphone to switch
      return;
    }
    if (m == QLatin1String("prepare")) {
      prepare(result);
      return;
    }
    if (m == QLatin1String("createPeer")) {
      createPeer(args, result);
      return;
    }
    const int id = args.value(QStringLiteral("pc")).toInt();
    if (m == QLatin1String("close")) {
      closePeer(id);
      result.success();
      return;
    }
    Peer* peer = find(id);
    if (!peer || !peer->pipe) {
      result.error(QStringLiteral("closed"), QStringLiteral("no peer %1").arg(id));
      return;
    }
    if (m == QLatin1String("createOffer")) {
      createOffer(peer, args.value(QStringLiteral("iceRestart")).toBool(), result);
    } else if (m == QLatin1String("createAnswer")) {
      createAnswer(peer, result);
    } else if (m == QLatin1String("setLocalDescription")) {
      setDescription(peer, false, args, result);
    } else if (m == QLatin1String("setRemoteDescription")) {
      setDescription(peer, true, args, result);
    } else if (m == QLatin1String("addIceCandidate")) {
      const QVariant mid = args.value(QStringLiteral("sdpMid"));
      addCandidate(peer, {args.value(QStringLiteral("candidate")).toString(),
                          mid.isNull() ? QString() : mid.toString(),
                          args.value(QStringLiteral("sdpMLineIndex")).toInt()});
      result.success();
    } else if (m == QLatin1String("setMuted")) {
      peer->muted = args.value(QStringLiteral("muted")).toBool();
      g_object_set(peer->pipe->volume, "mute", gboolean(peer->muted), nullptr);
      result.success();
    } else if (m == QLatin1String("setMaxBitrate")) {
      peer->bitrate = std::clamp(args.value(QStringLiteral("bitrate")).toInt(), 6000, 510000);
      g_object_set(peer->pipe->encoder, "bitrate", peer->bitrate, nullptr);
      result.success();
    } else if (m == QLatin1String("getStats")) {
      getStats(peer, result);
    } else if (m == QLatin1String("playoutLevel")) {
      const Shared& s = *peer->pipe->shared;
      const bool fresh = s.levelAtMs.load() > 0 && nowMs() - s.levelAtMs.load() < 1000;
      result.success(fresh ? s.level.load() : kSilence);
    } else {
      result.notImplemented();
    }
  }

 private:
  WebRtcHost() {
    _watch.setInterval(kWatchTickMs);
    QObject::connect(&_watch, &QTimer::timeout, hub(), [this] { watchAudio(); });
    if (QCoreApplication::instance())
      QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, hub(), [this] {
        while (!_peers.empty()) closePeer(_peers.begin()->first);
      });
  }

  // Capture sources not back in the NULL state (the device is open).
  int openCaptures() const {
    int open = 0;
    for (const auto& [id, peer] : _peers) {
      if (!peer->pipe || !peer->pipe->shared->capture) continue;
      GstState state = GST_STATE_NULL;
      gst_element_get_state(peer->pipe->shared->capture, &state, nullptr, 0);
      if (state != GST_STATE_NULL) ++open;
    }
    return open;
  }

  Peer* find(int id) {
    const auto it = _peers.find(id);
    return it == _peers.end() ? nullptr : it->second.get();
  }

  // The peer whose current pipeline has this serial number (none: stale).
  Peer* bySerial(quint64 serial) {
    for (auto& [id, peer] : _peers)
      if (peer->pipe && peer->pipe->shared->serial == serial) return peer.get();
    return nullptr;
  }

  void closePeer(int id) {
    const auto it = _peers.find(id);
    if (it == _peers.end()) return;
    std::unique_ptr<Peer> peer = std::move(it->second);
    _peers.erase(it);
    if (peer->pendingCreate)
      peer->pendingCreate->error(QStringLiteral("peer"), QStringLiteral("closed while starting"));
    peer->pipe.reset();
    if (_peers.empty()) _watch.stop();
  }

  void report(Peer* peer) {
    const QString state = peer->pipe ? peer->pipe->state() : QStringLiteral("closed");
    if (state == peer->reported) return;
    peer->reported = state;
    QVariantMap args;
    args.insert(QStringLiteral("pc"), peer->id);
    args.insert(QStringLiteral("state"), state);
    sendEvent(QStringLiteral("connectionState"), args);
  }

  // GStreamer's start, loading the call's elements and the process's first
  // DTLS certificate take a few hundred milliseconds: done once, on a worker
  // thread, when the app asks (a logged-in user, the window drawn, the app
  // idle), so that neither the start-up nor the first call waits for them.
  // Answered when done; later asks are answered at once.
  void prepare(const zr::MethodResult& result) {
    if (_prepared) {
      result.success();
      return;
    }
    _preparing.push_back(result);
    if (_preparing.size() > 1) return;
    std::thread([] {
      GError* error = nullptr;
      QString failure;
      if (gst_init_check(nullptr, nullptr, &error)) {
        for (const char* name : {"webrtcbin", "webrtcdsp", "webrtcechoprobe", "opusenc", "opusdec", "rtpopuspay",
                                 "rtpopusdepay", "level", "volume", "audioconvert", "audioresample", "nicesrc",
                                 "srtpenc", "rtpbin"}) {
          if (GstElementFactory* factory = gst_element_factory_find(name)) {
            if (GstPluginFeature* loaded = gst_plugin_feature_load(GST_PLUGIN_FEATURE(factory)))
              gst_object_unref(loaded);
            gst_object_unref(factory);
          }
        }
        if (GstElement* dtls = gst_element_factory_make("dtlsdec", nullptr)) gst_object_unref(dtls);
      } else {
        failure = QStringLiteral("no GStreamer: ") + errorText(error, "");
      }
      toUi([failure] { WebRtcHost::instance().prepared(failure); });
    }).detach();
  }

  void prepared(const QString& failure) {
    _prepared = failure.isEmpty();
    std::vector<zr::MethodResult> waiting;
    waiting.swap(_preparing);
    for (const zr::MethodResult& r : waiting) {
      if (failure.isEmpty()) r.success();
      else r.error(QStringLiteral("peer"), failure);
    }
  }

  // ---- building -------------------------------------------------------

  void createPeer(const QVariantMap& args, const zr::MethodResult& result) {
    GError* error = nullptr;
    if (!gst_init_check(nullptr, nullptr, &error)) {
      result.error(QStringLiteral("peer"), QStringLiteral("no GStreamer: ") + errorText(error, ""));
      return;
    }
    auto peer = std::make_unique<Peer>();
    peer->id = ++_lastId;
    peer->muted = args.value(QStringLiteral("muted")).toBool();
    peer->ice = iceServerUris(args.value(QStringLiteral("iceServers")).toList());
    peer->relayOnly = args.value(QStringLiteral("iceTransportPolicy")).toString() == QLatin1String("relay");
    peer->source = qEnvironmentVariable("ZR_CALL_AUDIO_SOURCE").trimmed();
    if (peer->source.isEmpty()) peer->source = QStringLiteral("autoaudiosrc");
    peer->sink = qEnvironmentVariable("ZR_CALL_AUDIO_SINK").trimmed();
    if (peer->sink.isEmpty()) peer->sink = QStringLiteral("autoaudiosink");

    QString code, reason;
    std::unique_ptr<Pipeline> pipe = build(*peer, &code, &reason);
    if (!pipe) {
      result.error(code, reason);
      return;
    }
    peer->pipe = std::move(pipe);
    peer->pendingCreate = result;
    Peer* raw = peer.get();
    _peers.emplace(raw->id, std::move(peer));
    _watch.start();
    if (!start(raw)) return;
    // The answer waits for the first captured sound (or the capture's error).
    const quint64 serial = raw->pipe->shared->serial;
    QTimer::singleShot(kCaptureStartMs, hub(), [this, serial] {
      Peer* p = bySerial(serial);
      if (!p || !p->pendingCreate) return;
      const zr::MethodResult pending = *p->pendingCreate;
      p->pendingCreate.reset();
      closePeer(p->id);
      pending.error(QStringLiteral("microphone"), QStringLiteral("the capture source gave no sound"));
    });
  }

  // Sets a fresh pipeline playing; false (and the peer closed with the
  // pending answer failed) when it could not start.
  bool start(Peer* peer) {
    if (gst_element_set_state(peer->pipe->pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE)
      return true;
    // The reason, if an element gave one, comes through the bus on its way.
    const quint64 serial = peer->pipe->shared->serial;
    toUi([this, serial] {
      Peer* p = bySerial(serial);
      if (!p) return;
      if (p->pendingCreate) {
        const zr::MethodResult pending = *p->pendingCreate;
        p->pendingCreate.reset();
        closePeer(p->id);
        pending.error(QStringLiteral("peer"), QStringLiteral("the pipeline did not start"));
      } else {
        p->pipe->failed = true;
        report(p);
      }
    });
    return false;
  }

  std::unique_ptr<Pipeline> build(const Peer& peer, QString* code, QString* reason) {
    auto pipe = std::make_unique<Pipeline>();
    pipe->shared = std::make_shared<Shared>(++_lastSerial);
    Shared& shared = *pipe->shared;
    shared.sink = peer.sink;
    const QByteArray probeName = "zr_echo_probe_" + QByteArray::number(shared.serial);

    GError* error = nullptr;
    GstElement* capture =
        gst_parse_bin_from_description(peer.source.toUtf8().constData(), TRUE, &error);
    if (!capture || error) {
      if (capture) gst_object_unref(capture);
      *code = QStringLiteral("microphone");
      *reason = errorText(error, "bad capture description");
      return nullptr;
    }
    const QString chain = QStringLiteral(
        "audioconvert ! audioresample ! audio/x-raw,format=S16LE,layout=interleaved,rate=48000,channels=1"
        " ! webrtcdsp name=zr_dsp probe=%1 ! volume name=zr_volume mute=%2 ! audioconvert"
        " ! opusenc name=zr_encoder bitrate=%3 ! rtpopuspay pt=111"
        " ! capsfilter caps=\"application/x-rtp,media=audio,encoding-name=OPUS,payload=111,clock-rate=48000,encoding-params=(string)2\"")
                              .arg(QString::fromLatin1(probeName), peer.muted ? "true" : "false")
                              .arg(peer.bitrate);
    GstElement* send = gst_parse_bin_from_description(chain.toUtf8().constData(), TRUE, &error);
    GstElement* probe = gst_element_factory_make("webrtcechoprobe", probeName.constData());
    GstElement* webrtc = gst_element_factory_make("webrtcbin", "zr_pc");
    if (!send || error || !probe || !webrtc) {
      for (GstElement* e : {capture, send, probe, webrtc})
        if (e) gst_object_unref(e);
      *code = QStringLiteral("peer");
      *reason = errorText(error, "a WebRTC element is missing");
      return nullptr;
    }
    // Held until the remote audio arrives, so that the DSP finds it by name
    // when it starts.
    shared.probe = GST_ELEMENT(gst_object_ref_sink(probe));

    pipe->pipeline = gst_pipeline_new(nullptr);
    gst_bin_add_many(GST_BIN(pipe->pipeline), capture, send, webrtc, nullptr);
    shared.capture = capture;
    pipe->webrtc = webrtc;
    pipe->volume = gst_bin_get_by_name(GST_BIN(send), "zr_volume");
    pipe->encoder = gst_bin_get_by_name(GST_BIN(send), "zr_encoder");
    // The bin keeps them; these pointers live as long as the pipeline.
    gst_object_unref(pipe->volume);
    gst_object_unref(pipe->encoder);

    g_object_set(webrtc, "bundle-policy", GST_WEBRTC_BUNDLE_POLICY_MAX_BUNDLE, nullptr);
    if (!peer.ice.stun.isEmpty()) g_object_set(webrtc, "stun-server", peer.ice.stun.toUtf8().constData(), nullptr);
    for (const QString& turn : peer.ice.turn) {
      gboolean added = FALSE;
      g_signal_emit_by_name(webrtc, "add-turn-server", turn.toUtf8().constData(), &added);
    }
    if (peer.relayOnly)
      g_object_set(webrtc, "ice-transport-policy", GST_WEBRTC_ICE_TRANSPORT_POLICY_RELAY, nullptr);
    if (qEnvironmentVariable("ZR_CALL_LOOPBACK_ICE") == QLatin1String("1")) {
      GstWebRTCICE* ice = nullptr;
      g_object_get(webrtc, "ice-agent", &ice, nullptr);
      if (ice) {
        gboolean added = FALSE;
        g_signal_emit_by_name(ice, "add-local-ip-address", "127.0.0.1", &added);
        gst_object_unref(ice);
      }
    }

    if (!gst_element_link(capture, send) || !gst_element_link(send, webrtc)) {
      *code = QStringLiteral("peer");
      *reason = QStringLiteral("the capture chain does not link");
      return nullptr;
    }

    GstBus* bus = gst_element_get_bus(pipe->pipeline);
    gst_bus_set_sync_handler(bus, &WebRtcHost::onBusMessage, hold(pipe->shared), releasePlain);
    gst_object_unref(bus);

    GstPad* captured = gst_element_get_static_pad(capture, "src");
    if (captured) {
      gst_pad_add_probe(captured, GST_PAD_PROBE_TYPE_BUFFER, &WebRtcHost::onFirstCapture,
                        hold(pipe->shared), releasePlain);
      gst_object_unref(captured);
    }
    g_signal_connect_data(webrtc, "on-ice-candidate", G_CALLBACK(&WebRtcHost::onIceCandidate),
                          hold(pipe->shared), release, GConnectFlags(0));
    g_signal_connect_data(webrtc, "notify::connection-state", G_CALLBACK(&WebRtcHost::onConnectionState),
                          hold(pipe->shared), release, GConnectFlags(0));
    g_signal_connect_data(webrtc, "pad-added", G_CALLBACK(&WebRtcHost::onPadAdded),
                          hold(pipe->shared), release, GConnectFlags(0));
    return pipe;
  }

  // Replaces the peer's pipeline by a fresh one (same settings, mute kept).
  bool rebuild(Peer* peer) {
    QString code, reason;
    std::unique_ptr<Pipeline> next = build(*peer, &code, &reason);
    if (!next) return false;
    peer->pipe = std::move(next);  // the old one stops here
    peer->held.clear();
    peer->holding = true;
    return start(peer);
  }

  // ---- GStreamer threads ----------------------------------------------

  static GstBusSyncReply onBusMessage(GstBus*, GstMessage* message, gpointer data) {
    const SharedPtr& shared = sharedOf(data);
    switch (GST_MESSAGE_TYPE(message)) {
      case GST_MESSAGE_ERROR: {
        GError* error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        const QString text = errorText(error, "pipeline error");
        const bool fromCapture =
            shared->capture && (GST_MESSAGE_SRC(message) == GST_OBJECT(shared->capture) ||
                                gst_object_has_as_ancestor(GST_MESSAGE_SRC(message), GST_OBJECT(shared->capture)));
        const quint64 serial = shared->serial;
        toUi([serial, text, fromCapture] { instance().onError(serial, text, fromCapture); });
        break;
      }
      case GST_MESSAGE_ELEMENT: {
        const GstStructure* s = gst_message_get_structure(message);
        if (s && gst_structure_has_name(s, "level")) {
          const GValue* rms = gst_structure_get_value(s, "rms");
          double loudest = kSilence;
          if (rms && GST_VALUE_HOLDS_LIST(rms)) {
            for (guint i = 0; i < gst_value_list_get_size(rms); ++i)
              loudest = std::max(loudest, g_value_get_double(gst_value_list_get_value(rms, i)));
          } else if (rms && G_VALUE_TYPE(rms) == g_type_from_name("GValueArray")) {
            // The level element's (old) array of doubles, one per channel.
            const auto* array = static_cast<const GValueArray*>(g_value_get_boxed(rms));
            for (guint i = 0; array && i < array->n_values; ++i)
              loudest = std::max(loudest, g_value_get_double(&array->values[i]));
          }
          shared->level = loudest;
          shared->levelAtMs = nowMs();
        }
        break;
      }
      default:
        break;
    }
    return GST_BUS_DROP;
  }

  static GstPadProbeReturn onFirstCapture(GstPad*, GstPadProbeInfo*, gpointer data) {
    const quint64 serial = sharedOf(data)->serial;
    toUi([serial] { instance().onCaptureFlowing(serial); });
    return GST_PAD_PROBE_REMOVE;
  }

  static GstPadProbeReturn onInboundRtp(GstPad*, GstPadProbeInfo*, gpointer data) {
    sharedOf(data)->lastRtpMs = nowMs();
    return GST_PAD_PROBE_OK;
  }

  static void onIceCandidate(GstElement*, guint index, gchar* candidate, gpointer data) {
    const quint64 serial = sharedOf(data)->serial;
    const QString text = QString::fromUtf8(candidate);
    toUi([serial, index, text] { instance().onLocalCandidate(serial, int(index), text); });
  }

  static void onConnectionState(GstElement* webrtc, GParamSpec*, gpointer data) {
    GstWebRTCPeerConnectionState state = GST_WEBRTC_PEER_CONNECTION_STATE_NEW;
    g_object_get(webrtc, "connection-state", &state, nullptr);
    QString name;
    switch (state) {
      case GST_WEBRTC_PEER_CONNECTION_STATE_NEW: name = QStringLiteral("new"); break;
      case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTING: name = QStringLiteral("connecting"); break;
      case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTED: name = QStringLiteral("connected"); break;
      case GST_WEBRTC_PEER_CONNECTION_STATE_DISCONNECTED: name = QStringLiteral("disconnected"); break;
      case GST_WEBRTC_PEER_CONNECTION_STATE_FAILED: name = QStringLiteral("failed"); break;
      case GST_WEBRTC_PEER_CONNECTION_STATE_CLOSED: name = QStringLiteral("closed"); break;
    }
    const quint64 serial = sharedOf(data)->serial;
    toUi([serial, name] { instance().onWebrtcState(serial, name); });
  }

  // The remote audio: decoded, measured and played on the streaming thread
  // that brings it (an unlinked pad would stop the stream).
  static void onPadAdded(GstElement* webrtc, GstPad* pad, gpointer data) {
    const SharedPtr& shared = sharedOf(data);
    if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC || shared->closing) return;
    GstElement* pipeline = GST_ELEMENT(gst_element_get_parent(webrtc));
    if (!pipeline) return;
    GstElement* probe = nullptr;
    std::swap(probe, shared->probe);  // only the first remote stream is played
    GError* error = nullptr;
    GstElement* decode = gst_parse_bin_from_description(
        probe ? "rtpopusdepay ! opusdec plc=true ! audioconvert ! audioresample"
                " ! audio/x-raw,format=S16LE,layout=interleaved,rate=48000"
                " ! level interval=100000000 post-messages=true"
              : "fakesink sync=false async=false",
        TRUE, &error);
    if (error) g_clear_error(&error);
    const QString playDescription = QStringLiteral("audioconvert ! audioresample ! ") + shared->sink;
    GstElement* play =
        probe ? gst_parse_bin_from_description(playDescription.toUtf8().constData(), TRUE, &error) : nullptr;
    if (error) g_clear_error(&error);
    if (!decode || (probe && !play)) {
      for (GstElement* e : {decode, play, probe})
        if (e) gst_object_unref(e);
      gst_object_unref(pipeline);
      return;
    }
    gst_bin_add(GST_BIN(pipeline), decode);
    if (probe) {
      gst_bin_add_many(GST_BIN(pipeline), probe, play, nullptr);
      gst_element_link_many(decode, probe, play, nullptr);
      gst_element_sync_state_with_parent(play);
      gst_element_sync_state_with_parent(probe);
      gst_object_unref(probe);  // the pipeline holds it now
    }
    gst_element_sync_state_with_parent(decode);
    GstPad* sinkPad = gst_element_get_static_pad(decode, "sink");
    gst_pad_link(pad, sinkPad);
    gst_object_unref(sinkPad);
    gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, &WebRtcHost::onInboundRtp, hold(shared), releasePlain);
    gst_object_unref(pipeline);

    const quint64 serial = shared->serial;
    const QString streamId = QString::fromUtf8(GST_PAD_NAME(pad));
    toUi([serial, streamId] { instance().onTrack(serial, streamId); });
  }

  // ---- back on the UI thread ------------------------------------------

  void onError(quint64 serial, const QString& text, bool fromCapture) {
    Peer* peer = bySerial(serial);
    if (!peer) return;
    if (peer->pendingCreate) {
      const zr::MethodResult pending = *peer->pendingCreate;
      peer->pendingCreate.reset();
      closePeer(peer->id);
      pending.error(fromCapture ? QStringLiteral("microphone") : QStringLiteral("peer"), text);
      return;
    }
    peer->pipe->failed = true;
    report(peer);
  }

  void onCaptureFlowing(quint64 serial) {
    Peer* peer = bySerial(serial);
    if (!peer || !peer->pendingCreate) return;
    const zr::MethodResult pending = *peer->pendingCreate;
    peer->pendingCreate.reset();
    pending.success(peer->id);
  }

  void onLocalCandidate(quint64 serial, int index, const QString& candidate) {
    Peer* peer = bySerial(serial);
    if (!peer || candidate.isEmpty()) return;
    const QString mid = sdpMid(peer->pipe->localSdp(), index);
    QVariantMap args;
    args.insert(QStringLiteral("pc"), peer->id);
    args.insert(QStringLiteral("candidate"), candidate);
    args.insert(QStringLiteral("sdpMid"), mid.isEmpty() ? QVariant() : QVariant(mid));
    args.insert(QStringLiteral("sdpMLineIndex"), index);
    if (!peer->pipe->localDelivered) {
      peer->pipe->earlyCandidates << args;
      return;
    }
    sendEvent(QStringLiteral("iceCandidate"), args);
  }

  // After the answer to setLocalDescription has reached the app.
  void releaseLocalCandidates(quint64 serial) {
    Peer* peer = bySerial(serial);
    if (!peer || peer->pipe->localDelivered) return;
    peer->pipe->localDelivered = true;
    for (const QVariantMap& args : std::exchange(peer->pipe->earlyCandidates, {}))
      sendEvent(QStringLiteral("iceCandidate"), args);
  }

  void onWebrtcState(quint64 serial, const QString& state) {
    Peer* peer = bySerial(serial);
    if (!peer) return;
    Pipeline& pipe = *peer->pipe;
    if (state == QLatin1String("connected") && pipe.webrtcState != QLatin1String("connected")) {
      pipe.connectedAtMs = nowMs();
      pipe.silent = false;
      peer->wasConnected = true;
    }
    pipe.webrtcState = state;
    report(peer);
  }

  void onTrack(quint64 serial, const QString& streamId) {
    Peer* peer = bySerial(serial);
    if (!peer) return;
    QVariantMap args;
    args.insert(QStringLiteral("pc"), peer->id);
    args.insert(QStringLiteral("streamId"), streamId);
    sendEvent(QStringLiteral("track"), args);
  }

  // A connected peer without inbound RTP for 5 s reads as "disconnected";
  // a fresh pipeline of a peer that had connected, still not connected
  // after 10 s, as "failed".
  void watchAudio() {
    const qint64 now = nowMs();
    for (auto& [id, peer] : _peers) {
      if (!peer->pipe) continue;
      Pipeline& pipe = *peer->pipe;
      if (pipe.webrtcState != QLatin1String("connected")) {
        if (peer->wasConnected && !pipe.failed && now - pipe.startedAtMs >= kRebuildConnectMs) {
          pipe.failed = true;
          report(peer.get());
        }
        continue;
      }
      const qint64 last = std::max(pipe.shared->lastRtpMs.load(), pipe.connectedAtMs);
      const bool silent = now - last >= kSilentRtpMs;
      if (silent != pipe.silent) {
        pipe.silent = silent;
        report(peer.get());
      }
    }
  }

  // ---- negotiation ----------------------------------------------------

  struct Reply {
    SharedPtr shared;
    std::function<QVariant(const GstStructure*)> read;  // GStreamer thread
    std::function<void(Peer*, const QVariant&, const QString&)> done;  // UI thread
  };

  // A promise whose reply is read where it arrives and handed to `done` on
  // the UI thread with the peer (none when its pipeline is gone).
  GstPromise* promise(const SharedPtr& shared, std::function<QVariant(const GstStructure*)> read,
                      std::function<void(Peer*, const QVariant&, const QString&)> done) {
    auto* reply = new Reply{shared, std::move(read), std::move(done)};
    return gst_promise_new_with_change_func(&WebRtcHost::onPromise, reply, [](gpointer data) {
      auto* r = static_cast<Reply*>(data);
      if (!r->done) {
        delete r;
        return;
      }
      // Never answered: the pending call fails on the UI thread.
      toUi([r] {
        r->done(nullptr, {}, QStringLiteral("no reply"));
        delete r;
      });
    });
  }

  static void onPromise(GstPromise* promise, gpointer data) {
    auto* r = static_cast<Reply*>(data);
    // The change function runs once the promise has its result: this wait
    // returns at once.
    const GstPromiseResult outcome = gst_promise_wait(promise);
    QVariant value;
    QString error;
    if (outcome != GST_PROMISE_RESULT_REPLIED) {
      error = QStringLiteral("interrupted");
    } else {
      const GstStructure* s = gst_promise_get_reply(promise);
      GError* failure = nullptr;
      if (s && gst_structure_has_field(s, "error") &&
          gst_structure_get(s, "error", G_TYPE_ERROR, &failure, nullptr)) {
        error = errorText(failure, "refused");
      } else {
        value = r->read ? r->read(s) : QVariant();
      }
    }
    auto done = std::move(r->done);
    r->done = nullptr;
    const quint64 serial = r->shared->serial;
    toUi([done = std::move(done), serial, value, error] {
      done(instance().bySerial(serial), value, error);
    });
  }

  static std::function<QVariant(const GstStructure*)> readDescription(const char* field) {
    return [field](const GstStructure* s) -> QVariant {
      GstWebRTCSessionDescription* description = nullptr;
      if (!s || !gst_structure_get(s, field, GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &description, nullptr))
        return {};
      QVariantMap map;
      map.insert(QStringLiteral("type"), QString::fromUtf8(field));
      map.insert(QStringLiteral("sdp"), sdpText(description));
      gst_webrtc_session_description_free(description);
      return map;
    };
  }

  void createOffer(Peer* peer, bool iceRestart, const zr::MethodResult& result) {
    // webrtcbin keeps its credentials on an ICE restart: a fresh pipeline
    // gives a new session.
    if (iceRestart && !rebuild(peer)) {
      result.error(QStringLiteral("peer"), QStringLiteral("no new pipeline for the restart"));
      return;
    }
    auto read = readDescription("offer");
    GstPromise* p = promise(peer->pipe->shared, read, [result](Peer* owner, const QVariant& value, const QString& error) {
      if (!owner) result.error(QStringLiteral("closed"), QStringLiteral("the peer was closed"));
      else if (!error.isEmpty() || !value.isValid()) result.error(QStringLiteral("offer"), error);
      else result.success(value);
    });
    g_signal_emit_by_name(peer->pipe->webrtc, "create-offer", nullptr, p);
    gst_promise_unref(p);
  }

  void createAnswer(Peer* peer, const zr::MethodResult& result) {
    auto read = readDescription("answer");
    GstPromise* p = promise(peer->pipe->shared, read, [result](Peer* owner, const QVariant& value, const QString& error) {
      if (!owner) result.error(QStringLiteral("closed"), QStringLiteral("the peer was closed"));
      else if (!error.isEmpty() || !value.isValid()) result.error(QStringLiteral("answer"), error);
      else result.success(value);
    });
    g_signal_emit_by_name(peer->pipe->webrtc, "create-answer", nullptr, p);
    gst_promise_unref(p);
  }

  void setDescription(Peer* peer, bool remote, const QVariantMap& args, const zr::MethodResult& result) {
    const QString typeText = args.value(QStringLiteral("type")).toString();
    const QString sdp = args.value(QStringLiteral("sdp")).toString();
    GstWebRTCSDPType type;
    if (typeText == QLatin1String("offer")) type = GST_WEBRTC_SDP_TYPE_OFFER;
    else if (typeText == QLatin1String("answer")) type = GST_WEBRTC_SDP_TYPE_ANSWER;
    else {
      result.error(QStringLiteral("sdp"), QStringLiteral("unknown description type ") + typeText);
      return;
    }
    GstSDPMessage* message = nullptr;
    gst_sdp_message_new_from_text(sdp.toUtf8().constData(), &message);
    if (!message || gst_sdp_message_medias_len(message) == 0) {
      if (message) gst_sdp_message_free(message);
      result.error(QStringLiteral("sdp"), QStringLiteral("the description does not parse"));
      return;
    }
    if (remote) {
      const SdpCredentials credentials = sdpCredentials(sdp);
      if (type == GST_WEBRTC_SDP_TYPE_OFFER && peer->pipe->hasRemote &&
          isNewSession(peer->pipe->remoteCredentials, credentials)) {
        // Another session: webrtcbin would take it silently and never
        // connect. The offer goes to a fresh pipeline.
        if (!rebuild(peer)) {
          gst_sdp_message_free(message);
          result.error(QStringLiteral("sdp"), QStringLiteral("no new pipeline for the new session"));
          return;
        }
      }
      peer->pipe->remoteCredentials = credentials;
      peer->pipe->remoteSdp = sdp;
      peer->pipe->hasRemote = true;
    }
    GstWebRTCSessionDescription* description = gst_webrtc_session_description_new(type, message);
    const bool isRemote = remote;
    GstPromise* p = promise(peer->pipe->shared, nullptr,
                            [this, result, isRemote](Peer* owner, const QVariant&, const QString& error) {
                              if (!owner) {
                                result.error(QStringLiteral("closed"), QStringLiteral("the peer was closed"));
                                return;
                              }
                              if (isRemote) releaseHeld(owner);
                              if (!error.isEmpty()) {
                                result.error(QStringLiteral("sdp"), error);
                                return;
                              }
                              result.success();
                              if (!isRemote) {
                                const quint64 serial = owner->pipe->shared->serial;
                                toUi([this, serial] { releaseLocalCandidates(serial); });
                              }
                            });
    g_signal_emit_by_name(peer->pipe->webrtc, remote ? "set-remote-description" : "set-local-description",
                          description, p);
    gst_promise_unref(p);
    gst_webrtc_session_description_free(description);
  }

  // The new session's remote description is set: the candidates held
  // meanwhile go in, except those of another session.
  void releaseHeld(Peer* peer) {
    if (!peer->holding) return;
    peer->holding = false;
    const QList<Candidate> held = std::exchange(peer->held, {});
    for (const Candidate& c : held) addCandidate(peer, c);
  }

  void addCandidate(Peer* peer, const Candidate& candidate) {
    if (candidate.text.trimmed().isEmpty()) return;  // the end of the candidates
    if (peer->holding) {
      peer->held << candidate;
      return;
    }
    Pipeline& pipe = *peer->pipe;
    const QString ufrag = candidateUfrag(candidate.text);
    if (!ufrag.isEmpty() && pipe.hasRemote && !pipe.remoteCredentials.ufrag.isEmpty() &&
        ufrag != pipe.remoteCredentials.ufrag)
      return;  // an earlier session's
    int index = candidate.index;
    if (!candidate.mid.isEmpty() && pipe.hasRemote) {
      const int byMid = sdpMLineIndex(pipe.remoteSdp, candidate.mid);
      if (byMid >= 0) index = byMid;
    }
    QString text = candidate.text.trimmed();
    if (text.startsWith(QLatin1String("a="))) text = text.mid(2);
    g_signal_emit_by_name(pipe.webrtc, "add-ice-candidate", guint(std::max(index, 0)), text.toUtf8().constData());
  }

  void getStats(Peer* peer, const zr::MethodResult& result) {
    GstPromise* p = promise(
        peer->pipe->shared, [](const GstStructure* s) -> QVariant { return structureToMap(s); },
        [result](Peer* owner, const QVariant& value, const QString& error) {
          if (!owner) result.error(QStringLiteral("closed"), QStringLiteral("the peer was closed"));
          else if (!error.isEmpty()) result.error(QStringLiteral("stats"), error);
          else result.success(standardStats(value.toMap()));
        });
    g_signal_emit_by_name(peer->pipe->webrtc, "get-stats", nullptr, p);
    gst_promise_unref(p);
  }

  std::map<int, std::unique_ptr<Peer>> _peers;
  bool _prepared = false;
  std::vector<zr::MethodResult> _preparing;
  int _lastId = 0;
  quint64 _lastSerial = 0;
  QTimer _watch;
};

}  // namespace

ZR_PLUGIN_EXPORT void ZrWebRtcPluginRegisterWithRegistrar(ZrPluginRegistrarRef ref) {
  auto* registrar = zr::PluginRegistrar::fromRef(ref);
  if (!registrar) return;
  hub();
  WebRtcHost::instance();
  registrar->channel(QStringLiteral("zr/webrtc"))
      .setMethodCallHandler([](const zr::MethodCall& call, zr::MethodResult result) {
        WebRtcHost::instance().handle(call, result);
      });
}

#else  // no GStreamer runtime in this build

ZR_PLUGIN_EXPORT void ZrWebRtcPluginRegisterWithRegistrar(ZrPluginRegistrarRef ref) {
  auto* registrar = zr::PluginRegistrar::fromRef(ref);
  if (!registrar) return;
  registrar->channel(QStringLiteral("zr/webrtc"))
      .setMethodCallHandler([](const zr::MethodCall& call, zr::MethodResult result) {
        const QString& m = call.method;
        if (m == QLatin1String("status")) {
          QVariantMap answer;
          answer.insert(QStringLiteral("pipelines"), 0);
          answer.insert(QStringLiteral("captures"), 0);
          result.success(answer);
        } else if (m == QLatin1String("close") || m == QLatin1String("setSpeaker") ||
                   m == QLatin1String("prepare")) {
          result.success();
        } else if (m == QLatin1String("createPeer")) {
          result.error(QStringLiteral("peer"), QStringLiteral("this build has no GStreamer runtime"));
        } else if (!QStringList{"createOffer", "createAnswer", "setLocalDescription", "setRemoteDescription",
                                "addIceCandidate", "setMuted", "setMaxBitrate", "getStats", "playoutLevel"}
                        .contains(m)) {
          result.notImplemented();
        } else {
          result.error(QStringLiteral("unavailable"), QStringLiteral("this build has no GStreamer runtime"));
        }
      });
}

#endif
