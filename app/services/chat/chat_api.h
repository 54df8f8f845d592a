// The chat client: operations below "/api/chat" with the session token, and
// the three badge counters. Models read the back-end's JSON leniently: a
// missing or wrongly typed value gives its default.
#pragma once

#include "core/int_notifier.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

namespace zr {

// Lenient whole number: an integer as is, a real number truncated towards
// zero, anything else turned into text and parsed as a decimal whole number;
// failing that (or null), 0.
qint64 _asInt(const QJsonValue& value);

struct FriendRequest {
  qint64 id = 0;
  QString username;

  static FriendRequest fromJson(const QJsonObject& json);
};

struct FriendRequests {
  QList<FriendRequest> incoming;
  QList<FriendRequest> outgoing;

  // A missing list, or an answer that is not an object, gives empty lists.
  static FriendRequests fromJson(const QJsonValue& json);
};

class ChatApi {
 public:
  // Badge counters, 0 at start; they notify only on a real change.
  // Sum of unread messages over all conversations.
  static IntNotifier& unreadCount();
  // Pending incoming friend requests.
  static IntNotifier& friendRequestCount();
  // Missed calls not yet seen.
  static IntNotifier& missedCalls();

  // GET /api/chat/friends/requests; sets friendRequestCount to the number of
  // incoming requests. Failures reach the caller and leave the count alone.
  static QCoro::Task<FriendRequests> friendRequests();

  // The session token, empty while logged out.
  static QString _token();
};

}  // namespace zr
