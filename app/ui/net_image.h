// Images from the network for avatars and coin icons: one request per
// address at a time, decoded images kept in a small memory cache.
#pragma once

#include "core/image_source.h"

#include <QImage>
#include <QObject>
#include <QString>

#include <functional>

namespace zr {

struct NetImage {
  // Calls `done` with the decoded image, or a null image when the address
  // could not be loaded or decoded. Only http and https addresses are
  // loaded (any other counts as a failed load), and a body larger than
  // ImageSource::kMaxBytes counts as failed too. `done` runs only while `receiver` still
  // exists; it may run before fetch returns when the image is cached.
  static void fetch(const QString& url, QObject* receiver, std::function<void(QImage)> done);
  // The cached image of an address (null when not cached).
  static QImage cached(const QString& url);
  static void clearCache();
};

}  // namespace zr
