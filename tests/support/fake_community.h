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
#include <QSet>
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
  // People: profiles by user id ("alias", "bio", "avatar_url"); authors of
  // posts count as people too. Follower counts are sent as 0 when not set.
  QMap<qint64, QJsonObject> users;
  QMap<qint64, qint64> followers;
  QMap<qint64, qint64> following;
  QSet<qint64> followed;                // people the viewer follows
  QSet<qint64> blocked;                 // people the viewer blocked
  // Top-level fields of the own profile's reply ("birth_date",
  // "country_code", "visibility").
  QJsonObject meExtras{{QStringLiteral("visibility"), QStringLiteral("public")}};
  QJsonArray appeals;
  QList<QJsonObject> tickets;           // each with its "messages"

  QJsonObject* ticket(qint64 id);
  QJsonObject user(qint64 id) const;    // empty when nobody has that id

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
  // Adds a person (id given) with the profile fields given.
  void addUser(qint64 id, const QJsonObject& fields);
  // Adds a ticket ("open" unless `status` says otherwise) with its messages
  // as (sender_type, content) pairs; returns its id.
  qint64 addTicket(const QString& subject, const QString& status,
                   const QList<QPair<QString, QString>>& messages);
  qint64 addNotification(const QJsonObject& notification);
  // Stores image bytes under a public address and returns that address.
  QString addImage(const QByteArray& bytes, const QByteArray& mime = "image/png");

 private:
  void installWrites(FakeBackend& backend);
  void installPeopleAndService(FakeBackend& backend);
  std::shared_ptr<CommunityState> _state;
};

}  // namespace zr::test
