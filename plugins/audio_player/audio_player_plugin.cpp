// Channel "zr/audio_player": players of sounds, on Qt Multimedia.
//
// Methods (every one but "create" takes {"id"} beside its own arguments):
//   "create" -> the new player's id (an integer)
//   "setSource" {"kind": "asset" | "file" | "url", "source"}: an asset path
//       below the app's assets ("audio/ringtone.wav": the engine's assets
//       folder, else the app's bundled copy), a local file, or an http(s)
//       address. A missing asset is the error "not_found"; every other
//       failure to load arrives later as an "error" event.
//   "setLoop" {"loop": bool}, "play" (from the start), "pause", "resume",
//   "stop" (back to the start; sends "stopped"), "dispose".
// An unknown id is the error "no_player".
//
// Events on "zr/audio_player/events", each with {"id"}:
//   "position" {"position", "duration"} in milliseconds while playing,
//   "completed" when the end is reached (never while looping),
//   "stopped" after "stop", "error" {"message"}.
//
// Without an audio device the players still run: the sound goes to a sink
// that discards it, and the events come as with a real one. On Windows, Qt
// Multimedia plays through Media Foundation and WASAPI; the code is the same.
#include "engine/engine.h"
#include "engine/plugin_registrar.h"
#include "plugin_export.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QPointer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QVariantMap>

namespace {

const QString kChannel = QStringLiteral("zr/audio_player");
const QString kEventChannel = QStringLiteral("zr/audio_player/events");

void sendEvent(const QString& method, int id, QVariantMap arguments = {}) {
  arguments.insert(QStringLiteral("id"), id);
  zr::MethodChannel events(kEventChannel);
  auto ignored = events.invokeMethod(method, arguments);
  Q_UNUSED(ignored);
}

// A bundled asset as a file the media back-end can open: the engine's assets
// folder when it holds the file, else a copy of the app's resource.
QString assetFile(const QString& relative) {
  const QString clean = QDir::cleanPath(relative);
  if (clean.isEmpty() || clean.startsWith(QLatin1String("..")) || QDir::isAbsolutePath(clean))
    return {};
  if (zr::Engine* engine = zr::Engine::current()) {
    const QString onDisk = QDir(engine->assetsPath()).filePath(clean);
    if (QFileInfo(onDisk).isFile()) return onDisk;
  }
  const QString resource = QStringLiteral(":/assets/") + clean;
  if (!QFileInfo(resource).isFile()) return {};
  static QTemporaryDir copies(QDir::tempPath() + QStringLiteral("/zr_audio_XXXXXX"));
  if (!copies.isValid()) return {};
  const QString copy = copies.filePath(clean);
  if (!QFileInfo(copy).isFile()) {
    QDir().mkpath(QFileInfo(copy).absolutePath());
    if (!QFile::copy(resource, copy)) return {};
  }
  return copy;
}

struct Player {
  QMediaPlayer* media = nullptr;
  bool loop = false;
  bool stopping = false;
};

class Players : public QObject {
 public:
  QHash<int, Player> players;
  int nextId = 1;

  int create() {
    const int id = nextId++;
    auto* media = new QMediaPlayer(this);
    // The output goes to the default device; with none, the back-end falls
    // back to a sink that discards the sound and keeps the clock.
    auto* output = new QAudioOutput(media);
    media->setAudioOutput(output);
    players.insert(id, Player{media, false, false});
    connect(media, &QMediaPlayer::positionChanged, this, [media, id](qint64 position) {
      if (media->playbackState() != QMediaPlayer::PlayingState) return;
      sendEvent(QStringLiteral("position"), id,
                {{QStringLiteral("position"), position},
                 {QStringLiteral("duration"), media->duration()}});
    });
    connect(media, &QMediaPlayer::mediaStatusChanged, this,
            [this, id](QMediaPlayer::MediaStatus status) {
              if (status != QMediaPlayer::EndOfMedia) return;
              auto it = players.find(id);
              if (it == players.end() || it->loop) return;
              sendEvent(QStringLiteral("completed"), id);
            });
    connect(media, &QMediaPlayer::errorOccurred, this,
            [id](QMediaPlayer::Error error, const QString& text) {
              if (error == QMediaPlayer::NoError) return;
              sendEvent(QStringLiteral("error"), id,
                        {{QStringLiteral("message"),
                          text.isEmpty() ? QStringLiteral("playback failed") : text}});
            });
    return id;
  }

  void handle(const zr::MethodCall& call, const zr::MethodResult& result) {
    const QVariantMap args = call.arguments.toMap();
    if (call.method == QLatin1String("create")) {
      result.success(create());
      return;
    }
    static const QStringList known{"setSource", "setLoop", "play", "pause",
                                   "resume",    "stop",    "dispose"};
    if (!known.contains(call.method)) {
      result.notImplemented();
      return;
    }
    const int id = args.value(QStringLiteral("id")).toInt();
    auto it = players.find(id);
    if (it == players.end()) {
      result.error(QStringLiteral("no_player"), QStringLiteral("no player %1").arg(id));
      return;
    }
    QMediaPlayer* media = it->media;
    if (call.method == QLatin1String("setSource")) {
      const QString kind = args.value(QStringLiteral("kind")).toString();
      const QString source = args.value(QStringLiteral("source")).toString();
      QUrl url;
      if (kind == QLatin1String("asset")) {
        const QString file = assetFile(source);
        if (file.isEmpty()) {
          result.error(QStringLiteral("not_found"), QStringLiteral("no asset ") + source);
          return;
        }
        url = QUrl::fromLocalFile(file);
      } else if (kind == QLatin1String("file")) {
        url = QUrl::fromLocalFile(source);
      } else {
        url = QUrl(source, QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
          result.error(QStringLiteral("bad_source"), QStringLiteral("not a web address: ") + source);
          return;
        }
      }
      media->stop();
      media->setSource(url);
      result.success();
    } else if (call.method == QLatin1String("setLoop")) {
      it->loop = args.value(QStringLiteral("loop")).toBool();
      media->setLoops(it->loop ? QMediaPlayer::Infinite : QMediaPlayer::Once);
      result.success();
    } else if (call.method == QLatin1String("play")) {
      media->setPosition(0);
      media->play();
      result.success();
    } else if (call.method == QLatin1String("pause")) {
      media->pause();
      result.success();
    } else if (call.method == QLatin1String("resume")) {
      media->play();
      result.success();
    } else if (call.method == QLatin1String("stop")) {
      media->stop();
      sendEvent(QStringLiteral("stopped"), id);
      result.success();
    } else {  // dispose
      players.erase(it);
      media->disconnect(this);
      media->stop();
      media->deleteLater();
      result.success();
    }
  }
};

}  // namespace

ZR_PLUGIN_EXPORT void ZrAudioPlayerPluginRegisterWithRegistrar(ZrPluginRegistrarRef ref) {
  auto* registrar = zr::PluginRegistrar::fromRef(ref);
  if (!registrar) return;
  static QPointer<Players> players;
  if (!players) players = new Players;
  registrar->channel(kChannel).setMethodCallHandler(
      [](const zr::MethodCall& call, zr::MethodResult result) {
        if (!players) {
          result.error(QStringLiteral("no_player"), QStringLiteral("players are gone"));
          return;
        }
        players->handle(call, result);
      });
}
