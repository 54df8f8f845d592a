// Share records of AI reports on the back-end: a record per shared report
// (its id and web page) and the rendered poster stored with it.
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>
#include <QString>

#include <chrono>
#include <optional>

namespace zr {

class ShareApi {
 public:
  struct Testing;  // the access tests have, defined under tests/support/testing
  friend struct Testing;
  static constexpr std::chrono::milliseconds kUploadTimeout{30000};

  // POST /api/share with the record ("inst_id", "bar", "title", "summary",
  // "report", then "price" and "change_pct" only when given) through ZrApi.
  // Gives the decoded answer; fails as ZrApi::post does.
  static QCoro::Task<QJsonObject> create(QString instId, QString bar, QString title,
                                         QString summary, QJsonObject report,
                                         std::optional<double> price,
                                         std::optional<double> changePct, QString token);

  // POST <base>/api/share/<id>/image with the raw PNG ("Content-Type:
  // image/png", bearer token), at most 30 s. A status of 400 or more fails
  // with ApiException(status, "分享图片上传失败"); no session-expired hook.
  // An id that is empty, "." or ".." fails with ApiException(0, same text)
  // without a request.
  static QCoro::Task<void> uploadImage(QString token, QString shareId, QByteArray png);

 private:
  // The upload path of an id: the id percent-encoded as one path segment;
  // empty for an id that names no record ("", ".", "..").
  static QString _imagePath(const QString& shareId);
};

}  // namespace zr
