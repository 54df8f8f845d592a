/*
 * Finds the player library, loads it and has its entry function make a player. The path is the one
 * set through setVideoPlaybackLibrary(), or else a file beside the module that holds this code. A
 * failure at any step ends in a null player with a reason.
 */
#include "platform/video_playback.h"

#include <QFileInfo>
#include <QLibrary>

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <dlfcn.h>
#endif

namespace zr {

namespace {

// One string shared by the getter and the setter; empty means that the default path applies.
QString& chosenLibrary() {
  static QString path;
  return path;
}

// The player library in the folder the app library was loaded from.
QString libraryBesideApp() {
#if defined(_WIN32)
  // The address of this very function identifies the module, so the result is the app library's
  // folder even when an executable elsewhere loaded it. The flags leave the reference count alone,
  // so no handle has to be released.
  HMODULE self = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCWSTR>(&libraryBesideApp), &self))
    return {};
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(self, path, MAX_PATH);
  // A path that does not fit is cut and reported with the full buffer size, so that length counts
  // as failure too.
  if (length == 0 || length >= MAX_PATH) return {};
  return QFileInfo(QString::fromWCharArray(path, int(length))).absolutePath() +
         QStringLiteral("/zr_video_playback.dll");
#else
  Dl_info info{};
  // For example, /opt/app/lib/libapp.so leads to /opt/app/lib/zr_video_playback.so.
  if (!dladdr(reinterpret_cast<const void*>(&libraryBesideApp), &info) || !info.dli_fname) return {};
  return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath() +
         QStringLiteral("/zr_video_playback.so");
#endif
}

}  // namespace

QString videoPlaybackLibrary() {
  return chosenLibrary().isEmpty() ? libraryBesideApp() : chosenLibrary();
}

void setVideoPlaybackLibrary(const QString& path) { chosenLibrary() = path; }

std::unique_ptr<VideoPlayback> createVideoPlayback(VideoPlayback::Events events, QString* error) {
  const auto fail = [error](QString reason) {
    if (error) *error = std::move(reason);
    return std::unique_ptr<VideoPlayback>();
  };
  const QString path = videoPlaybackLibrary();
  if (path.isEmpty()) return fail(QStringLiteral("no video player on this platform"));
  // Loaded once and kept: the library stays until the program ends.
  QLibrary library(path);
  if (!library.load())
    return fail(QStringLiteral("the video player library cannot be loaded: ") + library.errorString());
  const auto create = reinterpret_cast<ZrVideoPlaybackCreateFn>(library.resolve(ZR_VIDEO_PLAYBACK_ENTRY));
  if (!create)
    return fail(QStringLiteral("the video player library has no entry ") +
                QString::fromLatin1(ZR_VIDEO_PLAYBACK_ENTRY) + QStringLiteral(": ") + path);
  // The entry function moves the callbacks out of `events`, so the pointer is needed only during
  // this call. The unique_ptr takes ownership of the player.
  std::unique_ptr<VideoPlayback> player(create(&events));
  if (!player) return fail(QStringLiteral("the video player library made no player"));
  return player;
}

}  // namespace zr
