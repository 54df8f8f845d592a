/*
 * Fetches pictures by address, keeps the decoded ones in a cache with a size limit, and shares one
 * request among all callers waiting for the same address. A waiter joins the pending list, the
 * first one starts the request, and finish() answers the whole list with the picture or a null
 * image. The cache and the list have no lock, so calls belong on one thread.
 */
#include "core/net_image.h"

#include "services/http.h"

#include <QCache>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>

#include <vector>

namespace zr {

namespace {

constexpr int kTimeoutMs = 30000;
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
  // The list is taken out before any callback runs, so a callback may fetch the same address again
  // without changing the list being walked.
  std::vector<Waiter> waiters = pending().take(url);
  // Checked just before each call, since an earlier callback may have deleted a later receiver.
  for (Waiter& w : waiters)
    if (w.receiver) w.done(image);
}

}  // namespace

void NetImage::fetch(const QString& url, QObject* receiver, std::function<void(QImage)> done) {
  if (!done) return;
  // A hit calls back before fetch() returns, as an invalid address does; callers must be ready for
  // that.
  if (const QImage* hit = cache().object(url)) {
    done(*hit);
    return;
  }
  const QUrl target(url);
  if (url.isEmpty() || !target.isValid()) {
    done(QImage());
    return;
  }
  auto& list = pending()[url];
  list.push_back({QPointer<QObject>(receiver), std::move(done)});
  if (list.size() > 1) return;  // a request for this address is under way

  QNetworkRequest request(target);
  request.setTransferTimeout(kTimeoutMs);
  QNetworkReply* reply = http().get(request);
  QObject::connect(reply, &QNetworkReply::finished, reply, [reply, url] {
    reply->deleteLater();
    QImage image;
    // The status is 0 when the reply carries no HTTP status, as with a non-HTTP address.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() == QNetworkReply::NoError && (status == 0 || status < 400))
      image = QImage::fromData(reply->readAll());
    // The cache owns the copy and may drop it at once if it is too big; the waiters get the local
    // image. Tiny pictures still cost 1.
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
