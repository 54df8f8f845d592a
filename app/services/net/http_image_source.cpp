// The image source of the shared views: plain GETs on the one network access
// manager, installed when the app library loads.
#include "core/image_source.h"
#include "services/net/http.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>

namespace zr {

namespace {

constexpr int kTimeoutMs = 30000;

class HttpImageSource final : public ImageSource {
 public:
  void load(const QUrl& url, std::function<void(std::optional<QByteArray>)> done) override {
    QNetworkRequest request(url);
    request.setTransferTimeout(kTimeoutMs);
    QNetworkReply* reply = http().get(request);
    // A body that announces or reaches more than the cap is cut off at once.
    auto tooLarge = std::make_shared<bool>(false);
    auto stopIfTooLarge = [reply, tooLarge](qint64 received) {
      if (*tooLarge || received <= kMaxBytes) return;
      *tooLarge = true;
      reply->abort();
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, stopIfTooLarge] {
      const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
      if (length.isValid()) stopIfTooLarge(length.toLongLong());
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [stopIfTooLarge](qint64 received, qint64) { stopIfTooLarge(received); });
    QObject::connect(reply, &QNetworkReply::finished, reply,
                     [reply, tooLarge, done = std::move(done)] {
      reply->deleteLater();
      const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
      if (!*tooLarge && reply->error() == QNetworkReply::NoError && (status == 0 || status < 400)) {
        QByteArray body = reply->readAll();
        if (body.size() <= kMaxBytes) {
          done(std::move(body));
          return;
        }
      }
      done(std::nullopt);
    });
  }
};

const bool installed = [] {
  static HttpImageSource source;
  ImageSource::install(&source);
  return true;
}();

}  // namespace

}  // namespace zr
