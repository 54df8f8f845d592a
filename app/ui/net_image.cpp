#include "ui/net_image.h"

#include <QCache>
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

void finish(const QString& url, const QImage& image) {
  std::vector<Waiter> waiters = pending().take(url);
  for (Waiter& w : waiters)
    if (w.receiver) w.done(image);
}

}  // namespace

void NetImage::fetch(const QString& url, QObject* receiver, std::function<void(QImage)> done) {
  if (!done) return;
  if (const QImage* hit = cache().object(url)) {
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
  auto& list = pending()[url];
  list.push_back({QPointer<QObject>(receiver), std::move(done)});
  if (list.size() > 1) return;  // a request for this address is under way

  ImageSource* from = ImageSource::installed();
  if (!from) {
    finish(url, QImage());
    return;
  }
  from->load(target, [url](std::optional<QByteArray> body) {
    QImage image;
    if (body && body->size() <= ImageSource::kMaxBytes) image = QImage::fromData(*body);
    if (!image.isNull())
      cache().insert(url, new QImage(image), qMax<qsizetype>(1, image.sizeInBytes() / 1024));
    finish(url, image);
  });
}

QImage NetImage::cached(const QString& url) {
  const QImage* hit = cache().object(url);
  return hit ? *hit : QImage();
}

void NetImage::clearCache() { cache().clear(); }

}  // namespace zr
