// The community's back-end client: one static operation per request under
// /api/community, plus the raw upload of an image to a pre-signed address.
// Keeps nothing between calls; records stay JSON objects, read with the
// lenient helpers below.
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include "core/json_writer.h"

#include <exception>
#include <optional>

namespace zr {

// Lenient readers of community records.
namespace cm {
qint64 id(const QJsonValue& value);      // numbers cut to integers; else 0
bool flag(const QJsonValue& value);      // only JSON true
qint64 count(const QJsonValue& value);   // missing or not a number: 0
QString text(const QJsonValue& value);   // text form; missing: empty
QJsonArray items(const QJsonObject& reply, const QString& key = QStringLiteral("items"));
// "image/png", "image/webp", else "image/jpeg", by the file name's ending.
QString mimeForName(const QString& fileName);
// Whether a failed submission was refused by the back-end (an answer), not
// left without an answer (it may then have gone through).
bool refusedByServer(std::exception_ptr error);
}  // namespace cm

class CommunityApi {
 public:
  static constexpr int kFeedLimit = 20;
  static constexpr int kUploadTimeoutMs = 60000;

  // Feed and posts
  static QCoro::Task<QJsonObject> feed(QString tab);
  static QCoro::Task<QJsonObject> postDetail(qint64 postId);
  static QCoro::Task<QJsonObject> createPost(QString body, bool draft, QList<OrderedJson> media);
  static QCoro::Task<QJsonObject> updatePost(qint64 postId, QString body, QString kind,
                                             std::optional<QString> title);
  static QCoro::Task<QJsonObject> deletePost(qint64 postId);
  static QCoro::Task<QJsonObject> likePost(qint64 postId);
  static QCoro::Task<QJsonObject> bookmarkPost(qint64 postId);

  // Comments
  static QCoro::Task<QJsonObject> comments(qint64 postId);
  static QCoro::Task<QJsonObject> addComment(qint64 postId, QString content);
  static QCoro::Task<QJsonObject> likeComment(qint64 commentId);

  // Media
  static QCoro::Task<QJsonObject> presignMedia(QString mime, qint64 size);
  // PUT of the raw bytes to an absolute http(s) address; no token. Status
  // 400 or above raises ApiException(status, "图片上传失败"); an address that
  // is not absolute http(s) with a host fails the same way before sending.
  static QCoro::Task<void> uploadMedia(QString uploadUrl, QByteArray bytes, QString mime);
  static QCoro::Task<QJsonObject> completeMedia(qint64 assetId);

  // Notifications
  static QCoro::Task<QJsonObject> notifications(int limit = 30);
  static QCoro::Task<QJsonObject> markNotificationsRead(std::optional<QList<qint64>> ids = {});

  // Lists
  static QCoro::Task<QJsonArray> announcements();
  static QCoro::Task<QJsonArray> appeals();
  static QCoro::Task<QJsonArray> drafts();
  static QCoro::Task<QJsonArray> topics();
  static QCoro::Task<QJsonArray> serviceTickets();

  // Topics, search, reports, appeals
  static QCoro::Task<QJsonObject> topicDetail(QString slug);
  static QCoro::Task<QJsonObject> search(QString query);
  static QCoro::Task<QJsonObject> report(QString reason, qint64 postId);
  static QCoro::Task<QJsonObject> createAppeal(QString reason);

  // Customer-service tickets
  static QCoro::Task<QJsonObject> ticketDetail(qint64 ticketId);
  static QCoro::Task<QJsonObject> createTicket(QString content, QString subject);
  static QCoro::Task<QJsonObject> replyTicket(qint64 ticketId, QString content);

  // People and the own profile
  static QCoro::Task<QJsonObject> userProfile(qint64 userId);
  static QCoro::Task<QJsonObject> follow(qint64 userId);
  static QCoro::Task<QJsonObject> unfollow(qint64 userId);
  static QCoro::Task<QJsonObject> blockUser(qint64 userId);
  static QCoro::Task<QJsonObject> unblockUser(qint64 userId);
  static QCoro::Task<QJsonObject> updateProfile(OrderedJson fields);

  // A post with an optional image: presign, upload, complete, then
  // createPost. Stops at the first failure (rethrown). Without text and
  // image nothing is sent and false is returned.
  static QCoro::Task<bool> submitPost(QString text, bool draft, QByteArray image, QString mime);
};

}  // namespace zr
