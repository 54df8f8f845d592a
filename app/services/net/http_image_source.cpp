// The image source of the shared views: plain GETs on the one network access
// manager, installed when the app library loads.
#include "core/image_source.h"
#include "services/net/http.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace zr {

namespace {

constexpr int kTimeoutMs = 30000;

class HttpImageSource final : public ImageSource {
 public:
  void load(const QUrl& url, std::function<void(std::optional<QByteArray>)> done) override {
    QNetworkRequest request(url);
    request.setTransferTimeout(kTimeoutMs);
    QNetworkReply* reply = http().get(request);
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, done = std::move(done)] {
      reply->deleteLater();
      const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
      if (reply->error() == QNetworkReply::NoError && (status == 0 || status < 400))
        done(reply->readAll());
      else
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
