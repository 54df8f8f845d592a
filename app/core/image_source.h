#pragma once

#include <QByteArray>
#include <QUrl>

#include <functional>
#include <optional>

namespace zr {

// Where images come from. Shared views never fetch on their own: the
// back-end client installs the one source when the app library loads, and a
// test may put its own in place.
class ImageSource {
 public:
  // The largest body a load may deliver; a source stops a download that
  // grows past it and reports it failed.
  static constexpr qint64 kMaxBytes = 10 * 1024 * 1024;

  virtual ~ImageSource() = default;
  // Starts one download and calls `done` once with the body, or with nothing
  // when it failed or its body grew past kMaxBytes.
  virtual void load(const QUrl& url, std::function<void(std::optional<QByteArray>)> done) = 0;

  static ImageSource* installed();
  // Takes no ownership; null removes the source (every load then fails).
  static void install(ImageSource* source);
};

}  // namespace zr
