// Images from the network for avatars, coin icons and pictures: one request
// per address and size at a time, decoded images kept in a small memory
// cache. A picture is decoded at most at the size it is shown at: its size
// is read from its header first, a picture larger than kMaxPixels (or wider
// or higher than kMaxSide) is not decoded at all and counts as failed, and a
// larger one than the view needs is decoded scaled down to it.
#pragma once

#include "core/image_source.h"

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include <functional>

namespace zr {

struct NetImage {
  // The largest picture decoded: 4096 x 4096 pixels (64 MB as decoded
  // pixels), and no side over 8192 pixels.
  static constexpr qint64 kMaxPixels = 4096LL * 4096;
  static constexpr int kMaxSide = 8192;
  // The size a picture is decoded at most when its view names none (device
  // pixels on a side: a full-screen picture).
  static constexpr int kDefaultFit = 2048;

  // Calls `done` with the decoded image, or a null image when the address
  // could not be loaded or decoded. Only http and https addresses are
  // loaded (any other counts as a failed load), and a body larger than
  // ImageSource::kMaxBytes counts as failed too. `done` runs only while `receiver` still
  // exists; it may run before fetch returns when the image is cached.
  // `fit` is the size the image is shown at, in device pixels (an empty
  // size: kDefaultFit on a side); the image comes scaled down to fit in it,
  // its proportions kept, and never scaled up.
  static void fetch(const QString& url, QObject* receiver, std::function<void(QImage)> done,
                    QSize fit = {});
  // The cached image of an address fetched with that `fit` (null when not
  // cached).
  static QImage cached(const QString& url, QSize fit = {});
  static void clearCache();
};

}  // namespace zr
