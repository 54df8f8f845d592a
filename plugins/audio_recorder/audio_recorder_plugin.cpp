// Channel "zr/audio_recorder": records the microphone to an AAC-LC ".m4a"
// file through a GStreamer pipeline:
//
//   <source> ! audioconvert ! audioresample ! audio/x-raw,rate=R,channels=C
//            ! voaacenc bitrate=B ! aacparse ! mp4mux ! filesink
//
// Nothing else sits in the chain: no gain control, echo cancellation or noise
// suppression. The source is "autoaudiosrc", or the GStreamer source named by
// the environment setting ZR_AUDIO_SOURCE (machines without a microphone and
// tests use "audiotestsrc is-live=true").
//
// On Windows the recorder is the Qt Multimedia branch below (Media
// Foundation's AAC encoder behind QMediaRecorder), with the same methods.
//
// Methods:
//   "hasPermission" -> true (the desktop asks nobody before recording)
//   "start" {"path", "bitRate", "sampleRate", "numChannels"}: answers once the
//       pipeline runs; errors "busy" (a recording runs), "bad_path",
//       "no_input" (no input device) and "start_failed", with the reason.
//   "stop" -> the recorded file's path, or null when nothing usable was
//       recorded: sends end-of-stream and waits (at most 5 s) until the file
//       is complete.
//   "cancel": stops at once and deletes the file.
//   "amplitude" -> {"current", "max"}: the peak level of the newest piece of
//       sound and the highest since the start, in dBFS (-160 for silence).
//   "isRecording" -> bool: false also once the source has ended by itself
//       (the recording then waits for "stop" to hand it over).
#include "engine/plugin_registrar.h"
#include "plugin_export.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <QVariantMap>

#include <atomic>
#include <cmath>
#include <optional>

#if defined(_WIN32) || defined(ZR_CHECK_WIN32_BRANCH)
#define ZR_RECORDER_QT 1
#include <QAudioDevice>
#include <QAudioInput>
#include <QAudioSource>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QMediaRecorder>
#include <QUrl>
#else
#include <gst/gst.h>
#endif

namespace {

constexpr double kSilence = -160.0;
constexpr int kStartTimeoutMs = 5000;
constexpr int kStopTimeoutMs = 5000;

#if defined(ZR_RECORDER_QT)

// Windows: Media Foundation through Qt Multimedia. The default input goes
// into an MPEG-4 audio file with AAC at the asked rate, bit rate and
// channels (Media Foundation's AAC encoder writes AAC-LC); Qt adds no gain
// control, echo cancellation or noise suppression. A second reader of the
// same input feeds the meter.
class Recorder : public QObject {
 public:
  enum class Phase { Idle, Starting, Recording, Stopping };

  Recorder() {
    _session.setAudioInput(&_input);
    _session.setRecorder(&_recorder);
    connect(&_recorder, &QMediaRecorder::recorderStateChanged, this, &Recorder::stateChanged);
    connect(&_recorder, &QMediaRecorder::errorOccurred, this,
            [this](QMediaRecorder::Error, const QString& text) { failed(text); });
    _deadline.setSingleShot(true);
    connect(&_deadline, &QTimer::timeout, this, [this] {
      failed(_phase == Phase::Starting ? QStringLiteral("the input did not start")
                                       : QStringLiteral("the recording did not end in time"));
    });
  }

  void handle(const zr::MethodCall& call, const zr::MethodResult& result) {
    const QVariantMap args = call.arguments.toMap();
    if (call.method == QLatin1String("hasPermission")) {
      // Windows asks the user itself when an app first opens the microphone;
      // a refusal makes the start fail.
      result.success(true);
    } else if (call.method == QLatin1String("isRecording")) {
      result.success(_phase == Phase::Recording);
    } else if (call.method == QLatin1String("amplitude")) {
      QVariantMap answer;
      answer.insert(QStringLiteral("current"), _current);
      answer.insert(QStringLiteral("max"), _max);
      result.success(answer);
    } else if (call.method == QLatin1String("start")) {
      start(args, result);
    } else if (call.method == QLatin1String("stop")) {
      if (_phase != Phase::Recording) {
        result.success();
        return;
      }
      _phase = Phase::Stopping;
      _pending = result;
      _deadline.start(kStopTimeoutMs);
      _recorder.stop();
    } else if (call.method == QLatin1String("cancel")) {
      const QString path = _path;
      _cancelling = true;
      finish(QStringLiteral("cancelled"), QStringLiteral("the recording was cancelled"), {});
      _recorder.stop();
      _cancelling = false;
      if (!path.isEmpty()) QFile::remove(path);
      result.success();
    } else {
      result.notImplemented();
    }
  }

 private:
  void start(const QVariantMap& args, const zr::MethodResult& result) {
    if (_phase != Phase::Idle) {
      result.error(QStringLiteral("busy"), QStringLiteral("a recording is already running"));
      return;
    }
    const QString path = args.value(QStringLiteral("path")).toString();
    if (path.isEmpty() || !QFileInfo(QFileInfo(path).absolutePath()).isDir()) {
      result.error(QStringLiteral("bad_path"), QStringLiteral("no folder for ") + path);
      return;
    }
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull()) {
      result.error(QStringLiteral("no_input"), QStringLiteral("no input device"));
      return;
    }
    QMediaFormat format(QMediaFormat::Mpeg4Audio);
    format.setAudioCodec(QMediaFormat::AudioCodec::AAC);
    _input.setDevice(device);
    _recorder.setMediaFormat(format);
    _recorder.setEncodingMode(QMediaRecorder::ConstantBitRateEncoding);
    _recorder.setAudioBitRate(args.value(QStringLiteral("bitRate"), 128000).toInt());
    _recorder.setAudioSampleRate(args.value(QStringLiteral("sampleRate"), 44100).toInt());
    _recorder.setAudioChannelCount(args.value(QStringLiteral("numChannels"), 2).toInt());
    _recorder.setOutputLocation(QUrl::fromLocalFile(path));
    _path = path;
    _current = _max = kSilence;
    _phase = Phase::Starting;
    _pending = result;
    startMeter(device);
    _deadline.start(kStartTimeoutMs);
    _recorder.record();
  }

  void startMeter(const QAudioDevice& device) {
    QAudioFormat format;
    format.setSampleRate(44100);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    _meter.reset(new QAudioSource(device, format));
    QIODevice* io = _meter->start();
    if (!io) return;
    connect(io, &QIODevice::readyRead, this, [this, io] {
      const QByteArray bytes = io->readAll();
      const auto* samples = reinterpret_cast<const qint16*>(bytes.constData());
      int peak = 0;
      for (qsizetype i = 0; i < bytes.size() / 2; ++i) peak = std::max(peak, std::abs(int(samples[i])));
      _current = peak == 0 ? kSilence : 20.0 * std::log10(peak / 32768.0);
      _max = std::max(_max, _current);
    });
  }

  void stateChanged(QMediaRecorder::RecorderState state) {
    if (_cancelling) return;
    if (state == QMediaRecorder::RecordingState && _phase == Phase::Starting) {
      _deadline.stop();
      _phase = Phase::Recording;
      finish({}, {}, QVariant());
    } else if (state == QMediaRecorder::StoppedState && _phase == Phase::Stopping) {
      const QString path = _recorder.actualLocation().toLocalFile();
      finish({}, {}, QFileInfo(path).size() > 0 ? QVariant(path) : QVariant());
    }
  }

  void failed(const QString& reason) {
    if (_phase == Phase::Starting) {
      const QString path = _path;
      finish(QStringLiteral("start_failed"), reason, {});
      _recorder.stop();
      QFile::remove(path);
    } else if (_phase == Phase::Stopping) {
      finish({}, {}, QVariant());
    }
  }

  // Answers the pending call (an error when `code` is set) and goes idle.
  void finish(const QString& code, const QString& message, const QVariant& value) {
    const bool keepRunning = code.isEmpty() && _phase == Phase::Recording;
    if (!keepRunning) {
      _deadline.stop();
      if (_meter) _meter->stop();
      _phase = Phase::Idle;
      _path.clear();
    }
    if (!_pending) return;
    const zr::MethodResult result = *_pending;
    _pending.reset();
    if (code.isEmpty())
      result.success(value);
    else
      result.error(code, message);
  }

  Phase _phase = Phase::Idle;
  QMediaCaptureSession _session;
  QAudioInput _input;
  QMediaRecorder _recorder;
  std::unique_ptr<QAudioSource> _meter;
  QTimer _deadline;
  QString _path;
  bool _cancelling = false;
  double _current = kSilence;
  double _max = kSilence;
  std::optional<zr::MethodResult> _pending;
};

#else

// The reason a pipeline failed, and whether it failed for want of an input:
// a resource error of anything but the file sink (which fails for the file).
QString takeError(GstMessage* message, bool* noInput) {
  GError* error = nullptr;
  gchar* debug = nullptr;
  gst_message_parse_error(message, &error, &debug);
  QString text = error ? QString::fromUtf8(error->message) : QStringLiteral("recording failed");
  const QString from = QString::fromUtf8(GST_OBJECT_NAME(GST_MESSAGE_SRC(message)));
  *noInput = error && error->domain == GST_RESOURCE_ERROR && from != QLatin1String("zr_sink");
  if (error) g_error_free(error);
  g_free(debug);
  return *noInput ? QStringLiteral("no input device: ") + text : text;
}

class Recorder : public QObject {
 public:
  enum class Phase { Idle, Starting, Recording, Stopping };

  Recorder() {
    _bus.setInterval(20);
    connect(&_bus, &QTimer::timeout, this, &Recorder::pollBus);
  }
  ~Recorder() override { teardown(); }

  void handle(const zr::MethodCall& call, const zr::MethodResult& result) {
    const QVariantMap args = call.arguments.toMap();
    if (call.method == QLatin1String("hasPermission")) {
      result.success(true);
    } else if (call.method == QLatin1String("isRecording")) {
      // A source that ended by itself takes no more sound.
      result.success(_phase == Phase::Recording && !_eos);
    } else if (call.method == QLatin1String("amplitude")) {
      QVariantMap answer;
      answer.insert(QStringLiteral("current"), _current.load());
      answer.insert(QStringLiteral("max"), _max.load());
      result.success(answer);
    } else if (call.method == QLatin1String("start")) {
      start(args, result);
    } else if (call.method == QLatin1String("stop")) {
      stop(result);
    } else if (call.method == QLatin1String("cancel")) {
      const QString path = _path;
      const bool had = _pipeline != nullptr;
      fail(QStringLiteral("cancelled"), QStringLiteral("the recording was cancelled"));
      teardown();
      if (had && !path.isEmpty()) QFile::remove(path);
      result.success();
    } else {
      result.notImplemented();
    }
  }

 private:
  void start(const QVariantMap& args, const zr::MethodResult& result) {
    if (_phase != Phase::Idle) {
      result.error(QStringLiteral("busy"), QStringLiteral("a recording is already running"));
      return;
    }
    const QString path = args.value(QStringLiteral("path")).toString();
    if (path.isEmpty() || !QFileInfo(QFileInfo(path).absolutePath()).isDir()) {
      result.error(QStringLiteral("bad_path"), QStringLiteral("no folder for ") + path);
      return;
    }
    const int bitRate = args.value(QStringLiteral("bitRate"), 128000).toInt();
    const int sampleRate = args.value(QStringLiteral("sampleRate"), 44100).toInt();
    const int channels = args.value(QStringLiteral("numChannels"), 2).toInt();
    if (bitRate <= 0 || sampleRate <= 0 || channels < 1 || channels > 2) {
      result.error(QStringLiteral("start_failed"), QStringLiteral("unsupported format"));
      return;
    }
    GError* error = nullptr;
    if (!gst_init_check(nullptr, nullptr, &error)) {
      const QString reason = error ? QString::fromUtf8(error->message) : QString();
      if (error) g_error_free(error);
      result.error(QStringLiteral("start_failed"), QStringLiteral("no GStreamer: ") + reason);
      return;
    }
    QString source = qEnvironmentVariable("ZR_AUDIO_SOURCE").trimmed();
    if (source.isEmpty()) source = QStringLiteral("autoaudiosrc");
    // The file name is set as a property below, never through the text.
    const QString description =
        source + QStringLiteral(
                     " ! audioconvert ! audioresample ! audio/x-raw,rate=%1,channels=%2"
                     " ! voaacenc name=zr_encoder bitrate=%3 ! aacparse ! mp4mux"
                     " ! filesink name=zr_sink")
                     .arg(sampleRate)
                     .arg(channels)
                     .arg(bitRate);
    GstElement* pipeline = gst_parse_launch(description.toUtf8().constData(), &error);
    if (!pipeline || error) {
      const QString reason = error ? QString::fromUtf8(error->message) : QString();
      if (error) g_error_free(error);
      if (pipeline) gst_object_unref(pipeline);
      result.error(QStringLiteral("start_failed"), reason);
      return;
    }
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "zr_sink");
    g_object_set(sink, "location", QFile::encodeName(path).constData(), nullptr);
    gst_object_unref(sink);
    GstElement* encoder = gst_bin_get_by_name(GST_BIN(pipeline), "zr_encoder");
    GstPad* pad = gst_element_get_static_pad(encoder, "sink");
    gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, &Recorder::measure, this, nullptr);
    gst_object_unref(pad);
    gst_object_unref(encoder);

    _pipeline = pipeline;
    _path = path;
    _error.clear();
    _noInput = false;
    _eos = false;
    _current = kSilence;
    _max = kSilence;
    _phase = Phase::Starting;
    _pending = result;
    _clock.start();
    _bus.start();
    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
      // The bus holds the reason, when an element gave one.
      drainBus();
      if (_error.isEmpty()) _error = QStringLiteral("the input could not be started");
    }
    pollBus();
  }

  void stop(const zr::MethodResult& result) {
    if (_phase != Phase::Recording) {
      result.success();
      return;
    }
    _phase = Phase::Stopping;
    _pending = result;
    _clock.start();
    if (!_eos) gst_element_send_event(_pipeline, gst_event_new_eos());
    pollBus();
  }

  static GstPadProbeReturn measure(GstPad*, GstPadProbeInfo* info, gpointer self) {
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    GstMapInfo map;
    if (!buffer || !gst_buffer_map(buffer, &map, GST_MAP_READ)) return GST_PAD_PROBE_OK;
    // The encoder takes interleaved signed 16-bit samples.
    const auto* samples = reinterpret_cast<const qint16*>(map.data);
    const gsize count = map.size / sizeof(qint16);
    int peak = 0;
    for (gsize i = 0; i < count; ++i) peak = std::max(peak, std::abs(int(samples[i])));
    gst_buffer_unmap(buffer, &map);
    const double level = peak == 0 ? kSilence : 20.0 * std::log10(peak / 32768.0);
    auto* recorder = static_cast<Recorder*>(self);
    recorder->_current = level;
    double max = recorder->_max.load();
    while (level > max && !recorder->_max.compare_exchange_weak(max, level)) {
    }
    return GST_PAD_PROBE_OK;
  }

  void drainBus() {
    if (!_pipeline) return;
    GstBus* bus = gst_element_get_bus(_pipeline);
    while (GstMessage* message = gst_bus_pop(bus)) {
      switch (GST_MESSAGE_TYPE(message)) {
        case GST_MESSAGE_ERROR:
          if (_error.isEmpty()) _error = takeError(message, &_noInput);
          break;
        case GST_MESSAGE_EOS:
          _eos = true;
          break;
        case GST_MESSAGE_STATE_CHANGED:
          if (GST_MESSAGE_SRC(message) == GST_OBJECT(_pipeline)) {
            GstState newState;
            gst_message_parse_state_changed(message, nullptr, &newState, nullptr);
            if (newState == GST_STATE_PLAYING) _playing = true;
          }
          break;
        default:
          break;
      }
      gst_message_unref(message);
    }
    gst_object_unref(bus);
  }

  void pollBus() {
    drainBus();
    if (_phase == Phase::Starting) {
      if (!_error.isEmpty()) {
        const QString path = _path;
        const QString code = _noInput ? QStringLiteral("no_input") : QStringLiteral("start_failed");
        fail(code, _error);
        teardown();
        QFile::remove(path);
      } else if (_playing) {
        _phase = Phase::Recording;
        answer(QVariant());
      } else if (_clock.elapsed() > kStartTimeoutMs) {
        const QString path = _path;
        fail(QStringLiteral("start_failed"), QStringLiteral("the input did not start"));
        teardown();
        QFile::remove(path);
      }
    } else if (_phase == Phase::Stopping) {
      if (_eos || !_error.isEmpty() || _clock.elapsed() > kStopTimeoutMs) {
        const bool complete = _eos && _error.isEmpty();
        const QString path = _path;
        teardown();
        const bool usable = complete && QFileInfo(path).size() > 0;
        if (!usable) QFile::remove(path);
        answer(usable ? QVariant(path) : QVariant());
      }
    }
  }

  void answer(const QVariant& value) {
    if (!_pending) return;
    const zr::MethodResult result = *_pending;
    _pending.reset();
    result.success(value);
  }

  void fail(const QString& code, const QString& message) {
    if (!_pending) return;
    const zr::MethodResult result = *_pending;
    _pending.reset();
    result.error(code, message);
  }

  void teardown() {
    _bus.stop();
    if (_pipeline) {
      gst_element_set_state(_pipeline, GST_STATE_NULL);
      gst_object_unref(_pipeline);
      _pipeline = nullptr;
    }
    _phase = Phase::Idle;
    _playing = false;
    _path.clear();
  }

  Phase _phase = Phase::Idle;
  GstElement* _pipeline = nullptr;
  QString _path;
  QString _error;
  bool _noInput = false;
  bool _eos = false;
  bool _playing = false;
  std::optional<zr::MethodResult> _pending;
  QTimer _bus;
  QElapsedTimer _clock;
  std::atomic<double> _current{kSilence};
  std::atomic<double> _max{kSilence};
};

#endif  // ZR_RECORDER_QT

}  // namespace

ZR_PLUGIN_EXPORT void ZrAudioRecorderPluginRegisterWithRegistrar(ZrPluginRegistrarRef ref) {
  auto* registrar = zr::PluginRegistrar::fromRef(ref);
  if (!registrar) return;
  static QPointer<Recorder> recorder;
  if (!recorder) recorder = new Recorder;
  registrar->channel(QStringLiteral("zr/audio_recorder"))
      .setMethodCallHandler([](const zr::MethodCall& call, zr::MethodResult result) {
        if (!recorder) {
          result.error(QStringLiteral("start_failed"), QStringLiteral("the recorder is gone"));
          return;
        }
        recorder->handle(call, result);
      });
}
