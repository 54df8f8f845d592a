#include "ui/net_image.h"

#include <QBuffer>
#include <QCache>
#include <QImageReader>
#include <QHash>
#include <QPointer>

#include <vector>

namespace zr {

namespace {

constexpr int kCacheKiB = 64 * 1024;  // decoded pixels kept, in KiB

struct Waiter {
  QPointer<QObject> receiver;
  std::function<void(QImage)> done;
};

QCache<QString, QImage>& cache() {
  static QCache<QString, QImage> c(kCacheKiB);
  return c;
}

QHash<QString, std::vector<Waiter>>& pending() {
  static QHash<QString, std::vector<Waiter>> p;
  return p;
}

void finish(const QString& key, const QImage& image) {
  std::vector<Waiter> waiters = pending().take(key);
  for (Waiter& w : waiters)
    if (w.receiver) w.done(image);
}

QSize fitOrDefault(QSize fit) {
  return fit.isEmpty() ? QSize(NetImage::kDefaultFit, NetImage::kDefaultFit) : fit;
}

// The cache's key: the address, and the size when it is not the default.
QString keyOf(const QString& url, QSize fit) {
  if (fit.isEmpty()) return url;
  return url + QStringLiteral(" @%1x%2").arg(fit.width()).arg(fit.height());
}

// Reads the picture's size from its header and decodes it only when it is
// within the limits, scaled down to `fit` when larger. A null image when it
// isn't a picture, or too large a one.
QImage decode(const QByteArray& body, QSize fit) {
  QBuffer buffer;
  buffer.setData(body);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  const QSize size = reader.size();
  if (!size.isValid() || size.isEmpty() || size.width() > NetImage::kMaxSide ||
      size.height() > NetImage::kMaxSide ||
      qint64(size.width()) * size.height() > NetImage::kMaxPixels)
    return {};
  if (size.width() > fit.width() || size.height() > fit.height())
    reader.setScaledSize(size.scaled(fit, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
  return reader.read();
}

}  // namespace

void NetImage::fetch(const QString& url, QObject* receiver, std::function<void(QImage)> done,
                     QSize fit) {
  if (!done) return;
  const QString key = keyOf(url, fit);
  fit = fitOrDefault(fit);
  if (const QImage* hit = cache().object(key)) {
    done(*hit);
    return;
  }
  // Only http and https addresses are loaded: an address from the back-end
  // must never make the app read a local file or another kind of resource.
  const QUrl target(url, QUrl::StrictMode);
  const QString scheme = target.scheme().toLower();
  if (url.isEmpty() || !target.isValid() || target.host().isEmpty() ||
      (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
    done(QImage());
    return;
  }
  auto& list = pending()[key];
  list.push_back({QPointer<QObject>(receiver), std::move(done)});
  if (list.size() > 1) return;  // a request for this address is under way

  ImageSource* from = ImageSource::installed();
  if (!from) {
    finish(key, QImage());
    return;
  }
  from->load(target, [key, fit](std::optional<QByteArray> body) {
    QImage image;
    if (body && body->size() <= ImageSource::kMaxBytes) image = decode(*body, fit);
    if (!image.isNull())
      cache().insert(key, new QImage(image), qMax<qsizetype>(1, image.sizeInBytes() / 1024));
    finish(key, image);
  });
}

QImage NetImage::cached(const QString& url, QSize fit) {
  const QImage* hit = cache().object(keyOf(url, fit));
  return hit ? *hit : QImage();
}

void NetImage::clearCache() { cache().clear(); }

}  // namespace zr
