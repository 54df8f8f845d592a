/*
 * Drives one plug-in sound player per object over a method channel and turns the plug-in's events
 * into signals of the object they name. Playback operations go through _call, which makes sure a
 * player exists and then sends the operation with its id. A table shared by the objects maps ids
 * to live players: create enters an id, dispose and the destructor take it out. An id of 0 means
 * that the object holds no player on the plug-in's side.
 */
#include "platform/audio_player.h"

#include "engine/method_channel.h"

#include <QDir>
#include <QHash>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>

namespace zr {

namespace {

// An entry turns null by itself when its object is destroyed, and looking up an unknown id gives a
// null pointer too, so the event handler needs just one check.
QHash<int, QPointer<AudioPlayer>>& livePlayers() {
  static QHash<int, QPointer<AudioPlayer>> players;
  return players;
}

// Serves the event channel once; each event goes to the player it names.
void listenForEvents() {
  static bool listening = false;
  if (listening) return;
  listening = true;
  MethodChannel(AudioPlayer::eventChannelName)
      .setMethodCallHandler([](const MethodCall& call, MethodResult result) {
        const QVariantMap args = call.arguments.toMap();
        const QPointer<AudioPlayer> player =
            livePlayers().value(args.value(QStringLiteral("id")).toInt());
        // The plug-in gets its answer before a signal goes out, and also when the id is unknown,
        // as for an event that arrives after dispose.
        result.success();
        if (!player) return;
        if (call.method == QLatin1String("position"))
          emit player->position(args.value(QStringLiteral("position")).toLongLong(),
                                args.value(QStringLiteral("duration")).toLongLong());
        else if (call.method == QLatin1String("completed"))
          emit player->completed();
        else if (call.method == QLatin1String("stopped"))
          emit player->stopped();
        else if (call.method == QLatin1String("error"))
          emit player->error(args.value(QStringLiteral("message")).toString());
      });
}

}  // namespace

AudioPlayer::AudioPlayer(QObject* parent) : QObject(parent) {}

AudioPlayer::~AudioPlayer() {
  // With no player made, or after dispose has reset the id, there is nothing to release.
  if (_id == 0) return;
  livePlayers().remove(_id);
  QVariantMap args;
  args.insert(QStringLiteral("id"), _id);
  auto ignored = MethodChannel(channelName).invokeMethod(QStringLiteral("dispose"), args);
  Q_UNUSED(ignored);
}

QCoro::Task<void> AudioPlayer::create() {
  if (_id != 0) co_return;
  listenForEvents();
  // The object may be deleted while the coroutine waits for the answer. This pointer then turns
  // null, which can be checked without touching a member.
  QPointer<AudioPlayer> self = this;
  const MethodChannel channel(channelName);
  const QString method = QStringLiteral("create");
  const QVariant answer = co_await channel.invokeMethod(method);
  const int id = answer.toInt();
  if (!self) {
    // Made for a player that is gone: release it at once.
    QVariantMap args;
    args.insert(QStringLiteral("id"), id);
    auto ignored = channel.invokeMethod(QStringLiteral("dispose"), args);
    Q_UNUSED(ignored);
    co_return;
  }
  if (_id != 0) co_return;  // an overlapping create came first
  _id = id;
  // Events that name this id are dropped until the entry exists.
  livePlayers().insert(_id, this);
}

QCoro::Task<void> AudioPlayer::_call(QString method, QVariantMap arguments) {
  QPointer<AudioPlayer> self = this;
  co_await create();
  // The object can also go away during this wait, and reading _id would then touch freed memory.
  if (!self) co_return;
  // Read after create, because on first use the id is still 0 before it.
  arguments.insert(QStringLiteral("id"), _id);
  const QVariant argument(arguments);
  const MethodChannel channel(channelName);
  co_await channel.invokeMethod(method, argument);
}

QCoro::Task<void> AudioPlayer::setSource(QString source) {
  QVariantMap args;
  const QUrl url(source);
  // A Windows path such as "C:/a.wav" parses with the scheme "c", which matches neither test
  // below, so the absolute path check decides it.
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
    args.insert(QStringLiteral("kind"), QStringLiteral("url"));
    args.insert(QStringLiteral("source"), source);
  } else if (scheme == QLatin1String("file")) {
    args.insert(QStringLiteral("kind"), QStringLiteral("file"));
    args.insert(QStringLiteral("source"), url.toLocalFile());
  } else if (QDir::isAbsolutePath(source) && !source.startsWith(QLatin1Char(':'))) {
    // Qt counts resource paths such as ":/assets/a.wav" as absolute. The test for a leading colon
    // sends them on to the asset branch.
    args.insert(QStringLiteral("kind"), QStringLiteral("file"));
    args.insert(QStringLiteral("source"), source);
  } else {
    QString asset = source;
    // The prefix has 9 characters, so ":/assets/audio/ringtone.wav" becomes "audio/ringtone.wav",
    // the form the channel gets for assets.
    if (asset.startsWith(QLatin1String(":/assets/"))) asset = asset.mid(9);
    if (asset.startsWith(QLatin1String("assets/"))) asset = asset.mid(7);
    args.insert(QStringLiteral("kind"), QStringLiteral("asset"));
    args.insert(QStringLiteral("source"), asset);
  }
  const QString method = QStringLiteral("setSource");
  co_await _call(method, args);
}

QCoro::Task<void> AudioPlayer::setLoop(bool loop) {
  QVariantMap args;
  args.insert(QStringLiteral("loop"), loop);
  const QString method = QStringLiteral("setLoop");
  co_await _call(method, args);
}

QCoro::Task<void> AudioPlayer::play() {
  const QString method = QStringLiteral("play");
  const QVariantMap args;
  co_await _call(method, args);
}

QCoro::Task<void> AudioPlayer::pause() {
  const QString method = QStringLiteral("pause");
  const QVariantMap args;
  co_await _call(method, args);
}

QCoro::Task<void> AudioPlayer::resume() {
  const QString method = QStringLiteral("resume");
  const QVariantMap args;
  co_await _call(method, args);
}

QCoro::Task<void> AudioPlayer::stop() {
  const QString method = QStringLiteral("stop");
  const QVariantMap args;
  co_await _call(method, args);
}

QCoro::Task<void> AudioPlayer::dispose() {
  if (_id == 0) co_return;
  const int id = _id;
  // Cleared before the wait, so an operation started meanwhile makes a new player, and the
  // destructor does not release the old one a second time.
  _id = 0;
  livePlayers().remove(id);
  QVariantMap args;
  args.insert(QStringLiteral("id"), id);
  const QVariant argument(args);
  const MethodChannel channel(channelName);
  const QString method = QStringLiteral("dispose");
  co_await channel.invokeMethod(method, argument);
}

}  // namespace zr
