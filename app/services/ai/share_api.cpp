/*
 * Creates share records and uploads their posters. Creating goes through the JSON client, while
 * the upload builds its own request because its body is raw PNG bytes, and so checks the path and
 * the status itself. The upload needs the id of an existing record, so creating comes first.
 */
#include "services/ai/share_api.h"

#include "core/json_writer.h"
#include "core/url_encode.h"
#include "services/net/api.h"

#include <QNetworkRequest>

namespace zr {

namespace {
const QString kUploadFailed = QStringLiteral("分享图片上传失败");
}

QCoro::Task<QJsonObject> ShareApi::create(QString instId, QString bar, QString title,
                                          QString summary, QJsonObject report,
                                          std::optional<double> price,
                                          std::optional<double> changePct, QString token) {
  OrderedJson body;
  body.add(QStringLiteral("inst_id"), instId);
  body.add(QStringLiteral("bar"), bar);
  body.add(QStringLiteral("title"), title);
  body.add(QStringLiteral("summary"), summary);
  body.add(QStringLiteral("report"), report);
  // A missing number leaves its key out altogether; a price of 0 is still sent.
  if (price) body.add(QStringLiteral("price"), *price);
  if (changePct) body.add(QStringLiteral("change_pct"), *changePct);
  const QString path = QStringLiteral("/api/share");
  QCoro::Task<QJsonObject> task = ZrApi::post(path, body, token);
  const QJsonObject answer = co_await std::move(task);
  co_return answer;
}

QString ShareApi::_imagePath(const QString& shareId) {
  // Percent-encoding leaves dots as they are, and a URL treats such segments as steps:
  // /api/share/../image would resolve to /api/image.
  if (shareId.isEmpty() || shareId == QStringLiteral(".") || shareId == QStringLiteral(".."))
    return {};
  return QStringLiteral("/api/share/") + encComponent(shareId) + QStringLiteral("/image");
}

QCoro::Task<void> ShareApi::uploadImage(QString token, QString shareId, QByteArray png) {
  const QString path = _imagePath(shareId);
  // Status 0 marks a failure before any request was sent.
  if (path.isEmpty()) throw ApiException(0, kUploadFailed);
  QNetworkRequest request(ZrApi::url(path));
  request.setRawHeader("Authorization", QByteArray("Bearer ") + token.toUtf8());
  request.setRawHeader("Content-Type", "image/png");
  const QByteArray verb("POST");
  QCoro::Task<RawAnswer> task = ZrApi::send(request, verb, png, kUploadTimeout);
  const RawAnswer answer = co_await std::move(task);
  // The answer's status is tested here, so refusals carry the fixed upload text and not the
  // server's own message.
  if (answer.status >= 400) throw ApiException(answer.status, kUploadFailed);
}

}  // namespace zr
