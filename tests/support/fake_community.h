// A stateful community on the fake back-end: posts, comments, likes,
// bookmarks, drafts, notifications, reports, topics, announcements and
// users, plus pre-signed image uploads whose public address serves the
// bytes. Requests change the state the way the real service would.
#pragma once

#include "fake_backend.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

#include <memory>

namespace zr::test {

struct CommunityState {
  FakeBackend* backend = nullptr;
  QString baseUrl() const { return backend->baseUrl(); }
  qint64 meId = 1;
  QString meAlias = QStringLiteral("me");
  qint64 nextId = 1000;
  QList<QJsonObject> posts;             // newest first; published and drafts
  QMap<qint64, QJsonArray> comments;    // by post id
  QJsonArray notifications;
  int unread = 0;
  QJsonArray topics;
  QJsonArray announcements;
  QList<QJsonObject> reports;
  QMap<qint64, QByteArray> uploads;     // asset id -> bytes
  QMap<qint64, QByteArray> uploadMime;  // asset id -> Content-Type received
  QList<qint64> completed;              // asset ids completed

  QJsonObject* post(qint64 id);
  Answer serve(const RecordedRequest& request);  // the GET requests
};

class FakeCommunity {
 public:
  // Installs the routes under /api/community and the upload addresses.
  explicit FakeCommunity(FakeBackend& backend);

  CommunityState& state() { return *_state; }

  // Adds a published post (id given when missing); returns its id.
  qint64 addPost(QJsonObject post);
  qint64 addComment(qint64 postId, const QString& alias, const QString& content, int likes = 0);
  // Stores image bytes under a public address and returns that address.
  QString addImage(const QByteArray& bytes, const QByteArray& mime = "image/png");

 private:
  void installWrites(FakeBackend& backend);
  std::shared_ptr<CommunityState> _state;
};

}  // namespace zr::test
